// Shared fixtures for the headless tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "headless/playback_headless.h"
#include "headless/system_headless.h"
#include "platform/playback.h"
#include "world/random.h"
#include "world/world.h"

// A clean world with audio up and all 16 sound slots defined, and nothing
// recorded yet.
inline void FreshWorld(uint32_t seed = 1) {
    ResetWorld();
    ReleaseAudio();
    InitAudio();
    DefineSounds();
    ClearSoundRequests();
    ClearSystemRecords();
    SetSystemEcho(false);
    ResetSleptMs();
    Srand(seed);
}

// An open 19 x 13 floor with nothing on it.
inline void OpenBoard() {
    g_board.width = 19;
    g_board.height = 13;
    g_board.corridorCount = 15;
    for (int x = 0; x < 19; ++x)
        for (int y = 0; y < 13; ++y) g_board.terrain[x][y] = Floor;
}

// The slots played since the last clear, in order.
inline std::vector<int> PlayedSlots() {
    std::vector<int> out;
    for (const SoundRequest& r : SoundRequests())
        if (r.play) out.push_back(r.slot);
    return out;
}

// How often slot was played since the last clear.
inline int Plays(int32_t slot) {
    int n = 0;
    for (const SoundRequest& r : SoundRequests()) n += r.play && r.slot == slot;
    return n;
}

// The first seed from 1 up whose first draw satisfies pred.
template <typename Pred>
uint32_t SeedWhere(Pred pred) {
    for (uint32_t s = 1;; ++s) {
        Srand(s);
        if (pred(Rand())) return s;
    }
}

inline int CountEffects(int kind) {
    int n = 0;
    for (const Effect& e : g_effects) n += e.kind == kind;
    return n;
}

// The running test's name, or "" outside a test.
inline std::string TestName() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return info ? info->name() : "";
}

// Makes a fresh directory for the object's lifetime, named for the test that
// runs, and by default works in it (the high-score file lives in the working
// directory).
class ScratchDirectory {
public:
    enum Entry { Enter, Stay };
    explicit ScratchDirectory(const std::string& name, Entry entry = Enter)
        : old_(std::filesystem::current_path()),
          dir_(std::filesystem::temp_directory_path() /
               ("torvalune-" + name + "-" + std::to_string(getpid()) + "-" + TestName())) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        if (entry == Enter) std::filesystem::current_path(dir_);
    }
    ~ScratchDirectory() {
        std::error_code ec;
        // A test may have taken the write right away to make a save fail.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path old_, dir_;
};
