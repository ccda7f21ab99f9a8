// The portable picture: an 8-bit 640 x 480 back buffer, the 8-bit sprite
// sheet with its palette and colour key, the sprite table, the clipped keyed
// blitter and the sprite font. All game drawing goes through these calls.
#pragma once

#include <cstdint>

constexpr int kScreenW = 640;
constexpr int kScreenH = 480;
constexpr int kSprites = 1000;

struct PaletteEntry {
    uint8_t red, green, blue, flags;
};

struct SpriteEntry {
    int32_t srcLeft;
    int32_t srcRight;
    int32_t srcTop;
    int32_t srcBottom;
    int32_t hotX;
    int32_t hotY;
};

struct ClipRect {
    int32_t left, top, right, bottom;
};

// Row-major, pitch kScreenW.
extern uint8_t g_backBuffer[kScreenW * kScreenH];
extern uint8_t g_sheet[kScreenW * kScreenH];
extern PaletteEntry g_palette[256];
extern uint8_t g_colorKey;
// Whether the surfaces exist: drawing into or from a missing one does
// nothing (video start-up failed or a mode switch is under way).
extern bool g_bBackBufferReady;
extern bool g_bSheetReady;

extern SpriteEntry g_sprites[kSprites];
// Counts every change of the back buffer's pixels or of the palette, so that
// a display can tell whether the picture it shows is still current.
extern uint64_t g_pictureVersion;
extern ClipRect g_clipRect;

void DefineSprite(int32_t id, int32_t cellX, int32_t cellY, int32_t cellW, int32_t cellH,
                  int32_t hotX, int32_t hotY);
void DrawSprite(int32_t id, int32_t x, int32_t y);
// Clips against g_clipRect and copies, skipping key pixels. Whatever the
// clip rectangle says, nothing outside the back buffer is written and
// nothing outside the loaded sheet is read.
void BlitClipped(int32_t destX, int32_t destY, int32_t left, int32_t top, int32_t right,
                 int32_t bottom);
void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void ClearBackBuffer();
void DrawText(const char* text, int32_t x, int32_t y);
// A negative value shows the digits of its magnitude, without a sign.
void DrawNumber(int32_t x, int32_t y, int32_t digits, int32_t value);

// Builds the portable half of the display: the back buffer, the palette and
// the sheet "GAMEBMP" (the embedded resource, else a file of that name in
// the working directory) with its colour key, and resets the clip rectangle
// to the full screen. False when the sheet cannot be had. Every display
// backend's InitVideo calls it.
bool CreateVideoSurfaces();
// Marks the surfaces gone (ReleaseVideo).
void ReleaseVideoSurfaces();
// Lost-surface recovery: reads the sheet's pixels again (same sources) and
// takes the key anew. False, with a debug line, when there is no sheet to
// read or no sheet surface to read it into.
bool ReloadSheet();

// Size of the bitmap the sheet came from (at most 640 x 480). Copies never
// read the sheet outside it.
extern int32_t g_sheetWidth;
extern int32_t g_sheetHeight;
