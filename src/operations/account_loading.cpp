// The account as the operations load, sort and save it, with what the screens show.
#include "operations/account_loading.h"

#include <optional>

#include "account/entries_from_last.h"
#include "account/entry_texts.h"
#include "frame/frame.h"
#include "frame/pause.h"
#include "operations/account_snapshot.h"
#include "platform/console.h"
#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
#include "support/text.h"

namespace {
// Reads the current account through the shared AccountFile channel, either into the list at
// EntryListHead or entry by entry, and turns I/O codes into refusals on screen. LoadAccount and
// StartAccountScan open through OpenForOperation, which sets AccountOpenResult; FinishReading then
// has its own code, which can still overturn a good opening. A file that fails goes to
// ReportUnreadable, which protects its name, and SavesAllowed later refuses operations that would
// save over it. ListedAccount reads from the file's end while the snapshot holds and otherwise
// loads the whole list.
constexpr char MissingFileNotice[] =
    "File Does Not Exist, Select ADD ENTRIES TO ACCOUNT from main menu";

void ShowMissingFileNotice() {
    ClearTextWindow();
    MoveCursor(CursorColumn(), 10);
    SetForeground(11);
    ConsoleWriteLine(CenterText(MissingFileNotice, ' ', 78));
    ContinuePrompt();
}

// LoadAccount's and ScanAccount's opening, with the notice when it fails.
bool OpenForOperation() {
    SetForeground(11);
    MoveCursor(10, 15);
    AccountOpenResult = int16_t(OpenCurrentAccount());
    if (AccountOpenResult == 0) return true;
    // The result may be a code left pending from before a good opening: a protected file
    // then keeps the reason it has.
    if (IoCode held = FileProtection(CurrentAccountName); held != IoOk)
        ReportUnreadable(CurrentAccountName,
                         AccountFile.OpenCode() != IoOk ? AccountFile.OpenCode() : held);
    else
        ShowMissingFileNotice();
    return false;
}

}  // namespace

void EndForNoMemory() {
    // Clears a pending code, which would silence the message below.
    IoResult();
    HandBackScreen();
    ConsoleWriteLine("Tavolin: no memory left for another entry; the account is unchanged");
    ActiveConsole().Exit(1);
    // Exit must not return: running past it would be undefined behaviour.
    __builtin_unreachable();
}

// Never returns null. AddEntries ignores the result and works through CurrentEntry, so NewEntry
// has to set that too.
CheckEntry* NewListEntry() {
    CheckEntry* entry = NewEntry();
    if (entry == nullptr) EndForNoMemory();
    return entry;
}

void LoadAccount() {
    if (!OpenForOperation()) return;
    ReadResult result = ReadEntries(AccountFile, true);
    if (result.OutOfMemory) {
        ReleaseList();
        EndForNoMemory();
    }
    if (IoCode code = FinishReading(AccountFile, result); code != IoOk) {
        ReleaseList();
        // The opening had set this to 0; ListedAccount::Open tests it after the load, so a failure
        // while reading must replace it.
        AccountOpenResult = int16_t(code);
        ReportUnreadable(CurrentAccountName, code);
        return;
    }
    // A texts file that cannot be read is protected, and a save then says why.
    PlaceTexts(CurrentAccountName, EntryListHead);
}

namespace {
// The file as StartAccountScan opened it.
std::optional<FileIdentity> ScannedAs;
}  // namespace

bool StartAccountScan() {
    // Cleared first, so that a failed opening does not leave the identity of an earlier scan.
    ScannedAs.reset();
    if (!OpenForOperation()) return false;
    FileIdentity opened;
    if (AccountFile.Identity(opened)) ScannedAs = opened;
    return true;
}

std::optional<FileIdentity> ScannedIdentity() {
    return ScannedAs;
}

bool ListedAccount::Open() {
    // KnownLaidOut only tells that a snapshot exists. Whether it matches the file can be tested
    // only once the file is open, hence the second check below.
    if (KnownLaidOut()) {
        if (!OpenForOperation()) return false;
        const AccountSnapshot* known = SnapshotOfOpenAccount();
        if (known && known->LaidOut) {
            Reader = std::make_unique<EntriesFromLast>(AccountFile);
            return true;
        }
        // LoadAccount opens the same channel again, so this opening is given up first.
        AccountFile.Close();
        IoResult();
    }
    LoadAccount();
    Walked = EntryListHead;
    return AccountOpenResult == 0;
}

const CheckEntry* ListedAccount::Next() {
    if (!Reader) {
        const CheckEntry* entry = Walked;
        if (entry != nullptr) Walked = entry->Next;
        return entry;
    }
    if (Ended) return nullptr;
    EntriesFromLast::Step step = Reader->Next(Read);
    // Read is the one buffer for every step, so the pointer holds only until the next call.
    if (step == EntriesFromLast::Step::Entry) return &Read;
    Ended = true;
    if (step == EntriesFromLast::Step::FirstReached) {
        // Once Ended is set the destructor leaves the channel alone, so the reading has to be
        // finished here.
        FinishReading(AccountFile, ReadResult{});
        return nullptr;
    }
    // Changed since it was read through: what is left of it is not what was read.
    IoCode code = AccountFile.ReadFailure() != IoOk ? AccountFile.ReadFailure() : IoNotReadWhole;
    AccountFile.Close();
    IoResult();
    // Without the snapshot, the next Open loads the account whole instead of reading from the end
    // again.
    ForgetSnapshot();
    IsFailed = true;
    AccountOpenResult = int16_t(code);
    ReportUnreadable(CurrentAccountName, code);
    return nullptr;
}

ListedAccount::~ListedAccount() {
    if (Reader && !Ended) {
        AccountFile.Close();
        IoResult();
    }
    // Runs even if Open was never called or failed, so no other code may be keeping a list at
    // EntryListHead while a ListedAccount goes away.
    if (!Reader) ReleaseList();
}

void LoadAccountQuietly() {
    // Missing and unreadable look alike here; AddEntries tells them apart by calling SavesAllowed
    // afterwards.
    if (OpenCurrentAccount() != 0) return;
    ReadResult result = ReadEntries(AccountFile, false);
    if (result.OutOfMemory) {
        ReleaseList();
        EndForNoMemory();
    }
    // A partly read list is dropped, because saving it would lose the entries not reached.
    if (FinishReading(AccountFile, result) != 0)
        ReleaseList();
    else
        PlaceTexts(CurrentAccountName, EntryListHead);
}

void ShowSortingNotice() {
    SetBackground(0);
    ClearTextWindow();
    MoveCursor(35, 10);
    SetForeground(0);
    SetBackground(4);
    ConsoleWriteLine(" W A I T ");
    MoveCursor(27, CursorRow());
    ConsoleWriteLine(" * *  Sorting checks  * * ");
    SetBackground(0);
}

bool SortByCheckNumber() {
    ShowSortingNotice();
    return SortKeepingTexts(EntryListHead);
}

void ReportSaveFailure(IoCode code, const std::string& fileName) {
    // The reason matters more than the reminder when both do not fit the line.
    std::string reason = "Account NOT saved: " + IoErrorText(code);
    // For Tavol1.DAT the ending takes 26 characters and the opening words 19, so an error text of
    // up to 33 still fits in 78.
    std::string text = reason + " - " + fileName + " is unchanged";
    ShowRefusal(text.size() > 78 ? reason : text);
}

void ReportUnreadable(const std::string& fileName, IoCode code) {
    // OpenForOperation comes here with a name already protected, so protecting twice must stay
    // harmless.
    ProtectFile(fileName, code);
    const std::string end = " - nothing will be saved over it";
    std::string text = fileName + " cannot be read: " + IoErrorText(code) + end;
    // The promise matters more than the reason when both do not fit the line.
    if (text.size() > 78) text = fileName + " cannot be read" + end;
    ShowRefusal(text);
}

void ReportUnfinishedChange(IoCode code) {
    ShowRefusal("Change NOT finished: " + IoErrorText(code) + " - it completes at the next start");
}

void CheckAccountForms(EntryWatch& uncleared) {
    // Stays false unless Tavol3.DAT is read to its end without a fault, so a missing or protected
    // file leaves it false.
    uncleared.SawWholeFile = false;
    for (const char* name : {CurrentAccountName, UnclearedName}) {
        // The summary bar has read the current account through already.
        if (FileProtection(name) == 0 && FormFaultFound(name) == FormFault::None &&
            std::string_view(name) != CurrentAccountName) {
            AccountFile.Bind(name);
            AccountFile.OpenRead();
            if (IoResult() != 0) {
                AccountFile.Close();
                IoResult();
                ProtectWhenUnreadable(AccountFile);
                continue;
            }
            ReadResult read =
                ScanEntries(AccountFile, [&](const CheckEntry& entry) { uncleared.See(entry); });
            uncleared.SawWholeFile = FinishReading(AccountFile, read) == 0;
        }
        // Asked again because the scan above may just have found a fault.
        FormFault fault = FormFaultFound(name);
        if (fault == FormFault::None) continue;
        ShowRefusal(
            std::string(name) + " has " + FormFaultText(fault) + " - nothing will be saved over it",
            "It is shown as read; the README tells how to repair it");
    }
}

bool SavesAllowed(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (IoCode code = FileProtection(name); code != IoOk) {
            // Only the first protected name is reported: with Tavol1.DAT and Tavol3.DAT both
            // protected, archiving names Tavol1.DAT alone.
            ShowRefusal(std::string(name) + " cannot be saved over: " + IoErrorText(code));
            return false;
        }
    }
    return true;
}
