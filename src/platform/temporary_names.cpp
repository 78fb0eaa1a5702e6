// The temporary files of saves.
#include "platform/temporary_names.h"

#include "platform/durable_steps.h"

namespace {
constexpr size_t TemporarySuffix = 6;  // what mkostemp puts in place of XXXXXX

// The temporary file beside a save's target: "." before the target's name, six random
// characters after it.
bool IsTemporaryName(std::string_view name) {
    if (name.size() < TemporarySuffix + 3 || name.front() != '.') return false;
    size_t dot = name.size() - TemporarySuffix - 1;
    if (name[dot] != '.') return false;
    for (char c : name.substr(dot + 1))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}
}  // namespace

std::string_view TemporaryNameBase(std::string_view name) {
    if (!IsTemporaryName(name)) return {};
    return name.substr(1, name.size() - TemporarySuffix - 2);
}

std::string TemporaryTemplateFor(const std::string& target) {
    std::string dir = DirectoryOf(target);
    return (dir == "." ? std::string() : dir + "/") + "." + BaseOf(target) + ".XXXXXX";
}
