// The sheet generator's shared pieces: the palette's named ramps, an
// indexed image with the few drawing primitives the art is made of, and the
// painters for each group of pictures. Every pixel is a palette index; the
// primitives sample pixel centres, so edges are hard and nothing blends
// into the transparent green.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace art {

// Palette index of the transparent colour, pure green, and of black.
constexpr uint8_t KEY = 250;
constexpr uint8_t BLACK = 0;
constexpr uint8_t WHITE = 255;

// A ramp is a run of palette entries from dark (0) to light (n - 1).
struct Ramp {
    uint8_t base;
    uint8_t n;
    constexpr uint8_t operator[](int i) const {
        return uint8_t(base + (i < 0 ? 0 : i >= n ? n - 1 : i));
    }
};

constexpr Ramp GREY{1, 16};   // near black .. white
constexpr Ramp STONE{17, 8};  // cool blue-grey wall stone
constexpr Ramp EARTH{25, 8};  // brown soil
constexpr Ramp SAND{33, 8};   // warm ivory of the number blocks
constexpr Ramp MOSS{41, 8};   // greens
constexpr Ramp PIT{49, 8};    // the dark between the walls
constexpr Ramp SKIN{57, 6};
constexpr Ramp HAIR{63, 4};
constexpr Ramp CLOTH{67, 8};   // the player's violet tunic
constexpr Ramp RED{75, 8};     // ButtonA: rings, shield
constexpr Ramp BLUE{83, 8};    // ButtonB
constexpr Ramp YELLOW{91, 8};  // ButtonC
constexpr Ramp RUST{99, 8};    // the red-brown creature
constexpr Ramp TEAL{107, 8};   // the teal creature
constexpr Ramp OLIVE{115, 8};  // the olive creature
constexpr Ramp GOLD{123, 8};
constexpr Ramp FIRE{131, 6};
constexpr Ramp SLATE{137, 8};  // dark stone floor
constexpr Ramp NAVY{145, 8};   // the logo's deep outline and the night tones
constexpr Ramp ASH{153, 8};    // warm grey flagstones
constexpr int kPaletteUsed = 161;

struct Rgb {
    uint8_t r, g, b;
};
std::array<Rgb, 256> MakePalette();

// While set, every picture is drawn mirrored left to right: the drawing
// code keeps its coordinates and the shading keeps its light on the upper
// left (see Mirrored in make_sheet_figure.h).
inline bool g_mirror = false;

// An indexed picture; pixels outside it are ignored on write and read as KEY.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Image() = default;
    Image(int w_, int h_, uint8_t fill = KEY) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
    bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    uint8_t at(int x, int y) const {
        return in(x, y) ? px[size_t(y) * w + size_t(g_mirror ? w - 1 - x : x)] : KEY;
    }
    void set(int x, int y, uint8_t c) {
        if (in(x, y)) px[size_t(y) * w + size_t(g_mirror ? w - 1 - x : x)] = c;
    }
    bool solid(int x, int y) const { return at(x, y) != KEY; }
};

// Primitives. Shapes include a pixel when its centre lies inside.
void FillRect(Image& im, int x, int y, int w, int h, uint8_t c);
void FrameRect(Image& im, int x, int y, int w, int h, uint8_t c);
void FillEllipse(Image& im, double cx, double cy, double rx, double ry, uint8_t c);
void RingEllipse(Image& im, double cx, double cy, double rx, double ry, double thick, uint8_t c);
void Line(Image& im, int x0, int y0, int x1, int y1, uint8_t c);
void ThickLine(Image& im, double x0, double y0, double x1, double y1, double r, uint8_t c);
void FillPolygon(Image& im, const std::vector<std::pair<double, double>>& pts, uint8_t c);
// Keyed copy of src onto dst at (dx, dy).
void Blit(Image& dst, const Image& src, int dx, int dy);
Image FlipH(const Image& src);
// Surrounds every solid pixel with c on the transparent pixels next to it
// (4-neighbours, or 8 with diagonal).
void Outline(Image& im, uint8_t c, bool diagonal = false);
// Pixel-art enlargements (EPX): diagonals stay smooth and corners round.
Image Scale2x(const Image& src);
Image Scale3x(const Image& src);
// Replaces colour a by b everywhere.
void Recolor(Image& im, uint8_t a, uint8_t b);
// 4x4 ordered-dither threshold in 0..15.
int Bayer4(int x, int y);
// 16x16 ordered dither: every value 0..255 once.
int Bayer16(int x, int y);
// Picks an entry of a ramp for a brightness in 0..1, dithering between
// neighbours on a 4x4 pattern when dither is set.
uint8_t Shade(const Ramp& r, double v, int x, int y, bool dither = true);

// A small pixel font for labels on the review sheet and the game's tiny
// labels: 3 x 5 digits and capitals.
void TinyText(Image& im, int x, int y, const std::string& s, uint8_t c);
int TinyWidth(const std::string& s);

// Painters: each draws its group of catalogue entries into the sheet at the
// catalogue's cells.
void PaintText(Image& sheet);  // font, digits, COMBO, ROUND, CLEAR!, large digits, wipes
void PaintLogo(Image& sheet);
void PaintBoard(Image& sheet);    // floors, walls, pit, blocks, overlays
void PaintPlayer(Image& sheet);   // player, death, shields, cursor, marker
void PaintEnemies(Image& sheet);  // creatures, silhouettes, explosion and smoke
void PaintShots(Image& sheet);    // rings and orbs
void PaintEffects(Image& sheet);  // effect squares, stars, moons, items, labels
void PaintUnused(Image& sheet);   // the entries no one draws

// Copies a picture into the sheet at the rectangle of a catalogue id,
// refusing to spill outside that rectangle.
void Place(Image& sheet, int id, const Image& pic);
// The rectangle of a catalogue id in pixels.
struct Rect {
    int x, y, w, h;
};
Rect RectOf(int id);

// Icons: the game's emblem at a size in pixels; small sizes keep to 16
// colours.
struct RgbaImage {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // r, g, b, a
};
RgbaImage MakeIcon(int size, bool small16);

}  // namespace art
