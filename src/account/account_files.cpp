// The account files: three text lines per entry, read into the entry list by the two
// loaders and written back, tail first, by the writer.
#include "account/account_files.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/screen.h"
#include "shell/frame.h"
#include "shell/pause.h"
#include "support/text.h"

TextChannel AccountFile;
TextChannel SecondFile;
int16_t AccountOpenResult = 0;

namespace {

constexpr char MissingFileNotice[] =
    "File Does Not Exist, Select ADD ENTRIES TO ACCOUNT from main menu";
constexpr size_t IntegerTokenLength = 32;
constexpr size_t RealTokenLength = 64;
// The reader takes exponents up to this size, so the writer never goes beyond it.
constexpr int LargestExponent = 63;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The reading position within the unread characters of the file; Ctrl-Z has already
// been made its end.
struct Cursor {
    const char* At;
    const char* End;
};

void SkipToNextLine(Cursor& in) {
    const void* cr = std::memchr(in.At, '\r', size_t(in.End - in.At));
    if (cr == nullptr) {
        in.At = in.End;
        return;
    }
    in.At = static_cast<const char*>(cr) + 1;
    if (in.At != in.End && *in.At == '\n') ++in.At;
}

// The next token of characters above 32, of which the first limit count; the position
// ends up after the whole token. Empty at the end of the file.
std::string_view NextToken(Cursor& in, size_t limit) {
    while (in.At != in.End && uint8_t(*in.At) <= 32) ++in.At;
    const char* start = in.At;
    while (in.At != in.End && uint8_t(*in.At) > 32) ++in.At;
    size_t length = size_t(in.At - start);
    return std::string_view(start, length < limit ? length : limit);
}

int32_t ReadInteger(Cursor& in) {
    int32_t value = 0;
    IntegerTextValue(NextToken(in, IntegerTokenLength), value);
    return value;
}

// Optional sign, digits, optional point and digits, optional exponent of -63 to 63;
// at least one digit or the point.
bool RealTokenIsWellFormed(std::string_view token, bool& hasDigits) {
    size_t i = 0, n = token.size();
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && IsDigit(token[i])) ++i, ++digits;
    bool point = i < n && token[i] == '.';
    if (point) {
        ++i;
        while (i < n && IsDigit(token[i])) ++i, ++digits;
    }
    if (digits == 0 && !point) return false;
    if (i < n && (token[i] == 'E' || token[i] == 'e')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
        size_t first = i;
        int exponent = 0;
        for (; i < n && IsDigit(token[i]); ++i) {
            exponent = exponent * 10 + (token[i] - '0');
            if (exponent > LargestExponent) return false;
        }
        if (i == first) return false;
    }
    hasDigits = digits > 0;
    return i == n;
}

double ReadReal(Cursor& in) {
    double value = 0;
    RealTextValue(NextToken(in, RealTokenLength), value);
    return value;
}

void ShowMissingFileNotice() {
    ClearTextWindow();
    MoveCursor(CursorColumn(), 10);
    SetForeground(11);
    ConsoleWriteLine(CenterText(MissingFileNotice, ' ', 78));
    ContinuePrompt();
}

// Reverses the chain from first to the tail; returns the new first entry.
CheckEntry* ReverseChain(CheckEntry* first) {
    CheckEntry* reversed = nullptr;
    while (first != nullptr) {
        CheckEntry* next = first->Next;
        first->Next = reversed;
        reversed = first;
        first = next;
    }
    return reversed;
}

}  // namespace

bool RealTextValue(std::string_view token, double& value) {
    value = 0;
    bool hasDigits = false;
    if (!RealTokenIsWellFormed(token, hasDigits)) return false;
    if (!hasDigits) return true;
    // from_chars does not depend on the locale, but takes no plus sign.
    if (token.front() == '+') token.remove_prefix(1);
    std::from_chars(token.data(), token.data() + token.size(), value);
    return true;
}

void ReadEntries(TextChannel& channel, bool linkPrev) {
    std::string_view unread = channel.UnreadText();
    if (unread.empty()) return;
    Cursor in{unread.data(), unread.data() + unread.size()};
    if (const void* mark = std::memchr(in.At, EndOfFileMark, unread.size()))
        in.End = static_cast<const char*>(mark);

    while (in.At != in.End) {
        CheckEntry* entry = NewEntry();
        const char* start = in.At;
        const char* stop = in.End - in.At > long(CheckNoLength) ? in.At + CheckNoLength : in.End;
        while (in.At != stop && *in.At != '\r') ++in.At;
        entry->CheckNo.assign(start, size_t(in.At - start));
        SkipToNextLine(in);
        entry->Date = ReadInteger(in);
        SkipToNextLine(in);
        entry->Amount = ReadReal(in);
        SkipToNextLine(in);
        if (linkPrev && EntryListHead != nullptr) EntryListHead->Prev = entry;
        PushEntry(entry);
    }
    channel.SkipRead(size_t(in.At - unread.data()));
}

void LoadAccount() {
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    SetForeground(11);
    MoveCursor(10, 15);
    AccountFile.Bind(CurrentAccountName);
    AccountFile.OpenRead();
    AccountOpenResult = int16_t(IoResult());
    if (AccountOpenResult != 0) {
        // An earlier failure read as this result may have left the file open.
        AccountFile.Close();
        IoResult();
        if (ProtectWhenUnreadable(AccountFile))
            ReportUnreadable(CurrentAccountName, AccountFile.OpenCode());
        else
            ShowMissingFileNotice();
        return;
    }
    ReadEntries(AccountFile, true);
    AccountFile.Close();
}

void LoadAccountQuietly() {
    AccountFile.Bind(CurrentAccountName);
    AccountFile.OpenRead();
    if (IoResult() != 0) {
        AccountFile.Close();
        IoResult();
        ProtectWhenUnreadable(AccountFile);
        return;
    }
    ReadEntries(AccountFile, false);
    AccountFile.Close();
}

void PutAmountFileText(double amount, char* out) {
    bool negative = amount < 0;
    char digits[11];
    std::memset(digits, '0', sizeof digits);
    int exponent = 0;
    bool zero = std::isnan(amount) || amount == 0;
    if (std::isinf(amount)) {
        std::memset(digits, '9', sizeof digits);
        exponent = LargestExponent;
    } else if (!zero) {
        // The shortest digits that read back as this value, so that an amount typed
        // with a 5 in the twelfth digit rounds up as it reads.
        char text[40];
        char* end = std::to_chars(text, text + sizeof text, std::fabs(amount),
                                  std::chars_format::scientific)
                        .ptr;
        const char* e = static_cast<const char*>(std::memchr(text, 'e', size_t(end - text)));
        int count = 0;
        bool roundUp = false;
        for (const char* p = text; p != e; ++p) {
            if (!IsDigit(*p)) continue;
            if (count < 11) digits[count] = *p;
            if (count == 11) roundUp = *p >= '5';
            ++count;
        }
        const char* x = e + 1;
        bool exponentNegative = *x == '-';
        if (*x == '+' || *x == '-') ++x;
        std::from_chars(x, end, exponent);
        if (exponentNegative) exponent = -exponent;
        if (roundUp) {
            int i = 10;
            for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits[0] = '1';
                ++exponent;
            }
        }
        if (exponent > LargestExponent) {
            std::memset(digits, '9', sizeof digits);
            exponent = LargestExponent;
        } else if (exponent < -LargestExponent) {
            zero = true;
        }
    }
    if (zero) {
        std::memset(digits, '0', sizeof digits);
        exponent = 0;
        negative = false;
    }
    out[0] = negative ? '-' : ' ';
    out[1] = digits[0];
    out[2] = '.';
    std::memcpy(out + 3, digits + 1, 10);
    out[13] = 'E';
    out[14] = exponent < 0 ? '-' : '+';
    int size = exponent < 0 ? -exponent : exponent;
    out[15] = char('0' + size / 10);
    out[16] = char('0' + size % 10);
}

std::string AmountFileText(double amount) {
    std::string text(AmountFileWidth, ' ');
    PutAmountFileText(amount, text.data());
    return text;
}

void WriteEntry(TextChannel& channel, const CheckEntry& entry) {
    // One write per entry: the three lines side by side.
    char lines[CheckNoLength + 2 + 11 + 2 + AmountFileWidth + 2];
    size_t checkNoLength =
        entry.CheckNo.size() < CheckNoLength ? entry.CheckNo.size() : CheckNoLength;
    char* p = lines;
    std::memcpy(p, entry.CheckNo.data(), checkNoLength);
    p += checkNoLength;
    *p++ = '\r';
    *p++ = '\n';
    p = std::to_chars(p, p + 11, entry.Date).ptr;
    *p++ = '\r';
    *p++ = '\n';
    PutAmountFileText(entry.Amount, p);
    p += AmountFileWidth;
    *p++ = '\r';
    *p++ = '\n';
    channel.Write(std::string_view(lines, size_t(p - lines)));
}

void SaveEntries(CheckEntry* first) {
    // Reversing the chain for the walk and back again writes the tail first with no
    // recursion and no memory, whatever the length of the list.
    CheckEntry* tail = ReverseChain(first);
    for (const CheckEntry* entry = tail; entry != nullptr; entry = entry->Next)
        WriteEntry(entry->Flag == 0 ? AccountFile : SecondFile, *entry);
    ReverseChain(tail);
}

void ReportSaveFailure(int code, const std::string& fileName) {
    // The failure itself may still be pending, which would silence the screen.
    IoResult();
    // The reason matters more than the reminder when both do not fit the line.
    std::string reason = "Account NOT saved: " + IoErrorText(code);
    std::string text = reason + " - " + fileName + " is unchanged";
    if (text.size() > 78) text = reason;
    if (text.size() > 78) text.resize(78);
    UseWorkingWindow();
    SetBackground(0);
    ShowMessage(text, 12);
}

bool ProtectWhenUnreadable(const TextChannel& channel) {
    int code = channel.OpenCode();
    if (code == IoOk || code == IoFileNotFound) return false;
    ProtectFile(channel.Name(), code);
    return true;
}

void ReportUnreadable(const std::string& fileName, int code) {
    ProtectFile(fileName, code);
    IoResult();
    UseWorkingWindow();
    SetBackground(0);
    const std::string end = " - nothing will be saved over it";
    std::string text = fileName + " cannot be read: " + IoErrorText(code) + end;
    // The promise matters more than the reason when both do not fit the line.
    if (text.size() > 78) text = fileName + " cannot be read" + end;
    ShowMessage(text, 12);
}

void ReportUnfinishedChange(int code) {
    IoResult();
    std::string text =
        "Change NOT finished: " + IoErrorText(code) + " - it completes at the next start";
    if (text.size() > 78) text.resize(78);
    UseWorkingWindow();
    SetBackground(0);
    ShowMessage(text, 12);
}
