// Reading an account file a piece at a time, into the entry list or entry by entry.
#include "account/account_reader.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "account/account_files.h"

namespace {
// ScanEntries for any visitor, which a reader of its own may have inlined.
template <class Visit>
ReadResult ScanWith(TextChannel& channel, Visit& visit) {
    ReadResult result;
    bool atFileStart = true;
    for (;;) {
        std::string_view window = channel.Buffered();
        FormCursor in{window.data(), window.data() + window.size(), channel.AllRead()};
        if (const void* mark = std::memchr(in.At, EndOfFileMark, window.size())) {
            in.End = static_cast<const char*>(mark);
            in.Final = true;
            // Whatever follows the mark is never read, so a save would drop it.
            if (in.End + 1 != window.data() + window.size() || channel.ReadMore())
                if (result.Fault == FormFault::None) result.Fault = FormFault::AfterEndMark;
            window = channel.Buffered();
            in.At = window.data();
            in.End = static_cast<const char*>(std::memchr(in.At, EndOfFileMark, window.size()));
        }
        const char* done = in.At;
        CheckEntry entry;
        while (in.At != in.End) {
            in.AtFileStart = atFileStart;
            in.Fault = FormFault::None;
            ReadFormEntry(in, entry);
            if (in.Short) break;
            if (result.Fault == FormFault::None) result.Fault = in.Fault;
            result.WritersLayout &= in.WritersLayout;
            atFileStart = false;
            visit(entry);
            done = in.At;
        }
        channel.SkipRead(size_t(done - window.data()));
        if (in.Final && !in.Short) return result;
        // Either an entry ran past what was read, or everything read was used.
        if (!channel.ReadMore() && !channel.AllRead()) return result;
    }
}
}  // namespace

ReadResult ScanEntries(TextChannel& channel, FunctionRef<void(const CheckEntry&)> visit) {
    return ScanWith(channel, visit);
}

ReadResult ReadEntries(TextChannel& channel, bool linkPrev) {
    bool outOfMemory = false;
    auto keep = [&](const CheckEntry& read) {
        if (outOfMemory) return;
        CheckEntry* entry = NewEntry();
        if (entry == nullptr) {
            outOfMemory = true;
            return;
        }
        entry->CheckNo = read.CheckNo;
        entry->Date = read.Date;
        entry->Amount = read.Amount;
        if (linkPrev && EntryListHead != nullptr) EntryListHead->Prev = entry;
        PushEntry(entry);
    };
    ReadResult result = ScanWith(channel, keep);
    result.OutOfMemory = outOfMemory;
    return result;
}

int OpenCurrentAccount() {
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    AccountFile.Bind(CurrentAccountName);
    AccountFile.OpenRead();
    int code = IoResult();
    if (code != 0) {
        // An earlier failure read as this result may have left the file open.
        AccountFile.Close();
        IoResult();
        ProtectWhenUnreadable(AccountFile);
    }
    return code;
}

namespace {
// The files found not to be read whole in this run, and why.
std::map<std::string, FormFault, std::less<>> FaultsFound;
}  // namespace

FormFault FormFaultFound(std::string_view name) {
    auto found = FaultsFound.find(name);
    return found == FaultsFound.end() ? FormFault::None : found->second;
}

void ForgetFormFaults() {
    FaultsFound.clear();
}

int FinishReading(TextChannel& channel, const ReadResult& result) {
    int code = channel.ReadFailure();
    channel.Close();
    if (code == 0 && result.Fault != FormFault::None) {
        ProtectFile(channel.Name(), IoNotReadWhole);
        FaultsFound.emplace(channel.Name(), result.Fault);
    }
    if (code == 0) return 0;
    IoResult();
    ProtectFile(channel.Name(), code);
    return code;
}
