// The creatures' shots: rings seen edge-on, lying flat or standing
// upright, in the three colours, and the glowing orbs of a ring charging.
#include <algorithm>

#include "make_sheet_figure.h"

namespace art {

namespace {

// A ring seen edge-on: an ellipse band, lit on its upper arc, with a glint
// that runs round it from frame to frame; frame 3 is the ring breaking up.
Image Ring(int w, int h, const Ramp& r, int frame) {
    Image im(w, h);
    const double cx = w / 2.0, cy = h / 2.0;
    const bool flat = w > h;
    const double rx = flat ? 13.5 : 5.5, ry = flat ? 5.5 : 13.5;
    const double glint = (frame == 1 ? 200 : frame == 2 ? 20 : 290) * M_PI / 180;
    const Cue cue = CueOf(r);
    const int n = 6;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
            double a = std::atan2(v, u);
            const double thick = 2.6 + Tooth(cue, a, n, 1.1);
            double ui = (x + 0.5 - cx) / (rx - thick), vi = (y + 0.5 - cy) / (ry - thick);
            if (u * u + v * v > 1 || ui * ui + vi * vi <= 1) continue;
            // Upper/left arc faces the light.
            double lit = -(std::sin(a) + std::cos(a)) * 0.7;
            int c = 4 + int(std::lround(lit * 1.5));
            double da = std::fabs(std::remainder(a - glint, 2 * M_PI));
            if (frame != 3 && frame != 0 && da < 0.35) c = 7;
            if (frame == 3 && Bayer4(x, y) < 8) continue;
            im.set(x, y, r[std::clamp(c, 2, 7)]);
        }
    if (frame != 3) Outline(im, r[0]);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (InGap(cue, std::atan2((y + 0.5 - cy) / ry, (x + 0.5 - cx) / rx), n))
                im.set(x, y, KEY);
    return im;
}

Image Orb(double radius, const Ramp& r) {
    Image im(16, 16);
    // A faint halo, then the shaded ball with a white spark.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            double dx = x + 0.5 - 8, dy = y + 0.5 - 8, d = std::sqrt(dx * dx + dy * dy);
            if (d <= radius + 1.5 && d > radius && ((x + y) & 1) == 0) im.set(x, y, r[5]);
        }
    // Red orbs are round, blue ones hollow, yellow ones four-pointed stars.
    const Cue cue = CueOf(r);
    Mask m(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double dx = x + 0.5 - 8, dy = y + 0.5 - 8, d = std::sqrt(dx * dx + dy * dy);
            const double point = std::pow(std::fabs(std::cos(2 * std::atan2(dy, dx))), 4);
            // A star's tips end where its rim still fits in the cell.
            const double tip = std::min(radius * 1.55, 6.4),
                         waist = std::min(radius * 0.75, tip / 1.9);
            const double reach = cue == Cue::Toothed ? waist + (tip - waist) * point : radius;
            if (d > reach) continue;
            if (cue == Cue::Dashed && d < radius * 0.5) continue;
            m.m.set(x, y, 1);
        }
    PaintRound(im, m, 8, 8, radius, radius, r, 3, 7, false);
    Image rim(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (m.on(x, y)) rim.set(x, y, 1);
    Outline(rim, 2);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (rim.at(x, y) == 2 &&
                !(cue == Cue::Dashed && std::hypot(x + 0.5 - 8, y + 0.5 - 8) < radius * 0.5))
                im.set(x, y, r[1]);
    int s = int(std::floor(8 - radius * 0.45));
    im.set(s, s, WHITE);
    if (radius > 4) {
        im.set(s + 1, s, WHITE);
        im.set(s, s + 1, r[7]);
    }
    return im;
}

}  // namespace

void PaintShots(Image& sheet) {
    struct Set {
        const Ramp* r;
        int flat, upright, orb;
    };
    const Set sets[3] = {{&RED, 570, 574, 600}, {&YELLOW, 580, 584, 610}, {&BLUE, 590, 594, 620}};
    const double sizes[4] = {5.9, 5, 3.8, 2.4};
    for (const Set& s : sets) {
        for (int k = 0; k < 4; ++k) {
            Place(sheet, s.flat + k, Ring(32, 16, *s.r, k));
            Place(sheet, s.upright + k, Ring(16, 32, *s.r, k));
            Place(sheet, s.orb + k, Orb(sizes[k], *s.r));
        }
        // orb + 4 shares the cell of orb + 0.
    }
}

}  // namespace art
