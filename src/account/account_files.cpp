// The two file channels of the account and the result of opening the current account.
#include "account/account_files.h"

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/run_lock.h"
#include "platform/text_channel.h"

TextChannel AccountFile;
TextChannel SecondFile;
int16_t AccountOpenResult = 0;

bool ProtectWhenUnreadable(const TextChannel& channel) {
    IoCode code = channel.OpenCode();
    if (code == IoOk || code == IoFileNotFound) return false;
    ProtectFile(channel.Name(), code);
    return true;
}

bool ShareWholeAccount(std::string& whyNot) {
    if (!ShareChanges(whyNot)) return false;
    if (!NameTaken(ChangeRecordName)) return true;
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
