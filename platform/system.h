// System seam: the clock, sleeping, the debug channel and message boxes.
// system_posix.cpp + the GTK shell provide them on the desktop,
// system_headless.cpp in tests and the replay tool.
#pragma once

#include <cstdint>

// A 32-bit millisecond count (wraps); used only by the frame loop's pacing.
uint32_t ClockMs();
// Blocks the game thread (frame-loop pacing, the round-clear wait).
void SleepMs(int32_t ms);
// One line for developers; players see nothing. UTF-8.
void DebugOutput(const char* line);
// A modal message with an OK button; returns once it is dismissed. UTF-8.
void ShowMessageBox(const char* text, const char* caption);
