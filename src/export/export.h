// The account for other tools: its files written to an output as a ledger/hledger
// journal or as CSV, read without the screen and without changing any file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

enum class ExportFormat { Journal, Csv };

// "ledger" or "csv"; false for any other name.
bool ExportFormatFromName(std::string_view name, ExportFormat& format);

// Why the text is not an account file: "line 5: ..." for the first line that is not of
// the three-line form the program writes; empty when it is whole entries.
std::string AccountFormFault(std::string_view text);

// Writes the named files to out, or without names the current account (Tavol1.DAT, then
// Tavol3.DAT when it exists, with the entries marked cleared and uncleared). Several
// names are periods of the account, put in their order whatever the order named: archives
// (NOV90.DAT, NOV90-1.DAT: cleared) by month and closing, then Tavol1.DAT with its
// Tavol3.DAT. The entries go out in date order, and a later period's carried balance is
// not posted again: notes gets one line for each that is not the total before it, whose
// difference alone is posted. Every file is read and checked before anything is written.
// False, with one line on why in whyNot, when a file cannot be read, is not an account
// file, several names are not periods in a row, or the output fails.
bool ExportAccount(ExportFormat format, const std::vector<std::string>& names, std::FILE* out,
                   std::vector<std::string>& notes, std::string& whyNot);
