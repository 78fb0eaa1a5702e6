// The bytes a terminal sends, split into the keys of the PC keyboard. What belongs to one
// key is told by what arrived together in one read, never by a delay after an Esc: the
// terminal writes the bytes of one key at once.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

// A key the terminal sends as a sequence starting with Esc.
struct KeySequence {
    std::string Bytes;
    KeyPress Key;             // Char 0 and Scan 0: a key the program has no use for
    uint8_t KeypadDigit = 0;  // a keypad key: this digit while Num Lock is on, else Key
};

// A key as the decoder found it; the lock flags at the time it is taken decide a keypad
// key.
struct DecodedKey {
    KeyPress Key;
    uint8_t KeypadDigit = 0;
};

// A control sequence or string whose Esc arrived with the byte after it lasts until its
// final byte, its first byte that cannot belong to it, or this long after its last byte.
constexpr int SequenceGapMs = 100;

// The form of a control sequence or string so far, from its Esc.
struct SequenceForm {
    enum class Shape { Introducer, Csi, Ss3, String, Named };
    Shape Kind = Shape::Introducer;
    size_t Length = 1;  // bytes so far, the Esc included
    bool Intermediate = false;
    bool Ended = false;  // the form is whole, though a longer key's name still fits
    int MouseBytesLeft = -1;
};

struct KeyDecoder {
    std::vector<KeySequence> Sequences;
    bool Utf8 = true;  // bytes from 128 on are UTF-8, else each is a character of its own
    std::deque<DecodedKey> Keys;  // found and not yet taken, oldest first

    // A sequence in progress: its first bytes (enough to name a key), its form so far.
    std::string Pending;
    long long PendingLastMs = 0;
    bool PendingAlt = false;
    SequenceForm Form;
    // A UTF-8 character in progress.
    std::string Character;
    size_t CharacterLength = 0;
    bool CharacterAlt = false;
};

// The bytes of one read, arrived by atMs. typedAhead: they had been waiting while the
// program worked, so which of them arrived together is not known; a known sequence is its
// key and every other Esc is the Esc key.
void FeedKeyBytes(KeyDecoder& decoder, std::string_view bytes, long long atMs, bool typedAhead);
// Nothing more has arrived by nowMs: a sequence whose last byte is older than the gap ends.
void KeyDecoderTick(KeyDecoder& decoder, long long nowMs);
// When a sequence in progress ends if nothing more comes; -1 when none is in progress.
long long KeyDecoderDeadline(const KeyDecoder& decoder);
// The oldest key found, as the PC gives it under these lock flags; false when none is left.
bool TakeDecodedKey(KeyDecoder& decoder, uint8_t lockFlags, KeyPress& key);

// Sequences of common terminals, for terminals whose terminfo entry lacks them.
std::vector<KeySequence> CommonKeySequences();
