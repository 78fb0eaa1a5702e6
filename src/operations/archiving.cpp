// Menu choice 6: keeps the balanced account under last month's name and starts the new
// account from the uncleared entries and a carried-forward balance.
#include "operations/archiving.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "account/entries.h"
#include "account/entry_texts.h"
#include "account/short_date.h"
#include "frame/frame.h"
#include "frame/pause.h"
#include "frame/state.h"
#include "operations/account_loading.h"
#include "operations/balancing.h"
#include "operations/totals.h"
#include "platform/change_record.h"
#include "platform/durable_steps.h"
#include "platform/files.h"
#include "platform/io_codes.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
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

// The sum of every Amount of the current account, whatever the dates, and when keep is
// set its bytes. False (and reported) when the file is there but cannot be read: a sum of
// 0 would then be carried forward in silence.
bool SumCurrentAccount(double& sum, bool keep, std::string& bytes) {
    sum = 0;
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    AccountFile.Bind(CurrentAccountName);
    AccountFile.OpenRead();
    IoCode code = IoResult();
    if (code == IoFileNotFound) return true;
    if (code != IoOk) {
        ReportUnreadable(CurrentAccountName, code);
        return false;
    }
    std::optional<FileIdentity> opened;
    if (FileIdentity identity; AccountFile.Identity(identity)) opened = identity;
    // Every byte is read before any sum, so that both are of one state of the file.
    if (keep) bytes = std::string(AccountFile.UnreadText());
    AccountSums sums;
    AccountSumming summed = SumOpenAccount(sums, opened, false);
    if (summed.Code != IoOk) {
        ReportUnreadable(CurrentAccountName, summed.Code);
        return false;
    }
    if (!summed.Exact) {
        Refuse("NO MEMORY LEFT TO ADD UP Tavol1.DAT - NOTHING ARCHIVED");
        return false;
    }
    sum = sums.Sum();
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
        // A link to nowhere opens as "no such file", yet the name is taken.
        if (AccountOpenResult == IoFileNotFound && !NameTaken(ArchiveName) &&
            !NameTaken(TextsNameFor(ArchiveName)))
            return true;
        if (AccountOpenResult == IoOk) AccountFile.Close();
        if (CollisionCount >= MaxCandidates) return false;
        ArchiveName = stem + "-" + CounterText(CollisionCount) + ".DAT";
    }
}

// A new file written in full under a temporary name, for the change to put in place.
// False (and reported) when it did not reach the disk.
bool WriteKept(TextChannel& channel, ChangeStep& step, FunctionRef<void()> write) {
    channel.Create();
    write();
    IoCode code = channel.CloseKept(step.From, step.To);
    if (code == 0) return true;
    IoResult();
    ReportSaveFailure(code, CurrentAccountName);
    return false;
}

// The new current account: the uncleared entries in their file order, then the
// carry-forward entry.
bool WriteNewAccount(ChangeStep& step) {
    SecondFile.Bind(UnclearedName);
    SecondFile.OpenRead();
    IoCode code = IoResult();
    if (code != 0) {
        SecondFile.Close();
        IoResult();
        ReportUnreadable(UnclearedName, SecondFile.OpenCode() != 0 ? SecondFile.OpenCode() : code);
        return false;
    }
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    ReadResult result = ReadEntries(SecondFile, false);
    if (result.OutOfMemory) {
        ReleaseList();
        EndForNoMemory();
    }
    IoCode failed = FinishReading(SecondFile, result);
    IoResult();
    if (failed != 0) {
        ReleaseList();
        ReportUnreadable(UnclearedName, failed);
        return false;
    }

    CheckEntry carried;
    carried.CheckNo = BalanceCode;
    carried.Date = TodayText.Day;
    carried.Amount = CarryForwardSum;

    AccountFile.Bind(CurrentAccountName);
    bool written = WriteKept(AccountFile, step, [&] {
        if (EntryListHead != nullptr) SaveEntries(EntryListHead);
        WriteEntry(AccountFile, carried);
    });
    ReleaseList();
    return written;
}
}  // namespace

void ArchiveAccount() {
    // The uncleared file is what balancing leaves behind, so it also stands for a
    // balancing done in an earlier run.
    bool unclearedThere = FileExists(UnclearedName);
    if (!RunState.AccountBalanced && !unclearedThere) {
        Refuse("ACCOUNT MUST BE BALANCED PRIOR TO ARCHIVAL");
        return;
    }
    if (!unclearedThere) {
        // There but not readable is not missing: the uncleared entries may be in it.
        SecondFile.Bind(UnclearedName);
        SecondFile.OpenRead();
        IoResult();
        SecondFile.Close();
        if (ProtectWhenUnreadable(SecondFile)) {
            ReportUnreadable(UnclearedName, SecondFile.OpenCode());
            return;
        }
        // Without it the uncleared entries are gone; balancing must be possible again.
        RunState.AccountBalanced = false;
        Refuse("UNCLEARED FILE Tavol3.DAT NOT FOUND - BALANCE ACCOUNT AGAIN");
        return;
    }

    if (!SavesAllowed({CurrentAccountName, UnclearedName})) return;
    IoResult();
    // A linked current account stays a link: its target gets the new account, so the
    // archive is a copy rather than the file itself.
    const bool linked = SaveTarget(CurrentAccountName) != CurrentAccountName;
    std::string oldBytes;
    if (!SumCurrentAccount(CarryForwardSum, linked, oldBytes)) return;
    std::string stem = PreviousMonthStem();
    if (!ProbeArchiveName(stem)) {
        Refuse("NO FREE ARCHIVE NAME FOR " + stem + " - NOTHING ARCHIVED");
        return;
    }
    ChangeStep archive{ChangeStep::Kind::Move, CurrentAccountName, ArchiveName};
    ChangeStep account{ChangeStep::Kind::Replace, {}, {}};
    // A linked uncleared file keeps its link: its target goes, and the next balancing
    // writes through the link again.
    std::string unclearedTarget = SaveTarget(UnclearedName);
    ChangeStep uncleared{
        ChangeStep::Kind::Remove, unclearedTarget.empty() ? UnclearedName : unclearedTarget, {}};
    if (linked) {
        archive.Action = ChangeStep::Kind::Place;
        AccountFile.Bind(ArchiveName);
        if (!WriteKept(AccountFile, archive, [&] { AccountFile.Write(oldBytes); })) return;
    }
    if (!WriteNewAccount(account)) {
        if (linked) RemoveFile(archive.From);
        return;
    }

    // The texts go with their files: the account's to the archive, the uncleared
    // entries' to the new account, whose entries keep their order and content.
    std::vector<ChangeStep> steps{archive, account};
    if (NameTaken(TextsNameFor(CurrentAccountName)))
        steps.push_back(ChangeStep{ChangeStep::Kind::Move, TextsNameFor(CurrentAccountName),
                                   TextsNameFor(ArchiveName)});
    if (NameTaken(TextsNameFor(UnclearedName)))
        steps.push_back(ChangeStep{ChangeStep::Kind::Move, TextsNameFor(UnclearedName),
                                   TextsNameFor(CurrentAccountName)});
    steps.push_back(uncleared);
    ChangeOutcome outcome = CarryOutChange(AccountChangeNames(), steps);
    IoCode code = outcome.Code;
    bool stuck = outcome.Stuck;
    if (code != 0 && !stuck) {
        Refuse("Tavol1.DAT COULD NOT BE RENAMED - NOTHING ARCHIVED");
        return;
    }
    RunState.AccountBalanced = false;
    EndStatementPeriod();
    if (stuck) {
        ReportUnfinishedChange(code);
        return;
    }
    ShowMessage("Balanced Account Saved on disk as  \"" + ArchiveName + "\"", 10);
}
