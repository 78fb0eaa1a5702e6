// Where fault tests step in.
#include "platform/fault_hooks.h"

int (*SyncFaultHook)() = nullptr;

int (*AppendFaultHook)() = nullptr;

void (*DiskStepHook)(const char* step) = nullptr;

void DiskStep(const char* step) {
    if (DiskStepHook != nullptr) DiskStepHook(step);
}
