// An array that lives a short while, for a step over a long list: a small one from the
// heap, a large one in large pages of its own, handed back to the system whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "platform/memory.h"

template <class T>
class ScratchArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "its memory is used as it comes");

public:
    // Empty (false) when there is no memory for it.
    // filledAtOnce: several threads fill it (see MapArea).
    explicit ScratchArray(size_t count, bool filledAtOnce = false) : Count(count) {
        if (count > SIZE_MAX / sizeof(T)) return;
        Large = count * sizeof(T) >= LargeBytes;
        Items = static_cast<T*>(Large ? MapArea(count * sizeof(T), !filledAtOnce)
                                      : ::operator new(count * sizeof(T) + 1, std::nothrow));
    }
    ~ScratchArray() { Release(); }
    ScratchArray(ScratchArray&& other) noexcept : Items(other.Items), Count(other.Count), Large(other.Large) {
        other.Items = nullptr;
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    ScratchArray& operator=(ScratchArray&&) = delete;

    explicit operator bool() const { return Items != nullptr; }
    T& operator[](size_t i) { return Items[i]; }
    const T& operator[](size_t i) const { return Items[i]; }
    T* get() { return Items; }
    void Release() {
        if (Items == nullptr) return;
        if (Large)
            UnmapArea(Items, Count * sizeof(T));
        else
            ::operator delete(Items);
        Items = nullptr;
    }

private:
    // Below this the heap is quicker than a mapping of its own.
    static constexpr size_t LargeBytes = size_t(1) << 20;
    T* Items = nullptr;
    size_t Count;
    bool Large = false;
};
