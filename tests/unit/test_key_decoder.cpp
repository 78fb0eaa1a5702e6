// Terminal bytes into keys: what arrived in one read belongs together, an Esc read on its
// own is the Esc key, sequences end by their form or a pause, and bytes that waited while
// the program worked are split by what they name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "support/arrivals.h"

namespace {

// An Arrival holds the bytes of one read, its time in milliseconds from the start of the case, not
// from the read before, and an optional true for bytes that waited while the program worked. Keys
// is the names of the resulting keys run together, empty when nothing is typed.
struct Case {
    const char* Name;
    std::vector<Arrival> Reads;
    const char* Keys;
};

void ExpectKeys(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(KeyNames(DecodeArrivals(c.Reads)), c.Keys) << c.Name;
}

// A real Esc followed by a key soon after, as fast as it may come: each in a read of its own.
TEST(KeyDecoder, EscReadOnItsOwnIsEscWhateverFollowsHowSoon) {
    // The gaps run from no time at all to 150 ms, past the 100 ms pause that ends a sequence,
    // because timing must play no part once the Esc was read alone.
    for (long long gap : {0, 5, 10, 20, 60, 150})
        for (const char* after :
             {"1", "x", "7", "[", "]", "O", "P", "\r", "\x7f", "\x1b", "\x1b[A"}) {
            // What follows is decoded by itself to get the expectation, so \x1b[A after the Esc
            // must give <Esc><Up>, and a second \x1b must give <Esc><Esc>.
            std::string expected = "<Esc>" + KeyNames(DecodeArrivals({{after, 0}}));
            EXPECT_EQ(KeyNames(DecodeArrivals({{"\x1b", 0}, {after, gap}})), expected)
                << "gap " << gap << " then " << KeyNames(DecodeArrivals({{after, 0}}));
        }
}

TEST(KeyDecoder, EscWithAKeyInOneReadIsAltAndDropped) {
    // In Alt-Up and Alt-F1 the second Esc begins a whole sequence, and all of it goes; otherwise
    // [A or OP would be typed. The break is the one Alt combination here that still gives a key.
    // The zero byte needs a string with an explicit length, and "\x1b" "1" is split because the
    // escape would take the 1 as another hex digit.
    ExpectKeys({
        {"Alt-1",
         {{"\x1b"
           "1",
           0}},
         ""},
        {"Alt-x then x", {{"\x1bx", 0}, {"x", 5}}, "x"},
        {"Alt-Backspace", {{"\x1b\x7f", 0}}, ""},
        {"Alt-Enter", {{"\x1b\r", 0}}, ""},
        {"Alt-Esc", {{"\x1b\x1b", 0}}, ""},
        {"Alt-Up", {{"\x1b\x1b[A", 0}}, ""},
        {"Alt-F1 then 2", {{"\x1b\x1bOP", 0}, {"2", 30}}, "2"},
        {"Alt with a letter beyond ASCII", {{"\x1b\xc3\xa9", 0}, {"a", 10}}, "a"},
        {"Alt-Ctrl-C is still the break", {{"\x1b\x03", 0}}, "<^C>"},
        {"Alt-Ctrl-Space then a key",
         {{"\x1b", 0}, {std::string("\x1b\0", 2), 5}, {"y", 10}},
         "<Esc>y"},
    });
}

TEST(KeyDecoder, NamedKeys) {
    // Two names can lead to one key, as with F1 from \x1bOP and from \x1b[[A. An unknown sequence
    // is dropped whole, so \x1b[1;5A must not leave 5A behind as typed characters. CR and LF each
    // give an Enter, so the pair gives two.
    ExpectKeys({
        {"cursor keys",
         {{"\x1b[A", 0}, {"\x1b[B", 1}, {"\x1bOC", 2}, {"\x1bOD", 3}},
         "<Up><Down><Right><Left>"},
        {"function keys",
         {{"\x1bOP", 0}, {"\x1b[15~", 1}, {"\x1b[24~", 2}, {"\x1b[[A", 3}},
         "<F1><F5><F12><F1>"},
        {"editing keys",
         {{"\x1b[2~", 0}, {"\x1b[3~", 1}, {"\x1b[5~", 2}, {"\x1b[6~", 3}},
         "<Ins><Del><PgUp><PgDn>"},
        {"several in one read", {{"\x1b[A\x1b[Bx\x1b[H", 0}}, "<Up><Down>x<Home>"},
        {"a key, then Esc alone at the end of the read", {{"\x1b[Ax\x1b", 0}}, "<Up>x<Esc>"},
        {"a sequence no key has is dropped",
         {{"\x1b[1;5A", 0}, {"\x1b[99~", 1}, {"\x1bOZ", 2}},
         ""},
        {"Enter, Backspace and the control keys",
         {{"\r\n\x7f\b\t\x03", 0}},
         "<Enter><Enter><BS><BS><^I><^C>"},
        {"Ctrl-Space gives nothing", {{std::string("a\0b", 3), 0}}, "ab"},
    });
}

// Reports and a paste's brackets are never typed; what the paste holds is.
TEST(KeyDecoder, ReportsAreNeverTyped) {
    // A 3 sent 40 ms after a report shows that the decoder is taking plain keys again. The old
    // mouse report has three bytes after its M, here a space, 2 and 5, or three high bytes; they
    // belong to the report although they look like typing.
    ExpectKeys({
        {"bracketed paste", {{"\x1b[200~34\x1b[201~", 0}}, "34"},
        {"paste's brackets in reads of their own",
         {{"\x1b[200~", 0}, {"34", 1}, {"\x1b[201~", 2}},
         "34"},
        {"SGR mouse", {{"\x1b[<0;12;5M", 0}, {"3", 40}}, "3"},
        {"old mouse report", {{"\x1b[M 25", 0}, {"3", 40}}, "3"},
        {"old mouse report with bytes beyond ASCII", {{"\x1b[M\xe0\xa1\xff", 0}, {"3", 40}}, "3"},
        {"cursor position report", {{"\x1b[24;80R", 0}}, ""},
        {"focus", {{"\x1b[I", 0}, {"\x1b[O", 1}}, ""},
        {"colour answer ended by BEL", {{"\x1b]11;rgb:1/2/3\x07", 0}, {"3", 40}}, "3"},
        {"colour answer ended by ST", {{"\x1b]11;rgb:1/2/3\x1b\\", 0}, {"3", 40}}, "3"},
        {"device control string", {{"\x1bP1$r0m\x1b\\", 0}}, ""},
        {"a report in two reads", {{"\x1b]11;rgb:", 0}, {"1/2/3\x07", 20}, {"3", 40}}, "3"},
    });
}

// A sequence is one only when its Esc came with the byte after it; it ends at its final
// byte, at a byte that cannot belong to it, or 100 ms after its last byte.
TEST(KeyDecoder, SequencesEndByTheirFormOrAPause) {
    // The pause is measured from the last byte, not from the Esc: the string with bytes at 0, 60,
    // 120 and 180 is still open at 180, while the 4 at 400 comes 220 ms later and is a key. At 99
    // ms a byte still joins, at 100 ms it does not. A byte that cannot belong ends the sequence
    // and is then a key itself, so \x1b[ followed by a space and 1 drops the start and types the
    // 1.
    ExpectKeys({
        {"a cursor key split after its introducer", {{"\x1b[", 0}, {"A", 5}}, "<Up>"},
        {"split 99 ms apart", {{"\x1b[", 0}, {"A", 99}}, "<Up>"},
        {"split 100 ms apart: the sequence has ended", {{"\x1b[", 0}, {"A", 100}}, "A"},
        {"a function key split three ways", {{"\x1b[", 0}, {"2", 20}, {"4~", 40}}, "<F12>"},
        {"SS3 split", {{"\x1bO", 0}, {"P", 30}}, "<F1>"},
        {"Esc alone, then [ and a key", {{"\x1b", 0}, {"[", 10}, {"A", 20}}, "<Esc>[A"},
        {"Esc alone, then ] and keys",
         {{"\x1b", 0}, {"]", 10}, {"1", 70}, {"2", 130}, {"3", 190}},
         "<Esc>]123"},
        {"Alt-[ then a key after the pause", {{"\x1b[", 0}, {"x", 150}}, "x"},
        {"Alt-] then keys after the pause", {{"\x1b]", 0}, {"1", 150}, {"2", 210}}, "12"},
        {"a string goes on while bytes come within the pause",
         {{"\x1b]", 0}, {"1", 60}, {"2", 120}, {"3", 180}, {"4", 400}},
         "4"},
        {"Enter cannot belong to a string", {{"\x1b]", 0}, {"12", 10}, {"\r", 20}}, "<Enter>"},
        {"Esc cannot belong to a sequence", {{"\x1b[1", 0}, {"\x1b", 10}, {"x", 20}}, "<Esc>x"},
        {"Esc in a string without its backslash", {{"\x1b]1", 0}, {"\x1b", 10}}, "<Esc>"},
        {"Enter cannot belong to a control sequence", {{"\x1b[1", 0}, {"\r", 10}}, "<Enter>"},
        {"the break cannot belong either", {{"\x1b[1", 0}, {"\x03", 10}}, "<^C>"},
        {"an intermediate then a parameter cannot belong", {{"\x1b[ 1", 0}, {"q", 150}}, "1q"},
        {"Backspace cannot belong to SS3", {{"\x1bO", 0}, {"\x7f", 10}}, "<BS>"},
    });
}

TEST(KeyDecoder, SequenceEndsAtItsDeadline) {
    KeyDecoder decoder;
    // A decoder built by hand has to be given its key names, here the common ones.
    decoder.Sequences = CommonKeySequences();
    // With no sequence open there is nothing to wait for, and the deadline is -1.
    EXPECT_EQ(KeyDecoderDeadline(decoder), -1);
    FeedKeyBytes(decoder, "\x1b[1;", 1000, false);
    // The bytes have no final byte yet, so the sequence stays open until 1100. The next byte, at
    // 1050, moves the deadline to 1150.
    EXPECT_EQ(KeyDecoderDeadline(decoder), 1000 + SequenceGapMs);
    FeedKeyBytes(decoder, "2", 1050, false);
    EXPECT_EQ(KeyDecoderDeadline(decoder), 1050 + SequenceGapMs);
    // One millisecond before the deadline changes nothing; the tick at exactly 1150 ends the
    // sequence.
    KeyDecoderTick(decoder, 1149);
    EXPECT_EQ(KeyDecoderDeadline(decoder), 1050 + SequenceGapMs);
    KeyDecoderTick(decoder, 1150);
    EXPECT_EQ(KeyDecoderDeadline(decoder), -1);
    FeedKeyBytes(decoder, "x", 1160, false);
    KeyPress key;
    // The first key to come out is the x, so the unfinished \x1b[1;2 left nothing in the queue,
    // and the second take finds it empty.
    ASSERT_TRUE(TakeDecodedKey(decoder, 0, key));
    EXPECT_EQ(key.Char, 'x');
    EXPECT_FALSE(TakeDecodedKey(decoder, 0, key));
}

// Bytes that waited while the program worked: a key's whole name is that key, a whole
// report is dropped, and every other Esc is the Esc key.
TEST(KeyDecoder, KeysTypedAhead) {
    // The same bytes mean something else when they did not wait: \x1bx in a live read is Alt-x and
    // dropped, here it is Esc and then x. An unknown sequence is not swallowed either, so \x1b[x
    // gives all three keys. In the row that goes on with live reads, the Esc and 1 at 200 are
    // Alt-1 again and vanish, while the Esc at 300 stands alone.
    ExpectKeys({
        {"Esc then x", {{"1\x1bx", 0, true}}, "1<Esc>x"},
        {"Esc then a digit",
         {{"\x1b"
           "1",
           0, true}},
         "<Esc>1"},
        {"two Esc", {{"\x1b\x1b", 0, true}}, "<Esc><Esc>"},
        {"Esc at the end", {{"5\x1b", 0, true}}, "5<Esc>"},
        {"cursor keys", {{"\x1b[A\x1bOP\x1b[24~", 0, true}}, "<Up><F1><F12>"},
        {"Esc then a cursor key", {{"\x1b\x1b[B", 0, true}}, "<Esc><Down>"},
        {"Esc then [ and a letter no key has", {{"\x1b[x", 0, true}}, "<Esc>[x"},
        {"Esc then ] and digits", {{"\x1b]123", 0, true}}, "<Esc>]123"},
        {"a paste's brackets", {{"\x1b[200~ab\x1b[201~", 0, true}}, "ab"},
        {"a colour answer", {{"\x1b]11;rgb:1/2/3\x07z", 0, true}}, "z"},
        {"a cursor position report", {{"\x1b[24;80Rz", 0, true}}, "z"},
        {"then keys read as they come",
         {{"\x1bx", 0, true},
          {"\x1b"
           "1",
           200},
          {"\x1b", 300},
          {"2", 305}},
         "<Esc>x<Esc>2"},
        {"a sequence begun goes on with what waited", {{"\x1b[", 0}, {"B", 50, true}}, "<Down>"},
    });
}

TEST(KeyDecoder, CharactersBeyondAscii) {
    // The two bytes C3 A9 are e acute in UTF-8 and come out as the CP437 byte 82. A broken start
    // is dropped without taking the plain byte after it. The overlong E0 81 81 would work out to
    // 41, the letter A, and must not be accepted as one.
    ExpectKeys({
        {"e acute", {{"\xc3\xa9", 0}}, "\x82"},
        {"pound sign and box corner", {{"\xc2\xa3\xe2\x94\x8c", 0}}, "\x9c\xda"},
        {"a character split over two reads", {{"\xc3", 0}, {"\xa9", 5}}, "\x82"},
        {"no CP437 form",
         {{"\xe2\x82\xac"
           "a",
           0}},
         "a"},
        {"broken by a plain byte",
         {{"\xc3"
           "a",
           0}},
         "a"},
        {"a lone continuation byte",
         {{"\xa9"
           "a",
           0}},
         "a"},
        {"an overlong form",
         {{"\xe0\x81\x81"
           "b",
           0}},
         "b"},
        {"typed ahead", {{"\xc3\xa9\x1b", 0, true}}, "\x82<Esc>"},
    });
    KeyDecoder latin;
    // Without UTF-8 the single byte E9 is already e acute, as in Latin-1, and gives the same CP437
    // byte as the two-byte form above.
    latin.Utf8 = false;
    FeedKeyBytes(latin, "\xe9", 0, false);
    KeyPress key;
    ASSERT_TRUE(TakeDecodedKey(latin, 0, key));
    EXPECT_EQ(key.Char, 0x82);
}

// A keypad key is its digit while Num Lock is on when it is taken, else its cursor key.
TEST(KeyDecoder, KeypadKeysFollowNumLock) {
    // The last field is the digit given under Num Lock. The middle key has an empty KeyPress, so
    // with Num Lock off its \x1bOu gives nothing, and the second expectation is <Home>x.
    std::vector<KeySequence> keypad = {{"\x1bOw", KeyPress{0, Scan::Home}, '7'},
                                       {"\x1bOu", KeyPress{}, '5'}};
    std::vector<Arrival> reads = {{"\x1bOw", 0}, {"\x1bOu", 1}, {"x", 2}};
    EXPECT_EQ(KeyNames(DecodeArrivals(reads, NumLockBit, keypad)), "75x");
    EXPECT_EQ(KeyNames(DecodeArrivals(reads, 0, keypad)), "<Home>x");
}

// The terminal's own names win over the common ones, and a name may be the start of a
// longer one.
TEST(KeyDecoder, KeysNamedByTheTerminal) {
    // An empty KeyPress names a key that is known and gives nothing, as \x1b[1;3A does here.
    // \x1b[E is a complete name and also the start of \x1b[E1, so it cannot be settled at once: a
    // 1 at 50 ms makes it F9, an x at 10 ms makes it F5 and then x, and the pause makes it F5.
    std::vector<KeySequence> named = {
        {"\x1b[1;5A", KeyPress{0, Scan::Up}, 0}, {"\x1b[1;3A", KeyPress{}, 0},
        {"\x1b[Z", KeyPress{0, 15}, 0},          {"\x1bOM", KeyPress{13, 0}, 0},
        {"\x1b[E", KeyPress{0, Scan::F5}, 0},    {"\x1b[E1", KeyPress{0, Scan::F9}, 0}};
    struct NamedCase {
        std::vector<Arrival> Reads;
        const char* Keys;
    } cases[] = {
        {{{"\x1b[1;5A", 0}}, "<Up>"},          {{{"\x1b[1;3A", 0}, {"y", 5}}, "y"},  // Alt-Up
        {{{"\x1b[Z", 0}}, "<scan 15>"},        {{{"\x1bOM", 0}}, "<Enter>"},
        {{{"\x1b[E", 0}, {"x", 10}}, "<F5>x"}, {{{"\x1b[E1", 0}}, "<F9>"},
        {{{"\x1b[E", 0}, {"1", 50}}, "<F9>"},  {{{"\x1b[E", 0}}, "<F5>"},
        {{{"\x1b[E", 0, true}}, "<F5>"},       {{{"\x1b[E1\x1b[1;3A", 0, true}}, "<F9>"},
    };
    // A failure also prints what the common names alone make of the same reads, to show whether
    // the terminal's names were used at all.
    for (const NamedCase& c : cases)
        EXPECT_EQ(KeyNames(DecodeArrivals(c.Reads, 0, named)), c.Keys)
            << KeyNames(DecodeArrivals(c.Reads));
}

}  // namespace
