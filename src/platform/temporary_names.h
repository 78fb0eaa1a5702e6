// The temporary files of saves: their names beside the files they replace.
#pragma once

#include <string>
#include <string_view>

// The name of the file that a temporary name in the same directory stands for (the
// temporary file beside a save's target is "." before the target's name and six random
// characters after it); empty for a name that is no temporary one.
std::string_view TemporaryNameBase(std::string_view name);
// The template for mkostemp of a save's temporary file beside target.
std::string TemporaryTemplateFor(const std::string& target);
