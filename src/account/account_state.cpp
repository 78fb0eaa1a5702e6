// The account layer's state of the run, and the names every operation knows its fields by.
#include "account/account_state.h"

#include "account/account_files.h"
#include "account/entries.h"

AccountStateRecord AccountState;

CheckEntry*& EntryListHead = AccountState.EntryListHead;
CheckEntry*& CurrentEntry = AccountState.CurrentEntry;
int16_t& AccountOpenResult = AccountState.AccountOpenResult;
