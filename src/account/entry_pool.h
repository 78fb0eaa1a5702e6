// The entry pool: where CheckEntry's memory comes from.
#pragma once

// Room for one entry; nullptr when there is no memory left.
void* TakeEntryMemory();
// Gives an entry's room back; the last one given back returns every block to the system.
void GiveEntryMemory(void* entry);
