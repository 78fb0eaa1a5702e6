// The messages of the typed record.
#include "operations/kept_typing.h"

#include "account/account_files.h"
#include "account/account_names.h"
#include "frame/frame.h"
#include "account/account_writer.h"
#include "frame/pause.h"
#include "operations/account_loading.h"
#include "operations/totals.h"
#include "platform/console_io.h"
#include "platform/directory.h"
#include "platform/durable_steps.h"
#include "platform/io_codes.h"
#include "platform/screen.h"
#include "support/text.h"

namespace {
// Tells the user whether typed changes are reaching Tavol.TYP, and saves the account they belong
// to. StartKeptTyping runs first and leaves its outcome in RecordNotMade, which DrawNotKeptNotice
// and NotKeptWarning read later to warn or stay silent. ReportNotKept covers a single change that
// failed. SaveTypedAccount writes the sorted list over the account and hands a failure to
// ReportTypedSaveFailure, whose second line comes from KeptText.
constexpr size_t LineWidth = 78;
// Why the running operation's record could not be made; IoOk while it is made.
IoCode RecordNotMade = IoOk;

// What became of the changes typed in the operation whose save failed.
std::string KeptText() {
    TypedKeeping keeping = TypedRecordKeeping();
    // Zero typed is ruled out first: 0 kept of 0 typed would pass the next test and promise that
    // something was kept. With 5 typed and 3 kept, the last line reports 3 of the 5.
    if (keeping.Typed == 0) return {};
    if (keeping.Kept == keeping.Typed)
        return "What was typed is kept in Tavol.TYP and goes into Tavol1.DAT at the next start";
    if (keeping.Kept == 0) return "What was typed could not be kept and is lost";
    return "Tavol.TYP keeps " + std::to_string(keeping.Kept) + " of the " +
           std::to_string(keeping.Typed) + " typed for the next start; the rest is lost";
}
}  // namespace

bool StartKeptTyping(TypedKind kind, const FileFingerprint* known) {
    RecordNotMade = StartTypedRecord(kind, known);
    if (RecordNotMade == IoOk) return true;
    // The new account file is made beside its target: where that cannot be written
    // either, nothing typed could be kept at all.
    std::string target = SaveTarget(CurrentAccountName);
    // Only a denied access together with an unwritable target directory stops the operation. Any
    // other reason returns true with the code still in RecordNotMade, so the screens can warn.
    if (RecordNotMade == IoAccessDenied && !DirectoryWritable(DirectoryOf(target))) {
        // The operation does not start, so no code may stay behind for the notices to show.
        RecordNotMade = IoOk;
        ShowRefusal(std::string(CurrentAccountName) +
                        " cannot be saved over: its directory cannot be written",
                    "Nothing typed could be kept, so nothing is asked for");
        return false;
    }
    return true;
}

void DrawNotKeptNotice() {
    if (RecordNotMade == IoOk) return;
    SetForeground(12);
    MoveCursor(1, 2);
    ConsoleWrite(
        CenterText(("Tavol.TYP cannot be made: " + IoErrorText(RecordNotMade)).substr(0, LineWidth),
                   ' ', LineWidth));
    MoveCursor(1, 3);
    ConsoleWrite(
        CenterText("Nothing typed here is on disk until the account is saved", ' ', LineWidth));
    SetForeground(14);
}

std::string NotKeptWarning() {
    if (RecordNotMade == IoOk) return {};
    // The cut falls on the end of the line, so a long error text costs the reminder before the
    // reason.
    return ("Tavol.TYP cannot be made: " + IoErrorText(RecordNotMade) +
            " - nothing typed is on disk until saved")
        .substr(0, LineWidth);
}

bool ReportNotKept(IoCode code, TypedKind kind) {
    if (code == 0 || code == IoNotOpen) return false;
    TypedKeeping keeping = TypedRecordKeeping();
    std::string what = kind == TypedKind::Adding ? "Entry" : "Change";
    std::string save = kind == TypedKind::Register ? "Esc" : "QUIT";
    ShowRefusal(what + " NOT kept: " + IoErrorText(code),
                "Tavol.TYP keeps " + std::to_string(keeping.Kept) + " of the " +
                    std::to_string(keeping.Typed) + " typed; " + save +
                    " now to save them all");
    return true;
}

void SaveTypedAccount(bool sorted) {
    // A code left pending would silence the writes and commit an empty file.
    IoResult();
    // Stays IoNoMemory when the sort failed: the account file is then neither bound nor created,
    // and the failure report below still runs.
    ChangeOutcome saved{IoNoMemory};
    if (sorted) {
        AccountFile.Bind(CurrentAccountName);
        AccountFile.Create();
        AccountSums sums;
        bool readsBack =
            SaveEntries(EntryListHead, [&sums](const CheckEntry& entry) { sums.Add(entry); });
        saved = CloseAccountSave();
        // The sums are gathered while the entries are written but kept only once the save has
        // landed, so they are not recorded for a save that failed.
        if (saved.Code == IoOk) sums.Keep(AccountFile, readsBack);
    }
    ClearTextWindow();
    ReleaseList();
    if (saved.Code != IoOk) ReportTypedSaveFailure(saved);
}

void ReportTypedSaveFailure(const ChangeOutcome& saved) {
    // A stuck change has its own report, so the claim below that the account is unchanged is not
    // made for it.
    if (saved.Stuck) {
        ReportUnfinishedChange(saved.Code);
        return;
    }
    // The reason matters more than the reminder when both do not fit the line.
    std::string reason = "Account NOT saved: " + IoErrorText(saved.Code);
    std::string first = reason + " - " + CurrentAccountName + " is unchanged";
    ShowRefusal(first.size() > LineWidth ? reason : first, KeptText());
}

bool RefuseWhileTypedPending() {
    if (!TypedRecordPending()) return false;
    ShowRefusal("Typed entries wait in Tavol.TYP - Tavol1.DAT is held back until the next start",
                {});
    return true;
}

void ReportTypedRecordKept(const TypedFold& kept) {
    std::string what =
        kept.Kind == TypedKind::Adding ? "Typed entries NOT added: " : "Typed changes NOT made: ";
    ShowRefusal(what + kept.WhyKept,
                "Tavol.TYP is kept, and nothing will be saved over Tavol1.DAT in this run");
}
