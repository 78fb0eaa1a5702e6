// The printed activity report: its bytes, what it counts, where the form feeds fall,
// and printers of every kind, failing or not.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "operations/report.h"
#include "platform/io_codes.h"
#include "platform/machine.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "support/harness.h"
#include "support/processes.h"

namespace {

// A reference report from the directory the build names; a missing one is a failure of
// its own, never an empty report to compare with.
std::string Expected(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(TAVOLIN_TEST_DATA) / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "reference file missing: " << path.string();
        return "(missing " + path.string() + ")";
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

const DayNumber Today = Day(5, 11, 1990);
const DayNumber Tomorrow = Day(6, 11, 1990);

// Checks numbered from 1 dated the 1st, with a future entry after every step-th one.
Items Checks(int count, int futureEvery = 0) {
    Items list;
    for (int i = 1; i <= count; ++i) {
        list.push_back({std::to_string(i), Day(1, 11, 1990), -1.0});
        if (futureEvery > 0 && i % futureEvery == 0) list.push_back({"DEP", Tomorrow, 9.0});
    }
    return list;
}

struct ReportRun : ScreenRun {
    explicit ReportRun(const Items& list) { WriteFile("Tavol1.DAT", AccountBytes(list)); }
    // Prints with the key for the printer notice (and one for an error's pause).
    bool Print(const char* keys = "x") {
        Console.Keys(keys);
        return Run(PrintActivity);
    }
};

// The values line: after the last line end, before the final form feed.
std::string ValuesLine(const std::string& report) {
    size_t start = report.rfind("\r\n");
    if (start == std::string::npos || report.empty() || report.back() != '\f') return "";
    return report.substr(start + 2, report.size() - start - 3);
}

const Items Small = {
    {"BAL", Day(1, 11, 1990), 250.00}, {"101", Day(1, 11, 1990), -25.50},
    {"DEP", Day(2, 11, 1990), 500.00}, {"SC", Day(3, 11, 1990), -2.50},
    {"1234", Today, -1234.50},
};

TEST(Report, SmallAccountByteForByte) {
    ReportRun run(Small);
    EXPECT_TRUE(run.Print());
    EXPECT_EQ(run.PrinterFile(), Expected("report_small.prn"));
    // The printing notice stays until the menu is drawn again.
    EXPECT_EQ(run.Text(23, 11, 35), ">>  PRINTING  CHECKING  ACCOUNT  <<");
    EXPECT_EQ(run.Attr(23, 11), 13);
}

TEST(Report, EmptyAccountPrintsHeadingAndZeroTotals) {
    ReportRun run({});
    EXPECT_TRUE(run.Print());
    EXPECT_EQ(run.PrinterFile(), Expected("report_empty.prn"));
}

TEST(Report, AsksForThePrinterFirst) {
    ReportRun run(Small);
    EXPECT_FALSE(run.Run(PrintActivity));
    EXPECT_EQ(run.Text(26, 11, 29), "Make Sure PRINTER is ON LINE ");
    EXPECT_EQ(run.Attr(26, 11), 13);
    EXPECT_EQ(run.PrinterFile(), "");
}

TEST(Report, MissingAccountPrintsNothing) {
    ScreenRun run;
    run.Console.Keys("xy");
    EXPECT_TRUE(run.Run(PrintActivity));
    EXPECT_NE(run.Row(11).find("File Does Not Exist"), std::string::npos);
    EXPECT_EQ(run.PrinterFile(), "");
}

TEST(Report, OnlyDepCountsAsADeposit) {
    ReportRun run({{"DEP", Today, 100}, {"XDEP", Today, 50}});
    EXPECT_TRUE(run.Print());
    std::string report = run.PrinterFile();
    EXPECT_NE(report.find(std::string(26, ' ') + "XDEP    05NOV90      50.00\r\n"), std::string::npos);
    EXPECT_EQ(ValuesLine(report), std::string(6, ' ') + "    0.00" + std::string(6, ' ') +
                                      "  100.00" + std::string(3, ' ') + "     0.00" +
                                      std::string(6, ' ') + "   0.00" + std::string(9, ' ') +
                                      "  150.00");
}

TEST(Report, FutureEntryIsNotPrintedNorCounted) {
    ReportRun run({{"101", Today, -5}, {"102", Tomorrow, -7}, {"DEP", Tomorrow, 70}});
    EXPECT_TRUE(run.Print());
    std::string report = run.PrinterFile();
    EXPECT_NE(report.find("101    05NOV90"), std::string::npos);
    EXPECT_EQ(report.find("06NOV90"), std::string::npos);
    EXPECT_NE(report.find("TOTAL >>      -5.00\r\n"), std::string::npos);
}

// Entry lines on each page between form feeds; the trailer and the final form feed
// follow the last page's lines.
TEST(Report, FormFeedsFallAfterEntryLines56And116) {
    struct Case {
        const char* Name;
        Items List;
        std::vector<int> LinesPerPage;
    } cases[] = {
        {"55 lines: the final form feed only", Checks(55), {55}},
        {"56 lines: the trailer on a page of its own", Checks(56), {56, 0}},
        {"57 lines", Checks(57), {56, 1}},
        {"future entries are not counted", Checks(57, 10), {56, 1}},
        {"116 lines", Checks(116), {56, 60, 0}},
        {"177 lines", Checks(177), {56, 60, 60, 1}},
    };
    for (const Case& c : cases) {
        ReportRun run(c.List);
        EXPECT_TRUE(run.Print()) << c.Name;
        std::string report = run.PrinterFile();
        std::vector<std::string> pages;
        std::string page;
        for (char ch : report) {
            if (ch == '\f') {
                pages.push_back(page);
                page.clear();
            } else {
                page += ch;
            }
        }
        EXPECT_EQ(page, "") << c.Name;  // the report ends with its form feed
        ASSERT_EQ(pages.size(), c.LinesPerPage.size()) << c.Name;
        for (size_t i = 0; i < pages.size(); ++i) {
            int lines = 0;
            for (size_t at = pages[i].find("01NOV90"); at != std::string::npos;
                 at = pages[i].find("01NOV90", at + 1))
                ++lines;
            EXPECT_EQ(lines, c.LinesPerPage[i]) << c.Name << ", page " << i + 1;
            EXPECT_EQ(pages[i].find("NOVEMBER") != std::string::npos, i == 0) << c.Name;
        }
        EXPECT_NE(pages.back().find("TOTAL >>"), std::string::npos) << c.Name;
    }
}

// Large enough to fill a pipe, so a reader that has gone away is noticed for certain.
const Items Big = Checks(1500);

bool ShowsPrinterError(const ScreenRun& run) {
    return run.Text(33, 11, 15) == " PRINTER ERROR " && run.Attr(33, 11) == 0x40;
}

// Each report is one job, whatever the destination: the whole report where it went, or
// PRINTER ERROR and its pause, and never a process left behind.
TEST(ReportPrinter, EachDestinationEndsInTheWholeReportOrPrinterError) {
    struct Case {
        const char* Name;
        std::string Destination;
        bool Fails;
        const char* Copy;  // the file that holds the whole report afterwards, or ""
    } cases[] = {
        {"a file", "out.prn", false, "out.prn"},
        {"a missing directory", "nodir/out.prn", true, ""},
        {"a directory", "folder", true, ""},
        {"a full disk", "/dev/full", true, ""},
        {"a FIFO with no reader", "fifo", true, ""},
        {"a command", "|cat > out", false, "out"},
        {"a command that fails", "|cat >/dev/null; exit 3", true, ""},
        {"a command that stops reading", "|head -c 10 >/dev/null", true, ""},
        {"a command that reads nothing", "|true", true, ""},
        {"a command that never reads", "|echo $$ > group; sleep 1000", true, ""},
        {"a command that ignores TERM", "|trap '' TERM; echo $$ > group; sleep 1000", true, ""},
    };
    setenv("TAVOLIN_PRINTER_TIMEOUT", "1", 1);
    for (const Case& c : cases) {
        ReportRun run(Small);
        std::filesystem::create_directory("folder");
        ASSERT_EQ(mkfifo("fifo", 0600), 0);
        ASSERT_TRUE(run.Print()) << c.Name;
        const std::string reference = run.PrinterFile();

        SetPrinterDestination(c.Destination);
        EXPECT_TRUE(run.Print(c.Fails ? "xy" : "x")) << c.Name;
        EXPECT_EQ(ShowsPrinterError(run), c.Fails) << c.Name;
        EXPECT_EQ(run.Console.KeysLeft(), 0u) << c.Name;
        EXPECT_FALSE(IoErrorPending()) << c.Name;
        // Complete as soon as the report has ended, before any other key is read.
        if (*c.Copy != '\0') {
            EXPECT_EQ(run.ReadFile(c.Copy), reference) << c.Name;
        }
        if (run.Exists("group")) {
            EXPECT_EQ(ProcessesLeftInGroup(run.ReadFile("group")), 0) << c.Name;
        }
    }
    unsetenv("TAVOLIN_PRINTER_TIMEOUT");
}

TEST(ReportPrinter, FailingDestinationsEndInPrinterErrorAndTheNextPrintWorks) {
    struct Case {
        const char* Name;
        std::string Destination;
    } cases[] = {
        {"a directory", "folder"},
        {"a full disk", "/dev/full"},
        {"a command that exits at once", "|true"},
    };
    for (const Case& c : cases) {
        ReportRun run(Big);
        std::filesystem::create_directory("folder");
        SetPrinterDestination("reference.prn");
        ASSERT_TRUE(run.Print()) << c.Name;

        SetPrinterDestination(c.Destination);
        EXPECT_TRUE(run.Print("xy")) << c.Name;
        EXPECT_TRUE(ShowsPrinterError(run)) << c.Name;
        EXPECT_EQ(run.Console.KeysLeft(), 0u) << c.Name;
        EXPECT_FALSE(IoErrorPending()) << c.Name;

        SetPrinterDestination("again.prn");
        EXPECT_FALSE(run.Run(PrintActivity)) << c.Name;  // the next screen draws
        EXPECT_EQ(run.Text(26, 11, 29), "Make Sure PRINTER is ON LINE ") << c.Name;
        EXPECT_TRUE(run.Print()) << c.Name;
        EXPECT_EQ(run.ReadFile("again.prn"), run.ReadFile("reference.prn")) << c.Name;
    }
}

// Each report starts the command anew and ends it, so that each is a job of its own.
TEST(ReportPrinter, TwoReportsThroughACommandAreTwoRunsOfIt) {
    ReportRun run(Small);
    ASSERT_TRUE(run.Print());
    const std::string reference = run.PrinterFile();
    SetPrinterDestination("|(echo start; cat; echo end) >> jobs");
    ASSERT_TRUE(run.Print());
    ASSERT_TRUE(run.Print());
    const std::string job = "start\n" + reference + "end\n";
    EXPECT_EQ(run.ReadFile("jobs"), job + job);
}

// Nothing is opened before the report has its account: a missing one makes no file.
TEST(ReportPrinter, NothingIsMadeWithoutAReport) {
    ScreenRun run;
    SetPrinterDestination("");
    unsetenv("TAVOLIN_PRINTER");
    run.Console.Keys("xy");
    EXPECT_TRUE(run.Run(PrintActivity));
    EXPECT_FALSE(run.Exists("LPT1.PRN"));
    run.WriteFile("Tavol1.DAT", AccountBytes(Small));
    run.Console.Keys("x");
    EXPECT_TRUE(run.Run(PrintActivity));
    EXPECT_EQ(run.ReadFile("LPT1.PRN"), Expected("report_small.prn"));
}

// A file size limit stands for a disk that fills up halfway; it is set in a child so
// that it stays there.
TEST(ReportPrinter, FileSizeLimitEndsInPrinterError) {
    ReportRun run(Big);
    SetPrinterDestination("reference.prn");
    ASSERT_TRUE(run.Print());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit lowered = limit;
        lowered.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &lowered);
        SetPrinterDestination("limited.prn");
        bool failed = run.Print("xy") && ShowsPrinterError(run) && !IoErrorPending();
        setrlimit(RLIMIT_FSIZE, &limit);
        SetPrinterDestination("again.prn");
        bool recovered = run.Print() && run.ReadFile("again.prn") == run.ReadFile("reference.prn");
        _exit(failed && recovered ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat limited {};
    ASSERT_EQ(stat("limited.prn", &limited), 0);
    EXPECT_LE(limited.st_size, 4096);
}

}  // namespace
