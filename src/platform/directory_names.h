// The names in the current directory, for the steps that look for files by the form of
// their names (the archives of the period before).
#pragma once

#include <string>
#include <vector>

// The names of the current directory's entries, sorted, without "." and "..". False,
// with the reason, when the directory cannot be read.
bool CurrentDirectoryNames(std::vector<std::string>& names, std::string& whyNot);
