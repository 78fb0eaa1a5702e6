// The account file's form: three lines an entry, read and written one entry at a time.
// The reader, the writer and the export all go through here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "account/amount_file_text.h"
#include "account/entries.h"

// The most characters one entry's three lines take.
constexpr size_t LongestEntryText = CheckNoLength + 2 + 11 + 2 + AmountFileWidth + 2;

// What a file holds that a save of what was read from it would not write back.
enum class FormFault {
    None,
    ByteOrderMark,        // a UTF-8 byte-order mark before the first entry
    AfterEndMark,         // text after a Ctrl-Z
    LineFeedsOnly,        // a line ended by LF alone
    CarriageReturnsOnly,  // a line ended by CR alone
    OutOfStep,            // a line too long, a number that is no number, a line missing
    CutShort,             // the last entry ends before its three lines
};
// The reason as a few words, for the notice that protects the file.
const char* FormFaultText(FormFault fault);

// The reading position within the characters read ahead. End is the end of the file
// (or its Ctrl-Z) when Final is set, else only the end of what has been read so far: a
// step that runs into it sets Short, and the entry is read again with more characters.
struct FormCursor {
    const char* At;
    const char* End;
    bool Final;
    bool Short = false;
    bool AtFileStart = false;           // the first entry: a byte-order mark may stand here
    FormFault Fault = FormFault::None;  // the first fault of the entry read
    // The entry read had no fault and was in the writer's layout (writers_layout.h), by
    // which entries are found from where they end.
    bool WritersLayout = false;
};

// One entry's three lines from the position, as the file form reads them, with the
// fault of the entry when its lines were not wholly taken in.
void ReadFormEntry(FormCursor& in, CheckEntry& entry);
// As many entries as stand one after another from the position in the writer's own form,
// each starting before until, into out, which has room for room of them: how many. The
// cursor then stands after the last; the entry there, if any, is ReadFormEntry's. Such an
// entry has no fault and is in the writer's layout. Only an entry's CheckNo, Date and
// Amount are written. None at the file's start, where a byte-order mark may stand.
size_t ReadWrittenEntries(FormCursor& in, const char* until, CheckEntry* out, size_t room);

// The reader's parse of an amount token: false (value 0) when it is no well-formed real;
// a lone point is well-formed and gives 0.
bool RealTextValue(std::string_view token, double& value);


// One entry's three lines into out (LongestEntryText characters at least); their length.
size_t PutEntryText(const CheckEntry& entry, char* out);
// The same, with readsBack cleared when the lines would not read back as exactly this
// entry in the writer's layout: an amount the form rounds, a date of more than eight
// characters, a CheckNo holding a line end or a Ctrl-Z, or one that a reading would take
// for a byte-order mark.
size_t PutEntryText(const CheckEntry& entry, char* out, bool& readsBack);
