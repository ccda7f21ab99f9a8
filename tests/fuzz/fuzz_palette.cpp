// The sheet as a loose file "GAMEBMP" in the working directory, the way the
// program falls back to it: the palette reader's three reads, and the whole
// start-up from the file. Whatever the file holds, the reads stay inside
// their buffers and agree with the same bytes handed over in memory.
#include <algorithm>
#include <cstring>

#include "headless/system_headless.h"
#include "tests/fuzz/fuzz_support.h"
#include "video/bitmap.h"
#include "video/video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetSystemEcho(false);
    // Every input adds its reports: kept, they would grow until libFuzzer
    // stops for want of memory.
    ClearSystemRecords();
    EnterScratchDirectory("palette");
    const std::span<const uint8_t> bytes(data, size);

    // The file rule over the bytes in memory, on top of the ramp.
    PaletteEntry expected[256];
    FillColorRamp(expected);
    ApplyFilePalette(bytes.first(std::min<size_t>(size, 14 + 40 + 1024)), expected);
    // A file that ends early leaves the later entries on the ramp.
    PaletteEntry ramp[256];
    FillColorRamp(ramp);
    if (size < 14 + 40 + 1024) {
        const size_t reached = size > 54 ? (size - 54) / 4 : 0;
        for (size_t i = reached + 1; i < 256; ++i)
            FUZZ_CHECK(std::memcmp(&expected[i], &ramp[i], sizeof ramp[i]) == 0);
    }

    WriteFileOrDie("GAMEBMP", bytes);
    PaletteEntry fromFile[256];
    BuildBitmapPalette({}, "GAMEBMP", fromFile);
    FUZZ_CHECK(std::memcmp(fromFile, expected, sizeof expected) == 0);

    // A name that is not there keeps the ramp.
    PaletteEntry missing[256];
    BuildBitmapPalette({}, "no such file", missing);
    FUZZ_CHECK(std::memcmp(missing, ramp, sizeof ramp) == 0);

    // The display start-up from the file: the file's palette, and a sheet
    // exactly when the parser takes the bytes.
    BmpImage image;
    const bool parses = size <= kMaxBmpFileSize && ParseBmp(bytes, image) == BmpStatus::Ok;
    const bool up = CreateVideoSurfacesFrom({}, "GAMEBMP");
    FUZZ_CHECK(up == parses);
    FUZZ_CHECK(std::memcmp(g_palette, expected, sizeof expected) == 0);
    if (up) {
        FUZZ_CHECK(ReloadSheetFrom({}, "GAMEBMP"));
        FUZZ_CHECK(g_colorKey == g_sheet[0]);
    }
    // The file gone: a restore keeps what the surface holds.
    std::remove("GAMEBMP");
    FUZZ_CHECK(!ReloadSheetFrom({}, "GAMEBMP"));
    ReleaseVideoSurfaces();
    return 0;
}
