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

struct XXH3_state_s;

// The same checksum of bytes given a piece at a time, with their count: a reading of a
// whole file gives its fingerprint without a second reading.
class RunningChecksum {
  public:
    RunningChecksum();
    ~RunningChecksum();
    RunningChecksum(const RunningChecksum&) = delete;
    RunningChecksum& operator=(const RunningChecksum&) = delete;
    // False when there was no memory for it: Add then does nothing.
    explicit operator bool() const { return State != nullptr; }
    void Add(std::string_view bytes);
    // Starts again, as for other bytes.
    void Reset();
    uint64_t Size() const { return Count; }
    uint64_t Sum() const;

  private:
    XXH3_state_s* State;
    uint64_t Count = 0;
};

// The fingerprint of a regular file, read through symbolic links unless followLinks is
// false (a link is then "not a regular file"). IoOk, or the code of what kept it from being
// read ("no such file" gives IoOk with Exists false).
IoCode FingerprintFile(const std::string& name, FileFingerprint& print, bool followLinks = true);
