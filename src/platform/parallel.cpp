#include "platform/parallel.h"

#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

size_t ParallelThreads() {
    // Beyond a few, the memory the step fills is what it waits for, not the cores.
    constexpr size_t Most = 8;
    // The cores this process may run on, which may be fewer than the machine's.
    cpu_set_t allowed;
    size_t cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? size_t(CPU_COUNT(&allowed))
                                                                     : std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores, 1, Most);
}

bool RunEach(size_t count, FunctionRef<void(size_t)> job) {
    std::atomic<size_t> next{0};
    std::atomic<bool> threw{false};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                job(i);
            } catch (...) {
                threw.store(true, std::memory_order_relaxed);
            }
        }
    };
    std::vector<std::thread> threads;
    size_t helpers = std::min(ParallelThreads(), count) - (count == 0 ? 0 : 1);
    if (helpers > 0) {
        // A signal is for the calling thread, whose handlers and waits expect it; only a
        // fault of the helper's own reaches it, so that the terminal is still put back.
        sigset_t all, before;
        sigfillset(&all);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&all, fault);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        try {
            threads.reserve(helpers);
            for (size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
        } catch (const std::exception&) {
            // Fewer threads than asked: those started, and this one, share the work.
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    work();
    for (std::thread& thread : threads) thread.join();
    return !threw.load();
}
