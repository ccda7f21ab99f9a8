#include "video/blit.h"

#include <cstring>

#include "video/video.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ClipRect g_clipRect = {0, 0, kScreenW, kScreenH};

namespace {

// Byte lanes of a 64-bit word: 0xFF where the source byte differs from
// the key (copy it), 0x00 where it equals the key (keep the target).
inline uint64_t CopyMask(uint64_t src, uint64_t keys) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = src ^ keys;
    const uint64_t high = (((x & low7) + low7) | x) & ~low7;
    return (high >> 7) * 0xFF;
}

inline void Blend8(uint8_t* d, const uint8_t* s, uint64_t keys) {
    uint64_t sv, dv;
    std::memcpy(&sv, s, 8);
    std::memcpy(&dv, d, 8);
    const uint64_t m = CopyMask(sv, keys);
    dv = (sv & m) | (dv & ~m);
    std::memcpy(d, &dv, 8);
}

inline void PlainRow(uint8_t* d, const uint8_t* s, int32_t w, uint8_t key) {
    for (int32_t x = 0; x < w; ++x)
        if (s[x] != key) d[x] = s[x];
}

// Blending a pixel a second time gives the same result, so a row's ragged
// end is done as one more full block that overlaps the previous one.
inline void WordsRow(uint8_t* d, const uint8_t* s, int32_t w, uint8_t key, uint64_t keys) {
    if (w < 8) {
        PlainRow(d, s, w, key);
        return;
    }
    int32_t x = 0;
    for (; x + 8 <= w; x += 8) Blend8(d + x, s + x, keys);
    if (x < w) Blend8(d + w - 8, s + w - 8, keys);
}

#if defined(__SSE2__)
inline void Blend16(uint8_t* d, const uint8_t* s, __m128i keys) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i keep = _mm_cmpeq_epi8(sv, keys);
    const __m128i r = _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, sv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), r);
}

inline void VectorRow(uint8_t* d, const uint8_t* s, int32_t w, uint8_t key, __m128i keys,
                      uint64_t wordKeys) {
    if (w < 16) {
        WordsRow(d, s, w, key, wordKeys);
        return;
    }
    int32_t x = 0;
    for (; x + 16 <= w; x += 16) Blend16(d + x, s + x, keys);
    if (x < w) Blend16(d + w - 16, s + w - 16, keys);
}
#endif

// Cuts [start, start + len) of a destination and its source so that both
// stay inside [0, limit) of their surfaces; moves the starts together.
inline bool FitAxis(int64_t& dst, int64_t& src, int64_t& len, int64_t dstLimit, int64_t srcLimit) {
    int64_t cut = 0;
    if (dst < 0) cut = -dst;
    if (src + cut < 0) cut = -src;
    dst += cut;
    src += cut;
    len -= cut;
    if (dst + len > dstLimit) len = dstLimit - dst;
    if (src + len > srcLimit) len = srcLimit - src;
    return len > 0;
}

}  // namespace

void KeyedCopyPlain(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                    int32_t w, int32_t h, uint8_t key) {
    for (int32_t y = 0; y < h; ++y) PlainRow(dst + y * dstPitch, src + y * srcPitch, w, key);
}

void KeyedCopyWords(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                    int32_t w, int32_t h, uint8_t key) {
    const uint64_t keys = key * 0x0101010101010101ull;
    for (int32_t y = 0; y < h; ++y) WordsRow(dst + y * dstPitch, src + y * srcPitch, w, key, keys);
}

void KeyedCopy(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t w,
               int32_t h, uint8_t key) {
#if defined(__SSE2__)
    const __m128i keys = _mm_set1_epi8(char(key));
    const uint64_t wordKeys = key * 0x0101010101010101ull;
    for (int32_t y = 0; y < h; ++y)
        VectorRow(dst + y * dstPitch, src + y * srcPitch, w, key, keys, wordKeys);
#else
    KeyedCopyWords(dst, dstPitch, src, srcPitch, w, h, key);
#endif
}

void BlitClipped(int32_t destX, int32_t destY, int32_t left, int32_t top, int32_t right,
                 int32_t bottom) {
    if (!g_bBackBufferReady || !g_bSheetReady) return;
    // 64-bit so that no coordinate a caller passes can overflow.
    int64_t dx = destX, dy = destY, l = left, t = top, r = right, b = bottom;
    const int64_t cl = g_clipRect.left, ct = g_clipRect.top;
    const int64_t cr = g_clipRect.right, cb = g_clipRect.bottom;
    int64_t w = r - l, h = b - t;
    if (dx + w < cl || dy + h < ct || cr < dx || cb < dy) return;
    if (dx < cl) {
        l += cl - dx;
        dx = cl;
        w = r - l;
    }
    if (dx + w > cr) r -= dx + w - cr;
    if (dy < ct) {
        t += ct - dy;
        dy = ct;
        h = b - t;
    }
    if (dy + h > cb) b -= dy + h - cb;
    w = r - l;
    h = b - t;
    if (w <= 0 || h <= 0) return;
    // Safety net: a clip rectangle reaching past the screen, or a rectangle
    // reaching past the sheet, is cut to the two surfaces' memory.
    if (!FitAxis(dx, l, w, kScreenW, g_sheetWidth) || !FitAxis(dy, t, h, kScreenH, g_sheetHeight))
        return;
    KeyedCopy(g_backBuffer + dy * kScreenW + dx, kScreenW, g_sheet + t * kScreenW + l, kScreenW,
              int32_t(w), int32_t(h), g_colorKey);
}

void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    g_clipRect = ClipRect{left, top, right, bottom};
}

void ClearBackBuffer() {
    if (!g_bBackBufferReady) return;
    std::memset(g_backBuffer, 0, sizeof g_backBuffer);
}
