// What is left of a process group, to show that a command was ended with everything it
// started; and a forked test's change to an ordinary user.
#pragma once

#include <string>

// The group's processes still running (zombies do not count) after waiting up to ten
// seconds for them to end, since a killed process takes a moment to go. The group is
// given by its id as a shell's "echo $$" wrote it; -1 when the text is no process id.
int ProcessesLeftInGroup(const std::string& groupIdText);

