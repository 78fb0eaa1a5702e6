// The keyboard: keys with a pending scan code and the keys typed ahead, the lock flags,
// and the break key's flag. It ends nothing itself: console_io honours a break.
#pragma once

#include <cstdint>

// Waits for a key into code (an extended key gives 0, then its scan code at the next
// call); false, with nothing taken, once a break is requested.
bool NextKeyOrBreak(uint8_t& code);
// True when a key or a pending scan code waits; consumes nothing. On a terminal it waits
// on the input until the clock's next second, so a polling loop that redraws the clock
// wakes once a second and shows each second as it comes.
bool KeyWaiting();
// Forgets the keys typed ahead, a pending scan code and a requested break.
void ResetKeyboard();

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
// The break has been honoured.
void ForgetBreak();
// Takes in the keys typed so far without waiting (they stay for NextKey), so that a
// wait on something other than the keyboard notices a break among them.
void NoticeBreakKey();
