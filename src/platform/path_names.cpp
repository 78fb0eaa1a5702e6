// Names of files anywhere: the home directory and a directory's contents.
#include "platform/path_names.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
// An empty user means the one running the program; an empty result means no home was found, and
// ExpandHome then leaves the path as typed.
std::string HomeOf(const std::string& user) {
    if (user.empty()) {
        const char* home = std::getenv("HOME");
        if (home != nullptr && *home != '\0') return home;
    }
    std::vector<char> buffer(16384);
    // The strings of entry lie in buffer, so the result is copied out before buffer goes.
    passwd entry{};
    passwd* found = nullptr;
    int failed = user.empty()
                     ? ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)
                     : ::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
    // An unknown user can give code 0 with found still null, so both are tested.
    if (failed != 0 || found == nullptr || found->pw_dir == nullptr) return {};
    return found->pw_dir;
}
}  // namespace

std::string ExpandHome(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    size_t slash = path.find('/');
    // For "~ann/x" slash is 4 and user is "ann"; for "~/x" slash is 1 and user is empty.
    std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string home = HomeOf(user);
    if (home.empty()) return path;
    return slash == std::string::npos ? home : home + path.substr(slash);
}

bool ListDirectory(const std::string& directory, std::vector<DirectoryItem>& items) {
    items.clear();
    std::string base = directory.empty() ? std::string(".") : directory;
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) return false;
    int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        DirectoryItem item;
        item.Name = name;
        struct stat info {};
        // Looked up relative to the open directory, following links; a dangling link fails here
        // and stays listed with both flags false and Modified 0.
        if (::fstatat(fd, name.c_str(), &info, 0) == 0) {
            item.IsDirectory = S_ISDIR(info.st_mode);
            item.IsRegular = S_ISREG(info.st_mode);
            item.Modified = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        }
        items.push_back(std::move(item));
    }
    ::closedir(dir);
    // readdir promises no order; this one is by byte value, so "Z" comes before "a".
    std::sort(items.begin(), items.end(),
              [](const DirectoryItem& a, const DirectoryItem& b) { return a.Name < b.Name; });
    return true;
}
