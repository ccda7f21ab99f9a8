// The worst frames of the game composed four ways: by the game itself (our
// blitter), by SDL2's SDL_BlitSurface on 8-bit surfaces with a colour key,
// and by the floor any keyed compositor stands on: clearing the screen
// and copying the same visible sprite bytes once.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench.h"
#include "bench/crowd.h"
#include "bench/frames.h"
#include "video/blit.h"
#include "video/video.h"

namespace {

constexpr size_t kScreenBytes = size_t(kScreenW) * kScreenH;

struct Frame {
    const char* name;
    FrameKind kind;
    FrameRecord record;
    uint8_t expected[kScreenBytes];
    CrowdCounts counts;
};

Frame g_frames[3] = {{"play", FrameKind::Play, {}, {}, {}},
                     {"open", FrameKind::Open, {}, {}, {}},
                     {"wipe", FrameKind::Wipe, {}, {}, {}}};

alignas(64) uint8_t g_scratch[kScreenBytes];
// The L3 floor's memcpy goes between two buffers larger than the frame's bytes.
constexpr size_t kFloorCapacity = size_t(8) << 20;
uint8_t* g_floorSrc = nullptr;
uint8_t* g_floorDst = nullptr;

SDL_Palette* g_sdlPalette = nullptr;
SDL_Surface* g_sdlSheet = nullptr;
SDL_Surface* g_sdlBack = nullptr;

void SetUpSdl() {
    g_sdlPalette = SDL_AllocPalette(256);
    SDL_Color colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = SDL_Color{g_palette[i].red, g_palette[i].green, g_palette[i].blue, 255};
    SDL_SetPaletteColors(g_sdlPalette, colors, 0, 256);
    g_sdlSheet = SDL_CreateRGBSurfaceWithFormatFrom(g_sheet, kScreenW, kScreenH, 8, kScreenW,
                                                    SDL_PIXELFORMAT_INDEX8);
    g_sdlBack = SDL_CreateRGBSurfaceWithFormatFrom(g_scratch, kScreenW, kScreenH, 8, kScreenW,
                                                   SDL_PIXELFORMAT_INDEX8);
    if (!g_sdlSheet || !g_sdlBack) {
        std::fprintf(stderr, "bench: SDL surfaces: %s\n", SDL_GetError());
        std::exit(1);
    }
    // One palette on both: SDL then copies indices without a colour map.
    SDL_SetSurfacePalette(g_sdlSheet, g_sdlPalette);
    SDL_SetSurfacePalette(g_sdlBack, g_sdlPalette);
    SDL_SetColorKey(g_sdlSheet, SDL_TRUE, g_colorKey);
    SDL_SetSurfaceRLE(g_sdlSheet, 0);
    SDL_SetSurfaceBlendMode(g_sdlSheet, SDL_BLENDMODE_NONE);
}

void ComposeSdl(const FrameRecord& rec) {
    SDL_FillRect(g_sdlBack, nullptr, 0);
    for (const CopyRect& c : rec.copies) {
        SDL_Rect src{c.sx, c.sy, c.w, c.h};
        SDL_Rect dst{c.dx, c.dy, c.w, c.h};
        SDL_BlitSurface(g_sdlSheet, &src, g_sdlBack, &dst);
    }
}

using CopyForm = void (*)(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);

// The recorded copies again, each through one form of the keyed copy.
template <CopyForm Form>
void ComposeWith(const FrameRecord& rec) {
    std::memset(g_scratch, 0, kScreenBytes);
    for (const CopyRect& c : rec.copies)
        Form(g_scratch + c.dy * kScreenW + c.dx, kScreenW, g_sheet + c.sy * kScreenW + c.sx,
             kScreenW, c.w, c.h, g_colorKey);
}

void ComposePlain(const FrameRecord& rec) { ComposeWith<KeyedCopyPlain>(rec); }

void ComposeUnkeyedRows(const FrameRecord& rec) {
    std::memset(g_scratch, 0, kScreenBytes);
    for (const CopyRect& c : rec.copies) {
        uint8_t* d = g_scratch + c.dy * kScreenW + c.dx;
        const uint8_t* s = g_sheet + c.sy * kScreenW + c.sx;
        for (int32_t y = 0; y < c.h; ++y)
            std::memcpy(d + y * kScreenW, s + y * kScreenW, size_t(c.w));
    }
}

// The floor in the compose's own working set: the sprite bytes copied from
// the sheet into the screen (300 KB each, as the game's copies go), a screen
// at a time.
void ComposeFloor(const FrameRecord& rec) {
    std::memset(g_scratch, 0, kScreenBytes);
    for (size_t left = size_t(rec.bytes); left > 0;) {
        const size_t n = left < kScreenBytes ? left : kScreenBytes;
        std::memcpy(g_scratch, g_sheet, n);
        left -= n;
    }
}

// The same bytes between two buffers of 8 MB, beyond the second-level cache:
// the floor of a compositor whose sprites and screen do not stay there.
void ComposeFloorL3(const FrameRecord& rec) {
    std::memset(g_scratch, 0, kScreenBytes);
    std::memcpy(g_floorDst, g_floorSrc, size_t(rec.bytes));
}

void Require(bool ok, const char* frame, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "bench: the %s frame %s differs from the game's own\n", frame, what);
    std::exit(1);
}

void SetCounters(benchmark::State& state, const Frame& f) {
    state.counters["blocks"] = f.counts.floorCells;
    state.counters["walls"] = f.counts.wallCells;
    state.counters["sprites"] = double(f.record.sprites);
    state.counters["copies"] = double(f.record.copies.size());
    state.counters["bytes"] = double(f.record.bytes);
    state.counters["frames/s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Ours(benchmark::State& state, Frame* f) {
    PrepareFrame(f->kind);
    for (auto _ : state) {
        DrawFrame(f->kind);
        benchmark::DoNotOptimize(g_backBuffer);
        benchmark::ClobberMemory();
    }
    SetCounters(state, *f);
}

template <void (*Compose)(const FrameRecord&)>
void BM_Replay(benchmark::State& state, Frame* f) {
    for (auto _ : state) {
        Compose(f->record);
        benchmark::DoNotOptimize(g_scratch);
        benchmark::ClobberMemory();
    }
    SetCounters(state, *f);
}

void BM_Sdl(benchmark::State& state, Frame* f) {
    for (auto _ : state) {
        ComposeSdl(f->record);
        benchmark::ClobberMemory();
    }
    SetCounters(state, *f);
}

}  // namespace

void RegisterComposeBenchmarks() {
    g_floorSrc = static_cast<uint8_t*>(std::malloc(kFloorCapacity));
    g_floorDst = static_cast<uint8_t*>(std::malloc(kFloorCapacity));
    std::memset(g_floorSrc, 7, kFloorCapacity);
    std::memset(g_floorDst, 0, kFloorCapacity);
    for (Frame& f : g_frames) {
        PrepareFrame(f.kind);
        f.counts = CountCrowd();
        f.record = RecordFrame(f.kind);
        std::memcpy(f.expected, g_backBuffer, kScreenBytes);
        if (size_t(f.record.bytes) > kFloorCapacity) {
            std::fprintf(stderr, "bench: the %s frame copies more than the floor buffers hold\n",
                         f.name);
            std::exit(1);
        }
    }
    SetUpSdl();
    // Every other way of composing must give the game's picture exactly.
    for (Frame& f : g_frames) {
        ComposePlain(f.record);
        Require(std::memcmp(g_scratch, f.expected, kScreenBytes) == 0, f.name,
                "replayed by the plain loop");
        ComposeWith<KeyedCopyWords>(f.record);
        Require(std::memcmp(g_scratch, f.expected, kScreenBytes) == 0, f.name, "replayed in words");
#if defined(__SSE2__)
        ComposeWith<KeyedCopySse2>(f.record);
        Require(std::memcmp(g_scratch, f.expected, kScreenBytes) == 0, f.name,
                "replayed with SSE2");
#endif
        ComposeSdl(f.record);
        Require(std::memcmp(g_scratch, f.expected, kScreenBytes) == 0, f.name, "composed by SDL");
    }
    for (Frame& f : g_frames) {
        const std::string base = std::string("Compose/") + f.name + "/";
        benchmark::RegisterBenchmark((base + "ours").c_str(), BM_Ours, &f);
        benchmark::RegisterBenchmark((base + "sdl_blit").c_str(), BM_Sdl, &f);
        benchmark::RegisterBenchmark((base + "floor").c_str(), BM_Replay<ComposeFloor>, &f);
        benchmark::RegisterBenchmark((base + "floor_l3").c_str(), BM_Replay<ComposeFloorL3>, &f);
        benchmark::RegisterBenchmark((base + "unkeyed_rows").c_str(), BM_Replay<ComposeUnkeyedRows>,
                                     &f);
        benchmark::RegisterBenchmark((base + "plain_loop").c_str(), BM_Replay<ComposePlain>, &f);
        benchmark::RegisterBenchmark((base + "words").c_str(),
                                     BM_Replay<ComposeWith<KeyedCopyWords>>, &f);
#if defined(__SSE2__)
        benchmark::RegisterBenchmark((base + "sse2").c_str(), BM_Replay<ComposeWith<KeyedCopySse2>>,
                                     &f);
#endif
#if defined(__x86_64__) && defined(__GNUC__)
        if (KeyedCopyAvx512Usable())
            benchmark::RegisterBenchmark((base + "avx512").c_str(),
                                         BM_Replay<ComposeWith<KeyedCopyAvx512>>, &f);
#endif
    }
}
