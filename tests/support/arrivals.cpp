// Terminal input through the key decoder, and the keys it gives by name.
#include "support/arrivals.h"

// Replays timed reads through a key decoder and turns the resulting keys into readable text.
// Before a read is fed, a sequence whose deadline has come by that read's time is ticked at the
// deadline itself, so a late byte cannot join it. After the last read, one tick far past the gap
// lets an unfinished sequence end, and only then are the keys taken out. KeyNames then writes
// those keys as one string that a test can compare.
std::vector<KeyPress> DecodeArrivals(const std::vector<Arrival>& arrivals, uint8_t lockFlags,
                                     const std::vector<KeySequence>& extra) {
    KeyDecoder decoder;
    decoder.Sequences = CommonKeySequences();
    decoder.Sequences.insert(decoder.Sequences.end(), extra.begin(), extra.end());
    std::vector<KeyPress> keys;
    long long last = 0;
    for (const Arrival& arrival : arrivals) {
        // As the console does: it looks at the clock whenever a sequence could end.
        if (KeyDecoderDeadline(decoder) >= 0 && KeyDecoderDeadline(decoder) <= arrival.AtMs)
            KeyDecoderTick(decoder, KeyDecoderDeadline(decoder));
        FeedKeyBytes(decoder, arrival.Bytes, arrival.AtMs, arrival.TypedAhead);
        last = arrival.AtMs;
    }
    KeyDecoderTick(decoder, last + 10 * SequenceGapMs);
    KeyPress key;
    while (TakeDecodedKey(decoder, lockFlags, key)) keys.push_back(key);
    return keys;
}

std::string KeyNames(const std::vector<KeyPress>& keys) {
    struct Name {
        uint8_t Scan;
        const char* Text;
    };
    static const Name names[] = {
        {Scan::Up, "Up"},     {Scan::Down, "Down"}, {Scan::Left, "Left"}, {Scan::Right, "Right"},
        {Scan::Home, "Home"}, {Scan::End, "End"},   {Scan::PgUp, "PgUp"}, {Scan::PgDn, "PgDn"},
        {Scan::Ins, "Ins"},   {Scan::Del, "Del"},   {Scan::F1, "F1"},     {Scan::F5, "F5"},
        {Scan::F9, "F9"},     {Scan::F12, "F12"},
    };
    std::string text;
    for (const KeyPress& key : keys) {
        if (key.Char == 0) {
            // The number stands for a scan code that the table lacks, so an unlisted key still
            // shows which one it was.
            std::string name = "scan " + std::to_string(key.Scan);
            for (const Name& n : names)
                if (n.Scan == key.Scan) name = n.Text;
            text += "<" + name + ">";
        } else if (key.Char == 27) {
            text += "<Esc>";
        } else if (key.Char == 13) {
            text += "<Enter>";
        } else if (key.Char == 8) {
            text += "<BS>";
        } else if (key.Char < 32) {
            // Adding to '@' gives the control letter: 1 becomes <^A>. Esc, Enter and backspace are
            // also below 32, so their tests must come first.
            text += "<^" + std::string(1, char('@' + key.Char)) + ">";
        } else {
            text.push_back(char(key.Char));
        }
    }
    return text;
}
