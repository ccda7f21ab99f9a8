// Shared by the video tests.
#pragma once

#include <cstring>
#include <vector>

#include "video/video.h"

// Puts the video globals back after the test, so that suites running
// later in the same process find them as they left them.
struct SavedVideo {
    std::vector<uint8_t> sheet{g_sheet, g_sheet + sizeof g_sheet};
    std::vector<SpriteEntry> sprites{g_sprites, g_sprites + kSprites};
    PaletteEntry palette[256];
    uint8_t key = g_colorKey;
    bool backReady = g_bBackBufferReady, sheetReady = g_bSheetReady;
    int32_t width = g_sheetWidth, height = g_sheetHeight;
    ClipRect clip = g_clipRect;
    SavedVideo() { std::memcpy(palette, g_palette, sizeof palette); }
    ~SavedVideo() {
        std::memcpy(g_sheet, sheet.data(), sheet.size());
        std::memcpy(g_sprites, sprites.data(), sizeof g_sprites);
        std::memcpy(g_palette, palette, sizeof palette);
        g_colorKey = key;
        g_bBackBufferReady = backReady;
        g_bSheetReady = sheetReady;
        g_sheetWidth = width;
        g_sheetHeight = height;
        g_clipRect = clip;
    }
};
