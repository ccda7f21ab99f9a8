// The desktop's clock and message boxes, beyond the system seam.
#pragma once

#include <cstdint>

// A 32-bit millisecond count (wraps); used only by the frame loop's pacing.
uint32_t ClockMs();
// A modal message with an OK button; returns once it is dismissed. UTF-8.
// details, when given, is shown beneath the text (the files it concerns).
void ShowMessageBox(const char* text, const char* caption, const char* details = nullptr);
