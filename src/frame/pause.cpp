// The continue pause that ends most screens, and the centred message before it.
#include "frame/pause.h"

#include "frame/frame.h"
#include "frame/state.h"
#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/text.h"

// Rows count from the window's top, so row 19 of a window starting on screen row 3 is screen row
// 21.
void ContinuePrompt() {
    SetTextWindow(2, 3, 79, 21);
    MoveCursor(CursorColumn(), 19);
    SetForeground(141);
    ConsoleWrite(CenterText("Hit any Key to Continue", ' ', 77));
    // The line is drawn before the first test, so the clock shows even when a key is waiting
    // already.
    do {
        DrawStatusLine();
    } while (!KeyWaiting());
    RunState.LastKey = NextKey();
    SetForeground(15);
    UseWorkingWindow();
}

void ShowMessage(const std::string& text, int colour, int width) {
    ClearTextWindow();
    MoveCursor(CursorColumn(), 10);
    SetForeground(colour);
    ConsoleWriteLine(CenterText(text, ' ', uint8_t(width)));
    ContinuePrompt();
}

void ShowRefusal(std::string first, std::string second) {
    // A code left pending would silence the screen.
    IoResult();
    // The working window's width, columns 2 to 79. Longer lines are cut before they are centred.
    constexpr size_t Width = 78;
    if (first.size() > Width) first.resize(Width);
    if (second.size() > Width) second.resize(Width);
    UseWorkingWindow();
    SetBackground(0);
    // ShowMessage clears the window and runs the pause itself, so this path returns at once.
    if (second.empty()) {
        ShowMessage(first, 12);
        return;
    }
    ClearTextWindow();
    SetForeground(12);
    MoveCursor(1, 10);
    ConsoleWrite(CenterText(first, ' ', Width));
    MoveCursor(1, 11);
    ConsoleWrite(CenterText(second, ' ', Width));
    ContinuePrompt();
}
