// Splits terminal input into keys by what arrived together: an Esc read on its own is the
// Esc key; with more in the same read it is Alt held with a key, or the start of a key's
// sequence or of a terminal report, which is never typed.
#include "platform/key_decoder.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace {
constexpr uint8_t Esc = 27, BreakChar = 3;
// Enough of a sequence to tell every named key apart; reports run longer.
constexpr size_t StoredLength = 32;

using Shape = SequenceForm::Shape;

bool IsStringIntroducer(uint8_t c) {
    return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_';
}

struct Match {
    const KeySequence* Exact = nullptr;
    bool Longer = false;  // some key's name goes on past these bytes
};

Match MatchSequences(const KeyDecoder& d, std::string_view bytes) {
    Match match;
    for (const KeySequence& sequence : d.Sequences) {
        if (sequence.Bytes.size() < bytes.size()) continue;
        if (sequence.Bytes.compare(0, bytes.size(), bytes) != 0) continue;
        if (sequence.Bytes.size() == bytes.size())
            match.Exact = &sequence;
        else
            match.Longer = true;
    }
    return match;
}

// Alt held with a key does nothing in the program, so it is dropped here.
void Emit(KeyDecoder& d, DecodedKey key, bool alt) {
    if (!alt) d.Keys.push_back(key);
}

void EmitChar(KeyDecoder& d, uint8_t c, bool alt) {
    Emit(d, DecodedKey{KeyPress{c, 0}, 0}, alt);
}

void EmitSequence(KeyDecoder& d, const KeySequence& sequence, bool alt) {
    if (sequence.Key.Char == 0 && sequence.Key.Scan == 0 && sequence.KeypadDigit == 0) return;
    Emit(d, DecodedKey{sequence.Key, sequence.KeypadDigit}, alt);
}

bool PendingActive(const KeyDecoder& d) {
    return !d.Pending.empty();
}

bool PendingStored(const KeyDecoder& d) {
    return d.Form.Length == d.Pending.size();
}

void ClearPending(KeyDecoder& d) {
    d.Pending.clear();
    d.PendingAlt = false;
    d.Form = SequenceForm{};
}

// A sequence that ends without its final byte is the key it names, if it names one.
void EndPending(KeyDecoder& d) {
    if (PendingStored(d)) {
        Match match = MatchSequences(d, d.Pending);
        if (match.Exact != nullptr) EmitSequence(d, *match.Exact, d.PendingAlt);
    }
    ClearPending(d);
}

enum class Step { Belongs, Ends, CannotBelong };

// How bytes[i] goes on a sequence of this form; taken is 2 for a string's terminator.
Step FormStep(SequenceForm& form, std::string_view bytes, size_t i, size_t& taken) {
    uint8_t c = uint8_t(bytes[i]);
    taken = 1;
    if (form.Ended) return Step::CannotBelong;
    switch (form.Kind) {
        case Shape::Introducer:
            if (c == '[')
                form.Kind = Shape::Csi;
            else if (c == 'O')
                form.Kind = Shape::Ss3;
            else if (IsStringIntroducer(c))
                form.Kind = Shape::String;
            else
                return Step::CannotBelong;
            return Step::Belongs;
        case Shape::Csi:
            if (form.MouseBytesLeft > 0)
                return --form.MouseBytesLeft == 0 ? Step::Ends : Step::Belongs;
            if (c >= 0x30 && c <= 0x3F && !form.Intermediate) return Step::Belongs;
            if (c >= 0x20 && c <= 0x2F) {
                form.Intermediate = true;
                return Step::Belongs;
            }
            if (c >= 0x40 && c <= 0x7E) {
                // The old mouse report: a bare Esc [ M and three bytes more.
                if (c == 'M' && form.Length == 2) {
                    form.MouseBytesLeft = 3;
                    return Step::Belongs;
                }
                return Step::Ends;
            }
            return Step::CannotBelong;
        case Shape::Ss3:
            if (c >= 0x30 && c <= 0x3F) return Step::Belongs;
            if (c >= 0x40 && c <= 0x7E) return Step::Ends;
            return Step::CannotBelong;
        case Shape::String:
            if (c == 7) return Step::Ends;
            if (c == Esc) {
                // Its terminator Esc \ is written at once; an Esc without it is a key.
                if (i + 1 < bytes.size() && bytes[i + 1] == '\\') {
                    taken = 2;
                    return Step::Ends;
                }
                return Step::CannotBelong;
            }
            // Enter, Backspace and the other control keys are keys, not text of a report.
            return c >= 0x20 && c != 0x7F ? Step::Belongs : Step::CannotBelong;
        case Shape::Named:
            return Step::CannotBelong;
    }
    return Step::CannotBelong;
}

// Takes bytes from i into the sequence in progress and returns how many it took: 0 when
// bytes[i] cannot belong to it, which ends the sequence and leaves the byte a key.
size_t ContinuePending(KeyDecoder& d, std::string_view bytes, size_t i) {
    char c = bytes[i];
    Match match;
    if (PendingStored(d) && d.Pending.size() < StoredLength)
        match = MatchSequences(d, d.Pending + c);
    if (match.Exact != nullptr || match.Longer) {
        // A key's name is followed wherever it goes; the form only says where it ends if
        // the name stops fitting.
        size_t taken = 1;
        Step step = FormStep(d.Form, bytes, i, taken);
        if (step == Step::Ends) d.Form.Ended = true;
        if (step == Step::CannotBelong && !d.Form.Ended) d.Form.Kind = Shape::Named;
        d.Pending.push_back(c);
        ++d.Form.Length;
        if (!match.Longer) {
            EmitSequence(d, *match.Exact, d.PendingAlt);
            ClearPending(d);
        }
        return 1;
    }
    if (PendingStored(d) && MatchSequences(d, d.Pending).Exact != nullptr) {
        EndPending(d);
        return 0;
    }
    size_t taken = 1;
    switch (FormStep(d.Form, bytes, i, taken)) {
        case Step::CannotBelong:
            EndPending(d);
            return 0;
        case Step::Ends:
            // A report, or a key the program has no use for.
            ClearPending(d);
            return taken;
        case Step::Belongs:
            break;
    }
    if (PendingStored(d) && d.Pending.size() < StoredLength) d.Pending.push_back(c);
    ++d.Form.Length;
    return 1;
}

void DropCharacter(KeyDecoder& d) {
    d.Character.clear();
}

// A key that is one byte, or a part of a UTF-8 character.
void DecodeByte(KeyDecoder& d, uint8_t c, bool alt) {
    if (!d.Character.empty()) {
        if (c >= 0x80 && c <= 0xBF) {
            d.Character.push_back(char(c));
            if (d.Character.size() < d.CharacterLength) return;
            static const char32_t Least[5] = {0, 0, 0x80, 0x800, 0x10000};
            char32_t code = uint8_t(d.Character[0]) & (0x7F >> d.CharacterLength);
            for (size_t k = 1; k < d.Character.size(); ++k)
                code = (code << 6) | (uint8_t(d.Character[k]) & 0x3F);
            bool alone = d.CharacterAlt;
            size_t length = d.CharacterLength;
            DropCharacter(d);
            if (code < Least[length] || (code >= 0xD800 && code <= 0xDFFF)) return;
            uint8_t key = Cp437FromUnicode(code);
            if (key != 0) EmitChar(d, key, alone);
            return;
        }
        DropCharacter(d);  // a broken character is no key
    }
    if (c >= 0x80) {
        if (!d.Utf8) {
            // Outside UTF-8 a byte is taken as Latin-1.
            uint8_t key = Cp437FromUnicode(c);
            if (key != 0) EmitChar(d, key, alt);
            return;
        }
        size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
        if (length == 0) return;
        d.Character.assign(1, char(c));
        d.CharacterLength = length;
        d.CharacterAlt = alt;
        return;
    }
    switch (c) {
        case 0:
            return;  // Ctrl-Space: no PC key of its own
        case '\r':
        case '\n':
            EmitChar(d, 13, alt);
            return;
        case 127:
        case 8:
            EmitChar(d, 8, alt);
            return;
        default:
            EmitChar(d, c, alt);
            return;
    }
}

// Bytes of one read from i on, arrived together.
size_t DecodeTogether(KeyDecoder& d, std::string_view bytes, size_t i, long long atMs) {
    bool alt = false;
    // Esc Esc: Alt held with Esc, or with a key that is itself a sequence.
    static const std::string DoubleEsc = "\033\033";
    while (i + 1 < bytes.size() && uint8_t(bytes[i]) == Esc && uint8_t(bytes[i + 1]) == Esc) {
        Match match = MatchSequences(d, DoubleEsc);
        if (match.Exact != nullptr || match.Longer) break;
        alt = true;
        ++i;
    }
    uint8_t c = uint8_t(bytes[i]);
    if (c != Esc) {
        DecodeByte(d, c, alt);
        return i + 1;
    }
    DropCharacter(d);
    if (i + 1 == bytes.size()) {
        EmitChar(d, Esc, alt);
        return i + 1;
    }
    uint8_t next = uint8_t(bytes[i + 1]);
    Match match = MatchSequences(d, std::string{char(Esc), char(next)});
    if (match.Exact != nullptr || match.Longer || next == '[' || next == 'O' ||
        IsStringIntroducer(next)) {
        ClearPending(d);
        d.Pending.assign(1, char(Esc));
        d.PendingAlt = alt;
        d.PendingLastMs = atMs;
        size_t at = i + 1;
        while (at < bytes.size() && PendingActive(d)) {
            size_t taken = ContinuePending(d, bytes, at);
            if (taken == 0) break;
            at += taken;
        }
        return at;
    }
    // The break key is never swallowed.
    if (next == BreakChar) return i + 1;
    DecodeByte(d, next, true);
    return i + 2;
}

// A whole report of the terminal from bytes[i]: a control sequence with parameters or a
// terminated control string; 0 when there is none. Keys typed ahead rarely look so.
size_t ReportLength(std::string_view bytes, size_t i) {
    SequenceForm form;
    bool parameters = false;
    for (size_t at = i + 1; at < bytes.size();) {
        size_t taken = 1;
        Step step = FormStep(form, bytes, at, taken);
        if (step == Step::CannotBelong) return 0;
        uint8_t c = uint8_t(bytes[at]);
        if (form.Kind == Shape::Csi && at > i + 1 && c >= 0x20 && c <= 0x3F) parameters = true;
        at += taken;
        ++form.Length;
        if (step == Step::Ends) {
            if (form.Kind == Shape::String || (form.Kind == Shape::Csi && parameters))
                return at - i;
            return 0;
        }
    }
    return 0;
}

// Bytes that had been waiting, from i on: a key's whole name is that key; every other Esc
// is the Esc key.
size_t DecodeTypedAhead(KeyDecoder& d, std::string_view bytes, size_t i) {
    uint8_t c = uint8_t(bytes[i]);
    if (c != Esc) {
        DecodeByte(d, c, false);
        return i + 1;
    }
    DropCharacter(d);
    std::string_view rest = bytes.substr(i);
    const KeySequence* longest = nullptr;
    for (const KeySequence& sequence : d.Sequences)
        if (rest.substr(0, sequence.Bytes.size()) == sequence.Bytes &&
            (longest == nullptr || sequence.Bytes.size() > longest->Bytes.size()))
            longest = &sequence;
    if (longest != nullptr) {
        EmitSequence(d, *longest, false);
        return i + longest->Bytes.size();
    }
    if (size_t length = ReportLength(bytes, i); length > 0) return i + length;
    EmitChar(d, Esc, false);
    return i + 1;
}
}  // namespace

void FeedKeyBytes(KeyDecoder& d, std::string_view bytes, long long atMs, bool typedAhead) {
    if (bytes.empty()) return;
    // Bytes that waited may have come in time; bytes read as they came are judged by it.
    if (PendingActive(d) && !typedAhead && atMs - d.PendingLastMs >= SequenceGapMs) EndPending(d);
    if (PendingActive(d)) d.PendingLastMs = atMs;
    size_t i = 0;
    while (i < bytes.size() && PendingActive(d)) {
        size_t taken = ContinuePending(d, bytes, i);
        if (taken == 0) break;
        i += taken;
    }
    while (i < bytes.size())
        i = typedAhead ? DecodeTypedAhead(d, bytes, i) : DecodeTogether(d, bytes, i, atMs);
}

void KeyDecoderTick(KeyDecoder& d, long long nowMs) {
    if (PendingActive(d) && nowMs - d.PendingLastMs >= SequenceGapMs) EndPending(d);
}

long long KeyDecoderDeadline(const KeyDecoder& d) {
    return PendingActive(d) ? d.PendingLastMs + SequenceGapMs : -1;
}

bool TakeDecodedKey(KeyDecoder& d, uint8_t lockFlags, KeyPress& key) {
    while (!d.Keys.empty()) {
        DecodedKey found = d.Keys.front();
        d.Keys.pop_front();
        if (found.KeypadDigit != 0 && (lockFlags & NumLockBit) != 0) {
            key = KeyPress{found.KeypadDigit, 0};
            return true;
        }
        if (found.Key.Char == 0 && found.Key.Scan == 0) continue;  // the keypad's 5
        key = found.Key;
        return true;
    }
    return false;
}

std::vector<KeySequence> CommonKeySequences() {
    struct Common {
        const char* Bytes;
        uint8_t Scan;
    };
    static const Common common[] = {
        {"\033[A", Scan::Up},    {"\033[B", Scan::Down},  {"\033[C", Scan::Right},
        {"\033[D", Scan::Left},  {"\033OA", Scan::Up},    {"\033OB", Scan::Down},
        {"\033OC", Scan::Right}, {"\033OD", Scan::Left},  {"\033[H", Scan::Home},
        {"\033[F", Scan::End},   {"\033OH", Scan::Home},  {"\033OF", Scan::End},
        {"\033[1~", Scan::Home}, {"\033[4~", Scan::End},  {"\033[7~", Scan::Home},
        {"\033[8~", Scan::End},  {"\033[2~", Scan::Ins},  {"\033[3~", Scan::Del},
        {"\033[5~", Scan::PgUp}, {"\033[6~", Scan::PgDn}, {"\033OP", Scan::F1},
        {"\033OQ", Scan::F2},    {"\033OR", Scan::F3},    {"\033OS", Scan::F4},
        {"\033[11~", Scan::F1},  {"\033[12~", Scan::F2},  {"\033[13~", Scan::F3},
        {"\033[14~", Scan::F4},  {"\033[15~", Scan::F5},  {"\033[17~", Scan::F6},
        {"\033[18~", Scan::F7},  {"\033[19~", Scan::F8},  {"\033[20~", Scan::F9},
        {"\033[21~", Scan::F10}, {"\033[23~", Scan::F11}, {"\033[24~", Scan::F12},
        {"\033[[A", Scan::F1},   {"\033[[B", Scan::F2},   {"\033[[C", Scan::F3},
        {"\033[[D", Scan::F4},   {"\033[[E", Scan::F5},
    };
    std::vector<KeySequence> sequences;
    for (const Common& c : common)
        sequences.push_back(KeySequence{c.Bytes, KeyPress{0, c.Scan}, 0});
    return sequences;
}
