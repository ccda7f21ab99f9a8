// A fresh board for every round: an open outer ring, a wall mass cut by
// fifteen L-shaped corridors, sealed pits in the deep wall, wall pieces
// joined into runs for drawing, and a scatter of blocks none of which
// would vanish at once. The order of the random draws is part of the game.
#include "board/board.h"
#include "world/random.h"
#include "world/world.h"

// Builds the round's terrain and blocks in g_board through GenerateBoard, whose steps each rely on
// the one before. Corridors are carved first, because sealing looks for floor nearby; walls are
// joined once the terrain is settled, and numbers go only on floor. A corridor arm opens its
// starting cell without testing it, so the second arm can leave from the corner the first has just
// opened. It then runs until the next cell is off the board or below WallSingle.
void CarveCorridor(int32_t x, int32_t y, int32_t dir) {
    if (dir < 1 || dir > 4 || x >= g_board.width || y < 0 || y >= g_board.height) return;
    // x < 0 is not tested on entry; callers pass corridor corners inside.
    if (x < 0) return;
    for (;;) {
        g_board.terrain[x][y] = Floor;
        x += StepX(dir);
        y += StepY(dir);
        if (IsOutsideBoard(x, y)) return;
        if (g_board.terrain[x][y] < WallSingle) return;
    }
}

// Cuts the link between a cell and its right or lower neighbour, keeping any link on their far
// sides. Cutting a run of left end, middle, right end after its first cell leaves a single, a left
// end and a right end.
void SplitWalls(int32_t x, int32_t y, bool vertical) {
    const int32_t x2 = vertical ? x : x + 1;
    const int32_t y2 = vertical ? y + 1 : y;
    if (!IsSolidTile(x, y) || !IsSolidTile(x2, y2)) return;
    int32_t& a = g_board.terrain[x][y];
    int32_t& b = g_board.terrain[x2][y2];
    if (!vertical) {
        if (a == WallLeftEnd)
            a = WallSingle;
        else if (a == WallHorizontal || a == WallRightEnd)
            a = WallRightEnd;
        if (b == WallHorizontal)
            b = WallLeftEnd;
        else if (b == WallRightEnd)
            b = WallSingle;
    } else {
        if (a == WallTopEnd)
            a = WallSingle;
        else if (a == WallVertical || a == WallBottomEnd)
            a = WallBottomEnd;
        if (b == WallVertical)
            b = WallTopEnd;
        else if (b == WallBottomEnd)
            b = WallSingle;
    }
}

void JoinWalls(int32_t x, int32_t y, bool vertical) {
    if (!IsSolidTile(x, y)) return;
    const int32_t x2 = vertical ? x : x + 1;
    const int32_t y2 = vertical ? y + 1 : y;
    if (!IsSolidTile(x2, y2)) return;
    int32_t& a = g_board.terrain[x][y];
    int32_t& b = g_board.terrain[x2][y2];
    if (!vertical) {
        // A right end is already linked on its left, so it becomes a middle; other pieces start a
        // new run. Joining three singles pair by pair gives left end and right end, then left end,
        // middle and right end.
        if (a != WallHorizontal) a = a == WallRightEnd ? WallHorizontal : WallLeftEnd;
        if (b != WallHorizontal) b = b == WallLeftEnd ? WallHorizontal : WallRightEnd;
        // Both cells are horizontal pieces now, so these cuts change only the cells above and
        // below that were still linked to them vertically.
        SplitWalls(x, y - 1, true);
        SplitWalls(x + 1, y - 1, true);
        SplitWalls(x, y, true);
        SplitWalls(x + 1, y, true);
    } else {
        if (a != WallVertical) a = a == WallBottomEnd ? WallVertical : WallTopEnd;
        if (b != WallVertical) b = b == WallTopEnd ? WallVertical : WallBottomEnd;
        SplitWalls(x - 1, y, false);
        SplitWalls(x - 1, y + 1, false);
        SplitWalls(x, y, false);
        SplitWalls(x, y + 1, false);
    }
}

namespace {

// One removal scan; returns the number of survivors and sets removed.
int32_t RemovalScan(bool& removed) {
    int32_t survivors = 0;
    removed = false;
    for (int32_t y = 0; y < g_board.height; ++y)
        for (int32_t x = 0; x < g_board.width; ++x) {
            const int32_t v = g_board.content[x][y];
            if (!IsNumberBlock(v)) continue;
            const int32_t sum = BlockValueAt(x - 1, y) + BlockValueAt(x, y - 1) +
                                BlockValueAt(x + 1, y) + BlockValueAt(x, y + 1);
            if (sum == v) {
                // Removed in place, so cells later in this scan already sum without it.
                g_board.content[x][y] = 0;
                removed = true;
            } else {
                ++survivors;
            }
        }
    return survivors;
}

void PlaceNumbers() {
    const int32_t round = g_game.round;
    // m is 8 in round 1, 7 to round 3, 6 to round 5, 5 to round 7 and 4 from then on, so the share
    // of floor cells picked rises from 2 in 8 to 2 in 4. A picked cell still stays empty when the
    // second draw is 0.
    const int32_t m = 4 + (round <= 7) + (round <= 5) + (round <= 3) + (round == 1);
    for (;;) {
        for (int32_t y = 0; y < g_board.height; ++y)
            for (int32_t x = 0; x < g_board.width; ++x) {
                if (g_board.terrain[x][y] != Floor) continue;
                const int32_t a = Rand();
                if (a % m <= 1) g_board.content[x][y] = Rand() % 6;
            }
        bool anySurvivor = false;
        // One removal can make another block match, so scans repeat until one removes nothing. A
        // match needs neighbours that add up to its value, so some block is always left; the outer
        // loop draws again only if no number was placed.
        for (bool removed = true; removed;)
            if (RemovalScan(removed) > 0) anySurvivor = true;
        if (anySurvivor) return;
    }
}

}  // namespace

void GenerateBoard() {
    g_board.corridorCount = 15;
    g_board.width = 19;
    g_board.height = 13;
    const int32_t w = g_board.width, h = g_board.height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            g_board.terrain[x][y] = Floor;
            g_board.content[x][y] = 0;
            g_board.timer[x][y] = 0;
        }
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) g_board.terrain[x][y] = WallSingle;

    if (w > 4 && h > 4 && g_board.corridorCount > 0) {
        for (int32_t i = 0; i < g_board.corridorCount; ++i) {
            // Corners fall on even cells, x from 2 to 14 and y from 2 to 8, inside the wall mass
            // as CarveCorridor expects.
            const int32_t x = (Rand() % ((w - 4) / 2)) * 2 + 2;
            const int32_t y = (Rand() % ((h - 4) / 2)) * 2 + 2;
            static constexpr int32_t arms[4][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};
            const int32_t k = Rand() % 4;
            CarveCorridor(x, y, arms[k][0]);
            CarveCorridor(x, y, arms[k][1]);
        }
    }

    for (int32_t y = 2; y < h - 2; ++y)
        for (int32_t x = 2; x < w - 2; ++x) {
            bool floorNear = false;
            for (int32_t j = y - 1; j <= y + 1; ++j)
                for (int32_t i = x - 1; i <= x + 1; ++i)
                    if (g_board.terrain[i][j] == Floor) floorNear = true;
            if (!floorNear) g_board.terrain[x][y] = Sealed;
        }

    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            // Drawn for every inner cell, wall or not, so this pass always takes 17 x 11 = 187
            // numbers.
            const int32_t r = Rand() % 2;
            JoinWalls(x, y, r == 1);
        }

    PlaceNumbers();
}
