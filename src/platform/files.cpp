// Plain questions and steps on files by name.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// Answers questions about names and removes files; FileExists follows symbolic links, so a
// dangling link does not exist for it.
bool FileExists(std::string_view name) {
    struct stat info {};
    return ::stat(std::string(name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool NameTaken(std::string_view name) {
    struct stat info {};
    // A failure other than ENOENT counts as taken.
    return ::lstat(std::string(name).c_str(), &info) == 0 || errno != ENOENT;
}

bool RemoveFile(std::string_view name) {
    return ::unlink(std::string(name).c_str()) == 0;
}
