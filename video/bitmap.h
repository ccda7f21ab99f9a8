// Windows BMP reading and the sheet's palette. The parser trusts nothing in
// the file: every size and offset is checked against the bytes at hand
// before anything is read, so a malformed sheet is refused, never overrun.
#pragma once

#include <cstdint>
#include <span>

#include "video/video.h"

enum class BmpStatus : int32_t {
    Ok = 0,
    TooShort,       // not even the headers fit
    BadMagic,       // no "BM"
    BadHeaderSize,  // info header is not 40, 108 or 124 bytes
    BadDimensions,  // zero, negative width, or beyond 640 x 480
    BadPlanes,
    BadBitCount,     // not 1, 4, 8, 24 or 32
    Compressed,      // RLE, JPEG, PNG, or bit fields where they do not apply
    BadMasks,        // 32-bit bit fields that are empty, gappy or overlapping
    BadColorTable,   // colour table too long or not inside the file
    BadPixelOffset,  // pixel data overlaps the headers
    Truncated,       // pixel rows run past the end of the data
};

// What is wrong with a refused file, for the player's failure report.
const char* BmpStatusText(BmpStatus status);

// A validated view of a BMP held in memory; pointers alias the parsed bytes.
struct BmpImage {
    int32_t width;
    int32_t height;  // rows, always positive
    bool topDown;
    uint16_t bitCount;
    uint32_t headerSize;
    uint32_t compression;
    uint32_t tableEntries;      // colour table entries (bit count <= 8), else 0
    const uint8_t* colorTable;  // blue, green, red, reserved per entry
    const uint8_t* pixels;      // first stored row
    uint32_t stride;            // bytes per stored row
    uint32_t masks[3];          // red, green, blue of a 32-bit image
};

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
// The largest BMP file read from disk: a 640 x 480 32-bit sheet with room
// for big headers and a colour table.
constexpr uint32_t kMaxBmpFileSize = 2u << 20;

// Checks a whole BMP file (file header first) and describes it.
BmpStatus ParseBmp(std::span<const uint8_t> file, BmpImage& out);

// Writes the image's pixels as palette indexes, top row first, into dest
// (pitch bytes per row, at least width x height). 1/4/8-bit pixels keep
// their index; deeper pixels take the nearest entry of palette.
void DecodeBmpIndexed(const BmpImage& image, const PaletteEntry (&palette)[256], uint8_t* dest,
                      int32_t pitch);

// Index of the palette entry nearest to the colour (squared distance;
// the lowest index wins a tie).
uint8_t NearestPaletteIndex(const PaletteEntry (&palette)[256], uint8_t red, uint8_t green,
                            uint8_t blue);

// The default 3-3-2 colour ramp.
void FillColorRamp(PaletteEntry (&palette)[256]);
// The resource rule over a bitmap resource held as a whole BMP file: the
// entries its colour table gives replace the ramp's.
void ApplyResourcePalette(std::span<const uint8_t> resource, PaletteEntry (&palette)[256]);
// The file rule over the first bytes of a bitmap file (14 + 40 + 1024 are
// used; a shorter file leaves the rest as it was).
void ApplyFilePalette(std::span<const uint8_t> fileStart, PaletteEntry (&palette)[256]);
// The ramp, then the resource's colour table when there is a resource
// (a whole BMP file), else the named file's when a name is given.
void BuildBitmapPalette(std::span<const uint8_t> resource, const char* fileName,
                        PaletteEntry (&palette)[256]);
// BuildBitmapPalette with the program's resource of that name (only
// "GAMEBMP" is one) and the file of that name. Always true: there is no
// palette object that could fail to be made.
bool CreateBitmapPalette(const char* name, PaletteEntry (&palette)[256]);

// CreateVideoSurfaces and ReloadSheet with the sheet taken from the given
// resource bytes, else from the named file.
bool CreateVideoSurfacesFrom(std::span<const uint8_t> resource, const char* fileName);
bool ReloadSheetFrom(std::span<const uint8_t> resource, const char* fileName);
