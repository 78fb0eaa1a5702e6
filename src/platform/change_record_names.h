// The names of the account's files as a change record knows them, which the printer's
// guard reads as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the record must know of the account: its own name in the directory, which names
// are the account's files (the temporaries of no other file are swept or named), the files
// that may be symbolic links (their targets, as they resolve when a record is made or
// checked, are the only paths outside the directory that a record may name), and what a
// change of the program does, which is all that a record may ask for: a file replaced by a
// new version of itself, a file removed (either through its link when it is linked), a file
// moved to a new name in the directory, and the new names a file may be moved or placed on.
struct ChangeRecordNames {
    const char* Record = "";
    bool (*IsOwnFile)(std::string_view name) = nullptr;
    std::vector<std::string> Linked;
    std::vector<std::string> Replaced;
    std::vector<std::string> Removed;
    std::vector<std::string> Moved;
    bool (*IsNewName)(std::string_view name) = nullptr;

    // The record itself or one of the account's files.
    bool Names(std::string_view name) const {
        return name == Record || (IsOwnFile != nullptr && IsOwnFile(name));
    }
};
