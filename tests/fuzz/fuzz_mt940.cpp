// Any bytes as an MT940 statement: the reader reads or refuses with one line, every line
// it gives holds what every reader's lines hold and stands on a line of the text, and a
// second reading gives the same.
#include <cstdint>
#include <string>

#include "statement_checks.h"

namespace {

bool Mt940(const std::string& text, Statement& statement, std::string& reason) {
    return ReadMt940Statement(text, "", statement, reason);
}

void Check(const std::string& text) {
    Statement statement;
    if (ReadTwiceAlike(Mt940, text, statement)) CheckLinesWithin(statement, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Check(text);
    // As the lines of one account, whatever came first.
    Check(":20:X\n:25:1\n:60F:C240101EUR0,00\n" + text);
    return 0;
}
