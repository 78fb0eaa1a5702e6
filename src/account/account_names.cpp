// The names of the account's files in the data directory.
#include "account/account_names.h"

#include "account/short_date.h"

namespace {
bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace

bool IsArchiveName(std::string_view name) {
    constexpr std::string_view Suffix = ".DAT";
    if (name.size() < 5 + Suffix.size() || name.substr(name.size() - Suffix.size()) != Suffix)
        return false;
    std::string_view stem = name.substr(0, name.size() - Suffix.size());
    bool month = false;
    for (const char* abbreviation : MonthAbbreviations)
        month = month || stem.substr(0, 3) == abbreviation;
    if (!month || !AllDigits(stem.substr(3, 2))) return false;
    std::string_view rest = stem.substr(5);
    return rest.empty() || (rest[0] == '-' && AllDigits(rest.substr(1)));
}

bool IsAccountFileName(std::string_view name) {
    return name == CurrentAccountName || name == UnclearedName || name == TypedRecordName ||
           IsArchiveName(name);
}

const ChangeRecordNames& AccountChangeNames() {
    static const ChangeRecordNames names{
        ChangeRecordName, IsAccountFileName, {CurrentAccountName, UnclearedName}};
    return names;
}
