// The printer stream "LPT1", one job a report.
#pragma once

#include <string>
#include <string_view>

#include "platform/io_codes.h"

// The printer "LPT1": TAVOLIN_PRINTER when set (a path opened for appending, or
// "|command" piped into), else the file LPT1.PRN in the current directory. A report opens
// it at its start and closes it at its end, so each report is one job and nothing is
// made before something is printed. A failure to open replaces the pending I/O code.
void OpenPrinterStream();
// Text to the printer; shares the pending I/O error with every other channel. A printer
// that takes nothing for TAVOLIN_PRINTER_TIMEOUT seconds (default 30) fails the write.
void PrinterOutput(std::string_view text);
// Ends the job: a pipe must have been read to its end, and a command is waited for
// (within the same time limit) and must exit with status 0. Returns IoOk, or the code of
// the job's first failure; a failure of the closing itself replaces the pending I/O code.
IoCode ClosePrinterStream();
// The program is ending: a job still open is dropped, its command ended with everything
// it started.
void AbandonPrinterJob();
// The same from a signal handler: only kills the command's process group.
void KillPrinterCommandFromSignal();
// For tests: the destination in place of the environment's choice ("" gives it back).
void SetPrinterDestination(const std::string& destination);
// The account's files, by the test of their names that the account layer gives: a
// destination that is one of them, by name or as the same file, fails to open (nullptr:
// no guard).
struct ChangeRecordNames;
void GuardPrinterAgainst(const ChangeRecordNames* names);
