// Whole flows through GameTick with scripted buttons, as a player plays them.
#include <gtest/gtest.h>

#include "actors/actors.h"
#include "board/board.h"
#include "game/game.h"
#include "headless/input_headless.h"
#include "input/buttons.h"
#include "test_support.h"

namespace {

constexpr uint16_t Mask(int b) { return static_cast<uint16_t>(1u << b); }

class Flow : public testing::Test {
protected:
    void SetUp() override {
        FreshWorld(9);
        g_game.round = 1;
        g_game.lives = 3;
        OpenBoard();
        g_board.content[0][0] = 5;  // a block far away keeps the round going
        SetupRound();
        // No vacancies or capsules from the reseeding: a plain floor.
        for (int x = 0; x < 19; ++x)
            for (int y = 0; y < 13; ++y)
                if (g_board.content[x][y] >= 10) g_board.content[x][y] = 0;
        SetScene(Play);
        g_scene.frameCount = 1;
        ClearSoundRequests();
    }
    void TearDown() override { SetInputScript({}); }
    void Run(std::vector<ScriptStep> steps) {
        script_ = std::move(steps);
        SetInputScript(script_);
        for (int64_t i = 0, n = ScriptLength(script_); i < n; ++i) GameTick();
    }
    ScratchDirectory scratch_{"flow"};
    std::vector<ScriptStep> script_;
};

}  // namespace

TEST_F(Flow, CarryASwapIntoAVanishAndAChain) {
    // The player stands on (9,12) holding a 3; two cells left, a 1 and a 2
    // wait for it. Dropped at (7,12) it equals 1 + 2 and vanishes; the 1 it
    // strikes drops to 0 and goes too, one chain deeper.
    g_board.content[9][12] = 3;
    g_board.content[6][12] = 1;
    g_board.content[7][11] = 2;
    // Pick up (sound 13 on the 4th frame), walk 64 px left holding A.
    Run({{4, Mask(ButtonA)}, {32, Mask(ButtonA) | Mask(Left)}});
    EXPECT_GT(Plays(SndPickUp), 0);
    EXPECT_EQ(g_player.x, 304 - 64);
    EXPECT_EQ(g_player.pickX, 9);
    EXPECT_EQ(g_player.holdFrames, 36);
    ClearSoundRequests();
    Run({{1, 0}});  // let go on (7,12): the carry starts
    EXPECT_GT(Plays(SndDrop), 0);
    EXPECT_EQ(CountEffects(Carry), 21);
    EXPECT_EQ(g_board.content[9][12], 3) << "not swapped yet";
    Run({{19, 0}});
    EXPECT_EQ(g_board.content[7][12], 0);
    Run({{1, 0}});  // 20 frames after the drop the carry lands
    EXPECT_EQ(g_board.content[7][12], 3);
    EXPECT_EQ(g_board.content[9][12], Vacancy);
    EXPECT_EQ(g_board.timer[7][12], 20) << "marked, and the cell timers ran in the same tick";
    ClearSoundRequests();
    Run({{19, 0}});
    EXPECT_EQ(g_board.content[7][12], 0);
    EXPECT_GT(Plays(SndVanish), 0);
    EXPECT_EQ(g_game.score, 10);
    EXPECT_EQ(g_board.timer[6][12], 120);
    EXPECT_EQ(g_board.timer[7][11], 120);
    Run({{20, 0}});
    EXPECT_EQ(g_board.content[6][12], 0) << "the struck 1 is destroyed";
    EXPECT_EQ(g_board.content[7][11], 1) << "the struck 2 loses a point";
    EXPECT_EQ(g_game.score, 10 + 20 + 0);
}

TEST_F(Flow, EmptyingTheBoardClearsTheRound) {
    g_board.content[0][0] = 0;
    g_board.content[3][3] = 1;
    g_board.content[4][3] = 1;  // 1 next to 1: both vanish at the first match
    MarkMatches(1);
    Run({{20, 0}});
    EXPECT_EQ(g_board.content[0][0], ClearMark);
    EXPECT_EQ(CountEffects(ClearWait), 1);
    Run({{50, 0}});
    EXPECT_EQ(g_scene.scene, Play);
    Run({{1, 0}});
    EXPECT_EQ(g_scene.scene, Clear);
    EXPECT_EQ(SleptMs(), 51 * 30);
    const int32_t score = g_game.score;
    Run({{40 + 91, 0}});
    EXPECT_EQ(g_game.round, 2);
    EXPECT_EQ(g_game.score, score + 1000);
    Run({{1, 0}});
    EXPECT_EQ(g_scene.scene, Play);
}

TEST_F(Flow, TimeRunsOutThenLivesThenGameOverThenTitle) {
    g_game.timeLeft = 1;
    Run({{1, 0}});
    EXPECT_EQ(g_game.timeLeft, 0);
    EXPECT_EQ(g_player.state, Normal);
    Run({{1, 0}});
    EXPECT_EQ(g_player.state, Dying);
    Run({{51, 0}});
    EXPECT_EQ(g_scene.scene, Play);
    Run({{1, 0}});
    EXPECT_EQ(g_scene.scene, Failed) << "the 52nd dying frame ends the play";
    Run({{40 + 91, 0}});
    EXPECT_EQ(g_game.lives, 2);
    EXPECT_EQ(g_game.timeLeft, 20000);
    Run({{1, 0}});
    EXPECT_EQ(g_scene.scene, Play);

    g_game.lives = 1;
    g_game.score = 70;
    g_player.state = Dying;
    ClearSoundRequests();
    Run({{52 + 40 + 91, 0}});
    EXPECT_EQ(g_scene.step, 3);
    EXPECT_EQ(g_game.highScore, 70);
    EXPECT_GT(Plays(SndGameOverTune), 0);
    Run({{50, Mask(Start)}, {1, Mask(Start)}});
    EXPECT_EQ(g_scene.scene, Title);
}

TEST_F(Flow, TouchingAnEnemyBlowsUpItAndItsNeighbours) {
    // Two standing enemies beside each other, the player walks into the first.
    for (int i : {1, 2}) {
        Enemy& e = g_enemies[i];
        e.species = 2;
        e.state = Standing;
        e.counter = 1000;  // stays put
        e.y = 400;
        e.speed = 1;
    }
    g_enemies[1].x = 304 - 48;
    g_enemies[2].x = 304 - 48 - 34;
    g_game.enemyCap = 0;  // no new enemies
    ClearSoundRequests();
    Run({{12, Mask(Left)}});  // within 24 px after 12 px of walking
    EXPECT_EQ(g_enemies[1].state, Exploding);
    EXPECT_EQ(g_enemies[1].value, 10);
    EXPECT_GT(Plays(SndEnemyDestroyed), 0);
    Run({{30, 0}});
    EXPECT_EQ(g_enemies[2].state, Exploding) << "caught by the blast";
    EXPECT_EQ(g_enemies[2].value, 20);
    Run({{60, 0}});
    EXPECT_EQ(g_enemies[1].species, 0);
    EXPECT_EQ(g_enemies[2].species, 0);
    EXPECT_EQ(g_game.score, 30);
}
