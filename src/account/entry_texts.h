// The entries' texts (who was paid, what it was): kept beside each account file in a file
// of their own, Tavol1.TXT beside Tavol1.DAT, so that the account files keep their form.
// A text is tied to its entry by the entry's own content, which the sort on save and a
// reordering by hand leave as it is (docs/texts.md):
//   3:101 142750 -2.5500000000E+01 1 ACME HARDWARE
// the CheckNo with its length, the DayNumber, the amount as the account file writes it,
// the entry's place among the entries of the file with those same three (1 the first in
// the file), then the text, UTF-8, to the line's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "account/entries.h"
#include "platform/change_record_form.h"
#include "platform/function_ref.h"
#include "platform/io_codes.h"

// The most characters a text has when typed or taken from a bank: the register's column.
constexpr size_t EntryTextWidth = 30;

struct EntryTextKey {
    CheckNoText CheckNo;
    DayNumber Date = 0;
    std::string AmountText;  // the account file's 17 characters
    uint32_t Ordinal = 1;
    bool operator==(const EntryTextKey&) const = default;
};

struct EntryTextLine {
    EntryTextKey Key;
    std::string Text;  // UTF-8
};

// A texts file read: its lines in order, and the lines that are no text line of this form,
// which are kept as they are.
struct EntryTextsFile {
    std::vector<EntryTextLine> Lines;
    std::vector<std::string> Unreadable;
};

// "Tavol1.DAT" gives "Tavol1.TXT"; empty for a name that does not end in ".DAT".
std::string TextsNameFor(std::string_view accountName);
// Tavol1.TXT, Tavol3.TXT, or the texts of an archive.
bool IsTextsName(std::string_view name);

std::string EntryTextLineText(const EntryTextLine& line);
void ParseEntryTexts(std::string_view bytes, EntryTextsFile& file);
std::string FormatEntryTexts(const EntryTextsFile& file);
// A typed or bank text as a text of an entry: control characters and bytes that are no
// UTF-8 become blanks, the ends' blanks go, and it is cut to EntryTextWidth characters.
std::string CleanEntryText(std::string_view utf8);
// The entry's key without its ordinal.
EntryTextKey ContentKey(const CheckEntry& entry);

// The texts of the list the operation holds, on its entries, and the lines of its file
// that found no entry there. Releasing the list forgets them.
//
// Places the texts of the texts file beside accountName on the list from head (as a load
// leaves it: the last entry of the file at the head). IoOk, or the code of why the texts
// file is there and cannot be read; that file is then protected, as the account would be.
IoCode PlaceTexts(const std::string& accountName, CheckEntry* head);
// The entry's text; empty when it has none.
const std::string& TextOf(const CheckEntry* entry);
bool HasText(const CheckEntry* entry);
void SetTextOf(const CheckEntry* entry, std::string_view utf8);
// Every text of the list, in no order.
void EachText(FunctionRef<void(const CheckEntry*, const std::string&)> visit);
// The entry is going: its text goes with it.
void DropTextOf(const CheckEntry* entry);
void ForgetTexts();
// Takes the entries whose Flag is set out of the list from EntryListHead and releases them
// with their texts: before a sort, which would leave each Flag at its place.
void ReleaseFlaggedEntries();
// The sort moves entries' contents between places: the texts follow their entries.
// False, with the list as it was, when there is no memory for the sort.
bool SortKeepingTexts(CheckEntry* head);

// The (number, day) pairs that have a text: a bit for each first, so that most entries of
// a long account are passed over without a lookup.
class QuickTextKeys {
public:
    // The pair as one number.
    static uint64_t KeyOf(const CheckNoText& checkNo, DayNumber date) {
        return checkNo.Key() ^ (uint64_t(uint32_t(date)) * 0x9e3779b97f4a7c15ull);
    }
    void Add(uint64_t key);
    bool MayHave(uint64_t key) const {
        size_t bit = BitOf(key);
        return (Bits[bit / 64] >> (bit % 64) & 1) != 0 && Keys.count(key) != 0;
    }
    bool Empty() const { return Keys.empty(); }

private:
    static constexpr int BitsShift = 48;  // 65536 bits
    std::vector<uint64_t> Bits = std::vector<uint64_t>(size_t(1) << (64 - BitsShift - 6));
    std::unordered_set<uint64_t> Keys;
    static size_t BitOf(uint64_t key) { return size_t((key ^ key >> 29) * 0xbf58476d1ce4e5b9ull >> BitsShift); }
};

// PlaceTexts for a reading that makes the list itself: the texts file read first, each
// entry offered as it goes onto the list, in file order, then the texts placed. Only the
// entries that may have a text are kept in the meantime.
class TextsPlacing {
public:
    // The list's texts forgotten and the texts file beside accountName read: PlaceTexts'
    // answer.
    IoCode Open(const std::string& accountName);
    // Whether Offer would keep the entry: safe on any thread while nothing is offered.
    bool Wants(const CheckEntry& entry) const {
        return !Quick.Empty() && Quick.MayHave(QuickTextKeys::KeyOf(entry.CheckNo, entry.Date));
    }
    void Offer(const CheckEntry& entry) {
        if (Wants(entry)) Offered.push_back(&entry);
    }
    // Every entry of the list from head as a load leaves it (the file's last at the head).
    void OfferList(const CheckEntry* head);
    // The texts on the entries offered, which are the whole list.
    void Place();

private:
    EntryTextsFile File;
    QuickTextKeys Quick;
    std::vector<const CheckEntry*> Offered;
};

// The texts of an account file read entry by entry, the entries handed to See in file
// order: for a reader that keeps no list (the check at start, the export).
class TextsInFileOrder {
public:
    // IoOk, IoFileNotFound when there is no texts file beside accountName (a path may come
    // before it), or the code of why it cannot be read.
    IoCode Open(const std::string& accountName);
    // The entry's text; null when it has none.
    const std::string* See(const CheckEntry& entry) {
        if (!Quick.MayHave(QuickTextKeys::KeyOf(entry.CheckNo, entry.Date))) return nullptr;
        return Look(entry);
    }
    // The entries seen so far forgotten: a reading starts over.
    void ForgetSeen();
    // The lines no entry took, so far, and the lines that are no text line.
    size_t Unplaced() const;
    // The lines no entry took, in the file's order.
    std::vector<const EntryTextLine*> UnplacedLines() const;
    size_t Unreadable() const { return UnreadableLines; }

private:
    std::vector<EntryTextLine> Lines;
    std::unordered_map<std::string, size_t> ByKey;
    std::unordered_map<std::string, uint32_t> Seen;
    QuickTextKeys Quick;
    std::vector<bool> Placed;
    size_t UnreadableLines = 0;
    const std::string* Look(const CheckEntry& entry);
};

// For a save of accountName from the list at head, of the entries whose Flag is flag: the
// texts file that goes with it, written under a temporary name and added to steps as a
// step of the same change (none when the file on disk already is what it would be). The
// texts file of the placed file keeps its unplaced lines; another keeps all it held.
// IoOk, or the code of a failure (nothing is then left behind).
IoCode AddTextsStep(const std::string& accountName, const CheckEntry* head, uint8_t flag,
                    std::vector<ChangeStep>& steps);
// Removes the temporary files of the texts steps (AddTextsStep's alone) of a change
// that is given up.
void DropTextsSteps(const std::vector<ChangeStep>& steps);
