// System seam: sleeping, the debug channel and failure reports.
// system_posix.cpp + system_gtk.cpp provide them on the desktop,
// system_web.cpp in the page, system_headless.cpp in tests and the replay
// tool.
#pragma once

#include <cstdint>

// Blocks the game thread (frame-loop pacing, the round-clear wait). In the
// page, which may not block, the next tick comes that much later instead.
void SleepMs(int32_t ms);
// One line for developers; players see nothing. UTF-8.
void DebugOutput(const char* line);

// Marks a text the platform shows in the player's language (the program's
// message catalogue is gathered from these marks); it is the text itself.
#define GameText(text) text

// A failure the player should learn the cause of: what failed (a GameText),
// the file or device it concerns, and why (strerror, the library's words or
// a GameText). The desktop writes "torvalune: <what>: <path>: <reason>" to
// stderr in the player's language.
void ReportFailure(const char* what, const char* path, const char* reason);
