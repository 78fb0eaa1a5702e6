// Any bytes as a texts file (one a person may have edited): every line is kept, as a text
// line or as it is, and what is written back reads back the same; any bytes as a typed or
// bank text clean to valid UTF-8 of at most the register's width.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/entry_texts.h"
#include "fuzz_common.h"
#include "platform/cp437.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    EntryTextsFile file;
    ParseEntryTexts(bytes, file);
    std::string again = FormatEntryTexts(file);
    EntryTextsFile reread;
    ParseEntryTexts(again, reread);
    FUZZ_CHECK(reread.Lines.size() == file.Lines.size());
    FUZZ_CHECK(reread.Unreadable == file.Unreadable);
    for (size_t i = 0; i < file.Lines.size(); ++i) {
        FUZZ_CHECK(reread.Lines[i].Key == file.Lines[i].Key);
        FUZZ_CHECK(reread.Lines[i].Text == file.Lines[i].Text);
    }
    FUZZ_CHECK(FormatEntryTexts(reread) == again);

    std::string clean = CleanEntryText(bytes);
    size_t characters = 0;
    for (size_t at = 0; at < clean.size();) {
        char32_t c = 0;
        size_t length = Utf8CharAt(clean, at, c);
        FUZZ_CHECK(length != 0);
        FUZZ_CHECK(c >= 32);
        at += length;
        ++characters;
    }
    FUZZ_CHECK(characters <= EntryTextWidth);
    FUZZ_CHECK(CleanEntryText(clean) == clean);
    return 0;
}
