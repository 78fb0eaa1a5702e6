// The record through which a change of several files lands whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A change of several files (balancing, archiving) is one unit too: the change writes its
// new files under temporary names first, then a record of the steps below, synced, then
// carries them out and removes the record. Each step can tell on its own from the names
// on disk whether it has been done, so a record can be carried out again from any point.
struct ChangeStep {
    enum class Kind {
        Move,     // From to the new name To, which must not exist; done once To exists
        Replace,  // the temporary file From over To; done once From is gone
        Place,    // the temporary file From to the new name To; done once From is gone
        Remove,   // From removed; done once it is gone
    };
    Kind Action = Kind::Remove;
    std::string From;
    std::string To;
};

// What the record must know of the files it serves: its own name in the directory, and
// which names are the files a save writes (the temporaries of no other file are swept).
struct ChangeRecordNames {
    const char* Record = "";
    bool (*IsOwnFile)(std::string_view name) = nullptr;
};

// Carries out the change. 0 when it landed whole. Otherwise the failure's code, and
// stuck false when nothing changed (the change's temporary files are gone), or stuck true
// when it stopped part-way: the record stays for the next start to finish, and every file
// the change names is protected for the rest of the run.
int CarryOutChange(const ChangeRecordNames& names, const std::vector<ChangeStep>& steps,
                   bool& stuck);

// At start, under the lock: a recorded change that is whole is carried out to its end; a
// record that is not whole is dropped. 0, or the code of a step that failed or of a
// record that is there but cannot be read (the record then stays, and the files it names
// are protected).
int FinishRecordedChange(const ChangeRecordNames& names);
// At start, after FinishRecordedChange: removes the temporary files that killed saves
// left in the account directory (none while a record still needs them).
void RemoveStaleTemporaries(const ChangeRecordNames& names);
