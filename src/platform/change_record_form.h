// The change record's form: the steps and files it names, as text.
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

inline bool TakesTwoNames(ChangeStep::Kind kind) {
    return kind != ChangeStep::Kind::Remove;
}
inline bool FromIsTemporary(ChangeStep::Kind kind) {
    return kind == ChangeStep::Kind::Replace || kind == ChangeStep::Kind::Place;
}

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

// The first line of a record of this form.
constexpr std::string_view ChangeRecordHeader = "tavolin change 2\n";

// The record's text, with its end line; and the reading of one, false when it is not a
// whole record of this form.
std::string FormatChangeRecord(const ChangeRecordContent& content);
bool ParseChangeRecord(std::string_view bytes, ChangeRecordContent& content);
