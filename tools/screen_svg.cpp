// Draws the screen model as SVG: backgrounds as rectangles, glyphs as text placed cell by
// cell, and line drawing as paths, so that borders join whatever font the viewer has.
#include "screen_svg.h"

#include <cstdio>
#include <map>

#include "platform/cp437.h"

namespace {
constexpr int CellWidth = 10;
constexpr int CellHeight = 20;
constexpr int FontSize = 16;
constexpr int Baseline = 15;   // from the top of the cell
constexpr double LineGap = 2;  // offset of each line of a double line from the middle
constexpr double LineWidth = 1.5;

const char* const Palette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// Line drawing 179-218: the weight of the arm up, down, left and right (0 none, 1 single,
// 2 double).
const char* const BoxArms[40] = {
    "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200", "0220", "2020",
    "2010", "1020", "0110", "1001", "1011", "0111", "1101", "0011", "1111", "1102",
    "2201", "2002", "0202", "2022", "0222", "2202", "0022", "2222", "1022", "2011",
    "0122", "0211", "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101",
};

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Line segments of one box character in the cell whose top-left corner is (x, y).
void AddBoxPath(std::string& path, uint8_t code, double x, double y) {
    const char* arms = BoxArms[code - 179];
    int up = arms[0] - '0', down = arms[1] - '0', left = arms[2] - '0', right = arms[3] - '0';
    double cx = x + CellWidth / 2.0, cy = y + CellHeight / 2.0;
    // An arm reaches across the middle as far as the far line of a double line across it.
    double reachV = (left == 2 || right == 2) ? LineGap : 0;
    double reachH = (up == 2 || down == 2) ? LineGap : 0;
    auto offsets = [](int weight, auto&& draw) {
        if (weight == 1) draw(0.0);
        if (weight == 2) {
            draw(-LineGap);
            draw(LineGap);
        }
    };
    auto segment = [&](double x1, double y1, double x2, double y2) {
        path += "M" + Number(x1) + " " + Number(y1) + "L" + Number(x2) + " " + Number(y2);
    };
    offsets(up, [&](double o) { segment(cx + o, y, cx + o, cy + reachV); });
    offsets(down, [&](double o) { segment(cx + o, cy - reachV, cx + o, y + CellHeight); });
    offsets(left, [&](double o) { segment(x, cy + o, cx + reachH, cy + o); });
    offsets(right, [&](double o) { segment(cx - reachH, cy + o, x + CellWidth, cy + o); });
}

// Blocks and shades 176-178, 219-223 as filled parts of the cell; false for other codes.
bool AddBlock(std::string& out, uint8_t code, int x, int y, const char* colour) {
    double left = x, top = y, width = CellWidth, height = CellHeight, opacity = 1;
    switch (code) {
        case 176:
            opacity = 0.25;
            break;
        case 177:
            opacity = 0.5;
            break;
        case 178:
            opacity = 0.75;
            break;
        case 219:
            break;
        case 220:
            top += CellHeight / 2.0;
            height /= 2;
            break;
        case 221:
            width /= 2;
            break;
        case 222:
            left += CellWidth / 2.0;
            width /= 2;
            break;
        case 223:
            height /= 2;
            break;
        default:
            return false;
    }
    out += "<rect x=\"" + Number(left) + "\" y=\"" + Number(top) + "\" width=\"" + Number(width) +
           "\" height=\"" + Number(height) + "\" fill=\"" + colour + "\"";
    if (opacity < 1) out += " fill-opacity=\"" + Number(opacity) + "\"";
    out += "/>\n";
    return true;
}

bool IsBox(uint8_t code) {
    return code >= 179 && code <= 218;
}
}  // namespace

std::string XmlEscaped(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string ScreenSvg(const ScreenModel& model, const std::string& title) {
    const int width = ScreenColumns * CellWidth, height = ScreenRows * CellHeight;
    std::string out;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
           " " + std::to_string(height) + "\" font-family=\"" +
           "'DejaVu Sans Mono', 'Liberation Mono', Consolas, 'Courier New', monospace\" " +
           "font-size=\"" + std::to_string(FontSize) + "\" text-anchor=\"middle\">\n";
    out += "<title>" + XmlEscaped(title) + "</title>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"" + std::string(Palette[0]) + "\"/>\n";

    // Backgrounds (bits 4-6; the blink bit 7 is shown steady): one rectangle per run.
    for (int row = 0; row < ScreenRows; ++row) {
        int column = 0;
        while (column < ScreenColumns) {
            int back = (model.Cells[row][column].Attr >> 4) & 0x07;
            int end = column + 1;
            while (end < ScreenColumns && ((model.Cells[row][end].Attr >> 4) & 0x07) == back) ++end;
            if (back != 0)
                out += "<rect x=\"" + std::to_string(column * CellWidth) + "\" y=\"" +
                       std::to_string(row * CellHeight) + "\" width=\"" +
                       std::to_string((end - column) * CellWidth) + "\" height=\"" +
                       std::to_string(CellHeight) + "\" fill=\"" + Palette[back] + "\"/>\n";
            column = end;
        }
    }

    // Line drawing, one path per colour so that neighbouring cells make one line.
    std::map<int, std::string> boxPaths;
    for (int row = 0; row < ScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column) {
            const ScreenCell& cell = model.Cells[row][column];
            if (IsBox(cell.Char))
                AddBoxPath(boxPaths[cell.Attr & 0x0F], cell.Char, column * CellWidth,
                           row * CellHeight);
            else
                AddBlock(out, cell.Char, column * CellWidth, row * CellHeight,
                         Palette[cell.Attr & 0x0F]);
        }
    // Square ends close the corners where an arm meets the far side of a line.
    for (const auto& [colour, path] : boxPaths)
        out += "<path d=\"" + path + "\" stroke=\"" + Palette[colour] + "\" stroke-width=\"" +
               Number(LineWidth) + "\" stroke-linecap=\"square\" fill=\"none\"/>\n";

    // Glyphs: each one centred on its own cell, which no viewer's font metrics can move;
    // a run of one colour shares its group.
    for (int row = 0; row < ScreenRows; ++row) {
        const std::string y = std::to_string(row * CellHeight + Baseline);
        int column = 0;
        while (column < ScreenColumns) {
            auto drawnAsText = [&](int c) {
                uint8_t code = model.Cells[row][c].Char;
                char32_t glyph = Cp437ToUnicode(code);
                return glyph != U' ' && glyph != 0xA0 && !IsBox(code) &&
                       !(code >= 176 && code <= 178) && !(code >= 219 && code <= 223);
            };
            if (!drawnAsText(column)) {
                ++column;
                continue;
            }
            int colour = model.Cells[row][column].Attr & 0x0F;
            out += "<g fill=\"" + std::string(Palette[colour]) + "\">";
            int end = column;
            while (end < ScreenColumns && drawnAsText(end) &&
                   (model.Cells[row][end].Attr & 0x0F) == colour) {
                std::string glyph;
                AppendUtf8(glyph, Cp437ToUnicode(model.Cells[row][end].Char));
                out += "<text x=\"" + Number(end * CellWidth + CellWidth / 2.0) + "\" y=\"" + y +
                       "\">" + XmlEscaped(glyph) + "</text>";
                ++end;
            }
            out += "</g>\n";
            column = end;
        }
    }

    // The cursor, where the program shows it: an underline in the colour of its cell.
    if (!(model.CursorShape & CursorShapeHidden) && model.CursorX >= 1 &&
        model.CursorX <= ScreenColumns && model.CursorY >= 1 && model.CursorY <= ScreenRows) {
        const ScreenCell& cell = model.Cells[model.CursorY - 1][model.CursorX - 1];
        out += "<rect x=\"" + std::to_string((model.CursorX - 1) * CellWidth) + "\" y=\"" +
               std::to_string((model.CursorY - 1) * CellHeight + CellHeight - 4) + "\" width=\"" +
               std::to_string(CellWidth) + "\" height=\"2\" fill=\"" + Palette[cell.Attr & 0x0F] +
               "\"/>\n";
    }
    out += "</svg>\n";
    return out;
}
