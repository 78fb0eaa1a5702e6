// Any bytes as a typed record: the reading never fails in a way that matters, and what it
// takes from them is written and read back to the same record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/typed_record.h"
#include "fuzz_common.h"

namespace {
bool SameChange(const TypedChange& a, const TypedChange& b) {
    return a.Deleted == b.Deleted && a.Place == b.Place && a.CheckNo == b.CheckNo &&
           a.Date == b.Date && a.Amount == b.Amount;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    TypedRecord record;
    bool torn = false;
    if (!ParseTypedRecord(bytes, record, torn)) return 0;
    std::string again = TypedHeaderText(record.Kind, record.Base);
    for (size_t i = 0; i < record.Changes.size(); ++i)
        again += record.Kind == TypedKind::Register
                     ? TypedRegisterText(record.Changes[i], record.RegisterLines[i])
                     : TypedChangeText(record.Kind, record.Changes[i]);
    TypedRecord reread;
    bool tornAgain = true;
    FUZZ_CHECK(ParseTypedRecord(again, reread, tornAgain));
    FUZZ_CHECK(!tornAgain);
    // What the reading takes is what the program writes: never damage when written again.
    FUZZ_CHECK(reread.DamagedLine == 0);
    FUZZ_CHECK(reread.Kind == record.Kind);
    FUZZ_CHECK(reread.Base.Exists == record.Base.Exists && reread.Base.Size == record.Base.Size);
    FUZZ_CHECK(!record.Base.Exists || reread.Base.Sum == record.Base.Sum);
    FUZZ_CHECK(reread.Changes.size() == record.Changes.size());
    FUZZ_CHECK(reread.RegisterLines.size() == record.RegisterLines.size());
    for (size_t i = 0; i < record.Changes.size(); ++i)
        FUZZ_CHECK(SameChange(reread.Changes[i], record.Changes[i]));
    for (size_t i = 0; i < record.RegisterLines.size(); ++i) {
        const RegisterLine &a = reread.RegisterLines[i], &b = record.RegisterLines[i];
        FUZZ_CHECK(a.Kind == b.Kind && a.NewCheckNo == b.NewCheckNo && a.NewDate == b.NewDate &&
                   a.NewAmount == b.NewAmount && a.Text == b.Text);
    }
    // A record cut anywhere keeps the whole lines before the cut.
    std::string cut = again.substr(0, again.size() - size % (again.size() + 1));
    TypedRecord part;
    if (ParseTypedRecord(cut, part, torn)) FUZZ_CHECK(part.Changes.size() <= record.Changes.size());
    return 0;
}
