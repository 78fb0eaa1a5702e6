// The printer stream: one job from open to close to a file, a command or a FIFO, the
// failures each of them can give, and the break while it waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/printer.h"
#include "platform_fixture.h"
#include "support/processes.h"

namespace {

struct PrinterJob {
    FreshScreen Run;
    TempDir Dir;
    ~PrinterJob() {
        ClosePrinterStream();
        SetPrinterDestination("");
        IoResult();
    }
};

TEST(Printer, FileDestinationIsAppendedTo) {
    PrinterJob job;
    TempDir::Write("out.prn", "earlier\f");
    SetPrinterDestination("out.prn");
    OpenPrinterStream();
    PrinterOutput("line 1\r\n");
    PrinterOutput("\n\f");
    EXPECT_EQ(TempDir::Read("out.prn"), "earlier\fline 1\r\n\n\f");  // nothing held back
    EXPECT_EQ(ClosePrinterStream(), 0);
    EXPECT_EQ(IoResult(), 0);
}

TEST(Printer, DestinationFromTheEnvironmentOrLpt1AndNothingMadeBeforeOpening) {
    PrinterJob job;
    unsetenv("TAVOLIN_PRINTER");
    EXPECT_EQ(ClosePrinterStream(), 0);
    EXPECT_EQ(job.Dir.Listing(), "");
    OpenPrinterStream();
    PrinterOutput("a");
    ClosePrinterStream();
    setenv("TAVOLIN_PRINTER", "chosen.prn", 1);
    OpenPrinterStream();
    PrinterOutput("b");
    ClosePrinterStream();
    unsetenv("TAVOLIN_PRINTER");
    EXPECT_EQ(TempDir::Read("LPT1.PRN"), "a");
    EXPECT_EQ(TempDir::Read("chosen.prn"), "b");
}

// One job each: what the close says, what is pending afterwards, and what arrived.
TEST(Printer, EachDestinationsJobSucceedsOrFails) {
    struct Case {
        const char* Name;
        std::string Destination;
        std::string Text;
        bool Succeeds;
        std::string Arrived;  // in the file "got"; "-" when there is none
    } cases[] = {
        {"a file", "got", "report\r\n\f", true, "report\r\n\f"},
        {"a command", "|tr a-z A-Z > got", "report\r\n\f", true, "REPORT\r\n\f"},
        {"a missing directory", "nodir/lp0", "page", false, "-"},
        {"a directory", ".", "page", false, "-"},
        {"a full device", "/dev/full", "page", false, "-"},
        {"a command that fails", "|cat > got; exit 3", "page", false, "page"},
        {"a command ended by a signal", "|cat > got; kill -TERM $$", "page", false, "page"},
        {"a command that reads nothing", "|true", "page", false, "-"},
        {"a command that stops reading", "|head -c 3 > got", "page\r\n\f", false, "pag"},
        {"a command that stops reading more than a pipe holds", "|head -c 3 > got",
         std::string(1 << 20, 'x'), false, "xxx"},
        {"a command that cannot be found", "|no-such-printer-command", "page", false, "-"},
    };
    for (const Case& c : cases) {
        PrinterJob job;
        SetPrinterDestination(c.Destination);
        OpenPrinterStream();
        PrinterOutput(c.Text);
        int closed = ClosePrinterStream();
        EXPECT_EQ(closed == 0, c.Succeeds) << c.Name << ": " << closed;
        EXPECT_EQ(IoResult() == 0, c.Succeeds) << c.Name;
        struct stat info {};
        EXPECT_EQ(stat("got", &info) == 0 ? TempDir::Read("got") : "-", c.Arrived) << c.Name;
    }
}

TEST(Printer, UnopenableDestinationFailsAtOnce) {
    PrinterJob job;
    SetPrinterDestination("nodir/lp0");
    OpenPrinterStream();
    EXPECT_TRUE(IoErrorPending());
    IoResult();
    PrinterOutput("page");
    EXPECT_EQ(IoResult(), IoDeviceFault);
    EXPECT_NE(ClosePrinterStream(), 0);
}

TEST(Printer, PendingCodeSilencesThePrinter) {
    PrinterJob job;
    SetPrinterDestination("out.prn");
    OpenPrinterStream();
    RecordIoError(IoFileNotFound);
    PrinterOutput("lost");
    EXPECT_EQ(IoResult(), IoFileNotFound);
    PrinterOutput("kept");
    EXPECT_EQ(ClosePrinterStream(), 0);
    EXPECT_EQ(TempDir::Read("out.prn"), "kept");
}

// A FIFO is opened without blocking: with no reader that fails at once; with a reader,
// the job ends when the reader has taken it all, and fails when it leaves early.
TEST(Printer, FifoDestinations) {
    struct Case {
        const char* Name;
        bool Reader;
        bool ReaderLeavesFirst;
        bool Succeeds;
    } cases[] = {
        {"no reader", false, false, false},
        {"a reader that takes it all", true, false, true},
        {"a reader that leaves without reading", true, true, false},
    };
    const std::string text(200000, 'r');  // more than the FIFO holds
    for (const Case& c : cases) {
        PrinterJob job;
        ASSERT_EQ(mkfifo("fifo", 0600), 0) << c.Name;
        int reader = c.Reader ? open("fifo", O_RDONLY | O_NONBLOCK) : -1;
        std::string got;
        std::thread reading;
        // A write end of the test's own, so that the reader cannot see the end of the
        // data before the printer has even opened the FIFO.
        int holder = -1;
        if (c.Reader && !c.ReaderLeavesFirst) {
            holder = open("fifo", O_WRONLY | O_NONBLOCK);
            ASSERT_GE(holder, 0) << c.Name;
            fcntl(reader, F_SETFL, 0);
            reading = std::thread([&] {
                char buffer[4096];
                for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
                    got.append(buffer, size_t(n));
            });
        }
        SetPrinterDestination("fifo");
        OpenPrinterStream();
        PrinterOutput(c.ReaderLeavesFirst ? "page" : text);
        // Gone with the page still in the FIFO: the job's end must see it was not read.
        if (c.ReaderLeavesFirst) close(reader);
        EXPECT_EQ(ClosePrinterStream() == 0, c.Succeeds) << c.Name;
        EXPECT_EQ(IoResult() == 0, c.Succeeds) << c.Name;
        if (holder >= 0) close(holder);
        if (reading.joinable()) {
            reading.join();
            close(reader);
            EXPECT_EQ(got, text) << c.Name;
        }
    }
}

// While the printer is waited on, a break typed ends the wait at once, and the next key
// ends the program, and with it the command's whole group; keys typed before it are not
// lost to a wait that ends well.
TEST(Printer, BreakWhileWaitingEndsTheCommandAndTheProgram) {
    PrinterJob job;
    SetPrinterDestination("|echo $$ > group; sleep 1000");
    OpenPrinterStream();
    PrinterOutput("page");
    // The break comes once the command is surely running.
    job.Run.Console.Keys("a");
    job.Run.Console.Generator = [](KeyPress& key) {
        if (TempDir::Read("group").empty()) return false;
        key = KeyPress{3, 0};
        return true;
    };
    int exitCode = 0;
    try {
        EXPECT_NE(ClosePrinterStream(), 0);
        NextKey();
    } catch (const ScriptEnded& ended) {
        exitCode = ended.ExitCode;
    }
    EXPECT_EQ(exitCode, BreakExitCode);
    EXPECT_EQ(ProcessesLeftInGroup(TempDir::Read("group")), 0);
}

TEST(Printer, KeysTypedWhileThePrinterWaitsComeLaterInOrder) {
    PrinterJob job;
    SetPrinterDestination("|sleep 0.2; cat > /dev/null");
    OpenPrinterStream();
    PrinterOutput("page");
    job.Run.Console.Keys("ab");
    EXPECT_EQ(ClosePrinterStream(), 0);
    EXPECT_EQ(NextKey(), 'a');
    EXPECT_EQ(NextKey(), 'b');
}

}  // namespace
