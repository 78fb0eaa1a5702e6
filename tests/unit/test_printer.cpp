// The printer stream: a file, a command, a destination that cannot be opened and a
// command that goes away, all sharing the pending I/O error.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform_fixture.h"

namespace {

TEST(Printer, FileDestinationIsAppendedTo) {
    FreshScreen run;
    TempDir dir;
    TempDir::Write("out.prn", "earlier\f");
    ReopenPrinterStream("out.prn");
    PrinterOutput("line 1\r\n");
    PrinterOutput("\n\f");
    EXPECT_EQ(TempDir::Read("out.prn"), "earlier\fline 1\r\n\n\f");  // nothing held back
    ClosePrinterStream();
    EXPECT_EQ(IoResult(), 0);
}

TEST(Printer, DestinationFromTheEnvironmentOrLpt1) {
    FreshScreen run;
    TempDir dir;
    unsetenv("TAVOLIN_PRINTER");
    OpenPrinterStream();
    PrinterOutput("a");
    setenv("TAVOLIN_PRINTER", "chosen.prn", 1);
    OpenPrinterStream();
    PrinterOutput("b");
    ClosePrinterStream();
    unsetenv("TAVOLIN_PRINTER");
    EXPECT_EQ(TempDir::Read("LPT1.PRN"), "a");
    EXPECT_EQ(TempDir::Read("chosen.prn"), "b");
}

TEST(Printer, CommandDestinationGetsTheText) {
    FreshScreen run;
    TempDir dir;
    ReopenPrinterStream("|tr a-z A-Z > piped.txt");
    PrinterOutput("report\r\n");
    PrinterOutput("end\f");
    ClosePrinterStream();  // waits for the command
    EXPECT_EQ(TempDir::Read("piped.txt"), "REPORT\r\nEND\f");
    EXPECT_EQ(IoResult(), 0);
}

TEST(Printer, UnopenableDestinationFailsItsFirstWriteNotItsOpening) {
    FreshScreen run;
    TempDir dir;
    ReopenPrinterStream("nodir/lp0");
    EXPECT_FALSE(IoErrorPending());
    PrinterOutput("page");
    EXPECT_EQ(IoResult(), IoDeviceFault);
    PrinterOutput("again");
    EXPECT_EQ(IoResult(), IoDeviceFault);
    ClosePrinterStream();
}

TEST(Printer, CommandThatExitsAtOnceGivesAFailureNotASignal) {
    FreshScreen run;
    TempDir dir;
    ReopenPrinterStream("|true");
    // More than a pipe holds, so the write must meet the closed end.
    PrinterOutput(std::string(1 << 20, 'x'));
    EXPECT_EQ(IoResult(), IoDeviceFault);
    ClosePrinterStream();
}

TEST(Printer, PendingCodeSilencesThePrinter) {
    FreshScreen run;
    TempDir dir;
    ReopenPrinterStream("out.prn");
    RecordIoError(IoFileNotFound);
    PrinterOutput("lost");
    EXPECT_EQ(IoResult(), IoFileNotFound);
    PrinterOutput("kept");
    ClosePrinterStream();
    EXPECT_EQ(TempDir::Read("out.prn"), "kept");
}

}  // namespace
