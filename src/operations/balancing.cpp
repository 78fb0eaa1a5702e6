// Menu choice 5: the scrolling list on which the user tags the entries the bank has not
// cleared, and the split of the account into the current and the uncleared file.
#include "operations/balancing.h"

#include <algorithm>
#include <string>

#include "account/account_files.h"
#include "account/entries.h"
#include "account/entry_texts.h"
#include "account/short_date.h"
#include "frame/frame.h"
#include "frame/list_window.h"
#include "frame/pause.h"
#include "frame/state.h"
#include "operations/account_loading.h"
#include "operations/amount_field.h"
#include "operations/statement_balancing.h"
#include "operations/totals.h"
#include "platform/change_record.h"
#include "platform/console.h"
#include "platform/console_io.h"
#include "platform/files.h"
#include "platform/io_codes.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/numbers.h"
#include "support/text.h"

StatementStateRecord StatementState;

namespace {
constexpr int ListLeft = 2, ListTop = 5, ListRight = 79, ListBottom = 21;
constexpr int PointerColumn = 25;
constexpr int RowColumn = 27;
constexpr int MarkerColumn = 38;
constexpr int TagProbeColumn = 30;  // inside the CheckNo field, so always drawn in the row's colour
constexpr int RepaintEnd = 55;
constexpr char Pointer = char(16);
constexpr uint8_t IntensityBit = 0x08;

// The scan codes of the keys, by what they do here; Esc is a character.
constexpr uint8_t KeyDown = Scan::Down, KeyUp = Scan::Up, KeyTag = Scan::F9, KeySave = Scan::F1,
                  KeyStatement = Scan::F2, KeyStatementFile = Scan::F3, KeyPageDown = Scan::PgDn,
                  KeyPageUp = Scan::PgUp, KeyFirst = Scan::Home, KeyLast = Scan::End;
constexpr uint8_t KeyAbort = 27;

constexpr int PageRows = 16;  // list rows that hold entries; row 17 only passes
constexpr int PageStep = 16;

// Screen row 4, between the titles and the list: row 3 of the working window.
constexpr int StatementRow = 3;
constexpr int StatementLeft = 2, StatementRight = 79, StatementScreenRow = 4;
constexpr int PromptColumn = 19;  // screen column 20
// A minus sign just before the digits, as every other screen writes it.
constexpr const char* StatementPicture = "#######.##";

// The balancing screen's state: whether it was left without saving, the entries listed
// and the last list row they fill, and whether a note or a refusal stands on row 4 until
// the next key.
struct BalancingRecord {
    bool BalanceAborted = false;
    int RowCount = 0;
    int LastRow = 16;
    bool RowFourPassing = false;
};
BalancingRecord Balancing;

void DrawTitles() {
    SetForeground(7);
    MoveCursor(1, 1);
    ConsoleWrite(CenterText(
        std::string{char(24), ' ', char(25)} + "  F9  key to Tag Un-Cleared Checks", ' ', 77));
    MoveCursor(1, 2);
    ConsoleWrite(CenterText("F1 to Save/End  ---  Esc to Abort", ' ', 77));
}

void UseListWindow() {
    SetTextWindow(ListLeft, ListTop, ListRight, ListBottom);
}

int RowColour(const CheckEntry& entry) {
    return entry.Flag == 1 ? 15 : 7;
}

// Draws the entry from column 27 of the cursor's row; the line end may scroll the list.
void DrawEntryRow(const CheckEntry& entry) {
    MoveCursor(RowColumn, CursorRow());
    std::string checkNo = entry.CheckNo.substr(0, CheckNoLength);
    ConsoleWrite(std::string(CheckNoLength - checkNo.size(), ' ') + checkNo);
    ConsoleWrite("  " + ShortDateText(entry.Date) + " ");
    ConsoleWriteLine(FormatNumberPicture("######.##", entry.Amount));
}

void DrawEndMarker() {
    MoveCursor(MarkerColumn, CursorRow());
    SetForeground(7);
    ConsoleWriteLine("E N D");
}

// The pointer in white; the cursor is left on it, which is how the loop knows its row.
void DrawPointer(int row) {
    MoveCursor(PointerColumn, row);
    SetForeground(15);
    ConsoleWrite(std::string(1, Pointer));
    MoveCursor(PointerColumn, row);
}

void ErasePointer(int row) {
    MoveCursor(PointerColumn, row);
    ConsoleWrite(" ");
    MoveCursor(PointerColumn, row);
}

void DrawFirstPage() {
    if (CurrentEntry == nullptr) {
        DrawEndMarker();
        Balancing.LastRow = 0;
        return;
    }
    for (;;) {
        ++Balancing.RowCount;
        SetForeground(7);
        DrawEntryRow(*CurrentEntry);
        if (Balancing.RowCount == Balancing.LastRow) break;
        if (CurrentEntry->Next != nullptr) {
            CurrentEntry = CurrentEntry->Next;
            continue;
        }
        DrawEndMarker();
        --Balancing.RowCount;
        Balancing.LastRow = Balancing.RowCount;
        break;
    }
    DrawPointer(1);
    Balancing.RowCount = 1;
    CurrentEntry = EntryListHead;
}

void MoveDown() {
    if (CurrentEntry == nullptr || CurrentEntry->Next == nullptr) return;
    int row = CursorRow();
    CurrentEntry = CurrentEntry->Next;
    if (Balancing.RowCount == Balancing.LastRow) {
        ErasePointer(row);
        SetForeground(RowColour(*CurrentEntry));
        MoveCursor(RowColumn, row + 1);
        DrawEntryRow(*CurrentEntry);
        if (CurrentEntry->Next == nullptr) {
            DrawEndMarker();
            MoveCursor(RowColumn, CursorRow() - 1);
            --Balancing.RowCount;
            Balancing.LastRow = Balancing.RowCount;
        }
        MoveCursor(PointerColumn, CursorRow() - 1);
    } else {
        ErasePointer(row);
        MoveCursor(PointerColumn, row + 1);
        ++Balancing.RowCount;
    }
    DrawPointer(CursorRow());
}

void MoveUp() {
    if (CurrentEntry == nullptr || CurrentEntry->Prev == nullptr) return;
    int row = CursorRow();
    if (row != 1) {
        ErasePointer(row);
        DrawPointer(row - 1);
        --Balancing.RowCount;
        CurrentEntry = CurrentEntry->Prev;
        return;
    }
    Balancing.RowCount = 1;
    CurrentEntry = CurrentEntry->Prev;
    // Rows 1 to 16 only: row 17 is where the line end of a drawn row lands.
    ScrollRegionDown(ListLeft, ListTop, ListRight, ListBottom - 1, 1);
    SetForeground(RowColour(*CurrentEntry));
    MoveCursor(RowColumn, 1);
    DrawEntryRow(*CurrentEntry);
    ErasePointer(2);
    DrawPointer(1);
}

// The balance the bank should show: everything the user has not tagged as uncleared.
double ClearedBalance() {
    double sum = 0;
    for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next)
        if (e->Flag == 0) sum += e->Amount;
    return sum;
}

// Row 4 lies outside the list window; the list's loop finds the pointer by the cursor,
// so the window and the cursor are put back.
template <typename Draw>
void OnStatementRow(Draw draw) {
    uint16_t position = 0, shape = 0;
    SaveCursor(position, shape);
    UseWorkingWindow();
    draw();
    UseListWindow();
    RestoreCursor(position, shape);
}

void DrawStatementLine() {
    std::string statement = FormatNumberPicture(StatementPicture, StatementState.Balance);
    double clearedSum = ClearedBalance();
    std::string cleared = FormatNumberPicture(StatementPicture, clearedSum);
    std::string difference = FormatNumberPicture(StatementPicture, StatementState.Balance - clearedSum);
    // Judged as shown, so that a sum a hair off a whole cent still agrees.
    bool agrees = difference == FormatNumberPicture(StatementPicture, 0);
    struct Piece {
        std::string Text;
        int Colour;
    } pieces[] = {{"Statement ", 7}, {statement, 15},       {"   Cleared ", 7},
                  {cleared, 15},     {"   Difference ", 7}, {difference, agrees ? 10 : 12}};
    std::string line;
    for (const Piece& piece : pieces) line += piece.Text;
    std::string centred = CenterText(line, ' ', 77);
    size_t lead = centred.find(line);
    SetBackground(0);
    SetForeground(7);
    MoveCursor(1, StatementRow);
    ConsoleWrite(centred.substr(0, lead));
    for (const Piece& piece : pieces) {
        SetForeground(piece.Colour);
        ConsoleWrite(piece.Text);
    }
    SetForeground(7);
    ConsoleWrite(centred.substr(lead + line.size()));
}

// F2: Esc leaves row 4 as it was, blank or the earlier statement's line.
void AskStatementBalance() {
    OnStatementRow([] {
        uint8_t saved[(StatementRight - StatementLeft + 1) * 2];
        uint8_t* buffer = saved;
        SaveScreenBlock(StatementLeft, StatementScreenRow, StatementRight, StatementScreenRow,
                        false, buffer);
        SetBackground(0);
        SetForeground(14);
        MoveCursor(1, StatementRow);
        ConsoleWrite(std::string(77, ' '));
        MoveCursor(PromptColumn, StatementRow);
        ConsoleWrite("Statement ending balance: ");
        ShowLineCursor();
        std::string typed;
        if (ReadSignedAmount(typed)) {
            StatementState.Balance = AmountFromText(typed);
            StatementState.Taken = true;
            DrawStatementLine();
        } else {
            RestoreScreenBlock(StatementLeft, StatementScreenRow, StatementRight,
                               StatementScreenRow, false, buffer);
        }
    });
}

int EntryIndex(const CheckEntry* entry) {
    int index = 1;
    for (; entry->Prev != nullptr; entry = entry->Prev) ++index;
    return index;
}

CheckEntry* EntryAt(int index) {
    CheckEntry* entry = EntryListHead;
    for (int i = 1; i < index && entry->Next != nullptr; ++i) entry = entry->Next;
    return entry;
}

// Redraws the list with the pointer on entry number target, keeping the pointer's row
// where the list allows. A list that fits is shown whole, as on the first page; a longer
// one never has its last entry on row 16, where the end marker could not follow it.
// RowCount and LastRow are left as Down and Up expect them on such a page.
void ShowPageAt(int target) {
    int count = int(CountEntries(EntryListHead));
    int top = std::max(1, target - CursorRow() + 1);
    if (count <= PageRows) {
        top = 1;
    } else if (top >= count - PageRows + 1) {
        // Fifteen entries and the marker, as after scrolling down to the end; when that
        // page would not hold the target, one entry earlier, the last one off the page.
        top = target >= count - PageRows + 2 ? count - PageRows + 2 : count - PageRows;
    }

    SetBackground(0);
    SetForeground(7);
    ClearTextWindow();
    CheckEntry* entry = EntryAt(top);
    int row = 1;
    for (; entry != nullptr && row <= PageRows; ++row, entry = entry->Next) {
        SetForeground(RowColour(*entry));
        MoveCursor(RowColumn, row);
        DrawEntryRow(*entry);
    }
    int lastRow = row - 1;
    if (entry == nullptr && lastRow < PageRows) DrawEndMarker();
    Balancing.RowCount = target - top + 1;
    Balancing.LastRow = lastRow;
    CurrentEntry = EntryAt(target);
    DrawPointer(Balancing.RowCount);
}

// PgDn, PgUp, Home and End: the pointer moves as in any list, a page being PageStep
// entries; the page is then laid out round it by ShowPageAt.
void MovePage(uint8_t code) {
    std::optional<ListMove> move = ListMoveOf(code);
    if (CurrentEntry == nullptr || !move) return;
    ListWindow list{size_t(CountEntries(EntryListHead)), PageRows};
    list.Step = PageStep;
    list.Current = size_t(EntryIndex(CurrentEntry) - 1);
    list.Move(*move);
    ShowPageAt(int(list.Current) + 1);
}

// The row's own colour says whether the entry is tagged, so the screen and the Flags
// cannot disagree.
void ToggleTag() {
    if (CurrentEntry == nullptr) return;
    int row = CursorRow();
    MoveCursor(TagProbeColumn, row);
    bool tagged = (CursorCellAttr() & IntensityBit) != 0;
    if (tagged) {
        CurrentEntry->Flag = 0;
        DimText();
    } else {
        CurrentEntry->Flag = 1;
        BrightText();
    }
    SetBackground(0);
    MoveCursor(RowColumn, row);
    while (CursorColumn() < RepaintEnd) ConsoleWrite(std::string(1, char(CursorCellChar())));
    DrawPointer(row);
    if (!tagged) {
        ResetTextAttr();
        SetBackground(0);
    }
}

void DrawRowFour() {
    if (StatementState.Taken) {
        DrawStatementLine();
        return;
    }
    SetBackground(0);
    MoveCursor(1, StatementRow);
    ConsoleWrite(std::string(77, ' '));
}

void DrawRowNote(const std::string& line, int colour) {
    SetBackground(0);
    SetForeground(colour);
    MoveCursor(1, StatementRow);
    ConsoleWrite(CenterText(line, ' ', 77));
}

void RedrawList() {
    if (EntryListHead == nullptr) {
        SetBackground(0);
        ClearTextWindow();
        Balancing.RowCount = 0;
        Balancing.LastRow = PageRows;
        CurrentEntry = nullptr;
        DrawFirstPage();
        return;
    }
    if (CurrentEntry == nullptr) CurrentEntry = EntryListHead;
    ShowPageAt(EntryIndex(CurrentEntry));
}

// F3, or the file named at start: the list takes the matching's tags (and what the
// review adds), so it is drawn again; the review takes the whole window.
void ReadStatementFileOnScreen(const std::string& path) {
    uint16_t position = 0, shape = 0;
    SaveCursor(position, shape);
    UseWorkingWindow();
    StatementFileResult result = TakeStatementFile(path);
    if (result.Reviewed) {
        SetBackground(0);
        ClearTextWindow();
        DrawTitles();
    }
    UseListWindow();
    RestoreCursor(position, shape);
    if (result.Outcome == StatementFileOutcome::Abandoned) return;
    if (result.Outcome == StatementFileOutcome::Matched) RedrawList();
    OnStatementRow([&] {
        if (result.Line.empty()) {
            DrawRowFour();
            return;
        }
        DrawRowNote(result.Line, result.Outcome == StatementFileOutcome::Refused ? 12 : 11);
        Balancing.RowFourPassing = true;
    });
}

// Both new files are written in full under temporary names, then one recorded change
// puts them in place: after a crash at any moment the next start finishes it, so every
// entry is in exactly one of the two files.
bool SaveSplit() {
    // A code left pending by someone else would silence the writes below.
    IoResult();
    AccountFile.Bind(CurrentAccountName);
    AccountFile.Create();
    SecondFile.Bind(UnclearedName);
    SecondFile.Create();
    AccountSums sums;
    bool readsBack =
        SaveEntries(EntryListHead, [&sums](const CheckEntry& entry) { sums.Add(entry); });
    ClearTextWindow();
    ChangeStep cleared{ChangeStep::Kind::Replace, {}, {}};
    ChangeStep uncleared{ChangeStep::Kind::Replace, {}, {}};
    IoCode code = AccountFile.CloseKept(cleared.From, cleared.To);
    IoCode second = SecondFile.CloseKept(uncleared.From, uncleared.To);
    if (code == 0) code = second;
    // Each entry's text goes to the texts file beside the file it goes to.
    std::vector<ChangeStep> texts;
    if (code == 0) code = AddTextsStep(UnclearedName, EntryListHead, 1, texts);
    if (code == 0) code = AddTextsStep(CurrentAccountName, EntryListHead, 0, texts);
    bool stuck = false;
    if (code == 0) {
        std::vector<ChangeStep> steps{uncleared, cleared};
        steps.insert(steps.end(), texts.begin(), texts.end());
        ChangeOutcome outcome = CarryOutChange(AccountChangeNames(), steps);
        code = outcome.Code;
        stuck = outcome.Stuck;
    } else {
        DropTextsSteps(texts);
        if (!cleared.From.empty()) RemoveFile(cleared.From);
        if (!uncleared.From.empty()) RemoveFile(uncleared.From);
    }
    if (code == 0) {
        sums.Keep(AccountFile, readsBack);
        return true;
    }
    IoResult();
    if (stuck)
        ReportUnfinishedChange(code);
    else
        ReportSaveFailure(code, CurrentAccountName);
    return false;
}
}  // namespace

void EndStatementPeriod() {
    DayNumber balancedEnd = StatementState.BalancedEnd;
    StatementState = StatementStateRecord{};
    StatementState.PeriodBeforeEnd = balancedEnd;
}

void BalanceAccount() {
    // Read once, whatever becomes of this balancing.
    std::string statementFile;
    statementFile.swap(RunState.StatementFileAtStart);
    EnterCursorMode();
    // An uncleared file from an earlier run still holds the entries tagged then;
    // balancing again would overwrite them.
    if (RunState.AccountBalanced || FileExists(UnclearedName)) {
        ShowMessage("ACCOUNT ALREADY BALANCED", 12);
        EnterTypingMode();
        return;
    }
    Balancing.BalanceAborted = false;
    Balancing.RowFourPassing = false;
    StatementState.FileEnd = 0;
    ForgetStatementChoices();
    ClearTextWindow();
    LoadAccount();
    if (AccountOpenResult != 0 || !SavesAllowed({CurrentAccountName, UnclearedName})) {
        ReleaseList();
        EnterTypingMode();
        return;
    }
    DrawTitles();
    // The statement balance outlives one balancing of its period, so the line is back at
    // once.
    if (StatementState.Taken) DrawStatementLine();
    UseListWindow();
    Balancing.RowCount = 0;
    Balancing.LastRow = 16;
    CurrentEntry = EntryListHead;
    TagUnclearedEntries(statementFile);
    UseWorkingWindow();
    if (!Balancing.BalanceAborted && SaveSplit()) {
        RunState.AccountBalanced = true;
        StatementState.BalancedEnd = StatementState.FileEnd;
    }
    ReleaseList();
    EnterTypingMode();
}

void TagUnclearedEntries(const std::string& statementFile) {
    DrawFirstPage();
    if (!statementFile.empty()) ReadStatementFileOnScreen(statementFile);
    uint8_t code = 0;
    do {
        int column = CursorColumn();
        int row = CursorRow();
        DrawStatusLine();
        UseListWindow();
        MoveCursor(column, row);
        if (!KeyWaiting()) continue;
        code = ReadKeyCode();
        if (Balancing.RowFourPassing) {
            Balancing.RowFourPassing = false;
            OnStatementRow(DrawRowFour);
        }
        switch (code) {
            case KeyAbort:
                Balancing.BalanceAborted = true;
                break;
            case KeyDown:
                MoveDown();
                break;
            case KeyUp:
                MoveUp();
                break;
            case KeyTag:
                ToggleTag();
                if (StatementState.Taken) OnStatementRow(DrawStatementLine);
                break;
            case KeyStatement:
                AskStatementBalance();
                break;
            case KeyStatementFile:
                ReadStatementFileOnScreen({});
                break;
            case KeyPageDown:
            case KeyPageUp:
            case KeyFirst:
            case KeyLast:
                MovePage(code);
                break;
            default:
                break;
        }
    } while (code != KeySave && !Balancing.BalanceAborted);
}
