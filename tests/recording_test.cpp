// Recordings: the recorder beside the game, the written file and its
// reader, and a replay of the third game of a run reaching the very state
// the run reached.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/recording.h"
#include "headless/input_headless.h"
#include "input/buttons.h"
#include "test_support.h"
#include "world/state_hash.h"

namespace {

// Bit b of a 16-bit button mask, so b must stay within 0 to 15: Mask(3) is 8, while the cast would
// drop a bit 16.
constexpr uint16_t Mask(int b) { return static_cast<uint16_t>(1u << b); }

// A player of sorts: starts each game from the title, walks and holds
// buttons in a pattern, and lets the game over screen run out.
uint16_t PlayerButtons(int64_t tick) {
    // Start stays held from frame 61 of the title until the scene changes; before that no button
    // is down.
    if (g_scene.scene == Title) return g_scene.frameCount > 60 ? Mask(Start) : 0;
    if (g_scene.scene != Play) return 0;
    // Each phase lasts 37 ticks and the cycle 222. Tick 100 gives 100 / 37 = 2, a phase with no
    // branch below, so nothing is held; phase 5 idles in the same way. The tick counts from the
    // start of the run, not of the game, so a later game can begin anywhere in the cycle.
    const int64_t phase = tick / 37 % 6;
    if (phase == 0) return Mask(Left);
    if (phase == 1) return Mask(Up) | Mask(ButtonA);
    if (phase == 3) return Mask(Right) | Mask(ButtonB);
    if (phase == 4) return Mask(Down);
    return 0;
}

// The sink handed to WriteRecording. The context must point to a std::string, and pieces are
// appended in the order they come; the result is always true, so the writer is never told of a
// failure.
bool AppendTo(void* context, const char* data, size_t size) {
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

// The temporary stream closes at the end of the statement, so the text is on file before the next
// line runs. The name is relative and follows the current directory.
void WriteHighScoreFile(const char* text) { std::ofstream("high_score.txt") << text; }

std::string ReadHighScoreFile() {
    std::ifstream in("high_score.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs exactly as many ticks as the script's counts add up to. It does not reset the world, so
// callers prepare one with FreshWorld first.
void Replay(const std::vector<ScriptStep>& steps) {
    SetInputScript(steps);
    for (int64_t t = ScriptLength(steps); t > 0; --t) GameTick();
}

class Recording : public testing::Test {
protected:
    // The input script and the recorded high score outlive a test, so both are put back here,
    // which also happens after a failed ASSERT.
    void TearDown() override {
        SetInputScript({});
        UseRecordedHighScore(false, 0);
    }
};

}  // namespace

// Plays three games in one run, writes out the third, reads it back and replays it in a fresh
// world. A game's ticks count from the start of the run, so the third recording also carries the
// buttons of the two games before it.
TEST_F(Recording, TheThirdGameOfARunReplaysFromTheRunsStart) {
    constexpr uint32_t kSeed = 4242;
    std::vector<RecordedGame> games;
    {
        ScratchDirectory dir{"recording-run"};
        // Below any score: the first game raises the high score.
        WriteHighScoreFile("-1");
        FreshWorld(kSeed);
        RecorderBegin(kSeed);
        // A script of one tick, rewritten before each GameTick, because the player's next buttons
        // depend on the scene the last tick left.
        ScriptStep now{1, 0};
        // The tick limit turns a run that never finishes three games into a failed count below
        // instead of an endless loop.
        for (int64_t t = 1; games.size() < 3 && t < 100000; ++t) {
            now.mask = PlayerButtons(t);
            SetInputScript({&now, 1});
            GameTick();
            // Called once after every GameTick. A true result marks the tick on which a game
            // ended, and the finished game is copied out then, before the next one can replace it.
            if (RecorderTick()) games.push_back(LastRecordedGame());
        }
        ASSERT_EQ(games.size(), 3u);
        // Holds only here: the loop stopped on the very tick the third game ended, and the ten
        // extra ticks below move the world on.
        EXPECT_EQ(games[2].hash, WorldHash());
        EXPECT_TRUE(games[0].newHighScore);
        // The recorder runs on past the game; the file holds the game's ticks.
        for (int i = 0; i < 10; ++i) {
            GameTick();
            RecorderTick();
        }
    }
    EXPECT_EQ(games[0].start, 2) << "the title after the boot tick";
    // If the first game ended on tick 5000, its ticks are 5000 and the second game starts at 5001.
    EXPECT_EQ(games[1].start, games[0].ticks + 1);
    EXPECT_EQ(games[2].start, games[1].ticks + 1);

    std::string text;
    ASSERT_TRUE(
        WriteRecording(games[2], "2026-12-18T22:06:26Z", "torvalune test", AppendTo, &text));
    // rfind with position 0 can match only at the start, so this checks the prefix without
    // searching the rest of the text.
    EXPECT_EQ(text.rfind("# torvalune recording 1\n# seed: 4242\n# high-score: -1\n", 0), 0u)
        << text.substr(0, 200);
    RecordingInfo info;
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ParseRecording(text, info, steps, error)) << error;
    EXPECT_EQ(info.seed, kSeed);
    EXPECT_EQ(info.highScore, -1) << "the high score the run read, not the one it set";
    EXPECT_EQ(info.gameStart, games[2].start);
    EXPECT_EQ(info.ticks, games[2].ticks);
    EXPECT_EQ(info.score, games[2].score);
    EXPECT_EQ(info.hash, games[2].hash);
    // The steps reach back to tick 1 of the run, not just to the third game's start.
    EXPECT_EQ(ScriptLength(steps), games[2].ticks);

    // Replayed elsewhere, where the file holds another high score that must
    // neither be read nor overwritten.
    ScratchDirectory dir{"recording-replay"};
    WriteHighScoreFile("999999");
    FreshWorld(info.seed);
    UseRecordedHighScore(true, info.highScore);
    Replay(steps);
    EXPECT_EQ(WorldHash(), info.hash);
    EXPECT_EQ(g_game.score, info.score);
    EXPECT_EQ(ReadHighScoreFile(), "999999");

    // The same game from a fresh start (the boot tick, then only its own
    // buttons) is another game: earlier games left the generator and the
    // records elsewhere.
    std::vector<ScriptStep> alone{{1, 0}};
    // The run's tick number at which the current step begins. With a game start of 100, a step of
    // 20 ticks beginning at 90 ends before 110 and is cut to its last 10; a step that ends before
    // tick 100 is dropped.
    int64_t tick = 1;
    for (const ScriptStep& s : steps) {
        const int64_t from = std::max(tick, info.gameStart);
        const int64_t to = tick + s.count;
        if (to > from) alone.push_back({static_cast<int32_t>(to - from), s.mask});
        tick = to;
    }
    FreshWorld(info.seed);
    Replay(alone);
    EXPECT_NE(WorldHash(), info.hash);
}

TEST_F(Recording, TheReaderAgainstGoodAndBrokenFiles) {
    const std::string header =
        "# torvalune recording 1\n"
        "# seed: 77\n"
        "# high-score: -5\n"
        "# game-start: 2\n"
        "# recorded: 2026-12-18T22:06:26Z\n"
        "# program: torvalune 2.0\n";
    // The counts add up to 1 + 60 + 2 + 3 = 66, the ticks in the footer.
    const std::string buttons = "1\n60\n2 Up Start\n3 Left Right A B C\n";
    const std::string footer = "# score: 120\n# ticks: 66\n# hash: 0a1b2c3d\n";
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // null: read
    };
    // Changes the first match only. The piece must be present: a failed find makes
    // std::string::replace throw.
    auto replace = [&](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // After the insert the line feed sits at at + 1, so the step of 2 passes it; a smaller step
    // would find the same one for ever.
    auto crlf = [](std::string text) {
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
            text.insert(at, 1, '\r');
        return text;
    };
    const std::string good = header + buttons + footer;
    const Case cases[] = {
        {"complete", good, nullptr},
        {"unknown lines and comments kept for people",
         replace(good, "1\n60\n", "# player: someone\n# just a note\n1 # boot\n\n60\n"), nullptr},
        {"CRLF line ends", crlf(good), nullptr},
        {"no game start: the run's", replace(good, "# game-start: 2\n", ""), nullptr},
        {"empty", "", "line 1: not a recording"},
        {"a plain script", buttons, "line 1: not a recording"},
        {"a later version", replace(good, "recording 1", "recording 2"),
         "line 1: recording version 2 is not one this program reads"},
        {"seed not a number", replace(good, "seed: 77", "seed: 7x"), "line 2: seed \"7x\""},
        {"seed beyond 32 bits", replace(good, "seed: 77", "seed: 4294967296"), "line 2: seed"},
        {"high score beyond 32 bits", replace(good, "-5", "-2147483649"), "line 3: high-score"},
        {"a second seed", replace(good, "# game-start", "# seed: 78\n# game-start"),
         "line 4: a second \"seed\" line"},
        {"header after the buttons",
         replace(replace(good, "# game-start: 2\n", ""), "60\n", "60\n# game-start: 2\n"),
         "line 8: \"game-start\" after the buttons"},
        {"a broken button line", replace(good, "2 Up Start", "2 Up Jump"),
         "line 9: unknown button \"Jump\""},
        {"a broken count", replace(good, "60\n", "-60\n"), "line 8: count"},
        {"buttons after the end", good + "5 Up\n", "line 14: buttons after the game's end"},
        {"no hash", header + buttons + "# score: 120\n# ticks: 66\n",
         "ends without its \"# hash:\" line"},
        {"cut off in the buttons", header + "1\n60\n", "ends without its \"# score:\" line"},
        {"hash in capitals", replace(good, "0a1b2c3d", "0A1B2C3D"), "line 13: hash"},
        {"short hash", replace(good, "0a1b2c3d", "a1b2c3d"), "line 13: hash"},
        {"ticks zero", replace(good, "ticks: 66", "ticks: 0"), "line 12: ticks"},
        {"game starts past the end", replace(good, "game-start: 2", "game-start: 67"),
         "the game starts after the recording's end"},
    };
    for (const Case& c : cases) {
        RecordingInfo info{};
        std::vector<ScriptStep> steps;
        std::string error;
        const bool read = ParseRecording(c.text, info, steps, error);
        if (!c.error) {
            EXPECT_TRUE(read) << c.name << ": " << error;
            continue;
        }
        EXPECT_FALSE(read) << c.name;
        // The expected text is only a part of the message, so wording around it may change.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }

    RecordingInfo info{};
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ParseRecording(good, info, steps, error));
    EXPECT_EQ(info.seed, 77u);
    EXPECT_EQ(info.highScore, -5);
    EXPECT_EQ(info.gameStart, 2);
    EXPECT_EQ(info.score, 120);
    EXPECT_EQ(info.ticks, 66);
    EXPECT_EQ(info.hash, 0x0a1b2c3du);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[2].mask, Mask(Up) | Mask(Start));
    EXPECT_EQ(steps[3].mask,
              Mask(Left) | Mask(Right) | Mask(ButtonA) | Mask(ButtonB) | Mask(ButtonC));
    // The lines the writer makes read back as the same steps.
    char line[kScriptLineMax];
    std::string written;
    // FormatScriptLine returns the length it wrote, line feed included, and append takes just that
    // many characters from the reused buffer.
    for (const ScriptStep& s : steps) written.append(line, FormatScriptLine(s, line));
    EXPECT_EQ(written, buttons);
}
