// The directory the program works in: every account file name is relative to it.
#pragma once

#include <string>

// Makes dir the current directory. False when it is missing, no directory or not
// usable, with the reason in whyNot ("does not exist", "is not a directory", ...).
bool ChangeDirectory(const std::string& dir, std::string& whyNot);
// The current directory's full name, empty when it cannot be told.
std::string CurrentDirectory();
// True when the running user may make and remove files in dir.
bool DirectoryWritable(const std::string& dir);
