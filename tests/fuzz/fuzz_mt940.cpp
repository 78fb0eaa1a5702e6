// Any bytes as an MT940 statement: the reader reads or refuses with one line, every line
// it gives holds what every reader's lines hold and stands on a line of the text, and a
// second reading gives the same.
#include <cstdint>
#include <string>

#include "statement_checks.h"

namespace {

void ReadTwice(const std::string& text) {
    Statement first, second;
    std::string reason, again;
    bool read = ReadMt940Statement(text, "", first, reason);
    FUZZ_CHECK(read == ReadMt940Statement(text, "", second, again));
    if (!read) {
        CheckRefusal(reason);
        FUZZ_CHECK(reason == again);
        return;
    }
    CheckStatementLines(first);
    FUZZ_CHECK(SameStatement(first, second));
    int lines = 1;
    for (char c : text) lines += c == '\n' || c == '\r';
    for (const StatementLine& line : first.Lines) FUZZ_CHECK(line.SourceLine <= lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ReadTwice(text);
    // As the lines of one account, whatever came first.
    ReadTwice(":20:X\n:25:1\n:60F:C240101EUR0,00\n" + text);
    return 0;
}
