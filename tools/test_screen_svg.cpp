// The SVG picture of the screen: colours from the attribute, escaped text, glyphs of the
// code page, and line drawing that reaches the cell edges where the neighbours join.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "screen_svg.h"

namespace {

ScreenModel BlankModel() {
    ScreenModel model;
    for (auto& row : model.Cells)
        for (ScreenCell& cell : row) cell = ScreenCell{' ', 0x07};
    model.CursorShape = CursorShapeHidden;
    return model;
}

// The glyphs of the picture in the order drawn, as written in the SVG (escaped), with
// the colour of each group in front: "#AAAAAA:ab|#FFFFFF:c".
std::string DrawnText(const std::string& svg) {
    std::string drawn;
    std::regex group("<g fill=\"(#[0-9A-F]{6})\">(.*?)</g>");
    std::regex glyph("<text [^>]*>(.*?)</text>");
    for (auto g = std::sregex_iterator(svg.begin(), svg.end(), group); g != std::sregex_iterator();
         ++g) {
        if (!drawn.empty()) drawn += '|';
        drawn += (*g)[1].str() + ":";
        std::string inside = (*g)[2];
        for (auto t = std::sregex_iterator(inside.begin(), inside.end(), glyph);
             t != std::sregex_iterator(); ++t)
            drawn += (*t)[1];
    }
    return drawn;
}

void Put(ScreenModel& model, int column, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i)
        model.Cells[row - 1][column - 1 + int(i)] = ScreenCell{uint8_t(text[i]), attr};
}

TEST(ScreenSvg, ColoursComeFromTheAttribute) {
    struct Case {
        uint8_t Attr;
        const char* Text;
        const char* Background;  // nullptr: black, no rectangle of its own
    };
    const Case cases[] = {
        {0x1E, "#FFFF55", "#0000AA"},  // yellow on blue
        {0x8D, "#FF55FF", nullptr},    // blinking light magenta: shown steady
        {0xF0, "#000000", "#AAAAAA"},  // blink bit is not part of the background
        {0x4C, "#FF5555", "#AA0000"}, {0x07, "#AAAAAA", nullptr},
        {0x06, "#AA5500", nullptr},  // brown, not dark yellow
    };
    for (const Case& c : cases) {
        ScreenModel model = BlankModel();
        Put(model, 3, 2, "X", c.Attr);
        std::string svg = ScreenSvg(model, "t");
        SCOPED_TRACE(int(c.Attr));
        EXPECT_EQ(DrawnText(svg), std::string(c.Text) + ":X");
        std::string cellRect = "<rect x=\"20\" y=\"20\" width=\"10\" height=\"20\" fill=\"";
        if (c.Background)
            EXPECT_NE(svg.find(cellRect + c.Background + "\"/>"), std::string::npos) << svg;
        else
            EXPECT_EQ(svg.find(cellRect), std::string::npos) << svg;
    }
}

TEST(ScreenSvg, TextIsEscapedAndShownInItsGlyphs) {
    ScreenModel model = BlankModel();
    Put(model, 1, 1, "a<b>&\"'", 0x07);
    Put(model, 1, 2, std::string{char(16), char(24), char(25), char(156), char(0xE1)}, 0x0F);
    std::string title = "Tom & \"Jerry\" <1>";
    std::string svg = ScreenSvg(model, title);
    EXPECT_EQ(DrawnText(svg),
              "#AAAAAA:a&lt;b&gt;&amp;&quot;&apos;|#FFFFFF:\u25BA\u2191\u2193\u00A3\u00DF");
    EXPECT_NE(svg.find("<title>Tom &amp; &quot;Jerry&quot; &lt;1&gt;</title>"), std::string::npos);
}

// The points where the lines of a one-cell picture of the code touch the cell's edges,
// as (edge, offset from the middle of that edge).
std::set<std::pair<char, double>> EdgeTouches(uint8_t code) {
    ScreenModel model = BlankModel();
    model.Cells[0][0] = ScreenCell{code, 0x07};
    std::string svg = ScreenSvg(model, "t");
    EXPECT_EQ(svg.find("</text>"), std::string::npos) << "drawn as a glyph: " << int(code);
    std::set<std::pair<char, double>> touches;
    std::regex segment("M([-0-9.]+) ([-0-9.]+)L([-0-9.]+) ([-0-9.]+)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), segment);
         it != std::sregex_iterator(); ++it) {
        double x1 = std::stod((*it)[1]), y1 = std::stod((*it)[2]);
        double x2 = std::stod((*it)[3]), y2 = std::stod((*it)[4]);
        for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            if (y == 0) touches.insert({'U', x - 5});
            if (y == 20) touches.insert({'D', x - 5});
            if (x == 0) touches.insert({'L', y - 10});
            if (x == 10) touches.insert({'R', y - 10});
        }
    }
    return touches;
}

TEST(ScreenSvg, FrameLinesReachTheEdgesTheirNeighboursMeet) {
    using Touches = std::set<std::pair<char, double>>;
    const Touches single_up{{'U', 0}}, single_down{{'D', 0}};
    const Touches double_left{{'L', -2}, {'L', 2}}, double_right{{'R', -2}, {'R', 2}};
    auto join = [](std::initializer_list<Touches> parts) {
        Touches all;
        for (const Touches& part : parts) all.insert(part.begin(), part.end());
        return all;
    };
    struct Case {
        uint8_t Code;
        Touches Expected;
    };
    const Case cases[] = {
        {213, join({single_down, double_right})},             // top-left corner
        {205, join({double_left, double_right})},             // top and bottom border
        {184, join({single_down, double_left})},              // top-right corner
        {179, join({single_up, single_down})},                // side bars
        {198, join({single_up, single_down, double_right})},  // separator, left end
        {181, join({single_up, single_down, double_left})},   // separator, right end
        {212, join({single_up, double_right})},               // bottom-left corner
        {190, join({single_up, double_left})},                // bottom-right corner
        {206, join({{{'U', -2}, {'U', 2}, {'D', -2}, {'D', 2}}, double_left, double_right})},
        {196, Touches{{'L', 0}, {'R', 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(EdgeTouches(c.Code), c.Expected) << int(c.Code);
}

}  // namespace
