// The two file channels of the account and the result of opening the current account.
#include "account/account_files.h"

TextChannel AccountFile;
TextChannel SecondFile;
int16_t AccountOpenResult = 0;

bool ProtectWhenUnreadable(const TextChannel& channel) {
    int code = channel.OpenCode();
    if (code == IoOk || code == IoFileNotFound) return false;
    ProtectFile(channel.Name(), code);
    return true;
}
