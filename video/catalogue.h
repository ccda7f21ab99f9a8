// The sprite catalogue: every sprite id with its sheet cell (8-pixel units),
// size in cells and hotspot in pixels. DefineSprites turns it into the sprite
// table; the art generator paints the sheet after the same list.
#pragma once

#include <array>
#include <cstdint>

#include "video/sprite_ids.h"

// Builds at compile time a constant table that maps sprite ids to rectangles on the sheet. Build
// runs a Builder through runs of add calls, many of them loops that step the id and the cell
// together, and returns the filled array, which kCatalogue holds. Entries stand in the order they
// were added, not sorted by id, so a position in the table says nothing about the id found there.
// Several ids share one cell, so a cell does not identify a sprite either.
struct SpriteDef {
    int16_t id;
    int16_t cellX, cellY, cellW, cellH;
    int16_t hotX, hotY;
};

// Must equal the number of add calls Build makes. Adding or removing an entry means changing this
// number too, or the header stops compiling.
constexpr int kCatalogueSize = 379;

namespace catalogue_detail {

struct Builder {
    // The empty braces zero the array, so it is fully initialised when constant evaluation begins.
    std::array<SpriteDef, kCatalogueSize> defs{};
    int n = 0;
    // The casts are needed because braces refuse to narrow an int. They would also wrap a value
    // beyond 16 bits without complaint, so arguments must fit int16_t.
    constexpr void add(int id, int cx, int cy, int cw, int ch, int hx, int hy) {
        defs[n++] = SpriteDef{int16_t(id), int16_t(cx), int16_t(cy), int16_t(cw),
                              int16_t(ch), int16_t(hx), int16_t(hy)};
    }
};

constexpr std::array<SpriteDef, kCatalogueSize> Build() {
    Builder b;
    // Text, digits and screen furniture, drawn by their top-left corner.
    b.add(0, 0, 0, 1, 1, 0, 0);
    for (int k = 0; k < 10; ++k) b.add(10 + k, 56 + 2 * k, 8, 2, 2, 0, 0);
    for (int k = 0; k < 12; ++k) b.add(20 + k, 56 + 2 * k, 0, 2, 2, 0, 0);
    for (int k = 0; k < 12; ++k) b.add(32 + k, 56 + 2 * k, 2, 2, 2, 0, 0);
    b.add(44, 56, 4, 2, 2, 0, 0);
    b.add(45, 58, 4, 2, 2, 0, 0);
    // Ids in sheet order from column 60: 51 comes before 50, so the id cannot be computed from k
    // here.
    constexpr int punct[7] = {51, 50, 52, 53, 54, 55, 56};
    for (int k = 0; k < 7; ++k) b.add(punct[k], 60 + 2 * k, 4, 2, 2, 0, 0);
    b.add(58, 74, 4, 4, 2, 0, 0);
    b.add(57, 78, 4, 2, 2, 0, 0);
    b.add(59, 76, 6, 2, 2, 0, 0);
    for (int k = 0; k < 10; ++k) b.add(90 + k, 56 + 2 * k, 6, 2, 2, 0, 0);
    b.add(60, 0, 28, 16, 4, 0, 0);
    for (int k = 0; k < 10; ++k) b.add(80 + k, 3 * k, 32, 3, 4, 0, 0);
    b.add(69, 0, 52, 16, 4, 0, 0);
    for (int k = 0; k < 9; ++k) b.add(650 + k, 56 + 2 * k, 10, 2, 2, 0, 0);
    b.add(659, 72, 10, 2, 2, 0, 0);
    // Title logo, centred on its hotspot.
    b.add(70, 39, 48, 41, 12, 164, 48);
    // Board.
    b.add(61, 16, 28, 4, 4, 0, 0);
    b.add(62, 20, 28, 4, 4, 0, 0);
    b.add(63, 16, 48, 4, 4, 0, 0);
    b.add(64, 20, 48, 4, 4, 0, 0);
    b.add(71, 32, 32, 4, 4, 0, 0);
    b.add(72, 34, 49, 5, 5, 0, 0);
    b.add(73, 24, 44, 5, 4, 0, 0);
    b.add(74, 24, 48, 5, 4, 0, 0);
    b.add(75, 24, 52, 5, 5, 0, 0);
    b.add(76, 29, 44, 4, 5, 0, 0);
    b.add(77, 33, 44, 4, 5, 0, 0);
    b.add(78, 29, 49, 5, 5, 0, 0);
    b.add(79, 76, 44, 4, 4, 0, 0);
    // The negative hotspot lies outside the image, 4 pixels left of and 5 above its top-left
    // corner. Ids 690 and 691 share this cell.
    b.add(690, 32, 0, 3, 3, -4, -5);
    b.add(691, 32, 0, 3, 3, -4, -5);
    for (int k = 0; k < 4; ++k) b.add(692 + k, 35 + 3 * k, 0, 3, 3, -4, -5);
    b.add(696, 18, 36, 3, 3, -4, -5);
    b.add(697, 18, 39, 3, 3, -4, -5);
    b.add(698, 18, 42, 3, 3, -4, -5);
    b.add(699, 21, 36, 3, 3, -4, -5);
    b.add(685, 21, 39, 3, 3, -4, -5);
    b.add(717, 21, 42, 3, 3, -4, -5);
    b.add(686, 21, 45, 3, 3, -4, -5);
    b.add(718, 18, 45, 3, 3, -4, -5);
    // Player.
    for (int k = 0; k < 8; ++k) b.add(100 + k, 4 * k, 0, 4, 4, 16, 16);
    // The columns run backwards: 110 is at column 28 and 117 at column 0.
    for (int k = 0; k < 8; ++k) b.add(110 + k, 28 - 4 * k, 4, 4, 4, 16, 16);
    // Eight frames swing over five cells, starting from the middle one and going out to each end
    // and back. downX is the same swing 20 columns further left.
    constexpr int upX[8] = {28, 32, 36, 32, 28, 24, 20, 24};
    constexpr int downX[8] = {8, 12, 16, 12, 8, 4, 0, 4};
    for (int k = 0; k < 8; ++k) b.add(120 + k, upX[k], 8, 4, 4, 16, 16);
    for (int k = 0; k < 8; ++k) b.add(130 + k, downX[k], 8, 4, 4, 16, 16);
    b.add(140, 48, 40, 4, 2, 16, -8);
    b.add(141, 36, 32, 4, 4, 16, 16);
    for (int k = 0; k < 4; ++k) b.add(142 + k, 24 + 4 * k, 28, 4, 4, 16, 16);
    for (int k = 0; k < 4; ++k) b.add(146 + k, 36 - 4 * k, 40, 4, 4, 16, 16);
    for (int k = 0; k < 4; ++k) b.add(150 + k, 36 - 4 * k, 36, 4, 4, 16, 16);
    // Shields: red, blue, yellow.
    constexpr int shieldRow[3] = {36, 46, 41};
    // Indexed by colour like shieldRow. The small images are 3 cells high, not 5, so their rows
    // are packed separately: colour 1 has its large frames 520 to 522 at row 46 and its small 523
    // at row 42.
    constexpr int smallRow[3] = {36, 42, 39};
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 3; ++k) b.add(510 + 10 * c + k, 5 * k, shieldRow[c], 5, 5, 20, 24);
        b.add(513 + 10 * c, 15, smallRow[c], 3, 3, 10, 14);
    }
    b.add(670, 72, 12, 4, 4, 0, -2);
    b.add(671, 76, 12, 4, 4, 0, -2);
    b.add(672, 72, 16, 4, 4, 0, -2);
    b.add(673, 76, 16, 4, 4, 0, -2);
    for (int k = 0; k < 5; ++k) b.add(680 + k, 48 - 4 * k, 4, 4, 4, 0, 0);
    // Enemies: three species on one layout.
    constexpr int banks[3] = {200, 300, 400};
    constexpr int firstCol[3] = {0, 24, 48};
    constexpr int wakeX[3] = {76, 28, 32};
    constexpr int wakeY[3] = {40, 56, 56};
    // Frames 5 to 7 reuse columns 3 to 1, so the eight-frame cycle runs there and back over five
    // drawn cells.
    constexpr int colSeq[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    for (int s = 0; s < 3; ++s) {
        // A species takes 24 columns: five animation cells of 4, then one more at X0 + 20. For s =
        // 1, row 2, frame 5, the id is 325 and the cell is (24 + 12, 12 + 8) = (36, 20).
        const int B = banks[s], X0 = firstCol[s];
        for (int row = 0; row < 4; ++row)
            for (int f = 0; f < 8; ++f)
                b.add(B + 10 * row + f, X0 + 4 * colSeq[f], 12 + 4 * row, 4, 4, 16, 16);
        for (int row = 0; row < 4; ++row) b.add(B + 40 + row, X0 + 20, 12 + 4 * row, 4, 4, 16, 16);
        // This cell lies outside the species' regular block, hence the separate coordinate tables.
        b.add(B + 44, wakeX[s], wakeY[s], 4, 4, 16, 16);
        // Same cell as frame 0 of row 0, under an id of its own.
        b.add(B + 45, X0, 12, 4, 4, 16, 16);
    }
    b.add(500, 72, 20, 4, 4, 16, 16);
    b.add(501, 76, 20, 4, 4, 16, 16);
    b.add(502, 72, 24, 4, 4, 16, 16);
    b.add(503, 76, 24, 4, 4, 16, 16);
    // Not in sheet order: the third frame, 642, sits at column 76, after the others.
    constexpr int blastX[6] = {56, 60, 76, 64, 68, 72};
    for (int k = 0; k < 6; ++k) b.add(640 + k, blastX[k], 28, 4, 4, 16, 16);
    for (int k = 0; k < 4; ++k) b.add(646 + k, 56 + 6 * k, 32, 6, 6, 24, 24);
    // Shots: rings lying flat and standing upright, then the orbs.
    for (int k = 0; k < 4; ++k) b.add(570 + k, 40, 28 + 2 * k, 4, 2, 16, 8);
    // Upright images swap width and height, so the hotspot swaps too, from (16, 8) to (8, 16), and
    // stays at the centre.
    for (int k = 0; k < 4; ++k) b.add(574 + k, 40 + 2 * k, 44, 2, 4, 8, 16);
    for (int k = 0; k < 4; ++k) b.add(580 + k, 44, 28 + 2 * k, 4, 2, 16, 8);
    for (int k = 0; k < 4; ++k) b.add(584 + k, 40 + 2 * k, 40, 2, 4, 8, 16);
    for (int k = 0; k < 4; ++k) b.add(590 + k, 48, 28 + 2 * k, 4, 2, 16, 8);
    for (int k = 0; k < 4; ++k) b.add(594 + k, 40 + 2 * k, 36, 2, 4, 8, 16);
    for (int k = 0; k < 4; ++k) b.add(600 + k, 52, 28 + 2 * k, 2, 2, 8, 8);
    // Repeats the cell of 600; 614 and 624 likewise repeat the first cell of their runs.
    b.add(604, 52, 28, 2, 2, 8, 8);
    for (int k = 0; k < 4; ++k) b.add(610 + k, 54, 28 + 2 * k, 2, 2, 8, 8);
    b.add(614, 54, 28, 2, 2, 8, 8);
    for (int k = 0; k < 4; ++k) b.add(620 + k, 52, 36 + 2 * k, 2, 2, 8, 8);
    b.add(624, 52, 36, 2, 2, 8, 8);
    // Effects.
    b.add(700, 47, 0, 3, 3, -4, -5);
    b.add(701, 50, 0, 3, 3, -4, -5);
    b.add(702, 53, 0, 3, 3, -4, -5);
    b.add(703, 53, 3, 3, 3, -4, -5);
    b.add(704, 53, 6, 3, 3, -4, -5);
    b.add(705, 49, 9, 3, 3, -4, -5);
    b.add(706, 46, 9, 3, 3, -4, -5);
    b.add(707, 43, 9, 3, 3, -4, -5);
    b.add(708, 40, 9, 3, 3, -4, -5);
    b.add(709, 52, 9, 3, 3, -4, -5);
    b.add(710, 48, 46, 2, 2, -8, -8);
    b.add(711, 50, 46, 2, 2, -8, -8);
    b.add(712, 52, 46, 2, 2, -8, -8);
    b.add(713, 48, 44, 2, 2, -8, -8);
    b.add(714, 50, 44, 2, 2, -8, -8);
    b.add(715, 52, 44, 2, 2, -8, -8);
    b.add(716, 48, 42, 2, 2, -8, -8);
    b.add(719, 50, 42, 2, 2, -8, -8);
    b.add(720, 54, 46, 2, 2, -8, -8);
    b.add(721, 56, 46, 2, 2, -8, -8);
    b.add(722, 58, 46, 2, 2, -8, -8);
    b.add(723, 54, 44, 2, 2, -8, -8);
    b.add(724, 56, 44, 2, 2, -8, -8);
    b.add(725, 58, 44, 2, 2, -8, -8);
    b.add(726, 60, 46, 2, 2, -8, -8);
    b.add(727, 62, 46, 2, 2, -8, -8);
    b.add(728, 60, 44, 2, 2, -8, -8);
    b.add(729, 62, 44, 7, 2, -8, -8);
    // Defined but never drawn.
    for (int k = 0; k < 5; ++k) b.add(630 + k, 56 + 4 * k, 40, 4, 4, 16, 16);
    for (int k = 0; k < 5; ++k) b.add(635 + k, 56 + 4 * k, 44, 4, 4, 16, 16);
    // Reaching a throw during constant evaluation is a compile error, so too few entries stop the
    // build. Too many already fail in add, where the index would pass the end of defs.
    if (b.n != kCatalogueSize) throw "catalogue size";  // compile-time check
    return b.defs;
}

}  // namespace catalogue_detail

// Being inline, the table is one object shared by all sources that include this header; constexpr
// forces Build to run in the compiler, which is what makes its count check effective.
inline constexpr std::array<SpriteDef, kCatalogueSize> kCatalogue = catalogue_detail::Build();

// One DefineSprite per catalogue entry.
void DefineSprites();
