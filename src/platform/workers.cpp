// Workers on their own threads, with every signal blocked in them.
#include "platform/workers.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// More than this gains little: the work is then mostly waiting on memory.
constexpr size_t MostWorkers = 12;
// Small stacks, which the thread library keeps for the next workers.
constexpr size_t WorkerStackBytes = 256 * 1024;

struct Worker {
    pthread_t Thread;
    bool Started = false;
    size_t Index;
    void (*Work)(size_t, void*);
    void* Context;
};

void* RunWorker(void* argument) {
    Worker* worker = static_cast<Worker*>(argument);
    worker->Work(worker->Index, worker->Context);
    return nullptr;
}
}  // namespace

size_t WorkCores = 0;

size_t WorkersFor(size_t bytes, size_t minimumPiece) {
    size_t cores = WorkCores != 0 ? WorkCores : std::thread::hardware_concurrency();
    if (cores == 0) cores = 1;
    size_t count = minimumPiece == 0 ? cores : bytes / minimumPiece;
    if (count > cores) count = cores;
    if (count > MostWorkers) count = MostWorkers;
    return count == 0 ? 1 : count;
}

void RunOnWorkers(size_t count, void (*work)(size_t index, void* context), void* context) {
    if (count == 0) return;
    std::vector<Worker> workers;
    try {
        workers.resize(count);
    } catch (const std::bad_alloc&) {
        workers.clear();
    }
    if (!workers.empty()) {
        // The handlers of the terminal and of the break key must run where the program
        // runs, so the workers are born with every signal blocked.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        pthread_attr_t attributes;
        bool sized = pthread_attr_init(&attributes) == 0;
        if (sized) pthread_attr_setstacksize(&attributes, WorkerStackBytes);
        for (size_t i = 1; i < count; ++i) {
            workers[i] = Worker{{}, false, i, work, context};
            workers[i].Started =
                pthread_create(&workers[i].Thread, sized ? &attributes : nullptr, RunWorker, &workers[i]) == 0;
        }
        if (sized) pthread_attr_destroy(&attributes);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    work(0, context);
    for (size_t i = 1; i < count; ++i) {
        if (i < workers.size() && workers[i].Started)
            pthread_join(workers[i].Thread, nullptr);
        else
            work(i, context);
    }
}

void ShareOutJobs(size_t jobs, size_t workers,
                  void (*work)(size_t job, size_t worker, void* context), void* context) {
    if (workers > jobs) workers = jobs;
    if (workers > MostWorkers) workers = MostWorkers;
    std::atomic<size_t> next{0};
    RunOnWorkers(workers, [&](size_t worker) {
        for (size_t job; (job = next.fetch_add(1, std::memory_order_relaxed)) < jobs;)
            work(job, worker, context);
    });
}
