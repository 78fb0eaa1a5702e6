// The entry record's list: making, linking and releasing entries, and the numeric value
// of a check number.
#include "account/entries.h"

#include <memory>
#include <new>

#include "account/entry_pool.h"
#include "account/entry_texts.h"

// With 8-byte pointers the amount and both links take 24 bytes, the date 4, the CheckNo 6 and the
// flag 1: 35, padded to 40 for alignment.
static_assert(sizeof(CheckEntry) == 40, "an entry is one 40-byte record");

void* CheckEntry::operator new(size_t, const std::nothrow_t&) noexcept {
    return TakeEntryMemory();
}

void* CheckEntry::operator new(size_t size) {
    void* entry = operator new(size, std::nothrow);
    if (entry == nullptr) throw std::bad_alloc();
    return entry;
}

void CheckEntry::operator delete(void* entry) noexcept {
    if (entry != nullptr) GiveEntryMemory(entry);
}

CheckEntry* NewEntry() {
    // The noexcept operator new may return null; the constructor is then skipped and the
    // expression gives null.
    CheckEntry* entry = new (std::nothrow) CheckEntry;
    if (entry != nullptr) CurrentEntry = entry;
    return entry;
}

void PushEntry(CheckEntry* entry) {
    // The old head must be linked before EntryListHead is overwritten, or the rest of the list is
    // lost.
    entry->Next = EntryListHead;
    EntryListHead = entry;
}

void ReleaseEntries(CheckEntry* first) {
    // Releasing the shared list leaves no link pointing at freed entries.
    if (first != nullptr && first == EntryListHead) {
        EntryListHead = nullptr;
        CurrentEntry = nullptr;
    }
    while (first != nullptr) {
        // Read before the delete, since the entry's Next is gone with it.
        CheckEntry* next = first->Next;
        delete first;
        first = next;
    }
}

void ReleaseList() {
    ForgetTexts();
    ReleaseEntries(EntryListHead);
    EntryListHead = nullptr;
    // For an empty list ReleaseEntries clears nothing, so a CurrentEntry that was never pushed is
    // reset here.
    CurrentEntry = nullptr;
}

long CountEntries(const CheckEntry* first) {
    long count = 0;
    for (; first != nullptr; first = first->Next) ++count;
    return count;
}

bool IntegerTextValue(std::string_view text, int32_t& value) {
    // CheckNumberValue ignores the result and relies on this zero when the parse fails.
    value = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t magnitude = 0;
    uint64_t limit;
    size_t digits = 0;
    if (i < text.size() && text[i] == '$') {
        ++i;
        limit = 0xFFFFFFFFu;
        for (; i < text.size(); ++i, ++digits) {
            char c = text[i];
            int digit;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else {
                return false;
            }
            magnitude = magnitude * 16 + uint64_t(digit);
            // Checked at each digit, so the 64-bit magnitude cannot wrap however long the text is.
            if (magnitude > limit) return false;
        }
    } else {
        // The negative side reaches one further: "-2147483648" passes, "2147483648" fails.
        limit = negative ? 2147483648u : 2147483647u;
        for (; i < text.size(); ++i, ++digits) {
            char c = text[i];
            if (c < '0' || c > '9') return false;
            magnitude = magnitude * 10 + uint64_t(c - '0');
            if (magnitude > limit) return false;
        }
    }
    // Rejects an empty text, blanks, a lone sign and a lone "$".
    if (digits == 0) return false;
    uint32_t bits = uint32_t(magnitude);
    // Negated unsigned, so that 2147483648 has no signed overflow; "$FFFFFFFF" without a sign
    // becomes -1.
    if (negative) bits = 0u - bits;
    value = int32_t(bits);
    return true;
}

bool CheckNoIsNumber(std::string_view text) {
    int32_t value;
    return IntegerTextValue(text, value);
}
