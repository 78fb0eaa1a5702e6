// The screen model that every drawing operation works on, and its showing through the
// active console. It knows nothing of keys, breaks or signals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen_model.h"

// The one screen of the program.
extern ScreenModel Screen;

// Starts the model for the active console: whole screen window, CurrentAttr the
// attribute under the cursor less blink.
void StartScreenModel();
// Text into the model at the cursor in CurrentAttr: wraps past the window's right edge at
// once, scrolls the window up below its bottom row; CR, LF, BS and BEL act as controls.
// After HandBackScreen it goes through to the user's screen as well.
void WriteScreenText(std::string_view text);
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
// Shows the model when it was last shown long enough ago: while the program works.
void PresentNowAndThen();
