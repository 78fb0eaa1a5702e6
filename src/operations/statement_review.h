// The review of a statement file's matching: the lines where the bank and the account
// disagree, what to add, what to pair by hand and which amounts to take from the bank.
#pragma once

#include <string>
#include <vector>

#include "account/entries.h"
#include "statement/matching.h"

struct ReviewRow {
    const MatchRow* Match = nullptr;   // in the matching's result
    bool Marked = false;               // a missing line to be added
    std::string Code;                  // the CheckNo it is added with
    CheckEntry* PairedWith = nullptr;  // the outstanding entry a missing line was paired with
    bool Taken = false;                // the bank's amount taken on a pair or a difference
};

// The CheckNo a missing line is added with unless changed: check, the check number the
// matching took it to carry, when there is one; else SC for a fee or a service charge
// (by OFX's type or by the bank's text), TELR for money out and DEP for money in.
std::string DefaultLineCode(const StatementLine& line, const std::string& check);
// The codes the code key steps through for the line, its default first.
std::vector<std::string> LineCodes(const StatementLine& line, const std::string& check);

// The rows the review lists: differences, probable pairs and missing lines, then the
// earlier and before-period lines. Missing lines start marked unless nothing in the file
// matched an entry; a check cleared before never does.
std::vector<ReviewRow> ReviewRows(const MatchResult& result);
// Whether the review has anything to settle: a difference, a probable pair, a missing
// line or a check the bank shows again.
bool ReviewNeeded(const MatchResult& result);

// The review screen in the working window; title names the file (CP437). The account's
// outstanding entries are offered for pairing by hand. True on F1 with rows as chosen;
// false on Esc, rows then as they came.
bool ReviewStatement(const std::string& title, const Statement& statement,
                     const MatchResult& result, std::vector<ReviewRow>& rows);
