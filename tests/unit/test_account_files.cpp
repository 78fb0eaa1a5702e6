// The account file: what the reader makes of every kind of line, the writer's exact
// bytes and amount form, the round trip, and a failed save leaving the old file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "account/check_sort.h"
#include "account/entries.h"
#include "account/entries_from_last.h"
#include "account/entries_in_parts.h"
#include "account/entry_pool.h"
#include "platform/fingerprint.h"
#include "frame/frame.h"
#include "frame/state.h"
#include "operations/account_loading.h"
#include "platform/console_io.h"
#include "platform/files.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
#include "scripted_console.h"
#include "support/harness.h"

namespace {

// A fresh temporary directory as the current one, and the screen services on a blank
// scripted console with the working window active.
struct AccountDir {
    ScriptedConsole Console;
    // Set before the constructor's body runs, so it holds the directory the test came from and not
    // the temporary one.
    std::filesystem::path Home = std::filesystem::current_path();
    std::string Dir;

    AccountDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavolin-account-XXXXXX").string();
        Dir = mkdtemp(pattern.data());
        std::filesystem::current_path(Dir);
        UseConsole(&Console);
        Screen = ScreenModel{};
        InitScreenServices();
        IoResult();
        UseWorkingWindow();
        EntryListHead = CurrentEntry = nullptr;
        // A file protected by an earlier test of the same run is another directory's.
        ForgetProtectedFiles();
    }
    ~AccountDir() {
        ReleaseEntries(EntryListHead);
        EntryListHead = CurrentEntry = nullptr;
        IoResult();
        std::filesystem::current_path(Home);
        std::filesystem::remove_all(Dir);
    }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ostringstream content;
        content << std::ifstream(name, std::ios::binary).rdbuf();
        return content.str();
    }
};

// A plain copy of an entry's contents, without links or flag, so that lists can be compared after
// the entries themselves are released. The defaulted comparison goes member by member and takes
// 0.0 and -0.0 as equal; where the sign of a zero matters the tests use SameBits.
struct Entry {
    std::string CheckNo;
    DayNumber Date;
    double Amount;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this operator by the type's namespace and prints the entries of a failed
// comparison with it.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{\"" << e.CheckNo << "\", " << e.Date << ", " << e.Amount << "}";
}

// The loaded list in file order (the tail was read first).
std::vector<Entry> FileOrder() {
    std::vector<Entry> entries;
    for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next)
        entries.push_back(Entry{e->CheckNo, e->Date, e->Amount});
    std::reverse(entries.begin(), entries.end());
    return entries;
}

// Goes the whole way from bytes on disk through LoadAccount to comparable values. The list of a
// former call is released first, so a test can load many times with one AccountDir, as the loop
// over piece sizes does.
std::vector<Entry> LoadBytes(AccountDir& dir, const std::string& bytes) {
    dir.Write("Tavol1.DAT", bytes);
    ReleaseEntries(EntryListHead);
    LoadAccount();
    return FileOrder();
}

// A number is looked for past blanks and line ends. With an empty Date line after 101, the date is
// therefore taken from -2.55E+01, which is no whole number and gives 0, and the amount from DEP,
// which gives 0 too. The next entry starts at 142753, cut to the five characters 14275, finds
// 5E+02 for its date and nothing for its amount, and so ends as two zeros.
TEST(ReadEntries, FileShapes) {
    // Ctrl-Z has a string of its own because in a literal \x1A followed by DEP would take the D
    // and the E as further hex digits.
    const std::string z(1, char(26));
    struct Case {
        const char* Name;
        std::string Bytes;
        std::vector<Entry> Entries;
    } cases[] = {
        {"empty file", "", {}},
        {"two entries",
         "101\r\n142750\r\n-2.5500000000E+01\r\nDEP\r\n142753\r\n 5.0000000000E+02\r\n",
         {{"101", 142750, -25.5}, {"DEP", 142753, 500}}},
        {"no line end at the end", "101\r\n7\r\n1", {{"101", 7, 1}}},
        {"one more empty line", "101\r\n7\r\n1\r\n\r\n", {{"101", 7, 1}, {"", 0, 0}}},
        {"Ctrl-Z between entries", "101\r\n7\r\n1\r\n" + z + "DEP\r\n8\r\n2\r\n", {{"101", 7, 1}}},
        {"Ctrl-Z within an amount", "101\r\n7\r\n12" + z + "5\r\n", {{"101", 7, 12}}},
        {"long CheckNo", "1234567\r\n7\r\n1\r\n", {{"12345", 7, 1}}},
        {"blanks before a date, text after it",
         "101\r\n \t 142750 junk\r\n1\r\n",
         {{"101", 142750, 1}}},
        {"empty Date line puts the rest out of step",
         "101\r\n\r\n-2.55E+01\r\nDEP\r\n142753\r\n5E+02\r\n",
         {{"101", 0, 0}, {"14275", 0, 0}}},
        {"LF line ends only", "101\n142750\n-25.5\n", {{"101\n1", 0, 0}}},
        {"a bad number, then reading goes on",
         "101\r\nabc\r\n1\r\nDEP\r\n8\r\n2\r\n",
         {{"101", 0, 1}, {"DEP", 8, 2}}},
        {"CR alone ends a line", "101\r7\r1\r", {{"101", 7, 1}}},
        {"eight digits on a date line that goes on",
         "SC\r\n12345678$\n 1.0000000000E+00\r\nDEP\r\n142753\r\n 5.0000000000E+02\r\n",
         {{"SC", 0, 0}, {"14275", 0, 0}}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that neither a list nor the open result of the case
        // before can stand in for this one's.
        AccountDir dir;
        EXPECT_EQ(LoadBytes(dir, c.Bytes), c.Entries) << c.Name;
        EXPECT_EQ(AccountOpenResult, 0) << c.Name;
        EXPECT_EQ(CurrentEntry, EntryListHead) << c.Name;
    }
}

// The file is read a piece at a time; wherever a piece ends, the entries are the same.
TEST(ReadEntries, PieceEndsAnywhere) {
    const std::string z(1, char(26));
    // The seventy nines are longer than what counts of a number token, 32 characters for a date
    // and 64 for an amount, so the cut has to come out the same when the token is spread over many
    // pieces. Other files bring a Ctrl-Z, a CR without LF and a last line without an end.
    const std::string files[] = {
        "101\r\n142750\r\n-2.5500000000E+01\r\nDEP\r\n142753\r\n 5.0000000000E+02\r\n",
        "101\r\n7\r\n1\r\n\r\n",
        "1234567\r\n \t 142750 junk\r\n1.5e2\r\n" + z + "DEP\r\n8\r\n2\r\n",
        "101\r\n\r\n-2.55E+01\r\nDEP\r\n142753\r\n5E+02\r\n",
        "101\n142750\n-25.5\n",
        "101\r7\r1\r\r\n\r\n" + std::string(70, '9') + "\r\n",
        "DEP\r\n-142753\r\n-1.0000000000E-63\r\nBAL\r\n0\r\n 9.9999999999E+63",
    };
    // The piece size is a global of the reader, so it is put back after each file; the reference
    // reading of the next file has to use the default again.
    size_t defaultPiece = ReadPieceBytes;
    for (const std::string& bytes : files) {
        AccountDir dir;
        std::vector<Entry> whole = LoadBytes(dir, bytes);
        // Size 1 ends a piece between CR and LF and inside each longer token; the last size is one
        // more than the file, so that a single piece is not even filled.
        for (size_t piece = 1; piece <= bytes.size() + 1; ++piece) {
            ReadPieceBytes = piece;
            EXPECT_EQ(LoadBytes(dir, bytes), whole) << "piece " << piece << " of " << bytes;
        }
        ReadPieceBytes = defaultPiece;
    }
    ReleaseEntries(EntryListHead);
}

// Two entries in the writer's own form.
const std::string TwoEntries =
    "101\r\n142750\r\n-2.5500000000E+01\r\nDEP\r\n142753\r\n 5.0000000000E+02\r\n";

// What a save would not write back: each such file is told, and protected; a file that
// only differs in the form of its numbers or in empty lines at the end is not.
TEST(ReadEntries, ContentASaveWouldLoseIsTold) {
    const std::string& two = TwoEntries;
    const struct {
        const char* Name;
        std::string Bytes;
        FormFault Fault;
        bool Laid = false;  // every entry in the writer's layout
    } cases[] = {
        {"the writer's form", two, FormFault::None, true},
        {"plain numbers", "DEP\r\n 142753 \r\n25.5\r\nTELR\r\n$22D91\r\n.\r\n", FormFault::None},
        {"plain numbers as wide as the writer's",
         "DEP\r\n 142753 \r\n25.5             \r\n\r\n-7\r\n.                \r\n",
         FormFault::None, true},
        {"one more empty line", two + "\r\n", FormFault::None},
        {"blank lines, a line end where the amount stands",
         "\r\n \r\n\r\n" + std::string(15, ' ') + "\r\n", FormFault::None},
        {"no line end at the end", two + "SC\r\n142753\r\n-3", FormFault::None},
        {"a Ctrl-Z at the very end", two + "\x1A", FormFault::None, true},
        {"text after a Ctrl-Z", two + "\x1A" + two, FormFault::AfterEndMark},
        {"a byte-order mark", "\xEF\xBB\xBF" + two, FormFault::ByteOrderMark},
        {"a byte-order mark before a short check number", "\xEF\xBB\xBF" + two.substr(2),
         FormFault::ByteOrderMark},
        {"an LF within a check number", "1\n" + two.substr(2), FormFault::LineFeedsOnly},
        {"LF alone", "BAL\n142750\n500\n", FormFault::LineFeedsOnly},
        {"CR alone", "BAL\r142750\r500\r", FormFault::CarriageReturnsOnly},
        {"a check number of six", "123456\r\n142750\r\n-1\r\n", FormFault::OutOfStep},
        {"an empty date line", "101\r\n\r\n142750\r\n-1\r\n", FormFault::OutOfStep},
        {"two tokens on the date line", "101\r\n142750 1\r\n-1\r\n", FormFault::OutOfStep},
        {"a date that is no number", "101\r\nfive\r\n-1\r\n", FormFault::OutOfStep},
        {"a decimal comma", "101\r\n142750\r\n1,5\r\n", FormFault::OutOfStep},
        {"cut after the date", two + "SC\r\n142753\r\n", FormFault::CutShort},
        {"cut after the check number", two + "SC\r\n", FormFault::CutShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (size_t piece : {size_t(3), size_t(64 * 1024)}) {
            AccountDir dir;
            size_t defaultPiece = ReadPieceBytes;
            ReadPieceBytes = piece;
            dir.Write("Tavol1.DAT", c.Bytes);
            ASSERT_EQ(OpenCurrentAccount(), 0);
            ReadResult result = ReadEntries(AccountFile, false);
            ReadPieceBytes = defaultPiece;
            EXPECT_EQ(result.Fault, c.Fault);
            EXPECT_EQ(result.Fault == FormFault::None && result.WritersLayout, c.Laid);
            EXPECT_EQ(FinishReading(AccountFile, result), 0);
            EXPECT_EQ(FileProtection("Tavol1.DAT"),
                      c.Fault == FormFault::None ? 0 : IoNotReadWhole);
            ReleaseList();
        }
    }
}

// The entries of a reading from the file's end, in the list's order, and whether it got
// back to the first of them.
std::vector<Entry> FromLast(bool& reachedFirst) {
    // Opens the account file itself instead of going through LoadAccount, so neither EntryListHead
    // nor the notice on the screen is involved.
    std::vector<Entry> entries;
    AccountFile.Bind("Tavol1.DAT");
    AccountFile.OpenRead();
    EXPECT_EQ(IoResult(), 0);
    EntriesFromLast reader(AccountFile);
    CheckEntry entry;
    EntriesFromLast::Step step;
    // The reader hands out the file's last entry first into the same CheckEntry each time, so its
    // contents are copied out before the next call. Inserting at the front brings them into file
    // order, the order LoadBytes gives.
    while ((step = reader.Next(entry)) == EntriesFromLast::Step::Entry)
        entries.insert(entries.begin(), Entry{entry.CheckNo, entry.Date, entry.Amount});
    reachedFirst = step == EntriesFromLast::Step::FirstReached;
    AccountFile.Close();
    IoResult();
    return entries;
}

// Where every entry is in the writer's layout, a reading from the end gives what one from
// the start gives, wherever its pieces end; elsewhere it stops before the first entry.
TEST(EntriesFromLast, GiveWhatAReadingFromTheStartGives) {
    const std::string& two = TwoEntries;
    // The case that is out of step early shows why a reading must get back to the first entry
    // before it counts. Its last two entries look sound from the end, but from the start the empty
    // line is skipped, 7 becomes the date and 101 the amount, and the lines after that shift as
    // well. What the end shows is then not what the account holds.
    const struct {
        const char* Name;
        std::string Bytes;
        bool Laid;
    } cases[] = {
        {"empty", "", true},
        {"the writer's form", two, true},
        {"an empty check number, an eight-digit date, a negative date",
         "\r\n12345678\r\n 1.0000000000E+00\r\n12345\r\n-1234567\r\n-9.9999999999E+63\r\n" + two,
         true},
        {"a Ctrl-Z at the very end", two + "\x1A", true},
        {"numbers in another form, as wide", "A\r\n $1F\r\n25.5             \r\n" + two, true},
        {"one entry of the writer's form only", "1\r\n7\r\n 1.0000000000E+00\r\n", true},
        {"no line end at the end", two + "SC\r\n142753\r\n-3", false},
        {"one more empty line", two + "\r\n", false},
        {"a Ctrl-Z within a check number", two + "1\x1A\r\n7\r\n 1.0000000000E+00\r\n", false},
        {"text after a Ctrl-Z", two + "\x1A" + two, false},
        {"a byte-order mark", "\xEF\xBB\xBF" + two.substr(2), false},
        {"an LF within a check number", two + "1\n1\r\n7\r\n 1.0000000000E+00\r\n", false},
        {"a check number of six", "123456\r\n7\r\n 1.0000000000E+00\r\n", false},
        {"a date line of nine", "1\r\n123456789\r\n 1.0000000000E+00\r\n", false},
        {"an empty date line", "1\r\n\r\n 1.0000000000E+00\r\n", false},
        {"out of step early, the writer's form after it", "1\r\n\r\n7\r\n" + two, false},
        {"CR alone in the middle", two + "1\r7\r\n 1.0000000000E+00\r\n" + two, false},
        {"lines of LF alone before", "1\n7\n1\n" + two, false},
        {"a long account", LongAccountBytes(300, 142750, 7), true},
        {"a long account with a plain number in the middle",
         LongAccountBytes(150, 142750, 7) + "1\r\n7\r\n12.5\r\n" + LongAccountBytes(150, 142750, 8),
         false},
    };
    size_t defaultPiece = ReadPieceBytes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        AccountDir dir;
        std::vector<Entry> fromStart = LoadBytes(dir, c.Bytes);
        // Sizes from one byte up make a piece begin at many different places within an entry,
        // whose three lines take 32 bytes for the DEP entry of TwoEntries.
        for (size_t piece : {size_t(1), size_t(81), size_t(97), size_t(150), defaultPiece}) {
            SCOPED_TRACE(piece);
            ReadPieceBytes = piece;
            bool reachedFirst = false;
            std::vector<Entry> fromEnd = FromLast(reachedFirst);
            ReadPieceBytes = defaultPiece;
            EXPECT_EQ(reachedFirst, c.Laid);
            // Entries handed out before the reader gave up are not compared, since they need not
            // agree with a reading from the start.
            if (reachedFirst) {
                EXPECT_EQ(fromEnd, fromStart);
            }
        }
    }
}

// Where the whole file is in the writer's layout, a reading in parts gives what one from the
// start gives, however it is cut, and the file's fingerprint; elsewhere it makes nothing and
// leaves the file to the reading from the start.
TEST(EntriesInParts, GiveWhatAReadingFromTheStartGives) {
    // Long enough for sixteen parts.
    const std::string laid = LongAccountBytes(200, 142750, 9);
    const std::string two = TwoEntries;
    const std::string z(1, char(26));
    const struct {
        const char* Name;
        std::string Bytes;
        bool Laid;
    } cases[] = {
        {"the writer's form", laid, true},
        {"a Ctrl-Z at the very end", laid + z, true},
        {"an empty check number, an eight-digit date, a negative date",
         laid + "\r\n12345678\r\n 1.0000000000E+00\r\n12345\r\n-1234567\r\n-9.9999999999E+63\r\n" + laid,
         true},
        {"numbers in another form, as wide", laid + "A\r\n $1F\r\n25.5             \r\n" + laid, true},
        {"a byte-order mark", "\xEF\xBB\xBF" + laid, false},
        {"a plain number in the middle", laid + "1\r\n7\r\n12.5\r\n" + laid, false},
        {"an LF alone in the middle", laid + "1\n7\r\n 1.0000000000E+00\r\n" + laid, false},
        {"a CR alone in the middle", laid + "1\r7\r\n 1.0000000000E+00\r\n" + laid, false},
        {"a Ctrl-Z in the middle", laid + z + laid, false},
        {"a Ctrl-Z within a check number", laid + "1" + z + "\r\n7\r\n 1.0000000000E+00\r\n" + laid, false},
        {"a check number of six", laid + "123456\r\n7\r\n 1.0000000000E+00\r\n" + laid, false},
        {"one more empty line", laid + "\r\n", false},
        {"no line end at the end", laid + "SC\r\n142753\r\n-3", false},
        {"cut after the date", laid + "SC\r\n142753\r\n", false},
        {"two Ctrl-Zs at the end", laid + z + z, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        AccountDir dir;
        std::vector<Entry> fromStart = LoadBytes(dir, c.Bytes);
        ReleaseList();
        // What the reading from the start found of the file stays as it was.
        const int protection = FileProtection("Tavol1.DAT");
        FileFingerprint print;
        ASSERT_EQ(FingerprintFile("Tavol1.DAT", print), IoOk);
        for (size_t parts : {size_t(2), size_t(3), size_t(7), size_t(16)}) {
            SCOPED_TRACE(parts);
            AccountFile.Bind("Tavol1.DAT");
            AccountFile.OpenRead();
            ASSERT_EQ(IoResult(), 0);
            // The visitor runs on the parts' threads: each place is its own.
            std::vector<std::atomic<int>> seen(fromStart.size());
            std::vector<uint32_t> slots(fromStart.size());
            std::atomic<bool> strange{false};
            auto visit = [&](size_t, uint32_t place, uint32_t slot, CheckEntry& entry) {
                if (place >= seen.size() || EntryAtSlot(slot) != &entry) {
                    strange = true;
                    return;
                }
                ++seen[place];
                slots[place] = slot;
            };
            std::optional<EntriesInParts> read = ReadEntriesInParts(AccountFile, parts, visit);
            EXPECT_EQ(FinishReading(AccountFile, ReadResult{}), IoOk);
            EXPECT_EQ(FileProtection("Tavol1.DAT"), protection);
            EXPECT_EQ(read.has_value(), c.Laid);
            if (!read) {
                // Nothing is left of what it made.
                EXPECT_TRUE(EntryPoolBlocks.empty());
                continue;
            }
            EntryListHead = read->Head;
            EXPECT_EQ(FileOrder(), fromStart);
            EXPECT_FALSE(strange);
            for (size_t place = 0; place < seen.size(); ++place) {
                EXPECT_EQ(seen[place], 1);
                EXPECT_EQ(slots[place], read->FirstSlot + place);
            }
            EXPECT_EQ(read->Print.Size, print.Size);
            EXPECT_EQ(read->Print.Sum, print.Sum);
            ReleaseList();
        }
    }
}

// The entries a reading in parts gives, in file order; nullopt when it made none.
std::optional<std::vector<Entry>> ReadInParts(size_t parts, FileFingerprint* print = nullptr) {
    AccountFile.Bind("Tavol1.DAT");
    AccountFile.OpenRead();
    EXPECT_EQ(IoResult(), 0);
    std::optional<EntriesInParts> read =
        ReadEntriesInParts(AccountFile, parts, [](size_t, uint32_t, uint32_t, CheckEntry&) {});
    FinishReading(AccountFile, ReadResult{});
    if (!read) return std::nullopt;
    if (print != nullptr) *print = read->Print;
    EntryListHead = read->Head;
    std::vector<Entry> entries = FileOrder();
    ReleaseList();
    return entries;
}

// Parts longer than what a thread reads at a time, and runs of slots across the pool's
// blocks: the entries are still the reading from the start's, and an entry that only a
// later window shows whole is read whole, faults and all.
TEST(EntriesInParts, ReadWindowAfterWindow) {
    const std::string laid = LongAccountBytes(100000, 142750, 3);
    {
        AccountDir dir;
        std::vector<Entry> fromStart = LoadBytes(dir, laid);
        ReleaseList();
        FileFingerprint print, read;
        ASSERT_EQ(FingerprintFile("Tavol1.DAT", print), IoOk);
        for (size_t parts : {size_t(2), size_t(3)}) {
            std::optional<std::vector<Entry>> entries = ReadInParts(parts, &read);
            ASSERT_TRUE(entries.has_value()) << parts;
            EXPECT_TRUE(*entries == fromStart) << parts;
            EXPECT_EQ(read.Sum, print.Sum);
        }
    }
    // The ends of the entries, for faults put between them.
    std::vector<size_t> ends;
    for (size_t at = 0, lines = 0; at < laid.size(); ++at)
        if (laid[at] == '\n' && ++lines % 3 == 0) ends.push_back(at + 1);
    // A check number's line running across the end of the first part's first window.
    const size_t window = ReadWindowRoom;
    size_t before = *std::find_if(ends.begin(), ends.end(), [&](size_t end) { return end > window - 100; });
    const std::string longLine = laid.substr(0, before) + std::string(window + 3 - before, 'X') +
                                 "\r\n142750\r\n 1.0000000000E+00\r\n" + laid.substr(before);
    // An entry of blank lines where the file is cut in two, the part before it reading on
    // into what the part after it starts with.
    std::string blank = "AB\r\n\r\n" + std::string(AmountFileWidth, ' ') + "\r\n", blankLines;
    for (int i = 0; i < 30; ++i) blankLines += "\r\n";
    const size_t at = ends[19999];
    std::string cutInBlanks;
    for (size_t after = 1000; cutInBlanks.empty() && after + 20000 < ends.size(); ++after) {
        size_t kept = ends[19999 + after] - at;
        size_t size = at + blank.size() + blankLines.size() + kept;
        if (size / 2 > at && size / 2 <= at + blank.size())
            cutInBlanks = laid.substr(0, at) + blank + blankLines + laid.substr(at, kept);
    }
    ASSERT_FALSE(cutInBlanks.empty());
    for (const auto& [name, bytes] : {std::pair{"a long line across a window's end", longLine},
                                      std::pair{"blank lines across the cut", cutInBlanks}}) {
        AccountDir dir;
        dir.Write("Tavol1.DAT", bytes);
        EXPECT_FALSE(ReadInParts(2).has_value()) << name;
        EXPECT_TRUE(EntryPoolBlocks.empty()) << name;
    }
}

// Pairs of tokens, one for the date and one for the amount, read through a whole file. A token
// that is not fully a number, or is out of range, gives 0 and not a part of its value: 12a is 0
// and not 12, and 1,5 is 0 and not 1. The limits are tried from both sides, with 2147483647 kept
// and 2147483648 giving 0, and with 1E63 kept and 1E64 giving 0.
TEST(ReadEntries, NumberTokens) {
    // Filled up with zeros so that the 7 is the 32nd character, the last that counts, and the x's
    // behind it are dropped before they could spoil the number. In the last case the cut leaves a
    // 1 and 63 zeros, which is 1e63; uncut it would be 1e70, out of range and so 0.
    const std::string digits31(31, '0');
    struct Case {
        std::string DateLine, AmountLine;
        DayNumber Date;
        double Amount;
    } cases[] = {
        {"142750", "25.50", 142750, 25.5},
        {"-5", "1.5e2", -5, 150},
        {"+5", "1,5", 5, 0},
        {"$1F", "-25.5", 31, -25.5},
        {"$ff", "+3", 255, 3},
        {"2147483647", "5.", 2147483647, 5},
        {"2147483648", ".5", 0, 0.5},
        {"-2147483648", ".", INT32_MIN, 0},
        {"12a", "1E63", 0, 1e63},
        {"1.0", "1E64", 0, 0},
        {"1e2", "1e-63", 0, 1e-63},
        {digits31 + "7xxxxxxxx", "E5", 7, 0},   // of 40 characters the first 32 count
        {std::string(33, '9'), "1.2.3", 0, 0},  // the 32 digits that count overflow
        {"$", "1E", 0, 0},
        {"7", "1." + std::string(62, '0') + "junk", 7, 1},  // of a real 64 count
        {"7", "1" + std::string(70, '0'), 7, 1e63},
    };
    for (const Case& c : cases) {
        AccountDir dir;
        std::vector<Entry> loaded =
            LoadBytes(dir, "101\r\n" + c.DateLine + "\r\n" + c.AmountLine + "\r\n");
        // Stops the test before loaded[0] is touched when the number of entries is not one.
        ASSERT_EQ(loaded.size(), 1u) << c.DateLine;
        EXPECT_EQ(loaded[0].Date, c.Date) << c.DateLine;
        EXPECT_EQ(loaded[0].Amount, c.Amount) << c.AmountLine;
    }
}

// Loads the same file by both loaders. LoadAccount sets Prev, moves the cursor and colour and
// stores its result; LoadAccountQuietly leaves Prev null and the screen and the result alone.
TEST(LoadAccount, LinksPrevAndTheQuietLoaderDoesNot) {
    AccountDir dir;
    dir.Write("Tavol1.DAT", "1\r\n1\r\n1\r\n2\r\n2\r\n2\r\n3\r\n3\r\n3\r\n");
    LoadAccount();
    ASSERT_EQ(CountEntries(EntryListHead), 3);
    EXPECT_EQ(EntryListHead->CheckNo, "3");
    EXPECT_EQ(EntryListHead->Prev, nullptr);
    for (CheckEntry* e = EntryListHead; e->Next != nullptr; e = e->Next)
        EXPECT_EQ(e->Next->Prev, e);
    EXPECT_EQ(Screen.CursorX, 11);  // column 10, row 15 of the working window, colour 11
    EXPECT_EQ(Screen.CursorY, 16);
    EXPECT_EQ(Screen.CurrentAttr & 0x0F, 11);

    ReleaseEntries(EntryListHead);
    // With the pointers cleared, the three entries counted below can only come from the quiet
    // loader.
    EntryListHead = CurrentEntry = nullptr;
    // A mark unlike the result of a successful load, which is 0: if the quiet loader stored its
    // own result, the 77 would be gone.
    AccountOpenResult = 77;
    std::string before = ScreenText(Screen);
    LoadAccountQuietly();
    ASSERT_EQ(CountEntries(EntryListHead), 3);
    for (CheckEntry* e = EntryListHead; e != nullptr; e = e->Next) EXPECT_EQ(e->Prev, nullptr);
    EXPECT_EQ(AccountOpenResult, 77);
    EXPECT_EQ(ScreenText(Screen), before);
}

TEST(LoadAccount, ShowsTheNoticeForEveryFailure) {
    const char* notice = "File Does Not Exist, Select ADD ENTRIES TO ACCOUNT from main menu";
    struct Case {
        const char* Name;
        bool FileExists;
        IoCode PendingBefore;
        int16_t Result;
    } cases[] = {
        {"no file", false, IoOk, IoFileNotFound},
        {"an earlier save failed", true, IoDiskFull, IoDiskFull},
    };
    for (const Case& c : cases) {
        AccountDir dir;
        if (c.FileExists) dir.Write("Tavol1.DAT", "101\r\n7\r\n1\r\n");
        if (c.PendingBefore != 0) RecordIoError(c.PendingBefore);
        dir.Console.Keys("q");
        LoadAccount();
        EXPECT_EQ(AccountOpenResult, c.Result) << c.Name;
        EXPECT_EQ(EntryListHead, nullptr) << c.Name;
        std::string row = ScreenRowText(Screen, 11);
        EXPECT_EQ(row.substr(1, 78), std::string(6, ' ') + notice + std::string(7, ' ')) << c.Name;
        EXPECT_EQ(Screen.Cells[10][10].Attr & 0x0F, 11) << c.Name;
        EXPECT_EQ(RunState.LastKey, 'q') << c.Name;
        EXPECT_FALSE(IoErrorPending()) << c.Name;
    }
}

// A code left pending from before is the result of a good opening; a file protected
// earlier in the run is refused for the reason it has, which stays its reason.
TEST(LoadAccount, AProtectedFileKeepsItsReasonWhenAnEarlierFailureIsTheResult) {
    AccountDir dir;
    dir.Write("Tavol1.DAT", "101\r\n7\r\n1\r\n");
    ProtectFile("Tavol1.DAT", IoDiskRead);
    RecordIoError(IoDiskFull);
    dir.Console.Keys(" ");
    LoadAccount();
    EXPECT_EQ(AccountOpenResult, IoDiskFull);
    EXPECT_EQ(EntryListHead, nullptr);
    const std::string text =
        "Tavol1.DAT cannot be read: disk read error - nothing will be saved over it";
    EXPECT_NE(ScreenRowText(Screen, 11).find(text), std::string::npos) << ScreenRowText(Screen, 11);
    EXPECT_EQ(FileProtection("Tavol1.DAT"), IoDiskRead);
    ForgetProtectedFiles();
}

TEST(LoadAccountQuietly, MissingFileLeavesTheListEmptyAndNothingPending) {
    AccountDir dir;
    // Set to 0 beforehand, so that a stored file-not-found code would show.
    AccountOpenResult = 0;
    LoadAccountQuietly();
    EXPECT_EQ(EntryListHead, nullptr);
    EXPECT_EQ(AccountOpenResult, 0);
    EXPECT_FALSE(IoErrorPending());
}

// The text is 17 characters for each of these amounts: a blank or minus, eleven significant digits
// and a two-digit exponent. Values the form cannot hold are brought to one it can: infinities and
// 1e70 to the largest, NaN and 1e-64 to zero, and a negative zero loses its sign. 9.99999999999e63
// would round up to 1E+64, which the reader takes as 0, so it stays at 9.9999999999E+63.
TEST(AmountFileText, Table) {
    struct Case {
        double Amount;
        const char* Text;
    } cases[] = {
        {0, " 0.0000000000E+00"},
        {-0.0, " 0.0000000000E+00"},
        {500, " 5.0000000000E+02"},
        {-25.5, "-2.5500000000E+01"},
        {0.01, " 1.0000000000E-02"},
        {99999.99, " 9.9999990000E+04"},
        {9.99999999999e5, " 1.0000000000E+06"},  // carry out of the first digit
        {-9.99999999999e5, "-1.0000000000E+06"},
        {1.23456789015, " 1.2345678902E+00"},  // a 5 in the twelfth digit rounds up
        {1.23456789014999, " 1.2345678901E+00"},
        {12345678900.5, " 1.2345678901E+10"},  // exactly half rounds up
        {123456789012345.0, " 1.2345678901E+14"},
        {1e-63, " 1.0000000000E-63"},
        {1e-64, " 0.0000000000E+00"},  // below what the reader takes
        {1e70, " 9.9999999999E+63"},
        {-1e300, "-9.9999999999E+63"},
        {9.99999999999e63, " 9.9999999999E+63"},
        {std::numeric_limits<double>::infinity(), " 9.9999999999E+63"},
        {-std::numeric_limits<double>::infinity(), "-9.9999999999E+63"},
        {std::numeric_limits<double>::quiet_NaN(), " 0.0000000000E+00"},
    };
    for (const Case& c : cases) EXPECT_EQ(AmountFileText(c.Amount), c.Text) << c.Amount;
}

// Makes a list whose head is the first of the given entries.
void MakeList(const std::vector<Entry>& entries, const std::vector<uint8_t>& flags = {}) {
    // Runs from the last entry to the first because PushEntry puts each one at the head. The test
    // comes before the decrement, so the unsigned index ends after 0 without wrapping into the
    // loop.
    for (size_t i = entries.size(); i-- > 0;) {
        CheckEntry* e = NewEntry();
        e->CheckNo = entries[i].CheckNo;
        e->Date = entries[i].Date;
        e->Amount = entries[i].Amount;
        // The flags are either left out, which gives 0 throughout, or there must be one for each
        // entry, in the same order.
        e->Flag = flags.empty() ? 0 : flags[i];
        PushEntry(e);
    }
}

// Both channels are bound and created before SaveEntries, which chooses between them by each
// entry's flag.
void SaveList(const char* first, const char* second = "NUL") {
    AccountFile.Bind(first);
    AccountFile.Create();
    SecondFile.Bind(second);
    SecondFile.Create();
    SaveEntries(EntryListHead);
    // A write that failed comes out as the result of Close, so a 0 here is needed before the
    // file's bytes mean anything.
    EXPECT_EQ(AccountFile.Close(), 0);
    EXPECT_EQ(SecondFile.Close(), 0);
}

TEST(SaveEntries, WritesTheTailFirstInTheThreeLineForm) {
    AccountDir dir;
    MakeList({{"DEP", 142753, 500}, {"101", 142750, -25.5}});
    SaveList("Tavol1.DAT");
    EXPECT_EQ(dir.Read("Tavol1.DAT"),
              "101\r\n142750\r\n-2.5500000000E+01\r\nDEP\r\n142753\r\n 5.0000000000E+02\r\n");
    EXPECT_EQ(EntryListHead->CheckNo, "DEP");  // the list is as it was
    EXPECT_EQ(EntryListHead->Next->CheckNo, "101");
    EXPECT_EQ(EntryListHead->Next->Next, nullptr);
}

// Flag 0 sends an entry to the first file and flag 1 to the second. Each file keeps the tail-first
// order for itself: the list 1, 2, 3, 4 with flags 0, 1, 1, 0 gives 4, 1 and 3, 2.
TEST(SaveEntries, FlagChoosesTheFile) {
    AccountDir dir;
    MakeList({{"1", 1, 1}, {"2", 2, 2}, {"3", 3, 3}, {"4", 4, 4}}, {0, 1, 1, 0});
    SaveList("Tavol1.DAT", "Tavol3.DAT");
    EXPECT_EQ(dir.Read("Tavol1.DAT"),
              "4\r\n4\r\n 4.0000000000E+00\r\n1\r\n1\r\n 1.0000000000E+00\r\n");
    EXPECT_EQ(dir.Read("Tavol3.DAT"),
              "3\r\n3\r\n 3.0000000000E+00\r\n2\r\n2\r\n 2.0000000000E+00\r\n");
}

TEST(SaveEntries, SaveThenLoadGivesBackEveryEntry) {
    AccountDir dir;
    // The seed is fixed and the standard fixes this generator's numbers, so a failing entry comes
    // back at the same index in the next run.
    std::mt19937_64 rng(1990);
    std::vector<Entry> entries;
    for (int i = 0; i < 3000; ++i) {
        std::string checkNo;
        size_t length = rng() % 6;
        for (size_t k = 0; k < length; ++k) {
            char c = char(32 + rng() % 224);  // any byte but CR, Ctrl-Z and other controls
            checkNo += c == char(127) ? 'x' : c;
        }
        // At most 11 significant digits, at any scale an account can reach.
        int64_t mantissa = int64_t(rng() % 100000000000ull) * (rng() % 2 ? 1 : -1);
        // Powers of ten up to 10^13 are exact in a double, so the quotient is the double nearest
        // to a decimal of at most eleven digits. The file holds those digits in full, which is why
        // the amounts can be compared exactly afterwards.
        double amount = double(mantissa) / std::pow(10.0, double(rng() % 14));
        // The draw runs from 0 to 4294967295, so taking off 2147483648 covers the 32-bit range
        // from end to end.
        DayNumber date = DayNumber(int64_t(rng() % 4294967296ull) - 2147483648ll);
        entries.push_back({checkNo, date, amount});
    }
    // An entry with nothing in it, last in the list and so first in the file, where its check
    // number is an empty line.
    entries.push_back({"", 0, 0});
    MakeList(entries);
    SaveList("Tavol1.DAT");
    ReleaseEntries(EntryListHead);
    EntryListHead = CurrentEntry = nullptr;
    LoadAccount();
    std::vector<Entry> loaded;
    for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next)
        loaded.push_back({e->CheckNo, e->Date, e->Amount});
    // The sizes are compared first, because the loop below indexes both lists by the length of
    // one.
    ASSERT_EQ(loaded.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(loaded[i], entries[i]) << i;
}

// What an entry's lines read back as, through the reading from the end of a file of
// that entry alone; false when that reading would not take the file.
bool ReadBackFromLast(AccountDir& dir, const std::string& lines, CheckEntry& read) {
    dir.Write("one.DAT", lines);
    TextChannel channel;
    channel.Bind("one.DAT");
    channel.OpenRead();
    IoResult();
    EntriesFromLast reader(channel);
    // The first call must give the entry and the second must find nothing before it, so leftover
    // text in front of the entry makes this false. The second call gets the same read, which the
    // callers compare afterwards, so reaching the first entry must leave it as it was.
    bool one = reader.Next(read) == EntriesFromLast::Step::Entry &&
               reader.Next(read) == EntriesFromLast::Step::FirstReached;
    channel.Close();
    IoResult();
    return one;
}

// Compares the stored bytes, since == takes -0.0 for 0.0 while their sign bits differ.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The writer says when an entry's lines read back as exactly that entry in its own
// layout, which lets the sums of a save stand for a reading of the file: when it says
// so, a reading from the file's end gives the entry back to the bit.
TEST(PutEntryText, SaysWhenTheLinesReadBackAsTheEntry) {
    struct Case {
        const char* Name;
        std::string CheckNo;
        DayNumber Date;
        double Amount;
        bool ReadsBack;
    } cases[] = {
        {"a check", "101", 142750, -25.5, true},
        {"a deposit", "DEP", 142750, 500, true},
        {"no CheckNo", "", 142750, 1, true},
        {"zero", "101", 142750, 0.0, true},
        {"negative zero, read back as zero", "101", 142750, -0.0, false},
        {"a twelfth digit, rounded", "101", 142750, 1.23456789015, false},
        {"below what the reader takes", "101", 142750, 1e-64, false},
        {"past the largest", "101", 142750, 1e70, false},
        {"eight-digit date", "101", 99999999, 1, true},
        {"nine-digit date", "101", 100000000, 1, false},
        {"negative date", "101", -9999999, 1, true},
        {"nine-character date", "101", -10000000, 1, false},
        {"CR in the CheckNo", "1\r2", 142750, 1, false},
        {"LF in the CheckNo", "1\n2", 142750, 1, false},
        {"Ctrl-Z in the CheckNo", "1\x1A", 142750, 1, false},
        {"a byte-order mark", "\xEF\xBB\xBF", 142750, 1, false},
    };
    AccountDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CheckEntry entry;
        entry.CheckNo = c.CheckNo;
        entry.Date = c.Date;
        entry.Amount = c.Amount;
        char lines[LongestEntryText];
        // Goes in as true, so a false that a case expects must have been set by PutEntryText.
        bool readsBack = true;
        size_t length = PutEntryText(entry, lines, readsBack);
        EXPECT_EQ(readsBack, c.ReadsBack);
        CheckEntry read;
        if (!readsBack || !ReadBackFromLast(dir, std::string(lines, length), read)) continue;
        EXPECT_EQ(read.CheckNo, entry.CheckNo);
        EXPECT_EQ(read.Date, entry.Date);
        EXPECT_TRUE(SameBits(read.Amount, entry.Amount));
    }
    // Whatever the entry: any byte in the CheckNo, any date, any amount, rounded or not.
    std::mt19937_64 rng(1991);
    int readBack = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string checkNo;
        // Any byte can come up here, also CR, LF, Ctrl-Z and zero, unlike in the round trip
        // through SaveEntries above.
        for (size_t k = rng() % 6; k > 0; --k) checkNo += char(rng() % 256);
        CheckEntry entry;
        entry.CheckNo = checkNo;
        // Dates from -20000000 to 19999999: about a quarter lie at -10000000 or below, have nine
        // characters and must be refused.
        entry.Date = DayNumber(int64_t(rng() % 40000000) - 20000000);
        // Mostly eleven significant digits at most, which the form holds exactly.
        uint64_t limit = rng() % 4 == 0 ? 10000000000000ull : 100000000000ull;
        // One time in four the mantissa may have up to thirteen digits; when more than eleven are
        // significant the text is rounded, and the writer has to say that the entry does not come
        // back.
        int64_t mantissa = int64_t(rng() % limit) * (rng() % 2 ? 1 : -1);
        entry.Amount = double(mantissa) / std::pow(10.0, double(rng() % 16));
        char lines[LongestEntryText];
        bool readsBack = true;
        // The text is taken by this length and not up to a zero byte, since the check number may
        // hold one.
        size_t length = PutEntryText(entry, lines, readsBack);
        CheckEntry read;
        // Only a yes is checked, for only a yes promises anything about the bytes.
        if (!readsBack) continue;
        ++readBack;
        ASSERT_TRUE(ReadBackFromLast(dir, std::string(lines, length), read)) << i;
        ASSERT_EQ(read.CheckNo, entry.CheckNo) << i;
        ASSERT_EQ(read.Date, entry.Date) << i;
        ASSERT_TRUE(SameBits(read.Amount, entry.Amount)) << i << " " << entry.Amount;
    }
    // Refused entries are skipped, so a writer that always said no would pass the loop; this count
    // makes sure that enough of them were really read back.
    EXPECT_GT(readBack, 1000);
}

// The save's answer covers what went to the account file, and only that.
TEST(SaveEntries, SaysWhetherTheAccountFileReadsBackAsTheEntries) {
    struct Case {
        std::vector<uint8_t> Flags;
        bool ReadsBack;
    } cases[] = {
        {{0, 0, 0}, false},  // the rounded amount goes to the account file
        {{0, 1, 0}, true},   // it goes to the other file
    };
    for (const Case& c : cases) {
        AccountDir dir;
        // The middle entry alone has an amount that needs rounding, so the answer depends only on
        // which file its flag sends it to.
        MakeList({{"DEP", 142753, 500}, {"101", 142750, 1.23456789015}, {"102", 142751, -2}},
                 c.Flags);
        AccountFile.Bind("Tavol1.DAT");
        AccountFile.Create();
        SecondFile.Bind("Tavol3.DAT");
        SecondFile.Create();
        EXPECT_EQ(SaveEntries(EntryListHead), c.ReadsBack);
        EXPECT_EQ(AccountFile.Close(), 0);
        EXPECT_EQ(SecondFile.Close(), 0);
    }
}

// Runs save in a child process, which exits with what it gives, and expects that
// code, Tavol1.DAT as old and no half-written file beside it.
template <class Save>
void ExpectFailedSave(const AccountDir& dir, const std::string& old, IoCode code, Save save) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(save());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), code);
    EXPECT_EQ(dir.Read("Tavol1.DAT"), old);
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator("."))
        names.push_back(item.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Tavol1.DAT"});
}

TEST(SaveEntries, AFailedSaveLeavesTheOldFileWhole) {
    AccountDir dir;
    std::string old = "101\r\n142750\r\n-2.5500000000E+01\r\n";
    dir.Write("Tavol1.DAT", old);
    ExpectFailedSave(dir, old, IoDiskFull, [] {
        // The file size limit stops the new file part-way, as a full disk would.
        LimitFileSize(4096);
        // Each of these entries takes 32 bytes, so the 2000 make 64000 and the limit of 4096 is
        // met after 128 of them.
        std::vector<Entry> many(2000, Entry{"DEP", 142753, 500});
        MakeList(many);
        AccountFile.Bind("Tavol1.DAT");
        AccountFile.Create();
        SaveEntries(EntryListHead);
        // The failure is taken from Close, and its code becomes the child's exit status.
        return AccountFile.Close();
    });
}

// A list long enough to be cut into several parts: check numbers, codes, hex and
// negative numbers and blanks, with few or many distinct values (counting or digits in
// the sort), dates of every length and amounts of every form.
std::vector<Entry> LongList(size_t count, uint64_t seed, bool wideNumbers) {
    static const char* const texts[] = {"DEP", "XDEP", "BAL", "SC",  "TELR",
                                        "",    " 7",   "-12", "$FF", "X"};
    std::mt19937_64 rng(seed);
    std::vector<Entry> entries(count);
    for (Entry& e : entries) {
        uint64_t pick = rng() % 10;
        // Two picks in ten take a text, the others a number. Both 0 to 49 and 0 to 99999 stay
        // within the five characters of a check number.
        if (pick < 2)
            e.CheckNo = texts[rng() % 10];
        else
            e.CheckNo = std::to_string(wideNumbers ? rng() % 100000 : rng() % 50);
        // The shift comes after the conversion, so it keeps the sign: a shift of 31 leaves 0 or
        // -1, one of 0 the full range, and those between give dates of each length.
        e.Date = DayNumber(int64_t(rng() % 4294967296ull) - 2147483648ll) >> (rng() % 32);
        e.Amount = double(int64_t(rng() % 10000000) - 5000000) / double(1 + rng() % 1000);
    }
    return entries;
}

// A long list sorts to the order of a plain stable sort, its flags kept by position,
// both when the numbers are few (counted) and when they are many (by digits).
TEST(SortEntriesByCheckNumber, LongListsAsAStableSort) {
    // The narrow list has about 16000 entries spread over 50 numbers, so there are many ties and
    // an unstable sort would show; the wide one draws from 100000 numbers.
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        AccountDir dir;
        std::vector<Entry> entries = LongList(20000, 11, wide);
        std::vector<uint8_t> flags(entries.size());
        for (size_t i = 0; i < flags.size(); ++i) flags[i] = i % 3 == 0;
        MakeList(entries, flags);
        std::vector<Entry> expected;
        // Taken from the list before it is sorted, as the sort changes it in place.
        for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next)
            expected.push_back({e->CheckNo, e->Date, e->Amount});
        std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
            return CheckNumberValue(a.CheckNo) < CheckNumberValue(b.CheckNo);
        });
        std::vector<uint8_t> flagsBefore;
        for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next)
            flagsBefore.push_back(e->Flag);
        ASSERT_TRUE(SortEntriesByCheckNumber(EntryListHead));
        std::vector<Entry> sorted;
        std::vector<uint8_t> flagsAfter;
        for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next) {
            sorted.push_back({e->CheckNo, e->Date, e->Amount});
            flagsAfter.push_back(e->Flag);
        }
        EXPECT_TRUE(sorted == expected);
        // The flags belong to positions and not to entries: the contents move, yet the flags read
        // from head to tail are the same as before.
        EXPECT_EQ(flagsAfter, flagsBefore);
        ReleaseList();
    }
}

TEST(ReportSaveFailure, ShowsARefusalEvenWithTheFailurePending) {
    struct Case {
        IoCode Code;
        std::string Text;
    } cases[] = {
        {IoAccessDenied, "Account NOT saved: access denied - Tavol1.DAT is unchanged"},
        // Too long for both: the reason stays.
        {IoDiskFull, "Account NOT saved: the disk is full or a file size limit was reached"},
    };
    for (const Case& c : cases) {
        AccountDir dir;
        RecordIoError(c.Code);
        dir.Console.Keys(" ");
        ReportSaveFailure(c.Code, "Tavol1.DAT");
        ASSERT_LE(c.Text.size(), 78u);
        size_t left = (78 - c.Text.size()) / 2;
        EXPECT_EQ(ScreenRowText(Screen, 11).substr(1 + left, c.Text.size()), c.Text);
        EXPECT_EQ(Screen.Cells[10][1 + int(left)].Attr & 0x0F, 12);
        EXPECT_FALSE(IoErrorPending());
    }
}

}  // namespace
