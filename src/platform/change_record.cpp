// The record through which a change of several files lands whole: written and synced
// before the first step, carried out again from any point at the next start.
#include "platform/change_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/files.h"

namespace {
constexpr const char* RecordHeader = "tavolin change\n";
constexpr const char* RecordEnd = "end ";

const char* KindWord(ChangeStep::Kind kind) {
    switch (kind) {
        case ChangeStep::Kind::Move:
            return "move";
        case ChangeStep::Kind::Replace:
            return "replace";
        case ChangeStep::Kind::Place:
            return "place";
        case ChangeStep::Kind::Remove:
            return "remove";
    }
    return "";
}

bool TakesTwoNames(ChangeStep::Kind kind) {
    return kind != ChangeStep::Kind::Remove;
}

// FNV-1a: enough to tell a record that is whole from one that is not.
uint64_t Checksum(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    return hash;
}

// The last line of a record, which makes it whole: its checksum of all before it.
std::string EndLine(std::string_view body) {
    char end[32];
    std::snprintf(end, sizeof end, "%s%016llx\n", RecordEnd, (unsigned long long)Checksum(body));
    return end;
}

// Names are written with their length, so any byte may be in them.
void PutName(std::string& out, const std::string& name) {
    out += ' ';
    out += std::to_string(name.size());
    out += ':';
    out += name;
}

std::string RecordText(const std::vector<ChangeStep>& steps) {
    std::string text = RecordHeader;
    for (const ChangeStep& step : steps) {
        text += KindWord(step.Action);
        PutName(text, step.From);
        if (TakesTwoNames(step.Action)) PutName(text, step.To);
        text += '\n';
    }
    return text + EndLine(text);
}

bool TakeName(std::string_view& in, std::string& name) {
    if (in.empty() || in.front() != ' ') return false;
    in.remove_prefix(1);
    size_t length = 0, i = 0;
    for (; i < in.size() && i < 10 && in[i] >= '0' && in[i] <= '9'; ++i)
        length = length * 10 + size_t(in[i] - '0');
    if (i == 0 || i >= in.size() || in[i] != ':' || in.size() - i - 1 < length) return false;
    name = std::string(in.substr(i + 1, length));
    in.remove_prefix(i + 1 + length);
    return !name.empty();
}

// The steps of a whole record; false for anything else.
bool ParseRecord(std::string_view bytes, std::vector<ChangeStep>& steps) {
    size_t endAt = bytes.rfind(RecordEnd);
    if (endAt == std::string_view::npos || endAt == 0) return false;
    std::string_view body = bytes.substr(0, endAt);
    if (bytes.substr(endAt) != EndLine(body)) return false;
    if (body.substr(0, std::strlen(RecordHeader)) != RecordHeader) return false;
    body.remove_prefix(std::strlen(RecordHeader));
    while (!body.empty()) {
        ChangeStep step;
        bool known = false;
        for (auto kind : {ChangeStep::Kind::Move, ChangeStep::Kind::Replace,
                          ChangeStep::Kind::Place, ChangeStep::Kind::Remove}) {
            std::string_view word = KindWord(kind);
            if (body.substr(0, word.size()) == word) {
                step.Action = kind;
                body.remove_prefix(word.size());
                known = true;
                break;
            }
        }
        if (!known || !TakeName(body, step.From)) return false;
        if (TakesTwoNames(step.Action) && !TakeName(body, step.To)) return false;
        if (body.empty() || body.front() != '\n') return false;
        body.remove_prefix(1);
        steps.push_back(step);
    }
    return true;
}

bool StepDone(const ChangeStep& step) {
    if (step.Action == ChangeStep::Kind::Move) return NameTaken(step.To);
    return !NameTaken(step.From);
}

// 0 or the errno.
int DoStep(const ChangeStep& step) {
    int err = 0;
    switch (step.Action) {
        case ChangeStep::Kind::Move:
        case ChangeStep::Kind::Place:
            err = RenameNoReplace(step.From.c_str(), step.To.c_str());
            break;
        case ChangeStep::Kind::Replace:
            if (::rename(step.From.c_str(), step.To.c_str()) != 0) err = errno;
            break;
        case ChangeStep::Kind::Remove:
            if (::unlink(step.From.c_str()) != 0) err = errno;
            break;
    }
    if (err == 0)
        DiskStep(step.Action == ChangeStep::Kind::Remove ? "file removed" : "file renamed");
    return err;
}

std::set<std::string> DirectoriesOf(const std::vector<ChangeStep>& steps) {
    std::set<std::string> dirs;
    for (const ChangeStep& step : steps) {
        dirs.insert(DirectoryOf(step.From));
        if (TakesTwoNames(step.Action)) dirs.insert(DirectoryOf(step.To));
    }
    return dirs;
}

void Protect(const std::vector<ChangeStep>& steps, int code) {
    for (const ChangeStep& step : steps) {
        ProtectFile(step.From, code);
        if (TakesTwoNames(step.Action)) ProtectFile(step.To, code);
    }
}

int RemoveRecord(const ChangeRecordNames& names) {
    if (::unlink(names.Record) != 0 && errno != ENOENT) return IoCodeFromErrno(errno);
    DiskStep("record removed");
    SyncDirectory(".");
    return 0;
}

// Steps not yet done, in order; then every directory synced and the record removed.
int CarryOutFrom(const ChangeRecordNames& names, const std::vector<ChangeStep>& steps,
                 size_t& done) {
    done = 0;
    for (const ChangeStep& step : steps) {
        if (!StepDone(step)) {
            if (int err = DoStep(step); err != 0) return IoCodeFromErrno(err);
        }
        ++done;
    }
    for (const std::string& dir : DirectoriesOf(steps)) SyncDirectory(dir);
    return RemoveRecord(names);
}

void RemoveTemporaries(const std::vector<ChangeStep>& steps) {
    for (const ChangeStep& step : steps)
        if (step.Action == ChangeStep::Kind::Replace || step.Action == ChangeStep::Kind::Place)
            ::unlink(step.From.c_str());
}

// Writes the record under a temporary name and renames it into place, so that it is
// there whole or not at all; an existing record (a change still stuck) is never replaced.
int WriteRecord(const ChangeRecordNames& names, const std::vector<ChangeStep>& steps) {
    std::string text = RecordText(steps);
    std::string temp = std::string(".") + names.Record + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return IoCodeFromErrno(errno);
    int err = WriteAll(fd, text.data(), text.size()) ? 0 : errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (err == 0) DiskStep("record synced");
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) err = RenameNoReplace(temp.c_str(), names.Record);
    if (err != 0) {
        ::unlink(temp.c_str());
        return IoCodeFromErrno(err);
    }
    DiskStep("record renamed");
    SyncDirectory(".");
    return 0;
}

bool ReadRecord(const ChangeRecordNames& names, std::string& bytes, int& code) {
    code = 0;
    int fd = ::open(names.Record, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) code = IoCodeFromErrno(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        code = IoNotAFile;
        return false;
    }
    char chunk[4096];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) code = IoDiskRead;
        if (got <= 0) break;
        bytes.append(chunk, size_t(got));
    }
    ::close(fd);
    return code == 0;
}
}  // namespace

int CarryOutChange(const ChangeRecordNames& names, const std::vector<ChangeStep>& steps,
                   bool& stuck) {
    stuck = false;
    int refusal = 0;
    for (const ChangeStep& step : steps) {
        if (refusal == 0) refusal = FileProtection(step.From);
        if (refusal == 0 && TakesTwoNames(step.Action)) refusal = FileProtection(step.To);
    }
    // A step that could be taken for done before it is done would lose a file: a name
    // to move or place onto is taken, or a file the change starts from is not there.
    for (const ChangeStep& step : steps) {
        bool onto = step.Action == ChangeStep::Kind::Move || step.Action == ChangeStep::Kind::Place;
        if (refusal == 0 && onto && NameTaken(step.To)) refusal = IoAccessDenied;
        if (refusal == 0 && !NameTaken(step.From)) refusal = IoFileNotFound;
    }
    if (refusal == 0) refusal = WriteRecord(names, steps);
    if (refusal != 0) {
        RemoveTemporaries(steps);
        return refusal;
    }
    size_t done = 0;
    int code = CarryOutFrom(names, steps, done);
    if (code == 0) return 0;
    if (done == 0 && RemoveRecord(names) == 0) {
        // Nothing was changed yet: forget the change, record first, so that no record is
        // ever left naming temporary files that are gone.
        RemoveTemporaries(steps);
        return code;
    }
    stuck = true;
    Protect(steps, code);
    return code;
}

int FinishRecordedChange(const ChangeRecordNames& names) {
    std::string bytes;
    int code = 0;
    if (!ReadRecord(names, bytes, code)) return code;
    std::vector<ChangeStep> steps;
    if (!ParseRecord(bytes, steps)) return RemoveRecord(names);
    size_t done = 0;
    code = CarryOutFrom(names, steps, done);
    if (code != 0) Protect(steps, code);
    return code;
}

void RemoveStaleTemporaries(const ChangeRecordNames& names) {
    if (NameTaken(names.Record)) return;
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* item = ::readdir(dir)) {
        std::string_view name = item->d_name;
        if (!IsTemporaryName(name)) continue;
        // ".NAME.XXXXXX": only what this program saves, never a stranger's file.
        std::string_view base = name.substr(1, name.size() - 8);
        bool ours = base == names.Record || names.IsOwnFile(base);
        struct stat info {};
        if (ours && ::lstat(item->d_name, &info) == 0 && S_ISREG(info.st_mode))
            stale.emplace_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : stale) ::unlink(name.c_str());
    if (!stale.empty()) SyncDirectory(".");
}
