// Large blocks of memory straight from the system, so that a long list gives its memory
// back to the system when it is released.
#pragma once

#include <cstddef>

// A zeroed block of the given size, aligned to it (a power of two); nullptr when none.
// Large pages make fewer page faults for a long list, but cost a short one its zeroing.
void* MapBlock(size_t bytes, bool largePages);
void UnmapBlock(void* block, size_t bytes);
// Hands freed heap memory back to the system.
void ReturnFreeMemory();
