// The picture at the screen's own resolution, made by the program: at a
// whole factor nearest-neighbour, for a sharp fit at a whole factor first and
// then bilinearly down to the size shown. The browser then only copies the
// result, which costs it far less than scaling or filtering a canvas at
// every frame.
// Plain arithmetic, so the host build's tests check it.
#pragma once

#include <cstdint>

// The largest picture shown this way, in device pixels.
constexpr int kMaxFitWidth = 2560;
constexpr int kMaxFitHeight = 1920;

// Where one shown column (or row) takes its colour: between source pixels
// a and b, weight/256 of the way to b (a == b when it lies inside one).
struct FitTap {
    uint16_t a, b;
    uint16_t weight;
};

// The taps of `shown` columns showing `source` columns prescaled by
// `prescale`; and for each source column s (and s == source), the first
// shown column whose tap reaches s or beyond (`from`) and the first that
// lies wholly at s or beyond (`upTo`): source columns l..r-1 reach shown
// columns from[l]..upTo[r]-1.
void MakeFitTaps(int source, int prescale, int shown, FitTap* taps, uint16_t* from, uint16_t* upTo);

// Two RGBA pixels (alpha opaque), weight/256 of the way from c0 to c1.
inline uint32_t BlendRgba(uint32_t c0, uint32_t c1, uint32_t weight) {
    if (weight == 0) return c0;
    const uint32_t keep = 256 - weight;
    const uint32_t rb = ((c0 & 0x00FF00FFu) * keep + (c1 & 0x00FF00FFu) * weight) >> 8;
    const uint32_t ga = (((c0 >> 8) & 0x00FF00FFu) * keep + ((c1 >> 8) & 0x00FF00FFu) * weight);
    return (rb & 0x00FF00FFu) | (ga & 0xFF00FF00u);
}

// Shown pixels from..to of one shown row, which lies weightY/256 of the
// way from source row `upper` to source row `lower`.
void FitRow(const uint32_t* upper, const uint32_t* lower, uint32_t weightY, const FitTap* taps,
            int from, int to, uint32_t* out);
