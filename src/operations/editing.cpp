// Menu choice 4: the user walks the account by check number, code or Enter, changes
// amounts or marks entries deleted, and the account is written back without them.
#include "operations/editing.h"

#include <string>

#include "account/account_files.h"
#include "account/entries.h"
#include "account/short_date.h"
#include "account/typed_record.h"
#include "frame/frame.h"
#include "frame/pause.h"
#include "frame/state.h"
#include "operations/account_loading.h"
#include "operations/amount_field.h"
#include "operations/kept_typing.h"
#include "operations/listing.h"
#include "operations/totals.h"
#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
#include "support/text.h"

namespace {
constexpr int PromptColumn = 15, PromptRow = 8;
constexpr int HeadingColumn = 25, HeadingRow = 8;
constexpr int EntryRow = 9;
constexpr int NotFoundRow = 4;
constexpr int CheckNoColumn = 27, DateColumn = 37, AmountColumn = 47;
constexpr int AmountBlankWidth = 14;

void WriteCentredLine(int row, const std::string& text) {
    MoveCursor(1, row);
    ConsoleWrite(CenterText(text, ' ', 78));
}

// Returns the upper-cased answer to the search prompt.
std::string AskForSearchText() {
    DrawStatusLine();
    SetForeground(14);
    ClearTextWindow();
    DrawNotKeptNotice();
    SetForeground(7);
    WriteCentredLine(5, "\"Enter\" key to Select Next Check");
    WriteCentredLine(6, "Type  \"QUIT\"  to Suspend Search");
    SetForeground(14);
    MoveCursor(PromptColumn, PromptRow);
    ConsoleWrite("Enter Check Number or RETURN for next entry =  ");
    return UpperText(ConsoleReadLine());
}

// Moves from current to the entry the search text names; position follows it. Never
// goes past the last entry, which is where a search that matches nothing stops; false
// then.
bool Search(const std::string& searchText, CheckEntry*& current, long& position) {
    if (CheckNoIsNumber(current->CheckNo) && CheckNoIsNumber(searchText)) {
        int32_t wanted = CheckNumberValue(searchText);
        if (wanted < CheckNumberValue(current->CheckNo)) {
            current = EntryListHead;
            position = 0;
        }
        while (CheckNumberValue(current->CheckNo) != wanted && current->Next != nullptr) {
            current = current->Next;
            ++position;
        }
        return CheckNumberValue(current->CheckNo) == wanted;
    }
    if (current->CheckNo != searchText) {
        current = EntryListHead;
        position = 0;
    }
    while (current->CheckNo != searchText && current->Next != nullptr) {
        current = current->Next;
        ++position;
    }
    return current->CheckNo == searchText;
}

// Without it the last entry looks found, and a new amount would change the wrong one.
void ShowNotFound(const std::string& searchText) {
    const std::string tail = " not found - this is the last entry";
    constexpr size_t Width = 78;
    SetForeground(12);
    WriteCentredLine(NotFoundRow, searchText.substr(0, Width - tail.size()) + tail);
    SetForeground(14);
    MoveCursor(AmountColumn, EntryRow);
}

void DrawEditScreen(const CheckEntry& entry) {
    ClearTextWindow();
    DrawNotKeptNotice();
    SetForeground(7);
    WriteCentredLine(5, "\"Del\" key to Erase This Check");
    WriteCentredLine(6, "\"Esc\" key to restore Amount");
    SetForeground(14);
    MoveCursor(HeadingColumn, HeadingRow);
    ConsoleWrite("Check No.    Date       Amount");
    MoveCursor(CheckNoColumn, EntryRow);
    ConsoleWrite(ListedCheckNo(entry.CheckNo));
    MoveCursor(DateColumn, EntryRow);
    ConsoleWrite(ShortDateText(entry.Date));
    MoveCursor(AmountColumn, EntryRow);
}

// A check lowers the balance however it was reached, so every entry whose CheckNo is
// a number gets a negative amount, as do the charge and withdrawal codes.
double SignedAmount(const CheckEntry& entry, double typed) {
    bool lowers = CheckNoIsNumber(entry.CheckNo) || entry.CheckNo == ChargeCode ||
                  entry.CheckNo == WithdrawalCode;
    return lowers && typed != 0 ? -typed : typed;
}

// Shows the entry's amount and reads the answer; Esc shows the stored amount again.
std::string ReadNewAmount(const CheckEntry& entry) {
    for (;;) {
        ConsoleWrite(ListedAmountText(entry.Amount));
        MoveCursor(AmountColumn, EntryRow);
        SkipToDigit();
        std::string answer = ReadAmountEdit();
        if (answer != RetryAnswer) return answer;
        MoveCursor(AmountColumn, EntryRow);
        ConsoleWrite(std::string(AmountBlankWidth, ' '));
        MoveCursor(AmountColumn, EntryRow);
    }
}

void HandleEntry(CheckEntry& entry, bool found, const std::string& searchText) {
    DrawEditScreen(entry);
    if (!found) ShowNotFound(searchText);
    if (entry.Flag == 1) {
        // A deleted mark cannot be taken back; the field runs only so the step waits.
        ConsoleWrite(" DELETED");
        ReadAmountEdit();
        return;
    }
    std::string answer = ReadNewAmount(entry);
    if (answer.empty()) return;
    if (answer == DeleteAnswer) {
        entry.Flag = 1;
        return;
    }
    entry.Amount = SignedAmount(entry, AmountFromText(answer));
}

void SaveEditedAccount() {
    HideTextCursor();
    // A code left pending would silence the writes and commit an empty file.
    IoResult();
    AccountFile.Bind(CurrentAccountName);
    AccountFile.Create();
    SecondFile.Bind(NullDeviceName);
    SecondFile.Create();
    AccountSums sums;
    bool readsBack =
        SaveEntries(EntryListHead, [&sums](const CheckEntry& entry) { sums.Add(entry); });
    ClearTextWindow();
    SecondFile.Close();
    ChangeOutcome saved = CloseAccountSave();
    if (saved.Code == 0) sums.Keep(AccountFile, readsBack);
    ReleaseList();
    if (saved.Code != IoOk) ReportTypedSaveFailure(saved);
}
}  // namespace

void EditEntries() {
    if (RefuseWhileTypedPending()) return;
    EnterCursorMode();
    ClearTextWindow();
    LoadAccount();
    if (AccountOpenResult != 0 || !SavesAllowed({CurrentAccountName})) {
        ReleaseList();
        EnterTypingMode();
        return;
    }
    // Each change is on disk before the next prompt, by its place in the file.
    if (!StartKeptTyping(TypedKind::Editing)) {
        ReleaseList();
        EnterTypingMode();
        return;
    }
    long count = CountEntries(EntryListHead);
    CheckEntry* current = EntryListHead;
    long position = 0;
    ShowLineCursor();
    while (position < count && current != nullptr) {
        std::string searchText = AskForSearchText();
        if (searchText == QuitWord) break;
        if (searchText.empty()) searchText = current->CheckNo;
        bool found = Search(searchText, current, position);
        double amount = current->Amount;
        uint8_t flag = current->Flag;
        HandleEntry(*current, found, searchText);
        if (current->Amount != amount || current->Flag != flag) {
            IoCode code = KeepEditedEntry(count - position, *current);
            if (ReportNotKept(code, TypedKind::Editing)) ShowLineCursor();
        }
        current = current->Next;
        ++position;
    }
    SaveEditedAccount();
    EnterTypingMode();
}
