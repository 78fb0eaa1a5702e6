// The account directory as one unit: one copy of the program at a time in it, and
// readers from the command line that never see half a change.
#pragma once

#include <string>

#include "platform/io_codes.h"

// Takes an exclusive lock on the current directory, the account directory, for the rest
// of the process; it goes with the process however that ends. False, with the reason as
// one line in whyNot, when another copy holds it or it cannot be taken. A copy of a user
// who cannot write the directory is kept out by one that runs, but keeps none out.
bool TakeAccountDirectory(std::string& whyNot);

// How long a change waits for readers to finish, and a reader for a change, in ms.
extern int ChangeLockWaitMs;

// The change lock, held exclusively by the copy that holds the account directory while
// files change: IoOk, or IoBusy when readers kept it past the wait (BusyProcess names one of
// them when it can be told). Nothing to take where the run took no lock file (a
// read-only directory, a test).
IoCode LockChanges();
void UnlockChanges();

// A reader's share of the change lock, waiting while a change is made: true with it
// held, or false with the reason in whyNot. A directory where no copy ever ran has no
// lock file, and so no change to wait for; a reader who may not write the directory
// cannot open it, and reads without a share, since no lock of theirs may hold back a
// save.
bool ShareChanges(std::string& whyNot);
void UnshareChanges();
// For tests: called once when a reader finds a change being made and starts to wait.
extern void (*ChangeWaitHook)();
