// Pairing rows with columns one to one at the least cost: the most pairs first, then the
// smallest sum of costs, then the earliest columns for the earliest rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Cost of pairing a row with a column; a pair that may not be made has NoPair.
constexpr int64_t NoPair = -1;

struct PairingProblem {
    int Rows = 0;
    int Columns = 0;
    std::vector<int64_t> Costs;  // Rows x Columns, row by row; each cost 0 or more, or NoPair
    int64_t& At(int row, int column) { return Costs[size_t(row) * size_t(Columns) + size_t(column)]; }
    int64_t At(int row, int column) const {
        return Costs[size_t(row) * size_t(Columns) + size_t(column)];
    }
    void Size(int rows, int columns) {
        Rows = rows;
        Columns = columns;
        Costs.assign(size_t(rows) * size_t(columns), NoPair);
    }
};

// Past this many rows and columns together a problem is paired greedily, cheapest pair
// first: the exact solution's time grows with the cube of the size.
constexpr int ExactPairingLimit = 400;

// The column of each row, or -1 for a row left alone. Among the pairings with the most
// pairs and the smallest sum, the one where row 0 has the lowest column it can have, then
// row 1, and so on (a row left alone counting as after every column).
std::vector<int> BestPairing(const PairingProblem& problem);
