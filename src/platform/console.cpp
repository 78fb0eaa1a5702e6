// The console in use: the terminal in the program, a scripted one in the tests.
#include "platform/console.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/clocks.h"

namespace {
// Guards a program that never chose a console: it has no keys and no screen to end on.
class NoConsole : public Console {
  public:
    void Show(const ScreenModel&) override {}
    bool PollKey(KeyPress&, int waitMs) override {
        if (waitMs < 0) Exit(1);
        return false;
    }
    // A run without a console (the export, the matching) lives by the machine's clock.
    ClockReading ReadClock() override { return ReadWallClock(); }
    [[noreturn]] void Exit(int code) override {
        if (code == BreakExitCode) EndByInterrupt();
        std::exit(code);
    }
};

NoConsole Fallback;
Console* Active = nullptr;
}  // namespace

void UseConsole(Console* console) {
    Active = console;
}

Console& ActiveConsole() {
    return Active != nullptr ? *Active : Fallback;
}

void EndByInterrupt() {
    std::fflush(nullptr);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    sigaction(SIGINT, &action, nullptr);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    ::kill(::getpid(), SIGINT);
    // Delivered before kill returns; should it not be, the status says the same.
    _exit(BreakExitCode);
}
