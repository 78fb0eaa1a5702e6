// Reading an account file a piece at a time, into the entry list or entry by entry.
#include "account/account_reader.h"

#include <map>
#include <string>
#include <string_view>

#include "account/account_files.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/text_channel.h"

ReadResult ScanEntries(TextChannel& channel, FunctionRef<void(const CheckEntry&)> visit) {
    return ScanEntriesWith(channel, visit);
}

ReadResult ReadEntries(TextChannel& channel, bool linkPrev) {
    bool outOfMemory = false;
    auto keep = [&](const CheckEntry& read) {
        // The scan cannot be stopped from here, so after a failed allocation the remaining entries
        // are read and dropped. The list keeps the file's leading entries, while Fault still
        // covers the whole file.
        if (outOfMemory) return;
        CheckEntry* entry = NewEntry();
        if (entry == nullptr) {
            outOfMemory = true;
            return;
        }
        entry->CheckNo = read.CheckNo;
        entry->Date = read.Date;
        entry->Amount = read.Amount;
        // Must come before PushEntry, while EntryListHead is still the previous entry. For A, B, C
        // in the file the list runs C, B, A, with A's Prev at B and B's at C.
        if (linkPrev && EntryListHead != nullptr) EntryListHead->Prev = entry;
        PushEntry(entry);
    };
    ReadResult result = ScanEntriesWith(channel, keep);
    result.OutOfMemory = outOfMemory;
    return result;
}

IoCode OpenCurrentAccount() {
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    AccountFile.Bind(CurrentAccountName);
    AccountFile.OpenRead();
    IoCode code = IoResult();
    if (code != IoOk) {
        // An earlier failure read as this result may have left the file open.
        AccountFile.Close();
        IoResult();
        // Judged by the channel's own open code, not by code, so a stale failure does not protect
        // a file that opened well.
        ProtectWhenUnreadable(AccountFile);
    }
    return code;
}

FormFault FormFaultFound(std::string_view name) {
    // Undoes the cast in FinishReading: OutOfStep is stored as 5 and comes back as OutOfStep.
    return FormFault(ProtectionDetail(name));
}

bool OpenAccountFile(TextChannel& channel, const std::string& name, const std::string& shown,
                     std::string& whyNot) {
    channel.Bind(name);
    // A code left pending from before would pass for this opening's.
    IoResult();
    channel.OpenRead();
    IoCode code = IoResult();
    if (code == IoOk) return true;
    channel.Close();
    IoResult();
    whyNot = shown + ": " + IoErrorText(code);
    return false;
}

IoCode FinishReading(TextChannel& channel, const ReadResult& result) {
    IoCode code = channel.ReadFailure();
    channel.Close();
    // A form fault still returns IoOk, and a failed read takes precedence over it.
    if (code == IoOk && result.Fault != FormFault::None) {
        ProtectFile(channel.Name(), IoNotReadWhole, int(result.Fault));
    }
    if (code == IoOk) return IoOk;
    IoResult();
    ProtectFile(channel.Name(), code);
    return code;
}
