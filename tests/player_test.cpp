// The player: sliding collision, walking, the carry of a cell, the shield,
// stun, death and the round clock.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "actors/actors.h"
#include "audio/sound.h"
#include "headless/playback_headless.h"
#include "input/buttons.h"
#include "tests/test_support.h"
#include "world/world.h"

namespace {

using Cell = std::pair<int32_t, int32_t>;

// Fixture for the player tests. SetUp builds a 19 x 13 board of open floor in the Play scene, and
// the helpers then set the held buttons and run ticks against the global world state, so a test
// reads and writes the same globals as the code it checks.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The world is reset first because the assignments below adjust individual globals on top
        // of it.
        FreshWorld(12345);
        ClearButtons();
        g_board.width = 19;
        g_board.height = 13;
        OpenBoard();
        g_scene.scene = Play;
        // A walking frame spends one unit of time, so this leaves far more than these tests use.
        // The clock test lowers it to 1 itself.
        g_game.timeLeft = 20000;
        g_player.bodySprite = 130;
    }

    // Floor everywhere, with number blocks on it: blocks never obstruct.
    static void OpenBoard() {
        // The table tests call this again before each row, which also removes the walls placed by
        // the row before. The loop bounds must match the width and height given in SetUp.
        for (int x = 0; x < 19; ++x)
            for (int y = 0; y < 13; ++y) {
                g_board.terrain[x][y] = Floor;
                g_board.content[x][y] = 5;
            }
    }

    // Replaces the whole set of held buttons instead of adding to it, so an empty list releases
    // everything. The set stays held through later Tick calls until the next Press or
    // ClearButtons.
    static void Press(const std::vector<Button>& buttons) {
        ClearButtons();
        for (Button b : buttons) g_buttons[b] = 1;
    }

    // The order of a Play tick as far as the player's world reaches.
    static void Tick() {
        // The player goes before the effects, so an effect created by a drop is already aged once
        // in the same tick. Swapping the two calls would shift the ages and the landing tick
        // expected in the carry tests by one.
        UpdatePlayer();
        UpdateEffects();
        // Advanced last, so both updates of a tick see the same frame number.
        ++g_scene.frameCount;
    }

    static void Ticks(int n, const std::vector<Button>& buttons) {
        Press(buttons);
        for (int i = 0; i < n; ++i) Tick();
    }
};

// ---------------------------------------------------------------- movement

TEST_F(PlayerTest, CollideMoveSlidesStopsAndNudges) {
    // x and y are the starting position and dx, dy the pressed direction per axis. moveX and moveY
    // are the expected displacement in pixels, not the resulting position.
    struct Case {
        const char* what;
        std::vector<Cell> walls;
        int32_t x, y, dx, dy, step;
        int32_t moveX, moveY;
    };
    // Cells are 32 px and a position is the centre of a 32 px box, so 80,80 is the centre of cell
    // (2,2) and the box spans 64 to 95. At y = 88 it spans 72 to 103, which puts its two left or
    // right corners in rows 2 and 3. In the rest-of-step rows, y = 82 with a step of 4 needs 2 px
    // up to line up with row 2, and the remaining 2 px go left.
    const Case cases[] = {
        {"open left", {}, 80, 80, -1, 0, 2, -2, 0},
        {"open down", {}, 80, 80, 0, 1, 2, 0, 2},
        {"open diagonal", {}, 80, 80, -1, -1, 2, -2, -2},
        {"flush against a wall on the left", {{1, 2}}, 80, 80, -1, 0, 2, 0, 0},
        {"one step short of flush", {{1, 2}}, 82, 80, -1, 0, 2, -2, 0},
        {"flush against a wall on the right", {{3, 2}}, 80, 80, 1, 0, 2, 0, 0},
        {"one step short of flush right", {{3, 2}}, 78, 80, 1, 0, 2, 2, 0},
        {"flush against a wall above", {{2, 1}}, 80, 80, 0, -1, 2, 0, 0},
        {"flush against a wall below", {{2, 3}}, 80, 80, 0, 1, 2, 0, 0},
        {"the board's edge is solid", {}, 16, 80, -1, 0, 2, 0, 0},
        {"both leading corners walled", {{1, 2}, {1, 3}}, 80, 88, -1, 0, 2, 0, 0},
        // Exactly one leading corner walled, one axis pressed: nudge.
        {"left, lower corner walled: up", {{1, 3}}, 80, 88, -1, 0, 2, 0, -2},
        {"left, lower corner walled, rest of step", {{1, 3}}, 80, 82, -1, 0, 4, -2, -2},
        {"right, upper corner walled: down", {{3, 2}}, 80, 88, 1, 0, 2, 0, 2},
        {"right, upper corner walled, rest of step", {{3, 2}}, 80, 110, 1, 0, 4, 2, 2},
        {"up, right corner walled: left", {{3, 1}}, 88, 80, 0, -1, 2, -2, 0},
        {"up, right corner walled, rest of step", {{3, 1}}, 82, 80, 0, -1, 4, -2, -2},
        {"down, left corner walled: right", {{2, 3}}, 88, 80, 0, 1, 2, 2, 0},
        {"down, left corner walled, rest of step", {{2, 3}}, 110, 80, 0, 1, 4, 2, 2},
        // A diagonal never nudges: only the free axis moves.
        {"left+down past a lower-left wall", {{1, 3}}, 80, 88, -1, 1, 2, 0, 2},
        {"up+right past an upper-right wall", {{3, 1}}, 88, 80, 1, -1, 2, 2, 0},
        // The vertical probes ignore the horizontal move: the diagonal cuts
        // 2 x 2 px into the convex corner, then sticks; one axis frees it.
        {"diagonal into a convex corner", {{1, 1}}, 80, 80, -1, -1, 2, -2, -2},
        {"the same diagonal, overlapping", {{1, 1}}, 78, 78, -1, -1, 2, 0, 0},
        {"left alone slides back into line", {{1, 1}}, 78, 78, -1, 0, 2, 0, 2},
        {"up alone slides back into line", {{1, 1}}, 78, 78, 0, -1, 2, 2, 0},
    };
    for (const Case& c : cases) {
        OpenBoard();
        for (auto [x, y] : c.walls) g_board.terrain[x][y] = WallSingle;
        int32_t mx = 0, my = 0;
        // The last two arguments receive the displacement. The call is given the position by value
        // here and the player record is not involved.
        CollideMove(c.dx, c.dy, c.step, c.x, c.y, mx, my);
        EXPECT_EQ(mx, c.moveX) << c.what;
        EXPECT_EQ(my, c.moveY) << c.what;
    }
}

// Runs one UpdatePlayer per row. A press that yields no displacement must leave facing and
// walkCount alone, while the body sprite is still rebuilt from them.
TEST_F(PlayerTest, WalkingTurnsAndAnimatesOnlyWhenItMoves) {
    struct Case {
        const char* what;
        std::vector<Cell> walls;
        std::vector<Button> buttons;
        int32_t x, y, facing, walkCount;
        int32_t wantX, wantY, wantFacing, wantWalk, wantBody;
    };
    // The body sprite is a base for the facing plus a walk frame: 100 for 1, 120 for 2, 110 for 3
    // and 130 for 4. The frame is walkCount / 6, wrapped: 13 / 6 = 2 gives 132, and 54 / 6 = 9 has
    // wrapped to frame 1, giving 131. With facing 0 and no move, no base is chosen and the sprite
    // keeps its old value.
    const Case cases[] = {
        {"left wins over right", {}, {Left, Right}, 304, 208, 0, 0, 302, 208, 1, 1, 100},
        {"up wins over down", {}, {Up, Down}, 304, 208, 0, 0, 304, 206, 2, 1, 120},
        {"a diagonal faces sideways", {}, {Right, Down}, 304, 208, 0, 0, 306, 210, 3, 1, 110},
        {"walk frame every 6 moves", {}, {Down}, 304, 208, 4, 53, 304, 210, 4, 54, 131},
        {"into a wall: no turn, no step", {{7, 6}}, {Left}, 272, 208, 4, 13, 272, 208, 4, 13, 132},
        {"a nudge faces the way it moved", {{7, 7}}, {Left}, 272, 216, 1, 0, 272, 214, 2, 1, 120},
        {"nothing held before any move", {}, {}, 304, 208, 0, 0, 304, 208, 0, 0, 777},
    };
    for (const Case& c : cases) {
        OpenBoard();
        for (auto [x, y] : c.walls) g_board.terrain[x][y] = WallSingle;
        g_player.x = c.x;
        g_player.y = c.y;
        g_player.facing = c.facing;
        g_player.walkCount = c.walkCount;
        // A marker value that no facing produces, so the last row can show the sprite was left
        // untouched.
        g_player.bodySprite = 777;
        // Cleared so that the expected 140 proves the update wrote it, including in rows where the
        // player stands still.
        g_player.shadowSprite = 0;
        Press(c.buttons);
        UpdatePlayer();
        EXPECT_EQ(g_player.x, c.wantX) << c.what;
        EXPECT_EQ(g_player.y, c.wantY) << c.what;
        EXPECT_EQ(g_player.facing, c.wantFacing) << c.what;
        EXPECT_EQ(g_player.walkCount, c.wantWalk) << c.what;
        EXPECT_EQ(g_player.bodySprite, c.wantBody) << c.what;
        EXPECT_EQ(g_player.shadowSprite, 140) << c.what;
    }
}

// The tile is computed from the position at the start of the frame: 318 / 32 = 9, although the
// step ends at 320, which is column 10. Carry logic that uses the tile therefore lags the drawn
// position by one frame when a border is crossed.
TEST_F(PlayerTest, TileAndCursorAreTakenBeforeTheMove) {
    g_player.x = 318;  // the step right crosses into column 10
    g_player.y = 208;
    g_scene.frameCount = 40;
    Press({Right});
    UpdatePlayer();
    EXPECT_EQ(g_player.x, 320);
    EXPECT_EQ(g_player.tileX, 9);
    EXPECT_EQ(g_player.tileY, 6);
    EXPECT_EQ(g_player.cursorSprite, 671);
}

// ------------------------------------------------------------------ carry

class CarryTest : public PlayerTest {
protected:
    // The base SetUp must run first, because its OpenBoard fills the cells with 5 and would
    // overwrite the layout made here.
    void SetUp() override {
        PlayerTest::SetUp();
        for (int x = 0; x < 19; ++x)
            for (int y = 0; y < 13; ++y) g_board.content[x][y] = 0;
        // Carrying the 2 from (9,12) to (10,12) makes it the sum of its new
        // neighbours 1 + 1; nothing matches before.
        g_board.content[9][12] = 2;
        g_board.content[11][12] = 1;
        g_board.content[10][11] = 1;
        // 304,400 is the centre of cell (9,12): 9 * 32 + 16 and 12 * 32 + 16.
        g_player.x = 304;
        g_player.y = 400;
        // Free records hold junk from earlier occupants.
        for (Effect& e : g_effects) {
            // The pattern makes a field that is not set on creation show up as a nonzero value.
            // The drop test relies on this when it expects zeros in the lead and trail records.
            // Only kind is cleared, since that is what marks a record as free.
            std::memset(&e, 0x55, sizeof e);
            e.kind = 0;
        }
    }

    // Holds ButtonA for the pickup and walks one cell right, still holding.
    void PickUpAndWalkRight() {
        Ticks(4, {ButtonA});
        // Sixteen steps of 2 px cover one 32 px cell, from 304 to 336, the centre of column 10.
        Ticks(16, {ButtonA, Right});
        ASSERT_EQ(g_player.x, 336);
    }
};

// Follows one carry from first press to landed swap. The pickup comes on the fourth held frame,
// the release on another cell creates a lead record plus a trail, and the board itself changes
// only when the lead finishes.
TEST_F(CarryTest, HoldPickUpDropAndLandedSwapTickByTick) {
    Ticks(1, {ButtonA});
    EXPECT_EQ(g_player.holdFrames, 1);
    EXPECT_EQ(g_player.heldCode, 1);
    EXPECT_EQ(g_player.shieldColor, 1);
    EXPECT_EQ(Plays(SndShield), 1);
    Ticks(2, {ButtonA});
    EXPECT_EQ(Plays(SndPickUp), 0);
    Ticks(1, {ButtonA});
    EXPECT_EQ(g_player.holdFrames, 4);
    EXPECT_EQ(Plays(SndPickUp), 1);
    EXPECT_EQ(g_player.pickX, 9);
    EXPECT_EQ(g_player.pickY, 12);
    EXPECT_EQ(g_player.pickSprite, 680);
    Ticks(4, {ButtonA, Right});
    EXPECT_EQ(g_player.pickSprite, 681);  // holdFrames 8
    Ticks(12, {ButtonA, Right});
    EXPECT_EQ(g_player.x, 336);
    EXPECT_EQ(g_effects[1].kind, 0);

    ClearSoundRequests();
    Ticks(1, {});  // the drop
    EXPECT_EQ(Plays(SndDrop), 1);
    EXPECT_EQ(g_player.holdFrames, 0);
    EXPECT_EQ(g_player.heldCode, 0);
    const Effect& lead = g_effects[1];
    EXPECT_EQ(lead.kind, Carry);
    EXPECT_EQ(lead.param, 1);
    EXPECT_EQ(lead.age, 0);  // made at -1, advanced by the same tick's effects
    // The lead record stores cells rather than pixels: the destination is (10,12) and the source
    // (9,12).
    EXPECT_EQ(lead.x, 10);
    EXPECT_EQ(lead.y, 12);
    EXPECT_EQ(lead.dx, 9);
    EXPECT_EQ(lead.dy, 12);
    EXPECT_EQ(lead.chain, 1);
    EXPECT_EQ(lead.z, 0);
    EXPECT_EQ(lead.vz, 0);
    EXPECT_EQ(lead.life, 0);
    // Twenty trail records, pairs running from each cell toward the other.
    struct Trail {
        int slot, x, age;
    };
    // Pair i sits in slots 2 + 2i and 3 + 2i, with i as its starting age. The offsets from 288 and
    // 320 are 0, 0, 8 and 25 for i = 0, 1, 5 and 9, which fits 32 * i * i / 100 rounded down. At i
    // = 9 the two have crossed: 288 + 25 = 313 and 320 - 25 = 295.
    for (Trail t : {Trail{2, 288, 0}, Trail{3, 320, 0}, Trail{4, 288, 1}, Trail{5, 320, 1},
                    Trail{12, 296, 5}, Trail{13, 312, 5}, Trail{20, 313, 9}, Trail{21, 295, 9}}) {
        const Effect& e = g_effects[t.slot];
        EXPECT_EQ(e.kind, Carry) << t.slot;
        EXPECT_EQ(e.param, 0) << t.slot;
        EXPECT_EQ(e.x, t.x) << t.slot;
        EXPECT_EQ(e.y, 384) << t.slot;
        // One more than at creation, because the drop tick also ran the effects.
        EXPECT_EQ(e.age, t.age + 1) << t.slot;
        EXPECT_EQ(e.dx, 0) << t.slot;
        EXPECT_EQ(e.chain, 0) << t.slot;
    }
    EXPECT_EQ(g_effects[21].sprite, 700);  // the last pair shows at once
    EXPECT_EQ(g_effects[22].kind, 0);

    // Both cells must keep their old contents while the lead is in flight, through 19 further
    // ticks.
    for (int k = 1; k < 20; ++k) {
        Tick();
        ASSERT_EQ(g_board.content[9][12], 2) << k;
        ASSERT_EQ(g_board.content[10][12], 0) << k;
    }
    Tick();  // the 20th tick after the drop lands the swap
    EXPECT_EQ(g_board.content[10][12], 2);
    EXPECT_EQ(g_board.content[9][12], Vacancy);
    EXPECT_EQ(g_board.timer[10][12], 21);
    EXPECT_EQ(g_board.chain[10][12], 1);
    EXPECT_EQ(g_effects[1].kind, 0);
    // Still the single request from the drop: landing the swap does not play the sound again.
    EXPECT_EQ(Plays(SndDrop), 1);
}

// With no record for the lead there is nothing to delay the swap, so it happens inside
// UpdatePlayer with the same timer of 21. Slot 0 is still free here, which shows it is not handed
// out to effects.
TEST_F(CarryTest, FullEffectPoolSwapsAtOnce) {
    PickUpAndWalkRight();
    for (int i = 1; i < kEffectSlots; ++i) {
        g_effects[i] = Effect{};
        g_effects[i].kind = Label;
        g_effects[i].sprite = 728;
    }
    ClearSoundRequests();
    Press({});
    // Called directly instead of through Tick, so the effects do not run and the occupied records
    // must still have age 0.
    UpdatePlayer();
    EXPECT_EQ(Plays(SndDrop), 1);
    EXPECT_EQ(g_board.content[10][12], 2);
    EXPECT_EQ(g_board.content[9][12], Vacancy);
    EXPECT_EQ(g_board.timer[10][12], 21);
    for (int i = 1; i < kEffectSlots; ++i) {
        ASSERT_EQ(g_effects[i].kind, Label) << i;
        ASSERT_EQ(g_effects[i].age, 0) << i;
    }
}

TEST_F(CarryTest, FewFreeRecordsDropOnlyTheMissingTrail) {
    PickUpAndWalkRight();
    for (int i = 1; i < kEffectSlots; ++i) g_effects[i].kind = Label;
    // Five free records are enough for the lead and two trail pairs out of ten.
    for (int i : {10, 20, 30, 40, 50}) g_effects[i].kind = 0;
    Press({});
    UpdatePlayer();
    EXPECT_EQ(g_effects[10].param, 1);  // the lead takes the lowest
    EXPECT_EQ(g_effects[10].kind, Carry);
    // Then i = 0 (both records) and i = 1 (both); the rest find no room.
    const int32_t ages[] = {0, 0, 1, 1};
    const int32_t xs[] = {288, 320, 288, 320};
    for (int k = 0; k < 4; ++k) {
        const Effect& e = g_effects[20 + 10 * k];
        EXPECT_EQ(e.kind, Carry) << k;
        EXPECT_EQ(e.param, 0) << k;
        // No extra one is added as in the tick-by-tick test, because UpdateEffects has not run
        // yet.
        EXPECT_EQ(e.age, ages[k]) << k;
        EXPECT_EQ(e.x, xs[k]) << k;
    }
    EXPECT_EQ(g_board.content[9][12], 2);  // the swap waits for the lead
}

// Runs several holds in a row without clearing the sound requests or effects, so the checks at the
// end cover the whole sequence.
TEST_F(CarryTest, HoldsThatEndWithoutASwap) {
    // Released on the pickup cell.
    Ticks(6, {ButtonA});
    Ticks(1, {});
    // Released on another cell before the fourth frame.
    Ticks(3, {ButtonA, Right});
    Ticks(16, {Right});
    // A second button restarts the count: the pickup is taken afresh.
    Ticks(3, {ButtonA});
    // Three frames of ButtonA alone are one short of the pickup. Changing the held combination
    // starts again at 1 instead of reaching 4.
    Ticks(1, {ButtonA, ButtonB});
    EXPECT_EQ(g_player.holdFrames, 1);
    EXPECT_EQ(g_player.shieldColor, 1);  // code 3 changes no colour
    // Brings the new count to 3, so the release on the next tick still comes before the pickup
    // frame.
    Ticks(2, {ButtonA, ButtonB, Left});
    Ticks(1, {});
    // Stunned while holding: the next frame ends the hold.
    Ticks(4, {ButtonA});
    ASSERT_EQ(g_player.holdFrames, 4);
    // This hold began at 338, in column 10, and 16 steps left end at 306, in column 9. The release
    // below is thus on a different cell, and a drop is prevented only by the stun having ended the
    // hold.
    Ticks(16, {ButtonA, Left});
    g_player.state = Stunned;
    // Cause 5 is answered by ButtonA, which is already held, so the same frame both rescues the
    // player and resets the hold.
    g_player.stunCause = 5;
    g_player.stunTimer = 16;
    Ticks(1, {ButtonA});
    EXPECT_EQ(g_player.holdFrames, 0);
    EXPECT_EQ(g_player.state, Normal);  // rescued, but the carry is gone
    Ticks(1, {});

    EXPECT_EQ(Plays(SndDrop), 0);
    for (const Effect& e : g_effects) EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(g_board.content[9][12], 2);
    EXPECT_EQ(g_board.content[10][12], 0);
}

// ----------------------------------------------------------------- shield

TEST_F(PlayerTest, ShieldRaisesSwingsAndBlinks) {
    // The sprite changes with the number of held frames divided by 3: frames 1 and 2 give 513, 3
    // to 5 give 512, 6 to 8 give 510 and frame 9 gives 511.
    const int32_t want[] = {513, 513, 512, 512, 512, 510, 510, 510, 511};
    Press({ButtonA});
    for (int32_t s : want) {
        Tick();
        EXPECT_EQ(g_player.shieldSprite, s) << g_scene.frameCount;
    }
    EXPECT_EQ(Plays(SndShield), 1);
    // Adding a second button keeps the current colour and requests no sound.
    Ticks(1, {ButtonA, ButtonB});
    EXPECT_EQ(g_player.shieldColor, 1);
    Ticks(1, {ButtonC});
    EXPECT_EQ(g_player.shieldColor, 3);
    EXPECT_EQ(g_player.shieldSprite, 533);
    Ticks(1, {ButtonB});
    EXPECT_EQ(g_player.shieldColor, 2);
    // One request for each colour taken up: A, then C, then B. Holding a button and the A+B
    // combination add none.
    EXPECT_EQ(Plays(SndShield), 3);
}

// ------------------------------------------------------- stun, death, time

TEST_F(PlayerTest, ShotHitsPlayerBoundsBlocksAndStuns) {
    struct Case {
        const char* what;
        int32_t offX, offY, kind, shield, state, stunTimer;
        bool hit;
        int32_t wantState, wantTimer, wantCause;
    };
    // The hit box reaches 16 px either way on both axes, limits included. A shield blocks when the
    // shot kind is its colour plus 4, so kind 6 needs colour 2. The result true means the shot
    // struck something, shield or body, so a blocked shot also returns true. The first wrong
    // colour stuns for 16 frames, and another while stunned kills.
    const Case cases[] = {
        {"lower bounds inclusive", -16, -16, 5, 0, Normal, 0, true, Stunned, 16, 5},
        {"upper bounds inclusive", 16, 16, 6, 1, Normal, 0, true, Stunned, 16, 6},
        {"one right of the box", 17, 0, 5, 0, Normal, 0, false, Normal, 0, 0},
        {"one above the box", 0, -17, 5, 0, Normal, 0, false, Normal, 0, 0},
        {"matching shield blocks", 0, 0, 6, 2, Normal, 0, true, Normal, 0, 0},
        {"blocked while stunned", 0, 0, 7, 3, Stunned, 9, true, Stunned, 9, 5},
        {"second wrong colour kills", 0, 0, 6, 1, Stunned, 9, true, Dying, 0, 5},
        {"passes a dying player", 0, 0, 5, 0, Dying, 7, false, Dying, 7, 5},
    };
    for (const Case& c : cases) {
        // A fresh record per row keeps the state left by one hit out of the next.
        g_player = Player{};
        g_player.x = 304;
        g_player.y = 208;
        g_player.state = c.state;
        g_player.shieldColor = c.shield;
        g_player.stunTimer = c.stunTimer;
        // Rows that start stunned or dying get cause 5. They still expect 5 after shots of kind 6
        // and 7, so a later hit does not replace the original cause.
        g_player.stunCause = c.state == Normal ? 0 : 5;
        g_shots[3] = Shot{c.kind, Flying, 304 + c.offX, 208 + c.offY, 2, 1, 0, 1, 575};
        EXPECT_EQ(ShotHitsPlayer(3), c.hit) << c.what;
        EXPECT_EQ(g_player.state, c.wantState) << c.what;
        EXPECT_EQ(g_player.stunTimer, c.wantTimer) << c.what;
        EXPECT_EQ(g_player.stunCause, c.wantCause) << c.what;
    }
    // Even the killing hit requests no sound here. The death sound is checked where UpdatePlayer
    // ends a stun.
    EXPECT_TRUE(SoundRequests().empty());
    // An index just outside either end of the shot array must report no hit.
    EXPECT_FALSE(ShotHitsPlayer(-1));
    EXPECT_FALSE(ShotHitsPlayer(kShotSlots));
}

TEST_F(PlayerTest, StunAnsweredOnTheFirstFrame) {
    struct Case {
        const char* what;
        int32_t cause, shield;
        std::vector<Button> buttons;
        int32_t wantState, wantTimer;
        bool deathSound;
    };
    // Causes 5, 6 and 7 are answered by ButtonA, ButtonB and ButtonC. Extra buttons do no harm as
    // long as the expected one is among them. The held buttons decide, not the shield: the first
    // row is rescued from cause 6 with colour 1. A rescue still counts the timer down from 16 to
    // 15, while a wrong button sets it to 0.
    const Case cases[] = {
        {"expected button tested first", 6, 1, {ButtonA, ButtonB}, Normal, 15, false},
        {"expected button with both others", 5, 1, {ButtonA, ButtonB, ButtonC}, Normal, 15, false},
        {"expected button alone", 7, 3, {ButtonC}, Normal, 15, false},
        {"wrong button kills", 5, 2, {ButtonB}, Dying, 0, true},
        {"another wrong button kills", 7, 1, {ButtonA}, Dying, 0, true},
        {"no button waits", 6, 0, {Left}, Stunned, 15, false},
    };
    for (const Case& c : cases) {
        // Cleared per row so that the count of death sounds below belongs to this row alone.
        ClearSoundRequests();
        g_player.x = 304;
        g_player.y = 208;
        g_player.state = Stunned;
        g_player.stunCause = c.cause;
        g_player.stunTimer = 16;
        g_player.shieldColor = c.shield;
        g_game.timeLeft = 500;
        Press(c.buttons);
        UpdatePlayer();
        EXPECT_EQ(g_player.state, c.wantState) << c.what;
        EXPECT_EQ(g_player.stunTimer, c.wantTimer) << c.what;
        // The same sprite is expected whether the frame ends in rescue, death or waiting.
        EXPECT_EQ(g_player.bodySprite, 142) << c.what;
        EXPECT_EQ(Plays(SndPlayerDies), c.deathSound ? 1 : 0) << c.what;
        // A stunned frame neither walks nor spends time.
        EXPECT_EQ(g_player.x, 304) << c.what;
        EXPECT_EQ(g_game.timeLeft, 500) << c.what;
    }
}

// No button is held, since SetUp cleared them, so the timer runs from 16 down. After 15 updates it
// stands at 1 and the player is still stunned; the next one brings it to 0 and kills.
TEST_F(PlayerTest, UnansweredStunKillsOnTheSixteenthUpdate) {
    g_player.x = 304;
    g_player.y = 208;
    g_shots[1] = Shot{5, Flying, 304, 208, 2, 1, 0, 1, 575};
    ASSERT_TRUE(ShotHitsPlayer(1));
    for (int k = 1; k <= 15; ++k) {
        Tick();
        ASSERT_EQ(g_player.state, Stunned) << k;
        ASSERT_EQ(g_player.stunTimer, 16 - k) << k;
    }
    EXPECT_EQ(Plays(SndPlayerDies), 0);
    Tick();
    EXPECT_EQ(g_player.state, Dying);
    EXPECT_EQ(g_player.stunTimer, 0);
    EXPECT_EQ(Plays(SndPlayerDies), 1);
}

// While dying, stunTimer counts up as the animation clock, and the sprite is 141 plus a quarter of
// it. Update 51 shows 141 + 12 = 153.
TEST_F(PlayerTest, DeathAnimationEndsInTheFailedScene) {
    g_player.state = Dying;
    g_player.stunTimer = 0;
    for (int k = 1; k <= 51; ++k) {
        UpdatePlayer();
        ASSERT_EQ(g_player.bodySprite, 141 + k / 4) << k;
        ASSERT_EQ(g_scene.scene, Play) << k;
    }
    // A nonzero count, so the check below proves that entering the Failed scene restarts it.
    g_scene.frameCount = 77;
    UpdatePlayer();
    // The 52nd update changes the scene and leaves the sprite at 153, although 52 / 4 = 13 would
    // give 154.
    EXPECT_EQ(g_player.bodySprite, 153);
    EXPECT_EQ(g_scene.scene, Failed);
    EXPECT_EQ(g_scene.frameCount, 0);
}

TEST_F(PlayerTest, RunningOutOfTimeStillWalksThatFrame) {
    g_player.x = 304;
    g_player.y = 208;
    g_player.stunTimer = 11;  // left by an earlier rescue
    g_game.timeLeft = 1;
    Ticks(1, {Left});
    // Reaching zero does not kill by itself. Death comes on the next walking frame, which finds no
    // time left.
    EXPECT_EQ(g_game.timeLeft, 0);
    EXPECT_EQ(g_player.state, Normal);
    Ticks(1, {Left});
    EXPECT_EQ(g_game.timeLeft, 0);
    EXPECT_EQ(g_player.state, Dying);
    EXPECT_EQ(g_player.x, 300);  // the killing frame still moved
    // Death by the clock leaves stunTimer as it was, unlike death from a stun, which sets it to 0,
    // and it requests no death sound.
    EXPECT_EQ(g_player.stunTimer, 11);
    EXPECT_EQ(Plays(SndPlayerDies), 0);
    Ticks(1, {Left});
    EXPECT_EQ(g_player.stunTimer, 12);  // the animation starts further along
    // 141 + 12 / 4 = 144, so the animation skips its first sprites and ends sooner.
    EXPECT_EQ(g_player.bodySprite, 144);
    EXPECT_EQ(g_player.x, 300);
}

}  // namespace
