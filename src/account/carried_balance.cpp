// Which entry of an account file carries the balance of the period before it.
#include "account/carried_balance.h"

// The list runs from the last entry read to the first, so among equal dates the one met
// last is the first in the file.

const CheckEntry* CarriedForwardEntry(const CheckEntry* head) {
    const CheckEntry* found = nullptr;
    for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next) {
        if (entry->CheckNo == BalanceCode && (found == nullptr || entry->Date <= found->Date)) {
            found = entry;
        }
    }
    return found;
}
