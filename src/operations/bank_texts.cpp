// The bank's texts on the entries of the balancing's list.
#include "operations/bank_texts.h"

#include "account/entry_texts.h"

void TakeBankText(const CheckEntry& entry, const StatementLine& line) {
    if (HasText(&entry)) return;
    std::string text = CleanEntryText(line.Text);
    if (!text.empty()) SetTextOf(&entry, text);
}

// Rows refer to lines by their index in statement.Lines, so result must come from matching this
// same statement.
void TakeBankTexts(const Statement& statement, const MatchResult& result) {
    for (const MatchRow& row : result.Rows) {
        // A row of several lines offers no single text to pick, while one line may still give its
        // text to several entries.
        if (row.Status != MatchStatus::Cleared || row.Lines.size() != 1) continue;
        for (const MatchedEntry& matched : row.Entries)
            if (matched.File == 0) TakeBankText(*matched.Entry, statement.Lines[row.Lines.front()]);
    }
}
