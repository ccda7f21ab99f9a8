#include <algorithm>
#include <cstring>

#include "platform/storage.h"
#include "platform/system.h"
#include "resources/resources.h"
#include "video/bitmap.h"

namespace {

uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Colour count of an info header with at most 8 bits per pixel.
uint32_t TableColors(uint16_t bitCount, uint32_t colorsUsed) {
    const uint32_t n = colorsUsed ? colorsUsed : 1u << bitCount;
    return n > 256 ? 256 : n;
}

constexpr uint32_t kFileHeader = 14;
constexpr uint32_t kInfoHeader = 40;

}  // namespace

void FillColorRamp(PaletteEntry (&palette)[256]) {
    for (int i = 0; i < 256; ++i) {
        palette[i].red = uint8_t(((i >> 5) & 7) * 255 / 7);
        palette[i].green = uint8_t(((i >> 2) & 7) * 255 / 7);
        palette[i].blue = uint8_t((i & 3) * 255 / 3);
        palette[i].flags = 0;
    }
}

void ApplyResourcePalette(std::span<const uint8_t> resource, PaletteEntry (&palette)[256]) {
    // The resource is a whole file; the bitmap proper follows its file header.
    if (resource.size() < kFileHeader) {
        DebugOutput("lock resource failed\n");
        return;
    }
    const std::span<const uint8_t> info = resource.subspan(kFileHeader);
    if (info.size() < kInfoHeader) return;
    const uint32_t headerSize = Read32(info.data());
    const uint16_t bitCount = uint16_t(info[14] | info[15] << 8);
    if (headerSize < kInfoHeader || bitCount > 8) return;
    uint32_t n = TableColors(bitCount, Read32(info.data() + 32));
    // Only what the data holds: a short table leaves the rest on the ramp.
    const uint64_t held = info.size() > headerSize ? (info.size() - headerSize) / 4 : 0;
    if (n > held) n = uint32_t(held);
    const uint8_t* table = info.data() + headerSize;
    for (uint32_t i = 0; i < n; ++i)
        palette[i] = PaletteEntry{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
}

void ApplyFilePalette(std::span<const uint8_t> fileStart, PaletteEntry (&palette)[256]) {
    // Three reads: file header, info header, then 1024 bytes straight into
    // the entries. Missing header bytes read as zero.
    uint8_t header[kInfoHeader] = {};
    if (fileStart.size() > kFileHeader) {
        const size_t got = std::min<size_t>(fileStart.size() - kFileHeader, kInfoHeader);
        std::memcpy(header, fileStart.data() + kFileHeader, got);
    }
    const size_t tableStart = kFileHeader + kInfoHeader;
    size_t tableBytes = 0;
    if (fileStart.size() > tableStart) {
        tableBytes = std::min<size_t>(fileStart.size() - tableStart, 1024);
        std::memcpy(reinterpret_cast<uint8_t*>(palette), fileStart.data() + tableStart, tableBytes);
    }
    const uint32_t headerSize = Read32(header);
    const uint16_t bitCount = uint16_t(header[14] | header[15] << 8);
    if (headerSize != kInfoHeader || bitCount > 8) return;
    uint32_t n = TableColors(bitCount, Read32(header + 32));
    // Entries the file did not reach are still the ramp and stay as they are.
    if (n > tableBytes / 4) n = uint32_t(tableBytes / 4);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t blue = palette[i].red;
        palette[i].red = palette[i].blue;
        palette[i].blue = blue;
    }
}

void BuildBitmapPalette(std::span<const uint8_t> resource, const char* fileName,
                        PaletteEntry (&palette)[256]) {
    static_assert(sizeof(PaletteEntry) == 4);
    FillColorRamp(palette);
    if (!resource.empty()) {
        ApplyResourcePalette(resource, palette);
        return;
    }
    if (!fileName) return;
    uint8_t start[kFileHeader + kInfoHeader + 1024];
    // The sheet's own read says what is wrong with the file.
    const FileRead r = ReadAssetFile(fileName, start, sizeof start, kMaxBmpFileSize);
    if (r.error != FileError::None) return;
    ApplyFilePalette(std::span<const uint8_t>(start, r.size), palette);
}

bool CreateBitmapPalette(const char* name, PaletteEntry (&palette)[256]) {
    const bool ours = name && std::strcmp(name, "GAMEBMP") == 0;
    BuildBitmapPalette(ours ? SheetResource() : std::span<const uint8_t>{}, name, palette);
    return true;
}
