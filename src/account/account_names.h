// The names of the account's files in the data directory.
#pragma once

#include <string_view>

#include "platform/change_record.h"

inline constexpr const char* CurrentAccountName = "Tavol1.DAT";
inline constexpr const char* UnclearedName = "Tavol3.DAT";
// In the account directory while a change is under way; a name no account file can have.
inline constexpr const char* ChangeRecordName = "Tavol.JNL";
// What was typed in adding or editing and is not in Tavol1.DAT yet.
inline constexpr const char* TypedRecordName = "Tavol.TYP";

// An archive's name: a month's abbreviation, two digits of the year, then ".DAT", with
// "-N" before it for a later closing of the same month.
bool IsArchiveName(std::string_view name);
// The same test, giving the month (1 to 12), the year's two digits and the closing (0 for
// the first, N for "-N").
bool ArchiveNameParts(std::string_view name, int& month, int& yearTwo, int& closing);
// Tavol1.DAT, Tavol3.DAT, an archive's name, the typed record, or the texts beside one
// (Tavol1.TXT).
bool IsAccountFileName(std::string_view name);

// What the change record needs to know of these names.
const ChangeRecordNames& AccountChangeNames();
