// A pointer over a list that the screen shows a window of rows at a time, and the keys
// that move it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

enum class ListMove { Up, Down, PageUp, PageDown, First, Last };

// The move a key's scan code asks for: the arrows, PgUp, PgDn, Home and End.
std::optional<ListMove> ListMoveOf(uint8_t scan);

// Rows are counted from 0. Current stays on a row of the list (0 when it is empty), and
// Top, the first row shown, is moved only as far as it takes to show Current.
struct ListWindow {
    size_t Count = 0;      // the rows of the list
    size_t Rows = 1;       // the rows shown at a time
    size_t Step = 0;       // the rows a page moves; 0: Rows
    size_t LastShort = 0;  // the rows at the end that Last stops above (a row for a new one)
    size_t Current = 0, Top = 0;

    // Nothing moves in an empty list.
    void Move(ListMove move);
    // To the row, or to the last row when the list ends before it.
    void MoveTo(size_t row);
    // Top moved, the least it takes, so that Current is shown.
    void Show();
};
