// Writing the entry list to the account files.
#pragma once

#include "account/entries.h"
#include "platform/files.h"

// Writes from the given entry to the tail, tail first: Flag 0 to AccountFile, other to
// SecondFile. The caller has bound and created the channels and closes them after.
void SaveEntries(CheckEntry* first);
// One entry in the three-line form.
void WriteEntry(TextChannel& channel, const CheckEntry& entry);
