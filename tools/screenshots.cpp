// Writes pictures of the program's real screens for the README: the program runs on the
// scripted console with a small sample account, and the screen it waits on is drawn.
// Usage: tavolin_screenshots [directory]
//   (writes menu.svg, listing.svg, balancing.svg, register.svg)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <system_error>

#include "account/account_files.h"
#include "account/check_sort.h"
#include "account/entries.h"
#include "account/entry_texts.h"
#include "account/typed_record.h"
#include "frame/frame.h"
#include "frame/state.h"
#include "operations/account_snapshot.h"
#include "operations/balancing.h"
#include "operations/totals.h"
#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/machine.h"
#include "platform/printer.h"
#include "platform/protected_files.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
#include "screen_svg.h"
#include "scripted_console.h"
#include "shell/main_menu.h"
#include "support/calendar.h"

namespace fs = std::filesystem;

namespace {
struct Picture {
    const char* File;
    const char* Title;
    std::function<void(ScriptedConsole&)> Keys;  // to the screen of the picture
    const char* Shows;  // a text the screen must hold, so a changed screen is noticed
    std::string Leave;  // from that screen back to the menu
};

constexpr char Esc = 27, Enter = 13;

const Picture Pictures[] = {
    {"menu.svg", "Tavolin: the main menu with the summary bar", [](ScriptedConsole&) {},
     "SELECT OPTION", ""},
    {"listing.svg", "Tavolin: the activity listing and its total",
     [](ScriptedConsole& keys) { keys.Keys("1"); }, "TOTAL >>", std::string(1, Enter)},
    {"balancing.svg", "Tavolin: balancing, with one entry tagged as not cleared",
     [](ScriptedConsole& keys) {
         keys.Keys("5");
         for (int i = 0; i < 4; ++i) keys.Extended(Scan::Down);
         keys.Extended(Scan::F9);
         for (int i = 0; i < 2; ++i) keys.Extended(Scan::Down);
     },
     "E N D", std::string(1, Esc)},
    {"register.svg", "Tavolin: the register, every entry with its text and the running balance",
     [](ScriptedConsole& keys) {
         keys.Keys("8");
         for (int i = 0; i < 3; ++i) keys.Extended(Scan::Up);
     },
     "R E G I S T E R", std::string(1, Esc)},
};

// The scripted console that takes the picture once the script has brought the program to
// its screen and the program waits there, then lets it leave and quit as a user would, so
// that the run ends through the program's own shutdown.
class PictureConsole : public ScriptedConsole {
  public:
    explicit PictureConsole(const std::string& leave) : LeaveKeys(leave) {}
    bool Taken = false;
    ScreenModel Picture;

    bool PollKey(KeyPress& key, int waitMs) override {
        // A busy poll loop asks a few times before it counts as waiting.
        if (!Taken && KeysLeft() == 0 && (waitMs < 0 || ++EmptyPolls >= 10)) {
            Picture = Screen;
            Taken = true;
            Keys(LeaveKeys).Keys("7Y");
        }
        if (!Taken && KeysLeft() == 0) return false;
        return ScriptedConsole::PollKey(key, waitMs);
    }

  private:
    std::string LeaveKeys;
    int EmptyPolls = 0;
};

// A fresh directory made current for one run, and removed after it.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        Original = fs::current_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100 && Path.empty(); ++attempt) {
            fs::path candidate =
                fs::temp_directory_path() / ("tavolin-pictures-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error)) Path = candidate;
        }
        if (!Path.empty()) fs::current_path(Path);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        fs::current_path(Original, ignored);
        if (!Path.empty()) fs::remove_all(Path, ignored);
    }
    bool Made() const { return !Path.empty(); }

  private:
    fs::path Original;
    fs::path Path;
};

struct Sample {
    const char* CheckNo;
    int Day;
    double Amount;  // signed as the account keeps it
    const char* Text;
};

// Entered in this order in early November 1990, then sorted and saved as adding does.
const Sample SampleAccount[] = {
    {"BAL", 1, 1250.00, "Carried from October"},
    {"101", 1, -45.67, "Corner Grocery"},
    {"102", 2, -312.40, "Rent, November"},
    {"DEP", 2, 850.00, "ACME PAYROLL"},
    {"103", 3, -89.95, "City Power & Light"},
    {"SC", 3, -4.50, "SERVICE CHARGE"},
    {"TELR", 4, -60.00, "Cash, Main St."},
    {"104", 5, -23.18, "Caf\xC3\xA9 Zo\xC3\xAB, lunch"},
};

bool WriteSampleAccount() {
    for (const Sample& sample : SampleAccount) {
        CheckEntry* entry = NewEntry();
        entry->CheckNo = sample.CheckNo;
        entry->Date = DayNumberFromDate(int16_t(sample.Day), 11, 1990);
        entry->Amount = sample.Amount;
        PushEntry(entry);
    }
    SortEntriesByCheckNumber(EntryListHead);
    AccountFile.Bind(CurrentAccountName);
    AccountFile.Create();
    SaveEntries(EntryListHead);
    bool saved = AccountFile.Close() == IoOk;
    // The texts beside it, as the register keeps them.
    EntryTextsFile texts;
    for (const Sample& sample : SampleAccount) {
        CheckEntry entry;
        entry.CheckNo = sample.CheckNo;
        entry.Date = DayNumberFromDate(int16_t(sample.Day), 11, 1990);
        entry.Amount = sample.Amount;
        texts.Lines.push_back({ContentKey(entry), sample.Text});
    }
    TextChannel textsFile;
    textsFile.Bind(TextsNameFor(CurrentAccountName));
    textsFile.Create();
    textsFile.Write(FormatEntryTexts(texts));
    if (textsFile.Close() != IoOk) saved = false;
    ReleaseEntries(EntryListHead);
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    return saved;
}

// Each run starts from the state a fresh program has.
void ResetRun(ScriptedConsole& console) {
    console.Clock = ClockReading{};  // Monday 5 November 1990, 10:32:05
    console.StepHundredths = 0;      // the clock stands still, so pictures do not change
    UseConsole(&console);
    Screen = ScreenModel{};
    InitScreenServices();
    IoResult();
    RunState = RunStateRecord{};
    StatementState = StatementStateRecord{};
    TodayText = TodayTexts{};
    ActivityTotals = ActivityTotalsRecord{};
    AccountState = AccountStateRecord{};
    // What an earlier picture's run found of its files is another directory's.
    ForgetProtectedFiles();
    ForgetTypedRecord();
    ForgetSnapshot();
    ClosePrinterStream();
    SetPrinterDestination("printer.out");
}

// After a run stopped inside a screen: its list, and an entry being typed that is not
// linked in.
void ReleaseHeldEntries() {
    bool currentLinked = CurrentEntry == nullptr;
    for (CheckEntry* e = EntryListHead; e != nullptr && !currentLinked; e = e->Next)
        currentLinked = e == CurrentEntry;
    if (!currentLinked) delete CurrentEntry;
    ReleaseEntries(EntryListHead);
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
}

bool Capture(const Picture& picture, const fs::path& into) {
    ScratchDirectory scratch;
    if (!scratch.Made()) {
        std::fprintf(stderr, "tavolin_screenshots: no temporary directory could be made\n");
        return false;
    }
    PictureConsole console(picture.Leave);
    ResetRun(console);
    if (!WriteSampleAccount()) {
        std::fprintf(stderr, "tavolin_screenshots: the sample account could not be written\n");
        return false;
    }
    picture.Keys(console);

    bool ended = false;
    try {
        ended = RunTavolin() == 0;
    } catch (const ScriptEnded&) {
        ReleaseHeldEntries();
    }
    ClosePrinterStream();
    if (!console.Taken || ScreenText(console.Picture).find(picture.Shows) == std::string::npos) {
        std::fprintf(stderr,
                     "tavolin_screenshots: %s: the program did not wait on the screen "
                     "expected; it showed:\n%s\n",
                     picture.File, ScreenText(console.Taken ? console.Picture : Screen).c_str());
        return false;
    }
    if (!ended) {
        std::fprintf(stderr, "tavolin_screenshots: %s: the program did not quit after it\n",
                     picture.File);
        return false;
    }

    std::string svg = ScreenSvg(console.Picture, picture.Title);
    fs::path file = into / picture.File;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << svg;
    out.close();
    if (!out) {
        std::fprintf(stderr, "tavolin_screenshots: %s could not be written\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "Usage: tavolin_screenshots [directory]\n");
        return 2;
    }
    std::error_code error;
    fs::path into = fs::absolute(argc == 2 ? argv[1] : ".", error);
    fs::create_directories(into, error);
    if (!fs::is_directory(into)) {
        std::fprintf(stderr, "tavolin_screenshots: %s is not a directory\n", into.c_str());
        return 1;
    }
    bool allWritten = true;
    for (const Picture& picture : Pictures) allWritten = Capture(picture, into) && allWritten;
    return allWritten ? 0 : 1;
}
