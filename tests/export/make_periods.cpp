// Account files made by the program itself, for the tests that export several periods:
// for each period, entries typed on the adding screen, a balancing that leaves one of
// them uncleared, and the archive, on the clock of the days between; then a few more
// entries in the new account. The files are copied into the directory given.
//   make_periods DIR PERIODS [balanced]
// PERIODS is 1 to 3; with "balanced" the last period is balanced but not archived.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "operations/adding.h"
#include "operations/archiving.h"
#include "operations/balancing.h"
#include "platform/console.h"
#include "support/harness.h"

namespace {

struct Typed {
    const char* CheckNo;
    const char* Date;
    const char* Amount;
};

struct Step {
    int Year, Month, Day;  // the day the entries are typed and the account balanced
    std::vector<Typed> Entries;
    // From the head of the balancing list (the codes, then the checks by number) to the
    // entry tagged.
    int Downs;
    int ArchiveYear, ArchiveMonth, ArchiveDay;
};

// November's account is archived twice in December, so its second closing is NOV99-1;
// January's in February; the years cross 2000.
const Step Steps[] = {
    {1999,
     11,
     20,
     {{"BAL", "01NOV99", "1000"},
      {"101", "02NOV99", "25.50"},
      {"DEP", "05NOV99", "500"},
      {"102", "06NOV99", "40"},
      {"103", "18NOV99", "12.34"}},
     3,
     1999,
     12,
     3},
    {1999,
     12,
     10,
     {{"104", "08DEC99", "30"}, {"SC", "10DEC99", "3"}, {"DEP", "09DEC99", "200.05"}},
     4,
     1999,
     12,
     28},
    {2000,
     1,
     25,
     {{"105", "04JAN00", "99.99"}, {"XDEP", "05JAN00", "50"}, {"TELR", "20JAN00", "60"}},
     1,
     2000,
     2,
     2},
};
const std::vector<Typed> Afterwards = {{"106", "", "7.25"}, {"DEP", "", "10"}};

bool Fail(const char* what, const ScreenRun& run) {
    std::fprintf(stderr, "make_periods: %s\n%s\n", what, run.ScreenDump().c_str());
    return false;
}

bool Add(ScreenRun& run, const std::vector<Typed>& entries) {
    for (const Typed& entry : entries)
        run.Console.Line(entry.CheckNo).Line(entry.Date).Keys(std::string(entry.Amount) + "\r");
    run.Console.Line("QUIT");
    return run.Run(AddEntries) && run.Console.KeysLeft() == 0 ? true : Fail("adding stopped", run);
}

bool Balance(ScreenRun& run, int downs) {
    for (int i = 0; i < downs; ++i) run.Console.Extended(Scan::Down);
    run.Console.Extended(Scan::F9).Extended(Scan::F1);
    if (!run.Run(BalanceAccount) || run.Console.KeysLeft() != 0)
        return Fail("balancing stopped", run);
    // The tagged entry is what the next period carries; the carried balance stays.
    std::string uncleared = run.ReadFile("Tavol3.DAT");
    if (uncleared.empty()) return Fail("nothing left uncleared", run);
    if (uncleared.rfind("BAL\r\n", 0) == 0 || uncleared.find("\nBAL\r\n") != std::string::npos)
        return Fail("the carried balance was tagged", run);
    return true;
}

bool Archive(ScreenRun& run) {
    run.Console.Keys("x");
    if (!run.Run(ArchiveAccount) || run.Exists("Tavol3.DAT")) return Fail("archiving failed", run);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int periods = argc >= 3 ? std::atoi(argv[2]) : 0;
    bool balanced = argc >= 4 && std::string(argv[3]) == "balanced";
    if (periods < 1 || periods > 3) {
        std::fprintf(stderr, "usage: make_periods DIR PERIODS(1-3) [balanced]\n");
        return 2;
    }
    std::filesystem::path target = std::filesystem::absolute(argv[1]);
    ScreenRun run;
    for (int p = 0; p < periods; ++p) {
        const Step& step = Steps[p];
        run.SetClock(step.Year, step.Month, step.Day);
        if (!Add(run, step.Entries) || !Balance(run, step.Downs)) return 1;
        if (balanced && p == periods - 1) break;
        run.SetClock(step.ArchiveYear, step.ArchiveMonth, step.ArchiveDay);
        if (!Archive(run)) return 1;
        if (p == periods - 1 && !Add(run, Afterwards)) return 1;
    }
    for (const auto& file : std::filesystem::directory_iterator(run.Dir)) {
        if (file.path().extension() != ".DAT") continue;
        std::filesystem::copy_file(file.path(), target / file.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
        std::printf("%s\n", file.path().filename().c_str());
    }
    return 0;
}
