// The account files: three text lines per entry, read into the entry list by the two
// loaders and written back, tail first, by the writer.
#include "account/account_files.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "platform/workers.h"
#include "shell/frame.h"
#include "shell/pause.h"
#include "support/text.h"

TextChannel AccountFile;
TextChannel SecondFile;
int16_t AccountOpenResult = 0;

namespace {

constexpr char MissingFileNotice[] =
    "File Does Not Exist, Select ADD ENTRIES TO ACCOUNT from main menu";
constexpr size_t IntegerTokenLength = 32;
constexpr size_t RealTokenLength = 64;
// The reader takes exponents up to this size, so the writer never goes beyond it.
constexpr int LargestExponent = 63;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The reading position within the characters read ahead. End is the end of the file
// (or its Ctrl-Z) when Final is set, else only the end of what has been read so far: a
// step that runs into it sets Short, and the entry is read again with more characters.
struct Cursor {
    const char* At;
    const char* End;
    bool Final;
    bool Short;
};

void SkipToNextLine(Cursor& in) {
    const void* cr = std::memchr(in.At, '\r', size_t(in.End - in.At));
    if (cr == nullptr) {
        in.At = in.End;
        in.Short |= !in.Final;
        return;
    }
    in.At = static_cast<const char*>(cr) + 1;
    if (in.At != in.End) {
        if (*in.At == '\n') ++in.At;
    } else {
        in.Short |= !in.Final;
    }
}

// The next token of characters above 32, of which the first limit count; the position
// ends up after the whole token. Empty at the end of the file.
std::string_view NextToken(Cursor& in, size_t limit) {
    while (in.At != in.End && uint8_t(*in.At) <= 32) ++in.At;
    const char* start = in.At;
    while (in.At != in.End && uint8_t(*in.At) > 32) ++in.At;
    if (in.At == in.End) in.Short |= !in.Final;
    size_t length = size_t(in.At - start);
    return std::string_view(start, length < limit ? length : limit);
}

int32_t ReadInteger(Cursor& in) {
    std::string_view token = NextToken(in, IntegerTokenLength);
    // Plain decimal digits, as the writer puts them, need none of the general parse.
    int32_t value;
    if (!PlainDecimalValue(token, value)) IntegerTextValue(token, value);
    return value;
}

// Optional sign, digits, optional point and digits, optional exponent of -63 to 63;
// at least one digit or the point.
bool RealTokenIsWellFormed(std::string_view token, bool& hasDigits) {
    size_t i = 0, n = token.size();
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && IsDigit(token[i])) ++i, ++digits;
    bool point = i < n && token[i] == '.';
    if (point) {
        ++i;
        while (i < n && IsDigit(token[i])) ++i, ++digits;
    }
    if (digits == 0 && !point) return false;
    if (i < n && (token[i] == 'E' || token[i] == 'e')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
        size_t first = i;
        int exponent = 0;
        for (; i < n && IsDigit(token[i]); ++i) {
            exponent = exponent * 10 + (token[i] - '0');
            if (exponent > LargestExponent) return false;
        }
        if (i == first) return false;
    }
    hasDigits = digits > 0;
    return i == n;
}

constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The writer's own form, d.ddddddddddE+dd after an optional minus: eleven digits and
// a power of ten that a double holds exactly, so one multiplication or division is
// correctly rounded and gives what the general parse gives. False for any other token.
[[gnu::always_inline]] inline bool ReadWrittenAmount(std::string_view token, double& value) {
    bool negative = !token.empty() && token[0] == '-';
    if (negative) token.remove_prefix(1);
    if (token.size() != AmountFileWidth - 1 || token[1] != '.' || token[12] != 'E' ||
        (token[13] != '+' && token[13] != '-'))
        return false;
    // The eight digits after the first decimal at once, as one 64-bit word.
    uint64_t eight;
    std::memcpy(&eight, token.data() + 2, sizeof eight);
    if (((eight & 0xF0F0F0F0F0F0F0F0u) | ((eight + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4) !=
        0x3333333333333333u)
        return false;
    eight -= 0x3030303030303030u;
    eight = eight * 10 + (eight >> 8);
    eight = ((eight & 0x000000FF000000FFu) * (100 + (1000000ull << 32)) +
             ((eight >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))) >>
            32;
    const char* p = token.data();
    uint32_t first = uint32_t(p[0] - '0'), tenth = uint32_t(p[10] - '0'), last = uint32_t(p[11] - '0');
    uint32_t high = uint32_t(p[14] - '0'), low = uint32_t(p[15] - '0');
    if (first > 9 || tenth > 9 || last > 9 || high > 9 || low > 9) return false;
    uint64_t mantissa = first * 10000000000ull + eight * 100 + tenth * 10 + last;
    int exponent = int(high * 10 + low);
    if (exponent > LargestExponent) return false;
    int scale = (token[13] == '-' ? -exponent : exponent) - 10;
    if (scale > 22 || scale < -22) return false;
    double m = double(mantissa);
    value = scale >= 0 ? m * ExactPowersOfTen[scale] : m / ExactPowersOfTen[-scale];
    if (negative) value = -value;
    return true;
}

double ReadReal(Cursor& in) {
    std::string_view token = NextToken(in, RealTokenLength);
    double value = 0;
    if (ReadWrittenAmount(token, value)) return value;
    RealTextValue(token, value);
    return value;
}

// Where the first CR stands among the eight characters from p; 8 when there is none.
size_t LineLength(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    uint64_t x = word ^ 0x0D0D0D0D0D0D0D0Du;
    uint64_t zero = (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
    return zero == 0 ? 8 : size_t(__builtin_ctzll(zero) / 8);
}

// The three lines as the writer makes them, read straight: the CheckNo, the date's
// digits, a blank or minus and d.ddddddddddE+dd, each ending in CR LF, all within what
// has been read. False for anything else, which the general steps then read (to the
// same entry, when it is of this form).
[[gnu::always_inline]] inline bool ReadWrittenEntry(Cursor& in, CheckEntry& entry) {
    const char* p = in.At;
    const char* end = in.End;
    // Room for the longest such entry, so that the short lines can be read eight
    // characters at a time.
    if (end - p < long(CheckNoLength + 2 + 11 + 2 + AmountFileWidth + 2)) return false;
    size_t length = LineLength(p);
    if (length > CheckNoLength || p[length + 1] != '\n') return false;
    const char* checkNo = p;
    p += length + 2;

    size_t dateLength = LineLength(p);
    // Eight characters with no CR among them: the line may go on past them.
    if (dateLength == 0 || dateLength > 8 || p[dateLength] != '\r' || p[dateLength + 1] != '\n')
        return false;
    bool negative = *p == '-';
    uint32_t date = 0, bad = 0;
    for (size_t i = negative ? 1 : 0; i < dateLength; ++i) {
        uint32_t digit = uint32_t(p[i] - '0');
        bad |= digit > 9;
        date = date * 10 + digit;
    }
    if (bad || dateLength == size_t(negative)) return false;
    p += dateLength + 2;

    if ((p[0] != ' ' && p[0] != '-') || p[AmountFileWidth] != '\r' || p[AmountFileWidth + 1] != '\n')
        return false;
    double amount;
    std::string_view token = p[0] == '-' ? std::string_view(p, AmountFileWidth)
                                         : std::string_view(p + 1, AmountFileWidth - 1);
    if (!ReadWrittenAmount(token, amount)) return false;
    p += AmountFileWidth + 2;

    entry.CheckNo.assign(checkNo, length);
    entry.Date = negative ? -int32_t(date) : int32_t(date);
    entry.Amount = amount;
    in.At = p;
    return true;
}

// One entry's three lines from the position.
void ReadOneEntry(Cursor& in, CheckEntry& entry) {
    if (ReadWrittenEntry(in, entry)) return;
    const char* start = in.At;
    const char* stop = in.End - in.At > long(CheckNoLength) ? in.At + CheckNoLength : in.End;
    while (in.At != stop && *in.At != '\r') ++in.At;
    if (in.At == in.End) in.Short |= !in.Final;
    entry.CheckNo.assign(start, size_t(in.At - start));
    SkipToNextLine(in);
    entry.Date = ReadInteger(in);
    SkipToNextLine(in);
    entry.Amount = ReadReal(in);
    SkipToNextLine(in);
}

void ShowMissingFileNotice() {
    ClearTextWindow();
    MoveCursor(CursorColumn(), 10);
    SetForeground(11);
    ConsoleWriteLine(CenterText(MissingFileNotice, ' ', 78));
    ContinuePrompt();
}

// Reverses the chain from first to the tail; returns the new first entry.
CheckEntry* ReverseChain(CheckEntry* first) {
    CheckEntry* reversed = nullptr;
    while (first != nullptr) {
        CheckEntry* next = first->Next;
        first->Next = reversed;
        reversed = first;
        first = next;
    }
    return reversed;
}

}  // namespace

bool RealTextValue(std::string_view token, double& value) {
    value = 0;
    bool hasDigits = false;
    if (!RealTokenIsWellFormed(token, hasDigits)) return false;
    if (!hasDigits) return true;
    // from_chars does not depend on the locale, but takes no plus sign.
    if (token.front() == '+') token.remove_prefix(1);
    std::from_chars(token.data(), token.data() + token.size(), value);
    return true;
}

void ScanEntries(TextChannel& channel, void (*visit)(const CheckEntry&, void*), void* context) {
    for (;;) {
        std::string_view window = channel.Buffered();
        Cursor in{window.data(), window.data() + window.size(), channel.AllRead(), false};
        if (const void* mark = std::memchr(in.At, EndOfFileMark, window.size())) {
            in.End = static_cast<const char*>(mark);
            in.Final = true;
        }
        const char* done = in.At;
        CheckEntry entry;
        while (in.At != in.End) {
            ReadOneEntry(in, entry);
            if (in.Short) break;
            visit(entry, context);
            done = in.At;
        }
        channel.SkipRead(size_t(done - window.data()));
        if (in.Final && !in.Short) return;
        // Either an entry ran past what was read, or everything read was used.
        if (!channel.ReadMore() && !channel.AllRead()) return;
    }
}

size_t StretchBytes = size_t(1) << 20;
size_t StretchReadings = 0;

namespace {

// What one worker reads into: pieces of the file behind each other, as the channel does.
constexpr size_t StretchPieceBytes = 64 * 1024;

// The start of the first entry at or after the offset: the first line start from which
// two entries of the writer's own form follow. In a file the writer made only an
// entry's start passes (a date line is followed by an amount line, which no date can
// be, and an amount line is too long for a check number); in any other file the
// reading checks the cut anyway.
bool FindStretchStart(const TextChannel& channel, uint64_t offset, uint64_t& start) {
    char window[1024];
    size_t got = 0;
    if (channel.ReadAt(offset - 1, window, sizeof window, got) != 0 || got < 2) return false;
    for (size_t p = 1; p < got; ++p) {
        if (window[p - 1] != '\n') continue;
        Cursor in{window + p, window + got, false, false};
        CheckEntry entry;
        if (ReadWrittenEntry(in, entry) && ReadWrittenEntry(in, entry)) {
            start = offset - 1 + p;
            return true;
        }
    }
    return false;
}

// The stretches' least length, whatever the tests set.
size_t LeastStretchBytes() {
    return StretchBytes < 64 ? 64 : StretchBytes;
}

}  // namespace

// The first stretch starts at 0, each next one at an entry's start near an even share of
// the file.
bool CutIntoStretches(const TextChannel& channel, std::vector<uint64_t>& begins) {
    begins.clear();
    uint64_t size = channel.OpenedSize();
    size_t least = LeastStretchBytes();
    size_t workers = WorkersFor(size, least);
    if (workers < 2) return false;
    // Several stretches a worker, taken as each is free: stretches read at unequal
    // speeds then keep every worker busy to the end.
    size_t count = std::min<uint64_t>(workers * 4, size / least);
    begins.push_back(0);
    for (size_t i = 1; i < count; ++i) {
        uint64_t start = 0;
        if (!FindStretchStart(channel, size * i / count, start)) return false;
        if (start > begins.back()) begins.push_back(start);
    }
    return begins.size() > 1;
}

namespace {

// A worker's own buffer, made before the workers start.
struct StretchBuffer {
    std::unique_ptr<char[]> Data;
    size_t Capacity = 0;
};

// The buffers of that many workers; false when there is no memory for them.
bool MakeStretchBuffers(std::vector<StretchBuffer>& buffers, size_t workers) {
    buffers.clear();
    buffers.resize(workers);
    for (StretchBuffer& b : buffers) {
        b.Data.reset(new (std::nothrow) char[StretchPieceBytes]);
        if (!b.Data) return false;
        b.Capacity = StretchPieceBytes;
    }
    return true;
}

size_t StretchWorkers(const TextChannel& channel, size_t stretches) {
    size_t workers = WorkersFor(channel.OpenedSize(), LeastStretchBytes());
    return workers < stretches ? workers : stretches;
}

// One worker's reading: the entries that start from its stretch's start up to the
// next stretch's, or to the end of the file for the last, handed to take in order.
// False when anything is not as one reading from the start would have it (a Ctrl-Z,
// a failed read, a file shorter than at its opening, the next stretch not starting
// where this one's entries end) or take says no.
template <class Take>
bool ReadStretch(const TextChannel& channel, uint64_t begin, uint64_t limit, bool last,
                 StretchBuffer& own, Take&& take) {
    std::unique_ptr<char[]>& buffer = own.Data;
    size_t& capacity = own.Capacity;
    uint64_t base = begin;  // the file offset of buffer[0]
    size_t filled = 0;
    bool ended = false;
    CheckEntry entry;
    for (;;) {
        if (filled == capacity) {
            // One entry longer than the buffer, as a damaged file may have.
            std::unique_ptr<char[]> larger(new (std::nothrow) char[capacity * 2]);
            if (!larger) return false;
            std::memcpy(larger.get(), buffer.get(), filled);
            buffer = std::move(larger);
            capacity *= 2;
        }
        size_t got = 0;
        if (channel.ReadAt(base + filled, buffer.get() + filled, capacity - filled, got) != 0) return false;
        if (std::memchr(buffer.get() + filled, EndOfFileMark, got) != nullptr) return false;
        filled += got;
        ended = got == 0;
        if (ended && !last) return false;
        Cursor in{buffer.get(), buffer.get() + filled, ended, false};
        const char* done = in.At;
        while (in.At != in.End) {
            if (!last && base + uint64_t(in.At - buffer.get()) >= limit)
                return base + uint64_t(in.At - buffer.get()) == limit;
            ReadOneEntry(in, entry);
            if (in.Short) break;
            if (!take(entry)) return false;
            done = in.At;
        }
        if (ended) return true;
        size_t used = size_t(done - buffer.get());
        std::memmove(buffer.get(), done, filled - used);
        filled -= used;
        base += used;
    }
}

// work(i, buffer) for every stretch i, shared out among the workers, each with its own
// buffer; true when it said true for all of them.
template <class Work>
bool ShareOutStretches(const TextChannel& channel, size_t count, Work&& work) {
    size_t workers = StretchWorkers(channel, count);
    std::unique_ptr<bool[]> good(new (std::nothrow) bool[count]());
    std::vector<StretchBuffer> buffers;
    if (!good || !MakeStretchBuffers(buffers, workers)) return false;
    ShareOutJobs(count, workers, [&](size_t i, size_t worker) { good[i] = work(i, buffers[worker]); });
    for (size_t i = 0; i < count; ++i)
        if (!good[i]) return false;
    return true;
}

// Every stretch read by its own worker; true when all of them were read whole.
template <class Take>
bool ReadStretches(const TextChannel& channel, const std::vector<uint64_t>& begins, Take&& take) {
    size_t count = begins.size();
    return ShareOutStretches(channel, count, [&](size_t i, StretchBuffer& own) {
        bool last = i + 1 == count;
        return ReadStretch(channel, begins[i], last ? 0 : begins[i + 1], last, own,
                           [&](const CheckEntry& entry) { return take(i, entry); });
    });
}

// The line ends in each stretch, which in a file of whole three-line entries are three
// for every entry. False when a read fails.
bool CountStretchLines(const TextChannel& channel, const std::vector<uint64_t>& begins,
                       std::vector<uint64_t>& lines) {
    size_t count = begins.size();
    lines.assign(count, 0);
    return ShareOutStretches(channel, count, [&](size_t i, StretchBuffer& own) {
        char* buffer = own.Data.get();
        uint64_t at = begins[i];
        uint64_t end = i + 1 < count ? begins[i + 1] : UINT64_MAX;
        uint64_t found = 0;
        while (at < end) {
            size_t want = size_t(std::min<uint64_t>(StretchPieceBytes, end - at));
            size_t got = 0;
            if (channel.ReadAt(at, buffer, want, got) != 0) return false;
            if (got == 0) break;
            found += uint64_t(std::count(buffer, buffer + got, '\n'));
            at += got;
        }
        if (i + 1 < count && at != end) return false;
        lines[i] = found;
        return true;
    });
}

// The list of a long file read by several workers straight into the slots of an empty
// pool, in file order, linked as ReadEntries links them. False, with nothing kept, when
// it cannot be read this way; ReadEntries then reads it in one pass.
bool ReadEntriesInStretches(TextChannel& channel, bool linkPrev) {
    if (EntryListHead != nullptr) return false;
    std::vector<uint64_t> begins, lines;
    if (!CutIntoStretches(channel, begins) || !CountStretchLines(channel, begins, lines)) return false;
    std::vector<size_t> first(begins.size() + 1, 0);
    for (size_t i = 0; i < begins.size(); ++i) {
        // Only a file of whole three-line entries tells its count by its lines.
        if (lines[i] % 3 != 0) return false;
        first[i + 1] = first[i] + size_t(lines[i] / 3);
    }
    size_t total = first.back();
    if (total == 0 || !ReserveEntries(total)) return false;
    // Each worker's next slot on a cache line of its own, or the workers would wait on
    // each other at every entry.
    struct alignas(64) NextSlot {
        size_t Slot;
    };
    std::vector<NextSlot> next(begins.size());
    for (size_t i = 0; i < begins.size(); ++i) next[i].Slot = first[i];
    bool read = ReadStretches(channel, begins, [&](size_t i, const CheckEntry& entry) {
        size_t slot = next[i].Slot++;
        if (slot >= first[i + 1]) return false;
        CheckEntry* e = ReservedEntry(slot);
        e->CheckNo = entry.CheckNo;
        e->Date = entry.Date;
        e->Amount = entry.Amount;
        e->Flag = 0;
        e->Next = slot > 0 ? ReservedEntry(slot - 1) : nullptr;
        e->Prev = linkPrev && slot + 1 < total ? ReservedEntry(slot + 1) : nullptr;
        return true;
    });
    for (size_t i = 0; read && i < begins.size(); ++i) read = next[i].Slot == first[i + 1];
    if (!read) {
        DropReservedEntries();
        return false;
    }
    EntryListHead = ReservedEntry(total - 1);
    CurrentEntry = EntryListHead;
    ++StretchReadings;
    return true;
}

}  // namespace

bool ReadInStretchesFromLast(const TextChannel& channel, const std::vector<uint64_t>& begins,
                             bool (*take)(size_t stretch, const CheckEntry& entry, void* context),
                             void (*consume)(size_t stretch, void* context), void* context) {
    size_t count = begins.size();
    size_t workers = StretchWorkers(channel, count);
    // Per stretch: 0 while unread, 1 read whole, 2 not.
    std::unique_ptr<std::atomic<int>[]> state(new (std::nothrow) std::atomic<int>[count]);
    std::vector<StretchBuffer> buffers;
    if (!state || !MakeStretchBuffers(buffers, workers)) return false;
    for (size_t i = 0; i < count; ++i) state[i].store(0);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    // Takes the next stretch, the last one first; false when none is left.
    auto readNext = [&](size_t worker) {
        size_t job = next.fetch_add(1);
        if (job >= count) return false;
        size_t i = count - 1 - job;
        bool last = i + 1 == count;
        bool good = !failed.load(std::memory_order_relaxed) &&
                    ReadStretch(channel, begins[i], last ? 0 : begins[i + 1], last, buffers[worker],
                                [&](const CheckEntry& entry) { return take(i, entry, context); });
        if (!good) failed.store(true);
        state[i].store(good ? 1 : 2, std::memory_order_release);
        state[i].notify_all();
        return true;
    };
    RunOnWorkers(workers, [&](size_t worker) {
        if (worker != 0) {
            while (readNext(worker)) {
            }
            return;
        }
        // The calling thread hands each stretch on as soon as it is its turn, and reads
        // stretches itself while its turn has not come. A stretch taken is always being
        // read on a running thread, so the wait for it ends.
        for (size_t i = count; i-- > 0;) {
            int now;
            while ((now = state[i].load(std::memory_order_acquire)) == 0)
                if (!readNext(0)) state[i].wait(0, std::memory_order_acquire);
            if (now != 1) break;
            consume(i, context);
        }
        while (readNext(0)) {
        }
    });
    if (failed.load()) return false;
    ++StretchReadings;
    return true;
}

void ReadEntries(TextChannel& channel, bool linkPrev) {
    if (ReadEntriesInStretches(channel, linkPrev)) return;
    ScanEntries(channel, [&](const CheckEntry& read) {
        CheckEntry* entry = NewEntry();
        entry->CheckNo = read.CheckNo;
        entry->Date = read.Date;
        entry->Amount = read.Amount;
        if (linkPrev && EntryListHead != nullptr) EntryListHead->Prev = entry;
        PushEntry(entry);
    });
}

namespace {
// A read that failed after a good opening leaves only part of the account: it is then
// unreadable like one that cannot be opened, and nothing is saved over it. Closes the
// channel and gives the code, 0 when the whole file was read.
int FinishReading(TextChannel& channel) {
    int code = channel.ReadFailure();
    channel.Close();
    if (code == 0) return 0;
    IoResult();
    ProtectFile(channel.Name(), code);
    return code;
}

// The opening both LoadAccount and ScanAccount make, with the notice when it fails.
bool OpenCurrentAccount() {
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    SetForeground(11);
    MoveCursor(10, 15);
    AccountFile.Bind(CurrentAccountName);
    AccountFile.OpenRead();
    AccountOpenResult = int16_t(IoResult());
    if (AccountOpenResult != 0) {
        // An earlier failure read as this result may have left the file open.
        AccountFile.Close();
        IoResult();
        if (ProtectWhenUnreadable(AccountFile))
            ReportUnreadable(CurrentAccountName, AccountFile.OpenCode());
        else
            ShowMissingFileNotice();
        return false;
    }
    return true;
}
}  // namespace

void LoadAccount() {
    if (!OpenCurrentAccount()) return;
    ReadEntries(AccountFile, true);
    if (int code = FinishReading(AccountFile)) {
        ReleaseList();
        AccountOpenResult = int16_t(code);
        ReportUnreadable(CurrentAccountName, code);
    }
}

void ScanAccount(void (*visit)(const CheckEntry&), bool (*inStretches)()) {
    if (!OpenCurrentAccount()) return;
    if (inStretches == nullptr || !inStretches())
        ScanEntries(AccountFile, [visit](const CheckEntry& entry) { visit(entry); });
    if (int code = FinishReading(AccountFile)) {
        AccountOpenResult = int16_t(code);
        ReportUnreadable(CurrentAccountName, code);
    }
}

void LoadAccountQuietly() {
    AccountFile.Bind(CurrentAccountName);
    AccountFile.OpenRead();
    if (IoResult() != 0) {
        AccountFile.Close();
        IoResult();
        ProtectWhenUnreadable(AccountFile);
        return;
    }
    ReadEntries(AccountFile, false);
    if (FinishReading(AccountFile) != 0) ReleaseList();
}

namespace {
void PutAmountForm(bool negative, const char* digits, int exponent, char* out) {
    out[0] = negative ? '-' : ' ';
    out[1] = digits[0];
    out[2] = '.';
    std::memcpy(out + 3, digits + 1, 10);
    out[13] = 'E';
    out[14] = exponent < 0 ? '-' : '+';
    int size = exponent < 0 ? -exponent : exponent;
    out[15] = char('0' + size / 10);
    out[16] = char('0' + size % 10);
}

// The amount when it is exactly what some decimal of eleven significant digits reads
// as: that decimal is then the only one (doubles are far closer together than such
// decimals), so it is what rounding the shortest digits gives, found with one
// multiplication and checked with one correctly rounded division or multiplication.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

bool PutElevenDigits(double amount, char* out) {
    double size = std::fabs(amount);
    if (!(size >= 1e-12 && size < 1e32)) return false;
    uint64_t bits;
    std::memcpy(&bits, &size, sizeof bits);
    int binary = int(bits >> 52) - 1023;
    // The decimal exponent, or one less; log10(2) is about 1233 / 4096.
    int exponent = binary >= 0 ? binary * 1233 >> 12 : -((-binary * 1233 + 4095) >> 12);
    for (int attempt = 0; attempt < 2; ++attempt, ++exponent) {
        int scale = 10 - exponent;
        if (scale > 22 || scale < -22) return false;
        double scaled = scale >= 0 ? size * ExactPowersOfTen[scale] : size / ExactPowersOfTen[-scale];
        if (scaled >= 1e11 - 0.5) continue;
        if (scaled < 1e10 - 0.5) return false;
        uint64_t mantissa = uint64_t(scaled + 0.5);
        double rounded = double(mantissa);
        double back = scale >= 0 ? rounded / ExactPowersOfTen[scale] : rounded * ExactPowersOfTen[-scale];
        if (back != size) return false;
        char digits[11];
        digits[10] = char('0' + mantissa % 10);
        mantissa /= 10;
        for (int i = 8; i >= 0; i -= 2, mantissa /= 100)
            std::memcpy(digits + i, DigitPairs + mantissa % 100 * 2, 2);
        PutAmountForm(amount < 0, digits, exponent, out);
        return true;
    }
    return false;
}
}  // namespace

void PutAmountFileText(double amount, char* out) {
    if (!PutElevenDigits(amount, out)) PutRoundedAmountFileText(amount, out);
}

void PutRoundedAmountFileText(double amount, char* out) {
    bool negative = amount < 0;
    char digits[11];
    std::memset(digits, '0', sizeof digits);
    int exponent = 0;
    bool zero = std::isnan(amount) || amount == 0;
    if (std::isinf(amount)) {
        std::memset(digits, '9', sizeof digits);
        exponent = LargestExponent;
    } else if (!zero) {
        // The shortest digits that read back as this value, so that an amount typed
        // with a 5 in the twelfth digit rounds up as it reads.
        char text[40];
        char* end = std::to_chars(text, text + sizeof text, std::fabs(amount),
                                  std::chars_format::scientific)
                        .ptr;
        const char* e = static_cast<const char*>(std::memchr(text, 'e', size_t(end - text)));
        int count = 0;
        bool roundUp = false;
        for (const char* p = text; p != e; ++p) {
            if (!IsDigit(*p)) continue;
            if (count < 11) digits[count] = *p;
            if (count == 11) roundUp = *p >= '5';
            ++count;
        }
        const char* x = e + 1;
        bool exponentNegative = *x == '-';
        if (*x == '+' || *x == '-') ++x;
        std::from_chars(x, end, exponent);
        if (exponentNegative) exponent = -exponent;
        if (roundUp) {
            int i = 10;
            for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits[0] = '1';
                ++exponent;
            }
        }
        if (exponent > LargestExponent) {
            std::memset(digits, '9', sizeof digits);
            exponent = LargestExponent;
        } else if (exponent < -LargestExponent) {
            zero = true;
        }
    }
    if (zero) {
        std::memset(digits, '0', sizeof digits);
        exponent = 0;
        negative = false;
    }
    PutAmountForm(negative, digits, exponent, out);
}

std::string AmountFileText(double amount) {
    std::string text(AmountFileWidth, ' ');
    PutAmountFileText(amount, text.data());
    return text;
}

size_t LongSaveEntries = 100000;

namespace {
constexpr size_t LongestEntryText = CheckNoLength + 2 + 11 + 2 + AmountFileWidth + 2;
// A long list is cut into pieces of this many entries as it is walked once, and the
// pieces shared out among the parts.
constexpr size_t SavePieceEntries = 4096;
// What each part formats before it writes: small, as the whole save must stay small.
constexpr size_t PartBufferBytes = 64 * 1024;

size_t DateTextLength(DayNumber date) {
    uint32_t size = date < 0 ? 0u - uint32_t(date) : uint32_t(date);
    size_t length = date < 0 ? 2 : 1;
    for (; size >= 10; size /= 10) ++length;
    return length;
}

size_t CheckNoTextLength(const CheckEntry& entry) {
    return entry.CheckNo.size() < CheckNoLength ? entry.CheckNo.size() : CheckNoLength;
}

// The length of the entry's three lines, as PutEntryText makes them.
size_t EntryTextLength(const CheckEntry& entry) {
    return CheckNoTextLength(entry) + DateTextLength(entry.Date) + AmountFileWidth + 6;
}

size_t PutEntryText(const CheckEntry& entry, char* out) {
    char* p = out;
    size_t checkNoLength = CheckNoTextLength(entry);
    std::memcpy(p, entry.CheckNo.data(), checkNoLength);
    p += checkNoLength;
    *p++ = '\r';
    *p++ = '\n';
    p = std::to_chars(p, p + 11, entry.Date).ptr;
    *p++ = '\r';
    *p++ = '\n';
    PutAmountFileText(entry.Amount, p);
    p += AmountFileWidth;
    *p++ = '\r';
    *p++ = '\n';
    return size_t(p - out);
}

// One part's text for one file. The file holds the entries last first, so a part
// fills its span from the end: each entry goes before the one put ahead of it.
struct PartText {
    const TextChannel* Channel = nullptr;
    char* Buffer = nullptr;
    size_t Used = 0;
    uint64_t End = 0;  // where the text in the buffer ends in the file
    int Code = 0;

    void Put(const CheckEntry& entry) {
        size_t length = EntryTextLength(entry);
        if (Used + length > PartBufferBytes) Flush();
        Used += length;
        PutEntryText(entry, Buffer + PartBufferBytes - Used);
    }
    void Flush() {
        if (Used == 0) return;
        End -= Used;
        if (Code == 0) Code = Channel->WriteAt({Buffer + PartBufferBytes - Used, Used}, End);
        Used = 0;
    }
};

// Writes a sequence of entries, cut into parts, last first: Flag 0 to the first of the
// channels, other to the second (a null one takes nothing). walk(part, visit) hands each
// entry of that part to visit in sequence order. Every part counts its bytes, so that
// each knows where its text goes, then formats and writes it. False, with nothing
// written, when that cannot be done (a channel that cannot place writes is to take
// entries, or no memory): the one-thread writer then writes it all.
template <class Walk>
bool WriteInParts(unsigned parts, TextChannel* const (&channels)[2], Walk walk) {
    struct Counts {
        uint64_t Bytes[2];
    };
    std::unique_ptr<Counts[]> counts(new (std::nothrow) Counts[parts]);
    if (!counts) return false;
    bool wanted[2] = {channels[0] != nullptr, channels[1] != nullptr};
    RunOnWorkers(parts, [&](unsigned part) {
        uint64_t bytes[2] = {0, 0};
        walk(part, [&](const CheckEntry& entry) {
            int to = entry.Flag != 0;
            if (wanted[to]) bytes[to] += EntryTextLength(entry);
        });
        counts[part] = Counts{{bytes[0], bytes[1]}};
    });
    uint64_t totals[2] = {0, 0};
    for (unsigned part = 0; part < parts; ++part)
        for (int to = 0; to < 2; ++to) totals[to] += counts[part].Bytes[to];
    int files = 0;
    for (int to = 0; to < 2; ++to) {
        if (totals[to] == 0) continue;
        if (!channels[to]->PlacesWrites() && !IoErrorPending()) return false;
        ++files;
    }
    std::unique_ptr<char[]> buffers(new (std::nothrow) char[size_t(files) * parts * PartBufferBytes]);
    std::unique_ptr<PartText[]> texts(new (std::nothrow) PartText[size_t(parts) * 2]);
    if (!texts || (files > 0 && !buffers)) return false;

    bool writing[2] = {false, false};
    char* buffer = buffers.get();
    for (int to = 0; to < 2; ++to) {
        uint64_t start = 0;
        if (totals[to] == 0 || !channels[to]->ReserveSpan(size_t(totals[to]), start)) continue;
        writing[to] = true;
        // The last part's entries come first in the file.
        for (unsigned part = parts; part-- > 0;) {
            PartText& text = texts[part * 2 + to];
            text.Channel = channels[to];
            text.Buffer = buffer;
            buffer += PartBufferBytes;
            start += counts[part].Bytes[to];
            text.End = start;
        }
    }
    RunOnWorkers(parts, [&](unsigned part) {
        PartText* text = &texts[part * 2];
        walk(part, [&](const CheckEntry& entry) {
            int to = entry.Flag != 0;
            if (writing[to]) text[to].Put(entry);
        });
        text[0].Flush();
        text[1].Flush();
    });
    // The failure nearest the start of the file is the one a single writer met first.
    for (int to = 0; to < 2; ++to) {
        if (!writing[to]) continue;
        for (unsigned part = parts; part-- > 0;) {
            if (int code = texts[part * 2 + to].Code) {
                channels[to]->WriteFailed(code);
                break;
            }
        }
    }
    return true;
}

// SaveEntries for a long list, on several threads; false when it was left to the one.
bool SaveInParts(CheckEntry* first, bool toFirst, bool toSecond) {
    if (LongSaveEntries == 0) return false;
    std::vector<CheckEntry*> pieces;
    size_t count = 0;
    try {
        for (CheckEntry* entry = first; entry != nullptr; entry = entry->Next, ++count)
            if (count % SavePieceEntries == 0) pieces.push_back(entry);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (count < LongSaveEntries || pieces.size() < 2) return false;
    unsigned parts = unsigned(WorkersFor(0, 0));
    if (parts < 2) return false;
    if (parts > pieces.size()) parts = unsigned(pieces.size());
    auto firstPiece = [&](unsigned part) { return pieces.size() * part / parts; };
    TextChannel* const channels[2] = {toFirst ? &AccountFile : nullptr,
                                      toSecond ? &SecondFile : nullptr};
    return WriteInParts(parts, channels, [&](unsigned part, auto&& visit) {
        size_t from = firstPiece(part) * SavePieceEntries;
        size_t to = std::min(count, firstPiece(part + 1) * SavePieceEntries);
        const CheckEntry* entry = pieces[firstPiece(part)];
        for (size_t i = from; i < to; ++i, entry = entry->Next) visit(*entry);
    });
}
}  // namespace

void WriteEntry(TextChannel& channel, const CheckEntry& entry) {
    // One write per entry: the three lines side by side.
    char lines[LongestEntryText];
    channel.Write(std::string_view(lines, PutEntryText(entry, lines)));
}

void SaveEntries(CheckEntry* first) {
    // What goes to the null device is never formatted.
    bool toFirst = !AccountFile.Discards(), toSecond = !SecondFile.Discards();
    if (SaveInParts(first, toFirst, toSecond)) return;
    // Reversing the chain for the walk and back again writes the tail first with no
    // recursion and no memory, whatever the length of the list.
    CheckEntry* tail = ReverseChain(first);
    for (const CheckEntry* entry = tail; entry != nullptr; entry = entry->Next) {
        if (entry->Flag == 0 ? toFirst : toSecond)
            WriteEntry(entry->Flag == 0 ? AccountFile : SecondFile, *entry);
    }
    ReverseChain(tail);
}

void SaveEntriesSorted(CheckEntry* first) {
    SortedEntries sorted;
    bool plain = true;  // no entry for the second file
    long count = 0;
    for (const CheckEntry* entry = first; entry != nullptr; entry = entry->Next, ++count)
        plain &= entry->Flag == 0;
    unsigned parts = 1;
    if (plain && LongSaveEntries != 0 && size_t(count) >= LongSaveEntries)
        parts = unsigned(WorkersFor(0, 0));
    if (parts >= 2 && !AccountFile.Discards() && sorted.Start(first, count)) {
        size_t n = sorted.Size();
        TextChannel* const channels[2] = {&AccountFile, nullptr};
        bool done = WriteInParts(parts, channels, [&](unsigned part, auto&& visit) {
            size_t from = n * part / parts, to = n * (part + 1) / parts;
            constexpr size_t Ahead = 16;
            for (size_t k = from; k < to; ++k) {
                if (k + Ahead < to) __builtin_prefetch(&sorted.At(k + Ahead));
                visit(sorted.At(k));
            }
        });
        if (done) return;
    }
    sorted = SortedEntries();
    SortEntriesByCheckNumber(first);
    SaveEntries(first);
}

void ReportSaveFailure(int code, const std::string& fileName) {
    // The failure itself may still be pending, which would silence the screen.
    IoResult();
    // The reason matters more than the reminder when both do not fit the line.
    std::string reason = "Account NOT saved: " + IoErrorText(code);
    std::string text = reason + " - " + fileName + " is unchanged";
    if (text.size() > 78) text = reason;
    if (text.size() > 78) text.resize(78);
    UseWorkingWindow();
    SetBackground(0);
    ShowMessage(text, 12);
}

bool ProtectWhenUnreadable(const TextChannel& channel) {
    int code = channel.OpenCode();
    if (code == IoOk || code == IoFileNotFound) return false;
    ProtectFile(channel.Name(), code);
    return true;
}

void ReportUnreadable(const std::string& fileName, int code) {
    ProtectFile(fileName, code);
    IoResult();
    UseWorkingWindow();
    SetBackground(0);
    const std::string end = " - nothing will be saved over it";
    std::string text = fileName + " cannot be read: " + IoErrorText(code) + end;
    // The promise matters more than the reason when both do not fit the line.
    if (text.size() > 78) text = fileName + " cannot be read" + end;
    ShowMessage(text, 12);
}

void ReportUnfinishedChange(int code) {
    IoResult();
    std::string text =
        "Change NOT finished: " + IoErrorText(code) + " - it completes at the next start";
    if (text.size() > 78) text.resize(78);
    UseWorkingWindow();
    SetBackground(0);
    ShowMessage(text, 12);
}
