// A file read whole into memory, for the inputs that are parsed at once (a bank's
// statement file).
#pragma once

#include <cstddef>
#include <string>

// Not in the old numbering: a file larger than its reader takes.
constexpr int IoFileTooLarge = 171;

// Reads the regular file at path into text, never waiting on a FIFO or device. Returns an
// I/O result code (files.h): 0, IoFileNotFound, IoNotAFile, ..., or IoFileTooLarge when it
// holds more than limit bytes.
int ReadWholeFile(const std::string& path, size_t limit, std::string& text);
