// The entry record's list: making, linking and releasing entries, the numeric value of a
// check number, and the sort by check number that runs before adding saves.
#include "account/entries.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/screen.h"

CheckEntry* EntryListHead = nullptr;
CheckEntry* CurrentEntry = nullptr;

CheckEntry* NewEntry() {
    CheckEntry* entry = new (std::nothrow) CheckEntry;
    if (entry == nullptr) {
        // The list has no limit of its own; with no memory left the account on disk is
        // still whole, so end plainly and give the terminal back.
        IoResult();
        HandBackScreen();
        ConsoleWriteLine("Tavolin: no memory left for another entry; the account is unchanged");
        ActiveConsole().Exit(1);
    }
    CurrentEntry = entry;
    return entry;
}

void PushEntry(CheckEntry* entry) {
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
        CheckEntry* next = first->Next;
        delete first;
        first = next;
    }
}

long CountEntries(const CheckEntry* first) {
    long count = 0;
    for (; first != nullptr; first = first->Next) ++count;
    return count;
}

bool IntegerTextValue(std::string_view text, int32_t& value) {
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
            if (magnitude > limit) return false;
        }
    } else {
        limit = negative ? 2147483648u : 2147483647u;
        for (; i < text.size(); ++i, ++digits) {
            char c = text[i];
            if (c < '0' || c > '9') return false;
            magnitude = magnitude * 10 + uint64_t(c - '0');
            if (magnitude > limit) return false;
        }
    }
    if (digits == 0) return false;
    uint32_t bits = uint32_t(magnitude);
    if (negative) bits = 0u - bits;
    value = int32_t(bits);
    return true;
}

int32_t CheckNumberValue(const std::string& checkNo) {
    int32_t value;
    IntegerTextValue(checkNo, value);
    return value;
}

bool CheckNoIsNumber(const std::string& text) {
    int32_t value;
    return IntegerTextValue(text, value);
}

namespace {

// Adjacent exchanges, pass after pass; only used when there is no memory for the
// keys, since it needs none.
void SortByExchanges(CheckEntry* head, long count) {
    for (long pass = 0; pass < count; ++pass) {
        for (CheckEntry* a = head; a->Next != nullptr; a = a->Next) {
            CheckEntry* b = a->Next;
            if (CheckNumberValue(b->CheckNo) < CheckNumberValue(a->CheckNo)) {
                std::swap(a->CheckNo, b->CheckNo);
                std::swap(a->Date, b->Date);
                std::swap(a->Amount, b->Amount);
            }
        }
    }
}

// Key in the high half, list position in the low half: sorting these plain numbers
// gives the stable order the exchanges give, with no comparison of texts.
uint64_t OrderKey(const CheckEntry& entry, size_t position) {
    // The sign bit flipped, so that unsigned order is the numbers' order.
    uint64_t key = uint32_t(CheckNumberValue(entry.CheckNo)) ^ 0x80000000u;
    return key << 32 | position;
}

// An entry's contents packed beside its order, so that the sort and the copies back
// run through one small array in memory order instead of hopping between entries.
struct SortRecord {
    uint64_t Order;
    double Amount;
    DayNumber Date;
    uint8_t Length;
    char Text[CheckNoLength];
};

bool SortByRecords(CheckEntry* head, size_t n) {
    std::unique_ptr<SortRecord[]> records(new (std::nothrow) SortRecord[n]);
    if (!records) return false;
    size_t i = 0;
    for (CheckEntry* e = head; e != nullptr; e = e->Next, ++i) {
        if (e->CheckNo.size() > CheckNoLength) return false;
        SortRecord& r = records[i];
        r.Order = OrderKey(*e, i);
        r.Amount = e->Amount;
        r.Date = e->Date;
        r.Length = uint8_t(e->CheckNo.size());
        e->CheckNo.copy(r.Text, CheckNoLength);
    }
    std::sort(records.get(), records.get() + n,
              [](const SortRecord& a, const SortRecord& b) { return a.Order < b.Order; });
    i = 0;
    for (CheckEntry* e = head; e != nullptr; e = e->Next, ++i) {
        const SortRecord& r = records[i];
        e->CheckNo.assign(r.Text, r.Length);
        e->Date = r.Date;
        e->Amount = r.Amount;
    }
    return true;
}

struct Contents {
    std::string CheckNo;
    DayNumber Date;
    double Amount;
};

Contents TakeContents(CheckEntry& entry) {
    return Contents{std::move(entry.CheckNo), entry.Date, entry.Amount};
}

void PutContents(CheckEntry& entry, Contents&& contents) {
    entry.CheckNo = std::move(contents.CheckNo);
    entry.Date = contents.Date;
    entry.Amount = contents.Amount;
}

// For texts of any length: the contents move along the cycles of the sorted order.
bool SortByCycles(CheckEntry* head, size_t n) {
    std::unique_ptr<uint64_t[]> order(new (std::nothrow) uint64_t[n]);
    std::unique_ptr<CheckEntry*[]> at(new (std::nothrow) CheckEntry*[n]);
    if (!order || !at) return false;
    size_t i = 0;
    for (CheckEntry* e = head; e != nullptr; e = e->Next, ++i) {
        order[i] = OrderKey(*e, i);
        at[i] = e;
    }
    std::sort(order.get(), order.get() + n);

    // Position j receives the contents that stood at source(j); a finished position is
    // marked as its own source.
    auto source = [&](size_t j) { return size_t(order[j] & 0xFFFFFFFFu); };
    for (size_t start = 0; start < n; ++start) {
        size_t from = source(start);
        if (from == start) continue;
        Contents held = TakeContents(*at[start]);
        size_t j = start;
        while (from != start) {
            PutContents(*at[j], TakeContents(*at[from]));
            order[j] = j;
            j = from;
            from = source(j);
        }
        PutContents(*at[j], std::move(held));
        order[j] = j;
    }
    return true;
}

}  // namespace

void SortEntriesByCheckNumber(CheckEntry* head) {
    long count = CountEntries(head);
    if (count < 2) return;
    size_t n = size_t(count);
    if (uint64_t(count) <= 0xFFFFFFFFu && (SortByRecords(head, n) || SortByCycles(head, n))) return;
    SortByExchanges(head, count);
}

void SortByCheckNumber() {
    SetBackground(0);
    ClearTextWindow();
    MoveCursor(35, 10);
    SetForeground(0);
    SetBackground(4);
    ConsoleWriteLine(" W A I T ");
    MoveCursor(27, CursorRow());
    ConsoleWriteLine(" * *  Sorting checks  * * ");
    SetBackground(0);
    SortEntriesByCheckNumber(EntryListHead);
}
