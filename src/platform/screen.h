// The text screen and keyboard services: an 80 x 25 screen model that every drawing
// operation works on, and the keyboard as the PC gives it, through the active console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

struct ScreenCell {
    uint8_t Char = ' ';
    uint8_t Attr = 0x07;
};

// Cursor shapes as the scan-line word of the old video services.
constexpr uint16_t CursorShapeHidden = 0x2000;
constexpr uint16_t CursorShapeLine = 0x0607;

struct ScreenModel {
    ScreenCell Cells[ScreenRows][ScreenColumns];  // [row - 1][column - 1]
    int WindowLeft = 1, WindowTop = 1, WindowRight = ScreenColumns, WindowBottom = ScreenRows;
    int CursorX = 1, CursorY = 1;  // absolute screen position
    uint8_t CurrentAttr = 0x07;
    uint8_t StartAttr = 0x07;  // ResetTextAttr goes back to this
    uint16_t CursorShape = CursorShapeLine;
};

// The one screen of the program.
extern ScreenModel Screen;

// Starts the services on the active console: whole screen window, CurrentAttr the
// attribute under the cursor less blink. The console must have been chosen first
// (UseConsole, console.h).
void InitScreenServices();

// Text output at the cursor in CurrentAttr: wraps past the window's right edge at once,
// scrolls the window up below its bottom row; CR, LF, BS and BEL act as controls. Does
// nothing while an I/O error is pending.
void ConsoleWrite(std::string_view text);
// ConsoleWrite of the text, then CR LF.
void ConsoleWriteLine(std::string_view text = {});

void MoveCursor(int column, int row);  // in the active window; outside it: ignored
int CursorColumn();                    // position in the active window
int CursorRow();
void SetTextWindow(int left, int top, int right, int bottom);
void ClearTextWindow();
void SetForeground(int colour);
void SetBackground(int colour);
void DimText();
void BrightText();
void ResetTextAttr();
void HideTextCursor();
void ShowLineCursor();
void SaveCursor(uint16_t& position, uint16_t& shape);  // position: low byte column, high row
void RestoreCursor(uint16_t position, uint16_t shape);

// Cells of a screen rectangle row by row, two bytes each (character, attribute). With
// allocate, the buffer is allocated first; false when memory is short.
bool SaveScreenBlock(int left, int top, int right, int bottom, bool allocate, uint8_t*& buffer);
void RestoreScreenBlock(int left, int top, int right, int bottom, bool release, uint8_t*& buffer);
// Moves a screen rectangle down by lines rows, blanking the top rows; a one-row region
// or 0 lines blanks it all.
void ScrollRegionDown(int left, int top, int right, int bottom, int lines);

uint8_t CursorCellChar();
uint8_t CursorCellAttr();

// Gives the screen back to the user for the farewell line: on a terminal the program's
// own screen is left and what is written from now on goes to the user's screen.
void HandBackScreen();
// Shows the model now (the consoles otherwise show it only when the program waits).
void PresentScreen();
