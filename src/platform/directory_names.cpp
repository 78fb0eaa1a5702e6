// The names in the current directory.
#include "platform/directory_names.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Collects the whole directory before sorting, since readdir promises no order. After a failed
// read, names keeps the unsorted part read so far.
bool CurrentDirectoryNames(std::vector<std::string>& names, std::string& whyNot) {
    names.clear();
    DIR* dir = ::opendir(".");
    if (dir == nullptr) {
        whyNot = std::strerror(errno);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
        // readdir returns null at the end and on failure alike; only an errno cleared before the
        // call tells them apart.
        errno = 0;
    }
    int failed = errno;
    ::closedir(dir);
    if (failed != 0) {
        whyNot = std::strerror(failed);
        return false;
    }
    std::sort(names.begin(), names.end());
    return true;
}
