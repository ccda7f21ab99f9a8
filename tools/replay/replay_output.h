// What the replay tool writes about the world after a tick.
#pragma once

#include <cstdint>
#include <cstdio>

// crc32 of every record of the world and the generator state.
uint32_t WorldHash();
// crc32 of the 307200 index bytes of the back buffer.
uint32_t FrameHash();
// One JSON object (one line) describing the whole world after tick.
void WriteDumpLine(std::FILE* out, int64_t tick);
// The back buffer through the palette as an RGB PNG; false on failure.
bool WriteFramePng(const char* path);
