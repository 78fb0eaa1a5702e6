// Writing the entry list to the account files.
#pragma once

#include "account/entries.h"
#include "platform/function_ref.h"
#include "platform/text_channel.h"

// Writes from the given entry to the tail, tail first: Flag 0 to AccountFile, other to
// SecondFile. The caller has bound and created the channels and closes them after.
// True when what went to AccountFile reads back as exactly those entries, each in the
// writer's layout (see PutEntryText), so that their sums need not be read back from it.
bool SaveEntries(CheckEntry* first);
// The same, showing each entry to headFirst from the given one to the tail, on the walk
// that goes before the writing.
bool SaveEntries(CheckEntry* first, FunctionRef<void(const CheckEntry&)> headFirst);
// One entry in the three-line form.
void WriteEntry(TextChannel& channel, const CheckEntry& entry);
