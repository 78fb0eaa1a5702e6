// The account files: three lines per entry, the two loaders and the writer, the two file
// channels and the result of opening the current account file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "account/account_names.h"
#include "account/entries.h"
#include "platform/files.h"


extern TextChannel AccountFile;
extern TextChannel SecondFile;
extern int16_t AccountOpenResult;

// Loads the current account with Prev links into a fresh list; shows the missing-file
// notice and waits for a key when it does not exist, or the refusal of ReportUnreadable
// when it is there but cannot be read.
void LoadAccount();
// LoadAccount's opening, notice and result, with each entry handed to visit in file
// order instead of kept in a list.
// A long file may be read by the workers of inStretches instead, when it can: it says
// whether it did (it reads AccountFile, open at its start).
void ScanAccount(void (*visit)(const CheckEntry&), bool (*inStretches)() = nullptr);
// The same reading without Prev links, notice or result; the caller has emptied the list.
// A file that is there but cannot be read is protected all the same.
void LoadAccountQuietly();
// Reads every entry of an open channel, pushing each at the head.
void ReadEntries(TextChannel& channel, bool linkPrev);
// The reader's parse of an amount token: false (value 0) when it is no well-formed real;
// a lone point is well-formed and gives 0.
bool RealTextValue(std::string_view token, double& value);
// Reads every entry of an open channel in file order, handing each to visit, with only a
// piece of the file in memory at a time.
void ScanEntries(TextChannel& channel, void (*visit)(const CheckEntry&, void*), void* context);
template <class Visit>
void ScanEntries(TextChannel& channel, Visit&& visit) {
    ScanEntries(
        channel,
        [](const CheckEntry& entry, void* context) {
            (*static_cast<std::remove_reference_t<Visit>*>(context))(entry);
        },
        &visit);
}
// A long file is read by several workers at once, in stretches of at least this many
// bytes; tests make it small.
extern size_t StretchBytes;
// How many readings were done in stretches since the program started, for tests.
extern size_t StretchReadings;
// Where the stretches of a long file begin, for several workers to read at once; false
// when the file is to be read in one pass.
bool CutIntoStretches(const TextChannel& channel, std::vector<uint64_t>& begins);
// A sink on cache lines of its own, so that the workers never wait on each other.
template <class Sink>
struct alignas(64) StretchSink : Sink {};
// Reads every entry of an open channel as ScanEntries does, but a long file by several
// workers at once, each its own stretch of it: sinks gets one sink per stretch in file
// order, and a sink's Take(entry) gets that stretch's entries in order, on its worker's
// thread. Each stretch's sink is handed to consume(sink) on the calling thread from the
// last stretch to the first, each as soon as it and every one after it are read, while
// the others are still being read. False when the file is not read this way (short, not
// cut into stretches, not read exactly as one reading from its start would read it, or a
// Take said no): what consume was given is then to be dropped as well, and the file read
// with ScanEntries.
bool ReadInStretchesFromLast(const TextChannel& channel, const std::vector<uint64_t>& begins,
                             bool (*take)(size_t stretch, const CheckEntry& entry, void* context),
                             void (*consume)(size_t stretch, void* context), void* context);
template <class Sink, class Consume>
bool ScanInStretchesFromLast(const TextChannel& channel, std::vector<StretchSink<Sink>>& sinks,
                             Consume&& consume) {
    std::vector<uint64_t> begins;
    if (!CutIntoStretches(channel, begins)) return false;
    sinks.clear();
    sinks.resize(begins.size());
    struct Both {
        std::vector<StretchSink<Sink>>& Sinks;
        Consume& Eat;
    } both{sinks, consume};
    return ReadInStretchesFromLast(
        channel, begins,
        [](size_t stretch, const CheckEntry& entry, void* context) {
            return static_cast<Both*>(context)->Sinks[stretch].Take(entry);
        },
        [](size_t stretch, void* context) {
            Both& b = *static_cast<Both*>(context);
            b.Eat(static_cast<Sink&>(b.Sinks[stretch]));
        },
        &both);
}
// Writes from the given entry to the tail, tail first: Flag 0 to AccountFile, other to
// SecondFile. A list of LongSaveEntries or more is formatted and written on several
// threads, to the same bytes.
void SaveEntries(CheckEntry* first);
extern size_t LongSaveEntries;  // tests make it small, or 0 for the one thread only
// What SortEntriesByCheckNumber and then SaveEntries write, for a list that is released
// next: a long one with every Flag 0 is written straight in the sorted order, its
// contents left unsorted.
void SaveEntriesSorted(CheckEntry* first);
// One entry in the three-line form.
void WriteEntry(TextChannel& channel, const CheckEntry& entry);
// The 17-character amount form: sign position, d.dddddddddd, E, sign, two digits.
std::string AmountFileText(double amount);
// The same form written into out, which holds at least AmountFileWidth characters.
void PutAmountFileText(double amount, char* out);
// The same form made the long way, from the shortest digits that read back as the amount,
// rounded at the twelfth: what PutAmountFileText must always agree with.
void PutRoundedAmountFileText(double amount, char* out);
constexpr size_t AmountFileWidth = 17;

// Reports a save that did not reach the disk: a refusal in colour 12 on row 10 of the
// working window, then the continue pause. code is the channel's failure code.
void ReportSaveFailure(int code, const std::string& fileName);

// An account file that is there but cannot be read (only "no such file" is a missing
// account): protected for the rest of the run, so that no save replaces what is in it,
// and said in colour 12 on row 10 of the working window, then the continue pause.
void ReportUnreadable(const std::string& fileName, int code);
// Protects the file when its last open failed for any reason but "no such file"; true
// when it did.
bool ProtectWhenUnreadable(const TextChannel& channel);

// A change of several files stopped part-way: what is on disk is finished at the next start.
void ReportUnfinishedChange(int code);
