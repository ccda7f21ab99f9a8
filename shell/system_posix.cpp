// Clock, sleep and the debug channel of the desktop program.
#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "shell/system.h"

uint32_t ClockMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Wraps like a 32-bit millisecond counter.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void SleepMs(int32_t ms) {
    // The kernel's default 50 us of timer slack, added to every pause of the
    // frame loop, would slow the game's pace by a measurable fraction.
    static const bool kPreciseWakeups = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)kPreciseWakeups;
    if (ms <= 0) return;
    timespec wait{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // Resume after a signal for the rest of the wait.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void DebugOutput(const char* line) {
    std::fputs(line, stderr);
    const size_t n = std::strlen(line);
    if (n == 0 || line[n - 1] != '\n') std::fputc('\n', stderr);
}
