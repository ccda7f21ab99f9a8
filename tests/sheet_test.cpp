// The sprite sheet carried in the program, checked against the sprite
// catalogue: file format, palette and transparent colour, that every
// picture is where the catalogue says and nothing lies between pictures,
// and the exact dither of the wipe tiles.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "resources/resources.h"
#include "video/catalogue.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr uint8_t kKey = 250;

uint32_t Le(std::span<const uint8_t> b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
    return v;
}

struct Sheet {
    std::span<const uint8_t> bytes;
    std::vector<uint8_t> px;  // top-down, kW per row
    uint8_t at(int x, int y) const { return px[size_t(y) * kW + size_t(x)]; }
    const uint8_t* rgb(int index) const { return &bytes[54 + 4 * size_t(index)]; }  // b, g, r
};

class SheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sheet_.bytes = SheetResource();
        const auto& b = sheet_.bytes;
        ASSERT_EQ(b.size(), 14u + 40u + 1024u + size_t(kW) * kH);
        sheet_.px.resize(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                sheet_.px[size_t(y) * kW + size_t(x)] =
                    b[1078 + size_t(kH - 1 - y) * kW + size_t(x)];
    }
    static SpriteDef Def(int id) {
        for (const SpriteDef& d : kCatalogue)
            if (d.id == id) return d;
        ADD_FAILURE() << "no catalogue entry " << id;
        return {};
    }
    static int KeyPixels(const SpriteDef& d) {
        int n = 0;
        for (int y = d.cellY * 8; y < (d.cellY + d.cellH) * 8; ++y)
            for (int x = d.cellX * 8; x < (d.cellX + d.cellW) * 8; ++x)
                n += sheet_.at(x, y) == kKey;
        return n;
    }
    static Sheet sheet_;
};
Sheet SheetTest::sheet_;

TEST_F(SheetTest, IsAnUncompressedBottomUp256ColourBitmap) {
    const auto& b = sheet_.bytes;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le(b, 2, 4), b.size());
    EXPECT_EQ(Le(b, 10, 4), 1078u);  // pixels right after the full colour table
    EXPECT_EQ(Le(b, 14, 4), 40u);
    EXPECT_EQ(int32_t(Le(b, 18, 4)), kW);
    EXPECT_EQ(int32_t(Le(b, 22, 4)), kH);  // positive height: bottom-up rows
    EXPECT_EQ(Le(b, 26, 2), 1u);
    EXPECT_EQ(Le(b, 28, 2), 8u);
    EXPECT_EQ(Le(b, 30, 4), 0u);  // no compression
    const uint32_t used = Le(b, 46, 4);
    EXPECT_TRUE(used == 0 || used == 256) << used;
}

TEST_F(SheetTest, TransparentGreenIsIndex250AloneAndFillsTheTopLeftCell) {
    const uint8_t* key = sheet_.rgb(kKey);
    EXPECT_EQ(key[2], 0);
    EXPECT_EQ(key[1], 255);
    EXPECT_EQ(key[0], 0);
    for (int i = 0; i < 256; ++i) {
        if (i == kKey) continue;
        const uint8_t* c = sheet_.rgb(i);
        EXPECT_FALSE(c[2] == 0 && c[1] == 255 && c[0] == 0) << "index " << i << " is also the key";
    }
    EXPECT_EQ(sheet_.rgb(0)[0] | sheet_.rgb(0)[1] | sheet_.rgb(0)[2], 0) << "index 0 is black";
    EXPECT_EQ(KeyPixels(Def(0)), 64) << "sprite 0 must draw nothing";
}

TEST_F(SheetTest, EveryDefinedPictureHasPixelsAndNothingLiesBetweenPictures) {
    std::vector<bool> covered(size_t(kW) * kH, false);
    for (const SpriteDef& d : kCatalogue) {
        ASSERT_LE((d.cellX + d.cellW) * 8, kW) << d.id;
        ASSERT_LE((d.cellY + d.cellH) * 8, kH) << d.id;
        if (d.id != 0) {
            EXPECT_LT(KeyPixels(d), d.cellW * d.cellH * 64) << "sprite " << d.id << " is empty";
        }
        for (int y = d.cellY * 8; y < (d.cellY + d.cellH) * 8; ++y)
            for (int x = d.cellX * 8; x < (d.cellX + d.cellW) * 8; ++x)
                covered[size_t(y) * kW + size_t(x)] = true;
    }
    int stray = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!covered[size_t(y) * kW + size_t(x)] && sheet_.at(x, y) != kKey) ++stray;
    EXPECT_EQ(stray, 0) << "pixels outside every catalogue rectangle";
}

TEST_F(SheetTest, WipeTilesLetThroughTheirExactShareInAnEvenDither) {
    const int clear[10] = {0, 8, 32, 64, 96, 128, 160, 192, 224, 224};
    for (int k = 0; k < 10; ++k) {
        const SpriteDef d = Def(650 + k);
        ASSERT_EQ(d.cellW * 8, 16);
        ASSERT_EQ(d.cellH * 8, 16);
        EXPECT_EQ(KeyPixels(d), clear[k]) << "wipe tile " << 650 + k;
        // Opaque pixels are black, and every 4 x 4 quarter of a quarter lets
        // through its share, give or take one pixel.
        for (int qy = 0; qy < 4; ++qy)
            for (int qx = 0; qx < 4; ++qx) {
                int n = 0;
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x) {
                        uint8_t p = sheet_.at(d.cellX * 8 + qx * 4 + x, d.cellY * 8 + qy * 4 + y);
                        if (p == kKey) {
                            ++n;
                        } else {
                            EXPECT_EQ(sheet_.rgb(p)[0] | sheet_.rgb(p)[1] | sheet_.rgb(p)[2], 0);
                        }
                    }
                EXPECT_NEAR(n, clear[k] / 16.0, 1.0) << "wipe tile " << 650 + k;
            }
    }
}

TEST_F(SheetTest, IdenticalPairsShareTheirCells) {
    const int pairs[][2] = {{658, 659}, {690, 691}, {600, 604}, {610, 614},
                            {620, 624}, {200, 245}, {300, 345}, {400, 445}};
    for (const auto& p : pairs) {
        const SpriteDef a = Def(p[0]), b = Def(p[1]);
        EXPECT_EQ(a.cellX, b.cellX) << p[0] << " and " << p[1];
        EXPECT_EQ(a.cellY, b.cellY) << p[0] << " and " << p[1];
        EXPECT_EQ(a.cellW, b.cellW) << p[0] << " and " << p[1];
        EXPECT_EQ(a.cellH, b.cellH) << p[0] << " and " << p[1];
    }
}

// Pictures may only share cells where the layout means them to: identical
// copies, the blank inside the first walking frame, the corner of wall 75
// under creature 344, and the unused 635..639 under the items.
TEST_F(SheetTest, PicturesOverlapOnlyWhereTheLayoutSharesCells) {
    auto allowed = [](int a, int b) {
        if (a > b) std::swap(a, b);
        if ((a == 0 && b == 100) || (a == 75 && b == 344)) return true;
        return a >= 635 && a <= 639 && b >= 720 && b <= 729;
    };
    for (const SpriteDef& a : kCatalogue)
        for (const SpriteDef& b : kCatalogue) {
            if (a.id >= b.id) continue;
            const bool same = a.cellX == b.cellX && a.cellY == b.cellY && a.cellW == b.cellW &&
                              a.cellH == b.cellH;
            const bool overlap = a.cellX < b.cellX + b.cellW && b.cellX < a.cellX + a.cellW &&
                                 a.cellY < b.cellY + b.cellH && b.cellY < a.cellY + a.cellH;
            if (overlap && !same) {
                EXPECT_TRUE(allowed(a.id, b.id)) << a.id << " overlaps " << b.id;
            }
        }
}

TEST_F(SheetTest, CellSharedByWallAndCreatureStaysEmpty) {
    // The bottom-right cell of wall top 75 is the top-left cell of 344.
    const SpriteDef wall = Def(75), creature = Def(344);
    ASSERT_EQ(wall.cellX + wall.cellW - 1, creature.cellX);
    ASSERT_EQ(wall.cellY + wall.cellH - 1, creature.cellY);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(sheet_.at(creature.cellX * 8 + x, creature.cellY * 8 + y), kKey);
}

}  // namespace
