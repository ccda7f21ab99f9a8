// What the replay tool writes about the world after a tick.
#pragma once

#include <cstdint>
#include <cstdio>

#include "world/state_hash.h"

// One JSON object (one line) describing the whole world after tick.
void WriteDumpLine(std::FILE* out, int64_t tick);
// The back buffer through the palette as an RGB PNG; false on failure, and
// always where the build has no libpng (a cross build).
bool WriteFramePng(const char* path);
#if defined(TORVALUNE_PNG)
constexpr bool kWritesPng = true;
#else
constexpr bool kWritesPng = false;
#endif
