// A file read whole into memory, for the inputs that are parsed at once (a bank's
// statement file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/io_codes.h"

// Reads the regular file at path into text, never waiting on a FIFO or device, and with
// followLinks false taking a symbolic link for "not a regular file". Returns an I/O result
// code: IoOk, IoFileNotFound, IoNotAFile, ..., or IoFileTooLarge when it holds
// more than limit bytes, which is then told without reading it.
// owner, when given, gets the user id of the file read.
IoCode ReadWholeFile(const std::string& path, size_t limit, std::string& text,
                     bool followLinks = true, uint32_t* owner = nullptr);
