// The two file channels of the account, the protection of a file that could not be read,
// and the share of the change lock for a reader.
#include "account/account_files.h"

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/run_lock.h"
#include "platform/text_channel.h"

TextChannel AccountFile;
TextChannel SecondFile;

bool ProtectWhenUnreadable(const TextChannel& channel) {
    IoCode code = channel.OpenCode();
    if (code == IoOk || code == IoFileNotFound) return false;
    ProtectFile(channel.Name(), code);
    return true;
}

bool ShareWholeAccount(std::string& whyNot) {
    if (!ShareChanges(whyNot)) return false;
    // Looked for only once the share is held; before that, a record could belong to a change still
    // under way.
    if (!NameTaken(ChangeRecordName)) return true;
    // Given back here, as a caller told false has no share to release.
    UnshareChanges();
    std::string where = CurrentDirectory();
    whyNot = "the account" + (where.empty() ? std::string() : " in " + where) +
             " has a change that is not finished (" + ChangeRecordName +
             "); start tavolin there to finish it";
    return false;
}

void UnshareWholeAccount() {
    UnshareChanges();
}
