// The game's pace in a browser, which cannot sleep: each animation frame
// adds the time since the last one, and a tick runs whenever a whole tick's
// budget has gathered. A tick that asked to sleep (the round-clear wait)
// costs its sleep instead, so the next tick comes that much later. Plain
// arithmetic, so the host build's tests check it.
#pragma once

#include <cstdint>

#include "game/host.h"

// One tick's budget, as every host has it.
constexpr double kTickBudgetMs = kTickMs;
// Time gathered beyond this is dropped: after a stall (a busy machine, a
// page in the background) the game goes on at its pace rather than racing
// to catch up, as the desktop's loop does.
constexpr double kMaxGatheredMs = 3 * kTickBudgetMs;

struct TickPace {
    double gatheredMs;  // may go below 0 after a tick that slept
};

// The time since the previous animation frame.
void PaceFrame(TickPace& pace, double elapsedMs);
bool PaceTickDue(const TickPace& pace);
// After each tick, with the milliseconds it asked to sleep.
void PaceTickRan(TickPace& pace, int32_t sleptMs);
// Pauses (page inactive, a message box open) start afresh.
void PaceReset(TickPace& pace);
