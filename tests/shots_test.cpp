// Shots: firing, the spacing of launches, the launch glow, flight, touches
// and walls.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "actors/actors.h"
#include "audio/sound.h"
#include "headless/playback_headless.h"
#include "input/buttons.h"
#include "tests/test_support.h"
#include "world/random.h"
#include "world/world.h"

namespace {

using Cell = std::pair<int32_t, int32_t>;

// Every test starts from a new world with a fixed seed, an open board and the player at (304,208),
// the centre of cell (9,6). Tests that loop over cases call SetUp() again, since shots, enemies,
// score and sound requests would otherwise carry over from one case to the next.
class ShotTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshWorld(12345);
        ClearButtons();
        OpenBoard();
        g_scene.scene = Play;
        g_game.round = 1;
        g_game.shotSpacing = 10;
        g_player.x = 304;
        g_player.y = 208;
    }

    // An enemy in slot that has just fired along dir; returns the shot slot.
    static int32_t Fire(int32_t slot, int32_t species, int32_t x, int32_t y, int32_t dir) {
        // The enemy has to be complete before FireShot, which is given only the slot and so must
        // take position, direction and species from it. The state has to be Aiming, because
        // UpdateShots drops an unlaunched shot whose owner does anything else.
        Enemy& e = g_enemies[slot];
        e = Enemy{};
        e.species = species;
        e.state = Aiming;
        e.x = x;
        e.y = y;
        e.dir = dir;
        e.speed = 2;
        e.shot = FireShot(slot);
        return e.shot;
    }

    // Puts a shot straight into flight, without an enemy. Owner 1 need not exist, since a flying
    // shot outlives its owner. In the initializer the speed comes before the direction, the
    // reverse of the parameter order here.
    static Shot& Flight(int32_t slot, int32_t kind, int32_t x, int32_t y, int32_t dir,
                        int32_t speed) {
        Shot& s = g_shots[slot];
        s = Shot{kind, Flying, x, y, speed, dir, 0, 1, 575};
        return s;
    }
};

TEST_F(ShotTest, FireShotStartsChargingAtTheLeadingEdge) {
    g_shots[1].sprite = 999;  // left from the slot's last shot
    Srand(5);
    const uint32_t seeded = RandState();
    const int32_t s = Fire(7, 4, 176, 208, 2);
    ASSERT_EQ(s, 1);
    const Shot& shot = g_shots[1];
    EXPECT_EQ(shot.kind, 7);
    EXPECT_EQ(shot.state, Charging);
    EXPECT_EQ(shot.x, 176);
    EXPECT_EQ(shot.y, 192);
    EXPECT_EQ(shot.dir, 2);
    EXPECT_EQ(shot.owner, 7);
    EXPECT_EQ(shot.delay, 20);
    EXPECT_EQ(shot.speed, 2);
    EXPECT_EQ(shot.sprite, 999);
    EXPECT_EQ(RandState(), seeded);  // round 1 draws nothing

    // A full pool: no shot, no draw, and the enemy does not aim.
    for (int i = 1; i < kShotSlots; ++i) g_shots[i].kind = 5;
    // Slots start at 1 because 0 is the answer for no shot. Round 12 is one of the rounds that
    // draw a random speed, so an unchanged generator shows that the full pool is noticed before
    // the draw.
    const uint32_t before = RandState();
    g_game.round = 12;
    EXPECT_EQ(FireShot(7), 0);
    EXPECT_EQ(RandState(), before);
}

TEST_F(ShotTest, SpeedFollowsTheRound) {
    // One seed for each end of the random range: a draw with remainder 3 modulo 4 is expected to
    // give speed 4, remainder 0 speed 1. Up to round 7 the speed is fixed and the seed must not
    // matter.
    const uint32_t odd = SeedWhere([](int32_t r) { return r % 2 != 0 && r % 4 == 3; });
    const uint32_t even = SeedWhere([](int32_t r) { return r % 2 == 0 && r % 4 == 0; });
    struct Case {
        int32_t round;
        uint32_t seed;
        int32_t speed;
        int draws;
    };
    const Case cases[] = {{1, odd, 2, 0},  {3, odd, 2, 0},  {4, odd, 3, 0}, {5, odd, 3, 0},
                          {6, odd, 4, 0},  {7, even, 4, 0}, {8, odd, 4, 1}, {9, even, 1, 1},
                          {10, odd, 4, 1}, {99, even, 1, 1}};
    for (const Case& c : cases) {
        // Frees slot 1 so that the next shot lands there again, where the checks below look for
        // it.
        g_shots[1].kind = 0;
        g_game.round = c.round;
        Srand(c.seed);
        Fire(1, 2, 176, 208, 3);
        const uint32_t after = RandState();
        EXPECT_EQ(g_shots[1].speed, c.speed) << c.round;
        // Counts the draws indirectly: starting from the same seed, c.draws calls of Rand() must
        // leave the generator exactly where firing left it.
        Srand(c.seed);
        for (int i = 0; i < c.draws; ++i) Rand();
        EXPECT_EQ(after, RandState()) << c.round;
    }
}

// The distance runs to the edge of the box that the shot meets first, and the division rounds
// down. Flying left from 400 it is 400 - 320 = 80 pixels, at speed 3 that makes 26 frames, plus a
// delay of 5 gives 31. Flying right from 100 it is 288 - 100 = 188.
TEST_F(ShotTest, ArrivalEstimateCountsTheCountdownAndOneAxis) {
    struct Case {
        int32_t x, y, dir, speed, delay, want;
    };
    // The player's box is 288..319 x 192..223.
    const Case cases[] = {
        {400, 208, 1, 3, 5, 5 + 80 / 3},
        {400, 999, 1, 3, 5, 5 + 80 / 3},  // the other axis is ignored
        {100, 208, 3, 4, 0, 188 / 4},
        {304, 300, 2, 2, 20, 20 + 76 / 2},
        {304, 50, 4, 1, 3, 3 + 142},
        {250, 208, 1, 3, 0, 70 / 3},  // already past: distance either way
    };
    for (const Case& c : cases) {
        g_shots[2] = Shot{5, Flying, c.x, c.y, c.speed, c.dir, c.delay, 1, 0};
        EXPECT_EQ(ArrivalEstimate(2), c.want) << c.x << "," << c.y << " dir " << c.dir;
    }
}

TEST_F(ShotTest, LaunchesAreSpacedApartInTime) {
    // The first shooter's shot is due in 20 + 160 / 2 = 100 frames.
    struct Case {
        const char* what;
        int32_t x, y, dir;
        int launchFrame;
    };
    // A shot starts 16 pixels ahead of its enemy, so the one from 496 has (480 - 320) / 2 + 20 =
    // 100 frames to go, equal to the first. The first counts down while the second waits, so the
    // gap grows by one per update and reaches the spacing of 10 on update 11. From 514 the
    // estimate is 109, and one update of waiting is enough.
    const Case cases[] = {
        {"same time from the other side", 496, 208, 1, 11},
        {"same time on the other axis", 304, 16, 4, 11},
        {"ten frames later: just inside", 514, 208, 1, 2},
        {"far enough apart", 560, 208, 1, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(Fire(1, 2, 112, 208, 3), 1);
        ASSERT_EQ(Fire(2, 3, c.x, c.y, c.dir), 2);
        int launched = 0;
        for (int f = 1; f <= 15 && launched == 0; ++f) {
            UpdateShots();
            // The test moves the frame counter on itself, because it calls UpdateShots directly
            // and not a whole game tick.
            ++g_scene.frameCount;
            ASSERT_EQ(g_shots[1].state, Launching) << c.what;  // the lower slot goes first
            if (g_shots[2].state == Launching) {
                launched = f;
            } else {
                ASSERT_EQ(g_shots[2].state, Charging) << c.what;
            }
        }
        EXPECT_EQ(launched, c.launchFrame) << c.what;
        // Waiting does not use up the countdown: the second shot still has its full 20 frames when
        // it is let go.
        EXPECT_EQ(g_shots[2].delay, 20) << c.what;
    }

    // A shot already flying counts as well: due in 53 frames, like the new one.
    SetUp();
    Flight(1, 5, 182, 208, 3, 2);
    ASSERT_EQ(Fire(2, 3, 400, 208, 1), 2);
    // The flying shot needs (288 - 182) / 2 = 53 frames, the new one 20 + (384 - 320) / 2 = 52.
    // The lower slot moves first, so at the second shot's first turn both stand at 52 and the gap
    // is 0. It reaches 10 on the 11th update.
    ASSERT_EQ(ArrivalEstimate(1), ArrivalEstimate(2) + 1);
    for (int f = 1; f <= 10; ++f) {
        UpdateShots();
        ASSERT_EQ(g_shots[2].state, Charging) << f;
    }
    UpdateShots();
    EXPECT_EQ(g_shots[2].state, Launching);
}

TEST_F(ShotTest, LaunchGlowThenFlight) {
    struct Case {
        int32_t species, dir, glowBase, flying;
    };
    const Case cases[] = {{2, 3, 601, 575}, {2, 2, 601, 571}, {3, 1, 621, 595},
                          {3, 4, 621, 591}, {4, 3, 611, 585}, {4, 2, 611, 581}};
    for (const Case& c : cases) {
        SetUp();
        g_player.x = 1000;  // out of the way
        ASSERT_EQ(Fire(1, c.species, 176, 208, c.dir), 1);
        // A reference into the pool, so s shows the slot as it is after each later update.
        const Shot& s = g_shots[1];
        UpdateShots();
        ASSERT_EQ(s.state, Launching);
        std::vector<int32_t> glow;
        for (int k = 1; k < 20; ++k) {
            UpdateShots();
            glow.push_back(s.sprite - c.glowBase);
        }
        // Each glow picture lasts four updates, picture (k - 1) / 4 on update k. The last one
        // shows only three times, because the 20th update already switches to the flying sprite.
        const std::vector<int32_t> want = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4};
        EXPECT_EQ(glow, want) << c.species;
        EXPECT_EQ(s.state, Launching);
        EXPECT_EQ(Plays(SndShotLaunch), 0);
        // The launching update changes state, sprite and sound but not the position. The first
        // step of 2 pixels, the speed in round 1, comes one update later.
        const int32_t x = s.x, y = s.y;
        UpdateShots();  // the 20th glowing update launches
        EXPECT_EQ(s.state, Flying);
        EXPECT_EQ(s.sprite, c.flying);
        EXPECT_EQ(Plays(SndShotLaunch), 1);
        EXPECT_EQ(s.x, x);
        EXPECT_EQ(s.y, y);
        UpdateShots();
        EXPECT_EQ(s.x, x + 2 * StepX(c.dir));
        EXPECT_EQ(s.y, y + 2 * StepY(c.dir));
    }
}

TEST_F(ShotTest, UnlaunchedShotsLiveOnlyWhileTheOwnerAims) {
    struct Case {
        const char* what;
        int32_t shotState, ownerState, ownerSpecies;
        bool lives;
    };
    // A freed owner has species 0 but may still hold the state Aiming, so the species has to be
    // tested as well as the state.
    const Case cases[] = {
        {"charging, owner aiming", Charging, Aiming, 2, true},
        {"charging, owner recoils", Charging, Recoil, 2, false},
        {"charging, owner freed", Charging, Aiming, 0, false},
        {"launching, owner standing", Launching, Standing, 2, false},
        {"launching, owner exploding", Launching, Exploding, 2, false},
        {"flying, owner freed", Flying, Aiming, 0, true},
    };
    for (const Case& c : cases) {
        SetUp();
        g_player.x = 1000;
        ASSERT_EQ(Fire(3, 2, 176, 208, 3), 1);
        g_shots[1].state = c.shotState;
        g_enemies[3].state = c.ownerState;
        g_enemies[3].species = c.ownerSpecies;
        UpdateShots();
        EXPECT_EQ(g_shots[1].kind != 0, c.lives) << c.what;
        // A shot that is dropped before launch vanishes silently, with neither a launch nor a
        // touch sound.
        EXPECT_TRUE(SoundRequests().empty()) << c.what;
    }

    // The player steps out of both bands: the enemy recoils and its shot
    // is dropped in the same frame.
    SetUp();
    g_player.x = 400;
    g_player.y = 240;
    ASSERT_EQ(Fire(1, 2, 176, 208, 3), 1);
    UpdateShots();
    ASSERT_EQ(g_shots[1].state, Launching);
    g_player.y = 241;
    // The enemy goes first, as UpdateShots reads its state. The other way round the shot would
    // still see an aiming owner and last one more update.
    UpdateEnemy(1);
    UpdateShots();
    EXPECT_EQ(g_enemies[1].state, Recoil);
    EXPECT_EQ(g_shots[1].kind, 0);
}

TEST_F(ShotTest, TouchesScoreTenBlockedOrNot) {
    struct Case {
        const char* what;
        int32_t kind, shield, state;
        bool reported;
        int32_t wantState;
    };
    // Shield colours 1 to 3 stop kinds 5 to 7 in that order. A shield of another colour does not
    // help, and a second unblocked touch during a stun is deadly.
    const Case cases[] = {
        {"stuns", 5, 0, Normal, true, Stunned},
        {"blocked by the matching shield", 6, 2, Normal, true, Normal},
        {"another colour while stunned kills", 7, 1, Stunned, true, Dying},
        {"blocked while stunned", 5, 1, Stunned, true, Stunned},
        {"passes a dying player", 5, 0, Dying, false, Dying},
    };
    for (const Case& c : cases) {
        SetUp();
        g_player.state = c.state;
        g_player.shieldColor = c.shield;
        g_player.stunTimer = c.state == Stunned ? 9 : 0;
        g_game.score = 100;
        Shot& s = Flight(4, c.kind, 320, 208, 1, 2);  // touching: x within 304 +- 16
        UpdateShots();
        EXPECT_EQ(g_game.score, c.reported ? 110 : 100) << c.what;
        EXPECT_EQ(g_player.state, c.wantState) << c.what;
        EXPECT_EQ(Plays(SndShotTouch), c.reported ? 1 : 0) << c.what;
        EXPECT_EQ(s.x, 318) << c.what;  // it moves in the frame of the touch too
        EXPECT_EQ(s.state, c.reported ? Fizzling : Flying) << c.what;
        if (!c.reported) continue;
        EXPECT_EQ(s.delay, 0) << c.what;
        // A fizzling shot keeps its slot while the delay counts 1, 2, 3 and is freed on the fourth
        // update. It must not touch the player again in that time.
        for (int k = 1; k <= 3; ++k) {
            UpdateShots();
            ASSERT_EQ(s.kind, c.kind) << c.what;
            ASSERT_EQ(s.delay, k) << c.what;
        }
        UpdateShots();
        EXPECT_EQ(s.kind, 0) << c.what;
        EXPECT_EQ(g_game.score, 110) << c.what;  // one touch, one reward
    }
}

TEST_F(ShotTest, OnlyTheCentreMeetsWalls) {
    struct Case {
        const char* what;
        std::vector<Cell> walls;
        int32_t x, y, dir, speed;
        int fizzleAt;  // update on which it fizzles, 0 = none in 10
    };
    // Cell (10,6) begins at x = 320, and 310 goes to 314, 318 and 322, so the third update is
    // inside. At y = 192 the centre is on the first pixel line of row 6, just clear of the walls
    // in row 5. Position 0 is still on the board, while y = 416 is past its 13 rows.
    const Case cases[] = {
        {"centre enters a wall cell", {{10, 6}}, 310, 208, 3, 4, 3},
        {"walls beside the path", {{5, 5}, {6, 5}, {5, 7}, {6, 7}}, 144, 208, 3, 4, 0},
        {"grazing a wall row", {{5, 5}, {6, 5}}, 144, 192, 3, 2, 0},
        {"leaving the board", {}, 4, 16, 1, 4, 2},
        {"leaving at the bottom", {}, 16, 414, 4, 1, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        // Keeps the player out of reach, so that a fizzle can only come from a wall or the edge.
        g_player.x = -1000;
        for (auto [x, y] : c.walls) g_board.terrain[x][y] = WallSingle;
        Shot& s = Flight(1, 5, c.x, c.y, c.dir, c.speed);
        int fizzled = 0;
        for (int k = 1; k <= 10 && fizzled == 0; ++k) {
            UpdateShots();
            if (s.state == Fizzling) fizzled = k;
        }
        EXPECT_EQ(fizzled, c.fizzleAt) << c.what;
    }
}

}  // namespace
