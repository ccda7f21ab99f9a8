// The browser page's pace: the frame loop turns animation frames of any rate
// into the desktop's tick every 14 ms, makes the round-clear wait's sleep a
// delay before the next tick, and never races to catch up after a stall.
#include <gtest/gtest.h>

#include <vector>

#include "web/pace.h"

namespace {

// Runs the loop over `durationMs` of animation frames `frameMs` apart; the
// tick numbered `sleepyTick` asks to sleep `sleepMs`. The times the ticks ran.
std::vector<double> TickTimes(double frameMs, double durationMs, int sleepyTick = -1,
                              int32_t sleepMs = 0) {
    TickPace pace{};
    std::vector<double> times;
    for (double now = 0; now < durationMs; now += frameMs) {
        PaceFrame(pace, now == 0 ? 0 : frameMs);
        while (PaceTickDue(pace)) {
            times.push_back(now);
            const bool sleepy = static_cast<int>(times.size()) == sleepyTick;
            PaceTickRan(pace, sleepy ? sleepMs : 0);
        }
    }
    return times;
}

TEST(WebPace, TheDesktopsTicksAtAnyFrameRate) {
    for (double hz : {50.0, 60.0, 75.0, 120.0, 144.0, 240.0}) {
        const double frameMs = 1000.0 / hz;
        const std::vector<double> times = TickTimes(frameMs, 10000);
        EXPECT_NEAR(static_cast<double>(times.size()), 10000 / kTickBudgetMs,
                    1 + frameMs / kTickBudgetMs)
            << hz << " Hz";
    }
}

TEST(WebPace, ASleepDelaysTheNextTickInsteadOfBlocking) {
    const std::vector<double> times = TickTimes(0.5, 1000, 20, 30);
    ASSERT_GT(times.size(), 22u);
    EXPECT_NEAR(times[19] - times[18], kTickBudgetMs, 0.5);
    // Like the desktop's pass, the sleeping tick lasts its sleep, not the
    // sleep on top of the budget.
    EXPECT_NEAR(times[20] - times[19], 30, 0.5);
    EXPECT_NEAR(times[21] - times[20], kTickBudgetMs, 0.5);
}

TEST(WebPace, NoCatchingUpAfterAStallOrAPause) {
    TickPace pace{};
    PaceFrame(pace, 5000);  // a frame five seconds late
    int burst = 0;
    while (PaceTickDue(pace)) {
        PaceTickRan(pace, 0);
        ++burst;
    }
    EXPECT_EQ(burst, static_cast<int>(kMaxGatheredMs / kTickBudgetMs));

    // A pause forgets the time gathered, but a pending sleep still delays.
    PaceFrame(pace, 13);
    PaceReset(pace);
    PaceFrame(pace, 13);
    EXPECT_FALSE(PaceTickDue(pace));
    PaceTickRan(pace, 30);
    PaceReset(pace);
    PaceFrame(pace, 30);  // 17 of them still owed to the sleep
    EXPECT_FALSE(PaceTickDue(pace));
    PaceFrame(pace, 1);
    EXPECT_TRUE(PaceTickDue(pace));
}

}  // namespace
