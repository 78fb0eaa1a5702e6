// How fast the platform saves and reads large account files and draws text on the
// screen model.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/console.h"
#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/screen.h"
#include "platform/text_channel.h"

namespace {

// A console that shows nothing and never has a key: only the model's own cost counts.
class QuietConsole : public Console {
public:
    void Show(const ScreenModel&) override {}
    bool PollKey(KeyPress&, int) override { return false; }
    ClockReading ReadClock() override { return ClockReading{}; }
    [[noreturn]] void Exit(int code) override { std::exit(code); }
};

// Moves the process into a new temporary directory for one benchmark, so that the relative file
// names land there. Original is set by its initializer before the constructor changes directory;
// read any later, it would lead back into the directory being removed.
struct BenchDir {
    std::filesystem::path Original = std::filesystem::current_path();
    std::filesystem::path Path;
    BenchDir() {
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string, and
        // Path is taken from it only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tavolin-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        Path = pattern;
        std::filesystem::current_path(Path);
    }
    ~BenchDir() {
        // Leaves the directory before removing it; the error_code overload keeps a failed removal
        // from throwing out of the destructor.
        std::filesystem::current_path(Original);
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

// Three lines make one entry, so a count of 1,000,000 writes 3,000,000 lines. A failed close ends
// the run instead of giving a figure for an unfinished file.
void SaveEntries(int64_t count) {
    TextChannel channel;
    channel.Bind("Tavol1.DAT");
    channel.Create();
    for (int64_t i = 0; i < count; ++i) {
        channel.WriteLine("101");
        channel.WriteLine("142750");
        channel.WriteLine("-2.5500000000E+01");
    }
    if (channel.Close() != 0) std::abort();
}

void BM_SaveAccount(benchmark::State& state) {
    QuietConsole console;
    UseConsole(&console);
    InitScreenServices();
    BenchDir dir;
    for (auto _ : state) SaveEntries(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Withdraws the console before the local it points to is destroyed.
    UseConsole(nullptr);
}
BENCHMARK(BM_SaveAccount)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadAccount(benchmark::State& state) {
    QuietConsole console;
    UseConsole(&console);
    InitScreenServices();
    BenchDir dir;
    SaveEntries(state.range(0));
    for (auto _ : state) {
        TextChannel channel;
        channel.Bind("Tavol1.DAT");
        channel.OpenRead();
        if (IoResult() != 0) std::abort();
        int64_t lines = 0;
        while (channel.ReadMore()) {
        }
        // Counting the line ends touches each buffered byte, and DoNotOptimize keeps the count
        // from being dropped as unused.
        for (char c : channel.Buffered()) lines += c == '\n';
        benchmark::DoNotOptimize(lines);
        channel.Close();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    UseConsole(nullptr);
}
BENCHMARK(BM_ReadAccount)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FullScreenOfText(benchmark::State& state) {
    QuietConsole console;
    UseConsole(&console);
    InitScreenServices();
    const std::string line(78, 'x');
    // Columns 2 to 79 are 78 wide and rows 2 to 21 are 20 high, matching the line's length and the
    // loop's rows.
    SetTextWindow(2, 2, 79, 21);
    for (auto _ : state)
        for (int row = 0; row < 20; ++row) ConsoleWriteLine(line);
    state.SetBytesProcessed(state.iterations() * 20 * 80);
    UseConsole(nullptr);
}
BENCHMARK(BM_FullScreenOfText);

}  // namespace
