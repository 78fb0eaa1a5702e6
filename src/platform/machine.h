// Machine services: the clock, the keyboard lock flags, the printer stream and the
// break key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The clock (local time on the terminal, the script's clock in tests).
void ReadClockDate(int& year, int& month, int& day, int& weekday);
void ReadClockTime(int& hour, int& minute, int& second, int& hundredths);

// Keyboard shift and lock flags: 0x80 Insert, 0x40 Caps Lock, 0x20 Num Lock,
// 0x10 Scroll Lock, 0x01 to 0x08 the held Shift, Ctrl and Alt keys.
constexpr uint8_t CapsLockBit = 0x40;
constexpr uint8_t NumLockBit = 0x20;
// Kept by the platform; starts as the console finds the locks.
extern uint8_t KeyboardFlagsByte;
uint8_t ShiftFlags();
// Writing the byte sets the locks: with Caps Lock on, a-z reach the program as capitals.
void SetKeyboardFlagsByte(uint8_t flags);

// The printer "LPT1": TAVOLIN_PRINTER when set (a path opened for appending, or
// "|command" piped into), else the file LPT1.PRN in the current directory. A report opens
// it at its start and closes it at its end, so each report is one job and nothing is
// made before something is printed. A failure to open replaces the pending I/O code.
void OpenPrinterStream();
// Text to the printer; shares the pending I/O error with every other channel. A printer
// that takes nothing for TAVOLIN_PRINTER_TIMEOUT seconds (default 30) fails the write.
void PrinterOutput(std::string_view text);
// Ends the job: a pipe must have been read to its end, and a command is waited for
// (within the same time limit) and must exit with status 0. Returns 0, or the code of
// the job's first failure; a failure of the closing itself replaces the pending I/O code.
int ClosePrinterStream();
// For tests: the destination in place of the environment's choice ("" gives it back).
void SetPrinterDestination(const std::string& destination);
// The account's files, by the test of their names that the account layer gives: a
// destination that is one of them, by name or as the same file, fails to open (nullptr:
// no guard).
struct ChangeRecordNames;
void GuardPrinterAgainst(const ChangeRecordNames* names);

// The break key (Ctrl-C): the next NextKey or ConsoleWrite echoes ^C and a line end and
// ends the program with exit code 255, without the program's own shutdown.
void RequestBreak();
bool BreakRequested();
// Takes in the keys typed so far without waiting (they stay for NextKey), so that a
// wait on something other than the keyboard notices a break among them.
void NoticeBreakKey();
// Called by the services that notice a requested break.
[[noreturn]] void HonourBreak();
