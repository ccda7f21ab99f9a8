// The display in a page: the 8-bit back buffer through the palette into the
// canvas's RGBA pixels, once per animation frame, only where they changed.
// The canvas holds the 640 x 480 picture itself; the page shows it at a
// whole factor with nearest-neighbour scaling (image-rendering: pixelated)
// or from a prescaled copy (page.js).
#include <emscripten.h>

#include <cstring>

#include "platform/display.h"
#include "video/video.h"
#include "web/web.h"

// Imported from JavaScript; they stay outside any namespace. The rows
// top..top+rows of the picture, of which columns left..left+cols changed.
EM_JS(void, WebCanvasPut,
      (const uint32_t* pixels, int w, int h, int left, int top, int cols, int rows), {
          Module.tv.paint(HEAPU8.subarray(pixels + top * w * 4, pixels + (top + rows) * w * 4), w,
                          h, left, top, cols, rows);
      });

namespace {

uint32_t g_pixels[kScreenW * kScreenH];
uint64_t g_paintedVersion = 0;
bool g_painted = false;
// What the canvas shows. Only the part that differs is painted again, and
// a picture drawn again the same (the title, a standing board) not at all,
// which spares the browser the conversion and the compositing.
uint8_t g_shown[kScreenW * kScreenH];
PaletteEntry g_shownPalette[256];

struct Changed {
    int left, top, right, bottom;  // right and bottom exclusive; empty when top == bottom
};

Changed FindChanges() {
    Changed c{kScreenW, 0, 0, 0};
    int y = 0;
    while (y < kScreenH &&
           std::memcmp(&g_shown[y * kScreenW], &g_backBuffer[y * kScreenW], kScreenW) == 0)
        ++y;
    if (y == kScreenH) return c;
    c.top = y;
    c.bottom = kScreenH;
    while (std::memcmp(&g_shown[(c.bottom - 1) * kScreenW],
                       &g_backBuffer[(c.bottom - 1) * kScreenW], kScreenW) == 0)
        --c.bottom;
    for (y = c.top; y < c.bottom; ++y) {
        const uint8_t* a = &g_shown[y * kScreenW];
        const uint8_t* b = &g_backBuffer[y * kScreenW];
        int x = 0;
        while (x < c.left && a[x] == b[x]) ++x;
        if (x < c.left) c.left = x;
        x = kScreenW;
        while (x > c.right && a[x - 1] == b[x - 1]) --x;
        if (x > c.right) c.right = x;
    }
    return c;
}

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
    g_paintedVersion = g_pictureVersion;
    Changed c{0, 0, kScreenW, kScreenH};
    if (g_painted && std::memcmp(g_shownPalette, g_palette, sizeof g_shownPalette) == 0) {
        c = FindChanges();
        if (c.top == c.bottom) return;
    }
    for (int y = c.top; y < c.bottom; ++y)
        std::memcpy(&g_shown[y * kScreenW + c.left], &g_backBuffer[y * kScreenW + c.left],
                    static_cast<size_t>(c.right - c.left));
    std::memcpy(g_shownPalette, g_palette, sizeof g_shownPalette);
    // ImageData's bytes are red, green, blue, alpha.
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = 0xFF000000u | (uint32_t{g_palette[i].blue} << 16) |
                 (uint32_t{g_palette[i].green} << 8) | g_palette[i].red;
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x)
            g_pixels[y * kScreenW + x] = lut[g_backBuffer[y * kScreenW + x]];
    WebCanvasPut(g_pixels, kScreenW, kScreenH, c.left, c.top, c.right - c.left, c.bottom - c.top);
    g_painted = true;
}
