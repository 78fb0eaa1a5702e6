// What the platform's own modules share with each other and the rest of the program
// does not use.
#pragma once

#include <string_view>

namespace PlatformShared {
// Text into the model (and through to the user's screen after HandBackScreen) even
// while an I/O error is pending: the break echo must be seen.
void WriteToScreen(std::string_view text);
// Milliseconds of a clock that only goes forward, for the deadlines of waits.
long long NowMs();
// Forgets the keys typed ahead, a pending scan code and a requested break.
void ResetKeyboard();
// The program is ending: a printer job still open is dropped, its command ended with
// everything it started.
void AbandonPrinterJob();
// The same from a signal handler: only kills the command's process group.
void KillPrinterCommandFromSignal();
}  // namespace PlatformShared
