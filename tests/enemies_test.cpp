// Enemies: spawning, emerging, choosing directions, walking, aiming and the
// chain of explosions.
#include <gtest/gtest.h>

#include <cstdlib>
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

// Drives the enemy code through the global board, player, enemy, shot and effect tables. Each test
// builds a position by hand, runs one or more updates and compares the tables with exact values.
// Enemies refer to each other by slot, and slots are updated in ascending order, so the slot a
// test picks decides whether a change shows in the same frame or the next. Random choices are
// pinned by seeding the shared generator just before the call under test.
class EnemyTest : public ::testing::Test {
protected:
    // Also called by hand inside table-driven tests, so that enemies, shots and sound counts of
    // one case do not leak into the next.
    void SetUp() override {
        FreshWorld(12345);
        ClearButtons();
        OpenBoard();
        g_scene.scene = Play;
        g_game.round = 1;
        g_game.enemyCap = 5;
        g_game.shotSpacing = 24;
        PlacePlayer(-1000, -1000);  // out of reach unless a test says otherwise
    }

    // Resets only the board. Tests call it alone in mid-test to remove walls while keeping the
    // enemies, the player and the random state.
    static void OpenBoard() {
        g_board.width = 19;
        g_board.height = 13;
        for (int x = 0; x < 19; ++x)
            for (int y = 0; y < 13; ++y) {
                g_board.terrain[x][y] = Floor;
                g_board.content[x][y] = 0;
            }
    }

    // Cells are column, row. They are added to whatever walls already stand, so call OpenBoard
    // first for a clean layout.
    static void Walls(const std::vector<Cell>& cells) {
        for (auto [x, y] : cells) g_board.terrain[x][y] = WallSingle;
    }

    // Takes pixels, not cells: the centre of cell n is 32 * n + 16, so cell 5 is at 176. The
    // player's state is left as it was.
    static void PlacePlayer(int32_t x, int32_t y) {
        g_player.x = x;
        g_player.y = y;
    }

    // Returns a reference into g_enemies, so placing into the same slot again changes what an
    // earlier reference sees. The species is 2 and the speed 2 px a step; several expected
    // positions depend on that speed.
    static Enemy& Place(int32_t slot, int32_t state, int32_t x, int32_t y, int32_t dir = 0) {
        Enemy& e = g_enemies[slot];
        // Wipes the slot first, so age, counter, value and shot do not carry over from an earlier
        // use.
        e = Enemy{};
        e.species = 2;
        e.state = state;
        e.x = x;
        e.y = y;
        e.speed = 2;
        e.dir = dir;
        return e;
    }

    // The enemy half of a Play tick without the spawn roll.
    static void UpdateAll() {
        // Ascending order matters: what a slot does to a higher one is acted on in this same pass,
        // to a lower one only in the next. A species of 0 marks a free slot, which is skipped.
        for (int32_t s = 1; s < kEnemySlots; ++s)
            if (g_enemies[s].species >= 2 && g_enemies[s].species <= 4) UpdateEnemy(s);
    }

    // Works by running the real generator, so the shared random state is replaced by the given
    // seed advanced n draws.
    static uint32_t StateAfterDraws(uint32_t seed, int n) {
        Srand(seed);
        for (int i = 0; i < n; ++i) Rand();
        return RandState();
    }
};

// ---------------------------------------------------------------- spawning

TEST_F(EnemyTest, SpawnRollDrawsInOrderAndKeepsTheOldDir) {
    // The first draw after seeding is the spawn roll; a multiple of 50 lets the spawn go ahead.
    const uint32_t seed = SeedWhere([](int32_t r) { return r % 50 == 0; });
    struct Case {
        const char* what;
        // The enemies alive fill slots 1 to alive, so the candidate is slot alive + 1, and it must
        // not exceed the cap. With cap 5, 4 alive gives slot 5, which spawns; 5 alive gives slot
        // 6, which does not.
        int32_t round, cap, alive;
        bool wallUnder;
        bool spawns;
    };
    const Case cases[] = {
        {"round 1: speed 1 without a draw", 1, 5, 0, false, true},
        {"round 3: speed drawn", 3, 5, 0, false, true},
        {"a wall cell", 3, 5, 0, true, false},
        {"the slot at the cap", 3, 5, 4, false, true},
        {"above the cap", 3, 5, 5, false, false},
        {"cap 0", 3, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        g_game.round = c.round;
        g_game.enemyCap = c.cap;
        // What the draws will pick, in their order.
        Srand(seed);
        // Discards the spawn roll. The lines below must keep the order column, row, species,
        // speed, since each value depends on its place in the sequence.
        Rand();
        const int32_t tx = Rand() % 19;
        const int32_t ty = Rand() % 13;
        const int32_t species = Rand() % 3 + 2;
        // Up to round 2 the speed is fixed at 1 and takes no draw, so the generator ends one step
        // earlier than in later rounds.
        const int32_t speed = c.round <= 2 ? 1 : Rand() % 2 + 1;
        const uint32_t spawnedState = RandState();
        // The wall goes on the very cell the draws will pick, so the spawn is refused for its
        // position and not for the roll.
        if (c.wallUnder) g_board.terrain[tx][ty] = WallSingle;
        // The high counter keeps these enemies standing, so they do not choose a direction and use
        // up draws during the frame.
        for (int i = 1; i <= c.alive; ++i) Place(i, Standing, 48 * i, 16, 0).counter = 1000;
        // A free slot keeps what its last enemy left behind.
        Enemy& slot = g_enemies[c.alive + 1];
        slot.dir = 3;
        slot.counter = 77;

        Srand(seed);
        UpdateEnemies();
        if (c.spawns) {
            EXPECT_EQ(slot.species, species) << c.what;
            EXPECT_EQ(slot.x, 32 * tx + 16) << c.what;
            EXPECT_EQ(slot.y, 32 * ty + 16) << c.what;
            EXPECT_EQ(slot.speed, speed) << c.what;
            // Spawning does not write the direction: the 3 planted above is still there.
            EXPECT_EQ(slot.dir, 3) << c.what;
            // Its first update runs in the same frame: it starts to rise.
            EXPECT_EQ(slot.state, Rising) << c.what;
            EXPECT_EQ(slot.age, 0) << c.what;
            EXPECT_EQ(slot.sprite, 1) << c.what;
            EXPECT_EQ(Plays(SndEnemyRises), 1) << c.what;
            EXPECT_EQ(RandState(), spawnedState) << c.what;
        } else {
            EXPECT_EQ(slot.species, 0) << c.what;
            EXPECT_EQ(RandState(), StateAfterDraws(seed, 3)) << c.what;
        }
    }
}

TEST_F(EnemyTest, EmergesWakesStandsThenChooses) {
    PlacePlayer(48, 400);
    Enemy& e = Place(1, Pending, 176, 176, 0);
    UpdateEnemy(1);
    EXPECT_EQ(e.state, Rising);
    std::vector<int32_t> sprites;
    // The sprite is recorded after each update, including the one that leaves Rising. That gives
    // 16 entries: 500 three times, 501 and 502 four times each, and 503 five times.
    while (e.state == Rising) {
        UpdateEnemy(1);
        sprites.push_back(e.sprite);
    }
    const std::vector<int32_t> rising = {500, 500, 500, 501, 501, 501, 501, 502,
                                         502, 502, 502, 503, 503, 503, 503, 503};
    EXPECT_EQ(sprites, rising);
    int waking = 0;
    while (e.state == Waking) {
        UpdateEnemy(1);
        ++waking;
        // The last update has already moved on to Standing, so the two-sprite waking animation is
        // checked only while the state lasts.
        if (e.state == Waking) {
            ASSERT_EQ(e.sprite, 44 + (e.age / 16) % 2);
        }
    }
    EXPECT_EQ(waking, 65);  // the 65th update wakes it
    EXPECT_EQ(e.state, Standing);
    EXPECT_EQ(e.counter, 8);
    // The counter of 8 is used up by eight standing updates; the ninth makes the choice.
    for (int k = 0; k < 8; ++k) {
        UpdateEnemy(1);
        ASSERT_EQ(e.state, Standing) << k;
    }
    UpdateEnemy(1);
    EXPECT_EQ(e.state, Walking);
    EXPECT_NE(e.dir, 0);
}

// ------------------------------------------------------------- directions

TEST_F(EnemyTest, DirectionWeights) {
    // A direction weighs 4 if it brings the enemy nearer the player, 1 if it does not, and 0 if it
    // is walled off or the reverse of the current one. In the "no nearer" case a 2 px step left
    // goes from x 177 to 175, still 1 px from the player's 176, so it weighs 1.
    struct Case {
        const char* what;
        std::vector<Cell> walls;
        int32_t x, y, dir, playerX, playerY;
        int32_t want[4];  // left, up, right, down
    };
    const Case cases[] = {
        {"player up and right, going left", {}, 176, 176, 1, 400, 48, {1, 4, 0, 1}},
        {"no dir excludes nothing", {}, 176, 176, 0, 400, 48, {1, 4, 4, 1}},
        {"a wall above", {{5, 4}}, 176, 176, 1, 400, 48, {1, 0, 0, 1}},
        {"no nearer is not nearer", {}, 177, 176, 0, 176, 400, {1, 1, 1, 4}},
        // Off-centre in a one-wide corridor: only along the corridor.
        {"off-centre between walls",
         {{4, 5}, {4, 6}, {6, 5}, {6, 6}},
         176,
         180,
         0,
         176,
         400,
         {0, 1, 0, 4}},
    };
    for (const Case& c : cases) {
        // Clears the walls of the previous case; the player and the enemy are fully repositioned
        // just below.
        OpenBoard();
        Walls(c.walls);
        PlacePlayer(c.playerX, c.playerY);
        Place(1, Standing, c.x, c.y, c.dir);
        for (int32_t d = 1; d <= 4; ++d)
            EXPECT_EQ(DirectionWeight(2, 1, d), c.want[d - 1]) << c.what << " d=" << d;
    }

    // The worked example: the list is left, up x4, down; one draw picks.
    OpenBoard();
    PlacePlayer(400, 48);
    Place(1, Standing, 176, 176, 1);
    // Weights 1, 4, 0 and 1 add up to 6 entries: a remainder of 0 picks left (1), 1 to 4 pick up
    // (2), and 5 picks down (4). Right is the reverse of the current direction and has no entry.
    const int32_t byIndex[6] = {1, 2, 2, 2, 2, 4};
    bool seen[6] = {};
    for (uint32_t seed = 1; seed < 200; ++seed) {
        Srand(seed);
        // Takes the draw ahead of time, then seeds again so that ChooseDirection meets the same
        // number.
        const int32_t r = Rand() % 6;
        Srand(seed);
        EXPECT_EQ(ChooseDirection(2, 1), byIndex[r]) << seed;
        EXPECT_EQ(RandState(), StateAfterDraws(seed, 1));
        seen[r] = true;
    }
    // Makes sure the seeds reached all six entries, so no part of the list went untested.
    for (bool s : seen) EXPECT_TRUE(s);
}

TEST_F(EnemyTest, DeadEndStandsThenTurnsBack) {
    // A corridor along row 5 ending in cell (5,5).
    Walls({{6, 5}, {5, 4}, {5, 6}, {4, 4}, {4, 6}});
    PlacePlayer(600, 400);
    Enemy& e = Place(1, Walking, 176, 176, 3);
    const uint32_t before = RandState();
    UpdateEnemy(1);
    EXPECT_EQ(e.state, Standing);
    EXPECT_EQ(e.dir, 0);
    // A counter of 0 lets the next update choose again at once, and the cleared direction is what
    // makes turning back possible.
    EXPECT_EQ(e.counter, 0);
    EXPECT_EQ(RandState(), before);  // nothing to choose from: no draw
    UpdateEnemy(1);
    EXPECT_EQ(e.state, Walking);
    EXPECT_EQ(e.dir, 1);  // the way back, no longer excluded
    // Turning took an update of its own; only this one moves, 2 px from 176 to 174.
    UpdateEnemy(1);
    EXPECT_EQ(e.x, 174);

    // Enclosed on all sides: stands and tries again every frame, drawing nothing.
    OpenBoard();
    Walls({{4, 5}, {6, 5}, {5, 4}, {5, 6}});
    Enemy& boxed = Place(1, Standing, 176, 176, 0);
    const uint32_t start = RandState();
    for (int k = 1; k <= 5; ++k) {
        UpdateEnemy(1);
        EXPECT_EQ(boxed.state, Standing);
        // The counter keeps falling below zero while no way is open, so the retry has to work for
        // negative values and not just for 0.
        EXPECT_EQ(boxed.counter, -k);
    }
    EXPECT_EQ(RandState(), start);
}

// ----------------------------------------------------------------- walking

TEST_F(EnemyTest, WalkBlockedByAnotherEnemyGivesUpOnThe18thFrame) {
    // The blocker is 28 px ahead, inside the 32 px that enemies keep between them. Only slot 1 is
    // updated here, so the blocker never moves away.
    Enemy& e = Place(1, Walking, 180, 176, 3);  // off-centre: no choice
    Place(2, Standing, 208, 176, 0).counter = 1000;
    for (int k = 1; k <= 17; ++k) {
        UpdateEnemy(1);
        ASSERT_EQ(e.state, Walking) << k;
        ASSERT_EQ(e.counter, k);
        // The walking animation goes on while the enemy is blocked: eight sprites, two updates of
        // age each.
        ASSERT_EQ(e.sprite, 20 + (e.age / 2) % 8);
    }
    UpdateEnemy(1);
    EXPECT_EQ(e.state, Standing);
    EXPECT_EQ(e.counter, 0);
    EXPECT_EQ(e.dir, 0);
    EXPECT_EQ(e.x, 180);

    // Pending and Exploding enemies do not stand in the way.
    for (int32_t state : {Pending, Exploding}) {
        Place(2, state, 208, 176, 0).counter = 1;
        Enemy& w = Place(1, Walking, 180, 176, 3);
        // While walking, the counter holds the blocked frames so far. A step that succeeds sets it
        // back to 0, so only an unbroken run of blocked frames makes the enemy give up.
        w.counter = 5;
        UpdateEnemy(1);
        EXPECT_EQ(w.x, 182) << state;
        EXPECT_EQ(w.counter, 0) << state;
    }
}

TEST_F(EnemyTest, TwoEnemiesOnOneSpotRiseOneAfterTheOther) {
    PlacePlayer(48, 400);
    // Fixes the directions the first enemy will draw once it walks.
    Srand(7);
    Enemy& first = Place(1, Pending, 176, 176);
    Enemy& second = Place(2, Pending, 176, 176);
    // Slot 1 goes first and is not held up by the Pending enemy on its spot; slot 2 then finds a
    // Rising one there and waits.
    UpdateAll();
    EXPECT_EQ(first.state, Rising);
    EXPECT_EQ(second.state, Pending);
    int frame = 1;
    for (; second.state == Pending && frame < 1000; ++frame) {
        // Measured before the update, because slot 1 moves ahead of slot 2 in a pass: the step
        // that reaches 32 px frees the waiting enemy in that same frame.
        const bool nearBefore = std::abs(first.x - 176) < 32 && std::abs(first.y - 176) < 32;
        ASSERT_TRUE(nearBefore) << frame;
        UpdateAll();
    }
    ASSERT_EQ(second.state, Rising);
    // It rose in the first frame in which the other had moved 32 px away.
    EXPECT_EQ(std::max(std::abs(first.x - 176), std::abs(first.y - 176)), 32);
    EXPECT_EQ(Plays(SndEnemyRises), 2);
}

// ------------------------------------------------------- touch and blasts

TEST_F(EnemyTest, TouchDestroysWhatTheBoxReaches) {
    // Offsets are from the player's position. The reach is 24 px on each axis, inclusive, so (24,
    // -24) touches and (25, 0) does not; the player's own state makes no difference.
    struct Case {
        const char* what;
        int32_t state, offX, offY, playerState;
        bool explodes;
    };
    const Case cases[] = {
        {"standing, edge of reach", Standing, 24, -24, Normal, true},
        {"one pixel too far", Standing, 25, 0, Normal, false},
        {"rising", Rising, 0, 0, Normal, true},
        {"waking", Waking, -10, 10, Normal, true},
        {"recoil, dying player", Recoil, 0, 24, Dying, true},
        {"aiming, stunned player", Aiming, -24, 0, Stunned, true},
        {"pending is not touched", Pending, 0, 0, Normal, false},
    };
    for (const Case& c : cases) {
        SetUp();
        PlacePlayer(304, 208);
        g_player.state = c.playerState;
        Enemy& e = Place(1, c.state, 304 + c.offX, 208 + c.offY, 2);
        e.counter = 100;
        // A leftover value, to show that a touch sets the worth to 10 and does not add to what was
        // there.
        e.value = 50;
        UpdateEnemy(1);
        EXPECT_EQ(e.state == Exploding, c.explodes) << c.what;
        if (c.explodes) {
            EXPECT_EQ(e.value, 10) << c.what;
            EXPECT_EQ(e.counter, 1) << c.what;  // the explosion's first step ran too
            EXPECT_EQ(e.sprite, 640) << c.what;
        }
        EXPECT_EQ(Plays(SndEnemyDestroyed), c.explodes ? 1 : 0) << c.what;
    }
    // Already exploding: not touched again.
    SetUp();
    PlacePlayer(304, 208);
    Enemy& e = Place(1, Exploding, 304, 208);
    e.counter = 5;
    e.value = 30;
    UpdateEnemy(1);
    EXPECT_EQ(e.counter, 6);
    // A second touch would have restarted the counter and put the value back to 10.
    EXPECT_EQ(e.value, 30);
}

TEST_F(EnemyTest, BlastChainIsWorth10Then20Then30) {
    PlacePlayer(304, 208);
    // c - b - a in a row 40 px apart, a under the player; d wakes beside a.
    Enemy& c = Place(1, Standing, 384, 208);
    // A blast catches its neighbour on its 24th step and ends on its 40th. Slot 3 starts in frame
    // 1, so it catches slot 2 in frame 24 and ends in 40. Slot 2 was already updated in that pass,
    // so it steps from frame 25, catches slot 1 in 48 and ends in 64; slot 1 ends in 88.
    Enemy& b = Place(2, Standing, 344, 208);
    Enemy& a = Place(3, Standing, 304, 208);
    Enemy& d = Place(4, Waking, 264, 208);
    // Longer than the 88 frames of the run, so none of the three walks off before the blast
    // arrives.
    for (Enemy* e : {&a, &b, &c}) e->counter = 1000;
    for (int f = 1; f <= 88; ++f) {
        // e walks into the lingering blast: caught on a later update of it.
        if (f == 30) Place(5, Standing, 304, 250).counter = 1000;
        UpdateAll();
        if (f == 1) {
            EXPECT_EQ(a.state, Exploding);
        }
        if (f == 23) {
            EXPECT_EQ(b.state, Standing);
        }
        if (f == 24) {
            EXPECT_EQ(b.state, Exploding);
            EXPECT_EQ(b.value, 20);
            EXPECT_EQ(c.state, Standing);
        }
        if (f == 40) {
            EXPECT_EQ(a.species, 0);
            EXPECT_EQ(g_game.score, 10);
            // The sprite is 10 plus the digit, with the lowest digit in the first effect slot.
            EXPECT_EQ(g_effects[1].sprite, 10);  // digits of 10: 0, then 1
            EXPECT_EQ(g_effects[2].sprite, 11);
            EXPECT_EQ(g_effects[2].x, 296);
        }
        if (f == 30) {
            EXPECT_EQ(g_enemies[5].state, Exploding);
            EXPECT_EQ(g_enemies[5].value, 20);
            EXPECT_EQ(g_enemies[5].counter, 1);  // a higher slot starts in the same pass
        }
        if (f == 48) {
            EXPECT_EQ(c.state, Exploding);
            EXPECT_EQ(c.value, 30);
        }
        if (f == 63) {
            EXPECT_EQ(g_game.score, 10);
        }
        if (f == 64) {
            EXPECT_EQ(d.state, Waking);  // a blast never reached it
            EXPECT_EQ(d.value, 0);
            d.species = 0;  // out of the way before it wakes and walks
            EXPECT_EQ(b.species, 0);
            EXPECT_EQ(g_game.score, 30);
        }
        if (f == 69) {
            EXPECT_EQ(g_enemies[5].species, 0);
            // Slot 5 took its first step in frame 30 itself, so its 40th falls in frame 69. The
            // score goes from 30 to 50.
            EXPECT_EQ(g_game.score, 50);
        }
        if (f == 87) {
            EXPECT_EQ(c.species, 2);
        }
    }
    EXPECT_EQ(c.species, 0);
    // The four explosions pay 10 + 20 + 20 + 30. A caught enemy is worth 10 more than the one that
    // caught it, so slots 2 and 5, both caught by the first blast, are worth 20 each.
    EXPECT_EQ(g_game.score, 80);
    EXPECT_EQ(Plays(SndEnemyDestroyed), 4);
}

// ------------------------------------------------------------------ aiming

TEST_F(EnemyTest, AimAndFireSeesStopsAndRolls) {
    // The first draw decides the shot: a multiple of 40 fires, anything else holds fire.
    const uint32_t fires = SeedWhere([](int32_t r) { return r % 40 == 0; });
    const uint32_t holds = SeedWhere([](int32_t r) { return r % 40 != 0; });
    // Distance matters only when the roll fails: the enemy stops for a player up to column 9 and
    // walks on at column 10. A successful roll fires even at column 12, as long as the player is
    // ahead, at most one row off and not behind a wall.
    struct Case {
        const char* what;
        std::vector<Cell> walls;
        int32_t dir;
        Cell player;
        uint32_t seed;
        int32_t wantState;
        int draws;
    };
    // The enemy stands in cell (5,6), facing right unless said otherwise.
    const Case cases[] = {
        {"within three cells: stops", {}, 3, {8, 6}, holds, Standing, 1},
        {"third cell ahead: stops", {}, 3, {9, 6}, holds, Standing, 1},
        {"within three cells, fires", {}, 3, {8, 6}, fires, Aiming, 1},
        {"fourth cell ahead: walks on", {}, 3, {10, 6}, holds, Walking, 1},
        {"further ahead, fires", {}, 3, {12, 6}, fires, Aiming, 1},
        {"one row off is still in line", {}, 3, {12, 7}, fires, Aiming, 1},
        {"two rows off is not", {}, 3, {12, 8}, fires, Walking, 0},
        {"a wall between", {{9, 6}}, 3, {12, 6}, fires, Walking, 0},
        {"behind it", {}, 1, {12, 6}, fires, Walking, 0},
        {"no dir", {}, 0, {6, 6}, fires, Walking, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        Walls(c.walls);
        PlacePlayer(32 * c.player.first + 16, 32 * c.player.second + 16);
        Enemy& e = Place(1, Walking, 176, 208, c.dir);
        e.species = 3;
        e.shot = 0;
        Srand(c.seed);
        // Called directly and not through UpdateEnemy, so no step or direction choice mixes with
        // the result.
        AimAndFire(1);
        EXPECT_EQ(e.state, c.wantState) << c.what;
        EXPECT_EQ(RandState(), StateAfterDraws(c.seed, c.draws)) << c.what;
        if (c.wantState == Aiming) {
            // The enemy remembers its shot by slot number; 0 means it has none.
            EXPECT_EQ(e.shot, 1) << c.what;
            EXPECT_EQ(g_shots[1].kind, 6) << c.what;
            EXPECT_EQ(g_shots[1].state, Charging) << c.what;
        } else {
            EXPECT_EQ(e.shot, 0) << c.what;
            EXPECT_EQ(g_shots[1].kind, 0) << c.what;
        }
    }
}

TEST_F(EnemyTest, AimingHoldsWhileItsShotChargesThenRecoils) {
    PlacePlayer(400, 600);  // far from both bands
    Enemy& e = Place(1, Aiming, 176, 208, 3);
    e.shot = 4;
    g_shots[4] = Shot{5, Charging, 192, 208, 2, 3, 20, 1, 0};
    UpdateEnemy(1);
    EXPECT_EQ(e.state, Recoil);  // out of both bands
    EXPECT_EQ(e.sprite, 42);

    // Aiming lasts while the player is in the row or the column band and the shot is still
    // Charging or Launching. A band reaches 32 px inclusive: against the enemy's y of 208, 240 is
    // inside and 241 is outside.
    struct Case {
        const char* what;
        int32_t playerX, playerY, shotKind, shotState;
        bool stays;
    };
    const Case cases[] = {
        {"same row band, charging", 600, 240, 5, Charging, true},
        {"same column band, launching", 144, 600, 5, Launching, true},
        {"in band, shot flying", 600, 208, 5, Flying, false},
        {"in band, shot gone", 600, 208, 0, Charging, false},
        {"out of both bands", 600, 241, 5, Charging, false},
    };
    for (const Case& c : cases) {
        PlacePlayer(c.playerX, c.playerY);
        Enemy& a = Place(1, Aiming, 176, 208, 3);
        a.shot = 4;
        g_shots[4] = Shot{c.shotKind, c.shotState, 192, 208, 2, 3, 20, 1, 0};
        UpdateEnemy(1);
        EXPECT_EQ(a.state, c.stays ? Aiming : Recoil) << c.what;
        if (!c.stays) {
            // The pause starts at its full 8, as the update that enters Recoil does not count it
            // down.
            EXPECT_EQ(a.counter, 8) << c.what;
        }
    }

    // Recoil pauses 8 frames and chooses on the 9th.
    PlacePlayer(600, 600);
    Enemy& r = Place(1, Recoil, 176, 208, 3);
    r.counter = 8;
    for (int k = 0; k < 8; ++k) {
        UpdateEnemy(1);
        ASSERT_EQ(r.state, Recoil) << k;
    }
    UpdateEnemy(1);
    EXPECT_EQ(r.state, Walking);
    // Walking uses this same field for blocked frames, so it has to start from 0 or the enemy
    // would give up at the wrong time.
    EXPECT_EQ(r.counter, 0);
}

}  // namespace
