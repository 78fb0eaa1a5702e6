// A change of several files that start-up could not finish: the record stays, nothing is
// saved in the run, and the user is told before the menu what stopped it.
#include "shell/unfinished_change.h"

#include "account/account_names.h"
#include "frame/pause.h"
#include "platform/change_record.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/screen.h"
#include "support/text.h"

std::string UnfinishedChangeReason;

void FinishChangeAtStart() {
    UnfinishedChangeReason.clear();
    RecordedChangeOutcome outcome = FinishRecordedChange(AccountChangeNames());
    if (outcome.Code != 0) {
        ProtectFile(CurrentAccountName, IoChangeUnfinished);
        ProtectFile(UnclearedName, IoChangeUnfinished);
        UnfinishedChangeReason = outcome.Reason.empty() ? IoErrorText(outcome.Code) : outcome.Reason;
    }
}

void ShowUnfinishedChange() {
    if (UnfinishedChangeReason.empty()) return;
    // One sentence on two rows: the reason, then what it means for the run.
    auto line = [](const std::string& reason) { return "Change NOT finished: " + reason + " -"; };
    std::string first = line(UnfinishedChangeReason);
    if (first.size() > 78) {
        // A reason with its detail after a colon says enough without it.
        size_t colon = UnfinishedChangeReason.find(": ");
        std::string head = colon == std::string::npos
                               ? std::string()
                               : line(UnfinishedChangeReason.substr(0, colon));
        first = !head.empty() && head.size() <= 78 ? head : first.substr(0, 74) + "... -";
    }
    const std::string second =
        std::string(ChangeRecordName) + " is kept; nothing will be saved until it is resolved";
    ShowRefusal(first, second);
}
