// The screen model: the 80 x 25 cells, the active window, the cursor and the colours,
// and every operation that draws on them.
#include "platform/screen.h"

#include <chrono>
#include <cstring>
#include <new>

#include "platform/console.h"

// Drawing here changes only cells in memory, and the terminal follows when PresentScreen hands the
// whole model to the active console. Written text passes byte by byte through the cursor, which
// wraps and scrolls inside the active window using the current attribute. The window, the cursor
// and block corners are kept as screen positions counted from 1, while MoveCursor and the cursor
// queries count from the window's corner. StartScreenModel sets the full window and the starting
// colours, so it comes before drawing. After HandBackScreen, written text also goes straight to
// the console.
ScreenModel Screen;

namespace {
bool HandedBack = false;
std::chrono::steady_clock::time_point LastPresented;
// A terminal redrawn on every small write would crawl; while the program works it is
// shown at most this often.
constexpr auto PresentInterval = std::chrono::milliseconds(50);

// An attribute holds the foreground in bits 0 to 3, the background in bits 4 to 6 and blinking in
// bit 7.
constexpr uint8_t BlinkBit = 0x80;

bool ValidRect(int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && left <= right && top <= bottom && right <= ScreenColumns &&
           bottom <= ScreenRows;
}

// No bounds check: callers must have made sure that the position is on the screen.
ScreenCell& CellAt(int column, int row) { return Screen.Cells[row - 1][column - 1]; }

void BlankRow(int row, int left, int right, uint8_t attr) {
    for (int column = left; column <= right; ++column) CellAt(column, row) = ScreenCell{' ', attr};
}

void ScrollWindowUp() {
    // Top row first, so that each row is copied before it is overwritten. A window of one row is
    // only blanked.
    for (int row = Screen.WindowTop; row < Screen.WindowBottom; ++row)
        for (int column = Screen.WindowLeft; column <= Screen.WindowRight; ++column)
            CellAt(column, row) = CellAt(column, row + 1);
    BlankRow(Screen.WindowBottom, Screen.WindowLeft, Screen.WindowRight, Screen.CurrentAttr);
}

// The column stays, so a line feed without a carriage return continues below the same place.
void LineFeed() {
    ++Screen.CursorY;
    if (Screen.CursorY > Screen.WindowBottom) {
        ScrollWindowUp();
        Screen.CursorY = Screen.WindowBottom;
    }
}

void PutGlyph(uint8_t glyph) {
    // The cursor may stand outside the window (RestoreCursor ignores it) but never off the
    // screen; the check only keeps a mistake from writing past the array.
    if (Screen.CursorX >= 1 && Screen.CursorX <= ScreenColumns && Screen.CursorY >= 1 &&
        Screen.CursorY <= ScreenRows)
        CellAt(Screen.CursorX, Screen.CursorY) = ScreenCell{glyph, Screen.CurrentAttr};
    // The wrap comes at once, not with the next glyph: in the full window, one written at column
    // 80 of row 25 scrolls the screen and leaves the cursor at column 1 of row 25.
    ++Screen.CursorX;
    if (Screen.CursorX > Screen.WindowRight) {
        Screen.CursorX = Screen.WindowLeft;
        LineFeed();
    }
}

void WriteBytes(std::string_view text) {
    for (char c : text) {
        uint8_t byte = uint8_t(c);
        switch (byte) {
            case 13: Screen.CursorX = Screen.WindowLeft; break;
            case 10: LineFeed(); break;
            // Backspace only moves the cursor: the glyph stays, and the left edge of the window
            // stops it.
            case 8:
                if (Screen.CursorX > Screen.WindowLeft) --Screen.CursorX;
                break;
            case 7: ActiveConsole().Bell(); break;
            default: PutGlyph(byte); break;
        }
    }
}

}  // namespace

// A call that comes too early draws nothing and schedules nothing, so a final state needs
// PresentScreen itself.
void PresentNowAndThen() {
    auto now = std::chrono::steady_clock::now();
    if (now - LastPresented >= PresentInterval) PresentScreen();
}

void WriteScreenText(std::string_view text) {
    WriteBytes(text);
    if (HandedBack) ActiveConsole().WriteThrough(text);
}

void StartScreenModel() {
    Screen.WindowLeft = 1;
    Screen.WindowTop = 1;
    Screen.WindowRight = ScreenColumns;
    Screen.WindowBottom = ScreenRows;
    if (Screen.CursorX < 1 || Screen.CursorX > ScreenColumns) Screen.CursorX = 1;
    if (Screen.CursorY < 1 || Screen.CursorY > ScreenRows) Screen.CursorY = 1;
    // The colours already under the cursor become the starting ones, without blinking: 0x87 gives
    // 0x07.
    uint8_t under = CellAt(Screen.CursorX, Screen.CursorY).Attr & uint8_t(~BlinkBit);
    Screen.CurrentAttr = under;
    Screen.StartAttr = under;
    HandedBack = false;
    LastPresented = std::chrono::steady_clock::now();
}

void MoveCursor(int column, int row) {
    int x = Screen.WindowLeft + column - 1;
    int y = Screen.WindowTop + row - 1;
    // A target outside the window is ignored and the cursor stays. With the window's left edge at
    // 10, column 3 is screen column 12.
    if (column < 1 || row < 1 || x > Screen.WindowRight || y > Screen.WindowBottom) return;
    Screen.CursorX = x;
    Screen.CursorY = y;
}

int CursorColumn() { return Screen.CursorX - Screen.WindowLeft + 1; }

int CursorRow() { return Screen.CursorY - Screen.WindowTop + 1; }

void SetTextWindow(int left, int top, int right, int bottom) {
    if (!ValidRect(left, top, right, bottom)) return;
    Screen.WindowLeft = left;
    Screen.WindowTop = top;
    Screen.WindowRight = right;
    Screen.WindowBottom = bottom;
    Screen.CursorX = left;
    Screen.CursorY = top;
}

void ClearTextWindow() {
    for (int row = Screen.WindowTop; row <= Screen.WindowBottom; ++row)
        BlankRow(row, Screen.WindowLeft, Screen.WindowRight, Screen.CurrentAttr);
    Screen.CursorX = Screen.WindowLeft;
    Screen.CursorY = Screen.WindowTop;
}

void SetForeground(int colour) {
    // Colours arrive as the old kit's byte: 16 and above blink.
    uint8_t value = uint8_t(colour);
    // Only the background is kept, so a colour below 16 also ends blinking. From 0x1F, colour 20
    // gives 0x14 and then, with the blink bit, 0x94.
    uint8_t attr = uint8_t((Screen.CurrentAttr & 0x70) | (value & 0x0F));
    if (value > 0x0F) attr |= BlinkBit;
    Screen.CurrentAttr = attr;
}

void SetBackground(int colour) {
    // Blinking and foreground stay; only three bits of the colour count, so 9 sets the same
    // background as 1.
    Screen.CurrentAttr = uint8_t((Screen.CurrentAttr & 0x8F) | ((uint8_t(colour) & 0x07) << 4));
}

// Clears blinking as well as the bright bit; BrightText brings back only the latter.
void DimText() { Screen.CurrentAttr &= 0x77; }

void BrightText() { Screen.CurrentAttr |= 0x08; }

void ResetTextAttr() { Screen.CurrentAttr = Screen.StartAttr; }

void HideTextCursor() { Screen.CursorShape = CursorShapeHidden; }

void ShowLineCursor() { Screen.CursorShape = CursorShapeLine; }

void SaveCursor(uint16_t& position, uint16_t& shape) {
    // Row in the high byte, column in the low: column 12 of row 5 is 0x050C. These are screen
    // positions, so they stay good when the window changes.
    position = uint16_t((Screen.CursorY << 8) | (Screen.CursorX & 0xFF));
    shape = Screen.CursorShape;
}

void RestoreCursor(uint16_t position, uint16_t shape) {
    int column = position & 0xFF;
    int row = position >> 8;
    if (column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows) {
        Screen.CursorX = column;
        Screen.CursorY = row;
    }
    Screen.CursorShape = shape;
}

bool SaveScreenBlock(int left, int top, int right, int bottom, bool allocate, uint8_t*& buffer) {
    if (!ValidRect(left, top, right, bottom)) return false;
    // Two bytes a cell, character then attribute: the full screen takes 4000. Without allocate,
    // the caller's buffer must have that much room.
    size_t size = size_t(right - left + 1) * size_t(bottom - top + 1) * 2;
    if (allocate) {
        buffer = new (std::nothrow) uint8_t[size];
        if (buffer == nullptr) return false;
    }
    if (buffer == nullptr) return false;
    uint8_t* out = buffer;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            *out++ = CellAt(column, row).Char;
            *out++ = CellAt(column, row).Attr;
        }
    return true;
}

// The buffer carries no size, so the rectangle must cover no more cells than were saved. With
// release the buffer is freed even if the rectangle is refused, and so must come from new[].
void RestoreScreenBlock(int left, int top, int right, int bottom, bool release, uint8_t*& buffer) {
    if (buffer != nullptr && ValidRect(left, top, right, bottom)) {
        const uint8_t* in = buffer;
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column) {
                CellAt(column, row).Char = *in++;
                CellAt(column, row).Attr = *in++;
            }
    }
    if (release) {
        delete[] buffer;
        buffer = nullptr;
    }
}

void ScrollRegionDown(int left, int top, int right, int bottom, int lines) {
    if (!ValidRect(left, top, right, bottom)) return;
    int height = bottom - top + 1;
    // A count of zero or less, or one that reaches the height, blanks the whole region.
    if (height == 1 || lines <= 0 || lines >= height) lines = height;
    // Bottom row first, so that no row is overwritten before it is copied. For rows 5 to 10 and 2
    // lines, row 10 takes row 8, down to row 7 taking row 5; then 5 and 6 are blanked.
    for (int row = bottom; row >= top + lines; --row)
        for (int column = left; column <= right; ++column)
            CellAt(column, row) = CellAt(column, row - lines);
    for (int row = top; row < top + lines; ++row) BlankRow(row, left, right, Screen.CurrentAttr);
}

uint8_t CursorCellChar() {
    if (Screen.CursorX < 1 || Screen.CursorX > ScreenColumns || Screen.CursorY < 1 ||
        Screen.CursorY > ScreenRows)
        return ' ';
    return CellAt(Screen.CursorX, Screen.CursorY).Char;
}

uint8_t CursorCellAttr() {
    if (Screen.CursorX < 1 || Screen.CursorX > ScreenColumns || Screen.CursorY < 1 ||
        Screen.CursorY > ScreenRows)
        return Screen.CurrentAttr;
    return CellAt(Screen.CursorX, Screen.CursorY).Attr;
}

void HandBackScreen() {
    ActiveConsole().HandBack();
    HandedBack = true;
}

void PresentScreen() {
    ActiveConsole().Show(Screen);
    // Taken after the drawing, so a slow terminal still leaves the full interval for work.
    LastPresented = std::chrono::steady_clock::now();
}
