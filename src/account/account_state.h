// The account layer's state of the run: the operation's list and the result of opening the
// current account file, in one record, so that a fresh run starts from a fresh record.
#pragma once

#include <cstdint>

struct CheckEntry;

struct AccountStateRecord {
    CheckEntry* EntryListHead = nullptr;
    CheckEntry* CurrentEntry = nullptr;
    int16_t AccountOpenResult = 0;
};
extern AccountStateRecord AccountState;
