// Parts of one step on threads of their own.
#include "platform/threads.h"

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <vector>

unsigned UsefulParts(unsigned limit) {
    unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) cores = 1;
    return cores < limit ? cores : limit > 0 ? limit : 1;
}

void RunInParts(unsigned parts, void (*part)(void* context, unsigned index), void* context) {
    if (parts == 0) return;
    // A new thread starts with its maker's signal mask: every signal is blocked while the
    // threads are made, then unblocked again here only.
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    std::vector<std::thread> threads;
    unsigned made = 1;
    try {
        threads.reserve(parts - 1);
        for (; made < parts; ++made) threads.emplace_back(part, context, made);
    } catch (...) {
        // No thread for this part or the ones after it: they run here.
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    part(context, 0);
    for (unsigned i = made; i < parts; ++i) part(context, i);
    for (std::thread& thread : threads) thread.join();
}
