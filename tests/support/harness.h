// A run of the program, or of one operation, on the scripted console in a fresh
// temporary directory with a fixed clock.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/export.h"
#include "scripted_console.h"
#include "support/calendar.h"

class ScreenRun {
public:
    // Makes a fresh temporary directory the current one and starts the screen services
    // on a blank scripted console at 10:32:05 on Monday 5 November 1990; the run's
    // shared state (today's texts, the keyboard flags, the pending I/O code, ...) starts
    // fresh. The printer goes to the file "printer.out" in that directory.
    ScreenRun();
    ~ScreenRun();
    ScreenRun(const ScreenRun&) = delete;
    ScreenRun& operator=(const ScreenRun&) = delete;

    ScriptedConsole Console;
    std::string Dir;

    // Sets the clock; the clock stands still unless StepHundredths is set.
    void SetClock(int year, int month, int day, int hour = 10, int minute = 32, int second = 5);

    // The whole program (RunTavolin) until it ends or the script runs out. Returns its
    // exit code, or -1 when it was still waiting for a key.
    int RunProgram();
    // One routine until it returns (true) or waits for a key the script lacks (false).
    // Before it runs, today's texts are refreshed and the frame's working window is
    // active, as the menu leaves them.
    bool Run(const std::function<void()>& routine);
    // Without the preparation of Run.
    bool RunBare(const std::function<void()>& routine);

    // Screen rows and cells, 1-based screen positions.
    std::string Row(int row) const;                      // 80 characters
    std::string Text(int column, int row, int length) const;
    uint8_t Char(int column, int row) const;
    uint8_t Attr(int column, int row) const;
    std::string ScreenDump() const;

    // Files in the run's directory.
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;
    bool Exists(const std::string& name) const;
    std::string PrinterFile() const { return ReadFile("printer.out"); }
    // What a save or a change may leave behind in the directory, sorted: temporary files
    // (names starting with "."), the record of a change and the typed record. Empty when
    // nothing is left.
    std::vector<std::string> Leftovers() const;

private:
    std::string OriginalDirectory;
};

// Lowers this process's file size limit so that a save stops part-way, as on a full disk
// (SIGXFSZ ignored, so the write fails instead). For a forked child, where it stays.
void LimitFileSize(unsigned long bytes);

// A long account as years of use leave it, in the writer's form: check numbers in no
// order with codes among them, amounts of every size, dates on both sides of day.
std::string LongAccountBytes(size_t count, DayNumber day, unsigned seed);

// The DayNumber of a date.
DayNumber Day(int day, int month, int year);
// A text without the blanks around it.
std::string Trim(std::string text);
// One entry in the account file's three-line form (CR LF line ends).
std::string EntryLines(const std::string& checkNo, DayNumber date, double amount);

// An entry's contents, for building account files in tests.
struct Item {
    std::string CheckNo;
    DayNumber Date;
    double Amount;
};
using Items = std::vector<Item>;

// The account file of a list given head first (the file holds the tail first).
std::string AccountBytes(const Items& list);

// Screen rows cell by cell, characters and attributes, for comparing whole screens.
std::vector<uint8_t> Cells(const ScreenRun& run, int firstRow, int lastRow);

// The process as the user nobody (from root, for a forked child), for whom modes hold
// that root passes by: false when it cannot become that user.
bool BecomeNobody();

// Waits for a forked child: its exit status, or 1000 and the signal that ended it.
int Reap(pid_t child);

// A run of the export from the current directory into a temporary file: what it wrote,
// whether it succeeded, its notes, and why not.
struct ExportRun {
    bool Ok = false;
    std::string Output;
    std::vector<std::string> Notes;
    std::string WhyNot;
};
ExportRun RunExport(ExportFormat format, const std::vector<std::string>& names = {});
