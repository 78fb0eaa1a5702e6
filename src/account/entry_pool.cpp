// The entry pool: entries of one list in large blocks, handed back to the system whole
// when the last entry goes, so that a long account leaves nothing behind it.
#include "account/entry_pool.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "account/entries.h"
#include "platform/memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define POOL_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define POOL_POISON(at, size) ((void)(at), (void)(size))
#define POOL_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

std::vector<char*> EntryPoolBlocks;

namespace {

// The entry pool: blocks of huge-page size filled in order, a free list for entries
// released one by one, and every block handed back once no entry is left. Slots are
// numbered in the order they were first handed out.
constexpr size_t PoolBlockBytes = EntryPoolBlockBytes;
constexpr size_t EntriesPerBlock = EntriesPerPoolBlock;
static_assert(sizeof(CheckEntry) == EntrySlotBytes);

struct EntryPool {
    std::vector<char*>& Blocks = EntryPoolBlocks;
    size_t SlotsUsed = 0;
    size_t Live = 0;
    void* FreeList = nullptr;
};
EntryPool Pool;

void* PoolSlot(size_t slot) {
    return Pool.Blocks[slot / EntriesPerBlock] + slot % EntriesPerBlock * sizeof(CheckEntry);
}

}  // namespace

void* TakeEntryMemory() {
    void* entry;
    if (Pool.FreeList != nullptr) {
        entry = Pool.FreeList;
        POOL_UNPOISON(entry, sizeof(CheckEntry));
        Pool.FreeList = *static_cast<void**>(entry);
    } else {
        if (Pool.SlotsUsed == Pool.Blocks.size() * EntriesPerBlock) {
            // The first block stays in small pages: most accounts fit in part of it.
            void* block = MapBlock(PoolBlockBytes, !Pool.Blocks.empty());
            if (block == nullptr) return nullptr;
            Pool.Blocks.push_back(static_cast<char*>(block));
            POOL_POISON(block, PoolBlockBytes);
        }
        entry = PoolSlot(Pool.SlotsUsed++);
        POOL_UNPOISON(entry, sizeof(CheckEntry));
    }
    ++Pool.Live;
    return entry;
}

bool TakeEntryRun(size_t count, uint32_t& first) {
    if (count > UINT32_MAX - Pool.SlotsUsed) return false;
    size_t blocksHad = Pool.Blocks.size();
    while (Pool.SlotsUsed + count > Pool.Blocks.size() * EntriesPerBlock) {
        // A block the run fills takes large pages; one it only begins stays in small pages,
        // of which it takes only what it uses.
        bool filled = Pool.SlotsUsed + count >= (Pool.Blocks.size() + 1) * EntriesPerBlock;
        void* block = MapBlock(PoolBlockBytes, !Pool.Blocks.empty() && filled);
        bool kept = false;
        if (block != nullptr) {
            try {
                Pool.Blocks.push_back(static_cast<char*>(block));
                kept = true;
            } catch (const std::bad_alloc&) {
                UnmapBlock(block, PoolBlockBytes);
            }
        }
        // Nothing taken: the blocks mapped for the run go back.
        if (!kept) {
            while (Pool.Blocks.size() > blocksHad) {
                UnmapBlock(Pool.Blocks.back(), PoolBlockBytes);
                Pool.Blocks.pop_back();
            }
            return false;
        }
        POOL_POISON(block, PoolBlockBytes);
    }
    first = uint32_t(Pool.SlotsUsed);
    for (size_t slot = Pool.SlotsUsed; slot < Pool.SlotsUsed + count;) {
        size_t inBlock = std::min(Pool.SlotsUsed + count - slot, EntriesPerBlock - slot % EntriesPerBlock);
        POOL_UNPOISON(PoolSlot(slot), inBlock * sizeof(CheckEntry));
        slot += inBlock;
    }
    Pool.SlotsUsed += count;
    Pool.Live += count;
    return true;
}

namespace {
// Every block handed back, whatever is in them.
void EmptyPool() {
    for (char* block : Pool.Blocks) {
        POOL_UNPOISON(block, PoolBlockBytes);
        UnmapBlock(block, PoolBlockBytes);
    }
    Pool.Blocks.clear();
    Pool.SlotsUsed = 0;
    Pool.Live = 0;
    Pool.FreeList = nullptr;
}

}  // namespace

void GiveEntryMemory(void* entry) {
    *static_cast<void**>(entry) = Pool.FreeList;
    Pool.FreeList = entry;
    POOL_POISON(entry, sizeof(CheckEntry));
    if (--Pool.Live != 0) return;
    EmptyPool();
    // What the operation used besides (its file buffers, the sort's arrays) goes back too.
    ReturnFreeMemory();
}

void GiveEntryRun(uint32_t first, size_t count) {
    for (size_t slot = first; slot < first + count; ++slot) GiveEntryMemory(PoolSlot(slot));
}

uint32_t EntrySlotOf(const void* entry) {
    // Entries are mostly asked for in the order they were handed out: the block of the
    // last one asked is tried first.
    static size_t lastBlock = 0;
    const char* at = static_cast<const char*>(entry);
    auto within = [at](size_t block) {
        return block < Pool.Blocks.size() && at >= Pool.Blocks[block] &&
               at < Pool.Blocks[block] + PoolBlockBytes;
    };
    if (!within(lastBlock))
        for (lastBlock = 0; lastBlock < Pool.Blocks.size() && !within(lastBlock); ++lastBlock) {
        }
    size_t offset = size_t(at - Pool.Blocks[lastBlock]) / sizeof(CheckEntry);
    return uint32_t(lastBlock * EntriesPerBlock + offset);
}
