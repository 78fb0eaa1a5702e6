// The record through which a change of several files lands whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A change of several files (balancing, archiving) is one unit too: the change writes its
// new files under temporary names first, then a record of the steps below and of every
// file they touch, synced, then carries them out and removes the record. A start finds
// from the files themselves how far the steps went, and goes on only where every file is
// as the record says it must be by then.
struct ChangeStep {
    enum class Kind {
        Move,     // From to the new name To, which must not exist
        Replace,  // the temporary file From over To
        Place,    // the temporary file From to the new name To
        Remove,   // From removed
    };
    Kind Action = Kind::Remove;
    std::string From;
    std::string To;
};

// What the record must know of the account: its own name in the directory, which names
// are the account's files (the temporaries of no other file are swept or named), and the
// files that may be symbolic links: their targets, as they resolve when a record is made
// or checked, are the only paths outside the directory that a record may name.
struct ChangeRecordNames {
    const char* Record = "";
    bool (*IsOwnFile)(std::string_view name) = nullptr;
    std::vector<std::string> Linked;
};

// A file as the record knows it: there or not, and then its size and checksum.
struct RecordedFile {
    std::string Name;
    bool Present = false;
    uint64_t Size = 0;
    uint64_t Sum = 0;
};

// What a record holds: every file the steps touch as it was when the change began, then
// the steps.
struct ChangeRecordContent {
    std::vector<RecordedFile> Files;
    std::vector<ChangeStep> Steps;
};

// A record is never read past this size.
constexpr uint64_t LargestChangeRecord = 64 * 1024;

// Carries out the change. 0 when it landed whole. Otherwise the failure's code, and
// stuck false when nothing changed (the change's temporary files are gone), or stuck true
// when it stopped part-way: the record stays for the next start to finish, and every file
// the change names is protected for the rest of the run.
int CarryOutChange(const ChangeRecordNames& names, const std::vector<ChangeStep>& steps,
                   bool& stuck);

// At start, under the lock: a recorded change is carried out to its end, each step only
// once every file it touches is as the record says. 0 when there was none or it is done.
// Otherwise the record stays, every file it names is protected, and why says what stopped
// it in a few words (the record cannot be read, cannot be trusted, or a file is not as
// recorded); the code is that of the failure (IoAccessDenied when nothing failed but a
// check).
int FinishRecordedChange(const ChangeRecordNames& names, std::string& why);
// At start, after FinishRecordedChange: removes the temporary files that killed saves
// left in the account directory (none while a record still needs them).
void RemoveStaleTemporaries(const ChangeRecordNames& names);

// The record's text, with its end line; and the reading of one, false when it is not a
// whole record of this form.
std::string FormatChangeRecord(const ChangeRecordContent& content);
bool ParseChangeRecord(std::string_view bytes, ChangeRecordContent& content);
// A file as it is now, by the name given (a link is not followed): 0 with file filled
// (Present false when there is no such name), or the code of why it cannot be told
// (IoNotAFile for anything but a regular file).
int ObserveFile(const std::string& name, RecordedFile& file);
