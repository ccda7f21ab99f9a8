// The sprite font and right-aligned numbers. Each glyph of the synthetic
// sheet is transparent except its top-left pixel, which holds the sprite's
// id, so the back buffer reads back as a list of (x, y, id) marks.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "video/catalogue.h"
#include "video/video.h"
#include "video_support.h"

namespace {

// Glyph marks use ids 20 to 59 and 90 to 99, so neither filler can pass for one. The two fillers
// differ so that a key pixel copied by mistake would show up in the back buffer as a mark with id
// 250.
constexpr uint8_t kKey = 250;
constexpr uint8_t kBack = 254;

struct Mark {
    int x, y, id;
    bool operator==(const Mark&) const = default;
};

void PrintTo(const Mark& m, std::ostream* os) {
    *os << "(" << m.x << ", " << m.y << ", " << m.id << ")";
}

class TextTest : public ::testing::Test {
protected:
    // Built with the fixture, before SetUp changes any global, and destroyed with it, so each
    // test's changes are undone even when an assertion fails.
    SavedVideo saved;
    void SetUp() override {
        g_bBackBufferReady = g_bSheetReady = true;
        g_sheetWidth = kScreenW;
        g_sheetHeight = kScreenH;
        g_colorKey = kKey;
        // The whole sheet must be cleared before the loop stamps its marks, or the fill would wipe
        // them.
        std::memset(g_sheet, kKey, sizeof g_sheet);
        for (const SpriteDef& d : kCatalogue) {
            DefineSprite(d.id, d.cellX, d.cellY, d.cellW, d.cellH, d.hotX, d.hotY);
            // Only the font and digit ids get a mark; other sprites stay fully transparent and
            // would leave no trace. Cells are 8 pixels wide and high, so cell (3, 2) puts its mark
            // at pixel (24, 16), offset 16 * kScreenW + 24.
            if ((d.id >= 20 && d.id <= 59) || (d.id >= 90 && d.id <= 99))
                g_sheet[d.cellY * 8 * kScreenW + d.cellX * 8] = uint8_t(d.id);
        }
        std::memset(g_backBuffer, kBack, sizeof g_backBuffer);
        SetClipRect(0, 0, kScreenW, kScreenH);
    }

    // Scans row by row, so marks come out ordered by y and then x, and the expected lists must
    // follow that order to compare equal.
    static std::vector<Mark> Marks() {
        std::vector<Mark> out;
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x)
                if (g_backBuffer[y * kScreenW + x] != kBack)
                    out.push_back({x, y, g_backBuffer[y * kScreenW + x]});
        return out;
    }
};

// Marks of a row of glyphs at y = 2, given as (x, id) pairs.
std::vector<Mark> Row(std::initializer_list<std::pair<int, int>> glyphs) {
    std::vector<Mark> out;
    for (auto [x, id] : glyphs) out.push_back({x, 2, id});
    return out;
}

TEST_F(TextTest, DrawTextUsesTheFontMapAndATenPixelAdvance) {
    struct Case {
        const char* text;
        int x;
        std::vector<Mark> marks;
    };
    // In the first case the hyphen has no glyph but still takes its slot at x = 500, which is why
    // the marks jump from 490 to 510.
    const Case cases[] = {
        {"HIGH-SCORE", 460,
         Row({{460, 27},
              {470, 28},
              {480, 26},
              {490, 27},
              {510, 38},
              {520, 22},
              {530, 34},
              {540, 37},
              {550, 24}})},
        {"", 100, {}},
        {"AZ09", 0, Row({{0, 20}, {10, 45}, {20, 90}, {30, 99}})},
        {"?!_./+*=c:", 0,
         Row({{0, 50},
              {10, 51},
              {20, 52},
              {30, 53},
              {40, 54},
              {50, 55},
              {60, 56},
              {70, 57},
              {80, 58},
              {90, 59}})},
        // Unmapped bytes (other lower case, space, bytes above 127) still advance.
        {"AbC D\xC1"
         "E",
         100, Row({{100, 20}, {120, 22}, {140, 23}, {160, 24}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Marks left by the previous case would otherwise be read back as part of this one.
        std::memset(g_backBuffer, kBack, sizeof g_backBuffer);
        DrawText(c.text, c.x, 2);
        EXPECT_EQ(Marks(), c.marks);
    }
}

// The ones digit lands at x + 10 * digits and higher digits go leftwards, without leading zeros: x
// = 70 with 6 digits puts the 4 of 1234 at 130 and the 1 at 100. With 3 digits only 234 is left,
// and a width of zero or less draws nothing.
TEST_F(TextTest, DrawNumberRightAlignsAndDropsHighDigits) {
    struct Case {
        int x, digits, value;
        std::vector<Mark> marks;  // sorted by x, as Marks() reads them
    };
    // Zero still shows one digit. INT_MIN is the edge case for negatives, since its magnitude
    // 2147483648 does not fit in an int.
    const Case cases[] = {
        {70, 6, 1234, Row({{100, 91}, {110, 92}, {120, 93}, {130, 94}})},
        {375, 3, 0, Row({{405, 90}})},
        {0, 3, 1234, Row({{10, 92}, {20, 93}, {30, 94}})},
        {0, 4, 1000, Row({{10, 91}, {20, 90}, {30, 90}, {40, 90}})},
        {0, 0, 1234, {}},
        {0, -3, 1234, {}},
        {0, 12, INT_MAX,
         Row({{30, 92},
              {40, 91},
              {50, 94},
              {60, 97},
              {70, 94},
              {80, 98},
              {90, 93},
              {100, 96},
              {110, 94},
              {120, 97}})},
        // Negative values show the digits of their magnitude.
        {70, 6, -1234, Row({{100, 91}, {110, 92}, {120, 93}, {130, 94}})},
        {0, 2, -7, Row({{20, 97}})},
        {0, 10, INT_MIN,
         Row({{10, 92},
              {20, 91},
              {30, 94},
              {40, 97},
              {50, 94},
              {60, 98},
              {70, 93},
              {80, 96},
              {90, 94},
              {100, 98}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.digits);
        std::memset(g_backBuffer, kBack, sizeof g_backBuffer);
        DrawNumber(c.x, 2, c.digits, c.value);
        EXPECT_EQ(Marks(), c.marks);
    }
}

}  // namespace
