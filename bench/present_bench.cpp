// Presenting a frame on the desktop: the back buffer through the palette
// (and scaled up by the whole factor it is shown at) into the RGB24 image,
// and cairo painting that image into the window as it is; against cairo
// scaling a 1x image itself.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench.h"
#include "bench/frames.h"
#include "video/present.h"
#include "video/video.h"

namespace {

cairo_surface_t* g_picture = nullptr;  // the picture at 1x, RGB24
cairo_surface_t* g_pictureArgb = nullptr;

void ConvertFrame(cairo_surface_t* target, ConvertForm form, int factor) {
    cairo_surface_flush(target);
    IndexedToRgb32Scaled(form, g_backBuffer, kScreenW, kScreenW, kScreenH, g_palette, factor,
                         cairo_image_surface_get_data(target),
                         cairo_image_surface_get_stride(target));
    cairo_surface_mark_dirty(target);
}

// Larger than the last-level cache: touched between the cold runs so that
// neither the back buffer nor the image is left in any cache.
constexpr size_t kEvictBytes = size_t(96) << 20;
uint8_t* g_evict = nullptr;

void Evict() {
    for (size_t i = 0; i < kEvictBytes; i += 64) g_evict[i] = uint8_t(g_evict[i] + 1);
    benchmark::ClobberMemory();
}

// The conversion in one form at one factor; cold: from memory, as after the
// pause in the running program, where the tick left little of either side
// in the caches.
void BM_Convert(benchmark::State& state, ConvertForm form, int factor, bool cold) {
    cairo_surface_t* target =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kScreenW * factor, kScreenH * factor);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            Evict();
            state.ResumeTiming();
        }
        ConvertFrame(target, form, factor);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kScreenW) * kScreenH * 4 * factor *
                            factor);
    cairo_surface_destroy(target);
}

enum class Fit {
    Game,     // the program's placement (PlacePicture), the image made at that factor
    Cairo,    // the same placement, the 1x image scaled by cairo, nearest
    Stretch,  // the whole area, whatever the aspect
};

// The calls of the picture area's draw handler (DrawPicture in
// desktop/display_gtk.cpp) for an area of w x h on a screen of scale 1.
void Paint(cairo_t* cr, cairo_surface_t* picture, int w, int h, Fit fit, bool nearest) {
    const PicturePlacement p = PlacePicture(w, h, 1);
    double x = p.x, y = p.y, sx = p.scale, sy = p.scale;
    if (fit == Fit::Stretch) {
        x = y = 0;
        sx = double(w) / kScreenW;
        sy = double(h) / kScreenH;
    }
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, x, y, kScreenW * sx, kScreenH * sy);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (fit == Fit::Game) {
        cairo_set_source_surface(cr, picture, x, y);
    } else {
        cairo_translate(cr, x, y);
        cairo_scale(cr, sx, sy);
        cairo_set_source_surface(cr, picture, 0, 0);
    }
    if (nearest) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (fit == Fit::Game)
        cairo_rectangle(cr, x, y, kScreenW * sx, kScreenH * sy);
    else
        cairo_rectangle(cr, 0, 0, kScreenW, kScreenH);
    cairo_fill(cr);
}

void BM_Paint(benchmark::State& state, int w, int h, Fit fit, bool nearest, bool convert,
              bool argbSource) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(target);
    const int factor = fit == Fit::Game ? int(PlacePicture(w, h, 1).scale) : 1;
    cairo_surface_t* source =
        argbSource ? g_pictureArgb
                   : (factor == 1 ? g_picture
                                  : cairo_image_surface_create(
                                        CAIRO_FORMAT_RGB24, kScreenW * factor, kScreenH * factor));
    if (source != g_picture && source != g_pictureArgb)
        ConvertFrame(source, ChosenConvertForm(), factor);
    for (auto _ : state) {
        if (convert) ConvertFrame(source, ChosenConvertForm(), factor);
        Paint(cr, source, w, h, fit, nearest);
        cairo_surface_flush(target);
        benchmark::ClobberMemory();
    }
    if (source != g_picture && source != g_pictureArgb) cairo_surface_destroy(source);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}

// The copy floor of a frame's bytes; cold: from memory, the caches evicted.
void BM_Memcpy(benchmark::State& state, bool cold) {
    const size_t n = size_t(kScreenW) * kScreenH * 4;
    auto* a = static_cast<uint8_t*>(std::aligned_alloc(64, n));
    auto* b = static_cast<uint8_t*>(std::aligned_alloc(64, n));
    std::memset(a, 1, n);
    std::memset(b, 2, n);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            Evict();
            state.ResumeTiming();
        }
        std::memcpy(b, a, n);
        benchmark::DoNotOptimize(b);
        benchmark::ClobberMemory();
    }
    if (!cold) state.SetBytesProcessed(state.iterations() * int64_t(n));
    std::free(a);
    std::free(b);
}

}  // namespace

void RegisterPresentBenchmarks() {
    PrepareFrame(FrameKind::Play);
    DrawFrame(FrameKind::Play);
    g_evict = static_cast<uint8_t*>(std::malloc(kEvictBytes));
    std::memset(g_evict, 1, kEvictBytes);
    g_picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kScreenW, kScreenH);
    g_pictureArgb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kScreenW, kScreenH);
    ConvertFrame(g_picture, ChosenConvertForm(), 1);
    ConvertFrame(g_pictureArgb, ChosenConvertForm(), 1);
    cairo_surface_flush(g_pictureArgb);
    uint8_t* argb = cairo_image_surface_get_data(g_pictureArgb);
    for (int i = 0; i < kScreenW * kScreenH; ++i) argb[4 * i + 3] = 0xFF;  // opaque, still blended
    cairo_surface_mark_dirty(g_pictureArgb);
    std::printf("palette conversion: the %s form is chosen on this processor\n",
                ConvertFormName(ChosenConvertForm()));
    benchmark::RegisterBenchmark("Present/memcpy_640x480x4", BM_Memcpy, false);
    for (int f = 0; f < kConvertForms; ++f) {
        const ConvertForm form = static_cast<ConvertForm>(f);
        if (!ConvertFormUsable(form)) continue;
        const std::string name = ConvertFormName(form);
        benchmark::RegisterBenchmark(("Present/convert/" + name).c_str(), BM_Convert, form, 1,
                                     false);
        benchmark::RegisterBenchmark(("Present/convert_cold/" + name).c_str(), BM_Convert, form, 1,
                                     true);
        benchmark::RegisterBenchmark(("Present/convert_3x/" + name).c_str(), BM_Convert, form, 3,
                                     false);
    }
    benchmark::RegisterBenchmark("Present/convert_cold/memcpy_640x480x4_cold", BM_Memcpy, true);
    benchmark::RegisterBenchmark("Present/paint_1to1", BM_Paint, 640, 480, Fit::Game, true, false,
                                 false);
    benchmark::RegisterBenchmark("Present/convert+paint_1to1", BM_Paint, 640, 480, Fit::Game, true,
                                 true, false);
    benchmark::RegisterBenchmark("Present/paint_1to1_argb32_source", BM_Paint, 640, 480, Fit::Game,
                                 true, false, true);
    // Full screen at 3x (1920 x 1440): the picture scaled by cairo, against
    // the program's own 3x image painted as it is.
    benchmark::RegisterBenchmark("Present/paint_1920x1440_3x_cairo_nearest", BM_Paint, 1920, 1440,
                                 Fit::Cairo, true, false, false);
    benchmark::RegisterBenchmark("Present/convert+paint_1920x1440_3x_cairo_nearest", BM_Paint, 1920,
                                 1440, Fit::Cairo, true, true, false);
    benchmark::RegisterBenchmark("Present/convert_3x+paint_1920x1440", BM_Paint, 1920, 1440,
                                 Fit::Game, true, true, false);
    benchmark::RegisterBenchmark("Present/paint_1920x1080_stretch_nearest", BM_Paint, 1920, 1080,
                                 Fit::Stretch, true, false, false);
    benchmark::RegisterBenchmark("Present/paint_1920x1080_stretch_default_filter", BM_Paint, 1920,
                                 1080, Fit::Stretch, false, false, false)
        ->Unit(benchmark::kMillisecond);
}
