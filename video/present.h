// The back buffer's 8-bit indices turned into 32-bit pixels for the screen,
// the one per-pixel pass a present makes, optionally scaled up by a whole
// factor in the same pass so that the window system only copies. Portable:
// the display backends call it on their own image memory.
#pragma once

#include <cstdint>

#include "video/video.h"

// The ways of doing the conversion; each gives the same pixels.
enum class ConvertForm : uint8_t {
    Portable,  // table lookups, any processor
    Sse2,      // 16-byte stores (every x86-64)
    Avx2,      // 8-pixel gathers
    Vbmi,      // 64-pixel channel permutes (AVX-512 VBMI)
};
constexpr int kConvertForms = 4;

// Whether this processor can run the form.
bool ConvertFormUsable(ConvertForm form);
// The form IndexedToRgb32 uses: the fastest this processor runs, found once
// by timing each on a part of a frame (what the processor has does not
// tell: where the microcode guards gathers, the AVX2 form is many times
// slower than table loads).
ConvertForm ChosenConvertForm();
const char* ConvertFormName(ConvertForm form);

// w x h indices through the palette into 0x00RRGGBB words (the layout of a
// cairo RGB24 surface on a little-endian machine), each index made a
// factor x factor block: dst receives (w * factor) x (h * factor) pixels,
// rows dstStride bytes apart and 4-byte aligned. factor >= 1.
void IndexedToRgb32Scaled(ConvertForm form, const uint8_t* src, int32_t srcPitch, int32_t w,
                          int32_t h, const PaletteEntry* palette, int32_t factor, uint8_t* dst,
                          int32_t dstStride);

// The same for a picture whose last converted state `shown` (w x h, the
// same pitch as src) the target holds through the same palette: only the
// blocks of indices that differ from it are converted, and copied into it.
void IndexedToRgb32Changes(ConvertForm form, const uint8_t* src, uint8_t* shown, int32_t pitch,
                           int32_t w, int32_t h, const PaletteEntry* palette, int32_t factor,
                           uint8_t* dst, int32_t dstStride);

// The same at factor 1 in the chosen form.
void IndexedToRgb32(const uint8_t* src, int32_t srcPitch, int32_t w, int32_t h,
                    const PaletteEntry* palette, uint8_t* dst, int32_t dstStride);

// Where the 640 x 480 picture sits in an area of width x height logical
// pixels on a screen of scaleFactor device pixels per logical one: the
// largest whole factor in device pixels that fits (at least 1), centred on
// whole device pixels.
struct PicturePlacement {
    double x, y;   // top-left, logical pixels
    double scale;  // logical pixels per picture pixel
};
PicturePlacement PlacePicture(int width, int height, int scaleFactor);
