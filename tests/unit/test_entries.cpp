// The entry list: check number values, and the sort by check number against the
// pass-by-pass exchanges it replaces.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "account/check_sort.h"
#include "account/entries.h"
#include "frame/frame.h"
#include "operations/account_loading.h"
#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/screen.h"
#include "scripted_console.h"

namespace {

TEST(CheckNumberValue, Table) {
    // Leading spaces, one sign and then "$" for hexadecimal in either case are accepted, in that
    // order: "-$10" is -16 but "$-5" is no number. A trailing space or any other stray character
    // spoils the whole text. A value of 0 alone does not tell a code from a number, which is why
    // both functions are checked.
    struct Case {
        std::string CheckNo;
        int32_t Value;
        bool IsNumber;
    } cases[] = {
        {"1234", 1234, true},     {" 12", 12, true},
        {"-5", -5, true},         {"+7", 7, true},
        {"32767", 32767, true},   {"32768", 32768, true},
        {"40000", 40000, true},   {"65535", 65535, true},
        {"65536", 65536, true},   {"99999", 99999, true},
        {"-9999", -9999, true},   {"$FFFF", 65535, true},
        {"$1F", 31, true},        {"$ff", 255, true},
        {"-$10", -16, true},      {"DEP", 0, false},
        {"12 ", 0, false},        {"", 0, false},
        {" ", 0, false},          {"+", 0, false},
        {"$", 0, false},          {"1 2", 0, false},
        {"12A", 0, false},        {"$1G", 0, false},
        {"--5", 0, false},        {"$-5", 0, false},
        {"2147483648", 0, false}, {"2147483647", 2147483647, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckNumberValue(c.CheckNo), c.Value) << '"' << c.CheckNo << '"';
        EXPECT_EQ(CheckNoIsNumber(c.CheckNo), c.IsNumber) << '"' << c.CheckNo << '"';
    }
}

TEST(IntegerTextValue, ThirtyTwoBitLimits) {
    // Decimal text must fit the signed range, but hexadecimal is taken as a 32-bit pattern, so
    // "$FFFFFFFF" is -1 and one digit more fails. Leading zeros do not count towards the size.
    struct Case {
        std::string Text;
        bool Fits;
        int32_t Value;
    } cases[] = {
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483648", true, INT32_MIN},
        {"-2147483649", false, 0},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"00000000000000000000012", true, 12},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // Starting from 77 shows that a text that does not fit sets the value to 0 and does not
        // leave it untouched.
        int32_t value = 77;
        EXPECT_EQ(IntegerTextValue(c.Text, value), c.Fits) << c.Text;
        EXPECT_EQ(value, c.Value) << c.Text;
    }
}

// A list built from the head, released at the end of the test.
struct List {
    // Owns the entries apart from their links, so the destructor frees each one once even if a
    // sort were to damage the chain.
    std::vector<CheckEntry*> Nodes;  // in list order from the head
    CheckEntry* Head() const { return Nodes.empty() ? nullptr : Nodes.front(); }
    void Add(const std::string& checkNo, DayNumber date, double amount, uint8_t flag) {
        CheckEntry* e = new CheckEntry{checkNo, date, amount, flag, nullptr, nullptr};
        // Links both ways while back() is still the old tail; after the push_back it would be the
        // new entry itself.
        if (!Nodes.empty()) {
            Nodes.back()->Next = e;
            e->Prev = Nodes.back();
        }
        Nodes.push_back(e);
    }
    ~List() {
        for (CheckEntry* e : Nodes) delete e;
    }
};

// The n passes of adjacent exchanges, written out as the old sort made them.
void SortByPasses(CheckEntry* head) {
    // The early return also covers a null head, which counts as 0 entries; the loop below would
    // read through it.
    long n = CountEntries(head);
    if (n < 2) return;
    for (long pass = 0; pass < n; ++pass) {
        for (CheckEntry* a = head; a->Next != nullptr; a = a->Next) {
            CheckEntry* b = a->Next;
            // The strict comparison leaves equal values in their old order. Codes such as "DEP"
            // all count as 0, so they never change places among themselves.
            if (CheckNumberValue(b->CheckNo) < CheckNumberValue(a->CheckNo)) {
                // Contents move and nodes do not. Flag is left out of the exchange, so it stays
                // with the position and not with the check it was entered with; the sort under
                // test must do the same.
                std::swap(a->CheckNo, b->CheckNo);
                std::swap(a->Date, b->Date);
                std::swap(a->Amount, b->Amount);
            }
        }
    }
}

// A quarter of the texts are codes and odd spellings, a quarter come from only eight numbers, 100
// to 107, and half are any number below 100000. The many equal values make a sort that disturbs
// ties fail quickly.
std::string RandomCheckNo(std::mt19937& rng) {
    static const char* const fixed[] = {"DEP", "XDEP", "BAL", "SC",    "TELR",  "",      " 12",
                                        "12 ", "-5",   "$1F", "40000", "65536", "99999", "101"};
    switch (rng() % 4) {
        case 0:
            return fixed[rng() % std::size(fixed)];
        case 1:
            return std::to_string(rng() % 8 + 100);  // many duplicates
        default:
            return std::to_string(rng() % 100000);
    }
}

TEST(SortEntriesByCheckNumber, GivesThePassesOrderOnRandomLists) {
    std::mt19937 rng(20240501);
    // Fixed sizes cover the empty list, the smallest ones and a long one; forty random sizes below
    // 40 follow.
    std::vector<size_t> sizes = {0, 1, 2, 3, 5, 17, 64, 200, 1500};
    for (int round = 0; round < 40; ++round) sizes.push_back(rng() % 40);
    for (size_t k = 0; k < sizes.size(); ++k) {
        size_t size = sizes[k];
        List expected, actual;
        for (size_t i = 0; i < size; ++i) {
            std::string checkNo = RandomCheckNo(rng);
            DayNumber date = DayNumber(rng() % 300000) - 1000;
            // Whole cents from -10000.00 to 10000.00. Both lists get the same double and sorting
            // only moves it, so the exact comparison below holds.
            double amount = double(int(rng() % 2000001) - 1000000) / 100;
            uint8_t flag = uint8_t(rng() % 2);
            expected.Add(checkNo, date, amount, flag);
            actual.Add(checkNo, date, amount, flag);
        }
        if (k % 2 == 1 && size > 0) {
            // A text longer than a CheckNo should be still sorts by its value.
            size_t p = rng() % size;
            // The same text goes to the same position in both lists before either is sorted, so
            // they still start out equal.
            expected.Nodes[p]->CheckNo = actual.Nodes[p]->CheckNo = "1234567";
        }
        SortByPasses(expected.Head());
        SortEntriesByCheckNumber(actual.Head());
        for (size_t i = 0; i < size; ++i) {
            const CheckEntry& e = *expected.Nodes[i];
            const CheckEntry& a = *actual.Nodes[i];
            ASSERT_EQ(a.CheckNo, e.CheckNo) << "size " << size << " position " << i;
            ASSERT_EQ(a.Date, e.Date) << "size " << size << " position " << i;
            ASSERT_EQ(a.Amount, e.Amount) << "size " << size << " position " << i;
            // The expected flags never moved, so this fails if the faster sort carries a flag
            // along with its check.
            ASSERT_EQ(a.Flag, e.Flag) << "size " << size << " position " << i;
            // The links must come out as they were built: sorting rearranges contents along an
            // unchanged chain.
            ASSERT_EQ(a.Next, i + 1 < size ? actual.Nodes[i + 1] : nullptr);
            ASSERT_EQ(a.Prev, i > 0 ? actual.Nodes[i - 1] : nullptr);
        }
    }
}

TEST(SortEntriesByCheckNumber, CodesGatherBetweenHighAndOrdinaryChecks) {
    List list;
    // By value this is 105, 0, 101, -5, 0, 103, 100. The codes therefore land after the negative
    // number and before the positive ones, with "DEP" still ahead of "BAL".
    const char* order[] = {"105", "DEP", "101", "-5", "BAL", "103", "100"};
    // The date is the entry's starting index, so the dates read afterwards show where each check
    // came from: "-5" began at 3 and now comes first.
    for (int i = 0; i < 7; ++i) list.Add(order[i], i, i, 0);
    SortEntriesByCheckNumber(list.Head());
    std::vector<std::string> sorted;
    for (CheckEntry* e = list.Head(); e != nullptr; e = e->Next) sorted.push_back(e->CheckNo);
    EXPECT_EQ(sorted, (std::vector<std::string>{"-5", "DEP", "BAL", "100", "101", "103", "105"}));
    std::vector<DayNumber> dates;  // each entry's own date moved with it
    for (CheckEntry* e = list.Head(); e != nullptr; e = e->Next) dates.push_back(e->Date);
    EXPECT_EQ(dates, (std::vector<DayNumber>{3, 1, 4, 6, 2, 5, 0}));
}

// Numbers past 16 bits keep their place after the smaller ones; equal values written
// two ways (decimal and "$" hexadecimal) keep their order.
TEST(SortEntriesByCheckNumber, NumbersAroundTheSixteenBitLimits) {
    List list;
    // "$9C40" is 40000 and "$FFFF" is 65535, so each ties with a decimal text and the one listed
    // first stays first. Kept in a signed 16-bit number, 40000 would turn into -25536 and come
    // before "DEP".
    const char* order[] = {"99999", "65536", "$FFFF", "32768", "DEP",   "65535", "10000",
                           "40000", "32767", "1",     "$9C40", "99998", "65534", "32766"};
    for (int i = 0; i < int(std::size(order)); ++i) list.Add(order[i], i, i, 0);
    SortEntriesByCheckNumber(list.Head());
    std::vector<std::string> sorted;
    for (CheckEntry* e = list.Head(); e != nullptr; e = e->Next) sorted.push_back(e->CheckNo);
    EXPECT_EQ(sorted, (std::vector<std::string>{"DEP", "1", "10000", "32766", "32767", "32768",
                                                "40000", "$9C40", "65534", "$FFFF", "65535",
                                                "65536", "99998", "99999"}));
    std::vector<DayNumber> dates;
    for (CheckEntry* e = list.Head(); e != nullptr; e = e->Next) dates.push_back(e->Date);
    EXPECT_EQ(dates, (std::vector<DayNumber>{4, 9, 6, 13, 8, 3, 7, 10, 12, 2, 5, 1, 11, 0}));
}

// The screen services on a blank scripted console, the working window active.
struct ScreenFixture {
    ScriptedConsole Console;
    // The fixture's own console is in use before the screen services start. Screen is shared
    // between tests, so it is reset first; text left by an earlier test could otherwise satisfy
    // the next one's checks.
    ScreenFixture() {
        UseConsole(&Console);
        Screen = ScreenModel{};
        InitScreenServices();
        IoResult();
        UseWorkingWindow();
    }
};

// Columns and rows count from 1 here, while Screen.Cells counts from 0 with the row first: column
// 36 of row 11 is Cells[10][35].
std::string CellText(int column, int row, int length) {
    return ScreenRowText(Screen, row).substr(size_t(column - 1), size_t(length));
}

TEST(SortByCheckNumber, ShowsTheNoticeAndLeavesAShortListAlone) {
    // With no entry or a single one there is nothing to exchange, but the notice must be drawn all
    // the same.
    for (int size : {0, 1}) {
        ScreenFixture screen;
        List list;
        if (size == 1) list.Add("DEP", 5, 12.5, 1);
        // SortByCheckNumber takes no argument and works on the shared list head, so the list has
        // to be hung there first.
        EntryListHead = list.Head();
        SortByCheckNumber();
        EXPECT_EQ(CellText(36, 11, 9), " W A I T ");
        EXPECT_EQ(Screen.Cells[10][35].Attr, 0x40);  // black on red
        EXPECT_EQ(CellText(28, 12, 26), " * *  Sorting checks  * * ");
        EXPECT_EQ(Screen.Cells[11][27].Attr, 0x40);
        // The colours of the notice must not stay current, and the cursor ends on the row below
        // it; whatever is written next starts from this state.
        EXPECT_EQ(Screen.CurrentAttr, 0x00);
        EXPECT_EQ(Screen.CursorY, 13);
        if (size == 1) {
            EXPECT_EQ(list.Nodes[0]->CheckNo, "DEP");
            EXPECT_EQ(list.Nodes[0]->Next, nullptr);
        }
        // The list is freed at the end of each pass, so the shared head must let go of it first.
        EntryListHead = nullptr;
    }
}

// A list as loading and adding make it, each entry pushed at the head of the list.
TEST(SortEntriesByCheckNumber, GivesThePassesOrderOnPushedLists) {
    std::mt19937 rng(20261222);
    for (size_t size : {2u, 3u, 17u, 300u, 5000u}) {
        List expected;
        std::vector<CheckEntry*> pushed;
        EntryListHead = nullptr;
        for (size_t i = 0; i < size; ++i) {
            std::string checkNo = RandomCheckNo(rng);
            // The date is the order of pushing and so differs for every entry, which makes a swap
            // between two equal check numbers visible.
            DayNumber date = DayNumber(i);
            double amount = double(rng() % 100000) / 100;
            uint8_t flag = uint8_t(rng() % 2);
            CheckEntry* e = NewEntry();
            *e = CheckEntry{checkNo, date, amount, flag, nullptr, nullptr};
            // PushEntry sets only Next, so the old head's Prev has to be set here, while
            // EntryListHead still points to it.
            if (EntryListHead != nullptr) EntryListHead->Prev = e;
            PushEntry(e);
            // Inserting at the front keeps this vector in list order, as the newest entry is
            // always the head.
            pushed.insert(pushed.begin(), e);
        }
        // The copy has to be taken before the sort, which overwrites the contents of the original
        // entries.
        for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next)
            expected.Add(e->CheckNo, e->Date, e->Amount, e->Flag);
        // The passes grow with the square of the length: 5000 entries take about 25 million
        // comparisons, which limits how long a list is practical here.
        SortByPasses(expected.Head());
        SortEntriesByCheckNumber(EntryListHead);
        size_t i = 0;
        for (const CheckEntry* a = EntryListHead; a != nullptr; a = a->Next, ++i) {
            const CheckEntry& e = *expected.Nodes[i];
            // Each address must still be at its old position. A pointer held across a sort thus
            // stays valid but may show another check's contents.
            ASSERT_EQ(a, pushed[i]) << "the entries stay where they were";
            ASSERT_EQ(a->CheckNo, e.CheckNo) << "size " << size << " position " << i;
            ASSERT_EQ(a->Date, e.Date) << "size " << size << " position " << i;
            ASSERT_EQ(a->Amount, e.Amount) << "size " << size << " position " << i;
            ASSERT_EQ(a->Flag, e.Flag) << "size " << size << " position " << i;
        }
        // The loop alone would accept a chain cut short; the count shows that every entry was
        // reached.
        ASSERT_EQ(i, size);
        ReleaseEntries(EntryListHead);
    }
}

TEST(CheckNoText, KeepsAtMostFiveCharacters) {
    // Longer text is cut to its first five characters without an error. The NUL case is given its
    // length of 3, since a plain literal would end at the NUL, and is written in two pieces so
    // that the 2 is not read as part of the octal escape.
    struct Case {
        std::string Given;
        std::string Kept;
    } cases[] = {
        {"", ""}, {"DEP", "DEP"}, {"12345", "12345"}, {"1234567", "12345"},
        {std::string("1\0" "2", 3), std::string("1\0" "2", 3)},  // a NUL is a character like any other
    };
    for (const Case& c : cases) {
        CheckNoText text = c.Given;
        EXPECT_EQ(std::string(text), c.Kept);
        EXPECT_EQ(text.size(), c.Kept.size());
        EXPECT_TRUE(text == c.Kept);
        // Changing the copy must leave the original alone, so the two may not share their
        // characters.
        CheckNoText copy = text;
        copy.assign("X", 1);
        EXPECT_EQ(std::string(text), c.Kept) << "a copy is its own";
    }
    // The other text is compared whole: neither a shared beginning nor a shorter match counts as
    // equal.
    EXPECT_FALSE(CheckNoText("DEP") == "DEPX");
    EXPECT_FALSE(CheckNoText("DE") == CheckNoText("DEP"));
}

TEST(EntryList, NewEntriesArePushedAtTheHeadAndReleased) {
    // Starts from an empty list, so that the first entry pushed gets no leftover from another test
    // as its Next.
    EntryListHead = nullptr;
    CheckEntry* first = NewEntry();
    // NewEntry makes the entry current but does not put it in the list; that takes PushEntry. The
    // blank check number is one space, not an empty text, and does not count as a number.
    EXPECT_EQ(CurrentEntry, first);
    EXPECT_EQ(first->CheckNo, " ");
    EXPECT_EQ(first->Date, 0);
    EXPECT_EQ(first->Amount, 0);
    EXPECT_EQ(first->Flag, 0);
    PushEntry(first);
    CheckEntry* second = NewEntry();
    PushEntry(second);
    EXPECT_EQ(EntryListHead, second);
    EXPECT_EQ(second->Next, first);
    // Prev is the loader's to set: pushing links none.
    EXPECT_EQ(first->Prev, nullptr);
    EXPECT_EQ(second->Prev, nullptr);
    EXPECT_EQ(CountEntries(EntryListHead), 2);
    ReleaseEntries(EntryListHead);
    // Both globals still point to released entries, so they are cleared before another test can
    // follow them.
    EntryListHead = CurrentEntry = nullptr;
    EXPECT_EQ(CountEntries(nullptr), 0);
}

}  // namespace
