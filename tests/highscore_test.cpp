#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "game/game.h"
#include "test_support.h"

namespace fs = std::filesystem;

// Runs each test in a fresh directory of its own.
class HighScoreFile : public testing::Test {
protected:
    // The directory is made here and dropped in TearDown, which is why scratch_ is optional. dir_
    // keeps its path for the tests that change its mode or build link targets.
    void SetUp() override {
        FreshWorld();
        scratch_.emplace("hs");
        dir_ = scratch_->path();
    }
    void TearDown() override { scratch_.reset(); }
    static void Write(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the next call reads it.
        std::ofstream("high_score.txt", std::ios::binary) << text;
    }
    // A file that cannot be opened gives an empty string, which then fails the comparison with a
    // number.
    static std::string Read(const fs::path& path = "high_score.txt") {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The names in the working directory, sorted.
    static std::vector<std::string> Names() {
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::optional<ScratchDirectory> scratch_;
    fs::path dir_;
};

// A number beyond int32_t gives 0 instead of the nearest limit. The two long rows differ in their
// count of zeros: in the longer one the final 1 lies past the part that is read, leaving zeros
// alone.
TEST_F(HighScoreFile, ReadsLikePercentD) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"1234", 1234},
        {"  \n\t 42", 42},
        {"77 points", 77},
        {"-15", -15},
        {"+9", 9},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"99999999999999999999", 0},
        {"0012", 12},
        // Only the start of the file is read.
        {"00000000000000000000000000000000000000000000000000000000000000001", 0},
        {"000000000000000000000000000000000000000000000000000000000000001", 1},
    };
    for (const Case& c : cases) {
        Write(c.text);
        EXPECT_EQ(LoadHighScore(), c.value) << '"' << c.text << '"';
    }
}

TEST_F(HighScoreFile, MissingOrUnreadableGivesZero) {
    EXPECT_EQ(LoadHighScore(), 0);
    // A directory under the file's name exists but has no text to read, unlike the missing file
    // above.
    fs::create_directory("high_score.txt");
    EXPECT_EQ(LoadHighScore(), 0);
}

TEST_F(HighScoreFile, SaveWritesExactlyTheDigitsAndReplacesTheOld) {
    Write("-15 and more text");
    SaveHighScore(-3);
    EXPECT_EQ(Read(), "-3");
    SaveHighScore(4250);
    EXPECT_EQ(Read(), "4250");
    // A game that read a lower value at its start: the higher one stays.
    SaveHighScore(900);
    EXPECT_EQ(Read(), "4250");
    EXPECT_EQ(Names(), std::vector<std::string>{"high_score.txt"});
    EXPECT_TRUE(DebugLines().empty());
    // A new file's mode: 0644 as the umask leaves it.
    fs::remove("high_score.txt");
    const mode_t old = umask(027);
    SaveHighScore(8);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat("high_score.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(HighScoreFile, FailedSaveReportsAndKeepsTheOldFile) {
    if (geteuid() == 0) {
        // root writes anywhere; a directory in the way of the rename fails
        // for everyone.
        fs::create_directory("high_score.txt");
        // The entry inside shows afterwards that the directory was neither removed nor emptied to
        // make way.
        fs::create_directory("high_score.txt/keep");
        SaveHighScore(500);
        EXPECT_TRUE(fs::is_directory("high_score.txt/keep"));
    } else {
        Write("100");
        // Without write permission on the directory no file can be created or renamed in it,
        // though high_score.txt itself stays writable. The mode is restored before the checks so
        // that the directory can be cleaned up.
        chmod(dir_.c_str(), 0555);
        SaveHighScore(500);
        chmod(dir_.c_str(), 0755);
        EXPECT_EQ(Read(), "100");
    }
    EXPECT_EQ(DebugLines(), std::vector<std::string>{
                                "データファイルのオープンに失敗しました。保存を中止しました。\n"});
    ASSERT_EQ(FailureReports().size(), 1u);
    // rfind from position 0 tests for a prefix; the reason after it is left open.
    EXPECT_EQ(FailureReports()[0].rfind("cannot save the high score: high_score.txt: ", 0), 0u);
    EXPECT_EQ(Names(), std::vector<std::string>{"high_score.txt"});
}

// Whatever is put in the place of the file or of a temporary one: nothing
// outside the file the game owns is written, nothing blocks, and a file the
// save may not replace is kept with the game's message.
TEST_F(HighScoreFile, FilesAndLinksInTheWay) {
    // Stands for a file that is not the game's. It lies in the same directory so that a hard link
    // to it can be made.
    const fs::path outside = dir_ / "outside";
    struct Case {
        const char* what;
        std::function<void()> plant;
        int32_t loads;  // what LoadHighScore gives with it in place
        bool saves;     // whether a save replaces high_score.txt
    };
    const Case cases[] = {
        {"a symbolic link planted as a temporary file",
         [&] {
             Write("100");
             // A save that opened this name for writing would follow the link and turn the 555
             // outside into 900.
             fs::create_symlink(outside, "high_score.txt.tmp");
         },
         100, true},
        {"a hard link planted as a temporary file",
         [&] {
             Write("100");
             // Here the name is the outside file itself, so refusing to follow links is not
             // enough: truncating it would empty that file.
             fs::create_hard_link(outside, "high_score.txt.tmp");
         },
         100, true},
        {"a symbolic link as the file", [&] { fs::create_symlink(outside, "high_score.txt"); }, 555,
         false},
        {"a dangling link as the file",
         [&] { fs::create_symlink(dir_ / "nowhere", "high_score.txt"); }, 0, false},
        {"a link to /dev/zero as the file",
         [&] { fs::create_symlink("/dev/zero", "high_score.txt"); }, 0, false},
        {"a read-only file",
         [&] {
             Write("100");
             // Renaming over a file needs permission on the directory alone, so a rename by itself
             // would not respect this mode.
             chmod("high_score.txt", 0444);
         },
         100, false},
        {"a FIFO", [&] { mkfifo("high_score.txt", 0644); }, 0, false},
        {"a huge sparse file after a number",
         [&] {
             Write("7");
             // 16 GiB in length with hardly any disk space used. The bytes after the 7 read as
             // zeros, which end the number.
             ASSERT_EQ(truncate("high_score.txt", 1ll << 34), 0);
         },
         7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one scratch directory, so what the last one planted goes first. The
        // outside file is written before plant runs, because a hard link needs an existing target.
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        std::ofstream("outside", std::ios::binary) << "555";
        c.plant();
        struct stat before;
        // lstat looks at a link itself, not its target. Rows whose save must fail need this record
        // for the comparison below.
        ASSERT_EQ(lstat("high_score.txt", &before) == 0 || !c.saves, true);
        const std::vector<std::string> names = Names();
        EXPECT_EQ(LoadHighScore(), c.loads);
        // Drops anything the load recorded, so the counts below belong to the save alone.
        ClearSystemRecords();
        SaveHighScore(900);
        EXPECT_EQ(Read(outside), "555");
        if (c.saves) {
            EXPECT_EQ(Read(), "900");
            EXPECT_TRUE(DebugLines().empty());
            EXPECT_TRUE(FailureReports().empty());
            // Planted temporary names are still there and no new one has joined them.
            EXPECT_EQ(Names(), names);
        } else {
            ASSERT_EQ(DebugLines().size(), 1u);
            ASSERT_EQ(FailureReports().size(), 1u);
            EXPECT_EQ(DebugLines()[0],
                      "データファイルのオープンに失敗しました。保存を中止しました。\n");
            struct stat after;
            ASSERT_EQ(lstat("high_score.txt", &after), 0);
            // The same inode and mode mean the entry was left in place, not replaced by a new file
            // of the same name.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(Names(), names);
        }
    }
}

// Two games saving at once in one directory: whatever moment the file is
// read, it holds one whole value or the other.
TEST_F(HighScoreFile, ConcurrentSavesLeaveOneValue) {
    Write("1");
    pid_t children[2];
    const int32_t values[2] = {1000000, 22};
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            for (int n = 0; n < 300; ++n) SaveHighScore(values[i]);
            _exit(DebugLines().empty() ? 0 : 1);
        }
    }
    std::vector<std::string> seen;
    for (int n = 0; n < 300; ++n) seen.push_back(Read());
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const std::string& s : seen) EXPECT_TRUE(s == "1" || s == "1000000" || s == "22") << s;
    EXPECT_EQ(Read(), "1000000");
    EXPECT_EQ(Names(), std::vector<std::string>{"high_score.txt"});
}

// Sixteen games sharing the directory end at once, each with the high score
// it read at its start: the file ends with the highest, whatever the order.
TEST_F(HighScoreFile, GamesSharingTheDirectoryKeepTheHighest) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        Write("100");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 16; ++i) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(ready[1]);
                char go;
                (void)!read(ready[0], &go, 1);  // all start together
                SaveHighScore(200 + (i * 7 + round * 3) % 16 * 20);
                _exit(DebugLines().empty() ? 0 : 1);
            }
            children.push_back(child);
        }
        close(ready[0]);
        close(ready[1]);  // the end of the pipe lets them all go
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(Read(), "500");
        EXPECT_EQ(Names(), std::vector<std::string>{"high_score.txt"});
    }
}

// What a save killed with kill -9 leaves goes at the next save: only the
// game's own temporary files of the file, and only when no save can still
// be writing them.
TEST_F(HighScoreFile, StaleTemporaryFilesGoAtTheNextSave) {
    Write("100");
    const auto plant = [](const char* name, bool old) {
        std::ofstream(name, std::ios::binary) << "5";
        if (!old) return;
        const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, name, hourAgo, AT_SYMLINK_NOFOLLOW), 0) << name;
    };
    plant("high_score.txt.4242-1a2b3c-0.tmp", true);       // a killed save's
    plant("high_score.txt.4243-ff-12.tmp", false);         // a save going on now
    plant("high_score.txt.old.tmp", true);                 // the player's own
    plant("notes.txt.4242-1a2b3c-0.tmp", true);            // another file's
    plant("high_score.txt.4242-1a2b3c-0.tmp.keep", true);  // not the naming
    fs::create_symlink("outside", "high_score.txt.4244-aa-1.tmp");
    SaveHighScore(300);
    EXPECT_EQ(Read(), "300");
    EXPECT_EQ(Names(), (std::vector<std::string>{
                           "high_score.txt", "high_score.txt.4242-1a2b3c-0.tmp.keep",
                           "high_score.txt.4243-ff-12.tmp", "high_score.txt.4244-aa-1.tmp",
                           "high_score.txt.old.tmp", "notes.txt.4242-1a2b3c-0.tmp"}));
}
