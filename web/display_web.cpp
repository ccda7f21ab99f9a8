// The display in a page: the 8-bit back buffer through the palette into
// RGBA pixels, once per animation frame, only where they changed. The page
// shows the picture at the screen's resolution, made here (sharp_fit.h) into
// a canvas the browser copies as it is; the 640 x 480 canvas, which the
// browser would have to scale, holds the picture for kept frames and for
// screens too large for that (page.js).
#include <emscripten.h>

#include <algorithm>
#include <cstring>

#include "platform/display.h"
#include "video/video.h"
#include "web/sharp_fit.h"
#include "web/web.h"

// Imported from JavaScript; they stay outside any namespace. The pixels stay
// in the program's memory, where the page reads the rectangle at (left, top)
// that changed.
EM_JS(void, WebCanvasPut,
      (const uint32_t* pixels, int w, int h, int left, int top, int cols, int rows),
      { Module.tv.paint(HEAPU8.buffer, pixels, w, h, left, top, cols, rows); });
EM_JS(void, WebViewPut,
      (const uint32_t* pixels, int w, int h, int left, int top, int cols, int rows),
      { Module.tv.paintView(HEAPU8.buffer, pixels, w, h, left, top, cols, rows); });
EM_JS(void, WebPainted, (), { Module.tv.painted(); });

namespace {

uint32_t g_pixels[kScreenW * kScreenH];
uint64_t g_paintedVersion = 0;
bool g_painted = false;
// What the program last converted. Only the part that differs is painted
// again, and a picture drawn again the same (the title, a standing board)
// not at all, which spares the browser the copy and the compositing.
uint8_t g_shown[kScreenW * kScreenH];
PaletteEntry g_shownPalette[256];
// The columns left..right-1 of each row that changed (left == right: none).
int16_t g_rowLeft[kScreenH], g_rowRight[kScreenH];

struct Rect {
    int left, top, right, bottom;  // right and bottom exclusive; empty when top == bottom
};
constexpr Rect kWhole{0, 0, kScreenW, kScreenH};

// The picture as shown, in device pixels; width 0 when the page shows the
// 640 x 480 canvas instead.
struct ShownPicture {
    int width, height;
    FitTap columns[kMaxFitWidth];
    FitTap rows[kMaxFitHeight];
    uint16_t columnFrom[kScreenW + 1], columnUpTo[kScreenW + 1];
    uint16_t rowFrom[kScreenH + 1], rowUpTo[kScreenH + 1];
    uint32_t pixels[kMaxFitWidth * kMaxFitHeight];
};
ShownPicture g_view;
constexpr int kPutRows = 16;
// The canvas not shown falls behind; made whole when it is next wanted.
bool g_canvasBehind = false;
bool g_viewBehind = false;

Rect FindChanges() {
    Rect c{kScreenW, kScreenH, 0, 0};
    for (int y = 0; y < kScreenH; ++y) {
        const uint8_t* a = &g_shown[y * kScreenW];
        const uint8_t* b = &g_backBuffer[y * kScreenW];
        g_rowLeft[y] = g_rowRight[y] = 0;
        if (std::memcmp(a, b, kScreenW) == 0) continue;
        int left = 0, right = kScreenW;
        while (a[left] == b[left]) ++left;
        while (a[right - 1] == b[right - 1]) --right;
        g_rowLeft[y] = static_cast<int16_t>(left);
        g_rowRight[y] = static_cast<int16_t>(right);
        c.left = std::min(c.left, left);
        c.right = std::max(c.right, right);
        c.top = std::min(c.top, y);
        c.bottom = y + 1;
    }
    if (c.bottom == 0) c = Rect{0, 0, 0, 0};
    return c;
}

void MarkWhole() {
    for (int y = 0; y < kScreenH; ++y) {
        g_rowLeft[y] = 0;
        g_rowRight[y] = kScreenW;
    }
}

// Widens left..right-1 to take in the columns of row y that changed.
void TakeRowChanges(int y, int& left, int& right) {
    if (g_rowLeft[y] == g_rowRight[y]) return;
    left = std::min<int>(left, g_rowLeft[y]);
    right = std::max<int>(right, g_rowRight[y]);
}

// Only the shown pixels whose taps reach a changed pixel are made again.
void PaintView(const Rect& c) {
    ShownPicture& v = g_view;
    for (int y = v.rowFrom[c.top]; y < v.rowUpTo[c.bottom]; ++y) {
        const FitTap& t = v.rows[y];
        int left = kScreenW, right = 0;
        TakeRowChanges(t.a, left, right);
        TakeRowChanges(t.b, left, right);
        if (left >= right) continue;
        const int from = v.columnFrom[left], to = v.columnUpTo[right];
        FitRow(&g_pixels[t.a * kScreenW], &g_pixels[t.b * kScreenW], t.weight, v.columns, from, to,
               &v.pixels[y * v.width + from]);
    }
    // Put in bands of rows, each as wide as its own changes: the browser
    // copies only those, where one rectangle around all would often be half
    // the picture.
    for (int band = c.top / kPutRows * kPutRows; band < c.bottom; band += kPutRows) {
        const int end = std::min(band + kPutRows, kScreenH);
        int left = kScreenW, right = 0;
        for (int y = band; y < end; ++y) TakeRowChanges(y, left, right);
        if (left >= right) continue;
        const int x0 = v.columnFrom[left], y0 = v.rowFrom[band];
        WebViewPut(v.pixels, v.width, v.height, x0, y0, v.columnUpTo[right] - x0,
                   v.rowUpTo[end] - y0);
    }
}

void PutCanvas(const Rect& c) {
    WebCanvasPut(g_pixels, kScreenW, kScreenH, c.left, c.top, c.right - c.left, c.bottom - c.top);
}

}  // namespace

// The page shows the picture at width x height device pixels, prescaled
// by `prescale` (a whole factor: width = 640 x prescale); 0 x 0: the 640 x 480
// canvas, scaled by the browser. 0 when that size is too large to make here.
extern "C" EMSCRIPTEN_KEEPALIVE int WebShowPicture(int width, int height, int prescale) {
    if (width <= 0 || height <= 0 || prescale <= 0) {
        g_view.width = g_view.height = 0;
    } else {
        if (width > kMaxFitWidth || height > kMaxFitHeight) return 0;
        g_view.width = width;
        g_view.height = height;
        MakeFitTaps(kScreenW, prescale, width, g_view.columns, g_view.columnFrom,
                    g_view.columnUpTo);
        MakeFitTaps(kScreenH, prescale, height, g_view.rows, g_view.rowFrom, g_view.rowUpTo);
        g_viewBehind = true;
    }
    // Shown at once, not at the next change.
    g_paintedVersion = ~g_pictureVersion;
    PaintCanvas();
    return 1;
}

bool InitVideo() {
    g_painted = false;
    return CreateVideoSurfaces();
}

// The picture reaches the page at the end of the animation frame
// (PaintCanvas); presenting twice in a pass changes nothing there.
void PresentFrame() {}

void PaintCanvas() {
    if (!g_bBackBufferReady) return;
    if (g_painted && g_paintedVersion == g_pictureVersion) return;
    g_paintedVersion = g_pictureVersion;
    Rect c = kWhole;
    if (g_painted && std::memcmp(g_shownPalette, g_palette, sizeof g_shownPalette) == 0)
        c = FindChanges();
    else
        MarkWhole();
    if (c.top != c.bottom) {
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
            for (int x = g_rowLeft[y]; x < g_rowRight[y]; ++x)
                g_pixels[y * kScreenW + x] = lut[g_backBuffer[y * kScreenW + x]];
        g_painted = true;
    }
    bool& behind = g_view.width > 0 ? g_viewBehind : g_canvasBehind;
    if (behind) {
        c = kWhole;
        MarkWhole();
        behind = false;
    }
    if (c.top == c.bottom) return;
    if (g_view.width > 0) {
        PaintView(c);
        g_canvasBehind = true;
    } else {
        PutCanvas(c);
        g_viewBehind = true;
    }
    WebPainted();
}

void PaintCanvasWhole() {
    PaintCanvas();
    if (!g_painted || !g_canvasBehind) return;
    PutCanvas(kWhole);
    g_canvasBehind = false;
}
