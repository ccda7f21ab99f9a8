// The colour-keyed rectangle copy behind BlitClipped, exposed so that its
// vector form can be checked against the plain loop and measured.
#pragma once

#include <cstdint>

// Copies a w x h block from src to dst, leaving dst alone wherever the
// source pixel equals key. w, h >= 0; the two blocks must not overlap.
// The fastest form this build has (SSE2 on x86-64).
void KeyedCopy(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t w,
               int32_t h, uint8_t key);
// The same, one pixel at a time: the reference and the fallback.
void KeyedCopyPlain(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                    int32_t w, int32_t h, uint8_t key);
// The same, eight pixels at a time in 64-bit words: the form used where
// there are no vector registers, and for narrow rows.
void KeyedCopyWords(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                    int32_t w, int32_t h, uint8_t key);
