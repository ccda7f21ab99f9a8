// The replay tool is the contract the game is checked by: its command line,
// its errors and its output formats.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A cross build's tool has no libpng and refuses --frames.
#if defined(TORVALUNE_PNG)
constexpr bool kWritesPng = true;
#else
constexpr bool kWritesPng = false;
#endif

// What one run of the tool left behind: its exit status, or -1 if the command did not exit
// normally, and all it wrote to both streams.
struct ToolRun {
    int status;
    std::string err;
    std::string out;
};

// Runs the real executable through the shell, with scripts and results kept as files in a
// directory of the test's own.
class Replay : public testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace("replay-test", ScratchDirectory::Stay);
        dir_ = scratch_->path();
    }
    void TearDown() override { scratch_.reset(); }

    // These paths go into shell commands without quotes, so neither the directory nor the name may
    // hold spaces or shell characters.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void WriteFile(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    // A file that cannot be opened reads as empty. Tests use this to show that a refused run wrote
    // no hashes.
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Both streams go to fixed file names that the next call overwrites, so their text is copied
    // into the result before returning.
    ToolRun Exec(const std::string& args) const {
        const std::string errPath = Path("stderr.txt"), outPath = Path("stdout.txt");
        const std::string cmd =
            std::string(TORVALUNE_REPLAY) + " " + args + " 2>" + errPath + " >" + outPath;
        // std::system returns a wait status, not an exit code, and WEXITSTATUS has a meaning only
        // when WIFEXITED holds.
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(errPath), ReadFile(outPath)};
    }
    // Optional so that SetUp can build the directory and TearDown can end it at a known point.
    std::optional<ScratchDirectory> scratch_;
    fs::path dir_;
};

// A whole game: start, walk and mash buttons, then idle into time-outs.
const char kGameScript[] =
    "1\n"
    "60 Start  # past the title's first 50 ticks\n"
    "30\n"
    "40 Up\n"
    "8 A\n"
    "20 Left A\n"
    "5\n"
    "30 Right Up B\n"
    "12 C\n"
    "200 Down Left\n";

}  // namespace

TEST_F(Replay, SameSeedAndScriptGiveTheSameOutput) {
    WriteFile("game.txt", kGameScript);
    // The script lasts 406 ticks, so most of the 3000 run after its last line.
    const std::string common = "--seed 12345 --input " + Path("game.txt") + " --ticks 3000";
    ASSERT_EQ(Exec(common + " --hashes " + Path("h1") + " --sounds " + Path("s1")).status, 0);
    ASSERT_EQ(Exec(common + " --hashes " + Path("h2") + " --sounds " + Path("s2")).status, 0);
    const std::string h1 = ReadFile(Path("h1"));
    EXPECT_EQ(h1, ReadFile(Path("h2")));
    EXPECT_EQ(ReadFile(Path("s1")), ReadFile(Path("s2")));

    std::istringstream lines(h1);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        // "T HHHHHHHH": the tick, then eight lower-case hex digits.
        const size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        const std::string hash = line.substr(space + 1);
        ASSERT_EQ(hash.size(), 8u) << line;
        ASSERT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
        // The counter moves inside the check, so the ticks must run 1, 2, 3 without a gap, and n
        // ends as the number of lines.
        ASSERT_EQ(line.substr(0, space), std::to_string(++n)) << line;
    }
    EXPECT_EQ(n, 3000);

    const std::string sounds = ReadFile(Path("s1"));
    // The leading space and the line feed pin the whole slot number: neither 19 nor 90 would
    // match.
    EXPECT_NE(sounds.find(" play 9\n"), std::string::npos) << "the tune starts with play";
    std::istringstream sl(sounds);
    while (std::getline(sl, line)) {
        // "T play N" or "T stop N".
        long long tick = -1, slot = -1;
        char verb[5] = {};
        int end = 0;
        // The width in %4s leaves room for the terminator in verb. %n is not counted in the
        // result, hence 3, and stores how many characters were read; comparing that with the
        // line's size rules out trailing text.
        ASSERT_EQ(std::sscanf(line.c_str(), "%lld %4s %lld%n", &tick, verb, &slot, &end), 3)
            << line;
        EXPECT_EQ(size_t(end), line.size()) << line;
        EXPECT_TRUE(std::string(verb) == "play" || std::string(verb) == "stop") << line;
        EXPECT_GE(tick, 0) << line;
        EXPECT_GE(slot, 0) << line;
    }

    // A seed only one higher, with the same script and length, so a difference in the hashes can
    // come from the seed alone.
    ASSERT_EQ(
        Exec("--seed 12346 --input " + Path("game.txt") + " --ticks 3000 --hashes " + Path("h3"))
            .status,
        0);
    EXPECT_NE(h1, ReadFile(Path("h3"))) << "the seed matters";
}

TEST_F(Replay, TicksDefaultToTheScriptLength) {
    WriteFile("s.txt", "# only a comment\n\n3 Up\n  4   Left Right\n");
    ASSERT_EQ(Exec("--input " + Path("s.txt") + " --hashes " + Path("h")).status, 0);
    const std::string h = ReadFile(Path("h"));
    // 3 + 4 = 7 ticks. The comment and the blank line add none, and extra spaces around the count
    // are accepted.
    EXPECT_EQ(std::count(h.begin(), h.end(), '\n'), 7);
    // No script: one tick, the boot.
    ASSERT_EQ(Exec("--hashes " + Path("h0")).status, 0);
    const std::string h0 = ReadFile(Path("h0"));
    EXPECT_EQ(h0.rfind("1 ", 0), 0u);
    EXPECT_EQ(std::count(h0.begin(), h0.end(), '\n'), 1);
}

TEST_F(Replay, DumpHasEveryRecordWithItsFieldNames) {
    WriteFile("s.txt", "1\n60 Start\n20\n");
    // The script lasts 81 ticks, so all the ticks asked for are reached: 1, 70 and 71 give three
    // lines, and lines[2] is tick 71.
    ASSERT_EQ(Exec("--input " + Path("s.txt") + " --dump " + Path("d") +
                   " --dump-at 1,70-71 --hashes " + Path("h"))
                  .status,
              0);
    std::istringstream in(ReadFile(Path("d")));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("{\"tick\":1,\"hash\":\"", 0), 0u);
    EXPECT_EQ(lines[2].rfind("{\"tick\":71,", 0), 0u);
    // The dump's hash is the hash line of the same tick.
    const std::string hashes = ReadFile(Path("h"));
    // The leading line feed ties the match to a whole tick number, so 171 is not taken for 71. The
    // hash begins four characters on, past the line feed, two digits and a space.
    const size_t at = hashes.find("\n71 ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(lines[2].find("\"hash\":\"" + hashes.substr(at + 4, 8) + "\""), std::string::npos);
    for (const char* key :
         {"\"rand\":", "\"game\":{\"score\":", "\"floorSprite\":", "\"scene\":{\"scene\":",
          "\"auxCounter\":", "\"player\":{\"x\":", "\"shadowSprite\":",
          "\"board\":{\"width\":19,\"height\":13,\"corridorCount\":15", "\"terrain\":[[",
          "\"content\":[[", "\"timer\":[[", "\"chain\":[[",
          "\"enemies\":[{\"species\":", "\"shots\":[{\"kind\":", "\"effects\":[{\"kind\":"})
        EXPECT_NE(lines[2].find(key), std::string::npos) << key;
    // Counts matches in the dump of tick 71 only.
    auto count = [&](const std::string& s) {
        size_t n = 0;
        for (size_t p = lines[2].find(s); p != std::string::npos; p = lines[2].find(s, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("{\"species\":"), 200u);
    // Records of both shots and effects open with "kind", so counting that would lump the two
    // tables together; fields that tell them apart are counted instead.
    EXPECT_EQ(count("\"owner\":"), 30u);
    EXPECT_EQ(count("\"life\":"), 100u);
}

TEST_F(Replay, BadInputIsRefusedWithFileAndLine) {
    struct Case {
        const char* script;
        const char* expect;
    };
    const Case cases[] = {
        {"3 Up\n2 Jump\n", "line 2: unknown button \"Jump\""},
        {"0 Up\n", "line 1: count must be positive"},
        {"\n-4\n", "line 2: count \"-4\""},
        {"x Up\n", "line 1: count \"x\""},
        {"5 Up\n99999999999 A\n", "line 2: count \"99999999999\" is too large"},
        {"2 a\n", "line 1: unknown button \"a\""},
    };
    for (const Case& c : cases) {
        WriteFile("bad.txt", c.script);
        const ToolRun r = Exec("--input " + Path("bad.txt") + " --hashes " + Path("never"));
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.err.find(Path("bad.txt") + ": " + c.expect), std::string::npos) << r.err;
        // One line feed means one message: the tool stops at the first bad line instead of listing
        // more.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(ReadFile(Path("never")).empty()) << "nothing run";
    }
    // Values out of range, trailing characters, a reversed range, unknown options, and options
    // lacking their value or their partner. 2^64 is 18446744073709551616, so the last four wrap to
    // 5, 1, 2 and 2, which would each pass as ordinary numbers if the overflow went unnoticed.
    const char* badArgs[] = {
        "--input "
        "/nonexistent/script.txt",
        "--seed -1", "--seed 4294967296", "--ticks 0", "--ticks 12x", "--dump x.jsonl",
        "--dump-at 5", "--dump d --dump-at 5-2", "--dump d --dump-at 0", "--frames /tmp", "--bogus",
        "--workdir /nonexistent/dir", "--seed",
        // Numbers past 2^64 that would wrap to small ones.
        "--ticks 18446744073709551621", "--seed 18446744073709551617",
        "--dump d --dump-at 18446744073709551618", "--dump d --dump-at 1-18446744073709551618"};
    for (const char* args : badArgs) {
        const ToolRun r = Exec(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.rfind("torvalune-replay: ", 0), 0u) << args << ": " << r.err;
    }
    // Only a regular file is a script: a directory would read as an empty
    // one, a FIFO would wait for a writer for ever.
    fs::create_directory(dir_ / "a-directory");
    // No process ever opens this FIFO for writing, so the tool has to look at the file's type
    // before opening it in a blocking way, or this test would hang.
    ASSERT_EQ(mkfifo(Path("a-fifo").c_str(), 0644), 0);
    for (const char* name : {"a-directory", "a-fifo"}) {
        const ToolRun r = Exec("--input " + Path(name) + " --hashes " + Path("never"));
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.err, "torvalune-replay: " + Path(name) + ": cannot read: not a regular file\n");
        EXPECT_TRUE(ReadFile(Path("never")).empty()) << "nothing run";
    }
}

// The run's temporary working directory goes however the tool ends.
TEST_F(Replay, NoTemporaryDirectoryIsLeftBehind) {
    // TMPDIR points the tool here, so whatever it fails to remove shows up in a directory that
    // otherwise holds only "frames".
    const fs::path tmp = dir_ / "tmp";
    // The last component is itself made a directory, so the tool cannot create a file under the
    // name of frame 3.
    fs::create_directories(tmp / "frames" / "frame-3.png");  // a frame that cannot be written
    const std::string env = "TMPDIR=" + tmp.string() + " ";
    const std::string tool = TORVALUNE_REPLAY;
    const struct {
        const char* what;
        std::string args;
        int status;
    } cases[] = {
        {"a whole run", "--ticks 5", 0},
        // Refused at the start (2) where the tool writes no PNG.
        {"a frame that fails", "--ticks 5 --frames " + (tmp / "frames").string() + " --frame-at 3",
         kWritesPng ? 1 : 2},
    };
    for (const auto& c : cases) {
        // Exec is not used because the TMPDIR assignment has to stand before the tool's name in
        // the command.
        const int raw = std::system((env + tool + " " + c.args + " 2>/dev/null").c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << c.what;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(tmp))
            if (e.path().filename() != "frames") left.push_back(e.path().filename());
        EXPECT_TRUE(left.empty()) << c.what << ": " << (left.empty() ? "" : left[0]);
    }
    // Ended by a signal in the middle of a run that would last for hours.
    for (const char* signal : {"TERM", "INT", "HUP"}) {
        // The exec makes the tool take over the subshell's process, so $! is the tool's own id and
        // the signal reaches it directly. The loop waits up to 200 * 0.05 = 10 seconds for the
        // temporary directory to appear, since a signal sent earlier would prove nothing. A shell
        // without job control starts background commands with INT ignored, so that case ends only
        // if the tool sets its own action for the signal.
        const std::string script =
            "(" + env + "exec " + tool + " --ticks 1000000000) & pid=$!; " +
            "for i in $(seq 200); do [ -n \"$(ls " + tmp.string() +
            " | grep replay)\" ] && break; sleep 0.05; done; sleep 0.2; kill -" + signal +
            " $pid; wait $pid; echo $? > " + Path("status");
        // The script stands in single quotes, so it must contain none itself; they also keep $!,
        // $pid and $? for the inner shell to expand.
        ASSERT_EQ(std::system(("sh -c '" + script + "'").c_str()), 0) << signal;
        // The shell reports a process ended by signal n as 128 + n, for example 143 for TERM; an
        // ordinary exit with an error code would stay below that.
        EXPECT_GT(std::stoi(ReadFile(Path("status"))), 128) << signal << ": ended by it";
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(tmp))
            if (e.path().filename() != "frames") left.push_back(e.path().filename());
        EXPECT_TRUE(left.empty()) << signal << ": " << (left.empty() ? "" : left[0]);
    }
}

// Whole games run at once in one working directory, each against the high
// score it read at its start, as two windows on one data directory do: the
// file ends with the best of them, whichever ends last.
TEST_F(Replay, GamesSharingAWorkdirKeepTheHighestScore) {
    WriteFile("game.txt", kGameScript);
    const std::string tool = TORVALUNE_REPLAY;
    const std::string run = " --input " + Path("game.txt") + " --ticks 20000 --workdir ";
    // Each seed's score alone first.
    int best = 0;
    // A directory for each seed keeps one seed's high score from hiding a lower one of the next.
    for (int seed = 1; seed <= 8; ++seed) {
        const fs::path alone = dir_ / ("alone-" + std::to_string(seed));
        fs::create_directory(alone);
        ASSERT_EQ(Exec("--seed " + std::to_string(seed) + run + alone.string()).status, 0);
        // The "0" in front lets a missing or empty file count as 0, where std::stoi would throw on
        // an empty string; "01234" still reads as 1234.
        best = std::max(best, std::stoi("0" + ReadFile((alone / "high_score.txt").string())));
    }
    // With a best of 0 the rounds below would pass without any run writing, as the file starts out
    // as "0".
    ASSERT_GT(best, 0);
    // The order in which the eight runs end is up to the system, so the race is tried more than
    // once, each time from a file reset to 0.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        WriteFile("high_score.txt", "0");
        std::string all;
        for (int seed = 1; seed <= 8; ++seed)
            all += tool + " --seed " + std::to_string(seed) + run + dir_.string() + " & ";
        // The final wait holds the shell until all eight background runs have ended, so the file
        // is settled when it is read.
        ASSERT_EQ(std::system(("sh -c '" + all + "wait'").c_str()), 0);
        EXPECT_EQ(ReadFile(Path("high_score.txt")), std::to_string(best));
    }
}

TEST_F(Replay, HelpListsTheOptions) {
    const ToolRun r = Exec("--help");
    EXPECT_EQ(r.status, 0);
    // Help that was asked for goes to standard output with status 0, unlike the refusals, which
    // use standard error and status 2.
    EXPECT_TRUE(r.err.empty()) << r.err;
    for (const char* option : {"--seed", "--input", "--ticks", "--hashes", "--dump-at", "--sounds",
                               "--frame-at", "--frame-hashes", "--workdir", "--verify"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(Replay, WorkdirHoldsTheHighScore) {
    WriteFile("high_score.txt", "31337");
    WriteFile("s.txt", "3\n");
    // Tick 3 is the script's last tick, so the score from the file is still in the game state
    // after the run has started up.
    ASSERT_EQ(Exec("--workdir " + dir_.string() + " --input " + Path("s.txt") + " --dump " +
                   Path("d") + " --dump-at 3")
                  .status,
              0);
    EXPECT_NE(ReadFile(Path("d")).find("\"highScore\":31337"), std::string::npos);
}

// A long recorded game (17 game overs, rounds up to 8) against its hashes:
// any change to the rules or the order of random draws shows here. After a
// deliberate change, regenerate with
//   torvalune-replay --seed 4242 --input tests/golden/mash.txt --hashes H
//   awk '$1 % 500 == 0' H > tests/golden/mash.hashes
TEST_F(Replay, RecordedGameMatchesItsGoldenHashes) {
    const std::string golden = std::string(TORVALUNE_SOURCE_DIR) + "/tests/golden/";
    ASSERT_EQ(Exec("--seed 4242 --input " + golden + "mash.txt --hashes " + Path("h")).status, 0);
    std::istringstream all(ReadFile(Path("h")));
    std::string line, sampled;
    // Keeps one hash in 500: the line of tick 1500 stays, that of 1501 goes. A divergence is thus
    // noticed at the next multiple of 500 at which the states still differ, not at the tick that
    // caused it.
    while (std::getline(all, line))
        if (std::stoll(line.substr(0, line.find(' '))) % 500 == 0) sampled += line + "\n";
    // Compared as whole text, so a run that is shorter or longer by a sample fails as well.
    EXPECT_EQ(sampled, ReadFile(golden + "mash.hashes"));
}

// A recording: the second game of a run, with the seed and high score the
// run began with in its header and the state it ended in in its footer.
TEST_F(Replay, VerifyReplaysARecordingFromItsHeader) {
    const std::string recording =
        ReadFile(std::string(TORVALUNE_SOURCE_DIR) + "/tests/recordings/second-game.tvr");
    ASSERT_FALSE(recording.empty());
    // A copy of the recording with the first match replaced. The check names the missing piece
    // when the recording no longer contains it.
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = recording;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Its footer, written again whenever a rule of the game changes.
    const size_t footer = recording.rfind("# score: ");
    ASSERT_NE(footer, std::string::npos);
    // One character more than the widths in the format below, for the terminator.
    char scoreText[16] = {}, hashText[9] = {};
    int used = 0;
    // The tick count is literal text here, so a recording of another length fails at once. If
    // anything after the hash did not match, the result would still be 2 but used would stay 0,
    // and the next check would fail.
    ASSERT_EQ(std::sscanf(recording.c_str() + footer,
                          "# score: %15[0-9]\n# ticks: 5958\n# hash: %8[0-9a-f]\n%n", scoreText,
                          hashText, &used),
              2);
    ASSERT_EQ(footer + size_t(used), recording.size()) << "the footer ends the file";
    const std::string score = scoreText, hash = hashText;
    ASSERT_EQ(hash.size(), 8u);
    // A valid hash that is sure to differ from the recorded one, whatever that is.
    const std::string other = hash == "0badf00d" ? "0badf00e" : "0badf00d";
    const std::string verified = "score " + score + ", ticks 5958, hash " + hash + ": ";
    struct Case {
        const char* name;
        std::string text;
        int status;
        std::string out;
    };
    // The first four give the exact output: the values reached by the replay, then the first thing
    // that differs. A 1 put before the score always changes it, as 120 would become 1120. One
    // idle-looking count lowered from 1497 to 1496 makes 5957 ticks. For the last three the state
    // reached depends on the game's rules, so an empty text asks only that the tool does not say
    // "verified".
    const Case cases[] = {
        {"as made", recording, 0, verified + "verified\n"},
        {"another hash", edited("# hash: " + hash, "# hash: " + other), 1,
         verified + "the hash differs (recorded " + other + ")\n"},
        {"another score", edited("# score: " + score, "# score: 1" + score), 1,
         verified + "the score differs (recorded 1" + score + ")\n"},
        {"a tick fewer", edited("\n1497\n", "\n1496\n"), 1,
         "score " + score + ", ticks 5957, hash " + hash + ": the ticks differ (recorded 5958)\n"},
        {"another seed", edited("# seed: 20261218", "# seed: 20261219"), 1, ""},
        {"another high score at the start", edited("# high-score: 0", "# high-score: 100"), 1, ""},
        {"another starting round", edited("25 Up", "15 Up"), 1, ""},
    };
    // The file's high score is the recording's business: neither read nor
    // written.
    WriteFile("high_score.txt", "31337");
    for (const Case& c : cases) {
        WriteFile("r.tvr", c.text);
        const ToolRun r = Exec("--verify " + Path("r.tvr") + " --workdir " + dir_.string());
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        if (c.out.empty()) {
            EXPECT_EQ(r.out.find(": verified"), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(r.out, c.out) << c.name;
        }
        // Checked after every case, so failed verifications must leave the file alone too.
        EXPECT_EQ(ReadFile(Path("high_score.txt")), "31337") << c.name;
    }

    // As --input, the header gives the seed and the high score; --seed
    // keeps the old way (the given seed, the working directory's file).
    WriteFile("r.tvr", recording);
    // Without its first line the text is no longer a recording: the other # lines are plain
    // comments, and the seed has to come from the command line.
    WriteFile("plain.txt", recording.substr(recording.find('\n') + 1));
    ASSERT_EQ(Exec("--input " + Path("r.tvr") + " --hashes " + Path("h1")).status, 0);
    ASSERT_EQ(
        Exec("--seed 20261218 --input " + Path("plain.txt") + " --hashes " + Path("h2")).status, 0);
    EXPECT_EQ(ReadFile(Path("h1")), ReadFile(Path("h2")));
    // Ties the --input path to the footer: the hash on the last recorded tick is the one --verify
    // compares.
    EXPECT_NE(ReadFile(Path("h1")).find("\n5958 " + hash + "\n"), std::string::npos);
    // The header now says 500 while the working directory's file says 31337, so the dump of tick 1
    // shows which of the two was used.
    WriteFile("r.tvr", edited("# high-score: 0", "# high-score: 500"));
    ASSERT_EQ(Exec("--input " + Path("r.tvr") + " --workdir " + dir_.string() + " --dump " +
                   Path("d") + " --dump-at 1 --ticks 1")
                  .status,
              0);
    EXPECT_NE(ReadFile(Path("d")).find("\"highScore\":500"), std::string::npos);
    // An explicit --seed turns off the header's high score along with its seed, even though the
    // seed given is the same.
    ASSERT_EQ(Exec("--seed 20261218 --input " + Path("r.tvr") + " --workdir " + dir_.string() +
                   " --dump " + Path("d") + " --dump-at 1 --ticks 1")
                  .status,
              0);
    EXPECT_NE(ReadFile(Path("d")).find("\"highScore\":31337"), std::string::npos);

    struct Refused {
        std::string args;
        const char* err;
    };
    WriteFile("bad.tvr", edited("40 Right B", "40 Right Jump"));
    // Status 2 means the tool would not start, as opposed to the 1 of a replay that differs. A
    // script without the recording line is good enough for --input but not for --verify, which has
    // nothing to compare it with.
    const Refused refused[] = {
        {"--verify " + Path("plain.txt"), ": line 1: not a recording"},
        {"--verify " + Path("bad.tvr"), ": line 16: unknown button \"Jump\""},
        {"--verify " + Path("r.tvr") + " --input " + Path("plain.txt"), "one or the other"},
        {"--verify " + Path("r.tvr") + " --ticks 5", "no --ticks"},
        {"--verify " + Path("missing.tvr"), "cannot read"},
    };
    for (const Refused& c : refused) {
        const ToolRun r = Exec(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
        // No verdict may reach standard output when nothing was replayed.
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
}
