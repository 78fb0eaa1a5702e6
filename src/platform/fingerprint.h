// What a file held at a moment: its size and a checksum of its bytes, so that a later
// reader can tell whether it is still the same file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io_codes.h"

struct FileFingerprint {
    bool Exists = false;  // false: there was no such file (size and sum are 0)
    uint64_t Size = 0;
    uint64_t Sum = 0;
};

// A checksum of bytes, quick enough for a file of millions of entries.
uint64_t Checksum(std::string_view bytes);

// The fingerprint of a regular file, read through symbolic links unless followLinks is
// false (a link is then "not a regular file"). IoOk, or the code of what kept it from being
// read ("no such file" gives IoOk with Exists false).
IoCode FingerprintFile(const std::string& name, FileFingerprint& print, bool followLinks = true);
