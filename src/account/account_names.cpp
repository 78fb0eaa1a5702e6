// The names of the account's files in the data directory.
#include "account/account_names.h"

#include "account/entry_texts.h"
#include "account/short_date.h"

namespace {
bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace

// The outputs count only when this returns true: a refused name may already have set the month,
// the year or part of the closing.
bool ArchiveNameParts(std::string_view name, int& month, int& yearTwo, int& closing) {
    constexpr std::string_view Suffix = ".DAT";
    // Testing the length first keeps the suffix arithmetic from wrapping and leaves a stem of at
    // least five characters, so the fixed positions read below exist.
    if (name.size() < 5 + Suffix.size() || name.substr(name.size() - Suffix.size()) != Suffix)
        return false;
    std::string_view stem = name.substr(0, name.size() - Suffix.size());
    month = 0;
    for (int m = 0; m < 12; ++m)
        if (stem.substr(0, 3) == MonthAbbreviations[m]) month = m + 1;
    if (month == 0 || !AllDigits(stem.substr(3, 2))) return false;
    yearTwo = (stem[3] - '0') * 10 + (stem[4] - '0');
    closing = 0;
    std::string_view rest = stem.substr(5);
    if (rest.empty()) return true;
    // Archiving counts later closings from 1, with no leading zero.
    std::string_view counter = rest.substr(1);
    // A lone "-" fails in AllDigits before counter[0] is read. "-0" and "-02" are refused, so each
    // closing has one spelling. Nine digits reach 999999999 at most, which an int of 32 bits
    // holds.
    if (rest[0] != '-' || !AllDigits(counter) || counter[0] == '0' || counter.size() > 9)
        return false;
    for (char c : counter) closing = closing * 10 + (c - '0');
    return true;
}

bool IsArchiveName(std::string_view name) {
    int month, yearTwo, closing;
    return ArchiveNameParts(name, month, yearTwo, closing);
}

bool IsAccountFileName(std::string_view name) {
    return name == CurrentAccountName || name == UnclearedName || name == TypedRecordName ||
           IsArchiveName(name) || IsTextsName(name);
}

namespace {
// The names a change may move or place a file onto: an archive and its texts, and the
// current account's texts, which the uncleared entries' become when a period closes.
bool IsNewName(std::string_view name) {
    if (IsArchiveName(name)) return true;
    if (!IsTextsName(name)) return false;
    return name == TextsNameFor(CurrentAccountName) ||
           IsArchiveName(std::string(name.substr(0, name.size() - 4)) + ".DAT");
}
}  // namespace

const ChangeRecordNames& AccountChangeNames() {
    // Balancing replaces both files and their texts; archiving moves or copies the current
    // one to an archive, replaces it, removes the uncleared one and moves the texts with
    // their files; a save of typed entries replaces the current one and its texts and
    // removes the typed record; texts that are no more are removed.
    static const std::string CurrentTexts = TextsNameFor(CurrentAccountName),
                             UnclearedTexts = TextsNameFor(UnclearedName);
    static const ChangeRecordNames names{
        ChangeRecordName,
        IsAccountFileName,
        {CurrentAccountName, UnclearedName},
        {CurrentAccountName, UnclearedName, CurrentTexts, UnclearedTexts},
        {UnclearedName, TypedRecordName, CurrentTexts, UnclearedTexts},
        {CurrentAccountName, CurrentTexts, UnclearedTexts},
        IsNewName};
    return names;
}
