// The clipped colour-keyed copy, the sprite table and the catalogue, on a
// synthetic sheet whose every pixel tells where it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "game/game.h"
#include "video/blit.h"
#include "video/catalogue.h"
#include "video/video.h"
#include "video_support.h"

namespace {

// Pattern yields 1 to 249, so 250 is in the sheet only where a test writes it. A test that plants
// no key therefore expects every pixel of its block to be copied.
constexpr uint8_t kKey = 250;
// Differs from the key as well as from the pattern, so a key pixel copied by mistake shows up as
// 250 where 254 should have stayed.
constexpr uint8_t kBack = 254;

// Never the key or the background, and different for neighbours in x and y.
uint8_t Pattern(int x, int y) { return uint8_t(1 + (x * 7 + y * 31) % 249); }

// The result after clipping: the target corner, the size that is left, and the sheet corner the
// first visible pixel comes from. An empty initialiser zeroes the size, so the loops in Expected
// do not run and plain background remains.
struct Drawn {
    int dx, dy, w, h, sx, sy;  // w == 0: nothing drawn
};

class BlitTest : public ::testing::Test {
protected:
    SavedVideo saved;
    void SetUp() override {
        g_bBackBufferReady = g_bSheetReady = true;
        g_sheetWidth = kScreenW;
        g_sheetHeight = kScreenH;
        g_colorKey = kKey;
        // Rows are kScreenW apart whatever g_sheetWidth says. The random test relies on this when
        // it narrows the sheet without moving its pixels.
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) g_sheet[y * kScreenW + x] = Pattern(x, y);
        std::memset(g_backBuffer, kBack, sizeof g_backBuffer);
        SetClipRect(0, 0, kScreenW, kScreenH);
    }

    // The background with the sheet block (sx, sy, w, h) keyed onto it at (dx, dy).
    static std::vector<uint8_t> Expected(const Drawn& d) {
        std::vector<uint8_t> out(kScreenW * kScreenH, kBack);
        for (int y = 0; y < d.h; ++y)
            for (int x = 0; x < d.w; ++x) {
                // Reads the live sheet with no bounds check, so the block must already be clipped,
                // and the sheet must not change between the blit and this call.
                const uint8_t p = g_sheet[(d.sy + y) * kScreenW + d.sx + x];
                if (p != kKey) out[(d.dy + y) * kScreenW + d.dx + x] = p;
            }
        return out;
    }

    // Compares the whole screen, so a stray write outside the expected block fails too. The slower
    // scan runs only after a mismatch, to turn the first bad index into coordinates.
    static ::testing::AssertionResult BackBufferIs(const std::vector<uint8_t>& want) {
        if (std::memcmp(g_backBuffer, want.data(), want.size()) == 0)
            return ::testing::AssertionSuccess();
        for (int i = 0; i < kScreenW * kScreenH; ++i)
            if (g_backBuffer[i] != want[i])
                return ::testing::AssertionFailure()
                       << "first difference at (" << i % kScreenW << ", " << i / kScreenW
                       << "): " << int(g_backBuffer[i]) << " instead of " << int(want[i]);
        return ::testing::AssertionSuccess();
    }
};

TEST_F(BlitTest, ClipsByTheSevenSteps) {
    struct Case {
        const char* name;
        ClipRect clip;
        int destX, destY;
        ClipRect src;  // left, top, right, bottom of the sheet rectangle
        Drawn drawn;
    };
    // Rectangles are half-open: right and bottom are the first column and row outside. Row 463 is
    // the last one that may be drawn here.
    const ClipRect field = {0, 16, 640, 464};
    const ClipRect box = {64, 96, 96, 128};  // 32 x 32
    // Cutting the left or top moves the source start by the same amount. At x -10, a 32 wide box
    // loses 10 columns: 22 remain, drawn from x 0, and the source starts at 64 + 10 = 74. Cutting
    // the right or bottom only shrinks the size: at y 460, 464 - 460 = 4 rows remain. A source
    // starting at (-8, -4) works the other way round and pushes the target from (10, 20) to (18,
    // 24).
    const Case cases[] = {
        {"inside", field, 100, 100, box, {100, 100, 32, 32, 64, 96}},
        {"wholly left", field, -40, 100, box, {}},
        {"wholly above", field, 100, -20, box, {}},
        {"wholly right", field, 641, 100, box, {}},
        {"wholly below", field, 100, 465, box, {}},
        {"straddles left at -10", field, -10, 100, box, {0, 100, 22, 32, 74, 96}},
        {"straddles top", field, 100, 0, box, {100, 16, 32, 16, 64, 112}},
        {"straddles right", field, 620, 100, box, {620, 100, 20, 32, 64, 96}},
        {"460 under bottom 464", field, 100, 460, box, {100, 460, 32, 4, 64, 96}},
        {"straddles a corner", field, -5, 450, box, {0, 450, 27, 14, 69, 96}},
        {"right edge touches clip.left", field, -32, 100, box, {}},
        {"left edge touches clip.right", field, 640, 100, box, {}},
        {"bottom edge touches clip.top", field, 100, -16, box, {}},
        {"top edge touches clip.bottom", field, 100, 464, box, {}},
        {"small clip window", {100, 100, 110, 120}, 90, 90, box, {100, 100, 10, 20, 74, 106}},
        {"inverted rectangle", field, 100, 100, {96, 96, 64, 128}, {}},
        {"empty clip", {200, 200, 200, 200}, 190, 190, box, {}},
        // Safety net: surfaces bound the copy when the clip or the
        // rectangle reaches past them.
        {"clip beyond the screen", {-100, -100, 800, 600}, -10, 470, box, {0, 470, 22, 10, 74, 96}},
        {"rectangle beyond the sheet",
         field,
         10,
         20,
         {620, 470, 660, 490},
         {10, 20, 20, 10, 620, 470}},
        {"rectangle before the sheet", field, 10, 20, {-8, -4, 8, 12}, {18, 24, 8, 12, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from bare background, otherwise pixels of the case before would count
        // as a difference.
        std::memset(g_backBuffer, kBack, sizeof g_backBuffer);
        SetClipRect(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        BlitClipped(c.destX, c.destY, c.src.left, c.src.top, c.src.right, c.src.bottom);
        EXPECT_TRUE(BackBufferIs(Expected(c.drawn)));
    }
}

TEST_F(BlitTest, KeyedPixelsLeaveTheTargetAlone) {
    // Every third pixel of a 40 x 24 block is the key; widths 1..40 reach
    // each tail of the vector copy.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x + 2 * y) % 3 == 0) g_sheet[(200 + y) * kScreenW + 300 + x] = kKey;
    // The width grows one pixel at a time, and the columns from w on must keep their old values,
    // so a copy that runs past its right edge is caught.
    for (int w = 1; w <= 40; ++w) {
        SCOPED_TRACE(w);
        std::vector<uint8_t> want(kScreenW * kScreenH);
        // The target varies from 0 to 198 instead of being flat, so a skipped pixel must keep its
        // own old value, and a written key (250) cannot pass for background.
        for (int i = 0; i < kScreenW * kScreenH; ++i) want[i] = g_backBuffer[i] = uint8_t(i % 199);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t p = g_sheet[(200 + y) * kScreenW + 300 + x];
                if (p != kKey) want[(50 + y) * kScreenW + 70 + x] = p;
            }
        BlitClipped(70, 50, 300, 200, 300 + w, 224);
        EXPECT_TRUE(BackBufferIs(want));
    }
}

TEST_F(BlitTest, MatchesAPixelByPixelReferenceOverRandomRectanglesAndClips) {
    // The fixed seed repeats the same rounds on each run with a given standard library, so a
    // reported round number can be reproduced.
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x)
            if (pick(0, 3) == 0) g_sheet[y * kScreenW + x] = kKey;
    // The reference is carried from round to round like the back buffer, so each blit is also
    // checked against what earlier ones left behind.
    std::vector<uint8_t> want(g_backBuffer, g_backBuffer + kScreenW * kScreenH);
    // Values at the ends of int make sums such as target plus width overflow in 32-bit arithmetic.
    // About one coordinate in 41 is taken from here.
    const int extremes[] = {INT_MIN, INT_MIN + 1, -1000000, 1000000, INT_MAX - 1, INT_MAX};
    auto coordinate = [&](int lo, int hi) {
        return pick(0, 40) == 0 ? extremes[pick(0, 5)] : pick(lo, hi);
    };
    for (int round = 0; round < 3000; ++round) {
        g_sheetWidth = pick(0, 4) == 0 ? pick(1, kScreenW) : kScreenW;
        g_sheetHeight = pick(0, 4) == 0 ? pick(1, kScreenH) : kScreenH;
        const ClipRect clip = {coordinate(-50, 300), coordinate(-50, 300), coordinate(200, 700),
                               coordinate(200, 530)};
        const int left = coordinate(-20, 650), top = coordinate(-20, 490);
        // Puts the far edge from 4 before to 80 past the near one, which gives mostly small
        // rectangles and some empty or inverted ones. The sum is made in 64 bits and clamped
        // because the near edge may itself be INT_MIN or INT_MAX.
        auto near = [&](int from) {
            return int(std::clamp<int64_t>(int64_t(from) + pick(-4, 80), INT_MIN, INT_MAX));
        };
        const int right = pick(0, 10) == 0 ? coordinate(-20, 700) : near(left);
        const int bottom = pick(0, 10) == 0 ? coordinate(-20, 540) : near(top);
        const int dx = coordinate(-100, 700), dy = coordinate(-100, 540);
        SetClipRect(clip.left, clip.top, clip.right, clip.bottom);
        BlitClipped(dx, dy, left, top, right, bottom);
        // A pixel is written when it lies in the destination rectangle, the
        // clip and the screen, and its source lies in the sheet.
        auto inside = [](int64_t v, int64_t lo, int64_t hi) { return v >= lo && v < hi; };
        for (int64_t y = 0; y < kScreenH; ++y) {
            // Widening dy first keeps the whole sum in 64 bits. An inverted rectangle gives an end
            // before its start, so no row passes.
            if (!inside(y, dy, int64_t(dy) + bottom - top) || !inside(y, clip.top, clip.bottom))
                continue;
            const int64_t sy = top + (y - dy);
            if (!inside(sy, 0, g_sheetHeight)) continue;
            for (int64_t x = std::max<int64_t>(0, dx); x < kScreenW; ++x) {
                // Since x starts no lower than dx, failing here means the right edge is reached
                // and the rest of the row is outside too. The clip and sheet tests below may fail
                // on the left and pass later, so they continue instead.
                if (!inside(x, dx, int64_t(dx) + right - left)) break;
                if (!inside(x, clip.left, clip.right)) continue;
                const int64_t sx = left + (x - dx);
                if (!inside(sx, 0, g_sheetWidth)) continue;
                const uint8_t p = g_sheet[sy * kScreenW + sx];
                if (p != kKey) want[y * kScreenW + x] = p;
            }
        }
        // Stops at the first failure, because both images accumulate and one wrong pixel would
        // spoil the rounds after it.
        ASSERT_TRUE(BackBufferIs(want))
            << "round " << round << ": clip (" << clip.left << ", " << clip.top << ", "
            << clip.right << ", " << clip.bottom << ") rect (" << left << ", " << top << ", "
            << right << ", " << bottom << ") at (" << dx << ", " << dy << ")";
        // Both images are wiped together, or they would no longer agree. This brings back bare
        // background before old pixels cover most of the screen.
        if (round % 50 == 0) {
            std::memset(g_backBuffer, kBack, sizeof g_backBuffer);
            std::fill(want.begin(), want.end(), kBack);
        }
    }
}

TEST_F(BlitTest, MissingSurfacesDrawNothing) {
    DefineSprite(5, 0, 0, 4, 4, 0, 0);
    // Only the sheet is missing here, so both the sprite path and the direct copy have to give up
    // without touching the back buffer.
    g_bSheetReady = false;
    DrawSprite(5, 10, 10);
    BlitClipped(10, 10, 0, 0, 32, 32);
    EXPECT_TRUE(BackBufferIs(Expected({})));
    ClearBackBuffer();  // the back buffer itself still exists
    EXPECT_EQ(g_backBuffer[kScreenW * kScreenH - 1], 0);

    // The clear above left zeros, so the background is put back before the second half compares
    // against it.
    std::memset(g_backBuffer, kBack, sizeof g_backBuffer);
    g_bSheetReady = true;
    g_bBackBufferReady = false;
    DrawSprite(5, 10, 10);
    ClearBackBuffer();
    g_bBackBufferReady = true;
    EXPECT_TRUE(BackBufferIs(Expected({})));
}

TEST_F(BlitTest, ClearFillsIndexZero) {
    ClearBackBuffer();
    EXPECT_TRUE(BackBufferIs(std::vector<uint8_t>(kScreenW * kScreenH, 0)));
}

TEST_F(BlitTest, SpriteTableIdsAndHotspots) {
    // Sizes are given in cells of 8 pixels: 4 by 2 cells make 32 by 16 pixels.
    DefineSprite(58, 74, 4, 4, 2, 0, 0);
    EXPECT_EQ(g_sprites[58].srcRight - g_sprites[58].srcLeft, 32);
    EXPECT_EQ(g_sprites[58].srcBottom - g_sprites[58].srcTop, 16);

    DefineSprite(7, 1, 1, 1, 1, 0, 0);
    // Cell (2, 3) is sheet pixel (16, 24). The hotspot is subtracted from the position, so drawing
    // at (100, 100) lands at 100 - 5 = 95 and 100 + 6 = 106.
    DefineSprite(7, 2, 3, 2, 1, 5, -6);  // the second definition wins
    DrawSprite(7, 100, 100);
    EXPECT_TRUE(BackBufferIs(Expected({95, 106, 16, 8, 16, 24})));

    std::memset(g_backBuffer, kBack, sizeof g_backBuffer);
    // Ids just outside both ends of the table must be ignored when defined and when drawn, while
    // 999 further down is still usable.
    DefineSprite(-1, 0, 0, 4, 4, 0, 0);
    DefineSprite(1000, 0, 0, 4, 4, 0, 0);
    DrawSprite(-1, 10, 10);
    DrawSprite(1000, 10, 10);
    DrawSprite(999, 10, 10);  // defined by nobody: empty
    EXPECT_TRUE(BackBufferIs(Expected({})));
    DefineSprite(999, 1, 0, 1, 1, 0, 0);
    DrawSprite(999, 10, 10);
    EXPECT_TRUE(BackBufferIs(Expected({10, 10, 8, 8, 8, 0})));
}

TEST_F(BlitTest, CatalogueFillsExactlyItsIds) {
    DefineAssets();
    std::set<int> listed;
    // The set drops repeats, so a duplicate id makes its size fall short of the expected count.
    for (const SpriteDef& d : kCatalogue) listed.insert(d.id);
    EXPECT_EQ(listed.size(), 379u) << "an id is defined twice";
    int defined = 0;
    // Checked in both directions: a listed id must have a non-empty rectangle, and an unlisted one
    // must have none.
    for (int id = 0; id < kSprites; ++id) {
        const SpriteEntry& s = g_sprites[id];
        const bool empty = s.srcRight <= s.srcLeft || s.srcBottom <= s.srcTop;
        defined += !empty;
        EXPECT_EQ(!empty, listed.count(id) == 1) << "id " << id;
    }
    EXPECT_EQ(defined, 379);
    for (int id : {1, 46, 108, 154, 999}) EXPECT_EQ(listed.count(id), 0u) << id;

    const std::pair<int, int> twins[] = {{658, 659}, {690, 691}, {600, 604}, {610, 614},
                                         {620, 624}, {200, 245}, {300, 345}, {400, 445}};
    // The whole entry is compared byte by byte, not just the source rectangle.
    for (auto [a, b] : twins)
        EXPECT_EQ(std::memcmp(&g_sprites[a], &g_sprites[b], sizeof(SpriteEntry)), 0)
            << a << "/" << b;

    struct Cover {
        int id, x, y;
        Drawn drawn;
    };
    // Position minus target corner gives the hotspot: 320 - 156 = 164 and 160 - 112 = 48 for the
    // first. The second has a negative one, (-4, -5), which moves it right and down. The first
    // block also ends exactly at the sheet's far corner, 312 + 328 = 640 and 384 + 96 = 480.
    const Cover covers[] = {
        {70, 320, 160, {156, 112, 328, 96, 312, 384}},  // x 156..483, y 112..207
        {691, 32, 64, {36, 69, 24, 24, 256, 0}},        // x 36..59, y 69..92
    };
    for (const Cover& c : covers) {
        SCOPED_TRACE(c.id);
        std::memset(g_backBuffer, kBack, sizeof g_backBuffer);
        DrawSprite(c.id, c.x, c.y);
        EXPECT_TRUE(BackBufferIs(Expected(c.drawn)));
    }
}

}  // namespace
