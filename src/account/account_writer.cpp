// Writing the entry list to the account files, tail first.
#include "account/account_writer.h"

#include <string_view>

#include "account/account_files.h"
#include "account/account_form.h"
#include "account/scratch_array.h"
#include "platform/text_channel.h"

namespace {
// One write per entry: the three lines side by side.
void WriteOne(TextChannel& channel, const CheckEntry& entry, bool& readsBack) {
    char lines[LongestEntryText];
    channel.Write(std::string_view(lines, PutEntryText(entry, lines, readsBack)));
}

// Reverses the chain from first to the tail; returns the new first entry, and counts.
// Each entry is shown to visit, when there is one, on the way.
CheckEntry* ReverseChain(CheckEntry* first, size_t& count,
                         const FunctionRef<void(const CheckEntry&)>* visit = nullptr) {
    CheckEntry* reversed = nullptr;
    count = 0;
    while (first != nullptr) {
        if (visit != nullptr) (*visit)(*first);
        CheckEntry* next = first->Next;
        first->Next = reversed;
        reversed = first;
        first = next;
        ++count;
    }
    return reversed;
}

// Entries put side by side in a room of their own and handed to the channel in long
// writes; one at a time when there is no room.
class EntryWriter {
public:
    EntryWriter(TextChannel& channel, size_t entries)
        : Channel(channel),
          Capacity((entries < MostEntries ? entries : MostEntries) * LongestEntryText),
          Room(Capacity) {}
    ~EntryWriter() { Flush(); }
    EntryWriter(const EntryWriter&) = delete;
    EntryWriter& operator=(const EntryWriter&) = delete;

    void Put(const CheckEntry& entry) {
        if (!Room || Capacity < LongestEntryText) {
            WriteOne(Channel, entry, ReadsBack);
            return;
        }
        if (Capacity - Filled < LongestEntryText) Flush();
        Filled += PutEntryText(entry, Room.get() + Filled, ReadsBack);
    }
    // Every entry put reads back as it was: see PutEntryText.
    bool ReadsBack = true;
    void Flush() {
        if (Filled != 0) Channel.Write(std::string_view(Room.get(), Filled));
        Filled = 0;
    }

private:
    // About 256 kB: few writes, and the room stays in the cache while it fills.
    static constexpr size_t MostEntries = 256 * 1024 / LongestEntryText;
    TextChannel& Channel;
    size_t Capacity;
    ScratchArray<char> Room;
    size_t Filled = 0;
};
}  // namespace

void WriteEntry(TextChannel& channel, const CheckEntry& entry) {
    bool readsBack = true;
    WriteOne(channel, entry, readsBack);
}

bool SaveEntries(CheckEntry* first) {
    return SaveEntries(first, [](const CheckEntry&) {});
}

bool SaveEntries(CheckEntry* first, FunctionRef<void(const CheckEntry&)> headFirst) {
    // Reversing the chain for the walk and back again writes the tail first with no
    // recursion and no memory, whatever the length of the list.
    size_t count;
    bool readsBack = false;
    CheckEntry* tail = ReverseChain(first, count, &headFirst);
    {
        // What goes to the null device is never formatted.
        bool toFirst = !AccountFile.Discards(), toSecond = !SecondFile.Discards();
        EntryWriter cleared(AccountFile, toFirst ? count : 0), uncleared(SecondFile, toSecond ? count : 0);
        for (const CheckEntry* entry = tail; entry != nullptr; entry = entry->Next) {
            if (entry->Flag == 0 ? toFirst : toSecond) (entry->Flag == 0 ? cleared : uncleared).Put(*entry);
        }
        readsBack = toFirst && cleared.ReadsBack;
    }
    ReverseChain(tail, count);
    return readsBack;
}
