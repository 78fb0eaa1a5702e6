// The pointer over a list shown a window of rows at a time: its moves at the list's edges.
#include <gtest/gtest.h>

#include <string>

#include "frame/list_window.h"

namespace {

using M = ListMove;

// The window before the move, as {Count, Rows, Step, LastShort, Current, Top}.
TEST(ListWindow, Moves) {
    // A Step of 0 pages by Rows: from row 2 with 5 rows, page down goes to 7 and Top to 7 - 4 = 3,
    // the least scroll that shows it. LastShort counts for Last alone: with 10 rows and 1 short it
    // stops at 8, while Down still reaches 9. Row 0 is the floor, for an empty list too.
    const struct {
        const char* Name;
        ListWindow Before;
        ListMove Move;
        size_t Current, Top;
    } cases[] = {
        {"empty, down", {0, 5, 0, 0, 0, 0}, M::Down, 0, 0},
        {"empty, page down", {0, 5, 0, 0, 0, 0}, M::PageDown, 0, 0},
        {"empty, last", {0, 5, 0, 1, 0, 0}, M::Last, 0, 0},
        {"one row, down", {1, 5, 0, 0, 0, 0}, M::Down, 0, 0},
        {"one row, page down", {1, 5, 0, 0, 0, 0}, M::PageDown, 0, 0},
        {"one row, last short of it", {1, 5, 0, 1, 0, 0}, M::Last, 0, 0},
        {"at the top, up", {10, 5, 0, 0, 0, 0}, M::Up, 0, 0},
        {"at the top, page up", {10, 5, 0, 0, 0, 0}, M::PageUp, 0, 0},
        {"at the bottom, down", {10, 5, 0, 0, 9, 5}, M::Down, 9, 5},
        {"at the bottom, page down", {10, 5, 0, 0, 9, 5}, M::PageDown, 9, 5},
        {"down off the window scrolls one", {10, 5, 0, 0, 4, 0}, M::Down, 5, 1},
        {"down inside the window", {10, 5, 0, 0, 2, 0}, M::Down, 3, 0},
        {"up off the window scrolls one", {10, 5, 0, 0, 5, 5}, M::Up, 4, 4},
        {"page down a whole page", {20, 5, 0, 0, 2, 0}, M::PageDown, 7, 3},
        {"page down past the end", {10, 5, 0, 0, 7, 3}, M::PageDown, 9, 5},
        {"page up a whole page", {20, 5, 0, 0, 12, 10}, M::PageUp, 7, 7},
        {"page up by just a page", {20, 5, 0, 0, 5, 3}, M::PageUp, 0, 0},
        {"page up past the start", {20, 5, 0, 0, 3, 1}, M::PageUp, 0, 0},
        {"a step other than the rows", {20, 5, 3, 0, 0, 0}, M::PageDown, 3, 0},
        {"a step longer than the rows", {40, 5, 16, 0, 20, 18}, M::PageUp, 4, 4},
        {"first", {10, 5, 0, 0, 9, 5}, M::First, 0, 0},
        {"last", {10, 5, 0, 0, 0, 0}, M::Last, 9, 5},
        {"last, short of the new row", {10, 5, 0, 1, 0, 0}, M::Last, 8, 4},
        {"last, short of the only other row", {2, 5, 0, 1, 1, 0}, M::Last, 0, 0},
        {"down onto the row last stops short of", {10, 5, 0, 1, 8, 4}, M::Down, 9, 5},
        {"a pointer left below a shrunk list", {3, 5, 0, 0, 6, 4}, M::Up, 2, 2},
    };
    for (const auto& c : cases) {
        ListWindow window = c.Before;
        // The move comes before the cut to the list's length. In the last case 6 goes up to 5 and
        // is then cut to 2, the last of three rows; cutting first would end on row 1.
        window.Move(c.Move);
        EXPECT_EQ(window.Current, c.Current) << c.Name;
        EXPECT_EQ(window.Top, c.Top) << c.Name;
    }
}

// MoveTo cuts the row to the last one, so 50 becomes 9 in a list of 10, and gives 0 in an empty
// list. Show leaves Current alone and moves Top only as far as needed: pointer 2 above Top 6 gives
// Top 2, pointer 12 below a window of 5 rows gives 12 - 4 = 8, and pointer 12 with Top 10 changes
// nothing.
TEST(ListWindow, MoveToAndShow) {
    const struct {
        const char* Name;
        ListWindow Before;
        size_t Row;  // moved to; none: only shown
        bool Moves;
        size_t Current, Top;
    } cases[] = {
        {"to a row on the window", {10, 5, 0, 0, 0, 0}, 3, true, 3, 0},
        {"to a row below it", {10, 5, 0, 0, 0, 0}, 7, true, 7, 3},
        {"past the end", {10, 5, 0, 0, 0, 0}, 50, true, 9, 5},
        {"in an empty list", {0, 5, 0, 0, 0, 0}, 3, true, 0, 0},
        {"the last row of a shrunk list", {3, 5, 0, 0, 2, 0}, 5, true, 2, 0},
        {"shown: a pointer above the window", {10, 5, 0, 0, 2, 6}, 0, false, 2, 2},
        {"shown: a pointer below it", {20, 5, 0, 0, 12, 0}, 0, false, 12, 8},
        {"shown: a pointer on it", {20, 5, 0, 0, 12, 10}, 0, false, 12, 10},
    };
    for (const auto& c : cases) {
        ListWindow window = c.Before;
        if (c.Moves)
            window.MoveTo(c.Row);
        else
            window.Show();
        EXPECT_EQ(window.Current, c.Current) << c.Name;
        EXPECT_EQ(window.Top, c.Top) << c.Name;
    }
}

}  // namespace
