// The account as the operations load, sort and save it, with what the screens show.
#include "operations/account_loading.h"

#include <optional>

#include "account/entries_from_last.h"
#include "account/entry_texts.h"
#include "frame/frame.h"
#include "frame/pause.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "support/text.h"

namespace {
// The state of the current account file when a reading last found every entry of it in
// the writer's layout: while it stands so, a listing can read it from its end.
std::optional<FileIdentity> LaidOutAs;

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
    if (FileProtection(CurrentAccountName) != 0)
        ReportUnreadable(CurrentAccountName, AccountFile.OpenCode());
    else
        ShowMissingFileNotice();
    return false;
}

}  // namespace

void EndForNoMemory() {
    IoResult();
    HandBackScreen();
    ConsoleWriteLine("Tavolin: no memory left for another entry; the account is unchanged");
    ActiveConsole().Exit(1);
    __builtin_unreachable();
}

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
    if (int code = FinishReading(AccountFile, result)) {
        ReleaseList();
        AccountOpenResult = int16_t(code);
        ReportUnreadable(CurrentAccountName, code);
        return;
    }
    // A texts file that cannot be read is protected, and a save then says why.
    PlaceTexts(CurrentAccountName, EntryListHead);
}

namespace {
std::optional<FileIdentity> ScannedAs;
std::optional<FileIdentity> ReadWholeAs;
}  // namespace

bool StartAccountScan() {
    LaidOutAs.reset();
    ReadWholeAs.reset();
    ScannedAs.reset();
    if (!OpenForOperation()) return false;
    FileIdentity opened;
    if (AccountFile.Identity(opened)) ScannedAs = opened;
    return true;
}

std::optional<FileIdentity> ScannedIdentity() {
    return ScannedAs;
}

std::optional<FileIdentity> WholeReadingIdentity() {
    return ReadWholeAs;
}

void NoteLaidOut(const FileIdentity& identity) {
    LaidOutAs = identity;
}

void ForgetLaidOut() {
    LaidOutAs.reset();
    ReadWholeAs.reset();
}

void FinishAccountScan(const ReadResult& result) {
    FileIdentity after;
    if (ScannedAs && result.Fault == FormFault::None && AccountFile.ReadFailure() == 0 &&
        AccountFile.Identity(after) && after == *ScannedAs) {
        ReadWholeAs = ScannedAs;
        if (result.WritersLayout) LaidOutAs = ScannedAs;
    }
    if (int code = FinishReading(AccountFile, result)) {
        AccountOpenResult = int16_t(code);
        ReportUnreadable(CurrentAccountName, code);
    }
}

bool FinishAccountScanFromLast(EntriesFromLast::Step step) {
    if (step != EntriesFromLast::Step::FirstReached) {
        // A reading from the start finds what went wrong, and says it as it always has.
        AccountFile.Close();
        IoResult();
        return false;
    }
    FinishAccountScan(ReadResult{});
    return true;
}

bool ListedAccount::Open() {
    if (LaidOutAs) {
        if (!OpenForOperation()) return false;
        FileIdentity now;
        if (AccountFile.Identity(now) && now == *LaidOutAs) {
            Reader = std::make_unique<EntriesFromLast>(AccountFile);
            return true;
        }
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
    if (step == EntriesFromLast::Step::Entry) return &Read;
    Ended = true;
    if (step == EntriesFromLast::Step::FirstReached) {
        FinishReading(AccountFile, ReadResult{});
        return nullptr;
    }
    // Changed since it was read through: what is left of it is not what was read.
    int code = AccountFile.ReadFailure() != 0 ? AccountFile.ReadFailure() : IoNotReadWhole;
    AccountFile.Close();
    IoResult();
    LaidOutAs.reset();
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
    if (!Reader) ReleaseList();
}

void LoadAccountQuietly() {
    if (OpenCurrentAccount() != 0) return;
    ReadResult result = ReadEntries(AccountFile, false);
    if (result.OutOfMemory) {
        ReleaseList();
        EndForNoMemory();
    }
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

void ReportSaveFailure(int code, const std::string& fileName) {
    // The reason matters more than the reminder when both do not fit the line.
    std::string reason = "Account NOT saved: " + IoErrorText(code);
    std::string text = reason + " - " + fileName + " is unchanged";
    ShowRefusal(text.size() > 78 ? reason : text);
}

void ReportUnreadable(const std::string& fileName, int code) {
    ProtectFile(fileName, code);
    const std::string end = " - nothing will be saved over it";
    std::string text = fileName + " cannot be read: " + IoErrorText(code) + end;
    // The promise matters more than the reason when both do not fit the line.
    if (text.size() > 78) text = fileName + " cannot be read" + end;
    ShowRefusal(text);
}

void ReportUnfinishedChange(int code) {
    ShowRefusal("Change NOT finished: " + IoErrorText(code) + " - it completes at the next start");
}

void CheckAccountForms() {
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
            FinishReading(AccountFile, ScanEntries(AccountFile, [](const CheckEntry&) {}));
        }
        FormFault fault = FormFaultFound(name);
        if (fault == FormFault::None) continue;
        ShowRefusal(
            std::string(name) + " has " + FormFaultText(fault) + " - nothing will be saved over it",
            "It is shown as read; the README tells how to repair it");
    }
}

bool SavesAllowed(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (int code = FileProtection(name); code != 0) {
            ShowRefusal(std::string(name) + " cannot be saved over: " + IoErrorText(code));
            return false;
        }
    }
    return true;
}
