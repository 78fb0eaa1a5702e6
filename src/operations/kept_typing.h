// What adding, editing and the register say about the typed record: a save that failed
// with what was typed kept, a start refused while a record waits, and a record kept at
// start.
#pragma once

#include <string>

#include "account/typed_record.h"
#include "platform/change_record.h"
#include "platform/io_codes.h"

// Before the first prompt of adding or editing, or the register's first key, after its
// load: makes the typed record. False, after the refusal and the continue pause, when it
// cannot be made because the directory cannot be written, where the save could not be
// made either: the operation then does not start. When it cannot be made for another
// reason (a full disk), the operation goes on, and DrawNotKeptNotice (the register:
// NotKeptWarning) says so on its screens.
// The account file's fingerprint, when the load took it, spares a reading (StartTypedRecord).
bool StartKeptTyping(TypedKind kind, const FileFingerprint* known = nullptr);
// In colour 12 on rows 2 and 3 of the working window, while the operation's record could
// not be made; nothing otherwise.
void DrawNotKeptNotice();
// The same in one line for a screen of its own rows; empty while the record is made.
std::string NotKeptWarning();
// An accepted change that could not be added to the record (code): the refusal says so,
// and how many of those typed are kept, with the continue pause; the operation then goes
// on at its next prompt (the register's own key to save is named for it). Nothing for a
// change kept (0), nor for a record that was never made (IoNotOpen), which the screens
// say all along. True when the refusal took the screen.
bool ReportNotKept(IoCode code, TypedKind kind);

// The save of adding's QUIT, the register's as well, from the list sorted (false when the
// sort had no memory: the save then fails like any other), with what was typed kept in
// the typed record until it lands; a failure is reported as ReportTypedSaveFailure says.
// The list is released.
void SaveTypedAccount(bool sorted);
// After CloseAccountSave failed (saved): the refusal in colour 12 on row 10 of the working
// window, what became of what was typed on row 11, then the continue pause.
void ReportTypedSaveFailure(const ChangeOutcome& saved);
// True, after the refusal and the continue pause, when a typed record waits for the
// next start: adding or editing then does not start.
bool RefuseWhileTypedPending();
// A record that the start could not fold (kept, as FoldTypedRecord gave it).
void ReportTypedRecordKept(const TypedFold& kept);
