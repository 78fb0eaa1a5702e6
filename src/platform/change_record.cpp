// The record through which a change of several files lands whole: written and synced
// before the first step, and carried out again from any point at the next start, but only
// as far as every file is what the record says it is.
#include "platform/change_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/durable_steps.h"
#include "platform/fault_hooks.h"
#include "platform/file_owner.h"
#include "platform/files.h"
#include "platform/fingerprint.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/run_lock.h"
#include "platform/temporary_names.h"
#include "platform/whole_file.h"

namespace {
using Kind = ChangeStep::Kind;

// The name as a refusal may show it: printable, and short enough for one line.
std::string Shown(const std::string& name) {
    std::string shown;
    for (char c : name) shown += uint8_t(c) < 32 || uint8_t(c) == 127 ? '?' : c;
    if (shown.size() > 24) shown = "..." + shown.substr(shown.size() - 21);
    return shown;
}

bool Same(const RecordedFile& a, const RecordedFile& b) {
    if (a.Present != b.Present) return false;
    return !a.Present || (a.Size == b.Size && a.Sum == b.Sum);
}

// What a record may ask for: the steps a change of this program makes, on the account's
// own files in the directory or, where one of them is linked, on the link's target as it
// resolves now, each temporary file beside the file it is to become. Empty when the step
// may be carried out, else why not.
class NameRules {
  public:
    explicit NameRules(const ChangeRecordNames& names) : Names(names) {
        for (const std::string& name : names.Replaced) Replaced.insert(Resolved(name));
        for (const std::string& name : names.Removed) Removed.insert(Resolved(name));
        Replaced.erase(std::string());
        Removed.erase(std::string());
    }

    std::string Refusal(const ChangeStep& step) const {
        const std::string& file = TakesTwoNames(step.Action) ? step.To : step.From;
        if (!Allowed(file)) return "the record names " + Shown(file) + ", not an account file";
        if (step.Action == Kind::Move && !Allowed(step.From))
            return "the record names " + Shown(step.From) + ", not an account file";
        if (FromIsTemporary(step.Action) && !TemporaryOf(step.From, step.To))
            return "the record names " + Shown(step.From) + ", not a file of its own";
        switch (step.Action) {
            case Kind::Replace:
                if (Replaced.count(step.To) == 0) return "the record replaces " + Shown(step.To);
                break;
            case Kind::Remove:
                if (Removed.count(step.From) == 0) return "the record removes " + Shown(step.From);
                break;
            case Kind::Move:
                if (!Listed(Names.Moved, step.From)) return "the record moves " + Shown(step.From);
                [[fallthrough]];
            case Kind::Place:
                if (!InDirectory(step.To) || Names.IsNewName == nullptr ||
                    !Names.IsNewName(step.To))
                    return "the record puts a file on " + Shown(step.To);
                break;
        }
        return {};
    }

  private:
    const ChangeRecordNames& Names;
    std::set<std::string> Targets;
    std::set<std::string> Replaced, Removed;

    // A linked file's target, an unlinked one's own name.
    std::string Resolved(const std::string& name) {
        if (!Listed(Names.Linked, name)) return name;
        std::string target = SaveTarget(name);
        if (!target.empty()) Targets.insert(target);
        return target;
    }

    static bool Listed(const std::vector<std::string>& names, const std::string& name) {
        for (const std::string& listed : names)
            if (listed == name) return true;
        return false;
    }

    static bool InDirectory(const std::string& name) {
        return name.find('/') == std::string::npos && name != "." && name != "..";
    }

    bool Allowed(const std::string& name) const {
        if (Targets.count(name) != 0) return true;
        return InDirectory(name) && Names.IsOwnFile != nullptr && Names.IsOwnFile(name);
    }

    // A temporary name of the file, in the directory of the file it is to become.
    static bool TemporaryOf(const std::string& temp, const std::string& file) {
        return DirectoryOf(temp) == DirectoryOf(file) &&
               TemporaryNameBase(BaseOf(temp)) == BaseOf(file);
    }
};

// The files after each number of steps: States[k] is how every file must be once k steps
// are done.
struct Expected {
    std::vector<std::map<std::string, RecordedFile>> States;
};

// Follows the steps from the recorded start; false when a step could not be made from
// the state before it (a source that is not there, a new name that is taken).
bool Simulate(const ChangeRecordContent& content, Expected& expected, std::string& why) {
    std::map<std::string, RecordedFile> state;
    for (const RecordedFile& file : content.Files) {
        if (!state.emplace(file.Name, file).second) {
            why = "the record names " + Shown(file.Name) + " twice";
            return false;
        }
    }
    std::set<std::string> used;
    for (const ChangeStep& step : content.Steps) {
        used.insert(step.From);
        if (TakesTwoNames(step.Action)) used.insert(step.To);
    }
    if (used.size() != state.size()) {
        why = "the record's files are not those of its steps";
        return false;
    }
    for (const std::string& name : used)
        if (state.count(name) == 0) {
            why = "the record's files are not those of its steps";
            return false;
        }
    expected.States.push_back(state);
    for (const ChangeStep& step : content.Steps) {
        RecordedFile& from = state[step.From];
        if (!from.Present) {
            why = "the record moves " + Shown(step.From) + ", which is gone by then";
            return false;
        }
        if (TakesTwoNames(step.Action)) {
            RecordedFile& to = state[step.To];
            if (step.Action != Kind::Replace && to.Present) {
                why = "the record puts a file on " + Shown(step.To) + ", which is taken";
                return false;
            }
            to.Present = true;
            to.Size = from.Size;
            to.Sum = from.Sum;
        }
        from = RecordedFile{from.Name};
        expected.States.push_back(state);
    }
    for (const ChangeStep& step : content.Steps)
        if (FromIsTemporary(step.Action) && state[step.From].Present) {
            why = "the record leaves " + Shown(step.From) + " behind";
            return false;
        }
    return true;
}

// How a file differs from what was expected, as a refusal says it.
std::string Difference(const std::string& name, const RecordedFile& wanted,
                       const RecordedFile& found) {
    if (wanted.Present && !found.Present) return Shown(name) + " is missing";
    if (!wanted.Present) return Shown(name) + " is there, where the change takes it away";
    return Shown(name) + " has changed since the change began";
}

// Why the observed files are at no point of the change: the point with the fewest files
// out of place gives the reason. Empty when they are at point done.
std::string Locate(const Expected& expected, const std::map<std::string, RecordedFile>& seen,
                   size_t& done) {
    size_t fewest = SIZE_MAX;
    std::string why;
    for (size_t k = 0; k < expected.States.size(); ++k) {
        size_t wrong = 0;
        std::string first;
        for (const auto& [name, wanted] : expected.States[k]) {
            const RecordedFile& found = seen.at(name);
            if (Same(wanted, found)) continue;
            if (wrong++ == 0) first = Difference(name, wanted, found);
        }
        if (wrong == 0) {
            done = k;
            return {};
        }
        // Ties go to the earlier point: what is missing there is what the rest needs.
        if (wrong < fewest) {
            fewest = wrong;
            why = first;
        }
    }
    return why;
}

// 0 or the errno.
int DoStep(const ChangeStep& step) {
    int err = 0;
    switch (step.Action) {
        case Kind::Move:
        case Kind::Place:
            err = RenameNoReplace(step.From.c_str(), step.To.c_str());
            break;
        case Kind::Replace:
            if (::rename(step.From.c_str(), step.To.c_str()) != 0) err = errno;
            break;
        case Kind::Remove:
            if (::unlink(step.From.c_str()) != 0) err = errno;
            break;
    }
    if (err == 0) DiskStep(step.Action == Kind::Remove ? "file removed" : "file renamed");
    return err;
}

std::string StepFailure(const ChangeStep& step, IoCode code) {
    return Shown(step.From) +
           (step.Action == Kind::Remove ? " cannot be removed: " : " cannot be renamed: ") +
           IoErrorText(code);
}

// Makes the step's renames or removal last before anything depends on it.
IoCode SyncStep(const ChangeStep& step) {
    std::string from = DirectoryOf(step.From);
    IoCode code = SyncDirectory(from);
    if (code == IoOk && TakesTwoNames(step.Action) && DirectoryOf(step.To) != from)
        code = SyncDirectory(DirectoryOf(step.To));
    return code;
}

void Protect(const ChangeRecordContent& content, IoCode code) {
    for (const RecordedFile& file : content.Files) ProtectFile(file.Name, code);
}

IoCode RemoveRecord(const ChangeRecordNames& names) {
    if (::unlink(names.Record) != 0 && errno != ENOENT) return IoCodeFromErrno(errno);
    DiskStep("record removed");
    // The change is whole without it; a record that comes back finds every step done.
    SyncDirectory(".");
    return IoOk;
}

void RemoveTemporaries(const std::vector<ChangeStep>& steps) {
    for (const ChangeStep& step : steps)
        if (FromIsTemporary(step.Action)) ::unlink(step.From.c_str());
}

// Steps from done on, each checked against the record first and made durable after;
// then the record removed. IoOk, or the code with why.
RecordedChangeOutcome CarryOutFrom(const ChangeRecordNames& names,
                                   const ChangeRecordContent& content, const Expected& expected,
                                   size_t& done, bool check) {
    for (; done < content.Steps.size(); ++done) {
        const ChangeStep& step = content.Steps[done];
        if (check) {
            for (const std::string* name : {&step.From, &step.To}) {
                if (name->empty()) continue;
                RecordedFile found;
                if (IoCode code = ObserveFile(*name, found); code != IoOk)
                    return {code, Shown(*name) + " cannot be read: " + IoErrorText(code)};
                const RecordedFile& wanted = expected.States[done].at(*name);
                if (!Same(wanted, found)) return {IoChangedSince, Difference(*name, wanted, found)};
            }
        }
        if (int err = DoStep(step); err != 0)
            return {IoCodeFromErrno(err), StepFailure(step, IoCodeFromErrno(err))};
        if (IoCode code = SyncStep(step); code != IoOk) {
            ++done;
            return {code, "the directory cannot be synced: " + IoErrorText(code)};
        }
    }
    if (IoCode code = RemoveRecord(names); code != IoOk)
        return {code, std::string(names.Record) + " cannot be removed: " + IoErrorText(code)};
    return {};
}

// What writing the record came to: its code, and whether the record is in place, which
// it can be even after a failure.
struct RecordWriting {
    IoCode Code = IoOk;
    bool Placed = false;
};
// Writes the record under a temporary name and renames it into place, so that it is
// there whole or not at all; an existing record (a change still stuck) is never replaced.
RecordWriting WriteRecord(const ChangeRecordNames& names, const ChangeRecordContent& content) {
    std::string text = FormatChangeRecord(content);
    std::string temp = TemporaryTemplateFor(names.Record);
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return {IoCodeFromErrno(errno)};
    int err = WriteAll(fd, text.data(), text.size()) ? 0 : errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (err == 0) DiskStep("record synced");
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) err = RenameNoReplace(temp.c_str(), names.Record);
    if (err != 0) {
        ::unlink(temp.c_str());
        return {IoCodeFromErrno(err)};
    }
    DiskStep("record renamed");
    return {SyncDirectory("."), true};
}

// At most the largest record and one byte more, so that a larger one is told without
// being read whole. A record of another user's is not read: whatever it says, this run
// did not write it. IoOk with the record in bytes, or the code with why.
RecordedChangeOutcome ReadRecord(const ChangeRecordNames& names, std::string& bytes) {
    uint32_t owner = 0;
    IoCode code = ReadWholeFile(names.Record, size_t(LargestChangeRecord), bytes, false, &owner);
    if ((code == IoOk || code == IoFileTooLarge) && !OwnedByRunningUser(owner)) {
        bytes.clear();
        return {IoUntrusted,
                std::string(names.Record) + " is owned by another user (" + OwnerName(owner) + ")"};
    }
    if (code == IoFileTooLarge)
        return {IoUntrusted, std::string(names.Record) + " is larger than a change record can be"};
    // A link is refused before it is opened, anything else that is no file once it is.
    struct stat info {};
    bool link = ::lstat(names.Record, &info) == 0 && S_ISLNK(info.st_mode);
    if (code == IoNotAFile && !link)
        return {code, std::string(names.Record) + " is not a regular file"};
    if (code != IoOk)
        return {code, std::string(names.Record) + " cannot be read: " + IoErrorText(code)};
    return {};
}

// A whole record that asks for what no change of this program does.
std::string Foreign(const ChangeRecordNames& names, const std::string& what) {
    return std::string(names.Record) + " is not a record of this program's: " + what;
}
}  // namespace

IoCode ObserveFile(const std::string& name, RecordedFile& file) {
    file = RecordedFile{name};
    FileFingerprint print;
    IoCode code = FingerprintFile(name, print, false);
    file.Present = print.Exists;
    file.Size = print.Size;
    file.Sum = print.Sum;
    return code;
}

ChangeOutcome CarryOutChange(const ChangeRecordNames& names, const std::vector<ChangeStep>& steps) {
    IoCode refusal = IoOk;
    for (const ChangeStep& step : steps) {
        if (refusal == IoOk) refusal = FileProtection(step.From);
        if (refusal == IoOk && TakesTwoNames(step.Action)) refusal = FileProtection(step.To);
    }
    // A record this program would not trust at the next start is never written.
    NameRules rules(names);
    for (const ChangeStep& step : steps)
        if (refusal == IoOk && !rules.Refusal(step).empty()) refusal = IoUntrusted;
    // Every file as it is now, once for each name.
    ChangeRecordContent content;
    content.Steps = steps;
    std::set<std::string> seen;
    for (const ChangeStep& step : steps) {
        for (const std::string* name : {&step.From, &step.To}) {
            if (refusal != IoOk || name->empty() || !seen.insert(*name).second) continue;
            RecordedFile file;
            refusal = ObserveFile(*name, file);
            content.Files.push_back(file);
        }
    }
    Expected expected;
    std::string why;
    if (refusal == IoOk && !Simulate(content, expected, why)) {
        // A name to move or place onto is taken, or a file the change starts from is not
        // there: such a step could pass for done before it is done. Each is refused with
        // the code its rename would fail with.
        refusal = IoAccessDenied;
        for (const ChangeStep& step : steps)
            if (refusal == IoAccessDenied && !NameTaken(step.From)) refusal = IoFileNotFound;
    }
    // The temporary files' names last before a record that names them does.
    std::set<std::string> tempDirs;
    for (const ChangeStep& step : steps)
        if (FromIsTemporary(step.Action)) tempDirs.insert(DirectoryOf(step.From));
    for (const std::string& dir : tempDirs)
        if (refusal == IoOk) refusal = SyncDirectory(dir);
    if (refusal == IoOk) refusal = LockChanges();
    if (refusal == IoOk) {
        RecordWriting written = WriteRecord(names, content);
        refusal = written.Code;
        if (refusal != IoOk) {
            if (written.Placed && RemoveRecord(names) != IoOk) {
                // The record stays, naming files that are all as it says: the next start
                // carries it out.
                Protect(content, refusal);
                UnlockChanges();
                return {refusal, true};
            }
            UnlockChanges();
        }
    }
    if (refusal != IoOk) {
        RemoveTemporaries(steps);
        return {refusal, false};
    }
    size_t done = 0;
    IoCode code = CarryOutFrom(names, content, expected, done, false).Code;
    bool stuck = false;
    if (code != IoOk && done == 0 && RemoveRecord(names) == IoOk) {
        // Nothing was changed yet: forget the change, record first, so that no record is
        // ever left naming temporary files that are gone.
        RemoveTemporaries(steps);
    } else if (code != IoOk) {
        stuck = true;
        Protect(content, code);
    }
    UnlockChanges();
    return {code, stuck};
}

RecordedChangeOutcome FinishRecordedChange(const ChangeRecordNames& names) {
    if (!NameTaken(names.Record)) return {};
    ChangeRecordContent content;
    std::string bytes;
    if (IoCode code = LockChanges(); code != IoOk) return {code, IoErrorText(code)};
    RecordedChangeOutcome outcome = ReadRecord(names, bytes);
    if (outcome.Code == IoOk && !ParseChangeRecord(bytes, content)) {
        outcome.Code = IoUntrusted;
        outcome.Reason =
            bytes.compare(0, ChangeRecordHeader.size(), ChangeRecordHeader) == 0
                ? std::string(names.Record) + " is not whole"
                : std::string(names.Record) + " is of a form this version cannot trust";
    }
    NameRules rules(names);
    for (const ChangeStep& step : content.Steps) {
        if (outcome.Code != IoOk) break;
        std::string refusal = rules.Refusal(step);
        if (!refusal.empty()) outcome = {IoUntrusted, Foreign(names, refusal)};
    }
    Expected expected;
    std::string why;
    if (outcome.Code == IoOk && !Simulate(content, expected, why))
        outcome = {IoUntrusted, Foreign(names, why)};
    std::map<std::string, RecordedFile> seen;
    for (const RecordedFile& file : content.Files) {
        if (outcome.Code != IoOk) break;
        RecordedFile found;
        outcome.Code = ObserveFile(file.Name, found);
        if (outcome.Code != IoOk)
            outcome.Reason =
                Shown(file.Name) + (outcome.Code == IoNotAFile
                                        ? " is not a regular file"
                                        : " cannot be read: " + IoErrorText(outcome.Code));
        seen[file.Name] = found;
    }
    size_t done = 0;
    if (outcome.Code == IoOk) {
        why = Locate(expected, seen, done);
        if (!why.empty()) outcome = {IoChangedSince, why};
    }
    if (outcome.Code == IoOk) outcome = CarryOutFrom(names, content, expected, done, true);
    if (outcome.Code != IoOk) Protect(content, outcome.Code);
    UnlockChanges();
    return outcome;
}

void RemoveStaleTemporaries(const ChangeRecordNames& names) {
    if (NameTaken(names.Record)) return;
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* item = ::readdir(dir)) {
        std::string_view name = item->d_name;
        std::string_view base = TemporaryNameBase(name);
        if (base.empty()) continue;
        // Only what this program saves, never a stranger's file.
        bool ours = names.Names(base);
        struct stat info {};
        // Another user's file of such a name is not one this program left.
        if (ours && ::lstat(item->d_name, &info) == 0 && S_ISREG(info.st_mode) &&
            OwnedByRunningUser(uint32_t(info.st_uid)))
            stale.emplace_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : stale) ::unlink(name.c_str());
    if (!stale.empty()) SyncDirectory(".");
}
