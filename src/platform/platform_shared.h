// What the platform's own modules share with each other and the rest of the program
// does not use.
#pragma once

#include <string_view>

namespace PlatformShared {
// Text into the model (and through to the user's screen after HandBackScreen) even
// while an I/O error is pending: the break echo must be seen.
void WriteToScreen(std::string_view text);
// Forgets the lookahead key, a pending scan code and a requested break.
void ResetKeyboard();
}  // namespace PlatformShared
