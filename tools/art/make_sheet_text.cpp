// Lettering: the 10-pixel font, the small rising score digits, the word
// COMBO, the large ROUND / CLEAR! captions with their digits, and the wipe
// tiles.
#include <algorithm>
#include <cstring>
#include <map>

#include "make_sheet.h"
#include "make_sheet_glyphs.h"

namespace art {

namespace {

// The font: 7 x 10 glyph bodies with 2-pixel strokes, shaded from white at
// the top to pale steel at the foot, with a dark drop shadow so the text
// also holds over the board.
Image FontGlyph(const Glyph& g, int w, int h) {
    Image pic(w, h);
    static const uint8_t rows[10] = {WHITE,    WHITE,    GREY[15], GREY[14], GREY[13],
                                     GREY[12], STONE[7], STONE[7], STONE[6], STONE[5]};
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            if (g.on(x, y)) {
                pic.set(x + 1, y + 1, NAVY[0]);  // shadow first, body over it
            }
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            if (g.on(x, y)) pic.set(x, y, rows[y < 10 ? y : 9]);
    return pic;
}

// Score digits rising over the board: white-gold bodies in a black rim,
// 7 pixels wide all told so that digits 8 pixels apart just touch.
Image SmallDigit(const Glyph& g) {
    Image pic(16, 16);
    static const uint8_t rows[7] = {WHITE,     YELLOW[7], YELLOW[6], YELLOW[5],
                                    YELLOW[5], GOLD[5],   GOLD[4]};
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            if (g.on(x, y)) pic.set(x + 1, y + 1, rows[y]);
    Outline(pic, BLACK, true);
    return pic;
}

// Large letters: a low-resolution design blown up into rounded strokes,
// filled with a ramp from light to dark, bevelled, rimmed in black and cast
// a shadow down-right.
struct BigStyle {
    int unitW, unitH;
    std::vector<uint8_t> fill;  // top to bottom
    uint8_t light, dark, rim, shadow;
    int shadowDx, shadowDy;
};

Image GlyphImage(const Glyph& g) {
    Image m(g.w, g.h);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            if (g.on(x, y)) m.set(x, y, 1);
    return m;
}

}  // namespace

Image Chunky(const Glyph& g, int unitW, int unitH) {
    Image m = GlyphImage(g);
    if (unitW == 2 && unitH == 2) return Scale2x(m);
    if (unitW == 3 && unitH == 3) return Scale3x(m);
    if (unitW == 4 && unitH == 4) return Scale2x(Scale2x(m));
    std::fprintf(stderr, "make_sheet: no enlargement %dx%d\n", unitW, unitH);
    std::exit(1);
}

namespace {

Image BigText(const std::vector<const Glyph*>& glyphs, int gap, const BigStyle& st, int w, int h,
              int ox, int oy) {
    // Lay the glyph masks side by side.
    int tw = 0, th = 0;
    std::vector<Image> masks;
    for (const Glyph* g : glyphs) {
        masks.push_back(Chunky(*g, st.unitW, st.unitH));
        tw += masks.back().w + gap;
        th = std::max(th, masks.back().h);
    }
    Image mask(tw, th);
    int x = 0;
    for (const Image& m : masks) {
        Blit(mask, m, x, 0);
        x += m.w + gap;
    }
    Image pic(w, h);
    // Shadow, rim, then the shaded body.
    Image body(w, h);
    for (int y = 0; y < mask.h; ++y)
        for (int x2 = 0; x2 < mask.w; ++x2)
            if (mask.solid(x2, y)) body.set(ox + x2, oy + y, 1);
    Image rim = body;
    Outline(rim, 2, true);
    for (int y = 0; y < h; ++y)
        for (int x2 = 0; x2 < w; ++x2)
            if (rim.solid(x2, y)) pic.set(x2 + st.shadowDx, y + st.shadowDy, st.shadow);
    for (int y = 0; y < h; ++y)
        for (int x2 = 0; x2 < w; ++x2)
            if (rim.at(x2, y) == 2) pic.set(x2, y, st.rim);
    const int n = int(st.fill.size());
    for (int y = 0; y < h; ++y)
        for (int x2 = 0; x2 < w; ++x2) {
            if (!body.solid(x2, y)) continue;
            int row = (y - oy) * n / std::max(1, th);
            uint8_t c = st.fill[std::clamp(row, 0, n - 1)];
            bool edgeTL = !body.solid(x2 - 1, y) || !body.solid(x2, y - 1);
            bool edgeBR = !body.solid(x2 + 1, y) || !body.solid(x2, y + 1);
            if (edgeTL && !edgeBR)
                c = st.light;
            else if (edgeBR && !edgeTL)
                c = st.dark;
            pic.set(x2, y, c);
        }
    return pic;
}

BigStyle GoldStyle() {
    return {2,
            2,
            {YELLOW[7], YELLOW[6], YELLOW[5], YELLOW[5], GOLD[6], GOLD[5], GOLD[5], GOLD[4],
             FIRE[3], FIRE[2]},
            WHITE,
            FIRE[1],
            BLACK,
            NAVY[1],
            2,
            2};
}

}  // namespace

void PaintText(Image& sheet) {
    // The font.
    for (int k = 0; k < 26; ++k) Place(sheet, 20 + k, FontGlyph(FontLetter(char('A' + k)), 16, 16));
    for (int k = 0; k < 10; ++k) Place(sheet, 90 + k, FontGlyph(FontLetter(char('0' + k)), 16, 16));
    const std::pair<int, char> punct[] = {{50, '?'}, {51, '!'}, {52, '_'}, {53, '.'}, {54, '/'},
                                          {55, '+'}, {56, '*'}, {57, '='}, {59, ':'}};
    for (auto [id, ch] : punct) Place(sheet, id, FontGlyph(FontLetter(ch), 16, 16));
    // COMBO: condensed gold capitals in a dark rim.
    {
        Image pic(32, 16);
        static const uint8_t rows[10] = {WHITE,   YELLOW[7], YELLOW[6], YELLOW[5], YELLOW[5],
                                         GOLD[6], GOLD[5],   GOLD[5],   GOLD[4],   GOLD[3]};
        int x = 1;
        for (char ch : std::string("COMBO")) {
            const Glyph& g = ComboLetter(ch);
            for (int y = 0; y < g.h; ++y)
                for (int i = 0; i < g.w; ++i)
                    if (g.on(i, y)) pic.set(x + i, y + 1, rows[y]);
            x += g.w + 1;
        }
        Outline(pic, NAVY[0], true);
        Place(sheet, 58, pic);
    }
    for (int k = 0; k < 10; ++k) Place(sheet, 10 + k, SmallDigit(SmallDigitGlyph(k)));

    // Large caption ROUND and its digits.
    const BigStyle gold = GoldStyle();
    {
        std::vector<const Glyph*> gs;
        for (char ch : std::string("ROUND")) gs.push_back(&BigLetter(ch));
        Place(sheet, 60, BigText(gs, 4, gold, 128, 32, 4, 1));
    }
    // The banner's tens digit overlaps the units digit by two columns, so
    // the digits keep their right two columns clear.
    BigStyle digits = gold;
    digits.shadowDx = 1;
    for (int k = 0; k < 10; ++k)
        Place(sheet, 80 + k, BigText({&BigLetter(char('0' + k))}, 0, digits, 24, 32, 1, 1));
    // CLEAR!, in the colours of the three shields.
    {
        BigStyle st = gold;
        std::vector<const Glyph*> gs;
        for (char ch : std::string("CLEAR!")) gs.push_back(&BigLetter(ch));
        Image pic = BigText(gs, 3, st, 128, 32, 1, 1);
        Place(sheet, 69, pic);
    }

    // Wipe tiles: black with 0, 8, 32, ... 224 of their 256 pixels let
    // through, each stage's holes a superset of the last.
    static const int clear[10] = {0, 8, 32, 64, 96, 128, 160, 192, 224, 224};
    for (int k = 0; k <= 9; ++k) {
        Image pic(16, 16, BLACK);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (Bayer16(x, y) < clear[k]) pic.set(x, y, KEY);
        Place(sheet, 650 + k, pic);
    }
}

}  // namespace art
