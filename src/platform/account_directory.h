// The account directory as one unit: one copy of the program at a time in it.
#pragma once

#include <string>

// Takes an exclusive lock on the current directory, the account directory, for the rest
// of the process; it goes with the process however that ends. False, with the reason as
// one line in whyNot, when another copy holds it or it cannot be taken.
bool TakeAccountDirectory(std::string& whyNot);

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

// In the account directory while a change is under way; a name no account file can have.
inline constexpr const char* ChangeRecordName = "Tavol.JNL";

// Carries out the change. 0 when it landed whole. Otherwise the failure's code, and
// stuck false when nothing changed (the change's temporary files are gone), or stuck true
// when it stopped part-way: the record stays for the next start to finish, and every file
// the change names is protected for the rest of the run.
int CarryOutChange(const std::vector<ChangeStep>& steps, bool& stuck);

// At start, under the lock: a recorded change that is whole is carried out to its end; a
// record that is not whole is dropped. 0, or the code of a step that failed or of a
// record that is there but cannot be read (the record then stays, and the files it names
// are protected).
int FinishRecordedChange();
// At start, after FinishRecordedChange: removes the temporary files that killed saves
// left in the account directory (none while a record still needs them).
void RemoveStaleTemporaries();
