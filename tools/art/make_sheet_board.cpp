// The board: five floor tiles that tile seamlessly, the dark pit, the
// seven raised wall tops (lit from the top-left: a bevelled stone top, a
// front face below where nothing joins underneath, a dithered shadow to
// the right where nothing joins on that side), the number blocks and the
// cell overlays.
#include <cmath>

#include "make_sheet.h"

namespace art {

double Hash(int x, int y, int seed);
double TileNoise(int x, int y, int period, int cell, int seed);

double Hash(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / double(0x1000000);
}

// Smooth value noise that repeats every period pixels, with lattice cells
// of the given size.
double TileNoise(int x, int y, int period, int cell, int seed) {
    const int n = period / cell;
    double fx = double(x) / cell, fy = double(y) / cell;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    double tx = fx - x0, ty = fy - y0;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto v = [&](int i, int j) { return Hash(((i % n) + n) % n, ((j % n) + n) % n, seed); };
    double a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * tx;
    double b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

namespace {

// A light rim on the top and left edge and a dark one on the bottom and
// right, so the cells of the floor read as a grid.
void Bevel(Image& im, int x, int y, int w, int h, uint8_t light, uint8_t dark) {
    for (int i = 0; i < w; ++i) {
        im.set(x + i, y, light);
        im.set(x + i, y + h - 1, dark);
    }
    for (int j = 0; j < h; ++j) {
        im.set(x, y + j, light);
        im.set(x + w - 1, y + j, dark);
    }
}

void Pebble(Image& im, double cx, double cy, double rx, double ry, const Ramp& r, int base) {
    FillEllipse(im, cx + 0.6, cy + 0.6, rx, ry, r[base - 2]);
    FillEllipse(im, cx, cy, rx, ry, r[base]);
    FillEllipse(im, cx - rx * 0.35, cy - ry * 0.35, rx * 0.45, ry * 0.45, r[base + 2]);
}

Image EarthFloor() {
    Image im(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double v = 0.25 + 0.35 * TileNoise(x, y, 32, 8, 11) + 0.15 * TileNoise(x, y, 32, 4, 12);
            im.set(x, y, Shade(EARTH, v, x, y));
        }
    for (int k = 0; k < 7; ++k) {
        double cx = 3 + Hash(k, 1, 13) * 26, cy = 3 + Hash(k, 2, 13) * 26;
        Pebble(im, cx, cy, 1.2 + Hash(k, 3, 13) * 1.2, 1.0 + Hash(k, 4, 13) * 0.8, EARTH, 4);
    }
    for (int k = 0; k < 18; ++k)
        im.set(int(Hash(k, 5, 14) * 32), int(Hash(k, 6, 14) * 32),
               EARTH[Hash(k, 7, 14) < 0.5 ? 1 : 5]);
    Bevel(im, 0, 0, 32, 32, EARTH[4], EARTH[1]);
    return im;
}

Image StoneFloor() {
    // One worn grey flagstone per cell, darker than the wall tops.
    Image im(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double v = 0.36 + 0.18 * TileNoise(x, y, 32, 8, 21) + 0.06 * Hash(x, y, 22);
            im.set(x, y, Shade(ASH, v, x, y));
        }
    Bevel(im, 1, 1, 30, 30, ASH[6], ASH[1]);
    Bevel(im, 2, 2, 28, 28, ASH[4], ASH[2]);
    for (int i = 0; i < 32; ++i) {
        im.set(i, 0, ASH[0]);
        im.set(0, i, ASH[0]);
    }
    im.set(1, 1, ASH[6]);
    // A crack and a few pits.
    const int crack[][2] = {{20, 2}, {21, 4}, {20, 6}, {22, 8}, {23, 11}, {22, 13}};
    for (size_t k = 0; k + 1 < std::size(crack); ++k) {
        Line(im, crack[k][0] + 1, crack[k][1], crack[k + 1][0] + 1, crack[k + 1][1], ASH[5]);
        Line(im, crack[k][0], crack[k][1], crack[k + 1][0], crack[k + 1][1], ASH[2]);
    }
    for (int k = 0; k < 6; ++k) {
        int x = 4 + int(Hash(k, 1, 23) * 24), y = 4 + int(Hash(k, 2, 23) * 24);
        im.set(x, y, ASH[3]);
        im.set(x + 1, y + 1, ASH[5]);
    }
    return im;
}

Image MossFloor() {
    Image im(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double v = 0.3 + 0.35 * TileNoise(x, y, 32, 8, 31) + 0.1 * TileNoise(x, y, 32, 4, 32);
            im.set(x, y, Shade(MOSS, v, x, y));
        }
    // Earth showing through, and tufts of grass lit from the left.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (TileNoise(x, y, 32, 16, 33) > 0.8)
                im.set(x, y, Shade(EARTH, 0.2 + 0.15 * Hash(x, y, 34), x, y));
    for (int k = 0; k < 6; ++k) {
        int x = 2 + int(Hash(k, 1, 35) * 28), y = 4 + int(Hash(k, 2, 35) * 26);
        im.set(x, y, MOSS[7]);
        im.set(x, y - 1, MOSS[7]);
        im.set(x + 1, y, MOSS[5]);
        im.set(x - 1, y, MOSS[6]);
        im.set(x + 2, y - 1, MOSS[5]);
        im.set(x, y + 1, MOSS[1]);
        im.set(x + 1, y + 1, MOSS[1]);
    }
    Bevel(im, 0, 0, 32, 32, MOSS[4], MOSS[0]);
    return im;
}

Image CrackedFloor() {
    Image im(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double v = 0.55 + 0.25 * TileNoise(x, y, 32, 8, 41);
            im.set(x, y, Shade(EARTH, v, x, y));
        }
    // Dry clay plates: dark cracks with a lit lower-right lip.
    const int cracks[][4] = {{0, 11, 9, 13},  {9, 13, 14, 6},   {14, 6, 13, 0},   {9, 13, 12, 22},
                             {12, 22, 6, 31}, {12, 22, 22, 24}, {22, 24, 31, 19}, {22, 24, 25, 31},
                             {14, 6, 24, 9},  {24, 9, 31, 8},   {24, 9, 26, 16},  {26, 16, 22, 24}};
    for (auto& c : cracks) {
        Line(im, c[0] + 1, c[1] + 1, c[2] + 1, c[3] + 1, EARTH[7]);
    }
    for (auto& c : cracks) Line(im, c[0], c[1], c[2], c[3], EARTH[1]);
    Bevel(im, 0, 0, 32, 32, EARTH[6], EARTH[2]);
    return im;
}

Image DarkStoneFloor() {
    Image im(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double v = 0.35 + 0.25 * TileNoise(x, y, 32, 8, 51) + 0.1 * Hash(x, y, 52);
            im.set(x, y, Shade(SLATE, v, x, y));
        }
    // Four slabs per cell, the joints staggered.
    Bevel(im, 0, 0, 16, 16, SLATE[6], SLATE[1]);
    Bevel(im, 16, 0, 16, 16, SLATE[6], SLATE[1]);
    Bevel(im, 0, 16, 32, 16, SLATE[6], SLATE[1]);
    for (int x = 0; x < 32; ++x) im.set(x, 31, SLATE[0]);
    for (int y = 0; y < 32; ++y) im.set(31, y, SLATE[0]);
    return im;
}

Image Pit() {
    Image im(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double v = 0.1 + 0.3 * TileNoise(x, y, 32, 8, 61) + 0.15 * TileNoise(x, y, 32, 4, 62);
            im.set(x, y, Shade(PIT, v, x, y));
        }
    for (int k = 0; k < 4; ++k) im.set(int(Hash(k, 1, 63) * 32), int(Hash(k, 2, 63) * 32), PIT[6]);
    return im;
}

// A wall top. joinUp/Down/Left/Right say which sides run on into the next
// wall piece; the picture is 32 + 8 wide when nothing joins on the right
// (the shadow) and 32 + 8 tall when nothing joins below (the front face).
Image WallTop(bool up, bool down, bool left, bool right) {
    const int w = right ? 32 : 40, h = down ? 32 : 40;
    Image im(w, h);
    const int r = 3;  // corner rounding where two free edges meet
    auto inside = [&](int x, int y) {
        if (x < 0 || y < 0 || x > 31 || y > 31) return false;
        auto cut = [&](int cx, int cy) {
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r;
        };
        if (!up && !left && x < r && y < r && cut(r, r)) return false;
        if (!up && !right && x > 31 - r && y < r && cut(31 - r, r)) return false;
        if (!down && !left && x < r && y > 31 - r && cut(r, 31 - r)) return false;
        if (!down && !right && x > 31 - r && y > 31 - r && cut(31 - r, 31 - r)) return false;
        return true;
    };
    // Right-hand shadow on the ground, dithered so the floor shows through.
    if (!right)
        for (int y = 0; y < 32; ++y)
            for (int x = 32; x < 40; ++x) {
                int start = up ? 0 : 3 + (x - 32) / 2;
                if (y >= start && ((x + y) & 1) == 0 && x - 32 <= 7) im.set(x, y, BLACK);
            }
    // Front face: dark stone in courses, lit along its upper lip.
    if (!down)
        for (int y = 32; y < 40; ++y)
            for (int x = 0; x < 32; ++x) {
                bool edgeL = !left && x == 0, edgeR = !right && x == 31;
                uint8_t c = STONE[2];
                if (y == 32)
                    c = STONE[3];
                else if (y == 36 || y == 39)
                    c = STONE[1];
                else if (((x + (y > 36 ? 4 : 0)) % 8) == 7)
                    c = STONE[1];
                if (edgeL) c = STONE[2];
                if (edgeR) c = STONE[0];
                if (y == 39) c = STONE[0];
                im.set(x, y, c);
            }
    // The top: stone with a soft mottle, bright on its free top and left
    // edges, darker on its free bottom and right edges.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (!inside(x, y)) continue;
            double n = TileNoise(x, y, 32, 8, 71) + 0.5 * TileNoise(x, y, 32, 4, 74);
            uint8_t c = n > 1.05 ? STONE[5] : n < 0.55 ? STONE[3] : STONE[4];
            if (Hash(x, y, 72) > 0.93) c = STONE[n > 0.8 ? 3 : 5];
            bool eT = !up && !inside(x, y - 1), eL = !left && !inside(x - 1, y);
            bool eB = !down && !inside(x, y + 1), eR = !right && !inside(x + 1, y);
            bool eT2 = !up && !inside(x, y - 2), eL2 = !left && !inside(x - 2, y);
            bool eB2 = !down && !inside(x, y + 2), eR2 = !right && !inside(x + 2, y);
            if (eB || eR)
                c = STONE[1];
            else if (eT || eL)
                c = STONE[7];
            else if (eB2 || eR2)
                c = STONE[3];
            else if (eT2 || eL2)
                c = STONE[6];
            im.set(x, y, c);
        }
    // A few chisel marks so long runs do not look flat.
    for (int k = 0; k < 3; ++k) {
        int x = 6 + int(Hash(k, 1, 73) * 20), y = 6 + int(Hash(k, 2, 73) * 20);
        im.set(x, y, STONE[3]);
        im.set(x + 1, y, STONE[3]);
        im.set(x, y + 1, STONE[6]);
    }
    if (!down) {
        // The face's rounded ends follow the top's corners.
        if (!left) im.set(0, 32, STONE[1]);
        if (!right) im.set(31, 32, STONE[0]);
    }
    return im;
}

// A 24 x 24 tablet: dark rim, lit top-left bevel, shaded bottom-right.
Image Tablet(const Ramp& r, int face) {
    Image im(24, 24);
    FillRect(im, 1, 1, 22, 22, r[face]);
    for (int i = 1; i < 23; ++i) {
        im.set(i, 1, r[face + 2]);
        im.set(1, i, r[face + 2]);
        im.set(i, 2, r[face + 1]);
        im.set(2, i, r[face + 1]);
        im.set(i, 22, r[face - 3]);
        im.set(22, i, r[face - 3]);
        im.set(i, 21, r[face - 2]);
        im.set(21, i, r[face - 2]);
    }
    im.set(1, 22, r[face - 1]);
    im.set(22, 1, r[face - 1]);
    FrameRect(im, 0, 0, 24, 24, r[0] == SAND[0] ? EARTH[0] : r[0]);
    im.set(0, 0, KEY);
    im.set(23, 0, KEY);
    im.set(0, 23, KEY);
    im.set(23, 23, KEY);
    return im;
}

// Roman numerals cut into the tablet: dark strokes with a lit lower lip.
void Numeral(Image& im, int value) {
    static const char* const kI[12] = {"######", "..##..", "..##..", "..##..", "..##..", "..##..",
                                       "..##..", "..##..", "..##..", "..##..", "..##..", "######"};
    static const char* const kII[12] = {"##########", "..##..##..", "..##..##..", "..##..##..",
                                        "..##..##..", "..##..##..", "..##..##..", "..##..##..",
                                        "..##..##..", "..##..##..", "..##..##..", "##########"};
    static const char* const kIII[12] = {"##############", "..##..##..##..", "..##..##..##..",
                                         "..##..##..##..", "..##..##..##..", "..##..##..##..",
                                         "..##..##..##..", "..##..##..##..", "..##..##..##..",
                                         "..##..##..##..", "..##..##..##..", "##############"};
    static const char* const kV[12] = {"####..####", ".##....##.", ".##....##.", ".##....##.",
                                       "..##..##..", "..##..##..", "..##..##..", "...####...",
                                       "...####...", "...####...", "....##....", "....##...."};
    std::vector<std::string> rows(12);
    for (int y = 0; y < 12; ++y) {
        switch (value) {
            case 1: rows[y] = kI[y]; break;
            case 2: rows[y] = kII[y]; break;
            case 3: rows[y] = kIII[y]; break;
            case 4: rows[y] = std::string(kI[y]) + "." + kV[y]; break;
            default: rows[y] = kV[y]; break;
        }
    }
    const int w = int(rows[0].size()), x0 = (24 - w) / 2, y0 = 6;
    Image ink(24, 24);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[y][x] == '#') ink.set(x0 + x, y0 + y, 1);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (ink.solid(x, y) && !ink.solid(x + 1, y + 1)) im.set(x + 1, y + 1, SAND[7]);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (ink.solid(x, y)) im.set(x, y, ink.solid(x - 1, y - 1) ? EARTH[1] : EARTH[0]);
}

Image Concentric(const Ramp& r, int variant) {
    Image im = Tablet(r, 5);
    for (int k = 0; k < 4; ++k) {
        int inset = 4 + k * 2 + (variant == 2 ? 1 : 0);
        if (inset >= 12) break;
        uint8_t c = ((k + variant) % 2 == 0) ? r[2] : r[6];
        FrameRect(im, inset, inset, 24 - 2 * inset, 24 - 2 * inset, c);
    }
    if (variant == 1) FillRect(im, 10, 10, 4, 4, r[1]);
    if (variant == 2) {
        for (int k = 0; k < 24; ++k) {
            if (k > 3 && k < 20) {
                im.set(k, k, r[7]);
                im.set(23 - k, k, r[7]);
            }
        }
    }
    return im;
}

}  // namespace

void PaintBoard(Image& sheet) {
    Place(sheet, 61, EarthFloor());
    Place(sheet, 62, StoneFloor());
    Place(sheet, 63, MossFloor());
    Place(sheet, 64, CrackedFloor());
    Place(sheet, 71, DarkStoneFloor());
    Place(sheet, 79, Pit());

    Place(sheet, 72, WallTop(false, false, false, false));  // single
    Place(sheet, 73, WallTop(false, true, false, false));   // top end
    Place(sheet, 74, WallTop(true, true, false, false));    // vertical
    Place(sheet, 75, WallTop(true, false, false, false));   // bottom end
    Place(sheet, 76, WallTop(false, false, false, true));   // left end
    Place(sheet, 77, WallTop(false, false, true, true));    // horizontal
    Place(sheet, 78, WallTop(false, false, true, false));   // right end

    for (int v = 1; v <= 5; ++v) {
        Image t = Tablet(SAND, 5);
        Numeral(t, v);
        Place(sheet, 690 + v, t);
    }
    Place(sheet, 696, Concentric(SAND, 0));
    Place(sheet, 697, Concentric(STONE, 1));
    Place(sheet, 698, Concentric(GOLD, 2));

    // Plain white tile (value 9 and the vanish flash).
    {
        Image t = Tablet(GREY, 15);
        Recolor(t, GREY[15], WHITE);
        Place(sheet, 699, t);
    }
    // White star-burst (hit flash).
    {
        Image t(24, 24);
        for (int k = 0; k < 8; ++k) {
            double a = k * M_PI / 4 + M_PI / 8;
            double len = (k % 2) ? 8.0 : 11.5;
            ThickLine(t, 12, 12, 12 + std::cos(a) * len, 12 + std::sin(a) * len, k % 2 ? 0.9 : 1.3,
                      WHITE);
        }
        FillEllipse(t, 12, 12, 5, 5, WHITE);
        Image rim = t;
        Outline(rim, GREY[11], false);
        Blit(rim, t, 0, 0);
        FillEllipse(rim, 12, 12, 2.5, 2.5, YELLOW[7]);
        Place(sheet, 685, rim);
    }
    // Vacancy: a dotted outline.
    {
        Image t(24, 24);
        for (int i = 1; i < 23; ++i) {
            if (i % 3 == 1) continue;
            t.set(i, 1, GREY[13]);
            t.set(i, 22, GREY[13]);
            t.set(1, i, GREY[13]);
            t.set(22, i, GREY[13]);
        }
        for (int i = 1; i < 23; ++i) {
            if (i % 3 == 1) continue;
            t.set(i + 1, 2, GREY[3]);
            t.set(2, i + 1, GREY[3]);
        }
        Place(sheet, 717, t);
    }
    // Capsule: a glossy black tile banded in gold, something shut inside.
    {
        Image t(24, 24);
        FillRect(t, 1, 1, 22, 22, GREY[0]);
        FrameRect(t, 0, 0, 24, 24, BLACK);
        t.set(0, 0, KEY);
        t.set(23, 0, KEY);
        t.set(0, 23, KEY);
        t.set(23, 23, KEY);
        for (int i = 2; i < 22; ++i) {
            t.set(i, 1, GREY[4]);
            t.set(1, i, GREY[3]);
            t.set(i, 22, BLACK);
            t.set(22, i, BLACK);
        }
        for (int x = 1; x < 23; ++x) {
            t.set(x, 11, GOLD[x < 12 ? 5 : 4]);
            t.set(x, 12, GOLD[2]);
        }
        FillRect(t, 10, 10, 4, 4, GOLD[6]);
        FrameRect(t, 10, 10, 4, 4, GOLD[2]);
        // Gloss.
        Line(t, 4, 4, 8, 4, GREY[8]);
        Line(t, 4, 5, 4, 7, GREY[6]);
        t.set(5, 5, GREY[5]);
        Place(sheet, 686, t);
    }
    // Refill flash: a white tile with a question mark.
    {
        Image t = Tablet(GREY, 13);
        static const char* q[] = {".####.", "##..##", "....##", "...##.", "..##..",
                                  "..##..", "......", "..##..", "..##.."};
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 6; ++x)
                if (q[y][x] == '#') {
                    t.set(9 + x + 1, 7 + y + 1, GREY[9]);
                }
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 6; ++x)
                if (q[y][x] == '#') t.set(9 + x, 7 + y, BLUE[2]);
        Place(sheet, 718, t);
    }
}

}  // namespace art
