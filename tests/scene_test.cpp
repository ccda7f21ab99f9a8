/*
 * Drives the game's scenes one GameTick at a time and checks on which tick each change happens and
 * what it leaves in the global game, scene, board and player state. A test either starts from the
 * boot or jumps into a scene with InPlay and Enter, plants the values it needs in the globals, and
 * counts ticks until a step or scene is reached. Buttons come from a script that advances with the
 * ticks, so it must be set before the ticks it is meant for. Because the state is global, the
 * fixture renews the world and the script before each test. The SetupRound tests at the end call
 * that function directly, with no scene running.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "board/board.h"
#include "game/game.h"
#include "headless/input_headless.h"
#include "input/buttons.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The bit of one button, to be joined with | for several: button 3 gives 8. The number must be
// below 16 to fit.
constexpr uint16_t Mask(int b) { return static_cast<uint16_t>(1u << b); }

// Every test runs in a scratch working directory (the high-score file).
class Scenes : public testing::Test {
protected:
    void SetUp() override {
        FreshWorld(3);
        scratch_.emplace("scene");
        SetInputScript({});
    }
    // The script is dropped while script_ still exists, and the directory goes last.
    void TearDown() override {
        SetInputScript({});
        scratch_.reset();
    }
    // The steps are kept in the fixture, so they outlive the call for as long as the test runs. A
    // new call replaces what was left of the old script.
    void Hold(std::vector<ScriptStep> steps) {
        script_ = std::move(steps);
        SetInputScript(script_);
    }
    // Ticks until pred holds; returns how many ticks it took (or -1).
    template <typename Pred>
    static int TicksUntil(Pred pred, int limit = 100000) {
        // The tick comes before the question, so the smallest answer is 1 even if pred held
        // beforehand. The limit keeps a scene that is never reached from hanging the test, and its
        // -1 fails the exact counts.
        for (int n = 1; n <= limit; ++n) {
            GameTick();
            if (pred()) return n;
        }
        return -1;
    }
    // A game in play on a generated board, as after the title's reveal.
    static void InPlay(int32_t round = 1) {
        // The round has to be set first, because SetupRound derives the difficulty from it.
        g_game.round = round;
        g_game.lives = 3;
        GenerateBoard();
        SetupRound();
        Enter(Play);
    }
    // A scene entered as from inside a tick: its first tick sees frameCount 1.
    static void Enter(int32_t scene) {
        SetScene(scene);
        // Set after SetScene, so that this value stands whatever the call leaves there.
        g_scene.frameCount = 1;
    }
    std::optional<ScratchDirectory> scratch_;
    std::vector<ScriptStep> script_;
};

}  // namespace

TEST_F(Scenes, BootLoadsTheHighScoreAndEntersTheTitleInOneTick) {
    std::ofstream("high_score.txt") << "880";
    GameTick();
    EXPECT_EQ(g_scene.scene, Title);
    EXPECT_EQ(g_scene.frameCount, 1) << "the first tick of a scene sees frameCount 1";
    EXPECT_EQ(g_game.round, 1);
    EXPECT_EQ(g_game.highScore, 880);
}

TEST_F(Scenes, StartCountsFromTheTitlesFiftyFirstTick) {
    Hold({{100000, Mask(Start)}});
    GameTick();  // boot
    // Start is held all along but ignored for 50 ticks, so it acts on the 51st after the boot.
    const int n = TicksUntil([] { return g_scene.step == 1; });
    EXPECT_EQ(n, 51);
    EXPECT_EQ(g_game.lives, 3);
    EXPECT_EQ(g_game.score, 0);
    EXPECT_EQ(g_board.width, 19);
    // The reveal takes 1 to 4 ticks, then play begins with the tune.
    ClearSoundRequests();
    const int reveal = TicksUntil([] { return g_scene.scene == Play; });
    EXPECT_GE(reveal, 1);
    EXPECT_LE(reveal, 4);
    EXPECT_EQ(PlayedSlots(), std::vector<int>{SndMainTune});
}

TEST_F(Scenes, RoundSelectorRepeatsEveryTenTicksWithinOneToNinetyNine) {
    // One idle tick for the boot, 25 with Up, 5 released, then one with both buttons. From round
    // 1, three moves give 4, and the last tick adds one more.
    Hold({{1, 0}, {25, Mask(Up)}, {5, 0}, {1, Mask(Up) | Mask(Down)}});
    GameTick();
    for (int i = 0; i < 25; ++i) GameTick();
    EXPECT_EQ(g_game.round, 4) << "moves at once, then on ticks 11 and 21";
    for (int i = 0; i < 6; ++i) GameTick();
    EXPECT_EQ(g_game.round, 5) << "Up wins over Down";

    // A second boot within the same test, hence 301 ticks: one for the boot and 300 with Down held
    // at the lower limit.
    FreshWorld();
    Hold({{1, 0}, {300, Mask(Down)}});
    for (int i = 0; i < 301; ++i) GameTick();
    EXPECT_EQ(g_game.round, 1);
    g_game.round = 99;
    // With no delay pending, Up is acted on at once and meets the upper limit.
    g_scene.auxCounter = 0;
    Hold({{25, Mask(Up)}});
    for (int i = 0; i < 25; ++i) GameTick();
    EXPECT_EQ(g_game.round, 99);
    EXPECT_GT(g_scene.auxCounter, 0) << "the delay restarts even at the limit";
}

TEST_F(Scenes, LostLifeWipesCoversFortyTicksShowsNinetyOneAndRevealsInOne) {
    InPlay();
    // If the board counted as cleared, losing the life would advance the round and build another
    // board, as the next test shows.
    g_board.content[4][0] = 3;  // make sure a block remains
    // A full copy, taken before the wipe. Just values 1 to 9 are compared with it later, since the
    // free floor is strewn anew.
    const Board before = g_board;
    Enter(Failed);
    EXPECT_EQ(TicksUntil([] { return g_scene.step == 1; }), 40);
    EXPECT_EQ(TicksUntil([] { return g_scene.step == 2; }), 91);
    EXPECT_EQ(g_game.lives, 2);
    for (int x = 0; x < 19; ++x)
        for (int y = 0; y < 13; ++y)
            if (before.content[x][y] >= 1 && before.content[x][y] <= 9) {
                ASSERT_EQ(g_board.content[x][y], before.content[x][y]) << "same board, blocks kept";
            }
    EXPECT_EQ(TicksUntil([] { return g_scene.scene == Play; }), 1);
}

TEST_F(Scenes, LostLifeOnAClearedBoardAdvancesTheRoundWithoutBonus) {
    InPlay(7);
    // No blocks are left, so the round goes from 7 to 8, but the score stays at 500 because the
    // bonus belongs to the Clear scene.
    for (auto& col : g_board.content)
        for (auto& c : col) c = 0;
    g_game.score = 500;
    Enter(Failed);
    TicksUntil([] { return g_scene.step == 2; });
    EXPECT_EQ(g_game.round, 8);
    EXPECT_EQ(g_game.score, 500);
    EXPECT_EQ(g_game.lives, 2);
}

TEST_F(Scenes, GameOverSavesOnlyABetterScoreAndReturnsToTheTitle) {
    InPlay();
    // The last life, so the Failed scene goes on to step 3, the game-over screen, by which time
    // the score has been saved.
    g_game.lives = 1;
    g_game.score = 4200;
    g_game.highScore = 1000;
    Enter(Failed);
    TicksUntil([] { return g_scene.step == 3; });
    EXPECT_EQ(g_game.highScore, 4200);
    std::ifstream in("high_score.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "4200");
    const auto requests = SoundRequests();
    // Guards the size() - 2 below, which would wrap around on a shorter list. The main tune must
    // stop before the game-over tune starts.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_FALSE(requests[requests.size() - 2].play);
    EXPECT_EQ(requests[requests.size() - 2].slot, SndMainTune);
    EXPECT_TRUE(requests.back().play);
    EXPECT_EQ(requests.back().slot, SndGameOverTune);
    // Without Start the screen gives way by itself on its 501st tick.
    EXPECT_EQ(TicksUntil([] { return g_scene.scene == Title; }), 501);
    EXPECT_EQ(g_game.round, 1);
}

TEST_F(Scenes, EqualScoreIsNotSavedAndStartLeavesAfterFiftyTicks) {
    // The extra word marks the file: saving 777 again would leave the same number but lose " old".
    std::ofstream("high_score.txt") << "777 old";
    InPlay();
    g_game.lives = 1;
    g_game.score = 777;
    g_game.highScore = 777;
    Enter(Failed);
    TicksUntil([] { return g_scene.step == 3; });
    // Set once the game-over screen is up, so the 51 ticks count from there: 50 ignored, then one
    // that acts.
    Hold({{100000, Mask(Start)}});
    EXPECT_EQ(TicksUntil([] { return g_scene.scene == Title; }), 51);
    std::ifstream in("high_score.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "777 old");
    // Start still held: the title ignores it for 50 ticks, then starts.
    EXPECT_EQ(TicksUntil([] { return g_scene.step == 1; }), 51);
}

TEST_F(Scenes, ClearAddsTheBonusAndRoundNinetyNineRepeats) {
    InPlay(99);
    // From 10 to 1010 is a bonus of 1000 for round 99. The enemy cap of 200 shows that the
    // repeated round was set up again.
    g_game.score = 10;
    Enter(Clear);
    EXPECT_EQ(TicksUntil([] { return g_scene.step == 1; }), 40);
    EXPECT_EQ(TicksUntil([] { return g_scene.step == 2; }), 91);
    EXPECT_EQ(g_game.round, 99);
    EXPECT_EQ(g_game.score, 1010);
    EXPECT_EQ(g_game.enemyCap, 200);
    EXPECT_EQ(TicksUntil([] { return g_scene.scene == Play; }), 1);

    InPlay(4);
    Enter(Clear);
    TicksUntil([] { return g_scene.step == 2; });
    EXPECT_EQ(g_game.round, 5);
}

TEST_F(Scenes, BannerCountsTheFirstTicksOfPlay) {
    InPlay();
    for (int i = 0; i < 120; ++i) GameTick();
    EXPECT_EQ(g_scene.auxCounter, 120);
}

TEST(SetupRound, DifficultyFloorAndReset) {
    struct Case {
        int32_t round, spacing, cap, floor;
    };
    // The cap is 5 + 3 * (round - 1), held at 200: round 65 gives 197, and rounds 66 and 99 both
    // give 200. The spacing falls by 2 a round from 24 to 8 in round 9, then is 16 in the later
    // rounds listed.
    const Case cases[] = {{1, 24, 5, 61},    {2, 22, 8, 71},    {3, 20, 11, 63},  {4, 18, 14, 64},
                          {5, 16, 17, 62},   {9, 8, 29, 64},    {10, 16, 32, 62}, {20, 16, 62, 62},
                          {65, 16, 197, 62}, {66, 16, 200, 61}, {99, 16, 200, 64}};
    for (const Case& c : cases) {
        FreshWorld();
        g_game.round = c.round;
        GenerateBoard();
        // Leftovers planted before the call, to tell what SetupRound resets from what it leaves
        // alone.
        g_player.state = Dying;
        g_player.shieldSprite = 531;
        g_enemies[7].species = 3;
        g_enemies[7].dir = 2;
        g_shots[0].kind = 5;
        g_effects[99].kind = Label;
        SetupRound();
        EXPECT_EQ(g_game.shotSpacing, c.spacing) << c.round;
        EXPECT_EQ(g_game.enemyCap, c.cap) << c.round;
        EXPECT_EQ(g_game.floorSprite, c.floor) << c.round;
        EXPECT_EQ(g_game.timeLeft, 20000);
        EXPECT_EQ(g_game.timeBonusLeft, 10);
        EXPECT_EQ(g_player.x, 304);
        EXPECT_EQ(g_player.y, 400);
        EXPECT_EQ(g_player.state, Normal);
        EXPECT_EQ(g_player.bodySprite, 130);
        EXPECT_EQ(g_player.shieldSprite, 531) << "kept";
        EXPECT_EQ(g_enemies[7].species, 0);
        EXPECT_EQ(g_enemies[7].dir, 2) << "only the first field is freed";
        EXPECT_EQ(g_shots[0].kind, 0);
        EXPECT_EQ(g_effects[99].kind, 0);
    }
}

TEST(SetupRound, ReseedsFreeFloorButKeepsBlocks) {
    FreshWorld(11);
    OpenBoard();
    g_game.round = 3;
    // One cell of each kind: a mark to be strewn over, a block with a running timer and chain, and
    // a wall with nothing on it.
    g_board.content[0][0] = ClearMark;
    g_board.content[5][5] = 4;
    g_board.timer[5][5] = 50;
    g_board.chain[5][5] = 2;
    g_board.terrain[9][9] = WallSingle;
    g_board.content[9][9] = 0;
    SetupRound();
    EXPECT_EQ(g_board.content[5][5], 4);
    EXPECT_EQ(g_board.timer[5][5], 0);
    EXPECT_EQ(g_board.chain[5][5], 0);
    EXPECT_NE(g_board.content[0][0], ClearMark);
    EXPECT_EQ(g_board.content[9][9], 0) << "walls are not strewn";
    // The 19 x 13 board has 247 cells, less the block and the wall. About 30 of each kind are
    // expected, so a bound of 10 leaves ample room for chance.
    int vac = 0, caps = 0;
    for (int x = 0; x < 19; ++x)
        for (int y = 0; y < 13; ++y) {
            vac += g_board.content[x][y] == Vacancy;
            caps += g_board.content[x][y] == Capsule;
        }
    // 245 free floor cells, each 1/8 a vacancy and 1/8 a capsule.
    EXPECT_GT(vac, 10);
    EXPECT_GT(caps, 10);
    EXPECT_EQ(g_game.round, 3) << "a block was left, so the round stays";
}
