#include "bench/frames.h"

#include "bench/crowd.h"
#include "game/game.h"
#include "game/world.h"
#include "video/blit.h"
#include "video/video.h"

// The benchmark is linked with --wrap on BlitClipped: every call from the
// sprite layer comes here first, and is noted while a frame is recorded.
extern "C" void __real__Z11BlitClippediiiiii(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

namespace {

FrameRecord* g_recording = nullptr;

// What each call copies, by the blitter's own clipping.
void NoteCopy(FrameRecord& rec, int32_t dx, int32_t dy, int32_t l, int32_t t, int32_t r,
              int32_t b) {
    ++rec.sprites;
    ClippedCopy c;
    if (!ClipCopy(dx, dy, l, t, r, b, c)) return;
    rec.copies.push_back(CopyRect{c.destX, c.destY, c.left, c.top, c.width, c.height});
    rec.bytes += int64_t(c.width) * c.height;
}

}  // namespace

extern "C" void __wrap__Z11BlitClippediiiiii(int32_t destX, int32_t destY, int32_t left,
                                             int32_t top, int32_t right, int32_t bottom) {
    if (g_recording) [[unlikely]]
        NoteCopy(*g_recording, destX, destY, left, top, right, bottom);
    __real__Z11BlitClippediiiiii(destX, destY, left, top, right, bottom);
}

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
    DrawFrame(kind);
    g_recording = nullptr;
    return rec;
}
