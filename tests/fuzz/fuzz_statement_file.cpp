// Any bytes as a statement file, through the whole reader: OFX goes to libofx in its
// child process. Whatever libofx does with it, the program reads or refuses with one line
// that names the file, and no temporary directory of the child's is left behind.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "statement_checks.h"

namespace {
std::string Directory, FileName;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Directory = MakeFuzzDirectory();
    FileName = Directory + "/statement";
    // The child's directories are made here, where the target can see what is left.
    setenv("TMPDIR", Directory.c_str(), 1);
    OfxChildSeconds = 5;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(FileName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    Statement statement;
    std::string reason;
    if (ReadStatementFile(FileName, "", statement, reason)) {
        FUZZ_CHECK(!statement.Lines.empty());
        CheckStatementLines(statement);
    } else {
        CheckRefusal(reason);
        FUZZ_CHECK(reason.rfind(FileName + ": ", 0) == 0);
        FUZZ_CHECK(statement.Lines.empty());
    }
    for (const auto& entry : std::filesystem::directory_iterator(Directory))
        FUZZ_CHECK(entry.path().filename() == "statement");
    return 0;
}
