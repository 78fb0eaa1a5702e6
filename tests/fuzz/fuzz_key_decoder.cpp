// Any terminal input in any pieces at any times through the key decoder: it gives only
// whole keys, never more keys than bytes, every sequence it begins ends, and an Esc read
// on its own after the input is the Esc key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "platform/key_decoder.h"

namespace {
constexpr uint8_t TypedAheadBit = 0x80;
}

// The input is reads one after another: a byte whose low 7 bits are the gap in ms since
// the read before and whose top bit marks it typed ahead, a byte of its length, then its
// bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyDecoder decoder;
    decoder.Sequences = CommonKeySequences();
    decoder.Sequences.push_back(KeySequence{"\x1bOw", KeyPress{0, Scan::Home}, '7'});
    decoder.Sequences.push_back(KeySequence{"\x1b[E", KeyPress{0, Scan::F5}, 0});
    decoder.Sequences.push_back(KeySequence{"\x1b[E1", KeyPress{0, Scan::F9}, 0});
    decoder.Utf8 = size > 0 && (data[0] & 1) == 0;
    long long now = 0;
    size_t bytes = 0, keys = 0;
    KeyPress key;
    auto takeAll = [&] {
        while (TakeDecodedKey(decoder, uint8_t(now & 0x20), key)) {
            FUZZ_CHECK(key.Char != 0 || key.Scan != 0);
            ++keys;
        }
    };
    for (size_t i = 0; i + 2 <= size;) {
        now += data[i] & 0x7F;
        bool typedAhead = (data[i] & TypedAheadBit) != 0;
        size_t length = data[i + 1];
        i += 2;
        if (length > size - i) length = size - i;
        long long deadline = KeyDecoderDeadline(decoder);
        if (deadline >= 0 && deadline <= now) KeyDecoderTick(decoder, now);
        FeedKeyBytes(decoder, std::string(reinterpret_cast<const char*>(data + i), length), now,
                     typedAhead);
        bytes += length;
        i += length;
        if (KeyDecoderDeadline(decoder) >= 0) FUZZ_CHECK(KeyDecoderDeadline(decoder) > now);
        takeAll();
    }
    KeyDecoderTick(decoder, now + SequenceGapMs);
    FUZZ_CHECK(KeyDecoderDeadline(decoder) == -1);
    takeAll();
    FUZZ_CHECK(keys <= bytes);

    FeedKeyBytes(decoder, "\x1b", now + 10 * SequenceGapMs, false);
    FUZZ_CHECK(TakeDecodedKey(decoder, 0, key));
    FUZZ_CHECK(key.Char == 27 && key.Scan == 0);
    FUZZ_CHECK(!TakeDecodedKey(decoder, 0, key));
    return 0;
}
