// Any bytes as a camt.053 statement through libxml2: it reads or refuses with one line,
// every line it gives holds what every reader's lines hold, the lines' texts together stay
// within twice the text's size, and a second reading gives the same.
#include <cstdint>
#include <string>

#include "statement_checks.h"

namespace {

bool Camt(const std::string& text, Statement& statement, std::string& reason) {
    return ReadCamtStatement(text, "", statement, reason);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Statement statement;
    if (!ReadTwiceAlike(Camt, text, statement)) return 0;
    // Nothing is made larger than the text it came from.
    size_t shown = 0;
    for (const StatementLine& line : statement.Lines) shown += line.Text.size() + line.Id.size();
    FUZZ_CHECK(shown <= 2 * size + 64);
    return 0;
}
