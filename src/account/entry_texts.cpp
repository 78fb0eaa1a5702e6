// The entries' texts: the texts file's form, the placing of its lines on a loaded list,
// and the file that goes with each save.
#include "account/entry_texts.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "account/account_form.h"
#include "account/account_names.h"
#include "account/amount_file_text.h"
#include "account/check_sort.h"
#include "account/record_reader.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/text_channel.h"
#include "platform/whole_file.h"

namespace {
// An account file and its texts file share a name up to the suffix. TextsNameFor and IsTextsName
// compare these exactly, so a name ending in lower case matches neither.
constexpr std::string_view DataSuffix = ".DAT";
constexpr std::string_view TextsSuffix = ".TXT";
// Far more than the texts of millions of entries.
constexpr size_t MostTextsBytes = size_t(1) << 30;

// What is known of the texts of the one loaded list. Texts goes by an entry's address, so an entry
// must leave it before its memory is given back, or a later entry at that address would take over
// its text. Unplaced and Unreadable hold the lines no entry took, so that a save can write them
// back.
struct ListState {
    std::string PlacedFile;  // the texts file whose lines were placed on the list
    std::unordered_map<const CheckEntry*, std::string> Texts;
    std::vector<EntryTextLine> Unplaced;
    std::vector<std::string> Unreadable;
};
ListState State;

// TextOf returns a reference, and this gives it an empty text that outlives the call.
const std::string NoText;

// The NUL ends the check number, so that number 1 on day 23 and number 12 on day 3 do not run
// together into one key.
std::string BaseKeyText(const EntryTextKey& key) {
    std::string text(key.CheckNo.View());
    text += '\0';
    text += std::to_string(key.Date);
    text += key.AmountText;
    return text;
}

// The ordinal tells apart entries alike in number, day and amount: two such entries have the same
// base key, followed by 1 and 2.
std::string FullKeyText(const EntryTextKey& key) {
    return BaseKeyText(key) + ' ' + std::to_string(key.Ordinal);
}

// Reads what EntryTextLineText writes. On false, out may be half filled and must not be used;
// ParseEntryTexts then keeps the raw line instead.
bool ParseLine(std::string_view line, EntryTextLine& out) {
    RecordReader in{line};
    uint64_t ordinal = 0;
    double amount = 0;
    if (!in.Counted(out.Key.CheckNo) || !in.Char(' ') || !in.Day(out.Key.Date) ||
        !in.Char(' '))
        return false;
    // Taken before in.Amount moves past these characters, for the comparison that follows.
    out.Key.AmountText = std::string(line.substr(in.At, AmountFileWidth));
    // Only the writer's own text of its amount finds the entry again.
    if (!in.Amount(amount) || AmountFileText(amount) != out.Key.AmountText) return false;
    // Ordinals count from 1, so a line with 0 could never find an entry.
    if (!in.Char(' ') || !in.Number(ordinal, 9) || ordinal == 0) return false;
    out.Key.Ordinal = uint32_t(ordinal);
    // A line that ends after its ordinal is a valid one with an empty text, which is how an empty
    // text is written.
    if (in.At == line.size()) {
        out.Text.clear();
        return true;
    }
    if (!in.Char(' ')) return false;
    out.Text = std::string(line.substr(in.At));
    // A CR in it would not be written back as it was read.
    return out.Text.find('\r') == std::string::npos;
}

// IoOk with the texts file in file, IoFileNotFound when there is none, or the code of why
// it cannot be read.
IoCode ReadTexts(const std::string& name, EntryTextsFile& file) {
    file = EntryTextsFile{};
    std::string bytes;
    IoCode code = ReadWholeFile(name, MostTextsBytes, bytes);
    if (code == IoOk) ParseEntryTexts(bytes, file);
    return code;
}

// Each entry whose Flag is flag (any entry when flag is above 1) and whose number and day
// quick holds, from the head, with its ordinal among the entries of the file with the same
// base key (1 the first in the file, so the last from the head). One walk of the list
// finds them; the few it finds are walked again.
template <class Visit>
void EachWithOrdinal(const CheckEntry* head, unsigned flag,
                     const QuickTextKeys& quick, Visit visit) {
    std::vector<std::pair<const CheckEntry*, EntryTextKey>> found;
    // The quick keys go by number and day, both part of the base key, so entries with the same
    // base key pass or fail together and the totals stay right. The flag is tested here too, so
    // that ordinals count only the entries of the file in question.
    for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next)
        if ((flag > 1 || entry->Flag == flag) && quick.MayHave(QuickTextKeys::KeyOf(entry->CheckNo, entry->Date)))
            found.emplace_back(entry, ContentKey(*entry));
    std::unordered_map<std::string, uint32_t> totals, seen;
    for (const auto& [entry, key] : found) ++totals[BaseKeyText(key)];
    for (auto& [entry, key] : found) {
        std::string base = BaseKeyText(key);
        // The walk starts at the file's last entry, so ordinals run down: of three alike entries
        // the first one met gets 3 - 0 = 3, the next 3 - 1 = 2, and the file's first gets 1.
        key.Ordinal = totals[base] - seen[base]++;
        visit(entry, key);
    }
}

// The lines of the list's texts for a file of the entries whose Flag is flag, in the
// file's order.
std::vector<EntryTextLine> PlacedLines(const CheckEntry* head, unsigned flag) {
    std::vector<EntryTextLine> lines;
    if (State.Texts.empty()) return lines;
    QuickTextKeys quick;
    for (const auto& [entry, text] : State.Texts) quick.Add(QuickTextKeys::KeyOf(entry->CheckNo, entry->Date));
    EachWithOrdinal(head, flag, quick, [&](const CheckEntry* entry, const EntryTextKey& key) {
        auto found = State.Texts.find(entry);
        // An entry without a text also comes here when it shares its number and day with one that
        // has a text. It gets no line, but it has been counted in the ordinals.
        if (found != State.Texts.end()) lines.push_back(EntryTextLine{key, found->second});
    });
    std::reverse(lines.begin(), lines.end());
    return lines;
}
}  // namespace

// Marks the key's bit in an array of 64-bit words, bit 70 being bit 6 of word 1, and keeps the key
// itself as well, because different keys can fall on the same bit.
void QuickTextKeys::Add(uint64_t key) {
    size_t bit = BitOf(key);
    Bits[bit / 64] |= uint64_t(1) << (bit % 64);
    Keys.insert(key);
}

// An empty result means the account has no texts file. A name that is nothing but the suffix gives
// that too.
std::string TextsNameFor(std::string_view accountName) {
    if (accountName.size() <= DataSuffix.size() ||
        accountName.substr(accountName.size() - DataSuffix.size()) != DataSuffix)
        return {};
    return std::string(accountName.substr(0, accountName.size() - DataSuffix.size())) +
           std::string(TextsSuffix);
}

bool IsTextsName(std::string_view name) {
    if (name.size() <= TextsSuffix.size() ||
        name.substr(name.size() - TextsSuffix.size()) != TextsSuffix)
        return false;
    std::string data(name.substr(0, name.size() - TextsSuffix.size()));
    data += DataSuffix;
    return data == CurrentAccountName || data == UnclearedName || IsArchiveName(data);
}

// The ordinal is left for the caller to count, since it depends on the other entries. The amount
// is kept as file text, so that keys compare as the texts file writes them.
EntryTextKey ContentKey(const CheckEntry& entry) {
    EntryTextKey key;
    key.CheckNo = entry.CheckNo;
    key.Date = entry.Date;
    key.AmountText = AmountFileText(entry.Amount);
    return key;
}

// The length before the check number, as in 3:101, lets a reader know where the number ends even
// if it holds a space.
std::string EntryTextLineText(const EntryTextLine& line) {
    std::string text = std::to_string(line.Key.CheckNo.size()) + ":";
    text += line.Key.CheckNo.View();
    text += ' ' + std::to_string(line.Key.Date) + ' ' + line.Key.AmountText + ' ' +
            std::to_string(line.Key.Ordinal);
    if (!line.Text.empty()) text += ' ' + line.Text;
    return text;
}

void ParseEntryTexts(std::string_view bytes, EntryTextsFile& file) {
    file = EntryTextsFile{};
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        // A last line without LF runs to the end of the bytes; the next start then lies past the
        // end and stops the loop.
        if (end == std::string_view::npos) end = bytes.size();
        // raw keeps the CR that line may lose, so an unreadable line is written back as it came.
        std::string_view raw = bytes.substr(at, end - at), line = raw;
        at = end + 1;
        // A CR before the LF, as an editor of another system may leave it.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        EntryTextLine parsed;
        if (ParseLine(line, parsed))
            file.Lines.push_back(std::move(parsed));
        else
            file.Unreadable.emplace_back(raw);
    }
}

// Unreadable lines go after all the others, wherever they stood before. With no lines at all the
// result is empty, which AddTextsStep takes to mean that no file is needed.
std::string FormatEntryTexts(const EntryTextsFile& file) {
    std::string bytes;
    for (const EntryTextLine& line : file.Lines) bytes += EntryTextLineText(line) + '\n';
    for (const std::string& line : file.Unreadable) bytes += line + '\n';
    return bytes;
}

// Makes a text fit for one line of the file: control characters, line breaks among them, and
// malformed bytes become spaces, and the ends are trimmed. The width is counted in characters
// before trimming, so leading spaces use it up too.
std::string CleanEntryText(std::string_view utf8) {
    std::string out;
    size_t characters = 0;
    for (size_t at = 0; at < utf8.size() && characters < EntryTextWidth;) {
        char32_t c = 0;
        size_t length = Utf8CharAt(utf8, at, c);
        if (length == 0 || c < 32 || c == 127 || (c >= 0x80 && c < 0xa0)) {
            out += ' ';
            // A malformed sequence has length 0; stepping over one byte keeps the loop moving.
            at += length == 0 ? 1 : length;
        } else {
            out.append(utf8.substr(at, length));
            at += length;
        }
        ++characters;
    }
    size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    size_t last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

IoCode TextsPlacing::Open(const std::string& accountName) {
    *this = TextsPlacing{};
    // This resets the whole State, so it must come before PlacedFile is set.
    ForgetTexts();
    State.PlacedFile = TextsNameFor(accountName);
    if (State.PlacedFile.empty()) return IoOk;
    IoCode code = ReadTexts(State.PlacedFile, File);
    // PlacedFile stays set though there is no file yet, so a later save under that name counts as
    // this list's own.
    if (code == IoFileNotFound) return IoOk;
    if (code != IoOk) {
        // AddTextsStep asks for this protection before it writes, so texts that could not be read
        // are not replaced by a file lacking them.
        ProtectFile(State.PlacedFile, code);
        return code;
    }
    State.Unreadable = std::move(File.Unreadable);
    for (const EntryTextLine& line : File.Lines) Quick.Add(QuickTextKeys::KeyOf(line.Key.CheckNo, line.Key.Date));
    return IoOk;
}

// May be called more than once, adding to what was offered before. Only the entries of this call
// are turned round, so successive lists must come in file order for Place to count right.
void TextsPlacing::OfferList(const CheckEntry* head) {
    size_t from = Offered.size();
    for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next) Offer(*entry);
    // The list holds the file's last entry at its head.
    std::reverse(Offered.begin() + long(from), Offered.end());
}

void TextsPlacing::Place() {
    if (File.Lines.empty()) return;
    std::unordered_map<std::string, size_t> byKey;
    std::vector<bool> placed(File.Lines.size(), false);
    // A second line of the same key has no entry of its own: it stays unplaced.
    for (size_t i = 0; i < File.Lines.size(); ++i) byKey.emplace(FullKeyText(File.Lines[i].Key), i);
    std::unordered_map<std::string, uint32_t> seen;
    for (const CheckEntry* entry : Offered) {
        EntryTextKey key = ContentKey(*entry);
        // Offered is in file order, so counting up gives the first of several alike entries 1,
        // matching the ordinals EachWithOrdinal counts down to.
        key.Ordinal = ++seen[BaseKeyText(key)];
        auto found = byKey.find(FullKeyText(key));
        if (found == byKey.end() || placed[found->second]) continue;
        placed[found->second] = true;
        State.Texts[entry] = File.Lines[found->second].Text;
    }
    for (size_t i = 0; i < File.Lines.size(); ++i)
        if (!placed[i]) State.Unplaced.push_back(std::move(File.Lines[i]));
    File = EntryTextsFile{};
    // Swapping with an empty vector gives the memory back, which clear would not.
    std::vector<const CheckEntry*>().swap(Offered);
}

IoCode PlaceTexts(const std::string& accountName, CheckEntry* head) {
    TextsPlacing placing;
    if (IoCode code = placing.Open(accountName); code != IoOk) return code;
    placing.OfferList(head);
    placing.Place();
    return IoOk;
}

// The reference holds only until the entry's text is changed or dropped, or the texts are
// forgotten.
const std::string& TextOf(const CheckEntry* entry) {
    auto found = State.Texts.find(entry);
    return found == State.Texts.end() ? NoText : found->second;
}

// True also for an entry whose line had an empty text, which TextOf cannot tell from having none.
bool HasText(const CheckEntry* entry) {
    return State.Texts.count(entry) != 0;
}

// An empty text removes the entry's line. Other text must hold no line break, as CleanEntryText
// leaves it, because it is written on a single line.
void SetTextOf(const CheckEntry* entry, std::string_view utf8) {
    if (utf8.empty())
        State.Texts.erase(entry);
    else
        State.Texts[entry] = std::string(utf8);
}

// The order is that of a hash map, so none to rely on, and visit must not add or drop texts while
// the map is being walked.
void EachText(FunctionRef<void(const CheckEntry*, const std::string&)> visit) {
    for (const auto& [entry, text] : State.Texts) visit(entry, text);
}

void DropTextOf(const CheckEntry* entry) {
    State.Texts.erase(entry);
}

void ForgetTexts() {
    State = ListState{};
}

// link points at whichever pointer leads to the entry, the list head or a Next, so removing the
// first entry needs no case of its own.
void ReleaseFlaggedEntries() {
    CheckEntry** link = &EntryListHead;
    while (*link != nullptr) {
        CheckEntry* entry = *link;
        if (entry->Flag == 0) {
            link = &entry->Next;
            continue;
        }
        *link = entry->Next;
        if (CurrentEntry == entry) CurrentEntry = nullptr;
        State.Texts.erase(entry);
        // Cut off from the rest, the entry goes to ReleaseEntries as a list of one.
        entry->Next = nullptr;
        ReleaseEntries(entry);
    }
}

bool SortKeepingTexts(CheckEntry* head) {
    if (State.Texts.empty()) return SortEntriesByCheckNumber(head);
    // The sort is stable, so entries of the same content keep their order among
    // themselves: the key with its ordinal finds each text's entry again after it.
    std::vector<EntryTextLine> lines = PlacedLines(head, 2);
    // On failure the texts stay with the addresses they had.
    if (!SortEntriesByCheckNumber(head)) return false;
    // After the sort an address may stand for other content, so the texts are all placed anew from
    // the lines. Both walks take entries of any flag, or the ordinals would not agree.
    State.Texts.clear();
    std::unordered_map<std::string, size_t> byKey;
    QuickTextKeys quick;
    for (size_t i = 0; i < lines.size(); ++i) {
        byKey.emplace(FullKeyText(lines[i].Key), i);
        quick.Add(QuickTextKeys::KeyOf(lines[i].Key.CheckNo, lines[i].Key.Date));
    }
    EachWithOrdinal(head, 2, quick, [&](const CheckEntry* entry, const EntryTextKey& key) {
        auto found = byKey.find(FullKeyText(key));
        if (found != byKey.end()) State.Texts[entry] = lines[found->second].Text;
    });
    return true;
}

// Adds at most one step: Replace with a newly written file, Remove when no line is left, or none
// when the file already holds these bytes. The texts file itself is not changed here.
IoCode AddTextsStep(const std::string& accountName, const CheckEntry* head, uint8_t flag,
                    std::vector<ChangeStep>& steps) {
    std::string name = TextsNameFor(accountName);
    if (name.empty()) return IoOk;
    if (IoCode held = FileProtection(name); held != IoOk) return held;
    EntryTextsFile file;
    file.Lines = PlacedLines(head, flag);
    std::string old;
    IoCode read = ReadWholeFile(name, MostTextsBytes, old);
    // An existing file that cannot be read stops the save, since its lines could not be carried
    // over.
    if (read != IoOk && read != IoFileNotFound) return read;
    bool present = read == IoOk;
    // The list's own file gets back the lines that found no entry at loading. They are taken from
    // State, not from the disk, where lines of since deleted entries would still stand.
    if (name == State.PlacedFile) {
        file.Lines.insert(file.Lines.end(), State.Unplaced.begin(), State.Unplaced.end());
        file.Unreadable = State.Unreadable;
    } else if (present) {
        // Texts of a file this list was not loaded from: kept, whatever they belong to.
        EntryTextsFile kept;
        ParseEntryTexts(old, kept);
        file.Lines.insert(file.Lines.end(), kept.Lines.begin(), kept.Lines.end());
        file.Unreadable = std::move(kept.Unreadable);
    }
    std::string bytes = FormatEntryTexts(file);
    if (bytes == old && (present || bytes.empty())) return IoOk;
    if (bytes.empty()) {
        steps.push_back(ChangeStep{ChangeStep::Kind::Remove, name, {}});
        return IoOk;
    }
    TextChannel channel;
    channel.Bind(name);
    channel.Create();
    channel.Write(bytes);
    ChangeStep step{ChangeStep::Kind::Replace, {}, {}};
    // Create and Write are not checked one by one; this code decides whether the step is added.
    IoCode code = channel.CloseKept(step.From, step.To);
    if (code != IoOk) return code;
    steps.push_back(step);
    return IoOk;
}

// Removes the files written for Replace steps that will not be carried out. Remove steps made
// none. It takes every Replace step in the list, so only texts steps may be passed.
void DropTextsSteps(const std::vector<ChangeStep>& steps) {
    for (const ChangeStep& step : steps)
        if (step.Action == ChangeStep::Kind::Replace) RemoveFile(step.From);
}

// Works on its own copy of the lines and leaves State alone. Unlike TextsPlacing::Open, it returns
// IoFileNotFound when there is no texts file.
IoCode TextsInFileOrder::Open(const std::string& accountName) {
    *this = TextsInFileOrder{};
    EntryTextsFile file;
    IoCode code = ReadTexts(TextsNameFor(accountName), file);
    if (code != IoOk) return code;
    UnreadableLines = file.Unreadable.size();
    Lines = std::move(file.Lines);
    Placed.assign(Lines.size(), false);
    for (size_t i = 0; i < Lines.size(); ++i) {
        // A second line with the same key is not entered, so it stays among the unplaced.
        if (!ByKey.emplace(FullKeyText(Lines[i].Key), i).second) continue;
        Quick.Add(QuickTextKeys::KeyOf(Lines[i].Key.CheckNo, Lines[i].Key.Date));
    }
    return IoOk;
}

// Lets the same entries be looked up again from the first; without it their ordinals would go on
// from the earlier walk.
void TextsInFileOrder::ForgetSeen() {
    Seen.clear();
    Placed.assign(Lines.size(), false);
}

// Entries must come in file order, once each, because every call counts one towards the ordinals,
// found or not. nullptr means no line, while a line without text gives an empty string. The
// pointer leads into Lines and holds until the next Open.
const std::string* TextsInFileOrder::Look(const CheckEntry& entry) {
    EntryTextKey key = ContentKey(entry);
    key.Ordinal = ++Seen[BaseKeyText(key)];
    auto found = ByKey.find(FullKeyText(key));
    if (found == ByKey.end()) return nullptr;
    Placed[found->second] = true;
    return &Lines[found->second].Text;
}

// Counts the lines no Look has reached so far, so it tells something only after the last entry.
size_t TextsInFileOrder::Unplaced() const {
    return size_t(std::count(Placed.begin(), Placed.end(), false));
}

std::vector<const EntryTextLine*> TextsInFileOrder::UnplacedLines() const {
    std::vector<const EntryTextLine*> lines;
    for (size_t i = 0; i < Lines.size(); ++i)
        if (!Placed[i]) lines.push_back(&Lines[i]);
    return lines;
}
