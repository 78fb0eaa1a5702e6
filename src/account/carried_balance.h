// Which entry of an account file carries the balance of the period before it.
#pragma once

#include "account/entries.h"

// The earliest-dated BAL entry of the list from head (the first in the file among equal
// dates); null when the list has none. Archiving writes it first, but a hand-edited file
// may not, so the export and the statement's matching both ask here.
const CheckEntry* CarriedForwardEntry(const CheckEntry* head);
