// Work shared among the machine's cores, for a step over a long file that one core would
// make the person wait for.
#pragma once

#include <cstddef>

#include "platform/function_ref.h"

// How many threads a job of many parts is shared among: the cores the process may run on,
// a few at most.
size_t ParallelThreads();
// job(i) for every i below count, on up to ParallelThreads() threads, the calling one among
// them, returning when every one has run. The other threads take no signals but their own
// faults. A thread the system refuses leaves its share to the others. False when a job
// threw (the rest still run).
bool RunEach(size_t count, FunctionRef<void(size_t)> job);
