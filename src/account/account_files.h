// The account files: their names, the two file channels, the result of opening the
// current account file, and the reader, the writer and the form they share.
#pragma once

#include <cstdint>

#include "account/account_form.h"
#include "account/account_names.h"
#include "account/account_reader.h"
#include "account/account_writer.h"
#include "account/entries.h"
#include "platform/files.h"

extern TextChannel AccountFile;
extern TextChannel SecondFile;
extern int16_t AccountOpenResult;

// Protects the file when its last open failed for any reason but "no such file"; true
// when it did.
bool ProtectWhenUnreadable(const TextChannel& channel);
