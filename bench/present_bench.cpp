// Presenting a frame on the desktop: the back buffer through the palette
// into the RGB24 image, and cairo painting that image into the window 1:1
// or scaled up for full screen.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench.h"
#include "bench/frames.h"
#include "video/present.h"
#include "video/video.h"

namespace {

cairo_surface_t* g_picture = nullptr;  // the program's shown image, RGB24
cairo_surface_t* g_pictureArgb = nullptr;

void ConvertFrame(cairo_surface_t* target) {
    cairo_surface_flush(target);
    IndexedToRgb32(g_backBuffer, kScreenW, kScreenW, kScreenH, g_palette,
                   cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target));
    cairo_surface_mark_dirty(target);
}

enum class Fit {
    Game,     // the program's placement: the largest whole factor, centred
    Stretch,  // the whole area, whatever the aspect
};

// The calls of the picture area's draw handler (DrawPicture in
// video/display_gtk.cpp) for an area of w x h; kept in step with it.
void Paint(cairo_t* cr, cairo_surface_t* picture, int w, int h, Fit fit, bool nearest) {
    double x = 0, y = 0, sx = double(w) / kScreenW, sy = double(h) / kScreenH;
    if (fit == Fit::Game) {
        int factor = w / kScreenW < h / kScreenH ? w / kScreenW : h / kScreenH;
        if (factor < 1) factor = 1;
        x = (w - kScreenW * factor) / 2;
        y = (h - kScreenH * factor) / 2;
        sx = sy = factor;
    }
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, x, y, kScreenW * sx, kScreenH * sy);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_translate(cr, x, y);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, picture, 0, 0);
    if (nearest) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, kScreenW, kScreenH);
    cairo_fill(cr);
}

void BM_Convert(benchmark::State& state) {
    for (auto _ : state) {
        ConvertFrame(g_picture);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kScreenW) * kScreenH * 4);
}

template <void (*Form)(const uint8_t*, int32_t, int32_t, int32_t, const PaletteEntry*, uint8_t*,
                       int32_t)>
void BM_ConvertForm(benchmark::State& state) {
    for (auto _ : state) {
        cairo_surface_flush(g_picture);
        Form(g_backBuffer, kScreenW, kScreenW, kScreenH, g_palette,
             cairo_image_surface_get_data(g_picture), cairo_image_surface_get_stride(g_picture));
        cairo_surface_mark_dirty(g_picture);
        benchmark::ClobberMemory();
    }
}

void BM_Paint(benchmark::State& state, int w, int h, Fit fit, bool nearest, bool convert,
              bool argbSource) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(target);
    cairo_surface_t* source = argbSource ? g_pictureArgb : g_picture;
    for (auto _ : state) {
        if (convert) ConvertFrame(source);
        Paint(cr, source, w, h, fit, nearest);
        cairo_surface_flush(target);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}

void BM_Memcpy(benchmark::State& state) {
    const size_t n = size_t(kScreenW) * kScreenH * 4;
    auto* a = static_cast<uint8_t*>(std::aligned_alloc(64, n));
    auto* b = static_cast<uint8_t*>(std::aligned_alloc(64, n));
    std::memset(a, 1, n);
    std::memset(b, 2, n);
    for (auto _ : state) {
        std::memcpy(b, a, n);
        benchmark::DoNotOptimize(b);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(n));
    std::free(a);
    std::free(b);
}

}  // namespace

void RegisterPresentBenchmarks() {
    PrepareFrame(FrameKind::Play);
    DrawFrame(FrameKind::Play);
    g_picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kScreenW, kScreenH);
    g_pictureArgb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kScreenW, kScreenH);
    ConvertFrame(g_picture);
    ConvertFrame(g_pictureArgb);
    cairo_surface_flush(g_pictureArgb);
    uint8_t* argb = cairo_image_surface_get_data(g_pictureArgb);
    for (int i = 0; i < kScreenW * kScreenH; ++i) argb[4 * i + 3] = 0xFF;  // opaque, still blended
    cairo_surface_mark_dirty(g_pictureArgb);
    benchmark::RegisterBenchmark("Present/memcpy_640x480x4", BM_Memcpy);
    benchmark::RegisterBenchmark("Present/convert", BM_Convert);
    benchmark::RegisterBenchmark("Present/convert_portable",
                                 BM_ConvertForm<IndexedToRgb32Portable>);
    if (IndexedToRgb32WideUsable())
        benchmark::RegisterBenchmark("Present/convert_avx512vbmi",
                                     BM_ConvertForm<IndexedToRgb32Wide>);
    benchmark::RegisterBenchmark("Present/paint_1to1", BM_Paint, 640, 480, Fit::Game, true, false,
                                 false);
    benchmark::RegisterBenchmark("Present/convert+paint_1to1", BM_Paint, 640, 480, Fit::Game, true,
                                 true, false);
    benchmark::RegisterBenchmark("Present/paint_1to1_argb32_source", BM_Paint, 640, 480, Fit::Game,
                                 true, false, true);
    benchmark::RegisterBenchmark("Present/paint_1920x1080_game_2x_nearest", BM_Paint, 1920, 1080,
                                 Fit::Game, true, false, false);
    benchmark::RegisterBenchmark("Present/paint_1920x1080_stretch_nearest", BM_Paint, 1920, 1080,
                                 Fit::Stretch, true, false, false);
    benchmark::RegisterBenchmark("Present/paint_1920x1080_stretch_default_filter", BM_Paint, 1920,
                                 1080, Fit::Stretch, false, false, false)
        ->Unit(benchmark::kMillisecond);
}
