// Reading an account file: every entry in file order, or into the entry list.
#pragma once

#include <string_view>

#include "account/account_form.h"
#include "account/entries.h"
#include "platform/files.h"
#include "support/function_ref.h"

// How a reading went, beyond the channel's own failure code.
struct ReadResult {
    FormFault Fault = FormFault::None;  // the first content a save would not write back
    bool OutOfMemory = false;           // an entry could not be made: the list is partial
    bool WritersLayout = true;          // every entry in it: see FormCursor
};

// Reads every entry of an open channel in file order, handing each to visit, with only a
// piece of the file in memory at a time.
ReadResult ScanEntries(TextChannel& channel, FunctionRef<void(const CheckEntry&)> visit);
// Reads every entry of an open channel into the list, pushing each at the head, with
// Prev links when linkPrev is set.
ReadResult ReadEntries(TextChannel& channel, bool linkPrev);

// Opens the current account file on AccountFile with the list emptied. The open's
// result code; a file that is there but cannot be opened is protected.
int OpenCurrentAccount();
// After a reading: closes the channel and gives the code of a read that failed after a
// good opening, which leaves only part of the file (protected then), or 0 when the whole
// file was read. A file with a form fault is protected too, with ProtectedForm.
int FinishReading(TextChannel& channel, const ReadResult& result);
// The fault of a file that FinishReading protected for it in this run (None when none),
// and a fresh run's forgetting of them.
FormFault FormFaultFound(std::string_view name);
void ForgetFormFaults();
