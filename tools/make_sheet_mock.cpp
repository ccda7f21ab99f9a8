// A composed play screen for judging the art together: a board built the
// way the game builds one, drawn floor pass then wall pass, with the
// player, creatures, rings, effects and the HUD on top. Only for looking
// at; the game draws its own screens.
#include <cstring>
#include <random>

#include "make_sheet.h"
#include "video/catalogue.h"

namespace art {

namespace {

// A 640 by 480 canvas of palette indices that everything in the mock is drawn into. Text and
// Number turn characters and digits into sprite ids, and Sprite copies the art out of the sheet.
// Nothing is sorted, so whatever is drawn later covers what came before.
struct Screen {
    const Image& sheet;
    Image back{640, 480, BLACK};
    // Left and top are inclusive, right and bottom exclusive. The default keeps the board off the
    // top and bottom 16 rows, so text there needs the clip widened first.
    int clipL = 0, clipT = 16, clipR = 640, clipB = 464;

    // x and y are where the hot spot lands, not the corner. Catalogue cells count in units of 8
    // pixels, and an id the catalogue lacks draws nothing.
    void Sprite(int id, int x, int y) {
        for (const SpriteDef& d : kCatalogue) {
            if (d.id != id) continue;
            int dx = x - d.hotX, dy = y - d.hotY;
            for (int j = 0; j < d.cellH * 8; ++j)
                for (int i = 0; i < d.cellW * 8; ++i) {
                    int sx = dx + i, sy = dy + j;
                    if (sx < clipL || sx >= clipR || sy < clipT || sy >= clipB) continue;
                    uint8_t p = sheet.at(d.cellX * 8 + i, d.cellY * 8 + j);
                    if (p != KEY) back.set(sx, sy, p);
                }
            return;
        }
    }
    // Letters land on 20 to 45 ('A' is 65, less 45) and digits on 90 to 99 ('0' is 48, plus 42). A
    // character without a sprite, such as a space, still advances 10 pixels. Lower-case 'c' stands
    // for the whole word COMBO.
    void Text(const char* s, int x, int y) {
        for (int i = 0; s[i]; ++i) {
            char c = s[i];
            int id = -1;
            if (c >= 'A' && c <= 'Z') id = c - 45;
            else if (c >= '0' && c <= '9') id = c + 42;
            else if (c == '?') id = 50;
            else if (c == '!') id = 51;
            else if (c == '_') id = 52;
            else if (c == '.') id = 53;
            else if (c == '/') id = 54;
            else if (c == '+') id = 55;
            else if (c == '*') id = 56;
            else if (c == '=') id = 57;
            else if (c == 'c') id = 58;
            else if (c == ':') id = 59;
            if (id >= 0) Sprite(id, x + 10 * i, y);
        }
    }
    // Draws from the units digit leftwards, so the units sit at x + 10 * digits: Number(70, 2, 6,
    // 12340) puts its 0 at 130 and its 1 at 90. Zero shows one digit, and digits beyond the limit
    // are dropped from the top. v must not be negative, or the ids fall below 90.
    void Number(int x, int y, int digits, int v) {
        int px = x + 10 * digits, n = 0;
        for (;;) {
            Sprite(90 + v % 10, px, y);
            v /= 10;
            if (!v) break;
            if (++n >= digits) break;
            px -= 10;
        }
    }
};

// Indexed [x][y]. In t, 1 is floor, 2 a single block, 3, 4, 5 the top, middle and bottom of an
// upright wall, 6, 7, 8 the left, middle and right of a level one, and 9 a cell with no floor
// around it. c holds the decoration of a floor cell, 0 for none.
struct Board {
    int t[19][13];
    int c[19][13];
};

bool Solid(const Board& b, int x, int y) {
    if (x < 0 || y < 0 || x >= 19 || y >= 13) return true;
    return b.t[x][y] >= 2 && b.t[x][y] <= 8;
}

// The generator is used directly, without a library distribution, so a seed gives the same board
// everywhere. The order of the rnd calls is part of that: adding or moving one changes the board.
Board MakeBoard(unsigned seed) {
    std::mt19937 rng(seed);
    auto rnd = [&](int n) { return int(rng() % unsigned(n)); };
    Board b{};
    for (int x = 0; x < 19; ++x)
        for (int y = 0; y < 13; ++y) b.t[x][y] = (x == 0 || y == 0 || x == 18 || y == 12) ? 1 : 2;
    // Digs towards 1 left, 2 up, 3 right or 4 down until it meets floor; the border is floor, so
    // it always ends. The cell is cleared before the test, which lets the second arm start from
    // the corner the first has already opened.
    auto carve = [&](int x, int y, int d) {
        for (;;) {
            b.t[x][y] = 1;
            x += d == 1 ? -1 : d == 3 ? 1 : 0;
            y += d == 2 ? -1 : d == 4 ? 1 : 0;
            if (x < 0 || y < 0 || x >= 19 || y >= 13 || b.t[x][y] < 2) return;
        }
    };
    for (int k = 0; k < 15; ++k) {
        int x = rnd(7) * 2 + 2, y = rnd(4) * 2 + 2, q = rnd(4);
        const int arms[4][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};
        carve(x, y, arms[q][0]);
        carve(x, y, arms[q][1]);
    }
    for (int y = 2; y < 11; ++y)
        for (int x = 2; x < 17; ++x) {
            bool floor = false;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) floor = floor || b.t[x + i][y + j] == 1;
            // Marking with 9 rather than 1 keeps this cell from counting as floor for the
            // neighbours tested after it.
            if (!floor) b.t[x][y] = 9;
        }
    // Cuts the link between a cell and the one to its right (or below, if v), leaving each side a
    // proper end: a level 7 beside an 8 becomes 8 and 2. Codes of the other direction pass through
    // unchanged.
    auto split = [&](int x, int y, bool v) {
        int x2 = v ? x : x + 1, y2 = v ? y + 1 : y;
        if (!Solid(b, x, y) || !Solid(b, x2, y2)) return;
        int& a = b.t[x][y];
        int& s = b.t[x2][y2];
        if (!v) {
            a = a == 6 ? 2 : (a == 7 || a == 8) ? 8 : a;
            s = s == 7 ? 6 : s == 8 ? 2 : s;
        } else {
            a = a == 3 ? 2 : (a == 4 || a == 5) ? 5 : a;
            s = s == 4 ? 3 : s == 5 ? 2 : s;
        }
    };
    for (int y = 1; y < 12; ++y)
        for (int x = 1; x < 18; ++x) {
            bool v = rnd(2) == 1;
            int x2 = v ? x : x + 1, y2 = v ? y + 1 : y;
            if (!Solid(b, x, y) || !Solid(b, x2, y2)) continue;
            int& a = b.t[x][y];
            int& s = b.t[x2][y2];
            if (!v) {
                a = a == 7 ? 7 : a == 8 ? 7 : 6;
                s = s == 7 ? 7 : s == 6 ? 7 : 8;
                // Both cells now run level, so upright walls above and below lose their link to
                // them: a 4 above becomes 5, a 3 above becomes 2. This must follow the two
                // assignments, so that split alters only the neighbours.
                split(x, y - 1, true), split(x + 1, y - 1, true), split(x, y, true), split(x + 1, y, true);
            } else {
                a = a == 4 ? 4 : a == 5 ? 4 : 3;
                s = s == 4 ? 4 : s == 3 ? 4 : 5;
                split(x - 1, y, false), split(x - 1, y + 1, false), split(x, y, false), split(x, y + 1, false);
            }
        }
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 19; ++x)
            if (b.t[x][y] == 1 && rnd(6) <= 1) b.c[x][y] = rnd(6);
    return b;
}

// The floor pass runs one column and row past the board, so the bounds test must come before t is
// read. Walls wait for a second pass so that no floor tile can cover them, and a frame of single
// blocks surrounds the board.
void DrawBoard(Screen& s, const Board& b, int floor, int frame) {
    for (int y = 0; y <= 13; ++y)
        for (int x = 0; x <= 19; ++x) {
            int sx = 16 + 32 * x, sy = 32 + 32 * y;
            if (x < 19 && y < 13 && b.t[x][y] == 1) {
                s.Sprite(floor, sx, sy);
                int c = b.c[x][y];
                if (c >= 1 && c <= 9) s.Sprite(690 + c, sx, sy);
                if (c == 10) s.Sprite(717, sx, sy);
                if (c == 11) s.Sprite(686, sx, sy);
                (void)frame;
            } else {
                s.Sprite(79, sx, sy);
            }
        }
    for (int y = -1; y <= 13; ++y)
        for (int x = -1; x <= 19; ++x) {
            int sx = 16 + 32 * x, sy = 32 + 32 * y;
            if (x < 0 || y < 0 || x >= 19 || y >= 13) s.Sprite(72, sx, sy);
            else if (b.t[x][y] >= 2 && b.t[x][y] <= 8) s.Sprite(70 + b.t[x][y], sx, sy);
        }
}

void Hud(Screen& s) {
    s.clipT = 0;
    s.clipB = 480;
    s.Text("SCORE", 10, 2);
    s.Number(70, 2, 6, 12340);
    s.Text("HIGH-SCORE", 460, 2);
    s.Number(560, 2, 6, 50000);
    s.Text("LEFT", 10, 466);
    s.Number(70, 466, 6, 3);
    s.Text("TIME", 500, 466);
    s.Number(560, 466, 6, 18765);
    s.clipT = 16;
    s.clipB = 464;
}

}  // namespace

// Scenes 0 and 3 show the board on the first floor, 3 adding the round caption; 4 to 8 step
// through the five floors, so 8 is the highest valid scene. Scene 1 is the title and 2 the clear
// screen.
std::vector<uint8_t> MockScreen(const Image& sheet, const std::array<Rgb, 256>& pal, int scene) {
    Screen s{sheet};
    if (scene == 0 || scene >= 3) {
        static const int floors[5] = {61, 62, 63, 64, 71};
        Board b = MakeBoard(7);
        // Row 0 is always floor, so these two show whatever the seed; MakeBoard itself rolls only
        // 0 to 5.
        b.c[3][0] = 10;
        b.c[6][0] = 11;
        int floor = floors[scene >= 4 ? scene - 4 : 0];
        DrawBoard(s, b, floor, 0);
        // The player between two cells, shield up, a creature of each kind.
        auto cell = [](int cx) { return 32 * cx + 16; };
        int px = cell(2), py = cell(0);
        s.Sprite(670, 32 * 2 + 16, 32 * 0 + 32);
        s.Sprite(140, px + 16, py + 28);
        s.Sprite(510, px + 16, py + 32);
        s.Sprite(132, px + 16, py + 28);
        int ex[3] = {cell(8), cell(0), cell(14)}, ey[3] = {cell(0), cell(6), cell(12)};
        int banks[3] = {200, 400, 300}, rel[3] = {31, 2, 23};
        for (int k = 0; k < 3; ++k) {
            s.Sprite(140, ex[k] + 16, ey[k] + 28);
            s.Sprite(banks[k] + rel[k], ex[k] + 16, ey[k] + 32);
        }
        s.Sprite(501, cell(18) + 16, cell(3) + 32);
        s.Sprite(642, cell(10) + 16, cell(12) + 32);
        s.Sprite(575, cell(6) + 16, cell(0) + 32);
        s.Sprite(591, cell(0) + 16, cell(4) + 32);
        s.Sprite(602, cell(14) + 16, cell(11) + 16);
        s.Sprite(719, 32 * 18 + 16, 32 * 8 + 40);
        s.Sprite(727, 32 * 18 + 16, 32 * 8 + 32 - 8);
        s.Sprite(716, 32 * 4 + 16, 32 * 12 + 32 - 12);
        s.Sprite(716, 32 * 5 + 16, 32 * 12 + 32 - 20);
        s.Sprite(12, 32 * 4 + 16, 32 * 12 + 20);
        s.Sprite(10, 32 * 4 + 24, 32 * 12 + 20);
        Hud(s);
        if (scene == 3) {
            s.Sprite(60, 236, 224);
            // Units before tens: the tiles are 24 wide but 22 apart, so the tens digit overlaps
            // the units.
            s.Sprite(87, 386, 224);
            s.Sprite(80, 364, 224);
        }
    } else if (scene == 1) {
        s.Sprite(70, 320, 160);
        s.clipT = 0;
        s.clipB = 480;
        s.Text("PUSH ENTER TO START", 225, 260);
        s.Text("  2026 TORVALUNE    ", 215, 400);
        s.Text(" ROUND SELECT       ", 215, 416);
        s.Number(375, 416, 3, 1);
        s.Text("THE QUICK BROWN FOX JUMPS", 10, 300);
        s.Text("OVER THE LAZY DOG 0123456789", 10, 316);
        s.Text("! ? _ . / + * = : c  MNW KXV", 10, 332);
    } else {
        s.Sprite(69, 256, 224);
        s.clipT = 0;
        s.clipB = 480;
        s.Text("CLEAR BONUS 1000", 240, 256);
    }
    std::vector<uint8_t> rgb(640 * 480 * 3);
    for (int i = 0; i < 640 * 480; ++i) {
        Rgb c = pal[s.back.px[size_t(i)]];
        rgb[size_t(i) * 3] = c.r;
        rgb[size_t(i) * 3 + 1] = c.g;
        rgb[size_t(i) * 3 + 2] = c.b;
    }
    return rgb;
}

}  // namespace art
