// The sprite sheet as the program meets it: any bytes as the bitmap
// resource. The parser must refuse or describe them without reading past
// them, and the display start-up must agree with the parser.
#include <cstring>
#include <vector>

#include "headless/system_headless.h"
#include "tests/fuzz/fuzz_support.h"
#include "video/bitmap.h"
#include "video/video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetSystemEcho(false);
    // Every input adds its reports: kept, they would grow until libFuzzer
    // stops for want of memory.
    ClearSystemRecords();
    const std::span<const uint8_t> bytes(data, size);
    const uint8_t* end = data + size;

    BmpImage image;
    const BmpStatus status = ParseBmp(bytes, image);
    PaletteEntry palette[256];
    FillColorRamp(palette);
    ApplyResourcePalette(bytes, palette);

    std::vector<uint8_t> decoded;
    if (status == BmpStatus::Ok) {
        FUZZ_CHECK(image.width >= 1 && image.width <= kScreenW);
        FUZZ_CHECK(image.height >= 1 && image.height <= kScreenH);
        FUZZ_CHECK(image.pixels >= data + 14 + image.headerSize);
        FUZZ_CHECK(uint64_t(image.stride) * uint32_t(image.height) <= uint64_t(end - image.pixels));
        if (image.colorTable) {
            FUZZ_CHECK(image.colorTable >= data + 14 + image.headerSize);
            FUZZ_CHECK(image.colorTable + 4ull * image.tableEntries <= image.pixels);
        }
        // Exactly width x height, so a write past the picture is caught.
        decoded.resize(size_t(image.width) * size_t(image.height));
        DecodeBmpIndexed(image, palette, decoded.data(), image.width);
        if (image.bitCount <= 8)
            for (uint8_t v : decoded) FUZZ_CHECK(v < (1u << image.bitCount));
    }

    // Start-up with these bytes as the resource: the same palette rule, the
    // same pixels, and the top-left pixel as the colour key.
    const bool up = CreateVideoSurfacesFrom(bytes, nullptr);
    FUZZ_CHECK(up == (status == BmpStatus::Ok));
    FUZZ_CHECK(g_bBackBufferReady);
    FUZZ_CHECK(g_bSheetReady == up);
    FUZZ_CHECK(std::memcmp(g_palette, palette, sizeof palette) == 0);
    if (up) {
        for (int32_t y = 0; y < image.height; ++y)
            FUZZ_CHECK(std::memcmp(g_sheet + y * kScreenW, decoded.data() + y * image.width,
                                   size_t(image.width)) == 0);
        FUZZ_CHECK(g_colorKey == g_sheet[0]);
        // A surface restore reads the same bytes again.
        FUZZ_CHECK(ReloadSheetFrom(bytes, nullptr));
        // Drawing from the loaded sheet stays inside both pictures.
        DefineSprite(1, 0, 0, 80, 60, 0, 0);
        DrawSprite(1, 600, 440);
        DrawSprite(1, -40, -30);
    }
    ReleaseVideoSurfaces();
    return 0;
}
