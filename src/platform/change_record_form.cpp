// The change record's form: its text, written and read back, and nothing else.
#include "platform/change_record_form.h"

#include <cstdio>
#include <cstring>

#include "platform/fingerprint.h"

namespace {
// Turns a change record into text and back. The writer puts the header first, then a line for each
// file, a line for each step and an end line over all of it. The reader checks that end line
// before anything else, then eats the rest from the front of a string_view with the Take helpers.
// One failed helper ends the reading with false, and content may then be partly filled.
constexpr std::string_view RecordEnd = "end ";

using Kind = ChangeStep::Kind;

// Writer and reader share these words. No word begins another, so the reader may try them in any
// order.
const char* KindWord(Kind kind) {
    switch (kind) {
        case Kind::Move:
            return "move";
        case Kind::Replace:
            return "replace";
        case Kind::Place:
            return "place";
        case Kind::Remove:
            return "remove";
    }
    return "";
}

// Always 16 digits, because the reader cuts off exactly that many: 255 becomes 00000000000000ff.
std::string Hex(uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)value);
    return text;
}

// The last line of a record, which makes it whole: a checksum of all before it.
std::string EndLine(std::string_view body) {
    return std::string(RecordEnd) + Hex(Checksum(body)) + "\n";
}

// Names are written with their length, so any byte may be in them.
void PutName(std::string& out, const std::string& name) {
    out += ' ';
    out += std::to_string(name.size());
    out += ':';
    out += name;
}

// Leaves the view alone when it starts with no digit. Overflow is not checked here but kept out by
// the callers' limits: 19 decimal or 16 hexadecimal digits fit in 64 bits.
bool TakeNumber(std::string_view& in, uint64_t& value, int base, size_t most) {
    size_t i = 0;
    value = 0;
    for (; i < in.size() && i < most; ++i) {
        char c = in[i];
        int digit = c >= '0' && c <= '9'                 ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                         : -1;
        if (digit < 0) break;
        value = value * uint64_t(base) + uint64_t(digit);
    }
    if (i == 0) return false;
    in.remove_prefix(i);
    return true;
}

bool TakeText(std::string_view& in, std::string_view text) {
    if (in.substr(0, text.size()) != text) return false;
    in.remove_prefix(text.size());
    return true;
}

// Reads " 3:a b" as the name "a b": the length says where it ends, not a space or newline. Empty
// names and names holding a zero byte are refused.
bool TakeName(std::string_view& in, std::string& name) {
    uint64_t length = 0;
    if (!TakeText(in, " ") || !TakeNumber(in, length, 10, 5) || !TakeText(in, ":") ||
        in.size() < length)
        return false;
    name = std::string(in.substr(0, length));
    in.remove_prefix(length);
    return !name.empty() && name.find('\0') == std::string::npos;
}

}  // namespace

std::string FormatChangeRecord(const ChangeRecordContent& content) {
    std::string text(ChangeRecordHeader);
    for (const RecordedFile& file : content.Files) {
        text += "file";
        PutName(text, file.Name);
        text += file.Present ? " " + std::to_string(file.Size) + " " + Hex(file.Sum) : " none";
        text += '\n';
    }
    for (const ChangeStep& step : content.Steps) {
        text += KindWord(step.Action);
        PutName(text, step.From);
        if (TakesTwoNames(step.Action)) PutName(text, step.To);
        text += '\n';
    }
    return text + EndLine(text);
}

bool ParseChangeRecord(std::string_view bytes, ChangeRecordContent& content) {
    content = ChangeRecordContent();
    // A name may contain these characters too, so the last match is taken; the hexadecimal digits
    // after it cannot form another.
    size_t endAt = bytes.rfind(RecordEnd);
    if (endAt == std::string_view::npos || endAt == 0) return false;
    std::string_view body = bytes.substr(0, endAt);
    // Comparing with a freshly made line also refuses a cut-off end or extra bytes after it.
    if (bytes.substr(endAt) != EndLine(body)) return false;
    if (!TakeText(body, ChangeRecordHeader)) return false;
    while (TakeText(body, "file")) {
        RecordedFile file;
        if (!TakeName(body, file.Name)) return false;
        if (TakeText(body, " none")) {
            file.Present = false;
        } else {
            file.Present = true;
            if (!TakeText(body, " ") || !TakeNumber(body, file.Size, 10, 19) ||
                !TakeText(body, " ") || body.size() < 16)
                return false;
            // Cut to 16 characters first, so that an empty rest proves all of them were digits.
            std::string_view sum = body.substr(0, 16);
            if (!TakeNumber(sum, file.Sum, 16, 16) || !sum.empty()) return false;
            body.remove_prefix(16);
        }
        if (!TakeText(body, "\n")) return false;
        content.Files.push_back(file);
    }
    // Whatever follows the file lines must be steps, so a file line after a step fails.
    while (!body.empty()) {
        ChangeStep step;
        bool known = false;
        for (Kind kind : {Kind::Move, Kind::Replace, Kind::Place, Kind::Remove}) {
            if (TakeText(body, KindWord(kind))) {
                step.Action = kind;
                known = true;
                break;
            }
        }
        if (!known || !TakeName(body, step.From)) return false;
        if (TakesTwoNames(step.Action) && !TakeName(body, step.To)) return false;
        if (!TakeText(body, "\n")) return false;
        content.Steps.push_back(step);
    }
    return !content.Steps.empty();
}
