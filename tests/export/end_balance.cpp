// The program's own end balance of account files, for the tests that read the export
// with other tools: the entries as the program reads them, counted by its own totals,
// every entry whatever its date.
#include <cstdio>

#include "account/account_files.h"
#include "account/entries.h"
#include "frame/frame.h"
#include "operations/totals.h"
#include "platform/io_codes.h"
#include "platform/text_channel.h"

int main(int argc, char** argv) {
    // The calendar's last day, so that no entry waits for its day.
    TodayText.Day = 876581;
    AccountSums sums;
    for (int i = 1; i < argc; ++i) {
        TextChannel file;
        file.Bind(argv[i]);
        file.OpenRead();
        if (IoCode code = IoResult(); code != 0) {
            std::fprintf(stderr, "%s: %s\n", argv[i], IoErrorText(code).c_str());
            return 1;
        }
        EntryListHead = CurrentEntry = nullptr;
        ReadEntries(file, false);
        for (const CheckEntry* entry = EntryListHead; entry != nullptr; entry = entry->Next)
            sums.Add(*entry);
        ReleaseEntries(EntryListHead);
        file.Close();
    }
    std::printf("%.2f\n", sums.Totals().EndBalance);
    return 0;
}
