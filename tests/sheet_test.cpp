// The sprite sheet carried in the program, checked against the sprite
// catalogue: file format, palette and transparent colour, that every
// picture is where the catalogue says and nothing lies between pictures,
// the exact dither of the wipe tiles, and that the art reads: the player
// stands out on every floor, so do the red shots and shield for colour-blind
// eyes too, and the red-brown creature; red and blue differ in lightness and
// the three colours in shape too; the stun stars name no colour; nothing is
// cut by its cell; the figures are lit from one side, and the animations move
// as they should.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "board/board.h"
#include "game/game.h"
#include "resources/resources.h"
#include "test_support.h"
#include "video/catalogue.h"
#include "world/world.h"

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
    // The pixels of a sprite, row by row.
    static std::vector<std::vector<uint8_t>> Pixels(int id) {
        const SpriteDef d = Def(id);
        std::vector<std::vector<uint8_t>> rows;
        for (int y = d.cellY * 8; y < (d.cellY + d.cellH) * 8; ++y) {
            rows.emplace_back();
            for (int x = d.cellX * 8; x < (d.cellX + d.cellW) * 8; ++x)
                rows.back().push_back(sheet_.at(x, y));
        }
        return rows;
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

// CIE L*a*b* (sRGB, D65) of a palette entry or of a colour in linear light.
struct Lab {
    double l, a, b;
};
struct Linear {
    double r, g, b;
};
Linear ToLinear(const uint8_t* bgr) {
    auto lin = [](uint8_t c) {
        const double u = c / 255.0;
        return u <= 0.04045 ? u / 12.92 : std::pow((u + 0.055) / 1.055, 2.4);
    };
    return {lin(bgr[2]), lin(bgr[1]), lin(bgr[0])};
}
Lab LinearToLab(const Linear& c) {
    const double r = std::clamp(c.r, 0.0, 1.0), g = std::clamp(c.g, 0.0, 1.0),
                 b = std::clamp(c.b, 0.0, 1.0);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
Lab ToLab(const uint8_t* bgr) { return LinearToLab(ToLinear(bgr)); }
double DeltaE(const Lab& p, const Lab& q) {
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                     (p.b - q.b) * (p.b - q.b));
}

// What an eye with one kind of cone missing sees (Machado, Oliveira and
// Fernandes 2009, severity 1, applied in linear RGB).
struct Vision {
    const char* name;
    double m[9];
};
constexpr Vision kVisions[] = {
    {"normal", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"deuteranopia",
     {0.367322, 0.860646, -0.227968, 0.280085, 0.672501, 0.047413, -0.011820, 0.042940, 0.968881}},
    {"protanopia",
     {0.152286, 1.052583, -0.204868, 0.114503, 0.786281, 0.099216, -0.003882, -0.048116, 1.051998}},
    {"tritanopia",
     {1.255528, -0.076749, -0.178779, -0.078411, 0.930809, 0.147602, 0.004733, 0.691367, 0.303900}},
};
Lab Seen(const Linear& c, const Vision& v) {
    const double* m = v.m;
    return LinearToLab({m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
                        m[6] * c.r + m[7] * c.g + m[8] * c.b});
}

// The floors the rounds lay, 1 to 99.
std::vector<int> RoundFloors() {
    std::vector<int> floors;
    for (int32_t round = 1; round <= 99; ++round) {
        FreshWorld();
        g_game.round = round;
        GenerateBoard();
        SetupRound();
        if (std::find(floors.begin(), floors.end(), g_game.floorSprite) == floors.end())
            floors.push_back(g_game.floorSprite);
    }
    return floors;
}

// The mean colour of a picture in linear light: of the whole tile for a
// floor, of a figure without its outline (the pixels that touch the
// transparent colour or the cell's edge) for the rest. A picture that is all
// outline, such as a ring breaking up into a dither, counts whole.
Linear MeanColour(const std::vector<std::vector<uint8_t>>& px, bool withoutOutline,
                  const Sheet& sheet) {
    const int h = int(px.size()), w = int(px[0].size());
    auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && px[size_t(y)][size_t(x)] != kKey;
    };
    for (bool skip : {withoutOutline, false}) {
        Linear sum{0, 0, 0};
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!solid(x, y)) continue;
                if (skip &&
                    !(solid(x - 1, y) && solid(x + 1, y) && solid(x, y - 1) && solid(x, y + 1)))
                    continue;
                const Linear c = ToLinear(sheet.rgb(px[size_t(y)][size_t(x)]));
                sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                ++n;
            }
        if (n) return {sum.r / n, sum.g / n, sum.b / n};
    }
    return {0, 0, 0};
}

// The red shield, rings and orbs must read on every floor for every eye:
// red is the colour a red-green colour-blind player loses first, and on the
// earthen floors it sank into the ground.
TEST_F(SheetTest, TheRedShotsAndShieldReadOnEveryFloorForEveryEye) {
    std::vector<int> red;
    for (int k = 0; k < 4; ++k) red.push_back(SprShieldBank + 10 + k);
    for (int k = 0; k < 4; ++k) red.push_back(SprRingRedFlat + k);
    for (int k = 0; k < 4; ++k) red.push_back(SprRingRedUpright + k);
    for (int k = 0; k < 4; ++k) red.push_back(SprOrbRed + k);
    const std::vector<int> floors = RoundFloors();
    ASSERT_EQ(floors.size(), 5u);
    for (const Vision& v : kVisions) {
        double least = 1e9;
        for (int id : red)
            for (int floor : floors) {
                const double d = DeltaE(Seen(MeanColour(Pixels(id), true, sheet_), v),
                                        Seen(MeanColour(Pixels(floor), false, sheet_), v));
                least = std::min(least, d);
                EXPECT_GE(d, 20) << v.name << ": sprite " << id << " on floor " << floor;
            }
        std::printf("%s: red at least dE %.1f from every floor\n", v.name, least);
    }
}

// In grey, red and blue differ by lightness alone: the red shield and rings
// are the lighter ones, by a clear step.
TEST_F(SheetTest, RedAndBlueDifferInLightness) {
    struct Pair {
        int red, blue;
    };
    std::vector<Pair> pairs;
    for (int k = 0; k < 4; ++k) {
        pairs.push_back({SprShieldBank + 10 + k, SprShieldBank + 20 + k});
        pairs.push_back({SprRingRedFlat + k, SprRingBlueFlat + k});
        pairs.push_back({SprRingRedUpright + k, SprRingBlueUpright + k});
    }
    double least = 1e9;
    for (const Pair& p : pairs) {
        const double red = LinearToLab(MeanColour(Pixels(p.red), true, sheet_)).l;
        const double blue = LinearToLab(MeanColour(Pixels(p.blue), true, sheet_)).l;
        least = std::min(least, red - blue);
        EXPECT_GE(red - blue, 15) << p.red << " against " << p.blue;
    }
    std::printf("red at least %.1f L* lighter than blue\n", least);
}

// The red-brown creature walks the earthen floors it resembles most.
TEST_F(SheetTest, TheRedBrownCreatureStandsOutOnEveryFloor) {
    const std::vector<int> floors = RoundFloors();
    double least = 1e9;
    for (const SpriteDef& d : kCatalogue) {
        if (d.id < SprSpeciesRedBrown || d.id >= SprSpeciesRedBrown + 50) continue;
        for (int floor : floors) {
            const double e = DeltaE(LinearToLab(MeanColour(Pixels(d.id), true, sheet_)),
                                    LinearToLab(MeanColour(Pixels(floor), false, sheet_)));
            least = std::min(least, e);
            EXPECT_GE(e, 15) << "sprite " << d.id << " on floor " << floor;
        }
    }
    std::printf("the red-brown creature at least dE %.1f from every floor\n", least);
}

// A stun comes from a ring of any colour, so the stars round the dazed head
// name no button: the stunned poses wear no colour of the red or yellow
// shields, of the blue one only the trousers, and what they add to the
// dazed figure lying down (144, 145: the same figure without stars) is grey.
TEST_F(SheetTest, TheStunStarsNameNoButton) {
    auto grey = [](uint8_t p) {
        const Lab c = ToLab(sheet_.rgb(p));
        return std::hypot(c.a, c.b) < 8;
    };
    auto colours = [](std::initializer_list<int> ids) {
        std::vector<bool> used(256, false);
        for (int id : ids)
            for (const auto& row : Pixels(id))
                for (uint8_t p : row)
                    if (p != kKey) used[p] = true;
        return used;
    };
    const auto red = colours({510, 511, 512, 513}), yellow = colours({530, 531, 532, 533}),
               blue = colours({520, 521, 522, 523});
    const auto standing = colours({130, 131, 132, 133, 134}), lying = colours({144, 145});
    int added = 0;
    for (int id : {int(SprPlayerStunned), SprPlayerStunned + 1})
        for (const auto& row : Pixels(id))
            for (uint8_t p : row) {
                if (p == kKey) continue;
                // Greys aside: every shield has white glints.
                if (!grey(p)) {
                    EXPECT_FALSE(red[p] || yellow[p]) << "sprite " << id << " colour " << int(p);
                    EXPECT_FALSE(blue[p] && !standing[p])
                        << "sprite " << id << " colour " << int(p);
                }
                if (lying[p]) continue;
                ++added;
                EXPECT_TRUE(grey(p)) << "sprite " << id << " colour " << int(p);
            }
    EXPECT_GT(added, 0) << "the stars have a colour of their own";
}

// Nothing of a figure may be cut off by its cell: every picture keeps a
// transparent margin, so its outline runs whole round it. Tiles, letters
// and the frames drawn round a cell fill their cells by design; the unused
// entries under the items share the items' cells.
TEST_F(SheetTest, EveryFigureLiesInsideItsCellWithItsOutlineWhole) {
    auto fillsItsCell = [](int id) {
        return (id >= 10 && id <= 99) ||    // letters, digits, words, floors, walls, pit
               (id >= 635 && id <= 639) ||  // under the items
               (id >= 650 && id <= 659) ||  // wipe tiles
               (id >= 670 && id <= 709) ||  // cursor, marker, cell overlays, trail squares
               (id >= 717 && id <= 718);    // vacancy outline, refill flash
    };
    for (const SpriteDef& d : kCatalogue) {
        if (fillsItsCell(d.id)) continue;
        const auto px = Pixels(d.id);
        const size_t h = px.size(), w = px[0].size();
        int onEdge = 0;
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && px[y][x] != kKey) ++onEdge;
        EXPECT_EQ(onEdge, 0) << "sprite " << d.id << " touches its cell's edge";
    }
}

// Few of the player's pixels may share a colour with a floor (what the
// eye reads as the floor: the colours covering 3 % of its tile or more),
// so the figure never sinks into the ground it walks on.
TEST_F(SheetTest, ThePlayerStandsOutOnEveryFloor) {
    std::vector<int> player;
    for (int id = SprPlayerLeft; id < SprPlayerDown + 8; ++id)
        if (id % 10 < 8) player.push_back(id);
    for (int id = SprPlayerArmsSpread; id <= SprPlayerArmsSpread + 4; ++id) player.push_back(id);
    for (int floor : {SprFloorEarth, SprFloorGreyStone, SprFloorMossy, SprFloorCrackedEarth,
                      SprFloorDarkStone}) {
        std::map<uint8_t, int> share;
        int all = 0;
        for (const auto& row : Pixels(floor))
            for (uint8_t p : row) ++share[p], ++all;
        std::vector<Lab> ground;
        for (const auto& [p, n] : share)
            if (n * 100 >= all * 3) ground.push_back(ToLab(sheet_.rgb(p)));
        int near = 0, total = 0;
        for (int id : player)
            for (const auto& row : Pixels(id))
                for (uint8_t p : row) {
                    if (p == kKey) continue;
                    ++total;
                    const Lab c = ToLab(sheet_.rgb(p));
                    for (const Lab& g : ground)
                        if (DeltaE(c, g) < 15) {
                            ++near;
                            break;
                        }
                }
        std::printf("floor %d: %.1f %% of the player's pixels within dE 15\n", floor,
                    100.0 * near / total);
        EXPECT_LE(near * 100, total * 3) << "floor " << floor;
    }
}

// Red and yellow differ little to a red-green colour-blind eye, so each
// colour carries a shape of its own: red shields and rings are whole, blue
// ones broken into dashes, yellow ones toothed on their inner edge; red
// orbs are round, blue ones hollow, yellow ones pointed stars.
// How far out from the centre a ring's first pixel lies, along each whole
// degree (in units of the ring's radii; -1 where no pixel lies at all).
std::vector<double> InnerEdge(const std::vector<std::vector<uint8_t>>& px, double cx, double cy,
                              double rx, double ry) {
    std::vector<double> inner(360, -1);
    for (int deg = 0; deg < 360; ++deg) {
        const double a = deg * M_PI / 180;
        for (double t = 0; t <= 1.2; t += 0.01) {
            const int x = int(std::floor(cx + t * rx * std::cos(a)));
            const int y = int(std::floor(cy + t * ry * std::sin(a)));
            if (y >= 0 && y < int(px.size()) && x >= 0 && x < int(px[0].size()) &&
                px[size_t(y)][size_t(x)] != kKey) {
                inner[size_t(deg)] = t;
                break;
            }
        }
    }
    return inner;
}

// Against the whole red ring: the arcs where a ring has no pixel (gaps),
// and those where its inner edge reaches well inside red's (teeth).
struct RingShape {
    int gaps = 0, teeth = 0;
};
RingShape ShapeAgainst(const std::vector<double>& red, const std::vector<double>& other) {
    auto runs = [](auto in) {
        int n = 0;
        for (int deg = 0; deg < 360; ++deg) n += in(deg) && !in((deg + 359) % 360);
        return n;
    };
    RingShape r;
    r.gaps = runs([&](int d) { return other[size_t(d)] < 0; });
    r.teeth = runs(
        [&](int d) { return other[size_t(d)] >= 0 && other[size_t(d)] < red[size_t(d)] - 0.06; });
    return r;
}

TEST_F(SheetTest, TheThreeColoursDifferInShapeNotOnlyInHue) {
    struct Group {
        const char* what;
        int red, blue, yellow, frames;
        double cx, cy, rx, ry;
    };
    const Group rings[] = {
        {"shields", SprShieldBank + 10, SprShieldBank + 20, SprShieldBank + 30, 3, 20, 20, 18, 18},
        {"flat rings", SprRingRedFlat, SprRingBlueFlat, SprRingYellowFlat, 3, 16, 8, 13.5, 5.5},
        {"upright rings", SprRingRedUpright, SprRingBlueUpright, SprRingYellowUpright, 3, 8, 16,
         5.5, 13.5},
    };
    for (const Group& g : rings)
        for (int f = 0; f < g.frames; ++f) {
            SCOPED_TRACE(std::string(g.what) + " frame " + std::to_string(f));
            const auto red = InnerEdge(Pixels(g.red + f), g.cx, g.cy, g.rx, g.ry);
            EXPECT_EQ(std::count(red.begin(), red.end(), -1.0), 0) << "red is whole";
            const RingShape blue =
                ShapeAgainst(red, InnerEdge(Pixels(g.blue + f), g.cx, g.cy, g.rx, g.ry));
            const RingShape yellow =
                ShapeAgainst(red, InnerEdge(Pixels(g.yellow + f), g.cx, g.cy, g.rx, g.ry));
            EXPECT_GE(blue.gaps, 5);
            EXPECT_EQ(yellow.gaps, 0);
            EXPECT_GE(yellow.teeth, 4);
        }
    const auto smallRed = InnerEdge(Pixels(SprShieldBank + 13), 10, 10, 7.5, 7.5);
    EXPECT_EQ(std::count(smallRed.begin(), smallRed.end(), -1.0), 0);
    EXPECT_GE(ShapeAgainst(smallRed, InnerEdge(Pixels(SprShieldBank + 23), 10, 10, 7.5, 7.5)).gaps,
              5);
    EXPECT_GE(ShapeAgainst(smallRed, InnerEdge(Pixels(SprShieldBank + 33), 10, 10, 7.5, 7.5)).teeth,
              5);
    // Orbs, largest first: how far each reaches along the axes and the
    // diagonals, and whether its middle is open.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("orb size " + std::to_string(k));
        struct Orb {
            bool hollow;
            double pointed;  // the longer of its reach along the axes and the
                             // diagonals over the shorter
        };
        auto measure = [&](int id) {
            const auto px = Pixels(id);
            auto reach = [&](double a) {
                double far = 0;
                for (double t = 0; t < 8; t += 0.1) {
                    const int x = int(std::floor(8 + t * std::cos(a))),
                              y = int(std::floor(8 + t * std::sin(a)));
                    const uint8_t p = px[size_t(y)][size_t(x)];
                    // The solid body only, not the dotted halo round it.
                    if (p != kKey && px[size_t(y)][size_t(x ^ 1)] != kKey) far = t;
                }
                return far;
            };
            double axes = 0, diagonals = 0;
            for (int q = 0; q < 4; ++q) {
                axes += reach(q * M_PI / 2);
                diagonals += reach(M_PI / 4 + q * M_PI / 2);
            }
            return Orb{px[7][7] == kKey && px[8][8] == kKey,
                       std::max(axes, diagonals) / std::min(axes, diagonals)};
        };
        const Orb red = measure(SprOrbRed + k), blue = measure(SprOrbBlue + k),
                  yellow = measure(SprOrbYellow + k);
        EXPECT_FALSE(red.hollow);
        EXPECT_LT(red.pointed, 1.3);
        EXPECT_TRUE(blue.hollow);
        EXPECT_FALSE(yellow.hollow);
        EXPECT_GT(yellow.pointed, 1.35);
    }
}

// Every figure is lit from the upper left, whichever way it faces: just
// inside its rim, its left edge is lighter than its right. (A left-right
// flip of a figure would carry the light over to the right.)
TEST_F(SheetTest, FiguresFacingEitherWayAreLitFromTheLeft) {
    auto leftMinusRight = [](int id) {
        double left = 0, right = 0;
        int n = 0;
        for (const auto& row : Pixels(id)) {
            const auto first =
                std::find_if(row.begin(), row.end(), [](uint8_t p) { return p != kKey; });
            const auto last =
                std::find_if(row.rbegin(), row.rend(), [](uint8_t p) { return p != kKey; });
            if (first == row.end() || last.base() - first < 4) continue;
            const uint8_t l = *(first + 1), r = *(last + 1);
            if (l == kKey || r == kKey) continue;
            left += ToLab(sheet_.rgb(l)).l;
            right += ToLab(sheet_.rgb(r)).l;
            ++n;
        }
        return n ? (left - right) / n : 0.0;
    };
    struct Facing {
        const char* what;
        int first, count;
    };
    const Facing facings[] = {
        {"player left", SprPlayerLeft, 8},
        {"player right", SprPlayerRight, 8},
        {"red-brown right", SprSpeciesRedBrown + 20, 5},
        {"red-brown left", SprSpeciesRedBrown + 30, 5},
        {"olive right", SprSpeciesOlive + 20, 5},
        {"olive left", SprSpeciesOlive + 30, 5},
        {"teal right", SprSpeciesTeal + 20, 5},
        {"teal left", SprSpeciesTeal + 30, 5},
    };
    for (const Facing& f : facings) {
        double sum = 0;
        for (int id = f.first; id < f.first + f.count; ++id) {
            const double d = leftMinusRight(id);
            EXPECT_GT(d, 0) << f.what << ": sprite " << id << " is lit from the right";
            sum += d;
        }
        EXPECT_GT(sum / f.count, 5) << f.what;
    }
}

TEST_F(SheetTest, AnimationsMoveAsTheyShould) {
    // The side walk has five poses, each plainly its own.
    for (int bank : {SprSpeciesRedBrown, SprSpeciesOlive, SprSpeciesTeal})
        for (int side : {20, 30})
            for (int i = 0; i < 5; ++i)
                for (int j = i + 1; j < 5; ++j) {
                    const auto a = Pixels(bank + side + i), b = Pixels(bank + side + j);
                    int differ = 0;
                    for (size_t y = 0; y < a.size(); ++y)
                        for (size_t x = 0; x < a[y].size(); ++x) differ += a[y][x] != b[y][x];
                    EXPECT_GE(differ, 100) << bank + side + i << " and " << bank + side + j;
                }
    // The death sparkle grows: more white dashes, further out, at each stage.
    int lastCount = 0;
    double lastReach = 0;
    for (int id = 146; id <= 149; ++id) {
        const auto rows = Pixels(id);
        int count = 0;
        double reach = 0;
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) {
                const Lab c = ToLab(sheet_.rgb(rows[y][x]));
                if (rows[y][x] == kKey || c.l < 97 || std::hypot(c.a, c.b) > 5) continue;
                ++count;
                reach += std::hypot(x + 0.5 - 16, (y + 0.5 - 22) / 0.8);
            }
        ASSERT_GT(count, 0) << id;
        reach /= count;
        EXPECT_GT(count, lastCount) << id;
        EXPECT_GT(reach, lastReach) << id;
        lastCount = count;
        lastReach = reach;
    }
    // The plain tile of value 9 (and the vanish flash) is white.
    int white = 0, inside = 0;
    for (const auto& row : Pixels(SprWhiteTile))
        for (uint8_t p : row) {
            if (p == kKey) continue;
            ++inside;
            const uint8_t* c = sheet_.rgb(p);
            white += c[0] == 255 && c[1] == 255 && c[2] == 255;
        }
    EXPECT_GE(white * 3, inside * 2);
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
