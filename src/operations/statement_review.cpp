// The review screen of a statement file: one row per line the bank and the account
// disagree on, and the keys that settle them before balancing goes on.
#include "operations/statement_review.h"

#include <algorithm>
#include <cmath>

#include "account/short_date.h"
#include "frame/frame.h"
#include "frame/list_window.h"
#include "operations/amount_field.h"
#include "platform/console.h"
#include "platform/console_io.h"
#include "platform/keyboard.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "support/numbers.h"
#include "support/text.h"

namespace {
// The scan codes of the keys, by what they do here, beside the list's moves; Enter and Esc
// are characters.
constexpr uint8_t KeyMark = Scan::F9, KeyCode = Scan::F4, KeyPair = Scan::F5, KeyTake = Scan::F6,
                  KeyApply = Scan::F1;
constexpr uint8_t KeyEnter = 13, KeyEsc = 27;

// Working window rows: the title, the headings, the list, a message, two lines of keys.
constexpr int TitleRow = 1, HeadingRow = 2, FirstListRow = 3, ListRows = 15, MessageRow = 18,
              KeysRow = 19;
// The columns must fit in LineWidth. The amounts are ten characters wide, as AmountPicture is, so
// the bank's fill 57 to 66 and the account's 68 to 77, the last column used. The text fills 18 to
// 41 and the number 43 to 47.
constexpr int PointerColumn = 1, MarkColumn = 2, StatusColumn = 4, TextColumn = 18,
              TextWidth = 24, NumberColumn = 43, DateColumn = 49, BankColumn = 57,
              AccountColumn = 68;
constexpr int LineWidth = 77;
constexpr char Pointer = char(16);
constexpr char MarkSign = char(251);  // a check mark in CP437
// A minus sign just before the digits, as every other screen writes it.
constexpr const char* AmountPicture = "#######.##";

// The statuses that ask for a decision. One such row is enough for ReviewNeeded to open the
// screen.
bool Settles(MatchStatus status) {
    return status == MatchStatus::Differs || status == MatchStatus::Probable ||
           status == MatchStatus::Missing;
}

// A row whose line can be added: a missing line, or a check the bank shows again.
bool Addable(const MatchRow& row) {
    return row.Status == MatchStatus::Missing || row.ClearedBefore;
}

// Earlier and BeforePeriod rows are shown for information when the review opens, but do not open
// it by themselves.
bool Listed(MatchStatus status) {
    return Settles(status) || status == MatchStatus::Earlier ||
           status == MatchStatus::BeforePeriod;
}

// Leaves the colour and the cursor as it set them, and does not touch the background, which
// DrawScreen sets once for the whole review.
void WriteAt(int column, int row, const std::string& text, int colour) {
    SetForeground(colour);
    MoveCursor(column, row);
    ConsoleWrite(text);
}

// Text that is too long keeps its first characters, so the padding count cannot go below zero.
// With a width of 5, "101" becomes two blanks and "101", and "1234567" becomes "12345".
std::string RightAligned(const std::string& text, size_t width) {
    std::string cut = text.substr(0, width);
    return std::string(width - cut.size(), ' ') + cut;
}

std::string Amount(double amount) {
    return FormatNumberPicture(AmountPicture, amount);
}

void ClearRow(int row) {
    SetForeground(7);
    MoveCursor(1, row);
    ConsoleWrite(std::string(LineWidth, ' '));
}

void DrawKeys(const std::string& first, const std::string& second) {
    WriteAt(1, KeysRow, CenterText(first, ' ', LineWidth), 7);
    WriteAt(1, KeysRow + 1, CenterText(second, ' ', LineWidth), 7);
}

// Empty text only clears the row. Longer text is cut to the row before it is centred.
void DrawMessage(const std::string& text, int colour) {
    ClearRow(MessageRow);
    if (!text.empty()) WriteAt(1, MessageRow, CenterText(text.substr(0, LineWidth), ' ', LineWidth), colour);
}

const std::string Arrows = std::string{char(24), ' ', char(25)};

// Works on the caller's rows by reference, so each key changes them at once; ReviewStatement keeps
// a copy for Esc. The statement and the match result must outlive it, since the rows point into
// the result.
struct Review {
    const Statement& Bank;
    const MatchResult& Result;
    std::vector<ReviewRow>& Rows;
    std::vector<CheckEntry*> Outstanding;  // the account's, for pairing by hand
    ListWindow List;  // over Rows

    // Needs a row with at least one bank line, which ReviewRows ensures by leaving out the rows
    // without any.
    const StatementLine& FirstLine(const ReviewRow& row) const {
        return Bank.Lines[row.Match->Lines.front()];
    }
    // LineChecks is indexed as the statement's lines are, so the same index serves both.
    const std::string& CheckOf(const ReviewRow& row) const {
        return Result.LineChecks[row.Match->Lines.front()];
    }
    // A row may join several bank lines, and its amount is their sum: lines of -20.00 and -30.00
    // show as -50.00.
    double BankAmount(const ReviewRow& row) const {
        double sum = 0;
        for (size_t index : row.Match->Lines) sum += Bank.Lines[index].Amount;
        return sum;
    }
    // Only a difference or a probable pair has entries to set against the bank's amount. On other
    // rows the account column stays blank unless an entry was paired by hand.
    bool HasAccountSide(const ReviewRow& row) const {
        return (row.Match->Status == MatchStatus::Differs ||
                row.Match->Status == MatchStatus::Probable) &&
               !row.Match->Entries.empty();
    }
    double AccountAmount(const ReviewRow& row) const {
        double sum = 0;
        for (const MatchedEntry& entry : row.Match->Entries) sum += entry.Entry->Amount;
        return sum;
    }
    // Keeps one entry from being paired with two lines, which ApplyReview would otherwise both
    // settle with it.
    bool PairedElsewhere(const CheckEntry* entry, const ReviewRow* besides) const {
        for (const ReviewRow& row : Rows)
            if (&row != besides && row.PairedWith == entry) return true;
        return false;
    }

    void DrawRow(size_t index, int row) {
        ClearRow(row);
        // Past the last row the screen line has been cleared and stays blank, so a short list
        // leaves nothing old below it.
        if (index >= Rows.size()) return;
        const ReviewRow& shown = Rows[index];
        MatchStatus status = shown.Match->Status;
        std::string state = MatchStatusName(status);
        // Later tests override earlier ones: the user's choice, "taken" or "paired", hides the
        // status that matching gave.
        if (shown.Match->ClearedBefore) state = "archived";
        if (shown.PairedWith != nullptr) state = "paired";
        if (shown.Taken) state = "taken";
        bool changes = shown.Marked || shown.PairedWith != nullptr || shown.Taken;
        int colour = changes ? 15 : 7;
        const StatementLine& line = FirstLine(shown);
        std::string number = CheckOf(shown);
        // An unmarked line shows the default code, even if F4 chose another before the mark was
        // removed. The chosen code is kept in the row and shows again once the line is marked.
        if (Addable(*shown.Match)) number = shown.Marked ? shown.Code : DefaultLineCode(line, CheckOf(shown));
        if (shown.PairedWith != nullptr) number = std::string(shown.PairedWith->CheckNo.View());
        // With neither a check number nor a code to show, the first matched entry's number stands
        // in.
        if (number.empty() && !shown.Match->Entries.empty())
            number = std::string(shown.Match->Entries.front().Entry->CheckNo.View());
        std::string text = Cp437FromUtf8(line.Text);
        if (shown.Match->ClearedBefore) {
            const MatchedEntry& archived = shown.Match->Entries.front();
            // File numbers the archives from 1, with 0 for the account's own list, so File 2 is
            // ArchiveNames[1]. A row cleared before must therefore carry an archived entry first.
            text = Result.ArchiveNames[size_t(archived.File - 1)] + " " +
                   ShortDateText(archived.Entry->Date) + " " + text;
        } else if (shown.Match->Lines.size() > 1)
            text = std::to_string(shown.Match->Lines.size()) + " lines: " + text;
        else if (shown.Match->Entries.size() > 1)
            text = std::to_string(shown.Match->Entries.size()) + " entries: " + text;
        if (shown.Marked) WriteAt(MarkColumn, row, std::string(1, MarkSign), 10);
        WriteAt(StatusColumn, row, state, colour);
        WriteAt(TextColumn, row, text.substr(0, TextWidth), colour);
        WriteAt(NumberColumn, row, RightAligned(Cp437FromUtf8(number), 5), colour);
        WriteAt(DateColumn, row, ShortDateText(line.Date), colour);
        WriteAt(BankColumn, row, Amount(BankAmount(shown)), colour);
        if (shown.PairedWith != nullptr)
            WriteAt(AccountColumn, row, Amount(shown.PairedWith->Amount), colour);
        else if (HasAccountSide(shown))
            WriteAt(AccountColumn, row, Amount(shown.Taken ? BankAmount(shown) : AccountAmount(shown)),
                    colour);
    }

    void DrawList() {
        // All the list rows are drawn, blank ones too, and the pointer goes on last because
        // clearing a row also wipes its column.
        for (int r = 0; r < ListRows; ++r) DrawRow(List.Top + size_t(r), FirstListRow + r);
        if (List.Count > 0)
            WriteAt(PointerColumn, FirstListRow + int(List.Current - List.Top), std::string(1, Pointer), 15);
    }

    void DrawScreen(const std::string& title) {
        SetBackground(0);
        ClearTextWindow();
        WriteAt(1, TitleRow, CenterText(title.substr(0, LineWidth), ' ', LineWidth), 14);
        WriteAt(StatusColumn, HeadingRow, "Status", 7);
        WriteAt(TextColumn, HeadingRow, "Bank's text", 7);
        WriteAt(NumberColumn, HeadingRow, "  No.", 7);
        WriteAt(DateColumn, HeadingRow, "Date", 7);
        WriteAt(BankColumn, HeadingRow, "      Bank", 7);
        WriteAt(AccountColumn, HeadingRow, "   Account", 7);
        DrawMainKeys();
        DrawList();
    }

    void DrawMainKeys() {
        DrawKeys(Arrows + " PgUp PgDn Home End move   F9 add or not   F4 code   F5 pair by hand",
                 "F6 take the bank's amount   F1 apply and return   Esc return without these");
    }

    // F5 on a missing line: the user picks one of the outstanding entries; on a line
    // already paired, F5 undoes the pairing.
    void PairByHand(ReviewRow& row) {
        if (row.PairedWith != nullptr) {
            row.PairedWith = nullptr;
            return;
        }
        // Entries already paired with other lines are not offered again.
        std::vector<CheckEntry*> free;
        for (CheckEntry* entry : Outstanding)
            if (!PairedElsewhere(entry, &row)) free.push_back(entry);
        if (free.empty()) {
            DrawMessage("No outstanding entry is left to pair with", 12);
            return;
        }
        const StatementLine& line = FirstLine(row);
        ListWindow pick{free.size(), ListRows};
        // The nearest amount first: the likeliest to be the same payment.
        int64_t wanted = AmountCents(line.Amount);
        // Compared in whole cents, by distance. For a line of -50.00 and entries of -42.00 and
        // -51.00, the distances are 800 and 100, so the second is picked. On a tie the entry
        // nearer the start stays.
        for (size_t i = 0; i < free.size(); ++i)
            if (std::llabs(AmountCents(free[i]->Amount) - wanted) <
                std::llabs(AmountCents(free[pick.Current]->Amount) - wanted))
                pick.Current = i;
        // The loop above set Current without Move, while the drawing below needs it to lie within
        // ListRows of Top.
        pick.Show();
        DrawMessage("Pair " + ShortDateText(line.Date) + " " + TrimmedAmount(line.Amount) + " " +
                        Cp437FromUtf8(line.Text).substr(0, 30) + " with the entry",
                    11);
        DrawKeys(Arrows + " PgUp PgDn Home End move", "Enter pairs the line with the entry   Esc leaves it alone");
        for (;;) {
            // The entries are drawn over the review's own list. ReviewStatement draws that list
            // again once the pairing is over.
            for (int r = 0; r < ListRows; ++r) {
                int screenRow = FirstListRow + r;
                ClearRow(screenRow);
                size_t index = pick.Top + size_t(r);
                if (index >= free.size()) continue;
                const CheckEntry& entry = *free[index];
                WriteAt(StatusColumn, screenRow, "outstanding", 7);
                WriteAt(NumberColumn, screenRow, RightAligned(std::string(entry.CheckNo.View()), 5), 7);
                WriteAt(DateColumn, screenRow, ShortDateText(entry.Date), 7);
                WriteAt(AccountColumn, screenRow, Amount(entry.Amount), 7);
            }
            WriteAt(PointerColumn, FirstListRow + int(pick.Current - pick.Top), std::string(1, Pointer), 15);
            uint8_t code = WaitForCode();
            if (std::optional<ListMove> move = ListMoveOf(code)) {
                pick.Move(*move);
            } else if (code == KeyEnter || code == KeyPair) {
                row.PairedWith = free[pick.Current];
                // A paired line must not be added as well. The mark does not come back when the
                // pairing is undone, so F9 has to set it again.
                row.Marked = false;
                break;
            } else if (code == KeyEsc) {
                break;
            }
        }
        DrawMessage("", 7);
        DrawMainKeys();
    }

    // For use inside a sentence, where the picture's leading blanks would show as a gap.
    static std::string TrimmedAmount(double amount) {
        std::string text = Amount(amount);
        size_t first = text.find_first_not_of(' ');
        return first == std::string::npos ? text : text.substr(first);
    }

    // The clock runs while the review waits, as it does on the balancing screen.
    static uint8_t WaitForCode() {
        for (;;) {
            DrawStatusLineInPlace();
            if (KeyWaiting()) return ReadKeyCode();
        }
    }
};
}  // namespace

// A check number wins over everything else, cut to what an entry can hold. Fees are looked for
// only among negative amounts: -3.00 of kind FEE gives "SC", -40.00 with no sign of a fee gives
// "TELR", and zero or more gives "DEP".
std::string DefaultLineCode(const StatementLine& line, const std::string& check) {
    if (!check.empty()) return check.substr(0, CheckNoLength);
    if (line.Amount < 0 && (line.Kind == "FEE" || line.Kind == "SRVCHG" || TextNamesFee(line.Text)))
        return "SC";
    return line.Amount < 0 ? "TELR" : "DEP";
}

// The codes F4 steps through, default first and without repeats. A negative line with check 1234
// gives "1234", "SC", "TELR"; a fee gives "SC", "TELR".
std::vector<std::string> LineCodes(const StatementLine& line, const std::string& check) {
    std::vector<std::string> codes;
    std::string first = DefaultLineCode(line, check);
    codes.push_back(first);
    const std::vector<std::string> others =
        line.Amount < 0 ? std::vector<std::string>{"SC", "TELR"} : std::vector<std::string>{"DEP", "XDEP"};
    for (const std::string& code : others)
        if (code != first) codes.push_back(code);
    return codes;
}

bool ReviewNeeded(const MatchResult& result) {
    return std::any_of(result.Rows.begin(), result.Rows.end(), [](const MatchRow& row) {
        return Settles(row.Status) || row.ClearedBefore;
    });
}

std::vector<ReviewRow> ReviewRows(const MatchResult& result) {
    // A file in which nothing matched is likely another account's: nothing is offered
    // until the user says so.
    bool anyMatched = std::any_of(result.Rows.begin(), result.Rows.end(), [](const MatchRow& row) {
        return row.Status == MatchStatus::Cleared || row.Status == MatchStatus::Differs ||
               row.Status == MatchStatus::Probable;
    });
    std::vector<ReviewRow> rows;
    for (const MatchRow& match : result.Rows) {
        // The review shows and settles bank lines, so a row without one has no place here.
        if (!Listed(match.Status) || match.Lines.empty()) continue;
        ReviewRow row;
        // Points into result.Rows, so the result must stay alive, and its rows unmoved, for as
        // long as the review rows are used.
        row.Match = &match;
        // Missing lines start out marked, so applying at once adds them. The caller may remove
        // marks before the review, as TakeStatementFile does for lines the user declined earlier.
        row.Marked = match.Status == MatchStatus::Missing && anyMatched;
        rows.push_back(row);
    }
    return rows;
}

bool ReviewStatement(const std::string& title, const Statement& statement,
                     const MatchResult& result, std::vector<ReviewRow>& rows) {
    // Copied before the codes are filled in, so Esc gives back exactly what the caller passed.
    std::vector<ReviewRow> original = rows;
    Review review{statement, result, rows, {}, {rows.size(), ListRows}};
    // Entries from archives are left out: only those of the account's own list can be paired by
    // hand.
    for (const MatchRow& row : result.Rows)
        if (row.Status == MatchStatus::Outstanding)
            for (const MatchedEntry& entry : row.Entries)
                if (entry.File == 0) review.Outstanding.push_back(entry.Entry);
    // A code the caller has already set is kept.
    for (ReviewRow& row : rows)
        if (row.Code.empty()) row.Code = DefaultLineCode(review.FirstLine(row), review.CheckOf(row));
    HideTextCursor();
    review.DrawScreen(title);
    for (;;) {
        uint8_t code = Review::WaitForCode();
        // A message stays until the next key, whichever that is, and the key's own handling may
        // then write a new one.
        DrawMessage("", 7);
        if (std::optional<ListMove> move = ListMoveOf(code)) {
            review.List.Move(*move);
            review.DrawList();
            continue;
        }
        // Only the choices are returned; the entries themselves have not changed yet. ApplyReview
        // changes them when this is true.
        if (code == KeyApply) return true;
        if (code == KeyEsc) {
            rows = original;
            return false;
        }
        // Comes after F1 and Esc, so that an empty list can still be left, and before the row is
        // taken by index.
        if (rows.empty()) continue;
        ReviewRow& row = rows[review.List.Current];
        MatchStatus status = row.Match->Status;
        switch (code) {
            case KeyMark:
                // A paired line cannot be marked until F5 undoes the pairing, so a line is never
                // both paired and added.
                if (Addable(*row.Match) && row.PairedWith == nullptr)
                    row.Marked = !row.Marked;
                else
                    DrawMessage("F9 marks only a missing line for adding", 12);
                break;
            case KeyCode:
                if (Addable(*row.Match) && row.Marked) {
                    std::vector<std::string> codes =
                        LineCodes(review.FirstLine(row), review.CheckOf(row));
                    auto at = std::find(codes.begin(), codes.end(), row.Code);
                    // Steps to the next code and wraps round: with "1234", "SC", "TELR", the code
                    // after "TELR" is "1234". A code not in the list also goes to the first.
                    row.Code = at == codes.end() || at + 1 == codes.end() ? codes.front() : *(at + 1);
                } else {
                    DrawMessage("F4 changes the code of a line marked for adding", 12);
                }
                break;
            case KeyPair:
                // Stricter than F9: a check the bank shows again may be added, but only a missing
                // line can be paired.
                if (status == MatchStatus::Missing)
                    review.PairByHand(row);
                else
                    DrawMessage("F5 pairs a missing line with an outstanding entry", 12);
                break;
            case KeyTake:
                // A switch, so a second F6 withdraws the choice. While it is on, the account
                // column shows the bank's amount.
                if (status == MatchStatus::Differs || status == MatchStatus::Probable)
                    row.Taken = !row.Taken;
                else
                    DrawMessage("F6 takes the bank's amount on a difference or a probable pair", 12);
                break;
            default:
                break;
        }
        // Drawn again after each key other than a move, F1 or Esc. This also puts the list back
        // after the pairing screen.
        review.DrawList();
    }
}
