// Workers on their own threads, with every signal blocked in them.
#include "platform/workers.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>
#include <vector>

namespace {
// More than this gains little: the work is mostly waiting on memory.
constexpr size_t MostWorkers = 8;
}  // namespace

size_t WorkersFor(size_t bytes, size_t minimumPiece) {
    size_t cores = std::thread::hardware_concurrency();
    if (cores == 0) cores = 1;
    size_t count = minimumPiece == 0 ? cores : bytes / minimumPiece;
    if (count > cores) count = cores;
    if (count > MostWorkers) count = MostWorkers;
    return count == 0 ? 1 : count;
}

void RunOnWorkers(size_t count, void (*work)(size_t index, void* context), void* context) {
    if (count == 0) return;
    std::vector<std::thread> threads;
    try {
        threads.resize(count - 1);
    } catch (const std::bad_alloc&) {
        threads.clear();
    }
    if (!threads.empty()) {
        // The handlers of the terminal and of the break key must run where the program
        // runs, so the workers are born with every signal blocked.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        for (size_t i = 1; i < count; ++i) {
            try {
                threads[i - 1] = std::thread(work, i, context);
            } catch (const std::exception&) {
                // Left unstarted: done below on this thread.
            }
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    work(0, context);
    for (size_t i = 1; i < count; ++i) {
        if (i - 1 < threads.size() && threads[i - 1].joinable())
            threads[i - 1].join();
        else
            work(i, context);
    }
}
