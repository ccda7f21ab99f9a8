// The composed play screen with its HUD, the tile wipe between scenes and
// the round banner.
#include "actors/actors.h"
#include "board/board.h"
#include "game/game.h"
#include "video/sprite_ids.h"
#include "video/video.h"
#include "world/world.h"

void DrawGameScreen() {
    DrawBoard();
    DrawPlayer();
    DrawEnemies();
    DrawEffects();
    DrawShots();
    SetClipRect(0, 0, 640, 480);
    DrawText("SCORE", 10, 2);
    DrawNumber(70, 2, 6, g_game.score);
    DrawText("HIGH-SCORE", 460, 2);
    DrawNumber(560, 2, 6, g_game.highScore);
    DrawText("LEFT", 10, 466);
    DrawNumber(70, 466, 6, g_game.lives);
    DrawText("TIME", 500, 466);
    DrawNumber(560, 466, 6, g_game.timeLeft);
    SetClipRect(0, 16, 640, 464);
}

bool DrawWipe(bool reveal) {
    // The stage is the scene timer, held at 9 at most; it advances on every
    // fourth frame and the wipe is complete once it passes 9.
    if (g_scene.timer > 9) g_scene.timer = 9;
    const int32_t t = g_scene.timer;
    const int32_t sprite = reveal ? SprWipeTile + t : SprWipeTileLast - t;
    for (int32_t x = 0; x <= 640; x += 16)
        for (int32_t y = 0; y <= 480; y += 16) DrawSprite(sprite, x, y);
    if (g_scene.frameCount % 4 == 0) ++g_scene.timer;
    return g_scene.timer > 9;
}

void DrawRoundBanner() {
    DrawSprite(SprWordRound, 236, 224);
    DrawSprite(SprLargeDigit + g_game.round % 10, 386, 224);
    DrawSprite(SprLargeDigit + g_game.round / 10, 364, 224);
}
