// The temporary files of saves: their names beside the files they replace.
#pragma once

#include <string>
#include <string_view>

// The temporary file beside a save's target: "." before the target's name, six random
// characters after it. True when a name in the account directory has that form.
bool IsTemporaryName(std::string_view name);
// The name of the file that a temporary name in the same directory stands for; empty for a
// name that is no temporary one.
std::string_view TemporaryNameBase(std::string_view name);
// The template for mkostemp of a save's temporary file beside target.
std::string TemporaryTemplateFor(const std::string& target);
