// What adding and editing say about the typed record: a save that failed with what was
// typed kept, a start refused while a record waits, and a record kept at start.
#pragma once

#include <string>

#include "account/typed_record.h"

// After CloseAccountSave failed: the refusal in colour 12 on row 10 of the working
// window, what became of what was typed on row 11, then the continue pause.
void ReportTypedSaveFailure(int code, bool stuck);
// True, after the refusal and the continue pause, when a typed record waits for the
// next start: adding or editing then does not start.
bool RefuseWhileTypedPending();
// A record that the start could not fold, with why (FoldTypedRecord).
void ReportTypedRecordKept(const std::string& whyKept, TypedKind kind);
