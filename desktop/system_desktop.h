// The desktop's clock and message boxes, beyond the system seam.
#pragma once

#include <cstdint>

// A 32-bit millisecond count (wraps); used only by the frame loop's pacing.
uint32_t ClockMs();
// While set, SleepMs returns at once: a recording's earlier games run
// unseen without the pauses the game makes for the eye.
void SkipSleeps(bool skip);
// A modal message with an OK button; returns once it is dismissed. UTF-8.
// details, when given, is shown beneath the text (the files it concerns).
void ShowMessageBox(const char* text, const char* caption, const char* details = nullptr);
