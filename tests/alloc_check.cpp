// Nothing of the game is allocated while it runs: every tick and every
// draw, from the title through play, the failed, game-over and clear
// scenes, on the busiest boards, runs under a counting allocator that must
// count nothing, the boot tick's read of the high-score file included. Only
// start-up may allocate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "bench/crowd.h"
#include "game/game.h"
#include "game/recording.h"
#include "headless/input_headless.h"
#include "headless/playback_headless.h"
#include "test_support.h"
#include "video/video.h"
#include "world/random.h"
#include "world/world.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void Note() {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}

// Allocations made while fn runs.
template <class Fn>
long AllocationsDuring(Fn&& fn) {
    g_allocations = 0;
    g_counting = true;
    fn();
    g_counting = false;
    return g_allocations;
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// The C allocator, for whatever does not go through operator new.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t n) {
    Note();
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
    Note();
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
    Note();
    return __libc_realloc(p, n);
}

void* operator new(size_t n) {
    Note();
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    Note();
    return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// The replacements hand malloc's memory to new, so free is the right match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
constexpr bool kCounting = true;
#else
// AddressSanitizer owns the allocator in that build.
constexpr bool kCounting = false;
#endif

namespace {

bool CountBytes(void* context, const char*, size_t size) {
    *static_cast<size_t*>(context) += size;
    return true;
}

std::vector<ScriptStep> PlayScript() {
    std::ifstream in(std::string(TORVALUNE_SOURCE_DIR) + "/bench/play.script");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(ParseButtonScript(text.str(), steps, error)) << error;
    return steps;
}

void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
        GameTick();
        ClearSoundRequests();
    }
}

class AllocationFree : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kCounting) GTEST_SKIP() << "the sanitizer build keeps its own allocator";
        StartHeadless();
        SetInputScript({});
    }
    ScratchDirectory dir{"alloc"};
};

TEST_F(AllocationFree, TheCounterSeesAllocations) {
    // The hooks are live: a vector and a malloc are both counted.
    const long n = AllocationsDuring([] {
        std::vector<int> v(100);
        void* p = std::malloc(10);
        std::free(p);
        EXPECT_EQ(v.size(), 100u);
    });
    EXPECT_EQ(n, 2);
}

TEST_F(AllocationFree, DrawingTheBusiestFrames) {
    BuildCrowd(Crowd::Drawn);
    const long n = AllocationsDuring([] {
        DrawGameScreen();
        DrawRoundBanner();
        g_scene.timer = 4;
        DrawWipe(false);
        DrawText("PUSH ENTER TO START", 225, 260);
        DrawNumber(560, 2, 6, 999999);
    });
    EXPECT_EQ(n, 0);
}

TEST_F(AllocationFree, TickingCrowdedBoards) {
    struct Case {
        const char* name;
        Crowd crowd;
    };
    for (const Case& c : {Case{"busy", Crowd::Busy}, Case{"blasting", Crowd::Blasting},
                          Case{"drawn", Crowd::Drawn}}) {
        BuildCrowd(c.crowd);
        // Through the scene machine: updates, drawing and the present, until
        // the crowd has walked, fired, exploded and dropped its effects.
        const long n = AllocationsDuring([] { Ticks(600); });
        EXPECT_EQ(n, 0) << c.name;
    }
}

TEST_F(AllocationFree, EveryScene) {
    struct Case {
        const char* name;
        int32_t scene, lives;
        int32_t sceneAfter;
    };
    // Failed with lives left goes back to play; with the last life, to the
    // game-over screen (which saves a new high score) and the title; Clear
    // builds and sets up the next round.
    for (const Case& c : {Case{"failed", Failed, 3, Play}, Case{"game over", Failed, 1, Title},
                          Case{"clear", Clear, 3, Play}}) {
        BuildCrowd(Crowd::Busy);
        g_game.lives = c.lives;
        g_game.score = 5000;
        g_game.highScore = 100;
        SetScene(c.scene);
        const long n = AllocationsDuring([] { Ticks(800); });
        EXPECT_EQ(n, 0) << c.name;
        EXPECT_EQ(g_scene.scene, c.sceneAfter) << c.name;
    }
    EXPECT_EQ(LoadHighScore(), 5000);
}

TEST_F(AllocationFree, TheBootTickReadsTheHighScoreWithoutAllocating) {
    SaveHighScore(42);
    ResetWorld();
    const long n = AllocationsDuring([] { Ticks(1); });
    EXPECT_EQ(n, 0);
    EXPECT_EQ(g_game.highScore, 42);
}

TEST_F(AllocationFree, AWholeSessionAfterTheBootTick) {
    const std::vector<ScriptStep> script = PlayScript();
    ResetWorld();
    Srand(1);
    SetInputScript(script);
    RecorderBegin(1);
    Ticks(1);  // boot: reads the high-score file
    RecorderTick();
    ASSERT_EQ(g_scene.scene, Title);
    const int64_t ticks = ScriptLength(script) - 1;
    int32_t scenesSeen = 0;
    size_t recorded = 0;
    // The recorder keeps every tick and writes the game at its end.
    const long n = AllocationsDuring([&] {
        for (int64_t t = 0; t < ticks; ++t) {
            GameTick();
            RecorderTick();
            ClearSoundRequests();
            scenesSeen |= 1 << g_scene.scene;
        }
        RecorderEndRun();
        WriteRecording(LastRecordedGame(), "date", "program", CountBytes, &recorded);
    });
    EXPECT_GT(recorded, 100u);
    EXPECT_EQ(n, 0);
    // The session went through title, play and failed.
    EXPECT_EQ(scenesSeen & (1 << Title | 1 << Play | 1 << Failed),
              1 << Title | 1 << Play | 1 << Failed);
}

}  // namespace
