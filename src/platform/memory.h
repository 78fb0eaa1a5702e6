// Large blocks of memory straight from the system, so that a long list gives its memory
// back to the system when it is released.
#pragma once

#include <cstddef>

// A zeroed block of the given size, aligned to it (a power of two); nullptr when none.
// Large pages make fewer page faults for a long list, but cost a short one its zeroing.
void* MapBlock(size_t bytes, bool largePages);
void UnmapBlock(void* block, size_t bytes);
// A zeroed area of at least the given size for a large array that lives a short while:
// in large pages, so that filling it costs few page faults, unless several threads fill
// it at once, which small pages let them do without waiting on the system to find large
// ones. nullptr when none.
void* MapArea(size_t bytes, bool largePages = true);
void UnmapArea(void* area, size_t bytes);
// Hands freed heap memory back to the system.
void ReturnFreeMemory();
