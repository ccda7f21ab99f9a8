#include "video/present.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

void BuildTable(const PaletteEntry* palette, uint32_t (&lut)[256]) {
    for (int i = 0; i < 256; ++i)
        lut[i] =
            (uint32_t{palette[i].red} << 16) | (uint32_t{palette[i].green} << 8) | palette[i].blue;
}

inline void Put(uint8_t* d, uint32_t p) { std::memcpy(d, &p, 4); }

// Eight indices per load; the table reads and the stores are then all the
// memory work left.
void PortableRows(const uint8_t* src, int32_t srcPitch, int32_t w, int32_t h, const uint32_t* lut,
                  uint8_t* dst, int32_t dstStride) {
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(y) * srcPitch;
        uint8_t* d = dst + static_cast<intptr_t>(y) * dstStride;
        int32_t x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            for (; x + 8 <= w; x += 8) {
                uint64_t v;
                std::memcpy(&v, s + x, 8);
#pragma GCC unroll 8
                for (int k = 0; k < 8; ++k) Put(d + 4 * (x + k), lut[(v >> (8 * k)) & 0xFF]);
            }
        }
        for (; x < w; ++x) Put(d + 4 * x, lut[s[x]]);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// 64 pixels at a time: each colour channel is a 256-byte table looked up
// with byte permutes, then the channels are interleaved into pixels.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void VbmiRows(const uint8_t* src,
                                                                     int32_t srcPitch, int32_t w,
                                                                     int32_t h, const uint32_t* lut,
                                                                     uint8_t* dst,
                                                                     int32_t dstStride) {
    alignas(64) uint8_t channel[3][256];
    for (int i = 0; i < 256; ++i) {
        channel[0][i] = uint8_t(lut[i]);
        channel[1][i] = uint8_t(lut[i] >> 8);
        channel[2][i] = uint8_t(lut[i] >> 16);
    }
    __m512i t[3][4];
    for (int c = 0; c < 3; ++c)
        for (int q = 0; q < 4; ++q) t[c][q] = _mm512_load_si512(channel[c] + 64 * q);
    // The unpacks below work inside 128-bit lanes; the indices are first put
    // in the order that makes their results come out in pixel order.
    alignas(64) uint8_t order[64];
    for (int lane = 0; lane < 4; ++lane)
        for (int j = 0; j < 16; ++j)
            order[16 * lane + j] = uint8_t(16 * (j / 4) + 4 * lane + j % 4);
    const __m512i perm = _mm512_load_si512(order);
    const __m512i zero = _mm512_setzero_si512();
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(y) * srcPitch;
        uint8_t* d = dst + static_cast<intptr_t>(y) * dstStride;
        int32_t x = 0;
        for (; x + 64 <= w; x += 64) {
            const __m512i idx =
                _mm512_maskz_permutexvar_epi8(~0ull, perm, _mm512_loadu_si512(s + x));
            const __mmask64 high = _mm512_movepi8_mask(idx);
            __m512i ch[3];
            for (int c = 0; c < 3; ++c)
                ch[c] =
                    _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(t[c][0], idx, t[c][1]),
                                           _mm512_permutex2var_epi8(t[c][2], idx, t[c][3]));
            const __m512i bgLo = _mm512_unpacklo_epi8(ch[0], ch[1]);
            const __m512i bgHi = _mm512_unpackhi_epi8(ch[0], ch[1]);
            const __m512i rLo = _mm512_unpacklo_epi8(ch[2], zero);
            const __m512i rHi = _mm512_unpackhi_epi8(ch[2], zero);
            _mm512_storeu_si512(d + 4 * x, _mm512_unpacklo_epi16(bgLo, rLo));
            _mm512_storeu_si512(d + 4 * x + 64, _mm512_unpackhi_epi16(bgLo, rLo));
            _mm512_storeu_si512(d + 4 * x + 128, _mm512_unpacklo_epi16(bgHi, rHi));
            _mm512_storeu_si512(d + 4 * x + 192, _mm512_unpackhi_epi16(bgHi, rHi));
        }
        if (x < w) PortableRows(s + x, srcPitch, w - x, 1, lut, d + 4 * x, dstStride);
    }
}

bool VbmiUsable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
}
#endif

}  // namespace

void IndexedToRgb32Portable(const uint8_t* src, int32_t srcPitch, int32_t w, int32_t h,
                            const PaletteEntry* palette, uint8_t* dst, int32_t dstStride) {
    uint32_t lut[256];
    BuildTable(palette, lut);
    PortableRows(src, srcPitch, w, h, lut, dst, dstStride);
}

bool IndexedToRgb32WideUsable() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool usable = VbmiUsable();
    return usable;
#else
    return false;
#endif
}

void IndexedToRgb32Wide(const uint8_t* src, int32_t srcPitch, int32_t w, int32_t h,
                        const PaletteEntry* palette, uint8_t* dst, int32_t dstStride) {
#if defined(__x86_64__) && defined(__GNUC__)
    uint32_t lut[256];
    BuildTable(palette, lut);
    VbmiRows(src, srcPitch, w, h, lut, dst, dstStride);
#else
    IndexedToRgb32Portable(src, srcPitch, w, h, palette, dst, dstStride);
#endif
}

void IndexedToRgb32(const uint8_t* src, int32_t srcPitch, int32_t w, int32_t h,
                    const PaletteEntry* palette, uint8_t* dst, int32_t dstStride) {
    if (IndexedToRgb32WideUsable())
        IndexedToRgb32Wide(src, srcPitch, w, h, palette, dst, dstStride);
    else
        IndexedToRgb32Portable(src, srcPitch, w, h, palette, dst, dstStride);
}
