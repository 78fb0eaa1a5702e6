// F3 on the balancing screen: the bank's statement file read and matched to the list, its
// review, and the entries, amounts and tags that come of it.
#pragma once

#include <string>

enum class StatementFileOutcome {
    Abandoned,  // Esc in a prompt: row 4 is as it was
    Refused,    // Line says why, for row 4 in colour 12 until the next key
    Matched,    // tags, entries and the statement balance as the matching and review made them
};

struct StatementFileResult {
    StatementFileOutcome Outcome = StatementFileOutcome::Abandoned;
    std::string Line;       // CP437: the refusal, or the file's notes (empty when none)
    bool Reviewed = false;  // the review took the working window: all of it is drawn again
};

// With the working window active: asks on its row 3 for the file (path empty), or takes
// path as typed; reads it, asks for the account where it holds several checking accounts,
// matches it to the list from EntryListHead and sets the Flags, shows the review when
// there is something to settle, and applies what was chosen there. The list's entries
// stay where they are; added ones are linked in at the head. CurrentEntry is kept.
StatementFileResult TakeStatementFile(const std::string& path);

// What was settled by hand in this balancing, so that the same file read again adds and
// asks nothing twice. Forgotten when a balancing starts.
void ForgetStatementChoices();

// The newest statement file (.ofx, .qfx, .qif, .csv, .xml, .sta, .mt940) of the directory
// the program was started in and of the data directory: by its name alone when it is in
// the first (or both are one), by its whole path when it is in the data directory; ""
// when there is none.
std::string NewestStatementFile();
