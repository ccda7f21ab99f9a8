/*
 * Owns the memory behind the picture: back buffer, sprite sheet, palette and colour key, with
 * flags saying which of them may be used. The sheet comes from the embedded bitmap or else from a
 * file, and both creation and reloading decode it through the same two helpers. Creation must
 * succeed before a reload can. All storage is static, so releasing only clears the flags.
 */
#include <cstring>

#include "platform/storage.h"
#include "platform/system.h"
#include "resources/resources.h"
#include "video/bitmap.h"
#include "video/video.h"

alignas(64) uint8_t g_backBuffer[kScreenW * kScreenH];
alignas(64) uint8_t g_sheet[kScreenW * kScreenH];
PaletteEntry g_palette[256];
uint8_t g_colorKey;
bool g_bBackBufferReady;
bool g_bSheetReady;
int32_t g_sheetWidth;
int32_t g_sheetHeight;

namespace {

constexpr const char* kSheetName = "GAMEBMP";

// Holds a sheet read from disk; fixed so that a mode switch allocates nothing.
uint8_t g_fileBytes[kMaxBmpFileSize];

// The embedded bitmap when it is a valid one, else the file.
bool FindSheet(std::span<const uint8_t> resource, const char* fileName, BmpImage& image) {
    // An embedded bitmap that fails to parse is passed over without a report; only a failure of
    // the file is reported.
    if (!resource.empty() && ParseBmp(resource, image) == BmpStatus::Ok) return true;
    if (!fileName) return false;
    constexpr const char* kWhat = GameText("cannot read the sprite sheet");
    const FileRead r = ReadAssetFile(fileName, g_fileBytes, kMaxBmpFileSize, kMaxBmpFileSize);
    if (r.error != FileError::None) {
        char why[128];
        ReportFailure(kWhat, fileName, FileErrorReason(r, why, sizeof why));
        return false;
    }
    const BmpStatus status = ParseBmp(std::span<const uint8_t>(g_fileBytes, r.size), image);
    if (status == BmpStatus::Ok) return true;
    ReportFailure(kWhat, fileName, BmpStatusText(status));
    return false;
}

void CopySheet(const BmpImage& image) {
    ++g_pictureVersion;  // the palette is read anew
    // A sheet smaller than the buffer would otherwise leave pixels of the previous one around it.
    std::memset(g_sheet, 0, sizeof g_sheet);
    DecodeBmpIndexed(image, g_palette, g_sheet, kScreenW);
    g_sheetWidth = image.width;
    g_sheetHeight = image.height;
    // The transparent colour is whatever the top-left pixel holds.
    g_colorKey = g_sheet[0];
}

}  // namespace

bool CreateVideoSurfacesFrom(std::span<const uint8_t> resource, const char* fileName) {
    ++g_pictureVersion;
    std::memset(g_backBuffer, 0, sizeof g_backBuffer);
    g_bBackBufferReady = true;
    // Cleared until the sheet is decoded, so a failure below leaves a usable back buffer but no
    // sheet to draw from.
    g_bSheetReady = false;
    BuildBitmapPalette(resource, fileName, g_palette);
    BmpImage image;
    if (!FindSheet(resource, fileName, image)) return false;
    CopySheet(image);
    g_bSheetReady = true;
    g_clipRect = ClipRect{0, 0, kScreenW, kScreenH};
    return true;
}

bool ReloadSheetFrom(std::span<const uint8_t> resource, const char* fileName) {
    BmpImage image;
    // Looked for before anything is changed, so on failure the old sheet, palette and key remain.
    if (!FindSheet(resource, fileName, image)) {
        DebugOutput("handle is null\n");
        return false;
    }
    if (!g_bSheetReady) {
        DebugOutput("ddcopybitmap failed\n");
        return false;
    }
    CopySheet(image);
    return true;
}

bool CreateVideoSurfaces() { return CreateVideoSurfacesFrom(SheetResource(), kSheetName); }

bool ReloadSheet() { return ReloadSheetFrom(SheetResource(), kSheetName); }

void ReleaseVideoSurfaces() {
    g_bBackBufferReady = false;
    g_bSheetReady = false;
}
