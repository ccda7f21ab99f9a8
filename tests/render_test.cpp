// The play screen composed with the real sheet: wipes, blinking overlays and
// the frame of wall tops around the board.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/board.h"
#include "game/game.h"
#include "test_support.h"
#include "video/catalogue.h"
#include "video/video.h"

namespace {

class Render : public testing::Test {
protected:
    void SetUp() override {
        FreshWorld();
        ASSERT_TRUE(CreateVideoSurfaces());
        DefineAssets();
        OpenBoard();
        g_game.floorSprite = 61;
        SetClipRect(0, 16, 640, 464);
    }
    void TearDown() override { SetClipRect(0, 0, 640, 480); }

    static uint8_t Back(int x, int y) { return g_backBuffer[y * kScreenW + x]; }
    // Pixel (c, r) of sprite id, counted from its top-left corner.
    static uint8_t SpritePixel(int id, int c, int r) {
        const SpriteEntry& s = g_sprites[id];
        return g_sheet[(s.srcTop + r) * kScreenW + s.srcLeft + c];
    }
    static std::vector<uint8_t> Snapshot() {
        return {g_backBuffer, g_backBuffer + kScreenW * kScreenH};
    }
};

}  // namespace

TEST_F(Render, WipeCoversOnlyThePlayfieldBand) {
    std::memset(g_backBuffer, 77, sizeof g_backBuffer);
    g_scene.timer = 9;  // the last cover stage: solid black tiles
    g_scene.frameCount = 1;
    EXPECT_FALSE(DrawWipe(false));
    const uint8_t black = SpritePixel(650, 0, 0);
    ASSERT_NE(black, g_colorKey);
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) {
            const uint8_t want = (y < 16 || y >= 464) ? 77 : black;
            ASSERT_EQ(Back(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(g_scene.timer, 9) << "the stage advances only on every fourth frame";
    g_scene.frameCount = 4;
    EXPECT_TRUE(DrawWipe(false));
}

TEST_F(Render, TimedCellsBlinkTheirBandsOverlayOnEvenFramesOnly) {
    struct Case {
        int32_t timer, overlay;  // -1: none
    };
    const Case cases[] = {{0, -1},    {1, 699},   {21, 699},  {100, 699}, {101, 685}, {199, 685},
                          {200, 718}, {299, 718}, {300, 699}, {399, 699}, {400, -1}};
    g_board.content[3][3] = 2;
    for (const Case& c : cases) {
        for (int32_t frame : {2, 3}) {
            g_scene.frameCount = frame;
            g_board.timer[3][3] = 0;
            DrawBoard();
            if (frame % 2 == 0 && c.overlay >= 0) DrawSprite(c.overlay, 16 + 32 * 3, 32 + 32 * 3);
            const std::vector<uint8_t> want = Snapshot();
            g_board.timer[3][3] = c.timer;
            DrawBoard();
            EXPECT_EQ(want, Snapshot()) << "timer " << c.timer << " frame " << frame;
        }
    }
}

TEST_F(Render, WallTopsFrameTheBoardOverThePitBeyondIt) {
    g_scene.frameCount = 1;
    DrawBoard();
    const uint8_t key = g_colorKey;
    const uint8_t clear = 0;
    // Each 40 x 40 frame piece spills 8 pixels right and down onto the next,
    // which is drawn later and shows the spill through its own clear pixels;
    // the checks below look where no spill reaches.
    // Left frame, x = -1 at screen x -16: its columns 16..31 show at 0..15,
    // over the cleared buffer (the floor pass never reaches x = -1).
    for (int y = 0; y < 13; ++y)
        for (int r = 8; r < 32; ++r)
            for (int c = 0; c < 16; ++c) {
                const uint8_t s = SpritePixel(72, c + 16, r);
                ASSERT_EQ(Back(c, 32 + 32 * y + r), s != key ? s : clear) << "left frame row " << y;
            }
    // Bottom frame, y = 13 at screen y 448, over the pit texture of row 13,
    // cut off by the playfield band at 464.
    for (int x = 0; x < 19; ++x)
        for (int r = 0; r < 16; ++r)
            for (int c = 8; c < 32; ++c) {
                const uint8_t s = SpritePixel(72, c, r);
                const uint8_t pit = SpritePixel(79, c, r);
                ASSERT_EQ(Back(16 + 32 * x + c, 448 + r), s != key ? s : pit)
                    << "bottom frame " << x;
            }
    for (int x = 0; x < kScreenW; ++x) ASSERT_EQ(Back(x, 464), clear) << "nothing below the band";
    // Right frame, x = 19 at screen x 624, its first 16 columns visible,
    // over the pit texture of column 19.
    for (int y = 0; y < 13; ++y)
        for (int r = 8; r < 32; ++r)
            for (int c = 0; c < 16; ++c) {
                const uint8_t s = SpritePixel(72, c, r);
                const uint8_t pit = SpritePixel(79, c, r);
                ASSERT_EQ(Back(624 + c, 32 + 32 * y + r), s != key ? s : pit)
                    << "right frame row " << y;
            }
}

TEST_F(Render, GameScreenDrawsTheHudAndLeavesThePlayfieldClip) {
    g_scene.frameCount = 1;
    g_game.score = 1234;
    DrawGameScreen();
    EXPECT_EQ(g_clipRect.left, 0);
    EXPECT_EQ(g_clipRect.top, 16);
    EXPECT_EQ(g_clipRect.right, 640);
    EXPECT_EQ(g_clipRect.bottom, 464);
    // The HUD rows hold text, though the band clip is back in force.
    int inked = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < kScreenW; ++x) inked += Back(x, y) != 0;
    EXPECT_GT(inked, 100);
}
