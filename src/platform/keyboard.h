// The keyboard: keys one at a time and as a line, the lock flags, and the break key.
#pragma once

#include <cstdint>
#include <string>

// Line input: echoes printable keys, Backspace erases one, Esc all, Enter ends and moves
// to the next row; extended keys are ignored; at most 126 characters.
std::string ConsoleReadLine();

// Waits for a key; an extended key gives 0, then its scan code at the next call.
uint8_t NextKey();
// True when a key or a pending scan code waits; consumes nothing. On a terminal it waits
// on the input until the clock's next second, so a polling loop that redraws the clock
// wakes once a second and shows each second as it comes.
bool KeyWaiting();

// Keyboard shift and lock flags: 0x80 Insert, 0x40 Caps Lock, 0x20 Num Lock,
// 0x10 Scroll Lock, 0x01 to 0x08 the held Shift, Ctrl and Alt keys.
constexpr uint8_t CapsLockBit = 0x40;
constexpr uint8_t NumLockBit = 0x20;
// Kept by the platform; starts as the console finds the locks.
extern uint8_t KeyboardFlagsByte;
uint8_t ShiftFlags();
// Writing the byte sets the locks: with Caps Lock on, a-z reach the program as capitals.
void SetKeyboardFlagsByte(uint8_t flags);

// The break key (Ctrl-C): the next NextKey or ConsoleWrite echoes ^C and a line end and
// ends the program as SIGINT would (BreakExitCode), without the program's own shutdown.
void RequestBreak();
bool BreakRequested();
// Takes in the keys typed so far without waiting (they stay for NextKey), so that a
// wait on something other than the keyboard notices a break among them.
void NoticeBreakKey();
// Called by the services that notice a requested break.
[[noreturn]] void HonourBreak();
