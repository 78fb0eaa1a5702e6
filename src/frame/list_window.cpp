/*
 * Turns a key's scan code into a move and applies it to the list: Move works out the wanted row,
 * MoveTo keeps it within the list, and Show scrolls the window to it.
 */
#include "frame/list_window.h"

#include "platform/console.h"

std::optional<ListMove> ListMoveOf(uint8_t scan) {
    switch (scan) {
        case Scan::Up: return ListMove::Up;
        case Scan::Down: return ListMove::Down;
        case Scan::PgUp: return ListMove::PageUp;
        case Scan::PgDn: return ListMove::PageDown;
        case Scan::Home: return ListMove::First;
        case Scan::End: return ListMove::Last;
        default: return std::nullopt;
    }
}

void ListWindow::Move(ListMove move) {
    if (Count == 0) return;
    size_t step = Step == 0 ? Rows : Step;
    switch (move) {
        case ListMove::Up: Current = Current > 0 ? Current - 1 : 0; break;
        case ListMove::Down: Current = Current + 1; break;
        case ListMove::PageUp: Current = Current > step ? Current - step : 0; break;
        // This may pass the end; MoveTo below brings it back to the last row.
        case ListMove::PageDown: Current = Current + step; break;
        case ListMove::First: Current = 0; break;
        // With Count 10 and LastShort 1 this is row 8.
        case ListMove::Last: Current = Count > LastShort ? Count - 1 - LastShort : 0; break;
    }
    MoveTo(Current);
}

void ListWindow::MoveTo(size_t row) {
    Current = Count == 0 ? 0 : row < Count ? row : Count - 1;
    Show();
}

void ListWindow::Show() {
    if (Current < Top) Top = Current;
    // With Rows 16, Current 16 gives Top 1.
    if (Current >= Top + Rows) Top = Current + 1 - Rows;
}
