// The matching as the command line shows it: the rows as CSV on one output, the balances
// and the notes on another, and the run that reads the account, its archives and the
// statement file without changing any of them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "statement/matching.h"

inline constexpr const char* MatchCsvHeader =
    "status,number,date,amount,statement_date,statement_number,statement_amount,"
    "statement_text\n";

// The header and one record per row; a split gives one record per entry (or per line,
// for a deposit the bank split).
std::string MatchCsv(const Statement& statement, const MatchResult& result);
// "statement <S>  cleared <C>  difference <D>" or "statement balance unknown", then the
// file's notes and the matching's, each line ending in a line end.
std::string MatchSummary(const Statement& statement, const MatchResult& result);

// The archives of the current directory, the most recent period first, as the matching
// takes them; released with this.
struct LoadedArchives {
    std::vector<CheckEntry*> Heads;
    std::vector<ArchiveEntries> Archives;
    LoadedArchives() = default;
    LoadedArchives(const LoadedArchives&) = delete;
    LoadedArchives& operator=(const LoadedArchives&) = delete;
    ~LoadedArchives();
};
// False with one line in whyNot when the directory or an archive cannot be read.
bool LoadArchives(LoadedArchives& loaded, std::string& whyNot);

// Reads the account of the current directory (Tavol1.DAT and the archives) and the
// statement file at path (account picks one of several checking accounts by its last
// digits), matches them, and writes the CSV to out and the summary to err; the entries
// before the file are listed only with beforeFile, else counted in the summary. False
// with one line in whyNot when the statement or the account cannot be read, or the
// statement is refused.
bool RunMatch(const std::string& path, const std::string& account, bool beforeFile,
              std::FILE* out, std::FILE* err, std::string& whyNot);
