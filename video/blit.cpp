/*
 * Draws keyed blocks of the sheet into the back buffer. BlitClipped lets ClipCopy cut the
 * rectangle to the clip and to both surfaces, then passes the block to KeyedCopy. KeyedCopy calls
 * through a pointer that starts at a chooser, which swaps in a form suited to the processor on the
 * first copy. The forms yield the same pixels and differ in how they finish a row that is not a
 * whole number of blocks: pixel by pixel, with an overlapping block, or with a byte mask.
 */
#include "video/blit.h"

#include <cstring>

#include "video/video.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

// Right and bottom are exclusive, so the initial value covers exactly the whole screen.
ClipRect g_clipRect = {0, 0, kScreenW, kScreenH};
// Raised by a clear and by a copy that survives clipping, even if all its source pixels equal the
// key; a copy that is clipped away leaves it alone.
uint64_t g_pictureVersion = 0;
BlitRecorder g_blitRecorder = nullptr;

namespace {

// Byte lanes of a 64-bit word: 0xFF where the source byte differs from
// the key (copy it), 0x00 where it equals the key (keep the target).
inline uint64_t CopyMask(uint64_t src, uint64_t keys) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = src ^ keys;
    // Sets the top bit of each lane where x is not zero. A lane of 0x00 gives 0x7F, top bit clear;
    // 0x01 gives 0x80; 0x80 gives 0x7F, and the OR with x restores its top bit. The largest sum is
    // 0x7F + 0x7F = 0xFE, so no carry reaches the next lane.
    const uint64_t high = (((x & low7) + low7) | x) & ~low7;
    // Each lane is now 0x01 or 0x00, and multiplying by 0xFF widens 0x01 to 0xFF without a carry.
    return (high >> 7) * 0xFF;
}

// memcpy allows any alignment. Byte order does not matter, because lanes are handled independently
// and stored back the same way.
inline uint64_t Load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void Store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

inline uint64_t Blend8(uint64_t sv, uint64_t dv, uint64_t keys) {
    const uint64_t m = CopyMask(sv, keys);
    return (sv & m) | (dv & ~m);
}

inline void PlainRow(uint8_t* d, const uint8_t* s, int32_t w, uint8_t key) {
    for (int32_t x = 0; x < w; ++x)
        if (s[x] != key) d[x] = s[x];
}

// Blending a pixel a second time gives the same result, so a row's ragged
// end is done as one more full block overlapping the one before it. That
// block is read before anything of the row is written: reading bytes that
// were just stored in part stalls the processor on every row.
inline void WordsRow(uint8_t* d, const uint8_t* s, int32_t w, uint8_t key, uint64_t keys) {
    // A full word would reach outside a row this narrow.
    if (w < 8) {
        PlainRow(d, s, w, key);
        return;
    }
    // With w = 20 the loop covers bytes 0 to 15 and this block 12 to 19. With w = 16 it merely
    // repeats bytes 8 to 15.
    const uint64_t tailS = Load8(s + w - 8), tailD = Load8(d + w - 8);
    for (int32_t x = 0; x + 8 <= w; x += 8) Store8(d + x, Blend8(Load8(s + x), Load8(d + x), keys));
    Store8(d + w - 8, Blend8(tailS, tailD, keys));
}

#if defined(__SSE2__)
inline __m128i Load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i Blend16(__m128i sv, __m128i dv, __m128i keys) {
    // The opposite sense to CopyMask: 0xFF marks a key pixel, where the target is kept.
    const __m128i keep = _mm_cmpeq_epi8(sv, keys);
    return _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, sv));
}

// Rows of 16 * N (+ a ragged end) bytes: the sprites' own widths, with the
// row loop unrolled for them.
template <int N, bool Ragged>
void Sse2Rows(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
              __m128i keys) {
    for (int32_t y = 0; y < h; ++y, d += dp, s += sp) {
        // The extra slot holds the overlapping block at the row's end. With w = 40 and N = 2 the
        // blocks start at 0 and 16 and the last one at 24. The whole row is loaded before its
        // first store.
        __m128i sv[N + 1], dv[N + 1];
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            sv[i] = Load16(s + 16 * i);
            dv[i] = Load16(d + 16 * i);
        }
        if (Ragged) {
            sv[N] = Load16(s + w - 16);
            dv[N] = Load16(d + w - 16);
        }
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) Store16(d + 16 * i, Blend16(sv[i], dv[i], keys));
        if (Ragged) Store16(d + w - 16, Blend16(sv[N], dv[N], keys));
    }
}

void Sse2LongRows(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
                  __m128i keys) {
    for (int32_t y = 0; y < h; ++y, d += dp, s += sp) {
        // Needs w >= 16, or the block would start before the row. When w is a multiple of 16 it
        // repeats the last full block, with the same result.
        const __m128i tailS = Load16(s + w - 16), tailD = Load16(d + w - 16);
        for (int32_t x = 0; x + 16 <= w; x += 16)
            Store16(d + x, Blend16(Load16(s + x), Load16(d + x), keys));
        Store16(d + w - 16, Blend16(tailS, tailD, keys));
    }
}

// 8..15 bytes: two overlapping 8-byte halves.
void Sse2HalfRows(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
                  __m128i keys) {
    for (int32_t y = 0; y < h; ++y, d += dp, s += sp) {
        const __m128i s0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
        const __m128i d0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d));
        // With w = 11 the halves cover bytes 0 to 7 and 3 to 10. Both are loaded before either is
        // stored.
        const __m128i s1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + w - 8));
        const __m128i d1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + w - 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), Blend16(s0, d0, keys));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + w - 8), Blend16(s1, d1, keys));
    }
}

template <int N>
void Sse2Rows(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
              __m128i keys) {
    // Decided once per copy, so the row loop carries no test for a ragged end.
    if (w % 16)
        Sse2Rows<N, true>(d, dp, s, sp, w, h, keys);
    else
        Sse2Rows<N, false>(d, dp, s, sp, w, h, keys);
}
#endif

// Cuts [start, start + len) of a destination and its source so that both
// stay inside [0, limit) of their surfaces; moves the starts together.
inline bool FitAxis(int64_t& dst, int64_t& src, int64_t& len, int64_t dstLimit, int64_t srcLimit) {
    // One cut serves both starts, so pixels stay paired. With dst = -3 and src = -5 the cut is
    // first 3, then 5, giving dst = 2, src = 0 and len 5 shorter.
    int64_t cut = 0;
    if (dst < 0) cut = -dst;
    if (src + cut < 0) cut = -src;
    dst += cut;
    src += cut;
    len -= cut;
    // A start already past its limit makes len zero or negative, which the final test refuses.
    if (dst + len > dstLimit) len = dstLimit - dst;
    if (src + len > srcLimit) len = srcLimit - src;
    return len > 0;
}

}  // namespace

void KeyedCopyPlain(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t w,
                    int32_t h, uint8_t key) {
    for (int32_t y = 0; y < h; ++y) PlainRow(dst + y * dstPitch, src + y * srcPitch, w, key);
}

void KeyedCopyWords(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t w,
                    int32_t h, uint8_t key) {
    // Repeats the key in all eight lanes: 0x1F becomes 0x1F1F1F1F1F1F1F1F.
    const uint64_t keys = key * 0x0101010101010101ull;
    for (int32_t y = 0; y < h; ++y) WordsRow(dst + y * dstPitch, src + y * srcPitch, w, key, keys);
}

#if defined(__SSE2__)
void KeyedCopySse2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t w,
                   int32_t h, uint8_t key) {
    if (w < 8) {
        KeyedCopyPlain(dst, dstPitch, src, srcPitch, w, h, key);
        return;
    }
    const __m128i keys = _mm_set1_epi8(char(key));
    if (w < 16) {
        Sse2HalfRows(dst, dstPitch, src, srcPitch, w, h, keys);
        return;
    }
    // The width is at least 16 here, so the quotient is never 0; widths of 80 and up take the
    // general loop.
    switch (w / 16) {
        case 1: Sse2Rows<1>(dst, dstPitch, src, srcPitch, w, h, keys); break;
        case 2: Sse2Rows<2>(dst, dstPitch, src, srcPitch, w, h, keys); break;
        case 3: Sse2Rows<3>(dst, dstPitch, src, srcPitch, w, h, keys); break;
        case 4: Sse2Rows<4>(dst, dstPitch, src, srcPitch, w, h, keys); break;
        default: Sse2LongRows(dst, dstPitch, src, srcPitch, w, h, keys); break;
    }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// One masked load, compare and masked store per 64 bytes: key pixels are
// never written, so the target is not even read.
__attribute__((target("avx512bw,avx512vl,bmi2"))) void KeyedCopyAvx512(uint8_t* dst,
                                                                       int32_t dstPitch,
                                                                       const uint8_t* src,
                                                                       int32_t srcPitch, int32_t w,
                                                                       int32_t h, uint8_t key) {
    // A negative width must not reach the masks: the bit count is taken from the low byte of the
    // index, so -1 would select the whole register.
    if (w <= 0) return;
    const __m512i keys = _mm512_set1_epi8(char(key));
    if (w <= 32) {
        // One bit per pixel of the row. At w = 32 all bits stay set, where a plain shift by 32
        // would be undefined.
        const __mmask32 row = _bzhi_u32(~0u, uint32_t(w));
        const __m256i keys256 = _mm256_set1_epi8(char(key));
        for (int32_t y = 0; y < h; ++y, dst += dstPitch, src += srcPitch) {
            // Bytes outside the mask are not accessed, so nothing past the row's end is touched.
            const __m256i v = _mm256_maskz_loadu_epi8(row, src);
            _mm256_mask_storeu_epi8(dst, _mm256_mask_cmpneq_epi8_mask(row, v, keys256), v);
        }
        return;
    }
    // The w - 1 leaves 1 to 64 bytes for the tail, never none: w = 100 gives last = 64 and a tail
    // of 36, w = 64 gives last = 0 and a full tail.
    const int32_t last = (w - 1) / 64 * 64;
    const __mmask64 tail = _bzhi_u64(~0ull, uint32_t(w - last));
    for (int32_t y = 0; y < h; ++y, dst += dstPitch, src += srcPitch) {
        for (int32_t x = 0; x < last; x += 64) {
            const __m512i v = _mm512_loadu_si512(src + x);
            _mm512_mask_storeu_epi8(dst + x, _mm512_cmpneq_epi8_mask(v, keys), v);
        }
        const __m512i v = _mm512_maskz_loadu_epi8(tail, src + last);
        _mm512_mask_storeu_epi8(dst + last, _mm512_mask_cmpneq_epi8_mask(tail, v, keys), v);
    }
}

bool KeyedCopyAvx512Usable() {
    __builtin_cpu_init();
    // These must cover the features named in KeyedCopyAvx512's target attribute; bmi2 is there for
    // the bzhi masks.
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("bmi2");
}
#endif

namespace {

using KeyedCopyForm = void (*)(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t,
                               uint8_t);

void KeyedCopyFirst(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);

// The form this processor runs best, chosen at the first copy.
KeyedCopyForm g_keyedCopy = KeyedCopyFirst;

void KeyedCopyFirst(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t w,
                    int32_t h, uint8_t key) {
#if defined(__x86_64__) && defined(__GNUC__)
    g_keyedCopy = KeyedCopyAvx512Usable() ? KeyedCopyAvx512 : KeyedCopySse2;
#elif defined(__SSE2__)
    g_keyedCopy = KeyedCopySse2;
#else
    g_keyedCopy = KeyedCopyWords;
#endif
    // The pointer no longer leads here, so this performs the requested copy instead of recursing.
    g_keyedCopy(dst, dstPitch, src, srcPitch, w, h, key);
}

}  // namespace

void KeyedCopy(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t w,
               int32_t h, uint8_t key) {
    g_keyedCopy(dst, dstPitch, src, srcPitch, w, h, key);
}

bool ClipCopy(int32_t destX, int32_t destY, int32_t left, int32_t top, int32_t right,
              int32_t bottom, ClippedCopy& out) {
    // 64-bit so that no coordinate a caller passes can overflow.
    int64_t dx = destX, dy = destY, l = left, t = top, r = right, b = bottom;
    const int64_t cl = g_clipRect.left, ct = g_clipRect.top;
    const int64_t cr = g_clipRect.right, cb = g_clipRect.bottom;
    int64_t w = r - l, h = b - t;
    // A rectangle that only touches the clip's edge passes these strict tests, but trimming leaves
    // it no width or height and it is refused below.
    if (dx + w < cl || dy + h < ct || cr < dx || cb < dy) return false;
    // The source moves with the destination: destX = -5 with left = 100, right = 132 and a clip
    // left of 0 gives l = 105, dx = 0, w = 27. The right-edge test needs that new w.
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
    if (w <= 0 || h <= 0) return false;
    // Safety net: a clip rectangle reaching past the screen, or a rectangle
    // reaching past the sheet, is cut to the two surfaces' memory.
    if (!FitAxis(dx, l, w, kScreenW, g_sheetWidth) || !FitAxis(dy, t, h, kScreenH, g_sheetHeight))
        return false;
    // Written only on success; on false the caller's struct is unchanged.
    out = ClippedCopy{int32_t(dx), int32_t(dy), int32_t(l), int32_t(t), int32_t(w), int32_t(h)};
    return true;
}

void BlitClipped(int32_t destX, int32_t destY, int32_t left, int32_t top, int32_t right,
                 int32_t bottom) {
    // Runs ahead of the readiness test too, so calls that draw nothing are still recorded.
    if (g_blitRecorder) [[unlikely]]
        g_blitRecorder(destX, destY, left, top, right, bottom);
    if (!g_bBackBufferReady || !g_bSheetReady) return;
    ClippedCopy c;
    if (!ClipCopy(destX, destY, left, top, right, bottom, c)) return;
    ++g_pictureVersion;
    // Sheet rows lie kScreenW apart whatever g_sheetWidth is; that width only limits the columns
    // ClipCopy lets through.
    KeyedCopy(g_backBuffer + c.destY * kScreenW + c.destX, kScreenW,
              g_sheet + c.top * kScreenW + c.left, kScreenW, c.width, c.height, g_colorKey);
}

// Stored unchecked: ClipCopy cuts what reaches past the screen, and an empty or inverted rectangle
// lets nothing through.
void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    g_clipRect = ClipRect{left, top, right, bottom};
}

void ClearBackBuffer() {
    if (!g_bBackBufferReady) return;
    ++g_pictureVersion;
    // Fills with index 0, whatever the colour key, and ignores the clip rectangle.
    std::memset(g_backBuffer, 0, sizeof g_backBuffer);
}
