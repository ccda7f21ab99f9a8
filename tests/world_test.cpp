/*
 * Checks the random generator and the board lookups against fixed results. The generator test
 * seeds and then draws in order, since a value depends on the state the previous draw left. The
 * solidity test resets the shared g_board, queries it while it has no size, then sets a size and a
 * few cells and queries again.
 */
#include <gtest/gtest.h>

#include "world/random.h"
#include "world/world.h"

TEST(Random, FollowsTheGameGenerator) {
    // state = state * 214013 + 2531011, value = (state >> 16) & 0x7FFF.
    Srand(1);
    EXPECT_EQ(Rand(), 41);
    EXPECT_EQ(Rand(), 18467);
    EXPECT_EQ(Rand(), 6334);
    Srand(0);
    EXPECT_EQ(Rand(), 38);
    // One step from state 0 leaves 2531011, and 2531011 >> 16 is 38. RandState is expected to give
    // the whole state, not the 15-bit value.
    EXPECT_EQ(RandState(), 2531011u);
    Srand(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST(BoardQueries, PixelToTileFloorsNegativeCoordinates) {
    struct Case {
        int32_t px, py, tx, ty;
    };
    const Case cases[] = {{-32, 0, -2, 0},  {0, 31, 0, 0},    {32, 32, 1, 1},    {-1, -31, -1, -1},
                          {-33, 64, -2, 2}, {31, -32, 0, -2}, {607, 415, 18, 12}};
    for (const Case& c : cases) {
        // No case expects 99, so a call that left an output unwritten would fail.
        int32_t tx = 99, ty = 99;
        PixelToTile(c.px, c.py, tx, ty);
        EXPECT_EQ(tx, c.tx) << c.px;
        EXPECT_EQ(ty, c.ty) << c.py;
    }
}

TEST(BoardQueries, SolidityAndValuesFollowTerrainAndContent) {
    ResetWorld();
    // A 0 x 0 board: everything is outside and solid, nothing has a value.
    EXPECT_TRUE(IsSolidTile(0, 0));
    EXPECT_EQ(BlockValueAt(0, 0), 0);

    g_board.width = 19;
    g_board.height = 13;
    g_board.terrain[1][1] = Floor;
    g_board.terrain[2][1] = WallHorizontal;
    g_board.terrain[3][1] = Sealed;
    g_board.content[1][1] = 4;
    // A capsule chains as Capsule but has no number value; Vacancy has neither.
    g_board.content[4][1] = Capsule;
    g_board.content[5][1] = Vacancy;
    g_board.content[19][0] = 3;  // the spare column is never a board cell
    EXPECT_FALSE(IsSolidTile(1, 1));
    EXPECT_TRUE(IsSolidTile(2, 1));
    EXPECT_FALSE(IsSolidTile(3, 1));
    EXPECT_FALSE(IsSolidTile(0, 0));  // terrain 0 inside counts as open
    EXPECT_TRUE(IsSolidTile(-1, 5));
    EXPECT_TRUE(IsSolidTile(19, 0));
    EXPECT_TRUE(IsSolidTile(0, 13));
    EXPECT_EQ(BlockValueAt(1, 1), 4);
    EXPECT_EQ(BlockValueAt(4, 1), 0);
    EXPECT_EQ(BlockValueAt(19, 0), 0);
    EXPECT_EQ(ChainableAt(4, 1), Capsule);
    EXPECT_EQ(ChainableAt(5, 1), 0);
    EXPECT_TRUE(IsCapsuleAt(4, 1));
    EXPECT_FALSE(IsCapsuleAt(-1, 1));
}
