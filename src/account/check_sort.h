// The sort by check number that runs before adding saves.
#pragma once

#include "account/entries.h"

// Sorts the list from head in place by CheckNumberValue, ascending and stable: the
// contents move, each position keeps its Flag, Prev and Next. False, with the list as
// it was, when there is no memory for the sort's tables.
bool SortEntriesByCheckNumber(CheckEntry* head);
