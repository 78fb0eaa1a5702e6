// Whose a file is: the records the program carries out at start must be the running
// user's own, whatever that user may write.
#pragma once

#include <cstdint>
#include <string>

// True when owner (a file's user id) is the user the program runs as.
bool OwnedByRunningUser(uint32_t owner);
// The owner's login name, or its number when it has none.
std::string OwnerName(uint32_t owner);
