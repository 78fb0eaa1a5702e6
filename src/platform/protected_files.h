// The files of the run that no save, append or rename may touch.
#pragma once

#include <string_view>

#include "platform/io_codes.h"

// A file that is there but could not be read: no save, append or rename may touch it for
// the rest of the run, or what is in it would be lost. code is the reason, for refusals;
// detail, the caller's own word on it (the first one given stays).
void ProtectFile(std::string_view name, IoCode code, int detail = 0);
// The reason a file is protected, or IoOk.
IoCode FileProtection(std::string_view name);
// The first detail given with its protection, or 0.
int ProtectionDetail(std::string_view name);
// A fresh run: nothing is protected.
void ForgetProtectedFiles();
