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
    ShowMessage(texts + ": " + what + " - all kept", 11);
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
