// The steps that make a save last: whole writes, directory syncs, renames that never
// replace, and the file a save through links replaces.
#pragma once

#include <cstddef>
#include <string>

#include "platform/io_codes.h"

// The file that a save of name replaces: a symbolic link followed to the end of its chain
// (a dangling link gives the path it names); empty for a loop of links.
std::string SaveTarget(const std::string& name);
// Syncs a directory, so that renames and removals in it last: IoOk, or the code of the
// failure.
IoCode SyncDirectory(const std::string& dir);
// The name part of a path: what follows its last slash.
std::string BaseOf(const std::string& name);
// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string& name);
// Renames without ever replacing an existing file; 0 or the errno.
int RenameNoReplace(const char* from, const char* to);
// Writes all of it, through interruptions and short writes; false with errno set.
bool WriteAll(int fd, const char* data, size_t size);
