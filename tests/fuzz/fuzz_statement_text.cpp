// Any bytes as a CSV or a QIF statement: each reader reads or refuses with one line, every
// line it gives is a real day, whole cents, a check number only on money out and text
// fit to show, and a second reading gives the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "statement_checks.h"

namespace {

void ReadBoth(bool (*read)(std::string_view, Statement&, std::string&), const std::string& text) {
    Statement statement;
    if (ReadTwiceAlike(read, text, statement)) CheckLinesWithin(statement, text);
}

bool Csv(std::string_view text, Statement& statement, std::string& reason) {
    return ReadCsvStatement(text, statement, reason);
}

bool Qif(std::string_view text, Statement& statement, std::string& reason) {
    return ReadQifStatement(text, "", statement, reason);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = TextAsUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(IsValidUtf8(text));
    ReadBoth(Csv, text);
    ReadBoth(Qif, text);
    // As a QIF file for certain, whatever its first line said.
    ReadBoth(Qif, "!Type:Bank\n" + text);
    return 0;
}
