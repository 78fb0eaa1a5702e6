// The small state of the run that several operations share, and the two keyboard modes.
#pragma once

#include <cstdint>

extern uint8_t LastKey;  // the last key read; '0' stands for no key
extern bool QuitConfirmed;
extern bool AccountBalanced;
extern uint8_t SavedKeyboardFlags;

// Caps Lock on, Num Lock on; Insert and Scroll Lock as at start.
uint8_t TypingModeFlags();
// Caps Lock on, Num Lock off (the keypad gives cursor keys).
uint8_t CursorModeFlags();
void EnterTypingMode();
void EnterCursorMode();
