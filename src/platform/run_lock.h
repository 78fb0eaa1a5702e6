// The account directory as one unit: one copy of the program at a time in it.
#pragma once

#include <string>

// Takes an exclusive lock on the current directory, the account directory, for the rest
// of the process; it goes with the process however that ends. False, with the reason as
// one line in whyNot, when another copy holds it or it cannot be taken.
bool TakeAccountDirectory(std::string& whyNot);
