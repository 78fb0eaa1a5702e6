// Blocks mapped from the system for the entry pool, and the heap's trimming.
#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstddef>

void* MapBlock(size_t bytes, bool largePages) {
    // Twice the size, then the unaligned ends cut off: huge pages need the alignment.
    size_t span = bytes * 2;
    void* area = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(area);
    uintptr_t aligned = (start + bytes - 1) & ~uintptr_t(bytes - 1);
    if (aligned > start) ::munmap(area, aligned - start);
    uintptr_t end = start + span;
    if (end > aligned + bytes) ::munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
    void* block = reinterpret_cast<void*>(aligned);
    // A kernel without large pages ignores the advice.
    if (largePages) ::madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void UnmapBlock(void* block, size_t bytes) {
    if (block != nullptr) ::munmap(block, bytes);
}

namespace {
constexpr size_t LargePage = size_t(2) << 20;
size_t AreaSpan(size_t bytes) {
    return (bytes + LargePage - 1) & ~(LargePage - 1);
}
}  // namespace

void* MapArea(size_t bytes, bool largePages) {
    if (bytes == 0 || bytes > SIZE_MAX - 2 * LargePage) return nullptr;
    size_t span = AreaSpan(bytes);
    // Aligned to a large page, so that every page of it can be one.
    void* area = ::mmap(nullptr, span + LargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(area);
    uintptr_t aligned = (start + LargePage - 1) & ~uintptr_t(LargePage - 1);
    if (aligned > start) ::munmap(area, aligned - start);
    uintptr_t end = start + span + LargePage;
    if (end > aligned + span) ::munmap(reinterpret_cast<void*>(aligned + span), end - aligned - span);
    if (largePages) ::madvise(reinterpret_cast<void*>(aligned), span, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void UnmapArea(void* area, size_t bytes) {
    if (area != nullptr) ::munmap(area, AreaSpan(bytes));
}

void ReturnFreeMemory() {
    ::malloc_trim(0);
}
