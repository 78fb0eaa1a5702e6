// The screen model's types: 80 x 25 cells of a character and an attribute, the window,
// the cursor and the colours.
#pragma once

#include <cstdint>

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

struct ScreenCell {
    uint8_t Char = ' ';
    uint8_t Attr = 0x07;
};

// Cursor shapes as the scan-line word of the old video services.
constexpr uint16_t CursorShapeHidden = 0x2000;
constexpr uint16_t CursorShapeLine = 0x0607;

struct ScreenModel {
    ScreenCell Cells[ScreenRows][ScreenColumns];  // [row - 1][column - 1]
    int WindowLeft = 1, WindowTop = 1, WindowRight = ScreenColumns, WindowBottom = ScreenRows;
    int CursorX = 1, CursorY = 1;  // absolute screen position
    uint8_t CurrentAttr = 0x07;
    uint8_t StartAttr = 0x07;  // ResetTextAttr goes back to this
    uint16_t CursorShape = CursorShapeLine;
};
