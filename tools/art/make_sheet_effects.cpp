// Effects: the squares of a carried block's trail, the collectable stars,
// moons, clock and heart with the item shadow, block debris, and the 1UP
// and TIME BONUS labels.
#include <algorithm>

#include "make_sheet_figure.h"
#include "make_sheet_glyphs.h"

namespace art {

namespace {

// A 24 x 24 square outline, 2 pixels thick, in one of three strokes.
enum Stroke { Solid, Dashed, Dotted };
Image Square(uint8_t c, uint8_t shade, Stroke st) {
    Image im(24, 24);
    for (int i = 0; i < 24; ++i)
        for (int t = 0; t < 2; ++t) {
            bool on = st == Solid || (st == Dashed ? (i / 3) % 2 == 0 : i % 3 != 2);
            if (!on) continue;
            uint8_t col = t == 0 ? c : shade;
            im.set(i, t, col);
            im.set(t, i, col);
            im.set(i, 23 - t, t == 0 ? shade : c);
            im.set(23 - t, i, t == 0 ? shade : c);
        }
    return im;
}

Image Filled(const Ramp& r, int face) {
    Image im(24, 24);
    FillRect(im, 0, 0, 24, 24, r[face]);
    for (int i = 0; i < 24; ++i) {
        im.set(i, 0, r[std::min(face + 2, r.n - 1)]);
        im.set(0, i, r[std::min(face + 2, r.n - 1)]);
        im.set(i, 23, r[std::max(face - 2, 0)]);
        im.set(23, i, r[std::max(face - 2, 0)]);
    }
    return im;
}

Image Star(double outer, double inner, const Ramp& r, uint8_t rim, int base = 5) {
    Image im(16, 16);
    std::vector<std::pair<double, double>> pts;
    for (int k = 0; k < 10; ++k) {
        double a = -M_PI / 2 + k * M_PI / 5, rad = k % 2 ? inner : outer;
        pts.push_back({8 + std::cos(a) * rad, 8.3 + std::sin(a) * rad});
    }
    Mask m(16, 16);
    m.poly(pts);
    Paint(im, m, r, base, false);
    // A brighter heart to the star.
    Mask core(16, 16);
    core.ellipse(7.5, 7.8, inner * 0.7, inner * 0.7);
    core.keep(m);
    Paint(im, core, r, r.n - 1, false);
    Outline(im, rim);
    return im;
}

// A crescent: a disc less a disc offset along the given angle.
Image Moon(double angle, const Ramp& r, uint8_t rim, int base = 5) {
    Image im(16, 16);
    Mask a(16, 16), b(16, 16);
    a.ellipse(8, 8, 6, 6);
    double ca = std::cos(angle), sa = std::sin(angle);
    b.ellipse(8 + ca * 3.6, 8 + sa * 3.6, 5.2, 5.2);
    a.erase(b);
    Paint(im, a, r, base, false);
    Outline(im, rim);
    return im;
}

Image Label(const std::string& text, int w) {
    // Tiny capitals: white over gold, rimmed in black.
    Image im(w, 16);
    Image ink(w, 16);
    int width = TinyWidth(text);
    int x0 = (w - width) / 2;
    TinyText(ink, x0, 5, text, 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < w; ++x)
            if (ink.solid(x, y)) im.set(x, y, y <= 6 ? WHITE : y == 7 ? YELLOW[6] : YELLOW[4]);
    Outline(im, BLACK, true);
    return im;
}

}  // namespace

void PaintEffects(Image& sheet) {
    // The carried block's trail.
    Place(sheet, 700, Square(GREY[11], GREY[6], Dashed));
    Place(sheet, 701, Square(BLACK, GREY[2], Solid));
    Place(sheet, 702, Square(BLACK, GREY[2], Dotted));
    Place(sheet, 703, Filled(GREY, 15));
    Place(sheet, 704, Filled(NAVY, 3));
    Place(sheet, 705, Filled(RED, 4));
    Place(sheet, 706, Square(BLUE[5], BLUE[3], Solid));
    Place(sheet, 707, Square(RED[5], RED[3], Solid));
    Place(sheet, 708, Square(WHITE, GREY[11], Solid));
    Place(sheet, 709, Square(WHITE, GREY[11], Dotted));

    // Stars: the item twinkles through these six.
    Place(sheet, 710, Star(7.2, 3.0, YELLOW, GOLD[1]));
    Place(sheet, 711, Star(5.4, 2.3, YELLOW, GOLD[1]));
    Place(sheet, 712, Star(3.6, 1.6, YELLOW, GOLD[1]));
    {
        Image d(16, 16);
        FillPolygon(d, {{8, 4}, {12, 8}, {8, 12}, {4, 8}}, BLACK);
        d.set(7, 6, GREY[6]);
        Outline(d, GREY[9]);
        Place(sheet, 713, d);
    }
    Place(sheet, 714, Star(6.4, 2.7, GREY, GREY[8], 13));
    Place(sheet, 715, Star(6.4, 2.7, BLUE, BLUE[1]));

    // Block debris: a chip of dithered grey.
    {
        Image d(16, 16);
        FillPolygon(d, {{4, 5}, {9, 3}, {12, 6}, {11, 11}, {6, 12}, {3, 9}}, 1);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (d.solid(x, y)) d.set(x, y, ((x + y) & 1) ? GREY[12] : GREY[6]);
        Outline(d, GREY[2]);
        Place(sheet, 716, d);
    }
    // Shadow under a bobbing item.
    {
        Image s(16, 16);
        FillEllipse(s, 8, 6.5, 5.5, 2.2, BLACK);
        Place(sheet, 719, s);
    }
    // Moons turning through six colours.
    Place(sheet, 720, Moon(0.0, YELLOW, GOLD[1]));
    Place(sheet, 721, Moon(0.6, YELLOW, GOLD[1]));
    Place(sheet, 722, Moon(1.2, OLIVE, OLIVE[0]));
    {
        Image m = Moon(1.8, GREY, GREY[9]);
        for (auto& p : m.px)
            if (p != KEY && p != GREY[9]) p = BLACK;
        Place(sheet, 723, m);
    }
    Place(sheet, 724, Moon(2.4, GREY, GREY[8], 13));
    Place(sheet, 725, Moon(3.0, BLUE, BLUE[1]));

    // Clock: a white face in a gold rim, hands at ten to two.
    {
        Image c(16, 16);
        Mask rim(16, 16);
        rim.ellipse(8, 8.5, 5.6, 5.6);
        PaintRound(c, rim, 8, 8.5, 5.6, 5.6, GOLD, 2, 7, false);
        Mask face(16, 16);
        face.ellipse(8, 8.5, 4, 4);
        PaintRound(c, face, 8, 8.5, 4, 4, GREY, 12, 15, false);
        Line(c, 8, 8, 8, 5, NAVY[0]);
        Line(c, 8, 8, 10, 7, NAVY[0]);
        c.set(8, 8, RED[3]);
        FillRect(c, 7, 2, 3, 1, GOLD[4]);  // winder
        Outline(c, GOLD[0]);
        Place(sheet, 726, c);
    }
    // Heart.
    {
        Image h(16, 16);
        Mask m(16, 16);
        m.ellipse(5.5, 6.2, 3.7, 3.5);
        m.ellipse(10.5, 6.2, 3.7, 3.5);
        m.poly({{2, 7.5}, {14, 7.5}, {8, 14}});
        PaintRound(h, m, 8, 8, 7, 7, RED, 2, 6, false);
        h.set(4, 4, WHITE);
        h.set(5, 4, RED[7]);
        h.set(4, 5, RED[7]);
        Outline(h, RED[0]);
        Place(sheet, 727, h);
    }
    Place(sheet, 728, Label("1UP", 16));
    Place(sheet, 729, Label("TIME BONUS", 56));
}

}  // namespace art

namespace art {

// The ten entries nothing draws: spare twinkles, four-pointed, in white
// and pale blue. The items painted afterwards cover the lower five.
void PaintUnused(Image& sheet) {
    for (int k = 0; k < 10; ++k) {
        Image im(32, 32);
        const double len = 4 + (k % 5) * 2.2;
        const uint8_t c = k % 2 ? BLUE[7] : WHITE;
        ThickLine(im, 16 - len, 16, 16 + len, 16, 0.5, c);
        ThickLine(im, 16, 16 - len, 16, 16 + len, 0.5, c);
        FillEllipse(im, 16, 16, 1.6, 1.6, WHITE);
        Outline(im, BLUE[2]);
        Place(sheet, 630 + k, im);
    }
}

}  // namespace art
