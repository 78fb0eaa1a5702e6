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

// Writes the named files to out in their order, or without names the current account
// (Tavol1.DAT, then Tavol3.DAT when it exists, with the entries marked cleared and
// uncleared). Every file is read and checked before anything is written. False, with
// one line on why in whyNot, when a file cannot be read, is not an account file, or the
// output fails.
bool ExportAccount(ExportFormat format, const std::vector<std::string>& names, std::FILE* out,
                   std::string& whyNot);
