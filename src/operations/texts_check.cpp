// The start's check of the texts files against their account files.
#include "operations/texts_check.h"

#include <string>

#include "account/account_files.h"
#include "account/entry_texts.h"
#include "frame/pause.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/text_channel.h"

namespace {
std::string Counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}
}  // namespace

void CheckEntryTexts() {
    for (const char* name : {CurrentAccountName, UnclearedName}) {
        std::string texts = TextsNameFor(name);
        TextsInFileOrder check;
        IoCode code = check.Open(name);
        if (code == IoFileNotFound) continue;
        if (code != IoOk) {
            ProtectFile(texts, code);
            ShowRefusal(texts + " cannot be read: " + IoErrorText(code),
                        "nothing will be saved over it");
            continue;
        }
        if (FileProtection(name) == 0) {
            TextChannel channel;
            channel.Bind(name);
            channel.OpenRead();
            if (IoResult() == 0)
                FinishReading(channel, ScanEntries(channel, [&](const CheckEntry& entry) {
                                  check.See(entry);
                              }));
            channel.Close();
            IoResult();
        }
        size_t unplaced = check.Unplaced(), unreadable = check.Unreadable();
        if (unplaced == 0 && unreadable == 0) continue;
        std::string what =
            unplaced != 0 ? Counted(unplaced, "text finds", "texts find") + " no entry" : "";
        if (unreadable != 0)
            what += (what.empty() ? "" : ", ") +
                    Counted(unreadable, "line is no text", "lines are no texts");
        ShowMessage(texts + ": " + what + " - all kept", 11);
    }
}
