// Temporary stand-ins: every rectangle framed and filled.
#include "make_sheet.h"
#include "video/catalogue.h"

namespace art {

// Every catalogue entry whose id lies in lo..hi, both ends included, gets a picture of its own
// size; id 0 is skipped whatever the range.
static void Stand(Image& sheet, int lo, int hi, const Ramp& r) {
    for (const SpriteDef& d : kCatalogue) {
        if (d.id < lo || d.id > hi || d.id == 0) continue;
        Rect q = RectOf(d.id);
        Image pic(q.w, q.h);
        FillRect(pic, 1, 1, q.w - 2, q.h - 2, r[5]);
        // The frame goes over the edge of the same rectangle, so it must follow the fill. Both
        // stay one pixel inside the picture, and the diagonal stays inside the frame.
        FrameRect(pic, 1, 1, q.w - 2, q.h - 2, r[1]);
        Line(pic, 2, 2, q.w - 3, q.h - 3, r[7]);
        Place(sheet, d.id, pic);
    }
}

void PaintText(Image& sheet) {
    Stand(sheet, 10, 99, GREY);
    for (int k = 0; k <= 9; ++k) {
        // A pixel turns to KEY when its threshold is below clear[k], so a larger k opens more
        // holes in the black. Entries 8 and 9 are both 224, so ids 658 and 659 look alike.
        static const int clear[10] = {0, 8, 32, 64, 96, 128, 160, 192, 224, 224};
        Image pic(16, 16, BLACK);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (Bayer16(x, y) < clear[k]) pic.set(x, y, KEY);
        Place(sheet, 650 + k, pic);
    }
}
void PaintLogo(Image& sheet) { Stand(sheet, 70, 70, GOLD); }
void PaintBoard(Image& sheet) {
    // These ids also fall in PaintText's 10 to 99, and 70 in PaintLogo's, so they are placed again
    // by each painter that runs.
    Stand(sheet, 61, 79, STONE);
    Stand(sheet, 685, 699, SAND);
    Stand(sheet, 717, 718, SAND);
}
void PaintPlayer(Image& sheet) {
    Stand(sheet, 100, 199, CLOTH);
    Stand(sheet, 510, 539, RED);
    Stand(sheet, 670, 684, GOLD);
}
void PaintEnemies(Image& sheet) {
    Stand(sheet, 200, 299, RUST);
    Stand(sheet, 300, 399, OLIVE);
    Stand(sheet, 400, 499, TEAL);
    Stand(sheet, 500, 503, GREY);
    Stand(sheet, 640, 649, GREY);
}
void PaintShots(Image& sheet) { Stand(sheet, 570, 624, BLUE); }
void PaintEffects(Image& sheet) {
    Stand(sheet, 700, 716, YELLOW);
    Stand(sheet, 719, 729, YELLOW);
}
void PaintUnused(Image& sheet) { Stand(sheet, 630, 639, PIT); }

RgbaImage MakeIcon(int size, bool) {
    RgbaImage im;
    im.w = im.h = size;
    im.px.assign(size_t(size) * size * 4, 0);
    for (int y = 1; y < size - 1; ++y)
        for (int x = 1; x < size - 1; ++x) {
            // Rows are packed at four bytes a pixel: at size 32, pixel (1, 1) starts at byte (32 +
            // 1) * 4 = 132. The outermost ring stays at zero alpha.
            uint8_t* p = &im.px[(size_t(y) * size + x) * 4];
            p[0] = 230; p[1] = 200; p[2] = 150; p[3] = 255;
        }
    return im;
}

std::vector<uint8_t> MockScreen(const Image&, const std::array<Rgb, 256>&, int) {
    return std::vector<uint8_t>(640 * 480 * 3, 0);
}

}  // namespace art
