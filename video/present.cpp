/*
 * Turns 8-bit palette indices into 32-bit pixels, with several interchangeable row converters that
 * differ only in speed. Each conversion builds its lookup tables on the stack, picks a row
 * function for the requested form, and walks the picture row by row. At factor 1 a row is written
 * straight into the target; at larger factors it goes through a small buffer, is widened, and is
 * then copied down to the remaining rows of its block. One entry point converts everything,
 * another only the blocks that differ from a remembered copy. The default form is found by running
 * the full conversion on test data and timing it.
 */
#include "video/present.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <initializer_list>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The vector forms need GNU extensions as well as x86-64: per-function target attributes and the
// processor checks in Usable.
#define TORVALUNE_X86 1
#endif

namespace {

// The palette as words, and for the permute form as three byte tables.
struct Tables {
    alignas(64) uint32_t lut[256];
    // In the order blue, green, red, which is how the bytes of a pixel word lie in little-endian
    // memory. VbmiRow reads these with aligned 64-byte loads, so the alignment must stay.
    alignas(64) uint8_t channel[3][256];
    // Straight to memory, past the caches: the target is large and read
    // next by someone else (the window system), never by us.
    bool stream;
};

// Always inlined: as a call of its own, GCC 12's interprocedural analysis
// took its stores into the caller's tables for dead at -O1 and above.
inline __attribute__((always_inline)) void BuildTables(const PaletteEntry* palette, Tables& t) {
    for (int i = 0; i < 256; ++i) {
        // Red 0x12, green 0x34, blue 0x56 become 0x00123456; the entry's flags are dropped and the
        // top byte stays zero. The stream member is not set here, so each caller must set it
        // before using the tables.
        t.lut[i] =
            (uint32_t{palette[i].red} << 16) | (uint32_t{palette[i].green} << 8) | palette[i].blue;
        t.channel[0][i] = palette[i].blue;
        t.channel[1][i] = palette[i].green;
        t.channel[2][i] = palette[i].red;
    }
}

// One row of w indices into w words at d, which is 4-byte aligned.
using RowForm = void (*)(const uint8_t* s, int32_t w, const Tables& t, uint32_t* d);

// Where the k-th byte in memory sits in a loaded 64-bit word.
constexpr int ByteShift(int k) {
    // Byte 0 is the lowest on a little-endian machine (shift 0) and the highest on a big-endian
    // one (shift 56), so pixel order comes out the same on both.
    return std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
}

// Eight indices per load; the table reads and the stores are then all the
// memory work left. The index is the machine's size type: as an int32 its
// byte offset (4 x) would pass the end of a 32-bit address space at 2^30.
void PortableRow(const uint8_t* s, int32_t w, const Tables& t, uint32_t* d) {
    // A zero or negative width becomes an empty row instead of wrapping to a huge size. This form
    // ignores t.stream and uses ordinary stores.
    const size_t n = w > 0 ? size_t(w) : 0;
    size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t v;
        // Copied rather than read through a cast pointer, since s may have any alignment.
        std::memcpy(&v, s + x, 8);
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) d[x + k] = t.lut[(v >> ByteShift(k)) & 0xFF];
    }
    for (; x < n; ++x) d[x] = t.lut[s[x]];
}

// Each word of row[0, n) written factor times in a row.
void ExpandPortable(const uint32_t* row, int32_t n, int32_t factor, uint32_t* d) {
    for (int32_t x = 0; x < n; ++x)
        for (int32_t k = 0; k < factor; ++k) *d++ = row[x];
}

#if defined(TORVALUNE_X86)
inline void Store4(uint32_t* d, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v); }

// Lookups four at a time into one 16-byte store.
void Sse2Row(const uint8_t* s, int32_t w, const Tables& t, uint32_t* d) {
    // Streaming stores fault on an address that is not 16-byte aligned. One test per row is
    // enough, because each step moves d by exactly 16 bytes.
    const bool aligned = t.stream && (reinterpret_cast<uintptr_t>(d) & 15) == 0;
    int32_t x = 0;
    for (; x + 4 <= w; x += 4) {
        uint32_t v;
        std::memcpy(&v, s + x, 4);
        // x86 is little-endian, so the lowest byte of v is the leftmost pixel and goes into the
        // lowest lane.
        const __m128i p = _mm_setr_epi32(int(t.lut[v & 0xFF]), int(t.lut[(v >> 8) & 0xFF]),
                                         int(t.lut[(v >> 16) & 0xFF]), int(t.lut[v >> 24]));
        if (aligned)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + x), p);
        else
            Store4(d + x, p);
    }
    // The last 0 to 3 pixels, singly, so that nothing is read or written past the row.
    for (; x < w; ++x) d[x] = t.lut[s[x]];
}

// The common factors by shuffles of four pixels; others word by word.
void ExpandSse2(const uint32_t* row, int32_t n, int32_t factor, uint32_t* d) {
    int32_t x = 0;
    switch (factor) {
        case 2:
            for (; x + 4 <= n; x += 4, d += 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                // Pixels a b c d give a a b b from the low half and c c d d from the high half.
                Store4(d, _mm_unpacklo_epi32(v, v));
                Store4(d + 4, _mm_unpackhi_epi32(v, v));
            }
            break;
        case 3:
            for (; x + 4 <= n; x += 4, d += 12) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                // _MM_SHUFFLE names the highest lane first, so (1, 0, 0, 0) yields a a a b in
                // memory. The next two stores add b b c c and c d d d, three of each pixel.
                Store4(d, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
                Store4(d + 4, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
                Store4(d + 8, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
            }
            break;
        case 4:
            for (; x + 4 <= n; x += 4, d += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                Store4(d, _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 0, 0, 0)));
                Store4(d + 4, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1)));
                Store4(d + 8, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2)));
                Store4(d + 12, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3)));
            }
            break;
        default: break;
    }
    // The loops have already moved d along with x, so only the 0 to 3 leftover pixels remain. For
    // a factor without a case x is still 0 and the whole row is done here.
    ExpandPortable(row + x, n - x, factor, d);
}

// Eight lookups per gather, 32 pixels a pass.
__attribute__((target("avx2"))) void Avx2Row(const uint8_t* s, int32_t w, const Tables& t,
                                             uint32_t* d) {
    const int* lut = reinterpret_cast<const int*>(t.lut);
    // The 32-byte streaming stores need this alignment; each pass advances d by 128 bytes, so it
    // holds for the whole main loop.
    const bool aligned = t.stream && (reinterpret_cast<uintptr_t>(d) & 31) == 0;
    int32_t x = 0;
    for (; x + 32 <= w; x += 32) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m128i lo = _mm256_castsi256_si128(b), hi = _mm256_extracti128_si256(b, 1);
        // A gather takes 32-bit indices, so the 32 bytes are widened in four groups of eight. The
        // conversion reads only the low eight bytes of its source, hence the shifts by 8 for the
        // upper halves.
        const __m256i i0 = _mm256_cvtepu8_epi32(lo);
        const __m256i i1 = _mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8));
        const __m256i i2 = _mm256_cvtepu8_epi32(hi);
        const __m256i i3 = _mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8));
        __m256i* out = reinterpret_cast<__m256i*>(d + x);
        const __m256i p0 = _mm256_i32gather_epi32(lut, i0, 4);
        const __m256i p1 = _mm256_i32gather_epi32(lut, i1, 4);
        const __m256i p2 = _mm256_i32gather_epi32(lut, i2, 4);
        const __m256i p3 = _mm256_i32gather_epi32(lut, i3, 4);
        if (aligned) {
            _mm256_stream_si256(out, p0);
            _mm256_stream_si256(out + 1, p1);
            _mm256_stream_si256(out + 2, p2);
            _mm256_stream_si256(out + 3, p3);
        } else {
            _mm256_storeu_si256(out, p0);
            _mm256_storeu_si256(out + 1, p1);
            _mm256_storeu_si256(out + 2, p2);
            _mm256_storeu_si256(out + 3, p3);
        }
    }
    // Up to 31 pixels are left. The load takes just eight bytes, so it stays inside the row, and
    // the stores are ordinary ones whatever t.stream says.
    for (; x + 8 <= w; x += 8) {
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                            _mm256_i32gather_epi32(lut, _mm256_cvtepu8_epi32(b), 4));
    }
    for (; x < w; ++x) d[x] = t.lut[s[x]];
}

// 64 pixels at a time: each colour channel is a 256-byte table looked up
// with byte permutes, then the channels are interleaved into pixels.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void VbmiRow(const uint8_t* s, int32_t w,
                                                                    const Tables& t, uint32_t* d) {
    int32_t x = 0;
    // Rows shorter than one pass skip the register setup and go entirely to PortableRow at the
    // end.
    if (w >= 64) {
        __m512i tab[3][4];
        // Each channel's 256 entries fill four registers: q = 0 holds entries 0 to 63, q = 3 holds
        // 192 to 255.
        for (int c = 0; c < 3; ++c)
            for (int q = 0; q < 4; ++q) tab[c][q] = _mm512_load_si512(t.channel[c] + 64 * q);
        // The unpacks below work inside 128-bit lanes; the indices are first
        // put in the order that makes their results come out in pixel order.
        alignas(64) uint8_t order[64];
        // Lane 0 receives pixels 0-3, 16-19, 32-35 and 48-51, lane 1 receives 4-7, 20-23 and so
        // on. After two rounds of unpacking, p0 then holds pixels 0 to 15, p1 16 to 31, p2 32 to
        // 47 and p3 48 to 63.
        for (int lane = 0; lane < 4; ++lane)
            for (int j = 0; j < 16; ++j)
                order[16 * lane + j] = uint8_t(16 * (j / 4) + 4 * lane + j % 4);
        const __m512i perm = _mm512_load_si512(order);
        const __m512i zero = _mm512_setzero_si512();
        const bool aligned = t.stream && (reinterpret_cast<uintptr_t>(d) & 63) == 0;
        for (; x + 64 <= w; x += 64) {
            const __m512i idx =
                _mm512_maskz_permutexvar_epi8(~0ull, perm, _mm512_loadu_si512(s + x));
            // A two-register permute looks at the low seven bits of an index, so it covers 128
            // entries; the top bit chooses between the two halves of the table. Index 200 has that
            // bit set and leaves 72, which is entry 8 of tab[c][3], and 192 + 8 = 200.
            const __mmask64 high = _mm512_movepi8_mask(idx);
            __m512i ch[3];
            for (int c = 0; c < 3; ++c)
                ch[c] = _mm512_mask_blend_epi8(high,
                                               _mm512_permutex2var_epi8(tab[c][0], idx, tab[c][1]),
                                               _mm512_permutex2var_epi8(tab[c][2], idx, tab[c][3]));
            // Bytes are paired first as blue-green and red-zero, then those pairs are joined, so
            // each pixel lies in memory as blue, green, red, 0.
            const __m512i bgLo = _mm512_unpacklo_epi8(ch[0], ch[1]);
            const __m512i bgHi = _mm512_unpackhi_epi8(ch[0], ch[1]);
            const __m512i rLo = _mm512_unpacklo_epi8(ch[2], zero);
            const __m512i rHi = _mm512_unpackhi_epi8(ch[2], zero);
            const __m512i p0 = _mm512_unpacklo_epi16(bgLo, rLo);
            const __m512i p1 = _mm512_unpackhi_epi16(bgLo, rLo);
            const __m512i p2 = _mm512_unpacklo_epi16(bgHi, rHi);
            const __m512i p3 = _mm512_unpackhi_epi16(bgHi, rHi);
            if (aligned) {
                _mm512_stream_si512(reinterpret_cast<__m512i*>(d + x), p0);
                _mm512_stream_si512(reinterpret_cast<__m512i*>(d + x + 16), p1);
                _mm512_stream_si512(reinterpret_cast<__m512i*>(d + x + 32), p2);
                _mm512_stream_si512(reinterpret_cast<__m512i*>(d + x + 48), p3);
            } else {
                _mm512_storeu_si512(d + x, p0);
                _mm512_storeu_si512(d + x + 16, p1);
                _mm512_storeu_si512(d + x + 32, p2);
                _mm512_storeu_si512(d + x + 48, p3);
            }
        }
    }
    // The remaining 0 to 63 pixels, or the whole of a short row.
    PortableRow(s + x, w - x, t, d + x);
}
#endif

// Asks the processor directly; callers go through ConvertFormUsable, which remembers the answers.
// Outside x86 builds the vector forms fall to the default and are refused.
bool Usable(ConvertForm form) {
    switch (form) {
        case ConvertForm::Portable: return true;
#if defined(TORVALUNE_X86)
        case ConvertForm::Sse2: return true;
        case ConvertForm::Avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
        case ConvertForm::Vbmi:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
#endif
        default: return false;
    }
}

// A form this processor cannot run gets PortableRow instead of an illegal instruction. The pixels
// are the same, so the caller is not told.
RowForm RowOf(ConvertForm form) {
#if defined(TORVALUNE_X86)
    if (ConvertFormUsable(form)) switch (form) {
            case ConvertForm::Sse2: return Sse2Row;
            case ConvertForm::Avx2: return Avx2Row;
            case ConvertForm::Vbmi: return VbmiRow;
            default: break;
        }
#endif
    (void)form;
    return PortableRow;
}

// A source row is converted this many pixels at a time into a buffer that
// stays in the first-level cache, then spread out into the target.
constexpr int32_t kChunk = 1024;

}  // namespace

bool ConvertFormUsable(ConvertForm form) {
    // Filled on the first call only. The entries must follow the order of the enumerators, since
    // the form's value is the index.
    static const bool usable[kConvertForms] = {Usable(ConvertForm::Portable),
                                               Usable(ConvertForm::Sse2), Usable(ConvertForm::Avx2),
                                               Usable(ConvertForm::Vbmi)};
    const int i = static_cast<int>(form);
    return i >= 0 && i < kConvertForms && usable[i];
}

ConvertForm ChosenConvertForm() {
    // Measured once, on the first call, which therefore takes longer than later ones. The trial
    // names its form explicitly; going through IndexedToRgb32 would re-enter this initialiser.
    static const ConvertForm chosen = [] {
        // 32 rows of varied indices through a palette, into a target of its
        // own (static: the first present may come where nothing allocates);
        // each form's best of three runs.
        constexpr int32_t kW = kScreenW, kH = 32;
        static uint8_t indices[kW * kH];
        // Rows are 640 x 4 = 2560 bytes, a multiple of 64, so each row starts on a 64-byte
        // boundary and the vector forms are timed with their streaming stores.
        alignas(64) static uint32_t target[kW * kH];
        PaletteEntry palette[256];
        for (int i = 0; i < 256; ++i)
            palette[i] = PaletteEntry{uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), 0};
        // The product wraps at 32 bits and its top byte is kept, which scatters neighbours over
        // the palette: i = 1 gives 158, i = 2 gives 60.
        for (int32_t i = 0; i < kW * kH; ++i) indices[i] = uint8_t((i * 2654435761u) >> 24);
        ConvertForm best = ConvertForm::Portable;
        auto bestTime = std::chrono::steady_clock::duration::max();
        for (int f = 0; f < kConvertForms; ++f) {
            const ConvertForm form = static_cast<ConvertForm>(f);
            if (!ConvertFormUsable(form)) continue;
            auto time = std::chrono::steady_clock::duration::max();
            for (int run = 0; run < 3; ++run) {
                const auto start = std::chrono::steady_clock::now();
                IndexedToRgb32Scaled(form, indices, kW, kW, kH, palette, 1,
                                     reinterpret_cast<uint8_t*>(target), kW * 4);
                // The shortest run counts, as interruptions and cold caches can only lengthen one.
                time = std::min(time, std::chrono::steady_clock::now() - start);
            }
            // Strictly less, so on a tie the earlier form stays.
            if (time < bestTime) best = form, bestTime = time;
        }
        return best;
    }();
    return chosen;
}

const char* ConvertFormName(ConvertForm form) {
    switch (form) {
        case ConvertForm::Portable: return "portable";
        case ConvertForm::Sse2: return "sse2";
        case ConvertForm::Avx2: return "avx2";
        case ConvertForm::Vbmi: return "avx512vbmi";
    }
    return "?";
}

void IndexedToRgb32Scaled(ConvertForm form, const uint8_t* src, int32_t srcPitch, int32_t w,
                          int32_t h, const PaletteEntry* palette, int32_t factor, uint8_t* dst,
                          int32_t dstStride) {
    if (w <= 0 || h <= 0) return;
    if (factor < 1) factor = 1;
    Tables t;
    BuildTables(palette, t);
    // Only at factor 1 does the row function write to the target. At other factors the first row
    // of a block is read back for the copies below, which streaming past the caches would make
    // slow.
    t.stream = factor == 1;
    const RowForm row = RowOf(form);
#if defined(TORVALUNE_X86)
    const auto expand = ExpandSse2;
#else
    const auto expand = ExpandPortable;
#endif
    alignas(64) uint32_t buffer[kChunk];
    const size_t rowBytes = size_t(w) * size_t(factor) * 4;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(y) * srcPitch;
        // Widened before multiplying, so that on 64-bit targets the offset of a far row does not
        // overflow 32 bits.
        uint8_t* d = dst + static_cast<intptr_t>(y) * factor * dstStride;
        uint32_t* words = reinterpret_cast<uint32_t*>(d);
        if (factor == 1) {
            row(s, w, t, words);
            continue;
        }
        for (int32_t x = 0; x < w; x += kChunk) {
            // A width of 2500 is done as 1024, 1024 and 452 pixels, so buffer is never overrun.
            const int32_t n = w - x < kChunk ? w - x : kChunk;
            row(s + x, n, t, buffer);
            expand(buffer, n, factor, words + static_cast<intptr_t>(x) * factor);
        }
        // The other factor - 1 rows are copies of the first. Only rowBytes are copied, leaving any
        // padding between rows untouched.
        for (int32_t k = 1; k < factor; ++k)
            std::memcpy(d + static_cast<intptr_t>(k) * dstStride, d, rowBytes);
    }
#if defined(TORVALUNE_X86)
    // Streaming stores are weakly ordered; the fence makes them visible before any store that
    // follows, such as one telling a reader that the picture is ready.
    if (t.stream) _mm_sfence();
#endif
}

void IndexedToRgb32Changes(ConvertForm form, const uint8_t* src, uint8_t* shown, int32_t pitch,
                           int32_t w, int32_t h, const PaletteEntry* palette, int32_t factor,
                           uint8_t* dst, int32_t dstStride) {
    if (w <= 0 || h <= 0) return;
    if (factor < 1) factor = 1;
    // Indices compared, and converted, in blocks of this many.
    constexpr int32_t kBlock = 64;
    Tables t;
    BuildTables(palette, t);
    t.stream = factor == 1;
    const RowForm row = RowOf(form);
#if defined(TORVALUNE_X86)
    const auto expand = ExpandSse2;
#else
    const auto expand = ExpandPortable;
#endif
    alignas(64) uint32_t buffer[kChunk];
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(y) * pitch;
        uint8_t* was = shown + static_cast<intptr_t>(y) * pitch;
        uint8_t* d = dst + static_cast<intptr_t>(y) * factor * dstStride;
        for (int32_t x = 0; x < w;) {
            const int32_t n = w - x < kBlock ? w - x : kBlock;
            // Equal blocks are skipped on trust that the target already shows them. After a
            // palette change or with a fresh target that does not hold, and a full conversion is
            // needed first.
            if (std::memcmp(s + x, was + x, size_t(n)) == 0) {
                x += n;
                continue;
            }
            uint32_t* words = reinterpret_cast<uint32_t*>(d) + static_cast<intptr_t>(x) * factor;
            if (factor == 1) {
                row(s + x, n, t, words);
            } else {
                // A block has at most 64 indices, so it fits buffer without the chunk loop of the
                // full conversion.
                row(s + x, n, t, buffer);
                expand(buffer, n, factor, words);
                // Copies just this block's width, since its neighbours may have been skipped and
                // must keep their pixels.
                for (int32_t k = 1; k < factor; ++k)
                    std::memcpy(
                        reinterpret_cast<uint8_t*>(words) + static_cast<intptr_t>(k) * dstStride,
                        words, size_t(n) * size_t(factor) * 4);
            }
            // Recorded so that the next call compares against what the target now holds.
            std::memcpy(was + x, s + x, size_t(n));
            x += n;
        }
    }
#if defined(TORVALUNE_X86)
    if (t.stream) _mm_sfence();
#endif
}

void IndexedToRgb32(const uint8_t* src, int32_t srcPitch, int32_t w, int32_t h,
                    const PaletteEntry* palette, uint8_t* dst, int32_t dstStride) {
    IndexedToRgb32Scaled(ChosenConvertForm(), src, srcPitch, w, h, palette, 1, dst, dstStride);
}

PicturePlacement PlacePicture(int width, int height, int scaleFactor) {
    if (scaleFactor < 1) scaleFactor = 1;
    const int deviceW = width * scaleFactor;
    const int deviceH = height * scaleFactor;
    // The tighter direction decides. An area of 1000 x 750 at scaleFactor 2 is 2000 x 1500 device
    // pixels; both directions allow 3, the offsets are 40 and 30, and the result is x 20, y 15,
    // scale 1.5.
    int factor = deviceW / kScreenW < deviceH / kScreenH ? deviceW / kScreenW : deviceH / kScreenH;
    if (factor < 1) factor = 1;
    // Whole device pixels for the offsets too, so no column is smeared.
    const int left = (deviceW - kScreenW * factor) / 2;
    // Offsets go negative when the area is smaller than the picture: 600 device pixels across
    // gives (600 - 640) / 2 = -20, an even overhang on both sides.
    const int top = (deviceH - kScreenH * factor) / 2;
    return {static_cast<double>(left) / scaleFactor, static_cast<double>(top) / scaleFactor,
            static_cast<double>(factor) / scaleFactor};
}
