// The colour-keyed rectangle copy behind BlitClipped, exposed so that its
// vector form can be checked against the plain loop and measured.
#pragma once

#include <cstdint>

// What a BlitClipped call copies once clipped: the destination corner and
// the sheet block, never empty.
struct ClippedCopy {
    int32_t destX, destY, left, top, width, height;
};

// The blitter's clipping against g_clipRect and the two surfaces; false when
// nothing is left to copy. BlitClipped copies exactly what this returns.
bool ClipCopy(int32_t destX, int32_t destY, int32_t left, int32_t top, int32_t right,
              int32_t bottom, ClippedCopy& out);

// Sees every BlitClipped call with its arguments, before clipping: the
// benchmarks record a frame's copies with it to compose the same frame by
// other means. Null in the game.
using BlitRecorder = void (*)(int32_t destX, int32_t destY, int32_t left, int32_t top,
                              int32_t right, int32_t bottom);
extern BlitRecorder g_blitRecorder;

// Copies a w x h block from src to dst, leaving dst alone wherever the
// source pixel equals key. w, h >= 0; the two blocks must not overlap.
// The fastest form this processor has: AVX-512 where it is there, SSE2 on
// any other x86-64, 64-bit words elsewhere.
void KeyedCopy(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t w,
               int32_t h, uint8_t key);
// The same, one pixel at a time: the reference and the fallback.
void KeyedCopyPlain(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t w,
                    int32_t h, uint8_t key);
// The same, eight pixels at a time in 64-bit words: the form used where
// there are no vector registers, and for narrow rows.
void KeyedCopyWords(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t w,
                    int32_t h, uint8_t key);

#if defined(__SSE2__)
// 16 bytes at a time: every x86-64 processor has it.
void KeyedCopySse2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t w,
                   int32_t h, uint8_t key);
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// Masked 64-byte stores; run it only where KeyedCopyAvx512Usable says so.
void KeyedCopyAvx512(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                     int32_t w, int32_t h, uint8_t key);
bool KeyedCopyAvx512Usable();
#endif
