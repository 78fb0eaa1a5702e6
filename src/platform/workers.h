// Work shared out over the machine's cores, for the few steps that read or write a
// whole long account.
#pragma once

#include <cstddef>

// The cores counted for work: 0 for the machine's own; tests set more than a small
// machine has, so that work is shared out there too.
extern size_t WorkCores;

// How many workers a job of that many bytes is worth, given pieces of at least
// minimumPiece bytes: 1 when it is not worth sharing out.
size_t WorkersFor(size_t bytes, size_t minimumPiece);

// Runs work(0) to work(count - 1) at once, work(0) on the calling thread, and returns
// when all are done. Signals are only ever taken by the calling thread. A worker that
// cannot be started has its work done on the calling thread instead. Workers should
// not allocate: memory they need is best made before, on the calling thread.
void RunOnWorkers(size_t count, void (*work)(size_t index, void* context), void* context);

template <class Work>
void RunOnWorkers(size_t count, Work&& work) {
    RunOnWorkers(
        count, [](size_t index, void* context) { (*static_cast<Work*>(context))(index); },
        &work);
}

// Runs work(job, worker) for every job from 0 to jobs - 1 on that many workers at once,
// each taking the next job that no one has taken, so that jobs of unequal length keep
// every worker busy.
void ShareOutJobs(size_t jobs, size_t workers,
                  void (*work)(size_t job, size_t worker, void* context), void* context);

template <class Work>
void ShareOutJobs(size_t jobs, size_t workers, Work&& work) {
    ShareOutJobs(
        jobs, workers,
        [](size_t job, size_t worker, void* context) { (*static_cast<Work*>(context))(job, worker); },
        &work);
}
