// Counting a process group's live members from /proc.
#include "support/processes.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
// Scans the numeric entries of /proc and compares the group id in each stat file with the one
// asked for. ProcessesLeftInGroup parses that id from text and repeats the scan until it counts
// nobody or its tries run out.
int LiveProcessesInGroup(long group) {
    int live = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // pid (name) state ppid pgrp ...; the name may hold blanks and parentheses.
        size_t close = stat.rfind(')');
        // A process that ended during the scan can leave the text empty; it is skipped, not
        // counted.
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        long parent = 0, pgrp = 0;
        if (!(fields >> state >> parent >> pgrp)) continue;
        if (pgrp == group && state != 'Z' && state != 'X') ++live;
    }
    return live;
}
}  // namespace

int ProcessesLeftInGroup(const std::string& groupIdText) {
    char* end = nullptr;
    long group = std::strtol(groupIdText.c_str(), &end, 10);
    // Text after the digits, such as echo's newline, is accepted; text without digits, zero and
    // negative ids give -1.
    if (group <= 0 || end == groupIdText.c_str()) return -1;
    int live = LiveProcessesInGroup(group);
    // 1000 pauses of 10 ms make the ten seconds.
    for (int tries = 0; live > 0 && tries < 1000; ++tries) {
        poll(nullptr, 0, 10);
        live = LiveProcessesInGroup(group);
    }
    return live;
}

