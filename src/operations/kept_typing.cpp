// The messages of the typed record.
#include "operations/kept_typing.h"

#include "account/account_files.h"
#include "account/account_names.h"
#include "frame/frame.h"
#include "frame/pause.h"
#include "operations/account_loading.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "support/text.h"

namespace {
constexpr size_t LineWidth = 78;

// What became of the changes typed in the operation whose save failed.
std::string KeptText() {
    TypedKeeping keeping = TypedRecordKeeping();
    // With nothing typed both counts are 0, so this test must come before the equality below,
    // which would otherwise claim that something was kept.
    if (keeping.Typed == 0) return {};
    if (keeping.Kept == keeping.Typed)
        return "What was typed is kept in Tavol.TYP and goes into Tavol1.DAT at the next start";
    if (keeping.Kept == 0) return "What was typed could not be kept and is lost";
    // Left for a partial loss: 3 kept of 5 typed reads "keeps 3 of the 5 typed".
    return "Tavol.TYP keeps " + std::to_string(keeping.Kept) + " of the " +
           std::to_string(keeping.Typed) + " typed for the next start; the rest is lost";
}
}  // namespace

void ReportTypedSaveFailure(int code, bool stuck) {
    // A stuck change returns early because the text below says the account is unchanged.
    if (stuck) {
        ReportUnfinishedChange(code);
        return;
    }
    // The reason matters more than the reminder when both do not fit the line.
    std::string reason = "Account NOT saved: " + IoErrorText(code);
    std::string first = reason + " - " + CurrentAccountName + " is unchanged";
    // Exactly 78 characters still fit; at 79 the account name is dropped and the reason stands
    // alone.
    ShowRefusal(first.size() > LineWidth ? reason : first, KeptText());
}

// EditEntries calls this before it loads the account or changes the cursor mode, so a refusal
// leaves nothing to undo.
bool RefuseWhileTypedPending() {
    if (!TypedRecordPending()) return false;
    ShowRefusal("Typed entries wait in Tavol.TYP - Tavol1.DAT is held back until the next start",
                {});
    return true;
}

void ReportTypedRecordKept(const std::string& whyKept, TypedKind kind) {
    std::string what =
        kind == TypedKind::Adding ? "Typed entries NOT added: " : "Typed changes NOT made: ";
    ShowRefusal(what + whyKept,
                "Tavol.TYP is kept, and nothing will be saved over Tavol1.DAT in this run");
}
