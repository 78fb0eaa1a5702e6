// A long account for the steps of the real program, as years of use leave it.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "account/account_files.h"

// The account's days run from this one for this many days.
constexpr int FirstDay = 140000, Days = 5000;

struct BenchEntry {
    std::string CheckNo;
    int Day;
    double Amount;
};

// Check numbers in no order, codes among them, dates all over the years; the same entries
// for the same count.
inline std::vector<BenchEntry> AccountEntries(size_t count) {
    static const char* const codes[] = {"DEP", "XDEP", "BAL", "SC", "TELR"};
    std::mt19937 rng{unsigned(count)};
    std::vector<BenchEntry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        bool code = rng() % 5 == 0;
        std::string checkNo = code ? codes[rng() % 5] : std::to_string(rng() % 100000);
        double cents = double(rng() % 10000000) / 100;
        bool raises = code && checkNo[0] != 'S' && checkNo[0] != 'T';
        int day = FirstDay + int(rng() % Days);
        entries.push_back(BenchEntry{checkNo, day, raises ? cents : -cents});
    }
    return entries;
}

inline std::string AccountBytes(const std::vector<BenchEntry>& entries) {
    std::string bytes;
    bytes.reserve(entries.size() * 34);
    for (const BenchEntry& e : entries)
        bytes += e.CheckNo + "\r\n" + std::to_string(e.Day) + "\r\n" + AmountFileText(e.Amount) + "\r\n";
    return bytes;
}

inline std::string AccountBytes(size_t count) { return AccountBytes(AccountEntries(count)); }
