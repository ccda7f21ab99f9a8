/*
 * Keeps the sprite table and draws from it, ignoring ids out of range.
 */
#include "video/video.h"

SpriteEntry g_sprites[kSprites];

void DefineSprite(int32_t id, int32_t cellX, int32_t cellY, int32_t cellW, int32_t cellH,
                  int32_t hotX, int32_t hotY) {
    if (id < 0 || id >= kSprites) return;
    // Cells are 8 pixels: cellX 3 with cellW 2 spans 24 up to 40.
    g_sprites[id] =
        SpriteEntry{cellX * 8, (cellX + cellW) * 8, cellY * 8, (cellY + cellH) * 8, hotX, hotY};
}

void DrawSprite(int32_t id, int32_t x, int32_t y) {
    if (id < 0 || id >= kSprites) return;
    const SpriteEntry& s = g_sprites[id];
    BlitClipped(x - s.hotX, y - s.hotY, s.srcLeft, s.srcTop, s.srcRight, s.srcBottom);
}
