// The record through which a change of several files lands whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/change_record_form.h"
#include "platform/change_record_names.h"

// Carries out the change. 0 when it landed whole. Otherwise the failure's code, and
// stuck false when nothing changed (the change's temporary files are gone), or stuck true
// when it stopped part-way: the record stays for the next start to finish, and every file
// the change names is protected for the rest of the run.
int CarryOutChange(const ChangeRecordNames& names, const std::vector<ChangeStep>& steps,
                   bool& stuck);

// At start, under the lock: a recorded change is carried out to its end, each step only
// once every file it touches is as the record says. 0 when there was none or it is done.
// Otherwise the record stays, every file it names is protected, and why says what stopped
// it in a few words (the record cannot be read, cannot be trusted, or a file is not as
// recorded); the code is that of the failure, IoUntrusted for a record that cannot be
// trusted, IoChangedSince for a file that is not as recorded.
int FinishRecordedChange(const ChangeRecordNames& names, std::string& why);
// At start, after FinishRecordedChange: removes the temporary files that killed saves
// left in the account directory (none while a record still needs them).
void RemoveStaleTemporaries(const ChangeRecordNames& names);

// A file as it is now, by the name given (a link is not followed): 0 with file filled
// (Present false when there is no such name), or the code of why it cannot be told
// (IoNotAFile for anything but a regular file).
int ObserveFile(const std::string& name, RecordedFile& file);
