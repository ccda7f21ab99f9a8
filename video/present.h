// The back buffer's 8-bit indices turned into 32-bit pixels for the screen,
// the one per-pixel pass a present makes. Portable: the display backends
// call it on their own image memory.
#pragma once

#include <cstdint>

#include "video/video.h"

// w x h indices through the palette into 0x00RRGGBB words (the layout of a
// cairo RGB24 surface on a little-endian machine); dst rows are dstStride
// bytes apart and 4-byte aligned.
void IndexedToRgb32(const uint8_t* src, int32_t srcPitch, int32_t w, int32_t h,
                    const PaletteEntry* palette, uint8_t* dst, int32_t dstStride);

// The two forms IndexedToRgb32 chooses from, for the checks: any processor,
// and AVX-512 VBMI, to be run only where IndexedToRgb32WideUsable says so.
void IndexedToRgb32Portable(const uint8_t* src, int32_t srcPitch, int32_t w, int32_t h,
                            const PaletteEntry* palette, uint8_t* dst, int32_t dstStride);
void IndexedToRgb32Wide(const uint8_t* src, int32_t srcPitch, int32_t w, int32_t h,
                        const PaletteEntry* palette, uint8_t* dst, int32_t dstStride);
bool IndexedToRgb32WideUsable();
