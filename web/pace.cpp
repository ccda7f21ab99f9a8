#include "web/pace.h"

void PaceFrame(TickPace& pace, double elapsedMs) {
    if (elapsedMs > 0) pace.gatheredMs += elapsedMs;
    if (pace.gatheredMs > kMaxGatheredMs) pace.gatheredMs = kMaxGatheredMs;
}

bool PaceTickDue(const TickPace& pace) { return pace.gatheredMs >= kTickBudgetMs; }

void PaceTickRan(TickPace& pace, int32_t sleptMs) {
    // The desktop's pass lasts the budget or the tick's own time, whichever
    // is longer; it never sleeps on top of a long tick.
    pace.gatheredMs -= sleptMs > kTickBudgetMs ? sleptMs : kTickBudgetMs;
}

void PaceReset(TickPace& pace) {
    if (pace.gatheredMs > 0) pace.gatheredMs = 0;
}
