#include "bench/frames.h"

#include "bench/crowd.h"
#include "game/game.h"
#include "video/blit.h"
#include "video/video.h"
#include "world/world.h"

namespace {

FrameRecord* g_recording = nullptr;

// What each call copies, by the blitter's own clipping.
void NoteCopy(int32_t dx, int32_t dy, int32_t l, int32_t t, int32_t r, int32_t b) {
    FrameRecord& rec = *g_recording;
    ++rec.sprites;
    ClippedCopy c;
    if (!ClipCopy(dx, dy, l, t, r, b, c)) return;
    rec.copies.push_back(CopyRect{c.destX, c.destY, c.left, c.top, c.width, c.height});
    rec.bytes += int64_t(c.width) * c.height;
}

}  // namespace

void PrepareFrame(FrameKind kind) {
    StartHeadless();
    BuildCrowd(kind == FrameKind::Open ? Crowd::DrawnOpen : Crowd::Drawn);
}

void DrawFrame(FrameKind kind) {
    DrawGameScreen();
    if (kind != FrameKind::Wipe) {
        DrawRoundBanner();
    } else {
        // Stage 4 of 9 (sprite 655): half of every tile's pixels are key.
        g_scene.timer = 4;
        g_scene.frameCount = 1;  // so the stage holds from frame to frame
        DrawWipe(false);
        g_scene.frameCount = 0;
    }
}

FrameRecord RecordFrame(FrameKind kind) {
    FrameRecord rec;
    g_recording = &rec;
    g_blitRecorder = NoteCopy;
    DrawFrame(kind);
    g_blitRecorder = nullptr;
    g_recording = nullptr;
    return rec;
}
