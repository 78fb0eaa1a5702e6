// The account as the operations load, sort and save it: the account layer's reading and
// writing with the notices, refusals and waits that the screens show around them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "account/account_files.h"
#include "account/account_reader.h"
#include "account/check_sort.h"
#include "account/entries_from_last.h"
#include "operations/totals.h"
#include "platform/io_codes.h"
#include "platform/text_channel.h"

// Loads the current account with Prev links into a fresh list, with colour 11 and the
// cursor at column 10, row 15 after it; shows the missing-file notice and waits for a
// key when it does not exist, or the refusal of ReportUnreadable when it is there but
// cannot be read. Sets AccountOpenResult.
void LoadAccount();
// The same reading without Prev links, notice or result; the caller has emptied the list.
// A file that is there but cannot be read is protected all the same.
void LoadAccountQuietly();
// ScanAccount's opening (false when the account could not be opened, with the notice
// shown), and the file it opened, as it stood then (empty when it cannot be told).
bool StartAccountScan();
std::optional<FileIdentity> ScannedIdentity();

// The current account's entries from the head of the list that LoadAccount makes. While
// the file's snapshot holds, every entry in the writer's layout, they are read from its
// end a piece at a time as they are asked for; otherwise the account is loaded whole.
class ListedAccount {
public:
    ListedAccount() = default;
    ListedAccount(const ListedAccount&) = delete;
    ListedAccount& operator=(const ListedAccount&) = delete;
    ~ListedAccount();  // the list released, the file closed
    // LoadAccount's effects; false when the account could not be read.
    bool Open();
    // The next entry; null after the last, or when the file has changed since it was
    // read through (Failed then, with ReportUnreadable's refusal shown).
    const CheckEntry* Next();
    bool Failed() const { return IsFailed; }

private:
    std::unique_ptr<EntriesFromLast> Reader;
    CheckEntry Read;
    const CheckEntry* Walked = nullptr;
    bool Ended = false;
    bool IsFailed = false;
};

// A fresh entry for the list; with no memory left the program ends plainly, the account
// on disk still whole.
CheckEntry* NewListEntry();
// Ends the program for want of memory, giving the terminal back first.
[[noreturn]] void EndForNoMemory();

// The waiting notice of the sort.
void ShowSortingNotice();
// Shows the waiting notice, then sorts the list from EntryListHead in place by
// CheckNumberValue, ascending and stable; each position keeps its Flag, Prev and Next.
// False when there was no memory for it: the list is as it was.
bool SortByCheckNumber();

// Reports a save that did not reach the disk: a refusal in colour 12 on row 10 of the
// working window, then the continue pause. code is the channel's failure code.
void ReportSaveFailure(IoCode code, const std::string& fileName);
// An account file that is there but cannot be read (only "no such file" is a missing
// account): protected for the rest of the run, so that no save replaces what is in it,
// and said in colour 12 on row 10 of the working window, then the continue pause.
void ReportUnreadable(const std::string& fileName, IoCode code);
// A change of several files stopped part-way: what is on disk is finished at the next start.
void ReportUnfinishedChange(IoCode code);

// At start: reads Tavol1.DAT and Tavol3.DAT through, and protects each that its reader
// could not take whole, with a notice that names the file and the reason. Each entry of
// Tavol3.DAT read is handed to uncleared too.
void CheckAccountForms(EntryWatch& uncleared);
// Before an operation that saves the given files: false, with the refusal shown, when
// one of them is protected, so that nothing is typed in vain.
bool SavesAllowed(std::initializer_list<const char*> names);

// LoadAccount's opening, notice and result, with each entry handed to visit in file
// order instead of kept in a list.
template <class Visit>
void ScanAccount(Visit visit) {
    if (!StartAccountScan()) return;
    ReadResult result = ScanEntriesWith(AccountFile, visit);
    if (IoCode code = FinishReading(AccountFile, result); code != IoOk) {
        AccountOpenResult = int16_t(code);
        ReportUnreadable(CurrentAccountName, code);
    }
}
