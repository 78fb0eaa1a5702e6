// The files of the run that no save, append or rename may touch.
#include "platform/protected_files.h"

#include <functional>
#include <map>
#include <string>

#include "platform/io_codes.h"

namespace {
std::map<std::string, int, std::less<>> ProtectedFiles;
}  // namespace

void ProtectFile(std::string_view name, int code) {
    ProtectedFiles.insert_or_assign(std::string(name), code != 0 ? code : IoAccessDenied);
}

int FileProtection(std::string_view name) {
    auto found = ProtectedFiles.find(name);
    return found == ProtectedFiles.end() ? 0 : found->second;
}

void ForgetProtectedFiles() {
    ProtectedFiles.clear();
}
