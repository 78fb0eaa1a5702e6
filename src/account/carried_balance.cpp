// Which entry of an account file carries the balance of the period before it.
#include "account/carried_balance.h"

const CheckEntry* CarriedForwardEntry(const CheckEntry* head) {
    const CheckEntry* found = nullptr;
    for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next) {
        if (entry->CheckNo == BalanceCode && (found == nullptr || entry->Date < found->Date)) {
            found = entry;
        }
    }
    return found;
}
