// Menu choice 6: keeps the balanced account under last month's name and starts the new
// account from the uncleared entries and a carried-forward balance.
#include "operations/archiving.h"

#include <cstdlib>
#include <string>

#include "account/account_files.h"
#include "account/entries.h"
#include "account/short_date.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "shell/frame.h"
#include "shell/pause.h"
#include "shell/state.h"
#include "support/numbers.h"
#include "support/pictures.h"

std::string ArchiveName;
int CollisionCount = 0;
double CarryForwardSum = 0;

namespace {
// Past this many taken names the directory is not usable (every open fails), and the
// probe gives up instead of running on.
constexpr int MaxCandidates = 10000;

void Refuse(const std::string& text) {
    // A pending code would silence the message.
    IoResult();
    ShowMessage(text, 12);
}

void ReleaseList() {
    ReleaseEntries(EntryListHead);
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
}

// The sum of every Amount of the current account, whatever the dates. False when the file
// exists but cannot be read: a sum of 0 would then be carried forward in silence.
bool SumCurrentAccount(double& sum) {
    sum = 0;
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    AccountFile.Bind(CurrentAccountName);
    AccountFile.OpenRead();
    int code = IoResult();
    if (code == IoFileNotFound) return true;
    if (code != IoOk) return false;
    ReadEntries(AccountFile, false);
    AccountFile.Close();
    IoResult();
    for (const CheckEntry* entry = EntryListHead; entry != nullptr; entry = entry->Next)
        sum += entry->Amount;
    ReleaseList();
    return true;
}

// Last month's abbreviation and two-digit year, as in NOV90.
std::string PreviousMonthStem() {
    std::string year = FormatTodayPicture("yy");
    int month = std::atoi(FormatTodayPicture("mm").c_str());
    if (month < 1 || month > 12) month = 1;
    if (month > 1) return std::string(MonthAbbreviations[month - 2]) + year;
    int previous = (std::atoi(year.c_str()) + 99) % 100;
    return std::string(MonthAbbreviations[11]) + char('0' + previous / 10) +
           char('0' + previous % 10);
}

std::string CounterText(int count) {
    if (count <= 9) return FormatNumberPicture("#", count);
    return std::to_string(count);
}

// The first candidate whose open reports "no such file". Any other failure (a directory,
// no access) counts as taken: the name cannot be ours without risking someone's file.
bool ProbeArchiveName(const std::string& stem) {
    ArchiveName = stem + ".DAT";
    CollisionCount = 0;
    IoResult();
    for (;;) {
        ++CollisionCount;
        AccountFile.Bind(ArchiveName);
        AccountFile.OpenRead();
        AccountOpenResult = int16_t(IoResult());
        if (AccountOpenResult == IoFileNotFound) return true;
        if (AccountOpenResult == IoOk) AccountFile.Close();
        if (CollisionCount >= MaxCandidates) return false;
        ArchiveName = stem + "-" + CounterText(CollisionCount) + ".DAT";
    }
}

// The new current account, written beside the old one: the uncleared entries in their
// file order, then the carry-forward entry. False (and reported) when it did not reach the disk.
bool WriteNewAccount() {
    SecondFile.Bind(UnclearedName);
    SecondFile.OpenRead();
    int code = IoResult();
    if (code != 0) {
        Refuse("UNCLEARED FILE Tavol3.DAT CANNOT BE READ - NOTHING ARCHIVED");
        return false;
    }
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    ReadEntries(SecondFile, false);
    SecondFile.Close();
    IoResult();

    CheckEntry carried;
    carried.CheckNo = BalanceCode;
    carried.Date = TodayText.Day;
    carried.Amount = CarryForwardSum;

    AccountFile.Bind(ArchiveWorkName);
    AccountFile.Create();
    if (EntryListHead != nullptr) SaveEntries(EntryListHead);
    WriteEntry(AccountFile, carried);
    code = AccountFile.Close();
    if (code == 0) code = AccountFile.SaveError();
    ReleaseList();
    if (code != 0) {
        IoResult();
        ReportSaveFailure(code, CurrentAccountName);
        return false;
    }
    return true;
}

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& name, std::string& bytes) {
    TextChannel channel;
    channel.Bind(name);
    channel.OpenRead();
    if (IoResult() != 0) return false;
    bytes = std::string(channel.UnreadText());
    channel.Close();
    return true;
}

// One entry of the carry-forward form and nothing else.
bool IsOnlyACarryForward(const std::string& bytes) {
    const std::string head = std::string(BalanceCode) + "\r\n";
    if (bytes.compare(0, head.size(), head) != 0) return false;
    size_t dateEnd = bytes.find("\r\n", head.size());
    if (dateEnd == std::string::npos || dateEnd == head.size()) return false;
    for (size_t i = head.size(); i < dateEnd; ++i)
        if (!(bytes[i] == '-' || (bytes[i] >= '0' && bytes[i] <= '9'))) return false;
    return bytes.size() == dateEnd + 2 + AmountFileWidth + 2 &&
           bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
}

// A rename through the channel; its failure is the only code it leaves.
bool RenameFile(TextChannel& channel, const std::string& from, const std::string& to) {
    IoResult();
    channel.Bind(from);
    channel.Rename(to);
    return IoResult() == 0;
}
}  // namespace

void ArchiveAccount() {
    // The uncleared file is what balancing leaves behind, so it also stands for a
    // balancing done in an earlier run.
    bool unclearedThere = FileExists(UnclearedName);
    if (!AccountBalanced && !unclearedThere) {
        Refuse("ACCOUNT MUST BE BALANCED PRIOR TO ARCHIVAL");
        return;
    }
    if (!unclearedThere) {
        // Without it the uncleared entries are gone; balancing must be possible again.
        AccountBalanced = false;
        Refuse("UNCLEARED FILE Tavol3.DAT NOT FOUND - BALANCE ACCOUNT AGAIN");
        return;
    }

    IoResult();
    if (!SumCurrentAccount(CarryForwardSum)) {
        Refuse("CURRENT ACCOUNT Tavol1.DAT CANNOT BE READ - NOTHING ARCHIVED");
        return;
    }
    std::string stem = PreviousMonthStem();
    if (!ProbeArchiveName(stem)) {
        Refuse("NO FREE ARCHIVE NAME FOR " + stem + " - NOTHING ARCHIVED");
        return;
    }
    if (!WriteNewAccount()) return;

    // Each step leaves every entry in some file, and the message says which.
    if (!RenameFile(SecondFile, CurrentAccountName, ArchiveName)) {
        RemoveFile(ArchiveWorkName);
        Refuse("Tavol1.DAT COULD NOT BE RENAMED - NOTHING ARCHIVED");
        return;
    }
    if (!RenameFile(AccountFile, ArchiveWorkName, CurrentAccountName)) {
        Refuse("ARCHIVED AS " + ArchiveName + " BUT THE NEW ACCOUNT IS IN " + ArchiveWorkName);
        return;
    }
    AccountBalanced = false;
    if (!RemoveFile(UnclearedName)) {
        Refuse("ARCHIVED AS " + ArchiveName + " - DELETE Tavol3.DAT, IT IS NOW IN Tavol1.DAT");
        return;
    }
    ShowMessage("Balanced Account Saved on disk as  \"" + ArchiveName + "\"", 10);
}

void FinishInterruptedArchive() {
    IoResult();
    if (FileExists(ArchiveWorkName)) {
        if (FileExists(CurrentAccountName)) {
            // Stopped before the old account moved: the uncleared file still holds all
            // the work file has, and the next archive writes it anew.
            RemoveFile(ArchiveWorkName);
        } else {
            // Stopped after the old account went to its archive: the work file is the
            // new account.
            RenameFile(AccountFile, ArchiveWorkName, CurrentAccountName);
        }
    }
    // Stopped after the new account was in place: its uncleared entries are in it, and
    // left beside it they would be archived and carried forward a second time. (An empty
    // uncleared file carries nothing twice, and may be a balancing that tagged nothing.)
    std::string current, uncleared;
    if (FileExists(UnclearedName) && ReadWholeFile(CurrentAccountName, current) &&
        ReadWholeFile(UnclearedName, uncleared) && !uncleared.empty() &&
        current.compare(0, uncleared.size(), uncleared) == 0 &&
        IsOnlyACarryForward(current.substr(uncleared.size())))
        RemoveFile(UnclearedName);
    IoResult();
}
