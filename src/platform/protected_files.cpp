// The files of the run that no save, append or rename may touch.
#include "platform/protected_files.h"

#include <functional>
#include <map>
#include <string>

#include "platform/io_codes.h"

namespace {
struct Protection {
    IoCode Code = IoOk;
    int Detail = 0;
};
std::map<std::string, Protection, std::less<>> ProtectedFiles;
}  // namespace

void ProtectFile(std::string_view name, IoCode code, int detail) {
    Protection& protection = ProtectedFiles[std::string(name)];
    // Every caller gives a reason; a protection without one is still a refusal.
    protection.Code = code != IoOk ? code : IoAccessDenied;
    if (protection.Detail == 0) protection.Detail = detail;
}

IoCode FileProtection(std::string_view name) {
    auto found = ProtectedFiles.find(name);
    return found == ProtectedFiles.end() ? IoOk : found->second.Code;
}

int ProtectionDetail(std::string_view name) {
    auto found = ProtectedFiles.find(name);
    return found == ProtectedFiles.end() ? 0 : found->second.Detail;
}

void ForgetProtectedFiles() {
    ProtectedFiles.clear();
}
