// Menu choice 3: the account's activity on the printer as one job, with its totals, and
// the one check of the printer's result at its end.
#include "operations/report.h"

#include <string>

#include "account/account_files.h"
#include "account/entries.h"
#include "account/short_date.h"
#include "frame/frame.h"
#include "frame/pause.h"
#include "operations/account_loading.h"
#include "operations/listing.h"
#include "operations/totals.h"
#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/machine.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "support/numbers.h"
#include "support/text.h"

// Loads the account, prints a heading, the entries and a block of totals, and shows an error on
// the screen if the printer failed. PrintActivity fixes the order: the totals are reset and the
// line counter is set to the heading's height before PrintRows, which prints and counts in one
// pass. The totals block comes last because it reads what that pass added up.
int PrinterLineCount = 0;

namespace {
constexpr const char* LineEnd = "\r\n";
constexpr const char* LineFeed = "\n";
constexpr const char* FormFeed = "\f";
constexpr int PageLines = 60;
constexpr int HeadingLines = 5;

std::string Blanks(size_t count) { return std::string(count, ' '); }

void PrintHeading() {
    PrinterOutput(LineEnd);
    PrinterOutput(CenterText(RefreshDateTexts(), ' ', 78) + LineEnd);
    PrinterOutput(std::string(LineFeed) + LineEnd);
    PrinterOutput(CenterText(" MY CHECKING ACCOUNT", ' ', 78) + LineFeed + LineEnd);
}

void PrintEntryLine(const CheckEntry& entry) {
    PrinterOutput(Blanks(25) + ListedCheckNo(entry.CheckNo) + Blanks(4) +
                  ShortDateText(entry.Date) + Blanks(3) + ListedAmountText(entry.Amount) +
                  LineEnd);
}

// The rule and the total end in the same column: 45 blanks and 7 dashes make 52, as do 33 blanks,
// 11 characters of label and 8 of picture.
void PrintTrailer() {
    PrinterOutput(Blanks(45) + "-------" + LineEnd);
    PrinterOutput(Blanks(33) + "TOTAL >>   " +
                  FormatNumberPicture("#####.##", ActivityTotals.EndBalance) + LineEnd);
    PrinterOutput(std::string(LineFeed) + LineFeed);
    PrinterOutput(
        CenterText("Beg. Bal.     Deposits      Checks    Misc Charges     End Balance", ' ', 78) +
        LineEnd);
    PrinterOutput(Blanks(6) + FormatNumberPicture("#####.##", ActivityTotals.BeginningBalance) +
                  Blanks(6) + FormatNumberPicture("#####.##", ActivityTotals.Deposits) +
                  Blanks(3) + FormatNumberPicture("######.##", ActivityTotals.Checks) +
                  Blanks(6) + FormatNumberPicture("####.##", ActivityTotals.MiscCharges) +
                  Blanks(9) + FormatNumberPicture("#####.##", ActivityTotals.EndBalance));
    PrinterOutput(FormFeed);
}

void ShowPrinterError() {
    // Column 1 even after an empty account, whose load leaves the cursor elsewhere.
    MoveCursor(1, 10);
    // Row 10 may still hold the wider printing notice, so it is blanked before the shorter error
    // text is written over it.
    ConsoleWrite(CenterText(" ", ' ', 78));
    SetForeground(0);
    SetBackground(132);
    MoveCursor(32, 10);
    ConsoleWriteLine(" PRINTER ERROR ");
    SetBackground(0);
    ContinuePrompt();
}
}  // namespace

void PrintRows(const CheckEntry* head) {
    for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next) {
        DrawStatusLine();
        // Entries dated after today are left out of the paper and the totals alike, and use up no
        // line of the page.
        if (entry->Date > TodayText.Day) continue;
        PrintEntryLine(*entry);
        CountEntry(*entry, CountRule::Report);
        // Tested after printing and before the increment. Counting from 5, the 56th printed entry
        // finds 60 and is followed by a form feed; later pages start from 1 and take 60 entries.
        if (PrinterLineCount == PageLines) {
            PrinterOutput(FormFeed);
            PrinterLineCount = 0;
        }
        ++PrinterLineCount;
    }
}

void PrintActivity() {
    UseWorkingWindow();
    ClearTextWindow();
    SetForeground(13);
    MoveCursor(1, 10);
    ConsoleWrite(CenterText("Make Sure PRINTER is ON LINE ", ' ', 77));
    ContinuePrompt();
    ClearTextWindow();
    MoveCursor(1, 10);
    SetForeground(13);
    ConsoleWriteLine(CenterText(">>  PRINTING  CHECKING  ACCOUNT  <<", ' ', 77));

    LoadAccount();
    // Nothing has been sent yet, so an account that does not open leaves no empty print job.
    if (AccountOpenResult != 0) return;
    // One job per report: a command's job is complete when the report is.
    OpenPrinterStream();
    ResetTotals();
    PrintHeading();
    PrinterLineCount = HeadingLines;
    PrintRows(EntryListHead);
    PrintTrailer();
    ClosePrinterStream();
    ReleaseList();

    if (IoResult() != 0) ShowPrinterError();
}
