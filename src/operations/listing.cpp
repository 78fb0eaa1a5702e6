// Menu choice 1: the account's activity up to today, a row per entry, paged, with the
// end balance at the foot.
#include "operations/listing.h"

#include <string>

#include "account/account_files.h"
#include "account/entries.h"
#include "account/short_date.h"
#include "operations/account_loading.h"
#include "operations/totals.h"
#include "platform/console_io.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "frame/frame.h"
#include "frame/pause.h"
#include "frame/state.h"
#include "support/numbers.h"
#include "support/text.h"

namespace {
// The listing's state while it draws: the row the next listing row goes on, and the rows
// of the page so far.
struct ListingRecord {
    int ListRow = 1;
    int RowsOnPage = 1;
};
ListingRecord Listing;

constexpr int ListingBottom = 19;

void UseListingWindow() {
    SetTextWindow(2, 3, 79, 21);
}

void ListEntry(const CheckEntry& entry) {
    SetForeground(7);
    MoveCursor(26, Listing.ListRow);
    ConsoleWrite(ListedCheckNo(entry.CheckNo));
    MoveCursor(CursorColumn() + 5, CursorRow());
    ConsoleWrite(ShortDateText(entry.Date));
    MoveCursor(CursorColumn() + 3, CursorRow());
    ConsoleWrite(ListedAmountText(entry.Amount));
    ConsoleWriteLine();
    Listing.ListRow = CursorRow();
}
}  // namespace

std::string ListedAmountText(double amount) {
    std::string text = FixedAmountText(amount, 2);
    if (text.size() < 8) text.insert(0, 8 - text.size(), ' ');
    return text;
}

std::string ListedCheckNo(const std::string& checkNo) {
    // Longer text is returned whole, which also keeps the unsigned subtraction below from
    // wrapping.
    if (checkNo.size() >= CheckNoLength) return checkNo;
    return std::string(CheckNoLength - checkNo.size(), ' ') + checkNo;
}

void MorePrompt() {
    MoveCursor(CursorColumn(), ListingBottom);
    SetForeground(13);
    ConsoleWrite(CenterText("<< MORE >>  Hit any KEY to Continue", ' ', 77));
    do {
        DrawStatusLine();
    } while (!KeyWaiting());
    RunState.LastKey = NextKey();
    // Blank the listing from the next row down, which takes the pause line away.
    SetTextWindow(2, Listing.ListRow + 2, 79, 21);
    ClearTextWindow();
    UseListingWindow();
    SetForeground(15);
}

void ListActivity() {
    ClearTextWindow();
    ListedAccount account;
    if (!account.Open()) return;
    Listing.ListRow = 1;
    ResetTotals();

    MoveCursor(1, 1);
    SetForeground(15);
    ConsoleWriteLine(CenterText("Check No.    Date       Amount ", ' ', 77));

    UseListingWindow();
    Listing.RowsOnPage = 1;
    while (const CheckEntry* entry = account.Next()) {
        if (entry->Date > TodayText.Day) continue;
        ListEntry(*entry);
        CountEntry(*entry, CountRule::Screen);
        if (++Listing.RowsOnPage == PageLimit) {
            MorePrompt();
            Listing.RowsOnPage = 0;
        }
    }
    if (account.Failed()) return;

    MoveCursor(47, Listing.ListRow);
    SetForeground(7);
    ConsoleWriteLine("-------");
    Listing.ListRow = CursorRow();
    MoveCursor(35, Listing.ListRow);
    ConsoleWrite("TOTAL >>   ");
    SetForeground(EndBalanceColour());
    ConsoleWrite(FormatNumberPicture("#####.##", ActivityTotals.EndBalance));
    ConsoleWriteLine();

    ContinuePrompt();
}
