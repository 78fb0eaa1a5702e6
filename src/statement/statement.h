// The bank's statement file as the matching sees it: its lines, its ending balance and
// the day it starts, whatever the format it came in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/calendar.h"

enum class StatementFormat { Ofx, Qif, Csv, Camt, Mt940 };

struct StatementLine {
    DayNumber Date = 0;     // the day as written in the file, whatever its time or zone
    double Amount = 0;      // signed: positive is money in
    std::string Number;     // a check number's digits, leading zeros dropped; empty if none
    std::string Text;       // the bank's description, UTF-8, for showing
    std::string Kind;       // OFX TRNTYPE (FEE, SRVCHG, CHECK, ...), or CHECK or FEE where
                            // another format says so; empty elsewhere
    int SourceLine = 0;     // where it stands in the file (1-based), for messages
    std::string Id{};       // the bank's own reference of the line (OFX FITID, camt
                            // AcctSvcrRef), empty if none; braced: the tests' tables
                            // of lines leave it out
};

struct Statement {
    StatementFormat Format = StatementFormat::Csv;
    std::vector<StatementLine> Lines;
    bool BalanceKnown = false;
    double Balance = 0;                // the ending balance, when known
    DayNumber FirstDay = 0;            // OFX DTSTART, else the earliest line's day
    bool StartGiven = false;           // FirstDay came from the file's own start date
    std::string Account;               // the account used, by its last four digits, if named
    std::vector<std::string> Notes;    // e.g. "3 pending rows skipped", for standard error
    // When the file is refused for holding several checking accounts: their last four
    // digits, for asking which one is meant.
    std::vector<std::string> AccountChoices;
    // Slashed dates that nothing in the file or the settings put day or month first: Lines
    // has them month first, DayFirstDates the day of each line read day first, until
    // SettleStatementDates chooses. Empty when the order is known.
    std::vector<DayNumber> DayFirstDates;
    std::string OpenDateExample;  // one such date as written, for the messages
};

// Reads the statement file at path. account picks one of several checking accounts by its
// last digits (empty: TAVOLIN_STATEMENT_ACCOUNT, else the file's only bank account, or its
// only checking account). False with a one-line reason that names the file when the file
// is refused. Slashed dates that nothing in the file decides come month first, with the
// other reading kept for SettleStatementDates.
bool ReadStatementFile(const std::string& path, const std::string& account, Statement& statement,
                       std::string& reason);
// The same for a file's whole text, the format found from its content; the reason names
// no file.
bool ReadStatementText(std::string_view text, const std::string& account, Statement& statement,
                       std::string& reason);
