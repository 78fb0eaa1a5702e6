// What is known of the current account file beyond its bytes: the file as it stood when a
// whole reading or a save last left it, whether every entry of it is in the writer's
// layout, and its sums. One record with one owner and one rule for when it still holds:
// the file stands exactly as it stood then.
#pragma once

#include <optional>

#include "account/entries.h"
#include "operations/totals.h"
#include "platform/text_channel.h"

struct AccountSnapshot {
    FileIdentity Identity;    // the file as it stood
    bool LaidOut = false;     // every entry in the writer's layout: it reads from its end
    DayNumber Today = 0;      // the day the totals were counted for
    bool Summed = false;      // the totals and the sum below were added up
    ActivityTotalsRecord Totals;  // of the entries dated up to Today
    double Sum = 0;           // every amount whatever its date, from the last entry
};

// The snapshot while the file that identity describes stands as the snapshot found it;
// null otherwise. The one test of whether what is known still holds.
const AccountSnapshot* SnapshotFor(const FileIdentity& identity);
// True when a snapshot is kept of a file in the writer's layout: whether it still holds
// is SnapshotFor's to say.
bool KnownLaidOut();
// The same for the file open on AccountFile.
const AccountSnapshot* SnapshotOfOpenAccount();
// Made at the end of a reading that took in every entry of the file with no fault and
// found it unchanged at the end.
void KeepReadingSnapshot(const AccountSnapshot& snapshot);
// Made after a save into the current account file that channel wrote and closed: kept
// only when the entries read back exactly from the file (readsBack) and the file at the
// account's name is the one the channel synced (a rename changes only its inode's time).
// Identity and LaidOut are filled in here.
void KeepSavedSnapshot(const TextChannel& channel, bool readsBack, AccountSnapshot snapshot);
// Nothing is known any more: a fresh run, or a reading that found the file otherwise.
void ForgetSnapshot();
