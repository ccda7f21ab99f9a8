#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "game/game.h"
#include "test_support.h"

namespace fs = std::filesystem;

// Runs each test in a fresh directory of its own.
class HighScoreFile : public testing::Test {
protected:
    void SetUp() override {
        FreshWorld();
        scratch_.emplace("hs");
        dir_ = scratch_->path();
    }
    void TearDown() override { scratch_.reset(); }
    static void Write(const std::string& text) {
        std::ofstream("high_score.txt", std::ios::binary) << text;
    }
    static std::string Read() {
        std::ifstream in("high_score.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::optional<ScratchDirectory> scratch_;
    fs::path dir_;
};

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
    };
    for (const Case& c : cases) {
        Write(c.text);
        EXPECT_EQ(LoadHighScore(), c.value) << '"' << c.text << '"';
    }
}

TEST_F(HighScoreFile, MissingOrUnreadableGivesZero) {
    EXPECT_EQ(LoadHighScore(), 0);
    fs::create_directory("high_score.txt");
    EXPECT_EQ(LoadHighScore(), 0);
}

TEST_F(HighScoreFile, SaveWritesExactlyTheDigitsAndReplacesTheOld) {
    Write("123456789 and more text");
    SaveHighScore(4250);
    EXPECT_EQ(Read(), "4250");
    SaveHighScore(-3);
    EXPECT_EQ(Read(), "-3");
    EXPECT_FALSE(fs::exists("high_score.txt.tmp"));
    EXPECT_TRUE(DebugLines().empty());
}

TEST_F(HighScoreFile, FailedSaveReportsAndKeepsTheOldFile) {
    if (geteuid() == 0) {
        // root writes anywhere; a directory in the way of the rename fails
        // for everyone.
        fs::create_directory("high_score.txt");
        fs::create_directory("high_score.txt/keep");
        SaveHighScore(500);
        EXPECT_TRUE(fs::is_directory("high_score.txt/keep"));
    } else {
        Write("100");
        chmod(dir_.c_str(), 0555);
        SaveHighScore(500);
        chmod(dir_.c_str(), 0755);
        EXPECT_EQ(Read(), "100");
    }
    ASSERT_EQ(DebugLines().size(), 1u);
    EXPECT_EQ(DebugLines()[0], "データファイルのオープンに失敗しました。保存を中止しました。\n");
    EXPECT_FALSE(fs::exists("high_score.txt.tmp"));
}
