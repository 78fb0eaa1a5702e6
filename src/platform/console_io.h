// The console as the program uses it: text on the screen and keys from the keyboard,
// with the break key honoured at each, and the start of the services. It stands above
// the screen model, the keyboard and the printer, which never call back into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Starts the services on the active console: whole screen window, CurrentAttr the
// attribute under the cursor less blink, the keyboard's locks as the console finds them.
// The console must have been chosen first (UseConsole, console.h).
void InitScreenServices();
// Text output at the cursor in CurrentAttr (WriteScreenText, screen.h). Does nothing
// while an I/O error is pending.
void ConsoleWrite(std::string_view text);
// ConsoleWrite of the text, then CR LF.
void ConsoleWriteLine(std::string_view text = {});
// Waits for a key; an extended key gives 0, then its scan code at the next call.
uint8_t NextKey();
// Line input: echoes printable keys, Backspace erases one, Esc all, Enter ends and moves
// to the next row; extended keys are ignored; at most 126 characters.
std::string ConsoleReadLine();
// Echoes ^C and a line end, drops a printer job still open, and ends the program as
// SIGINT would (BreakExitCode), without the program's own shutdown.
[[noreturn]] void HonourBreak();
