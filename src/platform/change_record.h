// The record through which a change of several files lands whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/change_record_form.h"
#include "platform/change_record_names.h"
#include "platform/io_codes.h"

// What a change came to: Code IoOk when it landed whole, else the failure's code; then Stuck
// false when nothing changed (the change's temporary files are gone), or true when it
// stopped part-way: the record stays for the next start to finish, and every file the
// change names is protected for the rest of the run.
struct ChangeOutcome {
    IoCode Code = IoOk;
    bool Stuck = false;
};
// Carries out the change.
ChangeOutcome CarryOutChange(const ChangeRecordNames& names,
                             const std::vector<ChangeStep>& steps);

// What the start made of a recorded change: Code IoOk when there was none or it is done;
// else the record stays, every file it names is protected, Code is the failure's
// (IoUntrusted for a record that cannot be trusted, IoChangedSince for a file that is not
// as recorded), and Reason says what stopped it in a few words.
struct RecordedChangeOutcome {
    IoCode Code = IoOk;
    std::string Reason;
};
// At start, under the lock: a recorded change is carried out to its end, each step only
// once every file it touches is as the record says.
RecordedChangeOutcome FinishRecordedChange(const ChangeRecordNames& names);
// At start, after FinishRecordedChange: removes the temporary files that killed saves
// left in the account directory (none while a record still needs them).
void RemoveStaleTemporaries(const ChangeRecordNames& names);

// A file as it is now, by the name given (a link is not followed): IoOk with file filled
// (Present false when there is no such name), or the code of why it cannot be told
// (IoNotAFile for anything but a regular file).
IoCode ObserveFile(const std::string& name, RecordedFile& file);
