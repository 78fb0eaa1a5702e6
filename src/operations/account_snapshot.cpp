// What is known of the current account file beyond its bytes, and when it still holds.
#include "operations/account_snapshot.h"

#include "account/account_files.h"
#include "account/account_names.h"
#include "platform/text_channel.h"

namespace {
std::optional<AccountSnapshot> Known;
}  // namespace

const AccountSnapshot* SnapshotFor(const FileIdentity& identity) {
    return Known && Known->Identity == identity ? &*Known : nullptr;
}

bool KnownLaidOut() {
    return Known && Known->LaidOut;
}

const AccountSnapshot* SnapshotOfOpenAccount() {
    FileIdentity opened;
    return AccountFile.Identity(opened) ? SnapshotFor(opened) : nullptr;
}

void KeepReadingSnapshot(const AccountSnapshot& snapshot) {
    Known = snapshot;
}

void KeepSavedSnapshot(const TextChannel& channel, bool readsBack, AccountSnapshot snapshot) {
    Known.reset();
    std::optional<FileIdentity> written = channel.WrittenIdentity();
    FileIdentity now;
    if (!readsBack || !written || !FileIdentityOf(CurrentAccountName, now)) return;
    // The file the channel synced, now at the account's name: only the rename's change
    // of the inode stands between the two.
    if (now.Device != written->Device || now.Inode != written->Inode ||
        now.Size != written->Size || now.ModifiedNs != written->ModifiedNs)
        return;
    snapshot.Identity = now;
    snapshot.LaidOut = true;
    Known = snapshot;
}

void ForgetSnapshot() {
    Known.reset();
}
