// Writing the entry list to the account files, tail first.
#include "account/account_writer.h"

#include <string_view>

#include "account/account_files.h"
#include "account/account_form.h"

namespace {
// Reverses the chain from first to the tail; returns the new first entry.
CheckEntry* ReverseChain(CheckEntry* first) {
    CheckEntry* reversed = nullptr;
    while (first != nullptr) {
        CheckEntry* next = first->Next;
        first->Next = reversed;
        reversed = first;
        first = next;
    }
    return reversed;
}
}  // namespace

void WriteEntry(TextChannel& channel, const CheckEntry& entry) {
    // One write per entry: the three lines side by side.
    char lines[LongestEntryText];
    channel.Write(std::string_view(lines, PutEntryText(entry, lines)));
}

void SaveEntries(CheckEntry* first) {
    // What goes to the null device is never formatted.
    bool toFirst = !AccountFile.Discards(), toSecond = !SecondFile.Discards();
    // Reversing the chain for the walk and back again writes the tail first with no
    // recursion and no memory, whatever the length of the list.
    CheckEntry* tail = ReverseChain(first);
    for (const CheckEntry* entry = tail; entry != nullptr; entry = entry->Next) {
        if (entry->Flag == 0 ? toFirst : toSecond)
            WriteEntry(entry->Flag == 0 ? AccountFile : SecondFile, *entry);
    }
    ReverseChain(tail);
}
