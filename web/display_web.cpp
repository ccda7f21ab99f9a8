// The display in a page: the 8-bit back buffer through the palette into the
// canvas's RGBA pixels, once per animation frame. The canvas holds the
// 640 x 480 picture itself; the page shows it at a whole factor with
// nearest-neighbour scaling (image-rendering: pixelated).
#include <emscripten.h>

#include "platform/display.h"
#include "video/video.h"
#include "web/web.h"

// Imported from JavaScript; they stay outside any namespace.
EM_JS(void, WebCanvasPut, (const uint32_t* pixels, int w, int h),
      { Module.tv.paint(HEAPU8.subarray(pixels, pixels + w * h * 4), w, h); });

namespace {

uint32_t g_pixels[kScreenW * kScreenH];
uint64_t g_paintedVersion = 0;
bool g_painted = false;

}  // namespace

bool InitVideo() {
    g_painted = false;
    return CreateVideoSurfaces();
}

// The picture reaches the canvas at the end of the animation frame
// (PaintCanvas); presenting twice in a pass changes nothing there.
void PresentFrame() {}

void PaintCanvas() {
    if (!g_bBackBufferReady) return;
    if (g_painted && g_paintedVersion == g_pictureVersion) return;
    // ImageData's bytes are red, green, blue, alpha.
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = 0xFF000000u | (uint32_t{g_palette[i].blue} << 16) |
                 (uint32_t{g_palette[i].green} << 8) | g_palette[i].red;
    for (int i = 0; i < kScreenW * kScreenH; ++i) g_pixels[i] = lut[g_backBuffer[i]];
    WebCanvasPut(g_pixels, kScreenW, kScreenH);
    g_paintedVersion = g_pictureVersion;
    g_painted = true;
}
