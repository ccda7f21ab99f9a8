// The board under everything else: floors with their blocks and blinking
// overlays, pit texture elsewhere, then the raised wall tops in a pass of
// their own because the 40-pixel ones spill onto the next cell.
#include "board/board.h"
#include "video/sprite_ids.h"
#include "video/video.h"
#include "world/world.h"

namespace {

// Repaints the whole board from g_board's terrain, content and timers without changing them.
// DrawBoard lays down floor, then the block, then on even frames the overlay chosen here from the
// cell's countdown, so overlays blink; -1 means the cell has none. Wall tops follow once all the
// ground is down.
int32_t OverlaySprite(int32_t t) {
    if (IsDrawn(kVanishTimer, t)) return SprWhiteTile;
    if (IsDrawn(kHitTimer, t)) return SprStarBurst;
    if (IsDrawn(kRefillTimer, t)) return SprQuestionTile;
    if (IsDrawn(kPopTimer, t)) return SprWhiteTile;
    return -1;
}

}  // namespace

void DrawBoard() {
    ClearBackBuffer();
    const bool blinkOn = g_scene.frameCount % 2 == 0;
    for (int32_t y = 0; y <= g_board.height; ++y)
        for (int32_t x = 0; x <= g_board.width; ++x) {
            const int32_t sx = 16 + 32 * x, sy = 32 + 32 * y;
            if (IsOutsideBoard(x, y) || g_board.terrain[x][y] != Floor) {
                DrawSprite(SprPit, sx, sy);
                continue;
            }
            DrawSprite(g_game.floorSprite, sx, sy);
            const int32_t c = g_board.content[x][y];
            // The value picks the sprite, so the block sprites must follow SprBlockTile in order
            // of value.
            if (IsNumberBlock(c))
                DrawSprite(SprBlockTile + c, sx, sy);
            else if (c == Vacancy)
                DrawSprite(SprVacancyOutline, sx, sy);
            else if (c == Capsule)
                DrawSprite(SprBlackTile, sx, sy);
            if (blinkOn) {
                const int32_t overlay = OverlaySprite(g_board.timer[x][y]);
                if (overlay >= 0) DrawSprite(overlay, sx, sy);
            }
        }
    // Starts at -1 to frame the board with single wall tops; the outside test comes first so that
    // terrain is never read at those cells.
    for (int32_t y = -1; y <= g_board.height; ++y)
        for (int32_t x = -1; x <= g_board.width; ++x) {
            const int32_t sx = 16 + 32 * x, sy = 32 + 32 * y;
            if (IsOutsideBoard(x, y)) {
                DrawSprite(SprWallTopSingle, sx, sy);
                continue;
            }
            const int32_t t = g_board.terrain[x][y];
            if (t >= WallSingle && t <= WallRightEnd) DrawSprite(SprWallTopBase + t, sx, sy);
        }
}
