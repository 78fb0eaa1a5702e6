// Any keys into the amount fields, the signed one too, and the line input: each ends on
// its own keys, never returns more than it may hold wherever the cursor stands, and
// returns what the field's rules make of the keys.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "operations/amount_field.h"
#include "platform/console_io.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace {

constexpr size_t AmountLimit = 10;
constexpr size_t LineLimit = 126;
constexpr uint8_t BreakChar = 3;

enum Routine { AmountText, AmountEdit, Line, AmountSigned };

// How a signed amount ended by Esc is told apart among the answers.
const std::string EscMark = "Esc:";

// The answers the routine should give to the keys, one per call, up to a break.
std::vector<std::string> Expected(Routine routine, const std::vector<KeyPress>& keys, bool caps) {
    std::vector<std::string> answers;
    std::string text;
    int whole = 0, decimals = 0;
    bool point = false;
    auto end = [&](const std::string& answer) {
        answers.push_back(answer);
        text.clear();
        whole = decimals = 0;
        point = false;
    };
    for (const KeyPress& key : keys) {
        if (key.Char == BreakChar) break;
        bool typed = key.Char != 0;
        uint8_t code = typed ? key.Char : key.Scan;
        if (typed && caps && code >= 'a' && code <= 'z') code = uint8_t(code - 'a' + 'A');
        if (routine == Line) {
            if (!typed) continue;
            if (code == 13)
                end(text);
            else if (code == 8 && !text.empty())
                text.pop_back();
            else if (code == 27)
                text.clear();
            else if (code >= 32 && code != 127 && text.size() < LineLimit)
                text += char(code);
            continue;
        }
        if (typed && code >= '.' && code <= '9' && whole < 8) {
            if (code == '.') point = true;
            if (decimals < 3) {
                text += char(code);
                ++(point ? decimals : whole);
            }
        } else if (typed && code == '-' && routine == AmountSigned && text.empty()) {
            text += '-';
        } else if (typed && code == 8 && !text.empty()) {
            char erased = text.back();
            text.pop_back();
            if (point) {
                if (--decimals == 0) point = false;
            } else if (erased != '-') {
                --whole;
            }
        }
        if (code == 13) end(text);
        else if (routine == AmountEdit && code == 83) end(DeleteAnswer);
        else if (routine == AmountEdit && code == 27) end(RetryAnswer);
        else if (routine == AmountSigned && code == 27) end(EscMark + text);
    }
    return answers;
}

void CheckAmount(std::string text, bool edit, bool sign) {
    if (edit && (text == DeleteAnswer || text == RetryAnswer)) return;
    if (sign && text.rfind(EscMark, 0) == 0) text.erase(0, EscMark.size());
    if (sign && !text.empty() && text[0] == '-') text.erase(0, 1);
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
    Routine routine = Routine(data[0] % 4);
    int left = 1 + data[1] % ScreenColumns, top = 1 + data[3] % ScreenRows;
    int right = left + data[2] % (ScreenColumns + 1 - left);
    int bottom = top + data[4] % (ScreenRows + 1 - top);
    SetTextWindow(left, top, right, bottom);
    MoveCursor(1 + data[5] % (right - left + 1), 1 + data[6] % (bottom - top + 1));
    SetKeyboardFlagsByte(data[7]);
    std::vector<KeyPress> keys;
    for (size_t i = Head; i < size; ++i) {
        if (data[i] != 0)
            keys.push_back(KeyPress{data[i], 0});
        else if (i + 1 < size)
            keys.push_back(KeyPress{0, data[++i]});
    }
    // Enter ends every routine; Ctrl-C among the keys ends the run as the break does.
    keys.push_back(KeyPress{13, 0});
    keys.push_back(KeyPress{13, 0});
    for (const KeyPress& key : keys) console.Key(key);
    std::vector<std::string> expected = Expected(routine, keys, (data[7] & CapsLockBit) != 0);

    std::vector<std::string> answers;
    try {
        while (console.KeysLeft() > 0) {
            switch (routine) {
                case AmountText: answers.push_back(ReadAmountText()); break;
                case AmountEdit: answers.push_back(ReadAmountEdit()); break;
                case Line: answers.push_back(ConsoleReadLine()); break;
                case AmountSigned: {
                    std::string text;
                    bool taken = ReadSignedAmount(text);
                    answers.push_back(taken ? text : EscMark + text);
                    break;
                }
            }
            if (routine == Line)
                CheckLine(answers.back());
            else
                CheckAmount(answers.back(), routine == AmountEdit, routine == AmountSigned);
            CheckCursor();
        }
    } catch (const ScriptEnded&) {
    }
    FUZZ_CHECK(answers == expected);
    SetKeyboardFlagsByte(0);
    return 0;
}
