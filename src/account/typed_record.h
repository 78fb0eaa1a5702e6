// The typed record: every entry accepted in adding, every amount changed and every entry
// deleted in editing, kept on disk the moment it is typed, until the account's save takes
// it in. A kill, a closed window or a failed save loses nothing accepted: the next start
// folds the record into the account as the save would have.
//
// Tavol.TYP, appended to and never rewritten. Each line ends with a blank and the
// sixteen hex digits of the checksum of the line before them; a CheckNo is written with
// its length ("3:101"), an amount in the account file's 17 characters:
//   typed adding 1234 89abcdef01234567        the size and checksum of Tavol1.DAT as
//   typed editing - 0000000000000000          loaded ("-": there was none)
//   add 3:101 142750 -2.5500000000E+01        adding: one entry
//   amount 5 3:101 142750 -4.5000000000E+01   editing: the 5th entry of the file, changed
//   delete 2 3:DEP 142753  5.0000000000E+02   editing: the 2nd entry of the file, deleted
// The register's record ("typed register ...") adds entries as adding does and changes
// them by their places, an added entry's place following the file's last:
//   entry 5 3:101 142750 -4.5000000000E+01 3:102 142751 -4.5000000000E+01
//                                             the 5th entry, as it was, then as it is now
//   text 5 3:102 142751 -4.5000000000E+01 12:ACME PAYROLL
//                                             the text of the 5th entry, as it is now
//   delete 7 3:104 142752 -9.9900000000E+00   an entry added, taken back
// A record without these lines reads as it always did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "account/entries.h"
#include "platform/change_record.h"
#include "platform/fingerprint.h"
#include "platform/io_codes.h"

enum class TypedKind { Adding, Editing, Register };

struct TypedChange {
    bool Deleted = false;  // editing: the entry is deleted
    long Place = 0;        // editing: the entry's place in the file, 1 for its first entry
    CheckNoText CheckNo;
    DayNumber Date = 0;
    double Amount = 0;
};

// The change that holds the entry as it is, at its place in the file (0: none).
TypedChange TypedChangeOf(const CheckEntry& entry, long place = 0);

// What a register's line holds beyond a TypedChange: an entry changed to the New fields,
// its text set, or the entry deleted (the change's fields are the entry as it is before).
struct RegisterLine {
    enum class Line : uint8_t { Add, Entry, Text, Delete };
    Line Kind = Line::Add;
    CheckNoText NewCheckNo;
    DayNumber NewDate = 0;
    double NewAmount = 0;
    std::string Text;  // UTF-8, empty for none
};

struct TypedRecord {
    TypedKind Kind = TypedKind::Adding;
    FileFingerprint Base;  // the account file as the operation loaded it
    std::vector<TypedChange> Changes;
    // The first line (the header is line 1) that is neither whole nor the last line, and
    // so no torn addition but damage; 0 when there is none. Changes then stops before it.
    size_t DamagedLine = 0;
    std::vector<RegisterLine> RegisterLines;  // a register's: one for each change
};

// The record's lines.
std::string TypedHeaderText(TypedKind kind, const FileFingerprint& base);
std::string TypedChangeText(TypedKind kind, const TypedChange& change);
std::string TypedRegisterText(const TypedChange& change, const RegisterLine& line);
// Reads a record: false when its first line is not whole. The changes are the whole
// lines after it, up to the first that is not. Only the last line may be torn, as an
// addition cut while it was written is; torn tells whether it was. Any other line that
// is not whole, and any line, the last included, whose content is not what the program
// writes or not what the account file takes back as it is, is damage (DamagedLine).
bool ParseTypedRecord(std::string_view bytes, TypedRecord& record, bool& torn);

// The record of the operation that runs. Start makes it after the load, with the
// fingerprint of the account file (read here unless the load gives it as known);
// nothing is made when that file cannot be read or is protected. IoOk or the code of the
// failure, after which the operation goes on unrecorded.
IoCode StartTypedRecord(TypedKind kind, const FileFingerprint* known = nullptr);
// Each is synced before it returns: IoOk, or the code of why it is not in the record (then
// also remembered for the save's report).
IoCode KeepAddedEntry(const CheckEntry& entry);
IoCode KeepEditedEntry(long place, const CheckEntry& entry);
// The register: an entry added, an entry at its place changed from before, a text set.
IoCode KeepRegisterChange(const TypedChange& change, const RegisterLine& line);
// Closes AccountFile after Create and the writes of the operation's save and puts the
// new file in place: with changes kept in the record, the new file and the record's
// removal are one change of the change record, so that no kill folds a change twice.
// Code IoOk when saved. On a failure the record stays for the next start and the account
// file is held back for the rest of the run; Stuck as CarryOutChange says.
ChangeOutcome CloseAccountSave();
// How much of what was typed in the operation the record holds, for the failure report.
struct TypedKeeping {
    size_t Typed = 0;  // changes typed since the operation began
    size_t Kept = 0;   // of those, in the record
};
TypedKeeping TypedRecordKeeping();

// True when a record is there (left by a failed save, or kept at start): adding and
// editing would make a second one, so they do not start.
bool TypedRecordPending();
// A fresh run: the record of an operation stopped inside is let go as a kill would.
void ForgetTypedRecord();

// At start, under the lock, after the change record is finished: folds a record into the
// account as its operation's save would have, only when the account file is the one it
// was loaded from; the save and the record's removal are one change. WhyKept is empty
// when nothing is kept aside; else the record stays, with the account file held back for
// the run, and WhyKept says why in one line. Kind is the record's operation.
struct TypedFold {
    std::string WhyKept;
    TypedKind Kind = TypedKind::Adding;
};
TypedFold FoldTypedRecord();

// For readers of the account from the command line: a line that says how many typed
// changes a pending record holds that are not in the account yet, or why it cannot be
// told; empty when there are none.
std::string TypedPendingNote();
