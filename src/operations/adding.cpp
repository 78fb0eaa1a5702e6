// Menu choice 2: new entries typed one after another until QUIT, then the whole account
// sorted by check number and written back.
#include "operations/adding.h"

#include <string>

#include "account/account_files.h"
#include "account/entries.h"
#include "account/short_date.h"
#include "account/typed_record.h"
#include "frame/frame.h"
#include "operations/account_loading.h"
#include "operations/amount_field.h"
#include "operations/kept_typing.h"
#include "operations/totals.h"
#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/text.h"

namespace {
constexpr const char* CheckNoPrompt = "                                 Check No.  ";
constexpr const char* DatePrompt = "                                 Date       ";
constexpr const char* AmountPrompt = "                                 Amount     ";

// Centred in one column more than the window is wide, so the trailing blanks run onto
// the next row and each following line starts a little further right.
void WriteInstruction(int row, const std::string& text) {
    MoveCursor(CursorColumn(), row);
    ConsoleWrite(CenterText(text, ' ', 79));
}

void DrawInstructions() {
    SetForeground(14);
    ClearTextWindow();
    DrawNotKeptNotice();
    SetForeground(7);
    WriteInstruction(5, "Check No. entry can be Non-Numeric:");
    WriteInstruction(6, "DEP, BAL, TELR, XDEP, SC");
    SetForeground(14);
    ShowLineCursor();
    WriteInstruction(8, "To Suspend Entries Type QUIT After Check No.");
    ConsoleWriteLine();
}

// Reads one entry into CurrentEntry; false when QUIT was typed in place of a check number.
bool ReadEntry() {
    CheckEntry& entry = *CurrentEntry;
    ConsoleWrite(CheckNoPrompt);
    entry.CheckNo = UpperText(ConsoleReadLine()).substr(0, CheckNoLength);
    if (entry.CheckNo == QuitWord) return false;

    ConsoleWrite(DatePrompt);
    ConsoleWrite(TodayText.Text);
    MoveCursor(CursorColumn() - 7, CursorRow());
    ParseShortDate(ConsoleReadLine(), TodayText.Day);

    ConsoleWrite(AmountPrompt);
    std::string amount = ReadAmountText();
    ConsoleWriteLine();
    entry.Amount = SignedAmount(entry.CheckNo, AmountFromText(amount));
    ConsoleWriteLine();
    return true;
}

}  // namespace

void AddEntries() {
    if (RefuseWhileTypedPending()) return;
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    LoadAccountQuietly();
    if (!SavesAllowed({CurrentAccountName})) {
        ReleaseList();
        return;
    }
    // Each entry is on disk before the next prompt, so a kill loses only the one typed.
    if (!StartKeptTyping(TypedKind::Adding)) {
        ReleaseList();
        return;
    }

    DrawInstructions();
    SetTextWindow(2, 11, 79, 21);
    for (;;) {
        NewListEntry();
        if (!ReadEntry()) {
            ReleaseEntries(CurrentEntry);
            CurrentEntry = nullptr;
            break;
        }
        IoCode code = KeepAddedEntry(*CurrentEntry);
        PushEntry(CurrentEntry);
        // Said before the next prompt, which then comes on a fresh screen.
        if (ReportNotKept(code, TypedKind::Adding)) {
            DrawInstructions();
            SetTextWindow(2, 11, 79, 21);
        }
    }

    UseWorkingWindow();
    HideTextCursor();
    SaveTypedAccount(SortByCheckNumber());
}
