// Where fault tests step in: each directory sync, and each step that changes what a crash
// would leave on disk. The program never sets them.
#pragma once

// For fault tests: asked before each directory sync; an errno fails the sync with it.
extern int (*SyncFaultHook)();
// For fault tests: called after each step that changes what a crash would leave on disk
// (a sync, a rename, a removal), with the step's name. The program never sets it.
extern void (*DiskStepHook)(const char* step);
// For fault tests: asked before each addition to an appended file is written; an errno
// fails the addition with it, as the write or the sync would have.
extern int (*AppendFaultHook)();
// Calls the hook when one is set.
void DiskStep(const char* step);
