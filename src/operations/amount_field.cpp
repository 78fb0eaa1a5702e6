// The key-by-key amount field that adding and editing share, the conversion of what it
// takes, and two small key and cursor helpers used beside it.
#include "operations/amount_field.h"

#include <charconv>
#include <string>
#include <string_view>

#include "account/entries.h"
#include "platform/console_io.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/text.h"

namespace {
constexpr uint8_t BackspaceCode = 8, EnterCode = 13, EscCode = 27, DelCode = 83;
constexpr char MinusSign = '-';
constexpr int MaxWholeCount = 8;
constexpr int MaxDecimalCount = 3;  // the point and two digits
constexpr int EditBlankWidth = 10;

// The clock is not redrawn while an amount is typed.
uint8_t WaitForKey() {
    while (!KeyWaiting()) {
    }
    return NextKey();
}

// One key as a key code: an extended key gives its second code.
uint8_t ReadCode(bool& typed) {
    uint8_t key = WaitForKey();
    typed = key != 0;
    return typed ? key : NextKey();
}

// New: ends on Enter. Edit: also on Del and Esc, blanking the old amount as it is typed
// over. Signed: a minus sign may come first, and Esc also ends it.
enum class FieldKind { New, Edit, Signed };

std::string ReadAmountField(FieldKind kind, uint8_t& endCode) {
    bool edit = kind == FieldKind::Edit;
    std::string text;
    int wholeCount = 0;
    int decimalCount = 0;
    bool point = false;
    for (;;) {
        bool typed = false;
        uint8_t code = ReadCode(typed);
        if (typed && code >= '.' && code <= '9' && wholeCount < MaxWholeCount) {
            if (edit) {
                int column = CursorColumn(), row = CursorRow();
                ConsoleWrite(std::string(EditBlankWidth, ' '));
                MoveCursor(column, row);
            }
            if (code == '.') point = true;
            if (decimalCount < MaxDecimalCount) {
                char c = char(code);
                ConsoleWrite(std::string_view(&c, 1));
                text += c;
                if (point)
                    ++decimalCount;
                else
                    ++wholeCount;
            }
        } else if (typed && code == uint8_t(MinusSign) && kind == FieldKind::Signed &&
                   text.empty()) {
            // The sign counts as none of the eight whole-number characters.
            ConsoleWrite(std::string_view(&MinusSign, 1));
            text += MinusSign;
        } else if (typed && code == BackspaceCode && !text.empty()) {
            MoveCursor(CursorColumn() - 1, CursorRow());
            ConsoleWrite(" ");
            MoveCursor(CursorColumn() - 1, CursorRow());
            char erased = text.back();
            text.pop_back();
            if (point) {
                if (--decimalCount == 0) point = false;
            } else if (erased != MinusSign) {
                --wholeCount;
            }
        }
        endCode = code;
        if (code == EnterCode) return text;
        if (edit && code == DelCode) return DeleteAnswer;
        if (edit && code == EscCode) return RetryAnswer;
        if (kind == FieldKind::Signed && code == EscCode) return text;
    }
}

// Skips a run of digits; returns how many there were.
size_t SkipDigits(std::string_view text, size_t& at) {
    size_t start = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at - start;
}
}  // namespace

std::string ReadAmountText() {
    uint8_t endCode = 0;
    return ReadAmountField(FieldKind::New, endCode);
}

std::string ReadAmountEdit() {
    uint8_t endCode = 0;
    return ReadAmountField(FieldKind::Edit, endCode);
}

bool ReadSignedAmount(std::string& text) {
    uint8_t endCode = 0;
    text = ReadAmountField(FieldKind::Signed, endCode);
    return endCode == EnterCode;
}

double AmountFromText(const std::string& text) {
    std::string_view rest(text);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) return 0;

    size_t at = 0;
    bool negative = false;
    if (rest[at] == '+' || rest[at] == '-') negative = rest[at++] == '-';
    size_t wholeStart = at;
    size_t wholeDigits = SkipDigits(rest, at);
    std::string_view whole = rest.substr(wholeStart, wholeDigits);
    std::string_view fraction;
    bool point = at < rest.size() && rest[at] == '.';
    if (point) {
        size_t fractionStart = ++at;
        fraction = rest.substr(fractionStart, SkipDigits(rest, at));
    }
    if (whole.empty() && !point) return 0;
    std::string_view exponent;
    if (at < rest.size() && (rest[at] == 'E' || rest[at] == 'e')) {
        size_t exponentStart = ++at;
        if (at < rest.size() && (rest[at] == '+' || rest[at] == '-')) ++at;
        if (SkipDigits(rest, at) == 0) return 0;
        exponent = rest.substr(exponentStart, at - exponentStart);
    }
    if (at != rest.size()) return 0;

    // Rebuilt in the one form the locale-free reader takes whatever the digits left out.
    std::string number(whole.empty() ? std::string_view("0") : whole);
    number += '.';
    number += fraction.empty() ? std::string_view("0") : fraction;
    if (!exponent.empty()) {
        number += 'e';
        number += exponent;
    }
    double value = 0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return 0;
    return negative && value != 0 ? -value : value;
}

void SkipToDigit() {
    // Bounded by the window's right edge, where a move further right would be ignored.
    int right = Screen.WindowRight - Screen.WindowLeft + 1;
    while (!IsDigit(char(CursorCellChar())) && CursorColumn() < right)
        MoveCursor(CursorColumn() + 1, CursorRow());
}

uint8_t ReadKeyCode() {
    uint8_t key = WaitForKey();
    return key != 0 ? key : NextKey();
}

double SignedAmount(std::string_view checkNo, double typed) {
    bool raises = checkNo == DepositCode || checkNo == SecondDepositCode || checkNo == BalanceCode;
    return raises || typed == 0 ? typed : -typed;
}
