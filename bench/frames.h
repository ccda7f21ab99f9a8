// The frames the compose benchmarks draw, and the record of every copy a
// frame makes, so that the same frame can be composed by other means.
#pragma once

#include <cstdint>
#include <vector>

// One keyed copy as the blitter makes it, after clipping.
struct CopyRect {
    int32_t dx, dy;  // destination top-left in the back buffer
    int32_t sx, sy;  // source top-left in the sheet
    int32_t w, h;
};

struct FrameRecord {
    std::vector<CopyRect> copies;
    int64_t sprites = 0;  // BlitClipped calls, including the clipped-away ones
    int64_t bytes = 0;    // pixels copied (w * h summed)
};

enum class FrameKind {
    Play,  // the play screen of the crowded board, with the round banner
    Open,  // the same on a board of floor alone
    Wipe,  // the same screen under a half-way cover wipe
};

// Builds the world for the frame (the drawn crowd) and draws it once.
void PrepareFrame(FrameKind kind);
// Draws the frame with the game's own calls, as a tick does.
void DrawFrame(FrameKind kind);
// Records the copies of one DrawFrame.
FrameRecord RecordFrame(FrameKind kind);
