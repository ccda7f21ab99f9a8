// Clock, sleep and the debug channel of the desktop program.
#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "desktop/messages.h"
#include "desktop/system_desktop.h"
#include "platform/system.h"

uint32_t ClockMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Wraps like a 32-bit millisecond counter.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

namespace {

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The longest a wake-up is taken to come late; beyond it the machine was
// busy, which says nothing of the timer.
constexpr int64_t kLatenessCapNs = 1000000;

bool g_bSleepsSkipped = false;

}  // namespace

void SkipSleeps(bool skip) { g_bSleepsSkipped = skip; }

void SleepMs(int32_t ms) {
    // Without the kernel's default 50 us of timer slack on every wake-up.
    static const bool kPreciseWakeups = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)kPreciseWakeups;
    if (ms <= 0 || g_bSleepsSkipped) return;
    // A wake-up comes a little late (a tenth of a millisecond on a virtual
    // machine), which would slow the game's pace by a measurable fraction.
    // The sleep aims early by the lateness of the last wake-ups, so that the
    // pauses end on time on average, without spinning on the processor.
    static int64_t lateNs = 0;
    const int64_t deadline = MonotonicNs() + static_cast<int64_t>(ms) * 1000000;
    const int64_t wake = deadline - lateNs;
    timespec until{static_cast<time_t>(wake / 1000000000), static_cast<long>(wake % 1000000000)};
    // Resume after a signal for the rest of the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    const int64_t late = MonotonicNs() - wake;
    if (late >= 0 && late <= kLatenessCapNs) lateNs += (late - lateNs) / 8;
}

void DebugOutput(const char* line) {
    line = Translated(line);
    std::fputs(line, stderr);
    const size_t n = std::strlen(line);
    if (n == 0 || line[n - 1] != '\n') std::fputc('\n', stderr);
}
