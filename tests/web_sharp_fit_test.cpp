// The picture the page makes at the screen's resolution: a whole factor is
// exact nearest-neighbour, a sharp fit blends only neighbouring pixels, and
// the tables that say which shown pixels a changed source pixel reaches
// name every one of them, so that no change is left off the screen.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "web/sharp_fit.h"

namespace {

struct Fit {
    int source, prescale, shown;
};

TEST(WebSharpFit, AWholeFactorIsNearestNeighbour) {
    for (int factor : {1, 2, 3, 4}) {
        std::vector<FitTap> taps(640 * factor);
        std::vector<uint16_t> from(641), upTo(641);
        MakeFitTaps(640, factor, 640 * factor, taps.data(), from.data(), upTo.data());
        for (int i = 0; i < 640 * factor; ++i) {
            EXPECT_EQ(taps[i].a, i / factor) << factor << " " << i;
            EXPECT_EQ(taps[i].b, i / factor) << factor << " " << i;
            EXPECT_EQ(taps[i].weight, 0) << factor << " " << i;
        }
        for (int s = 0; s <= 640; ++s) {
            EXPECT_EQ(from[s], s * factor) << factor;
            EXPECT_EQ(upTo[s], s * factor) << factor;
        }
    }
}

TEST(WebSharpFit, TapsBlendNeighboursAndReachEveryChange) {
    // Laptop sharp fits, a phone's downscale, the rows of each.
    for (const Fit& f : {Fit{640, 2, 1273}, Fit{480, 2, 955}, Fit{640, 2, 876}, Fit{640, 1, 390},
                         Fit{480, 1, 292}, Fit{640, 3, 1913}}) {
        std::vector<FitTap> taps(f.shown);
        std::vector<uint16_t> from(f.source + 1), upTo(f.source + 1);
        MakeFitTaps(f.source, f.prescale, f.shown, taps.data(), from.data(), upTo.data());
        const std::string name = std::to_string(f.source) + "x" + std::to_string(f.prescale) +
                                 "->" + std::to_string(f.shown);
        EXPECT_EQ(taps.front().a, 0) << name;
        EXPECT_EQ(taps.back().b, f.source - 1) << name;
        for (int i = 0; i < f.shown; ++i) {
            const FitTap& t = taps[i];
            ASSERT_TRUE(t.b == t.a || t.b == t.a + 1) << name << " " << i;
            ASSERT_LT(t.weight, 256) << name << " " << i;
            if (t.a == t.b) {
                EXPECT_EQ(t.weight, 0) << name << " " << i;
            }
            if (i > 0) {
                ASSERT_GE(t.a, taps[i - 1].a) << name << " " << i;
            }
        }
        // Source pixels l..r-1 changed: exactly the shown pixels whose taps
        // touch them are in from[l]..upTo[r]-1.
        for (const auto& [l, r] :
             {std::pair{0, 1}, {5, 6}, {100, 180}, {f.source - 1, f.source}, {0, f.source}}) {
            for (int i = 0; i < f.shown; ++i) {
                const bool touches = taps[i].b >= l && taps[i].a < r;
                EXPECT_EQ(touches, i >= from[l] && i < upTo[r])
                    << name << " " << l << ".." << r << " shown " << i;
            }
        }
    }
}

TEST(WebSharpFit, BlendsEachChannelApart) {
    const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu, red = 0xFF0000FFu;
    EXPECT_EQ(BlendRgba(black, white, 0), black);
    EXPECT_EQ(BlendRgba(black, white, 128), 0xFF7F7F7Fu);
    EXPECT_EQ(BlendRgba(white, red, 64), 0xFFBFBFFFu);
    EXPECT_EQ(BlendRgba(red, black, 255), 0xFF000000u);
    // A row between two source rows, its columns between two source pixels.
    const uint32_t upper[2] = {black, white}, lower[2] = {white, white};
    const FitTap taps[3] = {{0, 0, 0}, {0, 1, 128}, {1, 1, 0}};
    uint32_t out[3];
    FitRow(upper, lower, 128, taps, 0, 3, out);
    EXPECT_EQ(out[0], 0xFF7F7F7Fu);
    EXPECT_EQ(out[1], 0xFFBFBFBFu);
    EXPECT_EQ(out[2], white);
}

}  // namespace
