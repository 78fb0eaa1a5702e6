// The small state of the run that several operations share, and the two keyboard modes.
#pragma once

#include <cstdint>
#include <string>

// The run's state that several screens share; a fresh run starts from a fresh record.
struct RunStateRecord {
    uint8_t LastKey = '0';  // the last key read; '0' stands for no key
    bool QuitConfirmed = false;
    bool AccountBalanced = false;
    uint8_t SavedKeyboardFlags = 0;
    // Where a relative name typed in a field is taken from: the directory the program was
    // started in, as the command line takes names (empty: the current directory).
    std::string TypedNamesFrom;
    // The file --statement names: balancing reads it at once, as if F3 had been answered.
    std::string StatementFileAtStart;
    // Set by --register: the program starts on the register, then the menu.
    bool RegisterAtStart = false;
};
extern RunStateRecord RunState;

// Caps Lock on, Num Lock on; Insert and Scroll Lock as at start.
uint8_t TypingModeFlags();
// Caps Lock on, Num Lock off (the keypad gives cursor keys).
uint8_t CursorModeFlags();
void EnterTypingMode();
void EnterCursorMode();
