// The board under everything else: floors with their blocks and blinking
// overlays, pit texture elsewhere, then the raised wall tops in a pass of
// their own because the 40-pixel ones spill onto the next cell.
#include "board/board.h"
#include "game/world.h"
#include "video/video.h"

namespace {

int32_t OverlaySprite(int32_t t) {
    if (t >= 1 && t <= 100) return 699;
    if (t >= 101 && t <= 199) return 685;
    if (t >= 200 && t <= 299) return 718;
    if (t >= 300 && t <= 399) return 699;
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
                DrawSprite(79, sx, sy);
                continue;
            }
            DrawSprite(g_game.floorSprite, sx, sy);
            const int32_t c = g_board.content[x][y];
            if (c >= 1 && c <= 9)
                DrawSprite(690 + c, sx, sy);
            else if (c == Vacancy)
                DrawSprite(717, sx, sy);
            else if (c == Capsule)
                DrawSprite(686, sx, sy);
            if (blinkOn) {
                const int32_t overlay = OverlaySprite(g_board.timer[x][y]);
                if (overlay >= 0) DrawSprite(overlay, sx, sy);
            }
        }
    for (int32_t y = -1; y <= g_board.height; ++y)
        for (int32_t x = -1; x <= g_board.width; ++x) {
            const int32_t sx = 16 + 32 * x, sy = 32 + 32 * y;
            if (IsOutsideBoard(x, y)) {
                DrawSprite(72, sx, sy);
                continue;
            }
            const int32_t t = g_board.terrain[x][y];
            if (t >= WallSingle && t <= WallRightEnd) DrawSprite(70 + t, sx, sy);
        }
}
