// Any bytes as an account file: reading never fails and gives what a plain reading of
// the format gives, and what it gives is saved and read back unchanged from then on.
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_files.h"
#include "account/entries.h"
#include "account/entries_from_last.h"
#include "account/entries_in_parts.h"
#include "fuzz_common.h"
#include "platform/fingerprint.h"
#include "platform/io_codes.h"
#include "platform/text_channel.h"

namespace {

std::string FileName;

struct Loaded {
    std::string CheckNo;
    DayNumber Date;
    double Amount;
};

void WriteRaw(const uint8_t* data, size_t size) {
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::string ReadRaw() {
    TextChannel in;
    in.Bind(FileName);
    in.OpenRead();
    FUZZ_CHECK(IoResult() == 0);
    std::string bytes(in.UnreadText());
    in.Close();
    return bytes;
}

// Reads the file into a fresh list, as both loaders do.
void Load(bool linkPrev) {
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    AccountFile.Bind(FileName);
    AccountFile.OpenRead();
    FUZZ_CHECK(IoResult() == 0);
    ReadEntries(AccountFile, linkPrev);
    AccountFile.Close();
    FUZZ_CHECK(IoResult() == 0);
}

// The list from the head as it stands, then released.
std::vector<Loaded> TakeList() {
    std::vector<Loaded> list;
    for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next)
        list.push_back({e->CheckNo, e->Date, e->Amount});
    ReleaseEntries(EntryListHead);
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    return list;
}

// Saves the list from the head as adding does, and gives the bytes written.
std::string SaveList() {
    AccountFile.Bind(FileName);
    AccountFile.Create();
    SaveEntries(EntryListHead);
    FUZZ_CHECK(AccountFile.Close() == 0);
    FUZZ_CHECK(IoResult() == 0);
    return ReadRaw();
}

bool SameAmount(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Two readings that gave the same entries, to the last bit of every amount; what says
// which readings, when they did not.
void CheckSameEntries(const std::vector<Loaded>& a, const std::vector<Loaded>& b, const char* what) {
    bool same = a.size() == b.size();
    for (size_t i = 0; same && i < a.size(); ++i)
        same = a[i].CheckNo == b[i].CheckNo && a[i].Date == b[i].Date &&
               SameAmount(a[i].Amount, b[i].Amount);
    if (!same) FuzzFailure(what);
}

// The format read one character at a time, as it is described, for comparison with the
// reader, which works on the whole text at once.
class PlainReader {
public:
    explicit PlainReader(std::string_view text) : Text(text) {}

    std::vector<Loaded> ReadAll() {
        std::vector<Loaded> entries;
        while (!AtEnd()) {
            Loaded e;
            while (!AtEnd() && Peek() != '\r' && e.CheckNo.size() < CheckNoLength)
                e.CheckNo += Text[At++];
            SkipLine();
            e.Date = Integer(NextToken(32));
            SkipLine();
            e.Amount = Real(NextToken(64));
            SkipLine();
            entries.insert(entries.begin(), e);
        }
        return entries;
    }

private:
    std::string_view Text;
    size_t At = 0;

    bool AtEnd() const { return At >= Text.size() || Text[At] == char(EndOfFileMark); }
    char Peek() const { return Text[At]; }

    void SkipLine() {
        while (!AtEnd() && Text[At] != '\r') ++At;
        if (AtEnd()) return;
        ++At;
        if (!AtEnd() && Text[At] == '\n') ++At;
    }

    std::string NextToken(size_t counted) {
        while (!AtEnd() && uint8_t(Peek()) <= 32) ++At;
        std::string token;
        while (!AtEnd() && uint8_t(Peek()) > 32) {
            if (token.size() < counted) token += Peek();
            ++At;
        }
        return token;
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    static DayNumber Integer(const std::string& token) {
        size_t i = 0;
        bool negative = false;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
        bool hex = i < token.size() && token[i] == '$';
        if (hex) ++i;
        if (i == token.size()) return 0;
        for (size_t j = i; j < token.size(); ++j)
            if (hex ? std::strchr("0123456789abcdefABCDEF", token[j]) == nullptr : !Digit(token[j]))
                return 0;
        errno = 0;
        unsigned long long magnitude = std::strtoull(token.c_str() + i, nullptr, hex ? 16 : 10);
        if (errno == ERANGE) return 0;
        if (hex) {
            if (magnitude > 0xFFFFFFFFull) return 0;
            return DayNumber(negative ? 0u - uint32_t(magnitude) : uint32_t(magnitude));
        }
        if (magnitude > (negative ? 2147483648ull : 2147483647ull)) return 0;
        return DayNumber(negative ? -int64_t(magnitude) : int64_t(magnitude));
    }

    static double Real(const std::string& token) {
        size_t i = 0, n = token.size(), digits = 0;
        if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
        while (i < n && Digit(token[i])) ++i, ++digits;
        bool point = i < n && token[i] == '.';
        if (point)
            for (++i; i < n && Digit(token[i]); ++i) ++digits;
        if (digits == 0) return 0;
        if (i < n && (token[i] == 'E' || token[i] == 'e')) {
            ++i;
            if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
            size_t first = i;
            int exponent = 0;
            for (; i < n && Digit(token[i]); ++i)
                exponent = std::min(exponent * 10 + (token[i] - '0'), 1000);
            if (i == first || exponent > 63) return 0;
        }
        if (i != n) return 0;
        return std::strtod(token.c_str(), nullptr);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FileName = MakeFuzzDirectory() + "/" + CurrentAccountName;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IoResult();
    WriteRaw(data, size);

    // First generation: read with Prev links, as LoadAccount reads.
    Load(true);
    FUZZ_CHECK(EntryListHead == CurrentEntry);
    size_t count = 0;
    for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next, ++count) {
        FUZZ_CHECK(e->CheckNo.size() <= CheckNoLength);
        FUZZ_CHECK(e->CheckNo.find('\r') == std::string::npos);
        FUZZ_CHECK(e->CheckNo.find(char(EndOfFileMark)) == std::string::npos);
        FUZZ_CHECK(e->Flag == 0);
        if (e->Next != nullptr) FUZZ_CHECK(e->Next->Prev == e);
    }
    if (EntryListHead != nullptr) FUZZ_CHECK(EntryListHead->Prev == nullptr);
    // Every entry takes at least one byte of the file.
    FUZZ_CHECK(count <= size);
    std::string first = SaveList();
    std::vector<Loaded> one = TakeList();

    std::vector<Loaded> plain =
        PlainReader(std::string_view(reinterpret_cast<const char*>(data), size)).ReadAll();
    CheckSameEntries(plain, one, "the plain reader and ReadEntries differ");

    // Second and third generations: the saved form is a fixed point.
    Load(false);
    std::string second = SaveList();
    std::vector<Loaded> two = TakeList();
    Load(false);
    std::string third = SaveList();
    std::vector<Loaded> three = TakeList();

    FUZZ_CHECK(one.size() == two.size());
    for (size_t i = 0; i < one.size(); ++i) {
        FUZZ_CHECK(one[i].CheckNo == two[i].CheckNo);
        FUZZ_CHECK(one[i].Date == two[i].Date);
        FUZZ_CHECK(AmountFileText(one[i].Amount) == AmountFileText(two[i].Amount));
    }
    CheckSameEntries(two, three, "the second and third generations differ");
    FUZZ_CHECK(first == second);
    FUZZ_CHECK(second == third);

    // Read in small pieces, the file gives the same entries wherever the pieces end.
    size_t piece = ReadPieceBytes;
    ReadPieceBytes = 1 + (size > 0 ? data[0] % 13 : 0);
    WriteRaw(data, size);
    Load(true);
    std::vector<Loaded> pieces = TakeList();
    ReadPieceBytes = piece;
    CheckSameEntries(pieces, one, "a reading in small pieces differs from one pass");

    // From the file's end: a reading gets back to the first entry wherever every entry
    // is in the writer's layout, and whenever it does, it gives what a reading from the
    // start gives, wherever its pieces end, and that reading found no fault.
    AccountFile.Bind(FileName);
    AccountFile.OpenRead();
    FUZZ_CHECK(IoResult() == 0);
    ReadResult forward = ScanEntries(AccountFile, [](const CheckEntry&) {});
    AccountFile.Close();
    FUZZ_CHECK(IoResult() == 0);
    bool laid = forward.Fault == FormFault::None && forward.WritersLayout;
    for (size_t backPiece : {size_t(80 + (size > 1 ? data[1] % 97 : 0)), piece}) {
        ReadPieceBytes = backPiece;
        AccountFile.Bind(FileName);
        AccountFile.OpenRead();
        FUZZ_CHECK(IoResult() == 0);
        EntriesFromLast reader(AccountFile);
        std::vector<Loaded> back;
        CheckEntry entry;
        EntriesFromLast::Step step;
        while ((step = reader.Next(entry)) == EntriesFromLast::Step::Entry)
            back.push_back({entry.CheckNo, entry.Date, entry.Amount});
        AccountFile.Close();
        IoResult();
        ReadPieceBytes = piece;
        bool reachedFirst = step == EntriesFromLast::Step::FirstReached;
        if (laid && !reachedFirst) FuzzFailure("a file in the writer's layout was not read from its end");
        if (reachedFirst) {
            CheckSameEntries(back, one, "the reading from the end differs");
            if (forward.Fault != FormFault::None) FuzzFailure("the reading from the end took a fault");
        }
    }

    // In parts at once: a file in the writer's layout long enough for them is read so,
    // and whenever it is, it gives what a reading from the start gives, with the file's
    // own fingerprint.
    {
        size_t parts = 2 + (size > 2 ? data[2] % 3 : 0);
        AccountFile.Bind(FileName);
        AccountFile.OpenRead();
        FUZZ_CHECK(IoResult() == 0);
        std::optional<EntriesInParts> read =
            ReadEntriesInParts(AccountFile, parts, [](size_t, uint32_t, uint32_t, CheckEntry&) {});
        AccountFile.Close();
        FUZZ_CHECK(IoResult() == 0);
        // Each part takes in a few entries at least.
        if (laid && size / parts >= 200 && !read) FuzzFailure("a file in the writer's layout was not read in parts");
        if (read) {
            if (!laid) FuzzFailure("a file not in the writer's layout was read in parts");
            EntryListHead = read->Head;
            CheckSameEntries(TakeList(), one, "the reading in parts differs");
            FileFingerprint print;
            FUZZ_CHECK(FingerprintFile(FileName, print) == IoOk);
            FUZZ_CHECK(print.Size == read->Print.Size && print.Sum == read->Print.Sum);
        }
    }

    // The direct amount form against the one rounded from the shortest digits: for the
    // amounts read, their neighbours, and the input's bytes taken as doubles.
    std::vector<double> amounts;
    for (const Loaded& e : one) {
        amounts.push_back(e.Amount);
        amounts.push_back(std::nextafter(e.Amount, 0.0));
        amounts.push_back(std::nextafter(e.Amount, e.Amount < 0 ? -1e308 : 1e308));
    }
    for (size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
        double raw;
        std::memcpy(&raw, data + at, sizeof raw);
        amounts.push_back(raw);
        // And as a decimal of up to eleven digits, which the direct form takes itself.
        uint64_t bits;
        std::memcpy(&bits, data + at, sizeof bits);
        std::string decimal = std::to_string(bits % 100000000000u) + "e" +
                              std::to_string(int(bits >> 56) % 90 - 45);
        amounts.push_back(std::strtod(decimal.c_str(), nullptr));
    }
    for (double amount : amounts) {
        char direct[AmountFileWidth], rounded[AmountFileWidth];
        PutAmountFileText(amount, direct);
        PutRoundedAmountFileText(amount, rounded);
        FUZZ_CHECK(std::memcmp(direct, rounded, AmountFileWidth) == 0);
    }
    return 0;
}
