// A change of several files that start-up could not finish: found, told and kept.
#pragma once

#include <string>

// Why the recorded change was not finished at the last start, empty when it was (or
// there was none).
extern std::string UnfinishedChangeReason;

// Under the run lock, before anything is read: finishes a recorded change, or keeps the
// record and protects the account's files for the run, noting why.
void FinishChangeAtStart();
// The notice of a change that was not finished, in colour 12 on rows 10 and 11 of the
// working window, then the continue pause; nothing when there is none.
void ShowUnfinishedChange();
