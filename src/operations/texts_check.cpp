// The start's check of the texts files against their account files.
#include "operations/texts_check.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_files.h"
#include "account/account_form.h"
#include "account/entry_texts.h"
#include "account/short_date.h"
#include "frame/pause.h"
#include "platform/console_io.h"
#include "platform/cp437.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
#include "support/numbers.h"
#include "support/text.h"

namespace {
std::string Counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The entry a text was kept for, as the register shows one: its date, number or code,
// amount and text.
std::string EntryOfText(const EntryTextLine& line) {
    std::string_view amountText = line.Key.AmountText;
    while (!amountText.empty() && amountText.front() == ' ') amountText.remove_prefix(1);
    while (!amountText.empty() && amountText.back() == ' ') amountText.remove_suffix(1);
    double amount = 0;
    RealTextValue(amountText, amount);
    std::string number = std::string(line.Key.CheckNo.View());
    number.resize(CheckNoLength, ' ');
    std::string shown = FixedAmountText(amount, 2);
    return ShortDateText(line.Key.Date) + "  " + number + " " + std::string(10 - std::min<size_t>(shown.size(), 10), ' ') +
           shown + "  " + Cp437FromUtf8(line.Text);
}

// The notice of the texts no entry took, and which they are, so that the person can put
// the entries back as they were: as many as the window has rows for.
void ShowTextsWithoutEntry(const std::string& notice, const std::vector<const EntryTextLine*>& lines) {
    ClearTextWindow();
    SetForeground(11);
    MoveCursor(1, 10);
    ConsoleWrite(CenterText(notice, ' ', 78));
    constexpr size_t Shown = 7;
    for (size_t i = 0; i < lines.size() && i < Shown; ++i) {
        MoveCursor(1, int(12 + i));
        ConsoleWrite(CenterText(EntryOfText(*lines[i]).substr(0, 76), ' ', 78));
    }
    if (lines.size() > Shown) {
        MoveCursor(1, int(12 + Shown));
        ConsoleWrite(CenterText("and " + std::to_string(lines.size() - Shown) + " more", ' ', 78));
    }
    ContinuePrompt();
}

// One texts file against the entries of its account file: those already seen, or else
// read here.
void CheckTexts(const char* name, TextsInFileOrder& check, IoCode code, bool seen) {
    std::string texts = TextsNameFor(name);
    if (code == IoFileNotFound) return;
    if (code != IoOk) {
        ProtectFile(texts, code);
        ShowRefusal(texts + " cannot be read: " + IoErrorText(code),
                    "nothing will be saved over it");
        return;
    }
    // What a reading that did not see the whole file saw does not count; and a file
    // that was not read whole finds none of its texts.
    bool protectedFile = FileProtection(name) != 0;
    if (!seen || protectedFile) check.ForgetSeen();
    if (!protectedFile && !seen) {
        TextChannel channel;
        channel.Bind(name);
        channel.OpenRead();
        if (IoResult() == IoOk)
            FinishReading(channel, ScanEntries(channel, [&](const CheckEntry& entry) {
                              check.See(entry);
                          }));
        channel.Close();
        IoResult();
    }
    size_t unplaced = check.Unplaced(), unreadable = check.Unreadable();
    if (unplaced == 0 && unreadable == 0) return;
    std::string what =
        unplaced != 0 ? Counted(unplaced, "text finds", "texts find") + " no entry" : "";
    if (unreadable != 0)
        what += (what.empty() ? "" : ", ") +
                Counted(unreadable, "line is no text", "lines are no texts");
    ShowTextsWithoutEntry(texts + ": " + what + " - all kept", check.UnplacedLines());
}
}  // namespace

EntryTextsWatch::EntryTextsWatch(const char* accountName) : AccountName(accountName) {
    Code = Texts.Open(accountName);
}

void EntryTextsWatch::Restart() {
    Texts.ForgetSeen();
}

void CheckEntryTexts(EntryTextsWatch& account, EntryTextsWatch& uncleared) {
    for (EntryTextsWatch* watched : {&account, &uncleared})
        CheckTexts(watched->AccountName, watched->Texts, watched->Code, watched->SawWholeFile);
}
