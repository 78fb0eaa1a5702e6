// The scripted run of the program or of one operation, in a fresh temporary directory.
#include "support/harness.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>

#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "account/account_files.h"
#include "account/entries.h"
#include "account/typed_record.h"
#include "frame/frame.h"
#include "frame/state.h"
#include "operations/balancing.h"
#include "operations/account_snapshot.h"
#include "operations/totals.h"
#include "platform/change_record.h"
#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/machine.h"
#include "platform/printer.h"
#include "platform/protected_files.h"
#include "platform/screen.h"
#include "shell/main_menu.h"

namespace {
// A routine stopped inside holds its list, and maybe an entry being typed that is not
// linked in yet.
void ReleaseHeldEntries() {
    // An entry outside the list has to be deleted on its own, because releasing the list cannot
    // reach it, while deleting a linked one here would free it twice. No current entry counts as
    // linked, and the walk stops at the first match.
    bool currentLinked = CurrentEntry == nullptr;
    for (CheckEntry* e = EntryListHead; e != nullptr && !currentLinked; e = e->Next)
        currentLinked = e == CurrentEntry;
    if (!currentLinked) delete CurrentEntry;
    ReleaseEntries(EntryListHead);
    // Both pointers are cleared so that the next run in this process does not walk or delete
    // entries already released.
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    // As a kill would leave it: the record stays on disk.
    ForgetTypedRecord();
}
}  // namespace

ScreenRun::ScreenRun() {
    // Kept before the directory changes, since the destructor goes back to it.
    OriginalDirectory = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "tavolin-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and the
    // pointer it returns points into that buffer.
    char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    Dir = made;
    std::filesystem::current_path(Dir);

    // The clock is set and stopped before the console is put in use, so the services started below
    // find the fixed time.
    SetClock(1990, 11, 5);
    Console.StepHundredths = 0;
    UseConsole(&Console);
    Screen = ScreenModel{};
    InitScreenServices();
    // Called only to clear a pending I/O code; the result is not wanted.
    IoResult();
    RunState = RunStateRecord{};
    StatementState = StatementStateRecord{};
    TodayText = TodayTexts{};
    ActivityTotals = ActivityTotalsRecord{};
    AccountState = AccountStateRecord{};
    ForgetProtectedFiles();
    ForgetTypedRecord();
    ForgetSnapshot();
    SetPrinterDestination("printer.out");
}

ScreenRun::~ScreenRun() {
    // A report stopped inside by the end of its script still has the printer open.
    ClosePrinterStream();
    SetPrinterDestination("");
    IoResult();
    // The process leaves the directory before it is removed. The error code overload keeps a
    // failed removal from throwing out of the destructor.
    std::filesystem::current_path(OriginalDirectory);
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
}

void ScreenRun::SetClock(int year, int month, int day, int hour, int minute, int second) {
    Console.Clock.Year = year;
    Console.Clock.Month = month;
    Console.Clock.Day = day;
    // Derived from the date, so a test cannot set a weekday that contradicts it.
    Console.Clock.Weekday = WeekdayOf(DayNumberFromDate(int16_t(day), int16_t(month), int16_t(year)));
    Console.Clock.Hour = hour;
    Console.Clock.Minute = minute;
    Console.Clock.Second = second;
    Console.Clock.Hundredths = 0;
}

// The scripted console reports both an exit and a lack of keys by throwing, so the exit code
// usually comes from the exception; a plain return passes through as it is.
int ScreenRun::RunProgram() {
    try {
        return RunTavolin();
    } catch (const ScriptEnded& ended) {
        ReleaseHeldEntries();
        return ended.ExitCode;
    }
}

bool ScreenRun::Run(const std::function<void()>& routine) {
    // The status line is drawn inside the routine given to RunBare, so a script that ends there is
    // caught too.
    return RunBare([&] {
        DrawStatusLine();
        routine();
    });
}

// Only ScriptEnded is turned into false, whether keys ran out or the routine asked to exit; other
// exceptions reach the test.
bool ScreenRun::RunBare(const std::function<void()>& routine) {
    try {
        routine();
        return true;
    } catch (const ScriptEnded&) {
        // The routine stopped inside; the list it loaded is still held.
        ReleaseHeldEntries();
        return false;
    }
}

std::string ScreenRun::Row(int row) const { return ScreenRowText(Screen, row); }

std::string ScreenRun::Text(int column, int row, int length) const {
    // Columns count from 1 and string offsets from 0: Text(3, 1, 5) takes offsets 2 to 6 of the
    // first row.
    return Row(row).substr(size_t(column - 1), size_t(length));
}

uint8_t ScreenRun::Char(int column, int row) const { return Screen.Cells[row - 1][column - 1].Char; }

uint8_t ScreenRun::Attr(int column, int row) const { return Screen.Cells[row - 1][column - 1].Attr; }

std::string ScreenRun::ScreenDump() const { return ScreenText(Screen); }

void ScreenRun::WriteFile(const std::string& name, const std::string& bytes) const {
    // The name is relative to the current directory, which the constructor made the run's own.
    // Binary mode keeps CR LF as given.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ScreenRun::ReadFile(const std::string& name) const {
    // A file that cannot be opened reads as an empty string; Exists tells it from an empty file.
    std::ifstream in(name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool ScreenRun::Exists(const std::string& name) const { return std::filesystem::exists(name); }

std::vector<std::string> ScreenRun::Leftovers() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(Dir)) {
        std::string name = item.path().filename().string();
        if (name.front() == '.' || name == ChangeRecordName || name == TypedRecordName)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void LimitFileSize(unsigned long bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit changes; the hard limit goes back as getrlimit gave it.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

std::string Trim(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

DayNumber Day(int day, int month, int year) {
    return DayNumberFromDate(int16_t(day), int16_t(month), int16_t(year));
}

std::string LongAccountBytes(size_t count, DayNumber day, unsigned seed) {
    static const char* const codes[] = {"DEP", "XDEP", "BAL", "SC", "TELR", "dep"};
    // The generator is seeded by the caller, so the same arguments give the same bytes. Adding or
    // reordering draws below changes the account for every seed.
    std::mt19937 rng(seed);
    std::string bytes;
    for (size_t i = 0; i < count; ++i) {
        bool code = rng() % 4 == 0;
        std::string checkNo = code ? codes[rng() % 6] : std::to_string(rng() % 100000);
        // Thirds of a cent and more: sums that come out different in another order.
        double amount = double(int(rng() % 2000001) - 1000000) / 300.0;
        // The draw is 0 to 509, so dates run from day - 500 to day + 9.
        bytes += EntryLines(checkNo, day - 500 + DayNumber(rng() % 510), amount);
    }
    return bytes;
}

std::string EntryLines(const std::string& checkNo, DayNumber date, double amount) {
    return checkNo + "\r\n" + std::to_string(date) + "\r\n" + AmountFileText(amount) + "\r\n";
}

std::string AccountBytes(const Items& list) {
    std::string bytes;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        bytes += EntryLines(it->CheckNo, it->Date, it->Amount);
    return bytes;
}

int Reap(pid_t child) {
    int status = 0;
    // A signal handled while waiting interrupts waitpid without the child having ended, so the
    // wait is repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit status is at most 255, so the two ranges never meet: SIGKILL, signal 9, gives 1009.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Each cell gives two bytes, character then attribute, so a row takes 160 bytes and a differing
// index leads back to its cell.
std::vector<uint8_t> Cells(const ScreenRun& run, int firstRow, int lastRow) {
    std::vector<uint8_t> cells;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = 1; column <= 80; ++column) {
            cells.push_back(run.Char(column, row));
            cells.push_back(run.Attr(column, row));
        }
    return cells;
}

bool BecomeNobody() {
    const passwd* nobody = getpwnam("nobody");
    // The order matters: groups and group id can be changed only while still root, so the user id
    // goes last. The first failure stops the chain.
    return nobody != nullptr && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 &&
           setuid(nobody->pw_uid) == 0 && geteuid() == nobody->pw_uid;
}

ExportRun RunExport(ExportFormat format, const std::vector<std::string>& names) {
    ExportRun run;
    std::FILE* out = std::tmpfile();
    run.Ok = ExportAccount(format, names, out, run.Notes, run.WhyNot);
    // The export leaves the position at the end of what it wrote; rewinding also allows the change
    // from writing to reading.
    std::rewind(out);
    char chunk[4096];
    // Appending by count keeps zero bytes in the output.
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
        run.Output.append(chunk, got);
    std::fclose(out);
    return run;
}
