// Owners of files, by the effective user id and the password database.
#include "platform/file_owner.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

bool OwnedByRunningUser(uint32_t owner) {
    // Root is no exception: what another user wrote is theirs to carry out.
    return owner == uint32_t(::geteuid());
}

std::string OwnerName(uint32_t owner) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid_t(owner), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_name != nullptr && found->pw_name[0] != '\0')
        return found->pw_name;
    return "user " + std::to_string(owner);
}
