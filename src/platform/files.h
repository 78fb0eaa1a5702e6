// Plain questions and steps on files by name in the current directory.
#pragma once

#include <string_view>

// True when a file of that name exists in the current directory.
bool FileExists(std::string_view name);
// True when anything at all has that name, a link that leads nowhere included.
bool NameTaken(std::string_view name);
// Removes a file; false when it failed.
bool RemoveFile(std::string_view name);
