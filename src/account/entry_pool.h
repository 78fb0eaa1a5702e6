// The entry pool: where CheckEntry's memory comes from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Room for one entry; nullptr when there is no memory left.
void* TakeEntryMemory();
// Gives an entry's room back; the last one given back returns every block to the system.
void GiveEntryMemory(void* entry);
// Room for count entries at once, in the slots from first on, each made where EntryAtSlot
// finds it (the rooms of a slot run are not one array: blocks end within it). False when
// there is not the memory.
bool TakeEntryRun(size_t count, uint32_t& first);
// Gives a run's rooms back, none of them holding an entry given back already.
void GiveEntryRun(uint32_t first, size_t count);
// The pool's number for an entry's room, which stays while the entry lives: a table of
// entries can keep four bytes for each instead of a pointer.
uint32_t EntrySlotOf(const void* entry);

// The pool's blocks, for EntryAtSlot: read here, changed only by the pool.
extern std::vector<char*> EntryPoolBlocks;
inline constexpr size_t EntryPoolBlockBytes = size_t(2) << 20;
inline constexpr size_t EntrySlotBytes = 40;
inline constexpr size_t EntriesPerPoolBlock = EntryPoolBlockBytes / EntrySlotBytes;
inline void* EntryAtSlot(uint32_t slot) {
    return EntryPoolBlocks[slot / EntriesPerPoolBlock] + slot % EntriesPerPoolBlock * EntrySlotBytes;
}
