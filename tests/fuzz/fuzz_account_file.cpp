// Any bytes as an account file: reading never fails, and what a reading gives is saved
// and read back unchanged from then on.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "account/entries.h"
#include "fuzz_common.h"

namespace {

std::string FileName;

struct Loaded {
    std::string CheckNo;
    DayNumber Date;
    double Amount;
};

void WriteRaw(const uint8_t* data, size_t size) {
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::string ReadRaw() {
    TextChannel in;
    in.Bind(FileName);
    in.OpenRead();
    FUZZ_CHECK(IoResult() == 0);
    std::string bytes(in.UnreadText());
    in.Close();
    return bytes;
}

// Reads the file into a fresh list, as both loaders do.
void Load(bool linkPrev) {
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    AccountFile.Bind(FileName);
    AccountFile.OpenRead();
    FUZZ_CHECK(IoResult() == 0);
    ReadEntries(AccountFile, linkPrev);
    AccountFile.Close();
    FUZZ_CHECK(IoResult() == 0);
}

// The list from the head as it stands, then released.
std::vector<Loaded> TakeList() {
    std::vector<Loaded> list;
    for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next)
        list.push_back({e->CheckNo, e->Date, e->Amount});
    ReleaseEntries(EntryListHead);
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    return list;
}

// Saves the list from the head as adding does, and gives the bytes written.
std::string SaveList() {
    AccountFile.Bind(FileName);
    AccountFile.Create();
    SaveEntries(EntryListHead);
    FUZZ_CHECK(AccountFile.Close() == 0);
    FUZZ_CHECK(IoResult() == 0);
    return ReadRaw();
}

bool SameAmount(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FileName = MakeFuzzDirectory() + "/" + CurrentAccountName;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IoResult();
    WriteRaw(data, size);

    // First generation: read with Prev links, as LoadAccount reads.
    Load(true);
    FUZZ_CHECK(EntryListHead == CurrentEntry);
    size_t count = 0;
    for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next, ++count) {
        FUZZ_CHECK(e->CheckNo.size() <= CheckNoLength);
        FUZZ_CHECK(e->CheckNo.find('\r') == std::string::npos);
        FUZZ_CHECK(e->CheckNo.find(char(EndOfFileMark)) == std::string::npos);
        FUZZ_CHECK(e->Flag == 0);
        if (e->Next != nullptr) FUZZ_CHECK(e->Next->Prev == e);
    }
    if (EntryListHead != nullptr) FUZZ_CHECK(EntryListHead->Prev == nullptr);
    // Every entry takes at least one byte of the file.
    FUZZ_CHECK(count <= size);
    std::string first = SaveList();
    std::vector<Loaded> one = TakeList();

    // Second and third generations: the saved form is a fixed point.
    Load(false);
    std::string second = SaveList();
    std::vector<Loaded> two = TakeList();
    Load(false);
    std::string third = SaveList();
    std::vector<Loaded> three = TakeList();

    FUZZ_CHECK(one.size() == two.size());
    for (size_t i = 0; i < one.size(); ++i) {
        FUZZ_CHECK(one[i].CheckNo == two[i].CheckNo);
        FUZZ_CHECK(one[i].Date == two[i].Date);
        FUZZ_CHECK(AmountFileText(one[i].Amount) == AmountFileText(two[i].Amount));
    }
    FUZZ_CHECK(two.size() == three.size());
    for (size_t i = 0; i < two.size(); ++i) {
        FUZZ_CHECK(two[i].CheckNo == three[i].CheckNo);
        FUZZ_CHECK(two[i].Date == three[i].Date);
        FUZZ_CHECK(SameAmount(two[i].Amount, three[i].Amount));
    }
    FUZZ_CHECK(first == second);
    FUZZ_CHECK(second == third);
    return 0;
}
