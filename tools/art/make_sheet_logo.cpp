// The title logo, 328 x 96: TORVALUNE in large bevelled letters with a
// violet extrusion, the name in katakana below between the three ring
// colours, and the version tag.
#include <algorithm>

#include "make_sheet.h"
#include "make_sheet_glyphs.h"

namespace art {

// Composes the title logo on a picture of its own and places it in the sheet as the last step.
// PaintLogo works from back to front: extrusion and rim, letter faces, the katakana line, the ring
// marks and the version tag. Parts that need a rim are first drawn on a separate image, so that
// Outline follows only that part, and are then laid over the picture. The word and the katakana
// line are centred from their measured widths, and the rings take their places from that line.
Image Chunky(const Glyph& g, int unitW, int unitH);

namespace {

// トルヴァルーン, 14 x 14 each.
const Glyph kKana[] = {
    {"...##.........", "...##.........", "...##.........", "...##.........", "...####.......",
     "...##.####....", "...##...####..", "...##.....##..", "...##.........", "...##.........",
     "...##.........", "...##.........", "...##.........", "...##........."},
    {"..##.....##...", "..##.....##...", "..##.....##...", "..##.....##...", "..##.....##...",
     "..##.....##...", "..##.....##...", "..##.....##...", "..##.....##..#", ".##......##.##",
     ".##......####.", "##.......###..", "#........##...", ".............."},
    {"......##..#.#.", "......##...#.#", ".###########..", ".##.......##..", ".##.......##..",
     ".##.......##..", "..........##..", ".........##...", ".........##...", "........##....",
     ".......##.....", ".....###......", "...###........", ".##..........."},
    {"..............", "..............", "..............", "..............", "..#########...",
     "..........##..", "......##.##...", "......####....", "......##......", "......##......",
     ".....##.......", "....##........", "...##.........", ".............."},
    {"..##.....##...", "..##.....##...", "..##.....##...", "..##.....##...", "..##.....##...",
     "..##.....##...", "..##.....##...", "..##.....##...", "..##.....##..#", ".##......##.##",
     ".##......####.", "##.......###..", "#........##...", ".............."},
    {"..............", "..............", "..............", "..............", "..............",
     "..............", "#############.", "#############.", "..............", "..............",
     "..............", "..............", "..............", ".............."},
    {"..............", ".##...........", "..##..........", "...##.......##", "...........##.",
     "..........##..", ".........##...", "........##....", ".......##.....", "......##......",
     "....###.......", "..###.........", "###...........", ".............."},
};

// "ver.2.0" in a 4 x 6 hand.
const Glyph kVersion[] = {
    {"....", "....", "#..#", "#..#", ".##.", ".##."},  // v
    {"....", "....", ".##.", "####", "#...", ".###"},  // e
    {"....", "....", "#.##", "##..", "#...", "#..."},  // r
    {"..", "..", "..", "..", "..", "##"},              // .
    {".##.", "#..#", "..#.", ".#..", "#...", "####"},  // 2
    {"..", "..", "..", "..", "..", "##"},              // .
    {".##.", "#..#", "#..#", "#..#", "#..#", ".##."},  // 0
};

}  // namespace

void PaintLogo(Image& sheet) {
    const int W = 328, H = 96;
    Image pic(W, H);

    // The word: letter masks side by side.
    const std::string word = "TORVALUNE";
    const int gap = 3;
    std::vector<Image> masks;
    int tw = 0;
    for (char ch : word) {
        // The masks are kept because the total width must be known before the first letter can be
        // placed.
        masks.push_back(Chunky(BigLetter(ch), 3, 3));
        tw += masks.back().w;
    }
    tw += gap * int(word.size() - 1);
    // The shift of 2 to the left is half the extrusion's depth of 4, so letters and extrusion are
    // centred together. Nine masks 30 wide would give tw = 294 and ox = 15.
    const int ox = (W - tw) / 2 - 2, oy = 3;
    Image body(W, H);
    int x = ox;
    for (const Image& m : masks) {
        Blit(body, m, x, oy);
        x += m.w + gap;
    }
    // The first mask's height stands for all of them, so the letters must be equally high for the
    // gradient to fit.
    const int th = masks[0].h;

    // Extrusion down-right, then a black rim round letters and extrusion.
    Image solid(W, H);
    // solid holds marks and not colours: 1 to 4 for the extrusion's depth, 9 for a letter, 10 for
    // the rim. A deeper copy overwrites a shallower one.
    for (int d = 1; d <= 4; ++d)
        for (int y = 0; y < H; ++y)
            for (int i = 0; i < W; ++i)
                if (body.solid(i, y)) solid.set(i + d, y + d, uint8_t(d));
    // The letters are marked after the extrusion, which would otherwise run across the faces of
    // neighbouring strokes.
    for (int y = 0; y < H; ++y)
        for (int i = 0; i < W; ++i)
            if (body.solid(i, y)) solid.set(i, y, 9);
    Image rim = solid;
    // The rim's mark must differ from those already in use, because the next loop tells the parts
    // apart by value.
    Outline(rim, 10, true);
    for (int y = 0; y < H; ++y)
        for (int i = 0; i < W; ++i) {
            uint8_t v = rim.at(i, y);
            if (v == KEY) continue;
            // Mark 9 is passed over here; the letter faces below fill exactly those pixels.
            if (v == 10)
                pic.set(i, y, BLACK);
            else if (v != 9)
                pic.set(i, y, v <= 2 ? CLOTH[3] : CLOTH[1]);
        }
    // The letter faces: a gradient from white-gold to orange with a bright
    // band across the middle, lit edges up-left and shaded edges down-right.
    static const uint8_t bands[] = {WHITE,   YELLOW[7], YELLOW[6], YELLOW[6], YELLOW[5], YELLOW[5],
                                    GOLD[6], GOLD[5],   GOLD[5],   YELLOW[6], GOLD[5],   GOLD[4],
                                    GOLD[4], FIRE[3],   FIRE[3],   FIRE[2]};
    const int nb = int(sizeof bands);
    for (int y = 0; y < H; ++y)
        for (int i = 0; i < W; ++i) {
            if (!body.solid(i, y)) continue;
            // The row within the letter is scaled to the 16 bands. In a letter 42 high, row 0
            // takes band 0 and rows 24 to 26 take band 9, the bright one; the clamp keeps the
            // index inside the table.
            uint8_t c = bands[std::clamp((y - oy) * nb / th, 0, nb - 1)];
            bool tl = !body.solid(i - 1, y) || !body.solid(i, y - 1) || !body.solid(i - 1, y - 1);
            bool br = !body.solid(i + 1, y) || !body.solid(i, y + 1) || !body.solid(i + 1, y + 1);
            // A pixel that touches both kinds of edge, as in a very thin stroke, keeps its
            // gradient colour, as does one that touches neither.
            if (tl && !br)
                c = WHITE;
            else if (br && !tl)
                c = FIRE[1];
            pic.set(i, y, c);
        }

    // The katakana line, white on a navy rim, between ring marks.
    const int kw = 14, kgap = 2, n = int(std::size(kKana));
    // Seven signs give 7 * 14 + 6 * 2 = 110, so the line starts at kx = 109.
    const int lineW = n * kw + (n - 1) * kgap;
    const int kx = (W - lineW) / 2, ky = 58;
    Image kana(W, H);
    for (int k = 0; k < n; ++k) {
        const Glyph& g = kKana[k];
        for (int y = 0; y < g.h; ++y)
            for (int i = 0; i < g.w; ++i)
                if (g.on(i, y))
                    kana.set(kx + k * (kw + kgap) + i, ky + y, y < 7 ? WHITE : GREY[13]);
    }
    Image kanaRim = kana;
    // The order sets the layers: the lighter navy lies against the signs and the darker one round
    // it.
    Outline(kanaRim, NAVY[3], true);
    Outline(kanaRim, NAVY[0], false);
    Blit(pic, kanaRim, 0, 0);
    // Three rings, one per colour, on each side of the name.
    const Ramp rings[3] = {RED, YELLOW, BLUE};
    for (int k = 0; k < 3; ++k) {
        for (int side = 0; side < 2; ++side) {
            // k counts outwards from the name, with centres at 95, 79 and 63 on the left and 232,
            // 248 and 264 on the right.
            double cx = side == 0 ? kx - 14 - k * 16 : kx + lineW + 13 + k * 16;
            double cy = ky + 7;
            // Reversing the index on the left makes both groups read red, yellow, blue from left
            // to right.
            const Ramp& r = rings[side == 0 ? 2 - k : k];
            Image ring(W, H);
            RingEllipse(ring, cx, cy, 6, 6, 3, r[4]);
            // The thin bright ring must follow the thick one, since it lies on top as the
            // highlight.
            RingEllipse(ring, cx - 0.5, cy - 0.5, 5.5, 5.5, 1.2, r[6]);
            FillRect(ring, int(cx) - 4, int(cy) - 4, 1, 1, WHITE);
            Image back = ring;
            Outline(back, BLACK, false);
            Blit(pic, back, 0, 0);
        }
    }

    // Version tag, bottom right, in steel grey.
    int vx = W - 44, vy = H - 11;
    Image tag(W, H);
    for (const Glyph& g : kVersion) {
        for (int y = 0; y < g.h; ++y)
            for (int i = 0; i < g.w; ++i)
                if (g.on(i, y)) tag.set(vx + i, vy + y, STONE[6]);
        // Each sign advances by its own width and one column, so a dot takes 3 and a letter or
        // digit 5.
        vx += g.w + 1;
    }
    // The rim is drawn once after the whole tag, so that it cannot cover a neighbouring sign.
    Outline(tag, NAVY[1], true);
    Blit(pic, tag, 0, 0);

    Place(sheet, 70, pic);
}

}  // namespace art
