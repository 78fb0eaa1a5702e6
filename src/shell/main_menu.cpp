// Start-up, the main menu with its dispatch, the quit question and shutdown.
#include "shell/main_menu.h"

#include <cstdint>
#include <string>

#include "account/account_files.h"
#include "account/typed_record.h"
#include "frame/frame.h"
#include "frame/state.h"
#include "operations/account_loading.h"
#include "operations/adding.h"
#include "operations/archiving.h"
#include "operations/balancing.h"
#include "operations/editing.h"
#include "operations/kept_typing.h"
#include "operations/listing.h"
#include "operations/register.h"
#include "operations/report.h"
#include "operations/statement_balancing.h"
#include "operations/texts_check.h"
#include "operations/totals.h"
#include "platform/change_record.h"
#include "platform/console_io.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "shell/unfinished_change.h"
#include "support/text.h"

namespace {
uint16_t SavedCursorPosition = 0;
uint16_t SavedCursorShape = CursorShapeLine;
uint8_t* SavedScreen = nullptr;
uint8_t SavedForeground = 7;
uint8_t SavedBackground = 0;
// Why the typed record could not be folded at start, said once the frame is drawn.
TypedFold KeptAtStart;

const char* const MenuLines[7] = {
    "1.  LIST CHECKING ACTIVITY", "2.  ADD ENTRIES TO ACCOUNT",
    "3.  PRINT CHECKING ACTIVITY", "4.  EDIT ACCOUNT",
    "5.  BALANCE ACCOUNT",        "6.  ARCHIVE & START NEW ACCOUNT",
    "7   E X I T  to  DOS"};
}  // namespace

void RunMenuChoice(uint8_t key) {
    switch (key) {
        case '1': ListActivity(); break;
        case '2': AddEntries(); DrawSummaryBar(); break;
        case '3': PrintActivity(); break;
        case '4': EditEntries(); DrawSummaryBar(); break;
        case '5': BalanceAccount(); DrawSummaryBar(); break;
        case '6': ArchiveAccount(); DrawSummaryBar(); break;
        case '7': ConfirmQuit(); break;
        case '8': ShowRegister(); DrawSummaryBar(); break;
        default: break;
    }
}

void StartUp() {
    MoveCursor(CursorColumn(), CursorRow() - 1);
    uint8_t attr = CursorCellAttr();
    SavedForeground = attr & 0x0F;
    SavedBackground = (attr & 0xF0) >> 4;
    while (CursorCellChar() != ' ' && CursorColumn() < ScreenColumns)
        MoveCursor(CursorColumn() + 1, CursorRow());
    MoveCursor(CursorColumn() - 7, CursorRow());
    SaveCursor(SavedCursorPosition, SavedCursorShape);
    // A copy left by a run that ended without its shutdown (the break key ends the
    // process; a scripted test run may not) is not needed any more.
    delete[] SavedScreen;
    SavedScreen = nullptr;
    if (!SaveScreenBlock(1, 1, ScreenColumns, ScreenRows, true, SavedScreen)) SavedScreen = nullptr;
    SetBackground(0);
    HideTextCursor();
    ClearTextWindow();
    RunState.SavedKeyboardFlags = ShiftFlags();
    EnterTypingMode();
    // Under the lock main took: a change that a crash stopped is finished before anything
    // is read, and only then do the temporary files of killed saves go.
    FinishChangeAtStart();
    RemoveStaleTemporaries(AccountChangeNames());
    // What a killed adding or editing kept goes in as its save would have put it.
    KeptAtStart = FoldTypedRecord();
    // An uncleared file left by an earlier run means that run balanced the account:
    // balancing again would overwrite the entries tagged then.
    RunState.AccountBalanced = FileExists(UnclearedName);
    RunState.QuitConfirmed = false;
}

void DrawMainMenu() {
    SetForeground(13);
    MoveCursor(1, 2);
    ConsoleWriteLine(CenterText(" MY CHECKING ACCOUNT", ' ', 78));
    SetForeground(14);
    for (const char* line : MenuLines) {
        MoveCursor(28, CursorRow() + 1);
        ConsoleWriteLine(line);
    }
    MoveCursor(CursorColumn(), 19);
    SetForeground(135);
    ConsoleWrite(CenterText("SELECT OPTION", ' ', 77));
}

void PollMenuKey() {
    RunState.LastKey = '0';
    if (KeyWaiting()) RunState.LastKey = NextKey();
}

void ConfirmQuit() {
    ClearTextWindow();
    SetForeground(14);
    MoveCursor(CursorColumn(), 10);
    ConsoleWrite(CenterText("Do you realy want to Quit  Y/N ", ' ', 77));
    while (!KeyWaiting()) {
    }
    RunState.LastKey = NextKey();
    RunState.QuitConfirmed = RunState.LastKey == 'Y' || RunState.LastKey == 'y';
}

void ShutDown() {
    SetKeyboardFlagsByte(RunState.SavedKeyboardFlags);
    if (SavedScreen != nullptr)
        RestoreScreenBlock(1, 1, ScreenColumns, ScreenRows, true, SavedScreen);
    RestoreCursor(SavedCursorPosition, SavedCursorShape);
    SetForeground(SavedForeground);
    SetBackground(SavedBackground);
    HandBackScreen();
    ConsoleWrite("  Thank You for using Tavolin");
    ShowLineCursor();
}

void RunMainMenu() {
    do {
        ClearTextWindow();
        DrawMainMenu();
        do {
            DrawStatusLine();
            PollMenuKey();
            if (RunState.LastKey >= '1' && RunState.LastKey <= '8') RunMenuChoice(RunState.LastKey);
        } while (RunState.LastKey == '0');
    } while (!RunState.QuitConfirmed);
}

int RunTavolin() {
    StartUp();
    DrawFrame();
    RefreshDateTexts();
    ShowUnfinishedChange();
    if (!KeptAtStart.WhyKept.empty()) ReportTypedRecordKept(KeptAtStart);
    // The texts check takes the summary bar's and the form check's readings as its own.
    EntryTextsWatch accountTexts(CurrentAccountName), unclearedTexts(UnclearedName);
    DrawSummaryBarWatching(accountTexts);
    // A file that a save would not write back whole is named before anything is typed.
    CheckAccountForms(unclearedTexts);
    CheckEntryTexts(accountTexts, unclearedTexts);
    if (!RunState.StatementFileAtStart.empty()) RunMenuChoice('5');
    if (RunState.RegisterAtStart) RunMenuChoice('8');
    RunMainMenu();
    ShutDown();
    return 0;
}
