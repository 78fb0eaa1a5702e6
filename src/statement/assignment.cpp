// The least-cost pairing: the Hungarian method on a square problem in which every row may
// also take a "no pair" column and every column a "no pair" row, then the preferred one
// among the equally good pairings, found on the edges the method's potentials leave tight.
#include "statement/assignment.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

constexpr int64_t Unbounded = std::numeric_limits<int64_t>::max() / 4;

struct Square {
    int N = 0;
    std::vector<int64_t> Cost;  // N x N
    int64_t At(int i, int j) const { return Cost[size_t(i) * size_t(N) + size_t(j)]; }
};

// Rows 0..R-1 are the problem's, R..N-1 stand for "no row"; columns 0..C-1 are the
// problem's, C..N-1 stand for "no column". Leaving a row alone costs more than any set
// of real pairs, and a forbidden pair more than leaving every row alone.
Square MakeSquare(const PairingProblem& problem, std::vector<char>& allowed) {
    const int r = problem.Rows, c = problem.Columns;
    int64_t largest = 0;
    for (int64_t cost : problem.Costs) largest = std::max(largest, cost);
    const int64_t alone = largest * (r + 1) + 1;
    const int64_t forbidden = alone * (r + 1) + 1;
    Square square;
    square.N = r + c;
    square.Cost.assign(size_t(square.N) * size_t(square.N), 0);
    allowed.assign(square.Cost.size(), 1);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < square.N; ++j) {
            size_t at = size_t(i) * size_t(square.N) + size_t(j);
            if (j >= c) {
                square.Cost[at] = alone;
            } else if (problem.At(i, j) == NoPair) {
                square.Cost[at] = forbidden;
                allowed[at] = 0;
            } else {
                square.Cost[at] = problem.At(i, j);
            }
        }
    return square;
}

// The Hungarian method with potentials (rows u, columns v), 1-based inside. Gives the
// column of each row and the potentials, which are tight (u + v = cost) on every pair of
// every optimal pairing.
void Hungarian(const Square& s, std::vector<int>& columnOf, std::vector<int64_t>& u,
               std::vector<int64_t>& v) {
    const int n = s.N;
    u.assign(size_t(n) + 1, 0);
    v.assign(size_t(n) + 1, 0);
    std::vector<int> p(size_t(n) + 1, 0), way(size_t(n) + 1, 0);
    std::vector<int64_t> minv(size_t(n) + 1);
    std::vector<char> used(size_t(n) + 1);
    for (int i = 1; i <= n; ++i) {
        p[0] = i;
        int j0 = 0;
        std::fill(minv.begin(), minv.end(), Unbounded);
        std::fill(used.begin(), used.end(), 0);
        do {
            used[size_t(j0)] = 1;
            int i0 = p[size_t(j0)], j1 = 0;
            int64_t delta = Unbounded;
            for (int j = 1; j <= n; ++j) {
                if (used[size_t(j)]) continue;
                int64_t cur = s.At(i0 - 1, j - 1) - u[size_t(i0)] - v[size_t(j)];
                if (cur < minv[size_t(j)]) {
                    minv[size_t(j)] = cur;
                    way[size_t(j)] = j0;
                }
                if (minv[size_t(j)] < delta) {
                    delta = minv[size_t(j)];
                    j1 = j;
                }
            }
            for (int j = 0; j <= n; ++j) {
                if (used[size_t(j)]) {
                    u[size_t(p[size_t(j)])] += delta;
                    v[size_t(j)] -= delta;
                } else {
                    minv[size_t(j)] -= delta;
                }
            }
            j0 = j1;
        } while (p[size_t(j0)] != 0);
        do {
            int j1 = way[size_t(j0)];
            p[size_t(j0)] = p[size_t(j1)];
            j0 = j1;
        } while (j0 != 0);
    }
    columnOf.assign(size_t(n), -1);
    for (int j = 1; j <= n; ++j) columnOf[size_t(p[size_t(j)] - 1)] = j - 1;
}

// Moves the optimal pairing, one row at a time in row order, to the preferred one: each
// row takes the first tight column for which the rows not yet settled can still be paired
// on tight edges.
class Settler {
public:
    Settler(const Square& s, const std::vector<char>& allowed, std::vector<int> columnOf,
            const std::vector<int64_t>& u, const std::vector<int64_t>& v)
        : N(s.N), ColumnOf(std::move(columnOf)), RowOf(size_t(s.N), -1), Fixed(size_t(s.N), 0),
          Tight(size_t(s.N)) {
        for (int i = 0; i < N; ++i) RowOf[size_t(ColumnOf[size_t(i)])] = i;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                size_t at = size_t(i) * size_t(N) + size_t(j);
                if (allowed[at] && u[size_t(i) + 1] + v[size_t(j) + 1] == s.Cost[at])
                    Tight[size_t(i)].push_back(j);
            }
    }

    void Settle(int rows, int columns) {
        for (int i = 0; i < rows; ++i) {
            bool settled = false;
            for (int j : Tight[size_t(i)]) {
                if (j >= columns) break;
                if ((settled = TryFix(i, j))) break;
            }
            if (settled) continue;
            // Every "no column" is as good as another, so one that can be had will do.
            int mine = ColumnOf[size_t(i)];
            if (mine >= columns) {
                Fixed[size_t(i)] = 1;
                continue;
            }
            for (int j : Tight[size_t(i)])
                if (j >= columns && !Fixed[size_t(RowOf[size_t(j)])] && TryFix(i, j)) break;
            // Some "no column" always remains for it: a pairing of every row exists.
            Fixed[size_t(i)] = 1;
        }
    }

    const std::vector<int>& Columns() const { return ColumnOf; }

private:
    int N;
    std::vector<int> ColumnOf, RowOf;
    std::vector<char> Fixed;
    std::vector<std::vector<int>> Tight;

    bool TryFix(int i, int c) {
        if (ColumnOf[size_t(i)] == c) {
            Fixed[size_t(i)] = 1;
            return true;
        }
        int r = RowOf[size_t(c)];
        if (Fixed[size_t(r)]) return false;
        int c0 = ColumnOf[size_t(i)];
        ColumnOf[size_t(i)] = c;
        RowOf[size_t(c)] = i;
        ColumnOf[size_t(r)] = -1;
        RowOf[size_t(c0)] = -1;
        Fixed[size_t(i)] = 1;
        if (Augment(r)) return true;
        ColumnOf[size_t(r)] = c;
        RowOf[size_t(c)] = r;
        ColumnOf[size_t(i)] = c0;
        RowOf[size_t(c0)] = i;
        Fixed[size_t(i)] = 0;
        return false;
    }

    // An alternating path on tight edges from the free row start to the free column,
    // through rows that are not settled; carried out when found.
    bool Augment(int start) {
        std::vector<int> viaRow(size_t(N), -1);
        std::vector<char> seenRow(size_t(N), 0), seenColumn(size_t(N), 0);
        std::vector<int> queue{start};
        seenRow[size_t(start)] = 1;
        for (size_t k = 0; k < queue.size(); ++k) {
            int x = queue[k];
            for (int j : Tight[size_t(x)]) {
                if (seenColumn[size_t(j)]) continue;
                seenColumn[size_t(j)] = 1;
                int y = RowOf[size_t(j)];
                if (y < 0) {
                    for (;;) {
                        int previous = ColumnOf[size_t(x)];
                        ColumnOf[size_t(x)] = j;
                        RowOf[size_t(j)] = x;
                        if (x == start) return true;
                        j = previous;
                        x = viaRow[size_t(x)];
                    }
                }
                if (Fixed[size_t(y)] || seenRow[size_t(y)]) continue;
                seenRow[size_t(y)] = 1;
                viaRow[size_t(y)] = x;
                queue.push_back(y);
            }
        }
        return false;
    }
};

std::vector<int> GreedyPairing(const PairingProblem& problem) {
    std::vector<std::tuple<int64_t, int, int>> pairs;
    for (int i = 0; i < problem.Rows; ++i)
        for (int j = 0; j < problem.Columns; ++j)
            if (problem.At(i, j) != NoPair) pairs.emplace_back(problem.At(i, j), i, j);
    std::sort(pairs.begin(), pairs.end());
    std::vector<int> columnOf(size_t(problem.Rows), -1);
    std::vector<char> taken(size_t(problem.Columns), 0);
    for (const auto& [cost, i, j] : pairs) {
        if (columnOf[size_t(i)] >= 0 || taken[size_t(j)]) continue;
        columnOf[size_t(i)] = j;
        taken[size_t(j)] = 1;
    }
    return columnOf;
}

}  // namespace

std::vector<int> BestPairing(const PairingProblem& problem) {
    if (problem.Rows == 0) return {};
    if (problem.Columns == 0) return std::vector<int>(size_t(problem.Rows), -1);
    if (problem.Rows + problem.Columns > ExactPairingLimit) return GreedyPairing(problem);
    std::vector<char> allowed;
    Square square = MakeSquare(problem, allowed);
    std::vector<int> columnOf;
    std::vector<int64_t> u, v;
    Hungarian(square, columnOf, u, v);
    Settler settler(square, allowed, std::move(columnOf), u, v);
    settler.Settle(problem.Rows, problem.Columns);
    std::vector<int> result(settler.Columns().begin(),
                            settler.Columns().begin() + problem.Rows);
    for (int& j : result)
        if (j >= problem.Columns) j = -1;
    return result;
}
