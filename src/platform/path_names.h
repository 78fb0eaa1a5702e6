// Names of files anywhere, as a person types them: the home directory's "~", and what a
// directory holds, for completing a name and for finding the newest file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "~" and "~/..." as the user's home directory (HOME, else the password file), "~name/..."
// as that user's; any other path, or a user who is not known, unchanged.
std::string ExpandHome(const std::string& path);

struct DirectoryItem {
    std::string Name;
    bool IsDirectory = false;  // a symbolic link counts as what it points to
    bool IsRegular = false;
    int64_t Modified = 0;  // nanoseconds since the epoch
};
// What the directory holds, sorted by name, without "." and ".."; false when it cannot
// be read. An empty name is the current directory.
bool ListDirectory(const std::string& directory, std::vector<DirectoryItem>& items);
