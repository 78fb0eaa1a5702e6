// Any bytes as a camt.053 statement through libxml2: it reads or refuses with one line,
// reaches nothing outside the text, expands no entity, and every line it gives holds what
// every reader's lines hold; a second reading gives the same.
#include <cstdint>
#include <string>

#include "statement_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Statement first, second;
    std::string reason, again;
    bool read = ReadCamtStatement(text, "", first, reason);
    FUZZ_CHECK(read == ReadCamtStatement(text, "", second, again));
    if (!read) {
        CheckRefusal(reason);
        FUZZ_CHECK(reason == again);
        return 0;
    }
    CheckStatementLines(first);
    FUZZ_CHECK(SameStatement(first, second));
    // Nothing is made larger than the text it came from.
    size_t shown = 0;
    for (const StatementLine& line : first.Lines) shown += line.Text.size() + line.Id.size();
    FUZZ_CHECK(shown <= 2 * size + 64);
    return 0;
}
