// The least-cost pairing against every pairing tried by hand, on small problems.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

#include "statement/assignment.h"

namespace {

// Most pairs, then least cost, then the rows' columns in order (alone after any column).
struct Score {
    // A Pairs of -1 marks a best score not yet filled in. Every pairing tried starts from 0
    // instead, so even one that leaves all rows alone can take its place.
    int Pairs = -1;
    int64_t Cost = 0;
    std::vector<int> Columns;
    // Both scores must cover the same number of rows, since the loop indexes the other's Columns
    // by this one's length. Identical pairings compare as not better, so the first one found
    // stays.
    bool Better(const Score& other) const {
        if (Pairs != other.Pairs) return Pairs > other.Pairs;
        if (Cost != other.Cost) return Cost < other.Cost;
        for (size_t i = 0; i < Columns.size(); ++i) {
            // A lone row is ranked as column 1048576, past every column in these problems. {0, -1,
            // -1} therefore beats {-1, 0, -1} at the first row, where 0 is less than 1048576.
            int a = Columns[i] < 0 ? 1 << 20 : Columns[i];
            int b = other.Columns[i] < 0 ? 1 << 20 : other.Columns[i];
            if (a != b) return a < b;
        }
        return false;
    }
};

// Depth-first search over the rows: each call settles one row and hands the rest to the next. All
// calls share the same two vectors, so each must leave the used marks as it found them. A full 5
// by 5 problem has 1546 pairings, which is why the problems stay small.
void TryAll(const PairingProblem& p, int row, std::vector<int>& columns, std::vector<char>& used,
            Score& best) {
    if (row == p.Rows) {
        Score s;
        s.Pairs = 0;
        s.Columns = columns;
        for (int i = 0; i < p.Rows; ++i)
            if (columns[size_t(i)] >= 0) {
                ++s.Pairs;
                s.Cost += p.At(i, columns[size_t(i)]);
            }
        if (best.Pairs < 0 || s.Better(best)) best = s;
        return;
    }
    // Starting at -1 tries the row alone too, even when columns are free; without it, problems
    // with more rows than columns would never reach a full assignment.
    for (int j = -1; j < p.Columns; ++j) {
        if (j >= 0 && (used[size_t(j)] || p.At(row, j) == NoPair)) continue;
        if (j >= 0) used[size_t(j)] = 1;
        columns[size_t(row)] = j;
        TryAll(p, row + 1, columns, used, best);
        // Frees the column for the row's next choice. The columns entry needs no such undoing,
        // because the next choice overwrites it.
        if (j >= 0) used[size_t(j)] = 0;
    }
}

std::vector<int> ByHand(const PairingProblem& p) {
    std::vector<int> columns(size_t(p.Rows), -1);
    std::vector<char> used(size_t(p.Columns), 0);
    Score best;
    TryAll(p, 0, columns, used, best);
    return best.Columns;
}

// Costs run row by row and replace whatever Size prepared, so the list must hold exactly rows
// times columns values.
PairingProblem Make(int rows, int columns, std::vector<int64_t> costs) {
    PairingProblem p;
    p.Size(rows, columns);
    p.Costs = std::move(costs);
    return p;
}

constexpr int64_t X = NoPair;

struct PairingCase {
    const char* Why;
    PairingProblem Problem;
    std::vector<int> Expected;
};

TEST(Pairing, ChosenPairings) {
    const PairingCase cases[] = {
        {"nothing to pair", Make(2, 0, {}), {-1, -1}},
        {"the cheaper pair", Make(1, 2, {5, 3}), {1}},
        {"more pairs beat a cheaper few", Make(2, 2, {1, 2, X, 50}), {0, 1}},
        {"the nearest for the first row would strand the second", Make(2, 2, {2, 5, 2, X}),
         {1, 0}},
        {"equal costs: the first row takes the first column", Make(2, 2, {1, 1, 1, 1}), {0, 1}},
        {"the first row gives up its cheaper column when the sum asks it",
         Make(2, 2, {0, 1, 0, 5}), {1, 0}},
        {"equal sums: each row in turn has the first column it can have",
         Make(2, 3, {X, 2, 2, 1, 1, 1}), {1, 0}},
        {"a row with no possible pair stays alone", Make(3, 2, {X, X, 1, 2, 2, 1}), {-1, 0, 1}},
        {"more rows than columns: the first rows win ties", Make(3, 1, {0, 0, 0}), {0, -1, -1}},
        {"a later row keeps its column when it must", Make(2, 1, {3, 1}), {-1, 0}},
    };
    for (const PairingCase& c : cases) {
        // Both solvers are held to the written answer, so a mistake they share would still show.
        EXPECT_EQ(BestPairing(c.Problem), c.Expected) << c.Why;
        EXPECT_EQ(ByHand(c.Problem), c.Expected) << c.Why << " (by hand)";
    }
}

TEST(Pairing, AgreesWithEveryPairingTried) {
    // The fixed seed makes the round number in a failure enough to find the same problem again.
    std::mt19937 random(24);
    for (int round = 0; round < 3000; ++round) {
        // Sizes run from 0 to 5, so problems without rows or without columns come up as well.
        int rows = int(random() % 6), columns = int(random() % 6);
        int spread = 1 + int(random() % 4);  // few distinct costs: many ties
        PairingProblem p;
        p.Size(rows, columns);
        for (int64_t& cost : p.Costs)
            cost = random() % 3 == 0 ? NoPair : int64_t(random() % unsigned(spread));
        ASSERT_EQ(BestPairing(p), ByHand(p)) << "round " << round;
    }
}

}  // namespace
