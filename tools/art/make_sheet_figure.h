// Building figures out of shaded parts: each part is a mask filled with a
// ramp (lit on its top-left, shaded on its bottom-right), separated from
// the parts under it by a dark line of its own ramp; the finished figure
// gets a black rim.
#pragma once

#include <cmath>

#include "make_sheet.h"

namespace art {

struct Mask {
    Image m{32, 32};
    explicit Mask(int w = 32, int h = 32) : m(w, h) {}
    void ellipse(double cx, double cy, double rx, double ry) { FillEllipse(m, cx, cy, rx, ry, 1); }
    void rect(int x, int y, int w, int h) { FillRect(m, x, y, w, h, 1); }
    void line(double x0, double y0, double x1, double y1, double r) {
        ThickLine(m, x0, y0, x1, y1, r, 1);
    }
    void poly(const std::vector<std::pair<double, double>>& p) { FillPolygon(m, p, 1); }
    void erase(const Mask& o) {
        for (size_t i = 0; i < m.px.size(); ++i)
            if (o.m.px[i] != KEY) m.px[i] = KEY;
    }
    void keep(const Mask& o) {
        for (size_t i = 0; i < m.px.size(); ++i)
            if (o.m.px[i] == KEY) m.px[i] = KEY;
    }
    bool on(int x, int y) const { return m.solid(x, y); }
};

// Paints a part: a contour line where it lies over earlier parts, then its
// body shaded by its own edges: one lit row and column on the top-left,
// two shaded on the bottom-right. base is the body's ramp entry.
inline void Paint(Image& im, const Mask& mk, const Ramp& r, int base, bool contour = true) {
    if (contour)
        for (int y = 0; y < im.h; ++y)
            for (int x = 0; x < im.w; ++x) {
                if (mk.on(x, y) || !im.solid(x, y)) continue;
                if (mk.on(x - 1, y) || mk.on(x + 1, y) || mk.on(x, y - 1) || mk.on(x, y + 1))
                    im.set(x, y, r[0]);
            }
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            if (!mk.on(x, y)) continue;
            int c = base;
            const int l = g_mirror ? 1 : -1;  // the light's side, as drawn
            bool tl = !mk.on(x + l, y) || !mk.on(x, y - 1);
            bool br1 = !mk.on(x - l, y) || !mk.on(x, y + 1);
            bool br2 = !mk.on(x - 2 * l, y) || !mk.on(x, y + 2) || !mk.on(x - l, y + 1);
            if (br1)
                c = base - 2;
            else if (tl)
                c = base + 1;
            else if (br2)
                c = base - 1;
            im.set(x, y, r[c]);
        }
}

// Sphere-like shading of an ellipse part, in hard bands, lit from the
// top-left.
inline void PaintRound(Image& im, const Mask& mk, double cx, double cy, double rx, double ry,
                       const Ramp& r, int lo, int hi, bool contour = true) {
    if (contour)
        for (int y = 0; y < im.h; ++y)
            for (int x = 0; x < im.w; ++x) {
                if (mk.on(x, y) || !im.solid(x, y)) continue;
                if (mk.on(x - 1, y) || mk.on(x + 1, y) || mk.on(x, y - 1) || mk.on(x, y + 1))
                    im.set(x, y, r[0]);
            }
    const double lx = g_mirror ? 0.5 : -0.5, ly = -0.62, lz = 0.6;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            if (!mk.on(x, y)) continue;
            double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
            double d = nx * nx + ny * ny;
            double nz = d < 1 ? std::sqrt(1 - d) : 0;
            double l = (nx * lx + ny * ly + nz * lz + 0.45) / 1.45;
            int c = lo + int(std::floor(l * (hi - lo + 1)));
            im.set(x, y, r[std::clamp(c, lo, hi)]);
        }
}

// The second cue beside hue for the three colours of shields, rings and
// orbs, so that no one needs to tell red from yellow to read them: red
// ones are whole, blue ones broken into dashes (a blue orb is hollow),
// yellow ones toothed on the inside (a yellow orb is a star).
enum class Cue { Whole, Dashed, Toothed };
inline Cue CueOf(const Ramp& r) {
    return r.base == BLUE.base ? Cue::Dashed : r.base == YELLOW.base ? Cue::Toothed : Cue::Whole;
}
// Where angle a (radians) falls in one of n equal periods round a ring, 0..1.
inline double Period(double a, int n) {
    double f = a * n / (2 * M_PI) + 0.5;
    return f - std::floor(f);
}
// A dashed ring's gaps, cut after its outline so that they stay open.
inline bool InGap(Cue c, double a, int n) { return c == Cue::Dashed && Period(a, n) < 0.3; }
// How far a toothed ring's band reaches inwards beyond its thickness.
inline double Tooth(Cue c, double a, int n, double depth) {
    return c == Cue::Toothed && std::fabs(Period(a, n) - 0.5) < 0.2 ? depth : 0.0;
}

// A picture drawn facing the other way: the drawing runs mirrored, but
// the parts are shaded as they land, so the light stays on the upper left
// (a plain flip would move it to the upper right).
template <typename Draw>
Image Mirrored(Draw draw) {
    g_mirror = true;
    Image im = draw();
    g_mirror = false;
    return im;
}

// Nearest-neighbour rotation about (cx, cy), then a shift.
inline Image Rotate(const Image& src, double deg, double cx, double cy, double dx, double dy) {
    Image out(src.w, src.h);
    double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            double px = x + 0.5 - cx - dx, py = y + 0.5 - cy - dy;
            double sx = c * px + s * py + cx, sy = -s * px + c * py + cy;
            out.set(x, y, src.at(int(std::floor(sx)), int(std::floor(sy))));
        }
    return out;
}

}  // namespace art
