/*
 * Works out which two source pixels, at what weight, make each shown pixel, then blends stretches
 * of a row by those taps without checking indices.
 */
#include "web/sharp_fit.h"

#include <cmath>

void MakeFitTaps(int source, int prescale, int shown, FitTap* taps, uint16_t* from,
                 uint16_t* upTo) {
    const int texels = source * prescale;
    const double step = static_cast<double>(texels) / shown;
    // With 2 source columns, prescale 2 and 3 shown, u is about 0.17, 1.5 and 2.83: only the
    // middle column blends, sources 0 and 1 at weight 128.
    for (int i = 0; i < shown; ++i) {
        // The shown pixel's centre among the prescaled texels' centres.
        double u = (i + 0.5) * step - 0.5;
        if (u < 0) u = 0;
        if (u > texels - 1) u = texels - 1;
        const int t = static_cast<int>(u);
        const int next = t + 1 < texels ? t + 1 : t;
        FitTap& tap = taps[i];
        tap.a = static_cast<uint16_t>(t / prescale);
        tap.b = static_cast<uint16_t>(next / prescale);
        tap.weight = static_cast<uint16_t>(std::lround((u - t) * 256));
        // Rounding can lift a fraction just under 1 to 256, which is wholly b.
        if (tap.weight == 256) {
            tap.a = tap.b;
            tap.weight = 0;
        }
        if (tap.weight == 0) tap.b = tap.a;
        if (tap.a == tap.b) tap.weight = 0;
    }
    int first = 0, whole = 0;
    // Taps never step backwards, so both cursors only advance, and at s == source both equal
    // shown.
    for (int s = 0; s <= source; ++s) {
        while (first < shown && taps[first].b < s) ++first;
        while (whole < shown && taps[whole].a < s) ++whole;
        from[s] = static_cast<uint16_t>(first);
        upTo[s] = static_cast<uint16_t>(whole);
    }
}

void FitRow(const uint32_t* upper, const uint32_t* lower, uint32_t weightY, const FitTap* taps,
            int from, int to, uint32_t* out) {
    // The lower row is not read here; out receives column from as its first pixel.
    if (weightY == 0) {
        for (int x = from; x < to; ++x) {
            const FitTap& t = taps[x];
            *out++ = BlendRgba(upper[t.a], upper[t.b], t.weight);
        }
        return;
    }
    for (int x = from; x < to; ++x) {
        const FitTap& t = taps[x];
        *out++ = BlendRgba(BlendRgba(upper[t.a], upper[t.b], t.weight),
                           BlendRgba(lower[t.a], lower[t.b], t.weight), weightY);
    }
}
