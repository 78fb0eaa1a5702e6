// The account files: their names, the two file channels, the result of opening the
// current account file, and the reader, the writer and the form they share.
#pragma once

#include <cstdint>
#include <string>

#include "account/account_form.h"
#include "account/account_names.h"
#include "account/account_reader.h"
#include "account/account_writer.h"
#include "account/entries.h"
#include "platform/text_channel.h"

extern TextChannel AccountFile;
extern TextChannel SecondFile;
extern int16_t& AccountOpenResult;  // a field of AccountState

// Protects the file when its last open failed for any reason but "no such file"; true
// when it did.
bool ProtectWhenUnreadable(const TextChannel& channel);

// For a reader from the command line: a share of the change lock, so that the files are
// all from before a change or all from after it. False, with the reason, while a change
// is being made for longer than a reader waits, or a change record is pending.
bool ShareWholeAccount(std::string& whyNot);
void UnshareWholeAccount();
