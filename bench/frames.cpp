#include "bench/frames.h"

#include "bench/crowd.h"
#include "game/game.h"
#include "game/world.h"
#include "video/video.h"

// The benchmark is linked with --wrap on BlitClipped: every call from the
// sprite layer comes here first, and is noted while a frame is recorded.
extern "C" void __real__Z11BlitClippediiiiii(int32_t, int32_t, int32_t, int32_t, int32_t,
                                             int32_t);

namespace {

FrameRecord* g_recording = nullptr;

// The blitter's clipping, step for step, to know what each call copies.
// RecordFrame checks the result against the real back buffer.
void NoteCopy(FrameRecord& rec, int64_t dx, int64_t dy, int64_t l, int64_t t, int64_t r,
              int64_t b) {
    ++rec.sprites;
    const int64_t cl = g_clipRect.left, ct = g_clipRect.top;
    const int64_t cr = g_clipRect.right, cb = g_clipRect.bottom;
    int64_t w = r - l, h = b - t;
    if (dx + w < cl || dy + h < ct || cr < dx || cb < dy) return;
    if (dx < cl) {
        l += cl - dx;
        dx = cl;
        w = r - l;
    }
    if (dx + w > cr) r -= dx + w - cr;
    if (dy < ct) {
        t += ct - dy;
        dy = ct;
        h = b - t;
    }
    if (dy + h > cb) b -= dy + h - cb;
    w = r - l;
    h = b - t;
    if (w <= 0 || h <= 0) return;
    rec.copies.push_back(CopyRect{int32_t(dx), int32_t(dy), int32_t(l), int32_t(t), int32_t(w),
                                  int32_t(h)});
    rec.bytes += w * h;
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
