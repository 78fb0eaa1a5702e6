// What is left of a process group, to show that a command was ended with everything it
// started.
#pragma once

#include <string>

// The processes of the group that are still running (zombies do not count), from the
// group's id as a shell's "echo $$" wrote it; -1 when the text is no process id.
int LiveProcessesInGroup(const std::string& groupIdText);
