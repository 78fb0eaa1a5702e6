// What every statement that a reader accepts must hold, whatever the bytes it came from.
#pragma once

#include <cmath>
#include <string>

#include "fuzz_common.h"
#include "statement/statement.h"
#include "statement/statement_fields.h"

inline void CheckStatementLines(const Statement& statement) {
    for (const StatementLine& line : statement.Lines) {
        FUZZ_CHECK(line.Date != NoDate);
        int16_t day, month, year;
        DateFromDayNumber(line.Date, day, month, year);
        FUZZ_CHECK(year >= 1900 && year <= 2199);
        FUZZ_CHECK(std::isfinite(line.Amount));
        // Whole cents: the amounts are read as cents, never as binary fractions.
        double cents = line.Amount * 100;
        FUZZ_CHECK(std::fabs(cents - std::round(cents)) < 1e-6 * (1 + std::fabs(cents)));
        FUZZ_CHECK(line.Number.size() <= 5);
        FUZZ_CHECK(line.Number.empty() || (line.Amount < 0 && line.Number[0] != '0'));
        for (char c : line.Number) FUZZ_CHECK(c >= '0' && c <= '9');
        FUZZ_CHECK(IsValidUtf8(line.Text));
        for (char c : line.Text) FUZZ_CHECK(uint8_t(c) >= 32 && c != 127);
        FUZZ_CHECK(line.SourceLine >= 1);
        FUZZ_CHECK(IsValidUtf8(line.Id));
        for (char c : line.Id) FUZZ_CHECK(uint8_t(c) >= 32 && c != 127);
    }
    FUZZ_CHECK(!statement.BalanceKnown || std::isfinite(statement.Balance));
}

inline void CheckRefusal(const std::string& reason) {
    FUZZ_CHECK(!reason.empty());
    FUZZ_CHECK(reason.find('\n') == std::string::npos);
    FUZZ_CHECK(reason.find('\r') == std::string::npos);
}

// Two readings of one text give the same statement.
inline bool SameStatement(const Statement& a, const Statement& b) {
    if (a.Lines.size() != b.Lines.size() || a.BalanceKnown != b.BalanceKnown ||
        a.Balance != b.Balance || a.FirstDay != b.FirstDay || a.Notes != b.Notes ||
        a.Account != b.Account || a.DayFirstDates != b.DayFirstDates)
        return false;
    for (size_t i = 0; i < a.Lines.size(); ++i) {
        const StatementLine &x = a.Lines[i], &y = b.Lines[i];
        if (x.Date != y.Date || x.Amount != y.Amount || x.Number != y.Number || x.Text != y.Text ||
            x.SourceLine != y.SourceLine || x.Kind != y.Kind || x.Id != y.Id)
            return false;
    }
    return true;
}

// Reads text twice with read: it reads or refuses the same both times, a refusal is one
// line, and what it reads holds what every reader's lines hold. True with first when read.
template <typename Read>
bool ReadTwiceAlike(Read read, const std::string& text, Statement& first) {
    Statement second;
    std::string reason, again;
    bool ok = read(text, first, reason);
    FUZZ_CHECK(ok == read(text, second, again));
    if (!ok) {
        CheckRefusal(reason);
        FUZZ_CHECK(reason == again);
        return false;
    }
    CheckStatementLines(first);
    FUZZ_CHECK(SameStatement(first, second));
    return true;
}

// No line comes from beyond the text's last line.
inline void CheckLinesWithin(const Statement& statement, const std::string& text) {
    int lines = 1;
    for (char c : text) lines += c == '\n' || c == '\r';
    for (const StatementLine& line : statement.Lines) FUZZ_CHECK(line.SourceLine <= lines);
}
