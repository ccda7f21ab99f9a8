/*
 * Checks how the board is generated, how walls are joined and how cells match, count down, vanish,
 * refill and swap. State is shared through globals, so a case begins with FreshWorld, usually
 * writes a few cells straight into g_board, calls the function concerned and reads the result back
 * from g_board, g_game, g_scene and g_effects. Countdown cases call UpdateCells once per frame and
 * pin the exact frame of a change, which makes them sensitive to the order in which that function
 * scans the cells. A block matches when its value equals the sum of its four neighbours.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "actors/actors.h"
#include "board/board.h"
#include "test_support.h"

namespace {

// Leaves bounds to BlockValueAt: a block in column 0 makes it ask for column -1.
int32_t NeighbourSum(int x, int y) {
    return BlockValueAt(x - 1, y) + BlockValueAt(x, y - 1) + BlockValueAt(x + 1, y) +
           BlockValueAt(x, y + 1);
}

// Floor cells reachable from (0, 0) through floor.
int CountReachableFloor() {
    // Depth-first fill with its own stack. The start cell is counted without looking at its
    // terrain, so the caller must already know that (0, 0) is floor.
    bool seen[19][13] = {};
    // One entry per cell is enough room, because a cell is marked seen when pushed and so cannot
    // be pushed twice.
    int stack[19 * 13][2], top = 0, count = 0;
    stack[top][0] = 0, stack[top][1] = 0, ++top;
    seen[0][0] = true;
    while (top > 0) {
        --top;
        const int x = stack[top][0], y = stack[top][1];
        ++count;
        for (int d = 1; d <= 4; ++d) {
            const int nx = x + StepX(d), ny = y + StepY(d);
            // The range tests must come before seen is read, since a step from the border gives
            // -1, 19 or 13.
            if (nx < 0 || nx >= 19 || ny < 0 || ny >= 13 || seen[nx][ny]) continue;
            if (g_board.terrain[nx][ny] != Floor) continue;
            seen[nx][ny] = true;
            stack[top][0] = nx, stack[top][1] = ny, ++top;
        }
    }
    return count;
}

}  // namespace

TEST(GenerateBoard, InvariantsHoldOverManySeedsAndRounds) {
    for (uint32_t seed = 0; seed < 400; ++seed) {
        FreshWorld(seed);
        // Rounds run from 1 to 99 and wrap: seed 98 gives 99, seed 99 gives 1 again. With 400
        // seeds each round is generated at least four times.
        g_game.round = 1 + static_cast<int32_t>(seed % 99);
        GenerateBoard();
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        ASSERT_EQ(g_board.width, 19);
        ASSERT_EQ(g_board.height, 13);
        ASSERT_EQ(g_board.corridorCount, 15);
        int blocks = 0, floors = 0;
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 14; ++y) {
                const int32_t t = g_board.terrain[x][y], c = g_board.content[x][y];
                // The arrays are larger than the 19 x 13 board. The spare column 19 and row 13
                // must stay zero, a value outside the 1 to 9 that real cells hold.
                if (x == 19 || y == 13) {
                    ASSERT_EQ(t, 0);
                    ASSERT_EQ(c, 0);
                    continue;
                }
                ASSERT_GE(t, 1);
                ASSERT_LE(t, 9);
                ASSERT_EQ(g_board.timer[x][y], 0);
                // The outer ring is floor all round. The fill from (0, 0) and the unchecked
                // neighbour reads further down depend on this.
                if (x == 0 || y == 0 || x == 18 || y == 12) {
                    ASSERT_EQ(t, Floor);
                }
                if (t != Floor) {
                    ASSERT_EQ(c, 0);
                }
                ASSERT_GE(c, 0);
                ASSERT_LE(c, 5);
                if (c > 0) {
                    ++blocks;
                    // A block equal to its neighbours' sum, such as a 3 beside a 1 and a 2, would
                    // match before the player had moved anything.
                    ASSERT_NE(NeighbourSum(x, y), c)
                        << "block at " << x << "," << y << " would vanish";
                }
                floors += t == Floor;
                // A sealed cell touches no floor, not even diagonally. It cannot lie on the floor
                // ring, so the 3 x 3 reads stay on the board.
                if (t == Sealed) {
                    for (int i = x - 1; i <= x + 1; ++i)
                        for (int j = y - 1; j <= y + 1; ++j)
                            ASSERT_NE(g_board.terrain[i][j], Floor);
                }
                // The range test relies on the wall kinds having consecutive values from
                // WallSingle to WallRightEnd.
                if (t >= WallSingle && t <= WallRightEnd) {
                    // Checked in one direction only: a wall with no solid neighbour must be
                    // single, but a single wall may still stand beside solid tiles, as (3,4) does
                    // at the end of the JoinWalls case.
                    const bool lonely = !IsSolidTile(x - 1, y) && !IsSolidTile(x + 1, y) &&
                                        !IsSolidTile(x, y - 1) && !IsSolidTile(x, y + 1);
                    if (lonely) {
                        ASSERT_EQ(t, WallSingle);
                    }
                    // A join is mirrored by the neighbour it joins.
                    if (t == WallLeftEnd || t == WallHorizontal) {
                        const int32_t r = g_board.terrain[x + 1][y];
                        ASSERT_TRUE(r == WallHorizontal || r == WallRightEnd);
                    }
                    if (t == WallTopEnd || t == WallVertical) {
                        const int32_t d = g_board.terrain[x][y + 1];
                        ASSERT_TRUE(d == WallVertical || d == WallBottomEnd);
                    }
                }
            }
        ASSERT_GT(blocks, 0);
        // The fill counts what it can reach and the scan counted all floor, so a closed-off pocket
        // would make the second number larger.
        ASSERT_EQ(CountReachableFloor(), floors) << "every floor cell joins the outer ring";
    }
}

TEST(GenerateBoard, SameGeneratorStateGivesSameBoard) {
    FreshWorld(77);
    g_game.round = 5;
    GenerateBoard();
    const Board first = g_board;
    // The generator state is compared too, so that whatever draws random numbers after generation
    // also repeats for the same seed.
    const uint32_t after = RandState();
    FreshWorld(77);
    g_game.round = 5;
    GenerateBoard();
    EXPECT_EQ(0, std::memcmp(&first, &g_board, sizeof(Board)));
    EXPECT_EQ(after, RandState());
}

TEST(JoinWalls, JoinsAndPartsCrossingRuns) {
    FreshWorld();
    g_board.width = 19;
    g_board.height = 13;
    // A 2 x 2 wall block at (3..4, 3..4) inside floor.
    for (int x = 0; x < 19; ++x)
        for (int y = 0; y < 13; ++y) g_board.terrain[x][y] = Floor;
    for (int x = 3; x <= 4; ++x)
        for (int y = 3; y <= 4; ++y) g_board.terrain[x][y] = WallSingle;
    // With true the join runs downwards, from (3,3) to (3,4); with false it runs to the right.
    JoinWalls(3, 3, true);
    EXPECT_EQ(g_board.terrain[3][3], WallTopEnd);
    EXPECT_EQ(g_board.terrain[3][4], WallBottomEnd);
    // A horizontal join through (3,3)-(4,3) parts the vertical one.
    JoinWalls(3, 3, false);
    EXPECT_EQ(g_board.terrain[3][3], WallLeftEnd);
    EXPECT_EQ(g_board.terrain[4][3], WallRightEnd);
    // A tile belongs to one run at a time. Once (3,3) turns horizontal, the bottom end below it
    // has no partner and must fall back to a single wall.
    EXPECT_EQ(g_board.terrain[3][4], WallSingle);
    // Joining floor does nothing.
    JoinWalls(5, 5, false);
    EXPECT_EQ(g_board.terrain[5][5], Floor);
}

TEST(MarkMatches, MarksIdleBlocksEqualToTheirNeighbours) {
    FreshWorld();
    OpenBoard();
    // The 3 matches because 1 + 2 + 0 + 0 = 3. The 1 to its left sees only that 3, so it stays
    // unmarked.
    g_board.content[5][5] = 3;
    g_board.content[4][5] = 1;
    g_board.content[5][4] = 2;
    g_board.content[6][5] = Capsule;  // counts 0
    g_board.content[5][6] = Vacancy;  // counts 0
    g_board.content[10][10] = 2;
    g_board.content[11][10] = 2;  // 2 next to 2: both match
    g_board.timer[11][10] = 120;  // ... but a running timer is not marked again
    MarkMatches(4);
    EXPECT_EQ(g_board.timer[5][5], 21);
    EXPECT_EQ(g_board.chain[5][5], 4);
    EXPECT_EQ(g_board.timer[4][5], 0);
    EXPECT_EQ(g_board.timer[10][10], 21);
    EXPECT_EQ(g_board.timer[11][10], 120);
    // The chain number passed in is written only to newly marked cells; a block already counting
    // down keeps its own.
    EXPECT_EQ(g_board.chain[11][10], 0);
}

TEST(SwapCells, VacanciesAndRefills) {
    struct Case {
        const char* what;
        int32_t a, b;  // contents of (2,2) and the other cell
        int bx, by;    // the other cell
        int32_t wantA, wantB, timerA, timerB;
        bool refillSound;
    };
    // A refill needs a vacancy and a distance of at least two, counted as columns plus rows: (2,2)
    // to (3,3) is 1 + 1 = 2 and refills, (2,2) to (3,2) is 1 and does not. The 220 appears on the
    // cell where the vacancy ends up, not on the block.
    const Case cases[] = {
        {"block onto empty leaves a vacancy", 3, 0, 5, 2, Vacancy, 3, 0, 0, false},
        {"block onto a far vacancy refills", 3, Vacancy, 5, 2, Vacancy, 3, 220, 0, true},
        {"neighbours never refill", 3, Vacancy, 3, 2, Vacancy, 3, 0, 0, false},
        {"diagonal is two apart", 3, Vacancy, 3, 3, Vacancy, 3, 220, 0, true},
        {"two blocks exchange", 4, 2, 9, 9, 2, 4, 0, 0, false},
    };
    for (const Case& c : cases) {
        FreshWorld();
        OpenBoard();
        g_board.content[2][2] = c.a;
        g_board.content[c.bx][c.by] = c.b;
        SwapCells(2, 2, c.bx, c.by);
        EXPECT_EQ(g_board.content[2][2], c.wantA) << c.what;
        EXPECT_EQ(g_board.content[c.bx][c.by], c.wantB) << c.what;
        EXPECT_EQ(g_board.timer[2][2], c.timerA) << c.what;
        EXPECT_EQ(g_board.timer[c.bx][c.by], c.timerB) << c.what;
        EXPECT_EQ(PlayedSlots() == std::vector<int>{SndRefill}, c.refillSound) << c.what;
    }
}

TEST(SwapCells, RunningTimersAndChainsTravelWithTheBlock) {
    FreshWorld();
    OpenBoard();
    g_board.content[1][1] = 2;
    g_board.timer[1][1] = 15;
    g_board.chain[1][1] = 3;
    g_board.content[7][7] = 5;
    SwapCells(1, 1, 7, 7);
    EXPECT_EQ(g_board.content[7][7], 2);
    // Timer and chain must move with the content. Left behind, the 15 would count down on the 5
    // that now lies at (1,1).
    EXPECT_EQ(g_board.timer[7][7], 15);
    EXPECT_EQ(g_board.chain[7][7], 3);
    EXPECT_EQ(g_board.timer[1][1], 0);
}

TEST(SwapCells, TheClearMarkStaysInItsCorner) {
    FreshWorld();
    OpenBoard();
    g_board.content[0][0] = ClearMark;
    g_board.content[3][0] = Capsule;
    // The mark is tried from both sides, first as the cell moved from and then as the cell moved
    // to. Both swaps must leave the two cells as they were.
    SwapCells(0, 0, 1, 0);
    SwapCells(3, 0, 0, 0);
    EXPECT_EQ(g_board.content[0][0], ClearMark);
    EXPECT_EQ(g_board.content[1][0], 0);
    EXPECT_EQ(g_board.content[3][0], Capsule);
    // Had the mark moved, the next scan would find the empty board again
    // and start a second round-clear wait.
    UpdateCells();
    EXPECT_EQ(CountEffects(ClearWait), 0);
}

TEST(UpdateCells, TheClearMarkOutlastsACountdownRunningInItsCorner) {
    // The board empties while the corner pops a capsule or refills a vacancy.
    for (const auto& [content, timer] :
         {std::pair{int32_t(Capsule), 305}, std::pair{int32_t(Vacancy), 210}}) {
        FreshWorld();
        OpenBoard();
        g_board.content[0][0] = content;
        g_board.timer[0][0] = timer;
        // Thirty frames run past the end of both countdowns: 305 reaches 300 after 5 frames and
        // 210 reaches 200 after 10, the values at which a capsule pops and a vacancy refills.
        // Neither event may overwrite the mark or bring a second wait.
        for (int i = 0; i < 30; ++i) UpdateCells();
        EXPECT_EQ(g_board.content[0][0], ClearMark) << content;
        EXPECT_EQ(CountEffects(ClearWait), 1) << content;
    }
}

TEST(UpdateCells, VanishScoresThenStrikesNeighboursRightAndLowerFirst) {
    FreshWorld();
    OpenBoard();
    // 4 surrounded by 1s: it matches; each 1 is then struck.
    g_board.content[5][5] = 4;
    for (int d = 1; d <= 4; ++d) g_board.content[5 + StepX(d)][5 + StepY(d)] = 1;
    g_board.content[0][0] = 9;  // keeps the board from clearing
    MarkMatches(1);
    // A match starts at 21 and the block goes when the timer reaches 1, which takes 20 updates.
    ASSERT_EQ(g_board.timer[5][5], 21);
    for (int i = 0; i < 19; ++i) UpdateCells();
    EXPECT_EQ(g_board.content[5][5], 4) << "still there after 19 frames";
    EXPECT_EQ(g_game.score, 0);
    UpdateCells();  // 20th frame: gone
    EXPECT_EQ(g_board.content[5][5], 0);
    EXPECT_EQ(g_game.score, 10);
    EXPECT_EQ(CountEffects(ScoreDigit), 2);  // "1" and "0"
    EXPECT_EQ(CountEffects(Debris), 8);
    EXPECT_EQ(PlayedSlots(), std::vector<int>{SndVanish});
    // Left/up neighbours got 120; right/down were reached later in the scan
    // and already counted down once.
    EXPECT_EQ(g_board.timer[4][5], 120);
    EXPECT_EQ(g_board.timer[5][4], 120);
    EXPECT_EQ(g_board.timer[6][5], 119);
    EXPECT_EQ(g_board.timer[5][6], 119);
    // A struck neighbour carries the chain of the block that struck it plus one, here 1 + 1 = 2,
    // and so scores 20 instead of 10.
    EXPECT_EQ(g_board.chain[6][5], 2);
    // Struck blocks go when their timer falls from 120 to 100. The right and lower ones stand at
    // 119, so 18 frames bring them to 101 and the next one destroys them.
    for (int i = 0; i < 18; ++i) UpdateCells();
    EXPECT_EQ(g_board.content[6][5], 1);
    UpdateCells();  // right and lower struck 1s are destroyed one frame earlier
    EXPECT_EQ(g_board.content[6][5], 0);
    EXPECT_EQ(g_board.content[5][6], 0);
    EXPECT_EQ(g_board.content[4][5], 1);
    EXPECT_EQ(g_game.score, 10 + 2 * 20);
    UpdateCells();
    EXPECT_EQ(g_board.content[4][5], 0);
    EXPECT_EQ(g_board.content[5][4], 0);
    EXPECT_EQ(g_game.score, 10 + 4 * 20);
}

TEST(UpdateCells, ChainDepthIndexesTheComboTable) {
    struct Case {
        int32_t chain, points;
    };
    // Chain 15 and chain 40 give the same points: depths beyond the end of the table use its last
    // entry. Chain 0 scores nothing and shows no digits.
    const Case cases[] = {{0, 0}, {1, 10}, {2, 20}, {5, 80}, {14, 5970}, {15, 7650}, {40, 7650}};
    for (const Case& c : cases) {
        FreshWorld();
        OpenBoard();
        g_board.content[3][3] = 1;
        g_board.content[9][9] = 5;
        // A timer of 2 reaches 1 in a single update, so the block vanishes and scores at once.
        g_board.timer[3][3] = 2;
        g_board.chain[3][3] = c.chain;
        UpdateCells();
        EXPECT_EQ(g_game.score, c.points) << "chain " << c.chain;
        EXPECT_EQ(CountEffects(ScoreDigit), c.points == 0      ? 0
                                            : c.points >= 1000 ? 4
                                            : c.points >= 100  ? 3
                                                               : 2);
    }
}

TEST(UpdateCells, CapsulePopsReleaseItemsAndSetOffTheNext) {
    FreshWorld(5);
    OpenBoard();
    // Capsules do not count as blocks, so without this 2 the board would be taken as cleared.
    g_board.content[0][0] = 2;
    g_board.content[4][4] = Capsule;
    g_board.content[5][4] = Capsule;
    // A capsule pops at 300, eight frames from 308. The pop sets its neighbour to 308 as well, and
    // that one is scanned later in the same frame, which leaves 307 and seven more frames.
    g_board.timer[4][4] = 308;
    for (int i = 0; i < 8; ++i) UpdateCells();
    EXPECT_EQ(g_board.content[4][4], 0);
    EXPECT_EQ(CountEffects(Item), 1);
    EXPECT_EQ(PlayedSlots(), std::vector<int>{SndCapsule});
    // The neighbour further on in the scan already counted once.
    EXPECT_EQ(g_board.timer[5][4], 307);
    for (int i = 0; i < 7; ++i) UpdateCells();
    EXPECT_EQ(g_board.content[5][4], 0);
    EXPECT_EQ(CountEffects(Item), 2);
    for (const Effect& e : g_effects)
        if (e.kind == Item) {
            EXPECT_TRUE(e.param >= ItemStar && e.param <= ItemClock);
        }
}

TEST(UpdateCells, RefillBecomesBlockOrCapsule) {
    int blocks = 0, capsules = 0;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        FreshWorld(seed);
        OpenBoard();
        g_board.content[0][0] = 9;
        g_board.content[8][8] = Vacancy;
        g_board.timer[8][8] = 220;
        // The refill happens when the timer reaches 200; after 19 frames it stands at 201 and the
        // vacancy must still be there.
        for (int i = 0; i < 19; ++i) UpdateCells();
        ASSERT_EQ(g_board.content[8][8], Vacancy);
        UpdateCells();
        const int32_t c = g_board.content[8][8];
        ASSERT_TRUE((c >= 1 && c <= 5) || c == Capsule) << c;
        (c == Capsule ? capsules : blocks)++;
    }
    // The outcome is random, so the bounds are loose: of 200 refills, each kind must make up
    // between 61 and 139.
    EXPECT_GT(blocks, 60);
    EXPECT_GT(capsules, 60);
}

TEST(UpdateCells, ClearedBoardStartsOneWaitOrTheClearScene) {
    FreshWorld();
    OpenBoard();
    g_scene.scene = Play;
    g_board.content[3][3] = 1;
    g_board.timer[3][3] = 2;  // the last block, one frame from gone
    // One update both removes the last block and notices the empty board, so the mark and the wait
    // appear in the same frame.
    UpdateCells();
    EXPECT_EQ(g_board.content[0][0], ClearMark);
    EXPECT_EQ(CountEffects(ClearWait), 1);
    UpdateCells();
    EXPECT_EQ(CountEffects(ClearWait), 1) << "no second wait while the mark stays";

    // With the effect pool full the clear scene starts at once.
    FreshWorld();
    OpenBoard();
    g_scene.scene = Play;
    // Slot 0 is left alone and the pool still counts as full, so a new effect is not placed there.
    for (int i = 1; i < kEffectSlots; ++i) g_effects[i].kind = Label;
    UpdateCells();
    EXPECT_EQ(g_scene.scene, Clear);
    // With no wait running there is nothing for the mark to hold off, and the corner stays empty.
    EXPECT_EQ(g_board.content[0][0], 0);
}
