// Palette and drawing primitives of the sheet generator.
#include <algorithm>
#include <cmath>

#include "make_sheet.h"

namespace art {

// Each ramp lands at its own base, so a ramp entry and a palette index name the same colour. Index
// 0 is not written here: BLACK relies on the zeroed array. KEY and WHITE are set by index at the
// end, far above the last ramp entry, 160.
std::array<Rgb, 256> MakePalette() {
    std::array<Rgb, 256> pal{};  // unused entries stay black
    // The length of the list decides how many entries are written; r.n is not consulted. GREY
    // fills 1 to 16 and STONE starts at 17, so a seventeenth grey would overwrite the darkest
    // stone. Keep each list as long as its ramp's n.
    auto put = [&](const Ramp& r, std::initializer_list<Rgb> cols) {
        int i = 0;
        for (const Rgb& c : cols) pal[r.base + i++] = c;
    };
    put(GREY, {{14, 14, 20},
               {28, 28, 36},
               {42, 42, 52},
               {58, 58, 68},
               {74, 74, 86},
               {90, 90, 102},
               {108, 108, 120},
               {126, 126, 138},
               {144, 144, 156},
               {162, 162, 172},
               {180, 180, 188},
               {198, 198, 204},
               {214, 214, 220},
               {228, 228, 232},
               {240, 240, 242},
               {248, 248, 250}});
    put(STONE, {{38, 40, 52},
                {56, 60, 74},
                {76, 80, 96},
                {98, 103, 120},
                {122, 127, 144},
                {148, 153, 168},
                {176, 180, 194},
                {206, 210, 220}});
    put(EARTH, {{44, 28, 20},
                {66, 42, 28},
                {90, 58, 38},
                {114, 76, 50},
                {138, 96, 64},
                {162, 118, 82},
                {186, 142, 104},
                {210, 170, 132}});
    put(SAND, {{92, 72, 52},
               {120, 96, 70},
               {150, 124, 92},
               {178, 152, 116},
               {204, 180, 142},
               {224, 204, 168},
               {240, 224, 194},
               {252, 244, 222}});
    put(MOSS, {{22, 36, 20},
               {34, 54, 28},
               {48, 74, 36},
               {64, 96, 44},
               {84, 118, 54},
               {108, 140, 66},
               {136, 164, 84},
               {170, 190, 110}});
    put(PIT, {{6, 6, 12},
              {12, 12, 22},
              {18, 18, 32},
              {26, 24, 42},
              {34, 32, 54},
              {44, 40, 66},
              {56, 50, 80},
              {70, 62, 96}});
    // The player's skin and copper hair keep clear of every floor's
    // browns, greys and greens.
    put(SKIN, {{150, 50, 60},
               {196, 90, 90},
               {240, 150, 140},
               {252, 190, 180},
               {255, 216, 206},
               {255, 236, 228}});
    put(HAIR, {{110, 34, 20}, {160, 60, 26}, {206, 96, 36}, {240, 140, 60}});
    put(CLOTH, {{36, 16, 54},
                {58, 26, 86},
                {82, 40, 120},
                {108, 56, 152},
                {136, 78, 180},
                {164, 108, 204},
                {192, 142, 224},
                {220, 180, 240}});
    put(RED, {{84, 10, 28},
              {150, 28, 48},
              {218, 70, 88},
              {242, 106, 120},
              {255, 144, 152},
              {255, 176, 182},
              {255, 204, 206},
              {255, 234, 234}});
    put(BLUE, {{8, 16, 64},
               {14, 30, 104},
               {22, 50, 150},
               {32, 76, 196},
               {52, 110, 232},
               {78, 134, 246},
               {118, 170, 255},
               {176, 210, 255}});
    put(YELLOW, {{72, 50, 0},
                 {120, 86, 0},
                 {170, 126, 0},
                 {214, 168, 10},
                 {244, 204, 30},
                 {255, 230, 80},
                 {255, 244, 150},
                 {255, 252, 214}});
    put(RUST, {{44, 8, 10},
               {74, 14, 16},
               {108, 22, 24},
               {144, 32, 32},
               {176, 46, 44},
               {202, 66, 60},
               {222, 96, 86},
               {240, 138, 124}});
    put(TEAL, {{6, 38, 42},
               {10, 60, 66},
               {16, 86, 92},
               {24, 114, 118},
               {38, 142, 144},
               {66, 172, 170},
               {110, 200, 194},
               {170, 228, 220}});
    put(OLIVE, {{36, 38, 8},
                {58, 60, 14},
                {84, 86, 22},
                {110, 112, 30},
                {138, 138, 42},
                {164, 162, 60},
                {190, 186, 90},
                {218, 212, 136}});
    put(GOLD, {{70, 36, 6},
               {110, 60, 10},
               {152, 90, 16},
               {194, 124, 24},
               {226, 160, 36},
               {246, 196, 64},
               {255, 222, 112},
               {255, 242, 176}});
    put(FIRE, {{120, 20, 0},
               {180, 50, 0},
               {230, 96, 10},
               {255, 150, 30},
               {255, 206, 80},
               {255, 244, 170}});
    put(SLATE, {{18, 20, 26},
                {26, 29, 36},
                {35, 38, 47},
                {44, 48, 58},
                {54, 58, 70},
                {66, 70, 84},
                {80, 84, 100},
                {98, 102, 118}});
    put(NAVY, {{8, 8, 28},
               {14, 14, 46},
               {22, 22, 68},
               {32, 32, 92},
               {46, 46, 120},
               {64, 66, 150},
               {90, 94, 180},
               {124, 130, 210}});
    put(ASH, {{40, 36, 34},
              {58, 53, 49},
              {78, 72, 66},
              {98, 91, 83},
              {118, 110, 100},
              {140, 131, 119},
              {164, 155, 141},
              {190, 181, 166}});
    pal[KEY] = {0, 255, 0};
    // The lightest GREY is 248, 248, 250, so pure white needs this entry of its own.
    pal[WHITE] = {255, 255, 255};
    return pal;
}

// The far edges are exclusive, and a width or height of zero or less draws nothing. Clipping is
// left to Image::set, so the rectangle may hang over the picture's edge.
void FillRect(Image& im, int x, int y, int w, int h, uint8_t c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) im.set(i, j, c);
}

// The one-pixel border lies inside the w x h area: a 24 wide frame at x = 0 uses columns 0 and 23.
// The corners are written by both loops, which is harmless as the colour is the same.
void FrameRect(Image& im, int x, int y, int w, int h, uint8_t c) {
    for (int i = x; i < x + w; ++i) {
        im.set(i, y, c);
        im.set(i, y + h - 1, c);
    }
    for (int j = y; j < y + h; ++j) {
        im.set(x, j, c);
        im.set(x + w - 1, j, c);
    }
}

// Scans the bounding box and keeps pixels whose centre satisfies the ellipse equation. With cx =
// 12 and rx = 5, column 7 has its centre at 7.5 and u = -0.9, column 16 has u = 0.9, and column 17
// has u = 1.1 and stays out. The shape is therefore 10 columns wide, 7 to 16, and symmetric about
// 12.
void FillEllipse(Image& im, double cx, double cy, double rx, double ry, uint8_t c) {
    // Both radii are divisors below, so a flat or negative ellipse draws nothing.
    if (rx <= 0 || ry <= 0) return;
    for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y)
        for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x) {
            double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
            if (u * u + v * v <= 1.0) im.set(x, y, c);
        }
}

// Draws the pixels inside the outer ellipse but outside a second one whose radii are smaller by
// thick. The band therefore grows inwards and rx and ry remain the outer size.
void RingEllipse(Image& im, double cx, double cy, double rx, double ry, double thick, uint8_t c) {
    for (int y = int(std::floor(cy - ry)) - 1; y <= int(std::ceil(cy + ry)) + 1; ++y)
        for (int x = int(std::floor(cx - rx)) - 1; x <= int(std::ceil(cx + rx)) + 1; ++x) {
            double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
            double outer = u * u + v * v;
            // When thick reaches the radius, the floor of 0.01 keeps the divisors below positive.
            // The ring then becomes a filled shape, except for a pixel whose centre falls exactly
            // on (cx, cy).
            double ri = std::max(rx - thick, 0.01), rj = std::max(ry - thick, 0.01);
            double ui = (x + 0.5 - cx) / ri, vi = (y + 0.5 - cy) / rj;
            if (outer <= 1.0 && ui * ui + vi * vi > 1.0) im.set(x, y, c);
        }
}

// Bresenham's line in integers, with both end points drawn; equal end points give one pixel. dy is
// held negative so that a single err serves both axes. From (0, 0) to (3, 1), err starts at 3 - 1
// = 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
void Line(Image& im, int x0, int y0, int x1, int y1, uint8_t c) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        im.set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        // Taken before err changes, so both tests judge the same position. When both pass, x and y
        // move together in a diagonal step.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Fills every pixel whose centre is within r of the segment, so the ends are round and r is half
// the stroke's width.
void ThickLine(Image& im, double x0, double y0, double x1, double y1, double r, uint8_t c) {
    int minx = int(std::floor(std::min(x0, x1) - r)) - 1,
        maxx = int(std::ceil(std::max(x0, x1) + r)) + 1;
    int miny = int(std::floor(std::min(y0, y1) - r)) - 1,
        maxy = int(std::ceil(std::max(y0, y1) + r)) + 1;
    double vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
    for (int y = miny; y <= maxy; ++y)
        for (int x = minx; x <= maxx; ++x) {
            double px = x + 0.5 - x0, py = y + 0.5 - y0;
            // t is the nearest point along the segment, 0 at the start and 1 at the end. Clamping
            // measures pixels beyond an end from that end, which rounds it. A segment of no length
            // keeps t at 0 and draws a disc instead of dividing by zero.
            double t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0, 1.0) : 0.0;
            double ex = px - t * vx, ey = py - t * vy;
            if (ex * ex + ey * ey <= r * r) im.set(x, y, c);
        }
}

// Scanline fill by the even-odd rule: each row collects where the edges cross its centre line and
// fills between pairs of crossings. The last point joins back to the first, so callers need not
// repeat it. Where an outline overlaps itself, doubly enclosed areas stay empty.
void FillPolygon(Image& im, const std::vector<std::pair<double, double>>& pts, uint8_t c) {
    if (pts.size() < 3) return;
    double miny = pts[0].second, maxy = miny;
    for (auto& p : pts) {
        miny = std::min(miny, p.second);
        maxy = std::max(maxy, p.second);
    }
    for (int y = int(std::floor(miny)); y <= int(std::ceil(maxy)); ++y) {
        double sy = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < pts.size(); ++i) {
            auto a = pts[i], b = pts[(i + 1) % pts.size()];
            // One end is inclusive and the other exclusive, so a corner exactly on the scan line
            // counts once when the outline passes through it and twice or not at all at a tip.
            // That keeps the crossings paired. Horizontal edges never match, which also keeps the
            // division below from having a zero divisor.
            if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy))
                xs.push_back(a.first +
                             (sy - a.second) * (b.first - a.first) / (b.second - a.second));
        }
        // Crossings arrive in the order of the points, not from left to right, and the pairing
        // below needs them ascending.
        std::sort(xs.begin(), xs.end());
        // Subtracting 0.5 before rounding up finds the first pixel whose centre is in the span.
        // For 2.3 to 5.6 that is ceil(1.8) = 2, and the last is 5, with its centre at 5.5.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::ceil(xs[i] - 0.5)); x + 0.5 <= xs[i + 1]; ++x) im.set(x, y, c);
    }
}

// KEY pixels are skipped, so a blit can add to dst but never erase from it. Parts that fall
// outside dst are dropped by set.
void Blit(Image& dst, const Image& src, int dx, int dy) {
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            if (src.solid(x, y)) dst.set(dx + x, dy + y, src.at(x, y));
}

// Column x goes to w - 1 - x, so in a 24 wide picture column 0 lands in column 23. Reads and
// writes both go through g_mirror, so the result is a flip in drawing coordinates whether it is
// set or not.
Image FlipH(const Image& src) {
    Image out(src.w, src.h);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) out.set(src.w - 1 - x, y, src.at(x, y));
    return out;
}

void Outline(Image& im, uint8_t c, bool diagonal) {
    // Neighbours are tested on this untouched copy. Tested on im itself, a freshly drawn outline
    // pixel would count as solid and the outline would spread along the scan. The picture does not
    // grow, so a shape touching its border gets no outline on that side.
    Image src = im;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            if (src.solid(x, y)) continue;
            bool near = src.solid(x - 1, y) || src.solid(x + 1, y) || src.solid(x, y - 1) ||
                        src.solid(x, y + 1);
            if (diagonal)
                near = near || src.solid(x - 1, y - 1) || src.solid(x + 1, y - 1) ||
                       src.solid(x - 1, y + 1) || src.solid(x + 1, y + 1);
            if (near) im.set(x, y, c);
        }
}

// Each pixel becomes four, and each of those takes the colour of its two adjoining neighbours if
// they agree and the opposite ones differ. At the top-left corner of a solid square, above and
// left are both KEY while right and below are solid, so o0 turns transparent and the corner is
// rounded. A lone pixel has four equal neighbours and stays a full 2 x 2 block.
Image Scale2x(const Image& s) {
    Image d(s.w * 2, s.h * 2);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            uint8_t p = s.at(x, y), a = s.at(x, y - 1), b = s.at(x + 1, y), c = s.at(x - 1, y),
                    e = s.at(x, y + 1);
            uint8_t o0 = p, o1 = p, o2 = p, o3 = p;
            if (c == a && c != e && a != b) o0 = a;
            if (a == b && a != c && b != e) o1 = b;
            if (e == c && e != b && c != a) o2 = c;
            if (b == e && b != a && e != c) o3 = e;
            d.set(2 * x, 2 * y, o0);
            d.set(2 * x + 1, 2 * y, o1);
            d.set(2 * x, 2 * y + 1, o2);
            d.set(2 * x + 1, 2 * y + 1, o3);
        }
    return d;
}

// The letters name the 3 x 3 neighbourhood row by row with E in the middle; o holds the nine
// output pixels in the same order.
Image Scale3x(const Image& s) {
    Image d(s.w * 3, s.h * 3);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            uint8_t A = s.at(x - 1, y - 1), B = s.at(x, y - 1), C = s.at(x + 1, y - 1);
            uint8_t D = s.at(x - 1, y), E = s.at(x, y), F = s.at(x + 1, y);
            uint8_t G = s.at(x - 1, y + 1), H = s.at(x, y + 1), I = s.at(x + 1, y + 1);
            uint8_t o[9] = {E, E, E, E, E, E, E, E, E};
            // If the opposite neighbours match on either axis, as in flat areas and straight
            // one-pixel lines, the block stays plain E. Otherwise corners follow agreeing
            // neighbours, and the cells between corners also need a differing diagonal. The
            // top-left corner of a large solid square loses o[0], o[1] and o[3] this way.
            if (B != H && D != F) {
                o[0] = D == B ? D : E;
                o[1] = (D == B && E != C) || (B == F && E != A) ? B : E;
                o[2] = B == F ? F : E;
                o[3] = (D == B && E != G) || (D == H && E != A) ? D : E;
                o[5] = (B == F && E != I) || (H == F && E != C) ? F : E;
                o[6] = D == H ? D : E;
                o[7] = (D == H && E != I) || (H == F && E != G) ? H : E;
                o[8] = H == F ? F : E;
            }
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) d.set(3 * x + i, 3 * y + j, o[j * 3 + i]);
        }
    return d;
}

// Works on the raw pixels, since position and mirroring do not matter here. KEY is treated like
// any other colour: as a it fills the background, as b it erases.
void Recolor(Image& im, uint8_t a, uint8_t b) {
    for (auto& p : im.px)
        if (p == a) p = b;
}

int Bayer4(int x, int y) {
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // Masking with 3 repeats the pattern every four pixels and keeps the index in range for
    // negative coordinates too.
    return m[y & 3][x & 3];
}

int Bayer16(int x, int y) {
    // The 2x2 pattern nested four times; the finest level weighs most.
    static const int m2[2][2] = {{0, 2}, {3, 1}};
    int v = 0;
    // Bit 0 of x and y is shifted by 6 and bit 3 by 0, so adjacent pixels get widely different
    // thresholds: (0, 0) gives 0, (1, 0) gives 128, (0, 1) gives 192 and (1, 1) gives 64. The
    // largest sum is 3 * (64 + 16 + 4 + 1) = 255.
    for (int bit = 0; bit < 4; ++bit) v += m2[(y >> bit) & 1][(x >> bit) & 1] << (2 * (3 - bit));
    return v;
}

uint8_t Shade(const Ramp& r, double v, int x, int y, bool dither) {
    // Scaling by n - 1 puts brightness 1 exactly on the last entry with no fraction left, so lo is
    // not raised past the ramp.
    double f = std::clamp(v, 0.0, 1.0) * (r.n - 1);
    int lo = int(std::floor(f));
    double frac = f - lo;
    // The fraction decides how many of 16 pixels take the lighter entry. On an 8-entry ramp, 0.5
    // gives f = 3.5; 8 exceeds threshold + 0.5 for thresholds 0 to 7, so half the pixels get entry
    // 4 and half entry 3. An exact entry has fraction 0 and shows no dither.
    if (dither && frac * 16.0 > Bayer4(x, y) + 0.5)
        ++lo;
    else if (!dither && frac >= 0.5)
        ++lo;
    return r[lo];
}

// 3 x 5 pixel glyphs, rows top to bottom, three bits each (4 = left).
static const uint8_t* TinyGlyph(char ch) {
    static const uint8_t digits[10][5] = {
        {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
        {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
    static const uint8_t letters[26][5] = {
        {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7},
        {7, 4, 6, 4, 4}, {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2},
        {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7}, {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5}, {2, 5, 5, 5, 2},
        {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5}, {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2},
        {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5}, {5, 5, 2, 5, 5}, {5, 5, 2, 2, 2},
        {7, 1, 2, 4, 7}};
    static const uint8_t dash[5] = {0, 0, 7, 0, 0};
    static const uint8_t dot[5] = {0, 0, 0, 0, 2};
    static const uint8_t slash[5] = {1, 1, 2, 4, 4};
    static const uint8_t none[5] = {0, 0, 0, 0, 0};
    if (ch >= '0' && ch <= '9') return digits[ch - '0'];
    if (ch >= 'A' && ch <= 'Z') return letters[ch - 'A'];
    if (ch == '-') return dash;
    if (ch == '.') return dot;
    if (ch == '/') return slash;
    // Anything else, lower-case letters included, is blank but still takes up a character's width.
    return none;
}

void TinyText(Image& im, int x, int y, const std::string& s, uint8_t c) {
    for (char ch : s) {
        const uint8_t* g = TinyGlyph(ch);
        for (int r = 0; r < 5; ++r)
            for (int b = 0; b < 3; ++b)
                if (g[r] & (4 >> b)) im.set(x + b, y + r, c);
        // Three columns of glyph and one of gap; TinyWidth depends on the same step.
        x += 4;
    }
}

// The gap after the last character is not counted, so three characters measure 3 * 4 - 1 = 11. The
// empty string is handled apart, as the formula would give -1.
int TinyWidth(const std::string& s) { return s.empty() ? 0 : int(s.size()) * 4 - 1; }

}  // namespace art
