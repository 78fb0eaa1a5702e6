// Reads a statement file of any supported format into a Statement.
#include "statement/statement.h"

bool ReadStatementFile(const std::string& path, const std::string&, Statement&,
                       std::string& reason) {
    reason = path + ": statement files cannot be read yet";
    return false;
}
