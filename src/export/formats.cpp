// The two export formats of one entry: a journal transaction that ledger and hledger both
// read, and an RFC 4180 record. Texts go out as UTF-8, which is what both tools expect.
#include "export/formats.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/cp437.h"
#include "support/text.h"

namespace {

struct EntryKind {
    const char* Code;  // empty for a check
    const char* Description;
    const char* OtherAccount;
};

constexpr EntryKind CodedKinds[] = {
    {DepositCode, "Deposit", "Income:Deposits"},
    {SecondDepositCode, "Deposit", "Income:Deposits"},
    {BalanceCode, "Beginning balance", "Equity:Opening Balances"},
    {ChargeCode, "Service charge", "Expenses:Bank Charges"},
    {WithdrawalCode, "Withdrawal", "Assets:Cash"},
};
constexpr EntryKind CheckKind = {"", "Check", "Expenses:Checks"};

// From here on every double is a whole number.
constexpr double WholeAmounts = 1e16;
// Amounts end in this column, as a person lines them up.
constexpr size_t AmountEndColumn = 52;

// Any other text is stored like a check number, so it is a check.
const EntryKind& KindOf(std::string_view checkNo) {
    for (const EntryKind& kind : CodedKinds)
        if (checkNo == kind.Code) return kind;
    return CheckKind;
}

std::string Posting(const char* account, double amount) {
    std::string line = "    ";
    line += account;
    std::string value = "$" + CentsText(amount);
    size_t used = line.size() + value.size();
    line.append(used + 2 <= AmountEndColumn ? AmountEndColumn - used : 2, ' ');
    return line + value + "\n";
}

}  // namespace

std::string CentsText(double amount) {
    // Wide enough for any double in fixed notation.
    char text[400];
    char* end = text;
    if (std::fabs(amount) < WholeAmounts) {
        end = std::to_chars(text, text + sizeof text, amount, std::chars_format::fixed, 2).ptr;
    } else {
        // The digits the account holds, not the binary value's long tail: the shortest
        // that read back as this value, then zeros up to the point.
        char digits[32];
        char* stop =
            std::to_chars(digits, digits + sizeof digits, amount, std::chars_format::scientific)
                .ptr;
        char* e = std::find(digits, stop, 'e');
        int exponent = 0;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), stop, exponent);
        int placed = -1;
        for (const char* p = digits; p != e; ++p) {
            if (*p == '.') continue;
            *end++ = *p;
            if (*p != '-') ++placed;
        }
        end = std::fill_n(end, exponent - placed, '0');
        end = std::copy_n(".00", 3, end);
    }
    std::string result(text, end);
    if (result.front() == '-' && result.find_first_not_of("-0.") == std::string::npos)
        result.erase(0, 1);
    return result;
}

namespace {
// A text as a description: one line, and no ";", which would start a comment in both tools.
std::string DescriptionOf(std::string_view text) {
    std::string description(text);
    for (char& c : description)
        if (uint8_t(c) < 32) c = ' ';
        else if (c == ';') c = ',';
    return description;
}
}  // namespace

std::string JournalTransaction(const CheckEntry& entry, Clearing clearing, std::string_view text) {
    const EntryKind& kind = KindOf(entry.CheckNo);
    std::string number = Cp437ToUtf8(entry.CheckNo);
    bool blank = number.find_first_not_of(' ') == std::string::npos;
    // Neither tool has a way to quote a ")" inside the code, so such a number goes into a
    // comment instead, where both keep it whole.
    bool fitsCode = number.find(')') == std::string::npos;

    std::string description = DescriptionOf(text);
    if (description.find_first_not_of(' ') == std::string::npos) description = kind.Description;
    std::string out = IsoDateText(entry.Date);
    if (clearing == Clearing::Cleared) out += " *";
    if (!blank && fitsCode) out += " (" + number + ")";
    out += " ";
    out += description;
    if (!blank && !fitsCode) out += "  ; number: " + number;
    out += "\n";
    out += Posting(CheckingAccount, entry.Amount);
    out += Posting(kind.OtherAccount, -entry.Amount);
    return out + "\n";
}

const char* OtherAccount(std::string_view checkNo) {
    return KindOf(checkNo).OtherAccount;
}

std::string JournalComment(const std::string& text) {
    // One line whatever the text holds.
    std::string line = "; " + text;
    for (char& c : line)
        if (uint8_t(c) < 32) c = '?';
    return line + "\n";
}

std::string JournalDifference(DayNumber day, Clearing clearing, double amount, const char* account,
                              const std::string& comment) {
    std::string text = JournalComment(comment) + IsoDateText(day);
    if (clearing == Clearing::Cleared) text += " *";
    text += " (";
    text += BalanceCode;
    text += ") Carried balance difference\n";
    text += Posting(CheckingAccount, amount);
    text += Posting(account, -amount);
    return text + "\n";
}

std::string JournalDeclarations(const std::vector<std::string>& accounts) {
    // Both tools take the display of the dollar from here: no separator, two decimals.
    std::string text = "commodity $\n    format $1000.00\n";
    for (const std::string& account : accounts) text += "account " + account + "\n";
    return text + "\n";
}

std::string CsvRecord(const CheckEntry& entry, Clearing clearing, std::string_view text) {
    const EntryKind& kind = KindOf(entry.CheckNo);
    std::string number = CsvField(Cp437ToUtf8(entry.CheckNo));
    std::string record = IsoDateText(entry.Date) + ",";
    if (*kind.Code == '\0')
        record += number + ",";
    else
        record += "," + number;
    record += "," + CentsText(entry.Amount) + ",";
    if (clearing == Clearing::Cleared) record += "yes";
    if (clearing == Clearing::Uncleared) record += "no";
    return record + "," + CsvField(std::string(text)) + "\r\n";
}
