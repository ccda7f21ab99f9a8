/*
 * Steps the effect slots through UpdateEffects and checks what each kind of record does to itself
 * and to the world around it. A test takes its world from FreshWorld, writes a record straight
 * into g_effects or calls a spawner, sets up the player, board or scene it needs, and then counts
 * updates. Results are read back from the same globals: slots, score, time, board cells, scene,
 * played sounds and slept time. Since that state is shared, a case that must not see earlier
 * leftovers has to call FreshWorld again before it places anything.
 */
#include <gtest/gtest.h>

#include "actors/actors.h"
#include "board/board.h"
#include "test_support.h"

namespace {
// Returns 0 when no slot holds the kind. That is unambiguous because AllocEffect does not hand out
// slot 0, and callers can test the result as a condition.
int FirstOf(int kind) {
    for (int i = 1; i < kEffectSlots; ++i)
        if (g_effects[i].kind == kind) return i;
    return 0;
}
}  // namespace

TEST(Effects, AllocationSkipsSlotZeroAndFailsWhenFull) {
    FreshWorld();
    EXPECT_EQ(AllocEffect(), 1);
    for (int i = 1; i < kEffectSlots; ++i) g_effects[i].kind = Label;
    EXPECT_EQ(AllocEffect(), 0);
    // Kind 0 marks a slot as free, so the one gap among the full slots is what the next call must
    // find.
    g_effects[57].kind = 0;
    EXPECT_EQ(AllocEffect(), 57);
}

TEST(Effects, ScoreDigitsStandRightToLeftAndSkipMissingSlots) {
    FreshWorld();
    // The units digit stands at the given x and each further digit 8 pixels to its left, with
    // sprite 10 plus the digit: 5 is sprite 15 at 100, 6 is 16 at 92, 7 is 17 at 84.
    SpawnScoreDigits(765, 100, 50);
    ASSERT_EQ(CountEffects(ScoreDigit), 3);
    EXPECT_EQ(g_effects[1].sprite, 15);
    EXPECT_EQ(g_effects[1].x, 100);
    EXPECT_EQ(g_effects[2].sprite, 16);
    EXPECT_EQ(g_effects[2].x, 92);
    EXPECT_EQ(g_effects[3].sprite, 17);
    EXPECT_EQ(g_effects[3].x, 84);
    // A score of 0 spawns no digit at all, so the count stays at the three from before.
    SpawnScoreDigits(0, 0, 0);
    EXPECT_EQ(CountEffects(ScoreDigit), 3);

    // Only one free slot: the units digit takes it, the others are skipped.
    FreshWorld();
    for (int i = 2; i < kEffectSlots; ++i) g_effects[i].kind = Label;
    SpawnScoreDigits(20, 60, 10);
    EXPECT_EQ(g_effects[1].sprite, 10);
    EXPECT_EQ(g_effects[1].x, 60);
}

TEST(Effects, DebrisRisesFallsAndBouncesWithHalfItsSpeed) {
    FreshWorld();
    const int slot = AllocEffect();
    g_effects[slot] = Effect{};
    g_effects[slot].kind = Debris;
    // Each update adds vz to z and then lowers vz by one, so the height climbs by 8, 7, 6 and so
    // on to 36 and falls the same way.
    g_effects[slot].vz = 8;
    int32_t top = 0;
    std::vector<int32_t> heights;
    for (int i = 0; i < 17; ++i) {
        UpdateEffects();
        heights.push_back(g_effects[slot].z);
        top = std::max(top, g_effects[slot].z);
    }
    EXPECT_EQ(top, 36);
    // 8+7+...+1+0 = 36, then down: 36,35,33,...; the 17th update goes below 0.
    EXPECT_EQ(heights[15], 8);
    // The 17th update adds -8 to a height of 8 and lands on exactly 0. That does not count as
    // sinking, so vz simply goes on to -9 and the bounce comes one update later.
    EXPECT_EQ(heights[16], 0);
    EXPECT_EQ(g_effects[slot].vz, -9);
    UpdateEffects();  // would sink to -9: bounces with half of -10
    EXPECT_EQ(g_effects[slot].z, 0);
    EXPECT_EQ(g_effects[slot].vz, 5);
    // Nine updates after the 18 above make 27; the debris is still there, and the next one frees
    // it.
    for (int i = 18; i < 27; ++i) UpdateEffects();
    EXPECT_EQ(g_effects[slot].kind, Debris);
    UpdateEffects();
    EXPECT_EQ(g_effects[slot].kind, 0) << "gone on its 28th update";
}

TEST(Effects, ItemPickupRewardsAndLabels) {
    struct Case {
        int32_t param;
        int32_t score, lives, timeLeft, sound, label;
    };
    const Case cases[] = {
        {ItemStar, 20, 3, 100, SndScoreItem, 0},
        {ItemMoon, 200, 3, 100, SndScoreItem, 0},
        {ItemHeart, 0, 4, 100, SndBonusItem, 728},
        {ItemClock, 0, 3, 1600, SndBonusItem, 729},
    };
    for (const Case& c : cases) {
        FreshWorld();
        g_game.lives = 3;
        g_game.timeLeft = 100;
        // Above zero, so the clock pays its large bonus: 100 + 1500 = 1600.
        g_game.timeBonusLeft = 10;
        g_player.x = 200;
        g_player.y = 100;
        // Slot 5 leaves lower slots free for the label or the score digits, of which 200 needs
        // three. In slot 1, the freed place could be taken at once and its kind would not read 0.
        Effect& item = g_effects[5];
        item = Effect{};
        item.kind = Item;
        item.param = c.param;
        // 16 to the left is the middle of the pickup window, which runs from 24 to 8 left of the
        // player.
        item.x = g_player.x - 16;
        item.y = g_player.y;
        UpdateEffects();
        EXPECT_EQ(item.kind, 0) << c.param;
        EXPECT_EQ(g_game.score, c.score) << c.param;
        EXPECT_EQ(g_game.lives, c.lives) << c.param;
        EXPECT_EQ(g_game.timeLeft, c.timeLeft) << c.param;
        EXPECT_EQ(PlayedSlots(), std::vector<int>{c.sound}) << c.param;
        const int label = FirstOf(Label);
        EXPECT_EQ(label ? g_effects[label].sprite : 0, c.label) << c.param;
    }
}

TEST(Effects, ItemIsTakenOnlyInsideItsWindowAndNeverByTheDying) {
    struct Case {
        int32_t dx, dy;
        bool taken;
    };
    // The item is taken when player.x - 24 <= x <= player.x - 8 and
    // player.y - 16 <= y <= player.y + 16.
    const Case cases[] = {
        {-24, 0, true}, {-8, 16, true}, {-25, 0, false}, {-7, 0, false}, {-16, -17, false}};
    for (const Case& c : cases) {
        FreshWorld();
        g_player.x = 300;
        g_player.y = 300;
        g_effects[1] = Effect{};
        g_effects[1].kind = Item;
        g_effects[1].x = 300 + c.dx;
        g_effects[1].y = 300 + c.dy;
        UpdateEffects();
        // A taken star pays 20 (its freed slot may at once hold a digit).
        EXPECT_EQ(g_game.score == 20, c.taken) << c.dx << "," << c.dy;
        EXPECT_EQ(CountEffects(Item) == 0, c.taken) << c.dx << "," << c.dy;
    }
    FreshWorld();
    g_player.state = Dying;
    g_player.x = 300;
    g_player.y = 300;
    g_effects[1] = Effect{};
    g_effects[1].kind = Item;
    g_effects[1].x = 284;
    g_effects[1].y = 300;
    UpdateEffects();
    EXPECT_EQ(g_effects[1].kind, Item);
    // The item lies in the middle of the window, and its age of 1 shows that it was updated and
    // passed over, not skipped.
    EXPECT_EQ(g_effects[1].age, 1);
}

TEST(Effects, ItemBobsBlinksAndExpiresYetIsTakenOnItsLastUpdate) {
    FreshWorld();
    g_player.x = 1000;  // far away
    Effect& item = g_effects[1];
    item = Effect{};
    item.kind = Item;
    item.param = ItemStar;
    // Both start beyond the possible range, so the first update replaces them.
    int32_t low = 99, high = -99;
    for (int i = 0; i < 1000; ++i) {
        UpdateEffects();
        low = std::min(low, item.z);
        high = std::max(high, item.z);
        ASSERT_NE(item.sprite, 0);
    }
    // 10 + trunc(10 sin): one bob about every 90 frames between 0 and 20.
    EXPECT_GE(low, 0);
    EXPECT_LE(low, 1);
    EXPECT_GE(high, 19);
    EXPECT_LE(high, 20);
    UpdateEffects();  // 1001: odd, still shown
    EXPECT_NE(item.sprite, 0);
    UpdateEffects();  // 1002: blinks off
    EXPECT_EQ(item.sprite, 0);
    // Jumps ahead 198 updates to the end of the item's life, then puts the player where the item
    // lies inside the pickup window.
    item.age = 1200;
    g_player.x = item.x + 16;
    g_player.y = item.y;
    UpdateEffects();  // reaches 1201 and is collected in the same update
    EXPECT_EQ(CountEffects(Item), 0);
    EXPECT_EQ(g_game.score, 20);
}

TEST(Effects, ClockGivesBigBonusElevenTimesThenSmall) {
    FreshWorld();
    // From 10, clocks 1 to 11 pay 1500 each, the eleventh with the count already at its end;
    // clocks 12 and 13 pay 100.
    g_game.timeBonusLeft = 10;
    g_player.x = 100;
    g_player.y = 100;
    int32_t gained = 0;
    for (int n = 0; n < 13; ++n) {
        const int32_t before = g_game.timeLeft;
        g_effects[1] = Effect{};
        g_effects[1].kind = Item;
        g_effects[1].param = ItemClock;
        g_effects[1].x = 84;
        g_effects[1].y = 100;
        UpdateEffects();
        // timeLeft is not reset between rounds, so each gain is taken as a difference.
        gained = g_game.timeLeft - before;
        EXPECT_EQ(gained, n < 11 ? 1500 : 100) << "clock " << n + 1;
        for (auto& e : g_effects)
            if (e.kind == Label) e.kind = 0;
    }
}

TEST(Effects, CarryLeadSwapsOnItsTwentyFirstUpdateThenMatches) {
    FreshWorld();
    OpenBoard();
    g_board.content[2][2] = 3;
    g_board.content[6][6] = 1;
    g_board.content[7][5] = 2;  // 3 dropped at (7,6) sits between 1 ... and 2 above
    g_board.content[8][6] = 0;
    Effect& lead = g_effects[1];
    lead = Effect{};
    lead.kind = Carry;
    lead.param = 1;
    // From -1, the 21st update brings the age to 20, and that is when the swap happens. Here x and
    // y name the target cell (7,6), and dx and dy the source cell (2,2).
    lead.age = -1;
    lead.x = 7;
    lead.y = 6;
    lead.dx = 2;
    lead.dy = 2;
    lead.chain = 1;
    for (int i = 0; i < 20; ++i) UpdateEffects();
    EXPECT_EQ(lead.kind, Carry);
    // The target stays empty for the whole flight; the 3 from the source appears there only with
    // the swap.
    EXPECT_EQ(g_board.content[7][6], 0);
    UpdateEffects();
    EXPECT_EQ(lead.kind, 0);
    EXPECT_EQ(g_board.content[7][6], 3);
    EXPECT_EQ(g_board.content[2][2], Vacancy);
    EXPECT_EQ(g_board.timer[7][6], 21) << "MarkMatches ran after the swap";
    EXPECT_EQ(g_board.chain[7][6], 1);
}

TEST(Effects, TrailRecordShowsFromItsTenthAgeAndLeavesAtTwenty) {
    FreshWorld();
    Effect& t = g_effects[1];
    t = Effect{};
    t.kind = Carry;
    // The age after update u is 3 + u: 10 on update 7 gives sprite 700, 19 on update 16 gives 709,
    // and 20 on update 17 frees the slot. param stays 0, unlike the lead's 1.
    t.age = 3;  // delay 3: visible from update 7 to 16, freed on update 17
    for (int u = 1; u <= 17; ++u) {
        UpdateEffects();
        if (u < 7) {
            EXPECT_EQ(t.sprite, 0) << u;
        }
        if (u >= 7 && u <= 16) {
            EXPECT_EQ(t.sprite, 690 + 3 + u) << u;
        }
    }
    EXPECT_EQ(t.kind, 0);
}

TEST(Effects, ClearWaitSleepsEachFrameAndWaitsForTheDying) {
    FreshWorld();
    g_scene.scene = Play;
    g_effects[1] = Effect{};
    g_effects[1].kind = ClearWait;
    g_player.state = Dying;
    // 80 updates are more than the 51 a living player needs, so it is the dying state that holds
    // the scene. The wait still sleeps 30 ms on each, 2400 in all.
    for (int i = 0; i < 80; ++i) UpdateEffects();
    EXPECT_EQ(g_scene.scene, Play);
    EXPECT_EQ(SleptMs(), 80 * 30);
    g_player.state = Normal;
    // The wait is already over, so the first update after the player recovers ends the scene.
    UpdateEffects();
    EXPECT_EQ(g_scene.scene, Clear);
    EXPECT_EQ(g_effects[1].kind, 0);

    FreshWorld();
    g_scene.scene = Play;
    g_effects[1] = Effect{};
    g_effects[1].kind = ClearWait;
    for (int i = 0; i < 50; ++i) UpdateEffects();
    EXPECT_EQ(g_scene.scene, Play);
    UpdateEffects();
    EXPECT_EQ(g_scene.scene, Clear) << "ends on its 51st update";
}
