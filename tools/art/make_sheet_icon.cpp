// The window icon: an ivory number block marked V, circled by a red ring,
// drawn from one design at every size. Small sizes sample pixel centres
// and keep to 16 colours; large ones are smoothed.
#include <cmath>

#include "make_sheet.h"

namespace art {

namespace {

// Palette index of the design at (u, v) in 0..1, or KEY outside it.
uint8_t IconAt(double u, double v, double px) {
    // The red ring lies in front of the block's lower left.
    auto ring = [&](bool front) -> int {
        double cx = 0.5, cy = 0.6, rx = 0.47, ry = 0.17, t = std::max(0.08, 1.2 * px);
        double a = (u - cx) / rx, b = (v - cy) / ry;
        double ai = (u - cx) / (rx - t), bi = (v - cy) / (ry - t * 0.7);
        if (a * a + b * b > 1 || ai * ai + bi * bi <= 1) return -1;
        if ((v >= cy) != front) return -1;
        // The ramp's deeper half: at icon size the ring reads by its hue.
        if (v < cy - ry * 0.5) return RED[4];
        return v < cy ? RED[3] : RED[2];
    };
    if (int c = ring(true); c >= 0) return uint8_t(c);
    // The block: a bevelled tablet with a dark rim.
    const double x0 = 0.13, y0 = 0.06, x1 = 0.87, y1 = 0.80;
    const double rim = std::max(0.035, px), bev = std::max(0.06, px * 1.2);
    if (u >= x0 && u < x1 && v >= y0 && v < y1) {
        double cr = 0.08;
        auto outside = [&](double cx, double cy) { return std::hypot(u - cx, v - cy) > cr; };
        if ((u < x0 + cr && v < y0 + cr && outside(x0 + cr, y0 + cr)) ||
            (u > x1 - cr && v < y0 + cr && outside(x1 - cr, y0 + cr)) ||
            (u < x0 + cr && v > y1 - cr && outside(x0 + cr, y1 - cr)) ||
            (u > x1 - cr && v > y1 - cr && outside(x1 - cr, y1 - cr))) {
            if (int c = ring(false); c >= 0) return uint8_t(c);
            return KEY;
        }
        if (u < x0 + rim || v < y0 + rim || u >= x1 - rim || v >= y1 - rim) return EARTH[0];
        // Numeral V, cut in dark brown with serifs.
        const double mid = 0.5, top = 0.22, bot = 0.64, sw = std::max(0.085, px * 1.5);
        double t = (v - top) / (bot - top);
        if (t >= 0 && t <= 1) {
            double half = 0.19 * (1 - t);
            if (std::fabs(u - (mid - half)) < sw / 2 + 0.01 ||
                std::fabs(u - (mid + half)) < sw / 2 + 0.01)
                return EARTH[0];
        }
        if (v >= top - sw * 0.6 && v < top &&
            (std::fabs(u - (mid - 0.19)) < 0.09 || std::fabs(u - (mid + 0.19)) < 0.09))
            return EARTH[0];
        bool tl = u < x0 + rim + bev || v < y0 + rim + bev;
        bool br = u >= x1 - rim - bev || v >= y1 - rim - bev;
        if (br) return SAND[2];
        if (tl) return SAND[7];
        return SAND[5];
    }
    if (int c = ring(false); c >= 0) return uint8_t(c);
    return KEY;
}

}  // namespace

RgbaImage MakeIcon(int size, bool small16) {
    const auto pal = MakePalette();
    RgbaImage im;
    im.w = im.h = size;
    im.px.assign(size_t(size) * size * 4, 0);
    const int ss = small16 ? 1 : 4;
    const double px = 1.0 / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i) {
                    double u = (x + (i + 0.5) / ss) / size, v = (y + (j + 0.5) / ss) / size;
                    uint8_t c = IconAt(u, v, small16 ? px : 0);
                    if (c == KEY) continue;
                    r += pal[c].r;
                    g += pal[c].g;
                    b += pal[c].b;
                    a += 1;
                }
            uint8_t* p = &im.px[(size_t(y) * size + x) * 4];
            if (a > 0) {
                p[0] = uint8_t(std::lround(r / a));
                p[1] = uint8_t(std::lround(g / a));
                p[2] = uint8_t(std::lround(b / a));
            }
            p[3] = uint8_t(std::lround(255 * a / (ss * ss)));
        }
    return im;
}

}  // namespace art
