// The bank's statement file as the matching sees it: its lines, its ending balance and
// the day it starts, whatever the format it came in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/calendar.h"

enum class StatementFormat { Ofx, Qif, Csv };

struct StatementLine {
    DayNumber Date = 0;     // the day as written in the file, whatever its time or zone
    double Amount = 0;      // signed: positive is money in
    std::string Number;     // a check number's digits, leading zeros dropped; empty if none
    std::string Text;       // the bank's description, UTF-8, for showing
    std::string Kind;       // OFX TRNTYPE (FEE, SRVCHG, CHECK, ...); empty elsewhere
    int SourceLine = 0;     // where it stands in the file (1-based), for messages
    std::string Id;         // the bank's own id of the transaction (OFX FITID); empty if none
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
};

// Reads the statement file at path. account picks one of several checking accounts by its
// last digits (empty: TAVOLIN_STATEMENT_ACCOUNT, else the file's only bank account, or its
// only checking account). False with a one-line reason that names the file when the file
// is refused. Slashed dates that nothing in the file decides are month first, unless
// TAVOLIN_CSV_DATES=dmy.
bool ReadStatementFile(const std::string& path, const std::string& account, Statement& statement,
                       std::string& reason);
// The same for a file's whole text, the format found from its content; the reason names
// no file.
bool ReadStatementText(std::string_view text, const std::string& account, Statement& statement,
                       std::string& reason);
