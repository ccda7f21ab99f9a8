/*
 * Checks BMP files held in memory and turns their pixels into one-byte palette indexes. ParseBmp
 * validates the headers and fills a BmpImage whose pointers lead into the caller's bytes, so those
 * bytes must outlive it. DecodeBmpIndexed relies on those checks and does not repeat them, so it
 * may run only after ParseBmp has returned Ok. It writes rows top first, passing stored indexes
 * through and matching true-colour pixels to the nearest palette entry through a small cache.
 * BmpStatusText gives the message for a failed parse.
 */
#include "video/bitmap.h"

#include <cstdio>

#include "platform/system.h"

namespace {

// Read byte by byte, low byte first, so neither alignment nor the machine's byte order matters.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Read32(const uint8_t* p) {
    // Each byte is widened before the shift; as a plain int, a high byte of 128 or more would run
    // into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t kFileHeader = 14;

// One colour channel of a bit-field mask: where it sits and how wide it is.
struct Channel {
    uint32_t mask;
    int shift;
    int bits;
};

// Accepts one unbroken run of set bits: 0x0000FF00 gives shift 8 and 8 bits. Zero is refused
// first, as the search for the lowest set bit would never end. On failure c is left as it was.
bool MakeChannel(uint32_t mask, Channel& c) {
    if (mask == 0) return false;
    int shift = 0;
    while (!((mask >> shift) & 1u)) ++shift;
    const uint32_t run = mask >> shift;
    // A solid run is one less than a power of two, so adding 1 clears it: 0xFF & 0x100 is 0, but
    // binary 101 & 110 is not.
    if (run & (run + 1)) return false;  // gaps inside the mask
    // The bound of 32 matters for a mask with every bit set, since shifting by 32 is undefined.
    int bits = 0;
    while (bits < 32 && ((run >> bits) & 1u)) ++bits;
    c = Channel{mask, shift, bits};
    return true;
}

uint8_t Expand(uint32_t pixel, const Channel& c) {
    const uint32_t v = (pixel & c.mask) >> c.shift;
    // Wide channels keep their top eight bits.
    if (c.bits >= 8) return uint8_t(v >> (c.bits - 8));
    const uint32_t max = (1u << c.bits) - 1;
    // Scales to 0..255 with rounding, so full stays full: with 5 bits, 31 gives 255 and 16 gives
    // (4080 + 15) / 31 = 132.
    return uint8_t((v * 255 + max / 2) / max);
}

// Remembers recent colour matches: a sheet has few distinct colours, and a
// full palette search per pixel would dominate start-up.
struct NearestCache {
    uint32_t key[1024];
    uint8_t index[1024];
};

// Each colour has one possible slot, and a newcomer overwrites what is there. The palette is not
// part of the key, so a cache serves a single palette.
uint8_t CachedNearest(NearestCache& cache, const PaletteEntry (&palette)[256], uint8_t r, uint8_t g,
                      uint8_t b) {
    const uint32_t rgb = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    // The multiplication wraps and spreads the colours; its top ten bits give a slot from 0 to
    // 1023.
    const uint32_t slot = (rgb * 2654435761u) >> 22;
    // The top bit marks a slot as used. Without it black, which is 0, would match a slot still
    // zeroed.
    const uint32_t tagged = rgb | 0x80000000u;
    if (cache.key[slot] != tagged) {
        cache.key[slot] = tagged;
        cache.index[slot] = NearestPaletteIndex(palette, r, g, b);
    }
    return cache.index[slot];
}

}  // namespace

const char* BmpStatusText(BmpStatus status) {
    switch (status) {
        case BmpStatus::Ok: return "";
        case BmpStatus::TooShort: return GameText("too short for a BMP file");
        case BmpStatus::BadMagic: return GameText("not a BMP file");
        case BmpStatus::BadHeaderSize: return GameText("a BMP header of unknown size");
        case BmpStatus::BadDimensions: return GameText("a picture size beyond 640 x 480");
        case BmpStatus::BadPlanes:
        case BmpStatus::BadBitCount: return GameText("an unknown pixel format");
        case BmpStatus::Compressed:
        case BmpStatus::BadMasks: return GameText("a compression or bit fields not supported");
        case BmpStatus::BadColorTable:
        case BmpStatus::BadPixelOffset: return GameText("damaged BMP headers");
        case BmpStatus::Truncated: return GameText("the pixels are cut short");
    }
    return "";
}

BmpStatus ParseBmp(std::span<const uint8_t> file, BmpImage& out) {
    // The fields are filled only after the last check, so a failed parse leaves a default image.
    out = BmpImage{};
    const uint64_t size = file.size();
    const uint8_t* d = file.data();
    // The extra four bytes cover the header size, read before the header's full length is known.
    if (size < kFileHeader + 4) return BmpStatus::TooShort;
    if (d[0] != 'B' || d[1] != 'M') return BmpStatus::BadMagic;
    const uint32_t pixelOffset = Read32(d + 10);
    const uint32_t headerSize = Read32(d + 14);
    if (headerSize != 40 && headerSize != 108 && headerSize != 124) return BmpStatus::BadHeaderSize;
    if (size < kFileHeader + headerSize) return BmpStatus::TooShort;

    const uint8_t* h = d + kFileHeader;
    const int32_t width = int32_t(Read32(h + 4));
    // A negative height means the rows are stored top first.
    const int32_t rawHeight = int32_t(Read32(h + 8));
    const uint16_t planes = Read16(h + 12);
    const uint16_t bitCount = Read16(h + 14);
    const uint32_t compression = Read32(h + 16);
    const uint32_t colorsUsed = Read32(h + 32);

    // Range first, so that negating the height cannot overflow.
    if (width <= 0 || width > kScreenW || rawHeight == 0 || rawHeight > kScreenH ||
        rawHeight < -kScreenH)
        return BmpStatus::BadDimensions;
    if (planes != 1) return BmpStatus::BadPlanes;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return BmpStatus::BadBitCount;
    const bool bitfields = compression == kBiBitfields && bitCount == 32;
    if (compression != kBiRgb && !bitfields) return BmpStatus::Compressed;

    uint64_t tableStart = kFileHeader + headerSize;
    uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    if (bitfields) {
        // A 40-byte header is followed by the three masks; longer ones hold them.
        const uint8_t* m = h + 40;
        // With the 40-byte header the masks take file bytes 54 to 65, which moves the colour table
        // to 66.
        if (headerSize == 40) {
            if (size < tableStart + 12) return BmpStatus::TooShort;
            m = d + tableStart;
            tableStart += 12;
        }
        Channel c[3];
        for (int i = 0; i < 3; ++i) {
            masks[i] = Read32(m + 4 * i);
            if (!MakeChannel(masks[i], c[i])) return BmpStatus::BadMasks;
        }
        // A bit shared by two masks would count towards two colours.
        if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2]))
            return BmpStatus::BadMasks;
    }

    uint32_t entries = 0;
    if (bitCount <= 8) {
        // Zero means a full table, 16 entries at 4 bits. Pictures of 24 and 32 bits keep entries
        // at 0, whatever the header says.
        entries = colorsUsed ? colorsUsed : 1u << bitCount;
        if (entries > 256) return BmpStatus::BadColorTable;
        if (tableStart + 4ull * entries > size) return BmpStatus::BadColorTable;
    }
    const uint64_t headersEnd = tableStart + 4ull * entries;
    // A gap before the pixels is accepted, an overlap with the headers is not.
    if (pixelOffset < headersEnd) return BmpStatus::BadPixelOffset;

    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    // Rows are padded to four bytes: 5 pixels of 24 bits need 15 bytes and take 16.
    const uint32_t stride = ((uint32_t(width) * bitCount + 31) / 32) * 4;
    // Summed in 64 bits, so a huge offset cannot wrap round and pass.
    if (uint64_t(pixelOffset) + uint64_t(stride) * uint32_t(height) > size)
        return BmpStatus::Truncated;

    out.width = width;
    out.height = height;
    out.topDown = rawHeight < 0;
    out.bitCount = bitCount;
    out.headerSize = headerSize;
    out.compression = compression;
    out.tableEntries = entries;
    out.colorTable = entries ? d + tableStart : nullptr;
    out.pixels = d + pixelOffset;
    out.stride = stride;
    for (int i = 0; i < 3; ++i) out.masks[i] = masks[i];
    return BmpStatus::Ok;
}

// dest is the top row and needs room for width bytes in each of height rows, pitch bytes apart;
// bytes beyond the width are left alone.
void DecodeBmpIndexed(const BmpImage& image, const PaletteEntry (&palette)[256], uint8_t* dest,
                      int32_t pitch) {
    Channel c[3] = {};
    if (image.bitCount == 32)
        for (int i = 0; i < 3; ++i) MakeChannel(image.masks[i], c[i]);
    // Must start zeroed, as a zero key means empty. It lasts for one call, so no match outlives
    // its palette.
    NearestCache cache = {};
    for (int32_t y = 0; y < image.height; ++y) {
        // Bottom-up files hold the last row first: at height 480, row 0 is read from stored row
        // 479.
        const int32_t stored = image.topDown ? y : image.height - 1 - y;
        const uint8_t* row = image.pixels + uint64_t(stored) * image.stride;
        uint8_t* o = dest + int64_t(y) * pitch;
        switch (image.bitCount) {
            case 1:
                // The leftmost pixel is the highest bit of its byte; in the 4-bit case it is the
                // high half.
                for (int32_t x = 0; x < image.width; ++x) o[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
                break;
            case 4:
                for (int32_t x = 0; x < image.width; ++x)
                    o[x] = (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
                break;
            case 8:
                // As in the smaller formats, the stored number goes out unchanged; neither palette
                // nor the file's colour table is consulted.
                for (int32_t x = 0; x < image.width; ++x) o[x] = row[x];
                break;
            case 24:
                for (int32_t x = 0; x < image.width; ++x) {
                    const uint8_t* p = row + 3 * x;
                    // The file stores blue, green, red.
                    o[x] = CachedNearest(cache, palette, p[2], p[1], p[0]);
                }
                break;
            default:  // 32
                for (int32_t x = 0; x < image.width; ++x) {
                    // Bits outside the three masks, such as alpha, are ignored.
                    const uint32_t p = Read32(row + 4 * x);
                    o[x] = CachedNearest(cache, palette, Expand(p, c[0]), Expand(p, c[1]),
                                         Expand(p, c[2]));
                }
                break;
        }
    }
}

// Compares squared distances, at most 3 * 255 * 255 = 195075, so no root is needed and nothing
// overflows. On a tie the lowest index wins, and an exact match ends the search.
uint8_t NearestPaletteIndex(const PaletteEntry (&palette)[256], uint8_t red, uint8_t green,
                            uint8_t blue) {
    int best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int i = 0; i < 256; ++i) {
        const int32_t dr = int32_t(palette[i].red) - red;
        const int32_t dg = int32_t(palette[i].green) - green;
        const int32_t db = int32_t(palette[i].blue) - blue;
        const int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0) break;
        }
    }
    return uint8_t(best);
}
