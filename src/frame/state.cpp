// The run's shared state and the two keyboard modes, always derived from the flags
// saved at start so that a lock toggled during an operation is overridden.
#include "frame/state.h"

#include "platform/keyboard.h"

RunStateRecord RunState;

namespace {
constexpr uint8_t CursorMask = 0xD0;
}  // namespace

uint8_t TypingModeFlags() {
    return (RunState.SavedKeyboardFlags & 0xF0) | NumLockBit | CapsLockBit;
}

uint8_t CursorModeFlags() {
    return (RunState.SavedKeyboardFlags & 0xF0 & CursorMask) | CapsLockBit;
}

void EnterTypingMode() {
    SetKeyboardFlagsByte(TypingModeFlags());
}

void EnterCursorMode() {
    SetKeyboardFlagsByte(CursorModeFlags());
}
