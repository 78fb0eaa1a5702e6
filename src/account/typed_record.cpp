// The typed record: written line by line as the user types, folded into the account by
// the save that ends the operation or, after a kill, by the next start.
#include "account/typed_record.h"

#include <cmath>
#include <cstdio>

#include "account/account_files.h"
#include "account/account_form.h"
#include "account/account_names.h"
#include "account/check_sort.h"
#include "account/entry_texts.h"
#include "account/record_reader.h"
#include "platform/change_record.h"
#include "platform/durable_steps.h"
#include "platform/fault_hooks.h"
#include "platform/file_owner.h"
#include "platform/files.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/synced_append.h"
#include "platform/text_channel.h"
#include "platform/whole_file.h"
#include "support/calendar.h"

namespace {
constexpr const char* HeaderWord = "typed ";
constexpr const char* AddingWord = "adding";
constexpr const char* EditingWord = "editing";
constexpr const char* AddWord = "add ";
constexpr const char* AmountWord = "amount ";
constexpr const char* DeleteWord = "delete ";
constexpr const char* RegisterWord = "register";
constexpr const char* EntryWord = "entry ";
constexpr const char* TextWord = "text ";
// The longest text a register's text line holds, in bytes: far more than any typed one.
constexpr uint64_t LongestTextBytes = 9999;
// A first line is never longer; a file no longer than this that does not start with a
// whole one was cut while it was made, before anything was typed into it.
constexpr size_t LongestHeader = 96;
// Far more than any typing; a larger file is no record of this program's.
constexpr uint64_t MostRecordBytes = uint64_t(64) << 20;

// The record of the operation that runs, from StartTypedRecord until the save or
// ForgetTypedRecord. Kind picks the form of the lines that Keep writes.
struct Running {
    AppendedFile File;
    TypedKind Kind = TypedKind::Adding;
    TypedKeeping Keeping;
};
Running Typed;

// Padded with zeros to sixteen lowercase digits, because Reader::Hex takes exactly that many and
// no capitals: 255 becomes 00000000000000ff.
std::string Hex16(uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)value);
    return text;
}

// The checksum covers the body without the blank that follows it; Reader::Seal sums the same
// stretch.
std::string Sealed(std::string body) {
    uint64_t sum = Checksum(body);
    body += ' ';
    body += Hex16(sum);
    body += '\n';
    return body;
}

// The length goes first because a CheckNo may itself be a blank, the separator of the fields:
// "DEP" is written as 3:DEP.
std::string CountedText(std::string_view text) {
    return std::to_string(text.size()) + ":" + std::string(text);
}

struct Reader : RecordReader {
    bool Hex(uint64_t& value) {
        if (In.size() - At < 16) return false;
        value = 0;
        for (int i = 0; i < 16; ++i) {
            char c = In[At++];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) return false;
            value = value << 4 | uint64_t(digit);
        }
        return true;
    }
    bool CountedText(std::string& text) {
        uint64_t length = 0;
        if (!Number(length, 4) || length > LongestTextBytes || !Char(':')) return false;
        if (In.size() - At < length) return false;
        text = std::string(In.substr(At, length));
        if (text.find('\n') != std::string::npos) return false;
        At += length;
        return true;
    }
    // The checksum of the line from start, and its end.
    bool Seal(size_t start) {
        size_t sumAt = At;
        uint64_t sum = 0;
        if (!Char(' ') || !Hex(sum) || !Char('\n')) return false;
        return sum == Checksum(In.substr(start, sumAt - start));
    }
};

// The line from start to its end (a line feed at end) ends with the checksum of what
// comes before the blank in front of it.
bool SealedLine(std::string_view bytes, size_t start, size_t end) {
    constexpr size_t SealWidth = 17;  // the blank and sixteen hex digits
    if (end == std::string_view::npos || end - start < SealWidth) return false;
    Reader seal{bytes, end - SealWidth};
    uint64_t sum = 0;
    return seal.Char(' ') && seal.Hex(sum) &&
           sum == Checksum(bytes.substr(start, end - SealWidth - start));
}

bool ParseHeader(Reader& in, TypedRecord& record) {
    if (!in.Word(HeaderWord)) return false;
    if (in.Word(AddingWord))
        record.Kind = TypedKind::Adding;
    else if (in.Word(EditingWord))
        record.Kind = TypedKind::Editing;
    else if (in.Word(RegisterWord))
        record.Kind = TypedKind::Register;
    else
        return false;
    if (!in.Char(' ')) return false;
    record.Base = FileFingerprint{};
    if (!in.Char('-')) {
        if (!in.Number(record.Base.Size, 19)) return false;
        record.Base.Exists = true;
    }
    return in.Char(' ') && in.Hex(record.Base.Sum);
}

bool ParseRegisterChange(Reader& in, TypedChange& change, RegisterLine& line) {
    if (in.Word(AddWord))
        return in.Counted(change.CheckNo) && in.Char(' ') && in.Day(change.Date) &&
               in.Char(' ') && in.Amount(change.Amount);
    if (in.Word(EntryWord))
        line.Kind = RegisterLine::Line::Entry;
    else if (in.Word(DeleteWord))
        line.Kind = RegisterLine::Line::Delete;
    else if (in.Word(TextWord))
        line.Kind = RegisterLine::Line::Text;
    else
        return false;
    uint64_t place = 0;
    if (!in.Number(place, 18) || place == 0 || !in.Char(' ')) return false;
    change.Place = long(place);
    if (!in.Counted(change.CheckNo) || !in.Char(' ') || !in.Day(change.Date) || !in.Char(' ') ||
        !in.Amount(change.Amount))
        return false;
    if (line.Kind == RegisterLine::Line::Delete) return true;
    if (!in.Char(' ')) return false;
    if (line.Kind == RegisterLine::Line::Text) return in.CountedText(line.Text);
    return in.Counted(line.NewCheckNo) && in.Char(' ') && in.Day(line.NewDate) &&
           in.Char(' ') && in.Amount(line.NewAmount);
}

bool ParseChange(Reader& in, TypedKind kind, TypedChange& change, RegisterLine& line) {
    if (kind == TypedKind::Register) return ParseRegisterChange(in, change, line);
    if (kind == TypedKind::Adding) {
        if (!in.Word(AddWord)) return false;
    } else {
        if (in.Word(DeleteWord))
            change.Deleted = true;
        else if (!in.Word(AmountWord))
            return false;
        uint64_t place = 0;
        if (!in.Number(place, 18) || place == 0 || !in.Char(' ')) return false;
        change.Place = long(place);
    }
    return in.Counted(change.CheckNo) && in.Char(' ') && in.Day(change.Date) && in.Char(' ') &&
           in.Amount(change.Amount);
}

// The directory is synced whether or not the removal succeeds.
void RemoveRecordFile() {
    if (::RemoveFile(TypedRecordName)) DiskStep("typed record removed");
    SyncDirectory(".");
}

// What is in the record must not be made unfoldable by a later save in the same run. A
// file protected already keeps its own reason.
void HoldBackAccount() {
    if (FileProtection(CurrentAccountName) == IoOk) ProtectFile(CurrentAccountName, IoHeldBack);
}

IoCode PlainClose() {
    IoCode code = AccountFile.Close();
    return code != IoOk ? code : AccountFile.SaveError();
}

// The new account file, its texts and, withRecord, the record's removal, as one change.
// Without a record or texts to change it is the plain save.
ChangeOutcome SaveOverAccount(bool withRecord = true) {
    std::vector<ChangeStep> steps;
    if (IoCode code = AddTextsStep(CurrentAccountName, EntryListHead, 0, steps); code != IoOk) {
        ChangeStep dropped;
        if (AccountFile.CloseKept(dropped.From, dropped.To) == IoOk) ::RemoveFile(dropped.From);
        return {code};
    }
    if (!withRecord && steps.empty()) return {PlainClose()};
    ChangeStep account{ChangeStep::Kind::Replace, {}, {}};
    if (IoCode code = AccountFile.CloseKept(account.From, account.To); code != IoOk) {
        DropTextsSteps(steps);
        return {code};
    }
    steps.insert(steps.begin(), account);
    if (withRecord) steps.push_back(ChangeStep{ChangeStep::Kind::Remove, TypedRecordName, {}});
    return CarryOutChange(AccountChangeNames(), steps);
}

// One line of what was typed, synced into the record.
IoCode Keep(const std::string& line) {
    ++Typed.Keeping.Typed;
    if (!Typed.File.IsOpen()) return IoNotOpen;
    IoCode code = Typed.File.Add(line);
    if (code == IoOk) ++Typed.Keeping.Kept;
    return code;
}


// What the fold of a record came to: its code (IoChangedSince when an entry it changes
// is no longer there as it was, IoUntrusted with the line of a damaged record), and
// whether the save stopped part-way (stuck, as CarryOutChange says).
struct FoldResult {
    IoCode Code = IoOk;
    bool Stuck = false;
    size_t DamagedLine = 0;
};

// The entry of a change pushed at the list's head; null when no memory was left.
CheckEntry* PushChange(const TypedChange& change) {
    CheckEntry* entry = NewEntry();
    if (entry == nullptr) return nullptr;
    entry->CheckNo = change.CheckNo;
    entry->Date = change.Date;
    entry->Amount = change.Amount;
    PushEntry(entry);
    return entry;
}

// The entries of the list just loaded by their places in the file: the file's first at 0.
std::vector<CheckEntry*> EntriesByPlace() {
    std::vector<CheckEntry*> byPlace(size_t(CountEntries(EntryListHead)));
    size_t place = byPlace.size();
    for (CheckEntry* entry = EntryListHead; entry != nullptr; entry = entry->Next)
        byPlace[--place] = entry;
    return byPlace;
}

// The changes of an editing record on the list just loaded, by their places in the file;
// IoChangedSince when an entry there is not the one that was edited. The file is the one
// the record was typed for, so a place beyond its entries is no edit made in it: the
// record is damaged at its line of it.
FoldResult ApplyEdits(const TypedRecord& record) {
    std::vector<CheckEntry*> byPlace = EntriesByPlace();
    long count = long(byPlace.size());
    for (size_t i = 0; i < record.Changes.size(); ++i) {
        const TypedChange& change = record.Changes[i];
        if (change.Place > count) return {IoUntrusted, false, i + 2};
        CheckEntry& entry = *byPlace[size_t(change.Place - 1)];
        if (!(entry.CheckNo == change.CheckNo) || entry.Date != change.Date)
            return {IoChangedSince};
        if (change.Deleted)
            entry.Flag = 1;
        else
            entry.Amount = change.Amount;
    }
    return {};
}

bool SameContent(const CheckEntry& entry, const TypedChange& change) {
    return entry.CheckNo == change.CheckNo && entry.Date == change.Date &&
           AmountFileText(entry.Amount) == AmountFileText(change.Amount);
}

// The changes of a register's record on the list just loaded: an added entry takes the
// place after the last one's. IoChangedSince when an entry there is not as the record
// found it, IoNoMemory when no memory was left.
IoCode ApplyRegister(const TypedRecord& record) {
    std::vector<CheckEntry*> byPlace = EntriesByPlace();
    for (size_t i = 0; i < record.Changes.size(); ++i) {
        const TypedChange& change = record.Changes[i];
        const RegisterLine& line = record.RegisterLines[i];
        if (line.Kind == RegisterLine::Line::Add) {
            CheckEntry* entry = PushChange(change);
            if (entry == nullptr) return IoNoMemory;
            byPlace.push_back(entry);
            continue;
        }
        if (size_t(change.Place) > byPlace.size()) return IoChangedSince;
        CheckEntry& entry = *byPlace[size_t(change.Place - 1)];
        if (!SameContent(entry, change)) return IoChangedSince;
        if (line.Kind == RegisterLine::Line::Text) {
            SetTextOf(&entry, line.Text);
        } else if (line.Kind == RegisterLine::Line::Delete) {
            entry.Flag = 1;
            DropTextOf(&entry);
        } else {
            entry.CheckNo = line.NewCheckNo;
            entry.Date = line.NewDate;
            entry.Amount = line.NewAmount;
        }
    }
    CurrentEntry = nullptr;
    ReleaseFlaggedEntries();
    return IoOk;
}

// False when no memory was left for them all.
bool PushTyped(const TypedRecord& record) {
    for (const TypedChange& change : record.Changes)
        if (PushChange(change) == nullptr) return false;
    CurrentEntry = nullptr;
    return true;
}

// The record's operation's save, on the account file as it is now.
FoldResult FoldInto(const TypedRecord& record) {
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    IoResult();
    IoCode opened = OpenCurrentAccount();
    if (opened != IoOk && opened != IoFileNotFound) return {opened};
    if (opened == IoOk) {
        ReadResult read = ReadEntries(AccountFile, false);
        IoCode failed = FinishReading(AccountFile, read);
        if (read.OutOfMemory || failed != IoOk) {
            ReleaseList();
            return {failed != IoOk ? failed : IoNoMemory};
        }
    }
    if (IoCode held = FileProtection(CurrentAccountName); held != IoOk) {
        ReleaseList();
        return {held};
    }
    if (IoCode unreadable = PlaceTexts(CurrentAccountName, EntryListHead); unreadable != IoOk) {
        ReleaseList();
        return {unreadable};
    }
    FoldResult applied;
    if (record.Kind == TypedKind::Register)
        applied.Code = ApplyRegister(record);
    else if (record.Kind == TypedKind::Adding)
        applied.Code = PushTyped(record) ? IoOk : IoNoMemory;
    else
        applied = ApplyEdits(record);
    // What adding and the register made goes where a save sorts it; editing keeps places.
    if (applied.Code == IoOk && record.Kind != TypedKind::Editing && !SortKeepingTexts(EntryListHead))
        applied.Code = IoNoMemory;
    if (applied.Code != IoOk) {
        ReleaseList();
        return applied;
    }
    IoResult();
    AccountFile.Bind(CurrentAccountName);
    AccountFile.Create();
    if (record.Kind == TypedKind::Adding) {
        SaveEntries(EntryListHead);
    } else {
        SecondFile.Bind(NullDeviceName);
        SecondFile.Create();
        SaveEntries(EntryListHead);
        SecondFile.Close();
    }
    ChangeOutcome saved = SaveOverAccount();
    ReleaseList();
    IoResult();
    return {saved.Code, saved.Stuck};
}

enum class Pending { Nothing, Changes, Unreadable, Damaged, Foreign };

// The record as it is on disk: IoOk with its bytes, or the code of why it cannot be read;
// owner is its owner's user id.
IoCode ReadRecordFile(std::string& bytes, uint32_t& owner) {
    return ReadWholeFile(TypedRecordName, MostRecordBytes, bytes, false, &owner);
}

// What a record there holds, for the readers of the account that leave it out.
Pending ReadPending(TypedRecord& record, uint32_t& owner) {
    std::string bytes;
    bool torn = false;
    IoCode code = ReadRecordFile(bytes, owner);
    if (code == IoFileNotFound) return Pending::Nothing;
    if ((code == IoOk || code == IoFileTooLarge) && !OwnedByRunningUser(owner))
        return Pending::Foreign;
    if (code != IoOk) return Pending::Unreadable;
    if (!ParseTypedRecord(bytes, record, torn))
        return bytes.size() <= LongestHeader ? Pending::Nothing : Pending::Unreadable;
    if (record.DamagedLine != 0) return Pending::Damaged;
    return record.Changes.empty() ? Pending::Nothing : Pending::Changes;
}

std::string DamageText(size_t line) {
    return "line " + std::to_string(line) + " of Tavol.TYP is damaged";
}

// What the start adds to a damaged record's line, where the repair is told.
constexpr const char* RepairHint = " - see the README";

std::string ForeignText(uint32_t owner) {
    return std::string("Tavol.TYP is owned by another user (") + OwnerName(owner) + ")";
}

// No control character in it: what the typing can give.
bool Printable(std::string_view text) {
    for (char c : text)
        if (uint8_t(c) < 32 || uint8_t(c) == 127) return false;
    return true;
}

// Whether an entry of that content reads back from the account file exactly.
bool EntryTakeable(const CheckNoText& checkNo, DayNumber date, double amount) {
    if (!std::isfinite(amount) || !Printable(checkNo.View())) return false;
    if (date < 0 || date > LastCalendarDay) return false;
    CheckEntry entry;
    entry.CheckNo = checkNo;
    entry.Date = date;
    entry.Amount = amount;
    char text[LongestEntryText];
    bool readsBack = true;
    PutEntryText(entry, text, readsBack);
    return readsBack;
}

// A change as the program writes it, and one that the account file takes back exactly:
// an entry added holds what the typing can give (a CheckNo of printable characters, a
// day of the calendar) and reads back as itself; an edit's CheckNo and day are those of
// the entry at its place, which the fold checks, and its amount reads back as itself.
bool Takeable(TypedKind kind, const TypedChange& change, const RegisterLine& registerLine,
              std::string_view line) {
    std::string written = kind == TypedKind::Register ? TypedRegisterText(change, registerLine)
                                                      : TypedChangeText(kind, change);
    if (!std::isfinite(change.Amount) || written != line) return false;
    if (kind == TypedKind::Editing) {
        char text[AmountFileWidth];
        return PutAmountFileText(change.Amount, text) || change.Amount == 0;
    }
    if (kind == TypedKind::Register) {
        switch (registerLine.Kind) {
            case RegisterLine::Line::Add: break;
            case RegisterLine::Line::Delete: return true;
            case RegisterLine::Line::Entry:
                return EntryTakeable(registerLine.NewCheckNo, registerLine.NewDate,
                                     registerLine.NewAmount);
            case RegisterLine::Line::Text:
                // A text is one line of the texts file.
                return Printable(registerLine.Text);
        }
    }
    return EntryTakeable(change.CheckNo, change.Date, change.Amount);
}

bool SameFile(const FileFingerprint& a, const FileFingerprint& b) {
    return a.Exists == b.Exists && a.Size == b.Size && a.Sum == b.Sum;
}
}  // namespace

std::string TypedHeaderText(TypedKind kind, const FileFingerprint& base) {
    std::string body = HeaderWord;
    body += kind == TypedKind::Adding    ? AddingWord
            : kind == TypedKind::Editing ? EditingWord
                                         : RegisterWord;
    body += ' ';
    body += base.Exists ? std::to_string(base.Size) : "-";
    body += ' ';
    body += Hex16(base.Exists ? base.Sum : 0);
    return Sealed(body);
}

std::string TypedRegisterText(const TypedChange& change, const RegisterLine& line) {
    if (line.Kind == RegisterLine::Line::Add) return TypedChangeText(TypedKind::Adding, change);
    bool text = line.Kind == RegisterLine::Line::Text;
    bool deleted = line.Kind == RegisterLine::Line::Delete;
    std::string body = std::string(text ? TextWord : deleted ? DeleteWord : EntryWord) +
                       std::to_string(change.Place) + " " + CountedText(change.CheckNo.View()) +
                       " " + std::to_string(change.Date) + " " + AmountFileText(change.Amount);
    if (deleted) return Sealed(body);
    body += " ";
    if (text)
        body += std::to_string(line.Text.size()) + ":" + line.Text;
    else
        body += CountedText(line.NewCheckNo.View()) + " " + std::to_string(line.NewDate) + " " +
                AmountFileText(line.NewAmount);
    return Sealed(body);
}

std::string TypedChangeText(TypedKind kind, const TypedChange& change) {
    std::string body;
    if (kind == TypedKind::Adding || kind == TypedKind::Register) {
        body = AddWord;
    } else {
        body = change.Deleted ? DeleteWord : AmountWord;
        body += std::to_string(change.Place) + " ";
    }
    body += CountedText(change.CheckNo.View()) + " " + std::to_string(change.Date) + " " +
            AmountFileText(change.Amount);
    return Sealed(body);
}

bool ParseTypedRecord(std::string_view bytes, TypedRecord& record, bool& torn) {
    record = TypedRecord{};
    torn = false;
    Reader in{bytes};
    if (!ParseHeader(in, record) || !in.Seal(0)) return false;
    for (size_t line = 2; in.At < bytes.size(); ++line) {
        size_t start = in.At;
        size_t end = bytes.find('\n', start);
        bool last = end == std::string_view::npos || end + 1 == bytes.size();
        if (!SealedLine(bytes, start, end)) {
            // Only the addition being written when it stopped can be cut.
            if (last)
                torn = true;
            else
                record.DamagedLine = line;
            break;
        }
        // A sealed line was written whole: content it should not hold is no tear.
        TypedChange change;
        RegisterLine registerLine;
        if (!ParseChange(in, record.Kind, change, registerLine) || !in.Seal(start) ||
            in.At != end + 1 ||
            !Takeable(record.Kind, change, registerLine, bytes.substr(start, in.At - start))) {
            record.DamagedLine = line;
            break;
        }
        record.Changes.push_back(change);
        if (record.Kind == TypedKind::Register)
            record.RegisterLines.push_back(std::move(registerLine));
        in.At = end + 1;
    }
    return true;
}

IoCode StartTypedRecord(TypedKind kind, const FileFingerprint* known) {
    ForgetTypedRecord();
    Typed.Kind = kind;
    if (IoCode held = FileProtection(CurrentAccountName); held != IoOk) return held;
    FileFingerprint base;
    if (known != nullptr)
        base = *known;
    else if (IoCode code = FingerprintFile(CurrentAccountName, base); code != IoOk)
        return code;
    return Typed.File.Create(TypedRecordName, TypedHeaderText(kind, base));
}

TypedChange TypedChangeOf(const CheckEntry& entry, long place) {
    TypedChange change;
    change.Place = place;
    change.CheckNo = entry.CheckNo;
    change.Date = entry.Date;
    change.Amount = entry.Amount;
    return change;
}

IoCode KeepAddedEntry(const CheckEntry& entry) {
    return Keep(TypedChangeText(Typed.Kind, TypedChangeOf(entry)));
}

IoCode KeepEditedEntry(long place, const CheckEntry& entry) {
    TypedChange change = TypedChangeOf(entry, place);
    change.Deleted = entry.Flag != 0;
    return Keep(TypedChangeText(Typed.Kind, change));
}

ChangeOutcome CloseAccountSave() {
    if (!Typed.File.IsOpen()) return SaveOverAccount(false);
    Typed.File.Close();
    if (Typed.Keeping.Kept == 0) {
        // Nothing in the record can be folded twice: the plain save will do, and the
        // empty record goes whatever its outcome.
        ChangeOutcome saved = SaveOverAccount(false);
        RemoveRecordFile();
        return saved;
    }
    ChangeOutcome saved = SaveOverAccount();
    if (saved.Code != IoOk && !saved.Stuck) HoldBackAccount();
    return saved;
}

IoCode KeepRegisterChange(const TypedChange& change, const RegisterLine& line) {
    return Keep(TypedRegisterText(change, line));
}

TypedKeeping TypedRecordKeeping() {
    return Typed.Keeping;
}

// Goes by the name alone, so it can be true where TypedChangesPending gives 0, as for an empty or
// unreadable record.
bool TypedRecordPending() {
    return NameTaken(TypedRecordName);
}

void ForgetTypedRecord() {
    Typed.File.Close();
    Typed.Keeping = TypedKeeping{};
}

TypedFold FoldTypedRecord() {
    TypedFold fold;
    auto keep = [&](const std::string& why) {
        HoldBackAccount();
        fold.WhyKept = why;
        return fold;
    };
    // A record with nothing to fold goes, but not while a change of the account is kept:
    // that change may still name it.
    auto drop = [&] {
        if (FileProtection(CurrentAccountName) == IoOk) RemoveRecordFile();
        return fold;
    };
    std::string bytes;
    uint32_t owner = 0;
    IoCode code = ReadRecordFile(bytes, owner);
    if (code == IoFileNotFound) return fold;
    // Another user's record is not this run's to fold or to remove, whatever it holds.
    if ((code == IoOk || code == IoFileTooLarge) && !OwnedByRunningUser(owner))
        return keep(ForeignText(owner));
    if (code != IoOk) return keep("Tavol.TYP cannot be read: " + IoErrorText(code));
    TypedRecord record;
    bool torn = false;
    if (!ParseTypedRecord(bytes, record, torn)) {
        if (bytes.size() <= LongestHeader) return drop();
        return keep("Tavol.TYP is not a record of typed entries");
    }
    fold.Kind = record.Kind;
    // Nothing of a damaged record goes in: the lines after the damage are typed too.
    if (record.DamagedLine != 0) return keep(DamageText(record.DamagedLine) + RepairHint);
    if (record.Changes.empty()) return drop();
    if (IoCode held = FileProtection(CurrentAccountName); held != IoOk)
        return keep("Tavol1.DAT cannot be saved: " + IoErrorText(held));
    FileFingerprint now;
    if (code = FingerprintFile(CurrentAccountName, now); code != IoOk)
        return keep("Tavol1.DAT cannot be read: " + IoErrorText(code));
    if (!SameFile(now, record.Base)) return keep("Tavol1.DAT has changed since");
    FoldResult folded = FoldInto(record);
    if (folded.Code == IoOk) return fold;
    if (folded.DamagedLine != 0) return keep(DamageText(folded.DamagedLine) + RepairHint);
    if (folded.Code == IoChangedSince) return keep("Tavol1.DAT has changed since");
    return keep((folded.Stuck ? "Change NOT finished: " : "Account NOT saved: ") +
                IoErrorText(folded.Code));
}

std::string TypedPendingNote() {
    TypedRecord record;
    uint32_t owner = 0;
    Pending pending = ReadPending(record, owner);
    if (pending == Pending::Nothing) return {};
    if (pending == Pending::Unreadable)
        return "Tavol.TYP cannot be read: typed entries may be missing from the account";
    if (pending == Pending::Damaged)
        return DamageText(record.DamagedLine) + ": typed entries may be missing from the account";
    if (pending == Pending::Foreign)
        return ForeignText(owner) + ": typed entries may be missing from the account";
    size_t count = record.Changes.size();
    const char* what = record.Kind == TypedKind::Adding ? (count == 1 ? "entry" : "entries")
                                                        : (count == 1 ? "change" : "changes");
    return std::to_string(count) + " typed " + what + " in Tavol.TYP " +
           (count == 1 ? "is" : "are") + " not in the account yet and left out";
}
