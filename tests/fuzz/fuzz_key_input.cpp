// Any keys into the amount fields and the line input: each ends on its own keys and
// never returns more than it may hold, wherever the cursor stands.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "operations/amount_field.h"
#include "platform/machine.h"

namespace {

constexpr size_t AmountLimit = 10;
constexpr size_t LineLimit = 126;

void CheckAmount(const std::string& text, bool edit) {
    if (edit && (text == DeleteAnswer || text == RetryAnswer)) return;
    FUZZ_CHECK(text.size() <= AmountLimit);
    FUZZ_CHECK(text.find_first_not_of("./0123456789") == std::string::npos);
    // Up to 8 characters before the point, and the point and two more at most.
    size_t point = text.find('.');
    FUZZ_CHECK((point == std::string::npos ? text.size() : point) <= 8);
    if (point != std::string::npos) FUZZ_CHECK(text.size() - point <= 3);
}

void CheckLine(const std::string& line) {
    FUZZ_CHECK(line.size() <= LineLimit);
    for (char c : line) FUZZ_CHECK(uint8_t(c) >= 32 && uint8_t(c) != 127);
}

void CheckCursor() {
    FUZZ_CHECK(Screen.CursorX >= Screen.WindowLeft && Screen.CursorX <= Screen.WindowRight);
    FUZZ_CHECK(Screen.CursorY >= Screen.WindowTop && Screen.CursorY <= Screen.WindowBottom);
}

}  // namespace

// Input: which routine, the window (left, width, top, height), where the cursor starts
// in it, the lock flags; then keys, a 0 byte bringing in an extended key whose scan code
// is the next byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t Head = 8;
    if (size < Head) return 0;
    ScriptedConsole console;
    FreshScreen(console);
    int routine = data[0] % 3;
    int left = 1 + data[1] % ScreenColumns, top = 1 + data[3] % ScreenRows;
    int right = left + data[2] % (ScreenColumns + 1 - left);
    int bottom = top + data[4] % (ScreenRows + 1 - top);
    SetTextWindow(left, top, right, bottom);
    MoveCursor(1 + data[5] % (right - left + 1), 1 + data[6] % (bottom - top + 1));
    SetKeyboardFlagsByte(data[7]);
    for (size_t i = Head; i < size; ++i) {
        if (data[i] != 0)
            console.Key(KeyPress{data[i], 0});
        else if (i + 1 < size)
            console.Extended(data[++i]);
    }
    // Enter ends every routine; Ctrl-C among the keys ends the run as the break does.
    console.Keys("\r\r");

    try {
        while (console.KeysLeft() > 0) {
            switch (routine) {
                case 0: CheckAmount(ReadAmountText(), false); break;
                case 1: CheckAmount(ReadAmountEdit(), true); break;
                default: CheckLine(ConsoleReadLine()); break;
            }
            CheckCursor();
        }
    } catch (const ScriptEnded&) {
    }
    SetKeyboardFlagsByte(0);
    return 0;
}
