// A long account for the steps of the real program, as years of use leave it.
#pragma once

#include <cstddef>
#include <random>
#include <string>

#include "account/account_files.h"

// Check numbers in no order, codes among them, dates all over the years; the same bytes
// for the same count.
inline std::string AccountBytes(size_t count) {
    static const char* const codes[] = {"DEP", "XDEP", "BAL", "SC", "TELR"};
    std::mt19937 rng{unsigned(count)};
    std::string bytes;
    bytes.reserve(count * 34);
    for (size_t i = 0; i < count; ++i) {
        bool code = rng() % 5 == 0;
        std::string checkNo = code ? codes[rng() % 5] : std::to_string(rng() % 100000);
        double cents = double(rng() % 10000000) / 100;
        bool raises = code && checkNo[0] != 'S' && checkNo[0] != 'T';
        bytes += checkNo + "\r\n" + std::to_string(140000 + rng() % 5000) + "\r\n" +
                 AmountFileText(raises ? cents : -cents) + "\r\n";
    }
    return bytes;
}
