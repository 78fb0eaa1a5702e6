// Reading an account file: every entry in file order, or into the entry list.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "account/account_form.h"
#include "account/entries.h"
#include "platform/function_ref.h"
#include "platform/io_codes.h"
#include "platform/text_channel.h"

// How a reading went, beyond the channel's own failure code.
struct ReadResult {
    FormFault Fault = FormFault::None;  // the first content a save would not write back
    bool OutOfMemory = false;           // an entry could not be made: the list is partial
    bool WritersLayout = true;          // every entry in it: see FormCursor
};

// Reads every entry of an open channel in file order, handing each to visit, with only a
// piece of the file in memory at a time.
ReadResult ScanEntries(TextChannel& channel, FunctionRef<void(const CheckEntry&)> visit);
// The same for any visitor, which the compiler may inline.
template <class Visit>
ReadResult ScanEntriesWith(TextChannel& channel, Visit& visit);
// Reads every entry of an open channel into the list, pushing each at the head, with
// Prev links when linkPrev is set.
ReadResult ReadEntries(TextChannel& channel, bool linkPrev);

// Opens the current account file on AccountFile with the list emptied. The open's
// result code; a file that is there but cannot be opened is protected.
IoCode OpenCurrentAccount();
// An account file opened for reading on channel by a reader of the command line, or false
// with why, which names the file as shown; a missing file is no account either.
bool OpenAccountFile(TextChannel& channel, const std::string& name, const std::string& shown,
                     std::string& whyNot);
// After a reading: closes the channel and gives the code of a read that failed after a
// good opening, which leaves only part of the file (protected then), or IoOk when the
// whole file was read. A file with a form fault is protected too, as IoNotReadWhole.
IoCode FinishReading(TextChannel& channel, const ReadResult& result);
// The fault of a file that FinishReading protected for it in this run (None when none):
// the detail of its protection, which a fresh run forgets with it.
FormFault FormFaultFound(std::string_view name);

template <class Visit>
ReadResult ScanEntriesWith(TextChannel& channel, Visit& visit) {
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
