// The back buffer through the palette into 32-bit screen pixels, in every
// form this build has, against the one-pixel-at-a-time definition.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "headless/display_headless.h"
#include "platform/display.h"
#include "video/present.h"
#include "video/video.h"

namespace {

uint32_t Expected(const PaletteEntry& p) {
    return uint32_t{p.red} << 16 | uint32_t{p.green} << 8 | p.blue;
}

TEST(Present, PixelsAre0x00RRGGBBWordsOfThePaletteEntry) {
    PaletteEntry palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), uint8_t(0xA5)};
    std::vector<uint8_t> src(256);
    for (int i = 0; i < 256; ++i) src[i] = uint8_t(i);
    std::vector<uint32_t> out(256);
    IndexedToRgb32(src.data(), 256, 256, 1, palette, reinterpret_cast<uint8_t*>(out.data()), 1024);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(out[i], Expected(palette[i])) << "index " << i;
}

// Every form this processor runs, at every whole factor the display uses
// and one past them, against the one-pixel-at-a-time definition.
TEST(Present, EveryFormAndFactorAgreesForAnyWidthPitchAndStride) {
    std::mt19937 rng(5);
    PaletteEntry palette[256];
    for (auto& p : palette)
        p = PaletteEntry{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    for (int f = 0; f < kConvertForms; ++f) {
        const ConvertForm form = static_cast<ConvertForm>(f);
        if (!ConvertFormUsable(form)) continue;
        for (int factor : {1, 2, 3, 4, 5}) {
            for (int w = 0; w <= 1100; w += w < 140 ? 1 : 53) {
                const int h = 1 + int(rng() % 3);
                const int pitch = w + int(rng() % 9);
                const int stride = 4 * w * factor + 4 * int(rng() % 5);
                std::vector<uint8_t> src(size_t(h * pitch + 1));
                for (auto& p : src) p = uint8_t(rng());
                const size_t bytes = size_t(h * factor * stride + 16);
                std::vector<uint8_t> want(bytes, 0xEE), got(bytes, 0xEE);
                for (int y = 0; y < h * factor; ++y)
                    for (int x = 0; x < w * factor; ++x) {
                        const uint32_t v = Expected(palette[src[y / factor * pitch + x / factor]]);
                        std::memcpy(&want[size_t(y * stride + 4 * x)], &v, 4);
                    }
                IndexedToRgb32Scaled(form, src.data(), pitch, w, h, palette, factor, got.data(),
                                     stride);
                ASSERT_EQ(got, want)
                    << ConvertFormName(form) << ": w " << w << " h " << h << " factor " << factor;
            }
        }
    }
}

// Converting only what changed since the shown picture leaves the target
// exactly as a whole conversion of the new picture would, and the shown
// picture equal to the new one.
TEST(Present, ConvertingTheChangesGivesTheWholeConversion) {
    std::mt19937 rng(9);
    PaletteEntry palette[256];
    for (auto& p : palette)
        p = PaletteEntry{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    const int w = 300, h = 7, pitch = 304;
    for (int f = 0; f < kConvertForms; ++f) {
        const ConvertForm form = static_cast<ConvertForm>(f);
        if (!ConvertFormUsable(form)) continue;
        for (int factor : {1, 3}) {
            const int stride = 4 * w * factor + 8;
            std::vector<uint8_t> before(size_t(pitch * h));
            for (auto& p : before) p = uint8_t(rng());
            std::vector<uint8_t> after = before;
            // A lone pixel, a run across a block edge, a whole row, the last pixel.
            after[5] ^= 1;
            for (int x = 60; x < 70; ++x) after[size_t(2 * pitch + x)] = uint8_t(rng());
            for (int x = 0; x < w; ++x) after[size_t(4 * pitch + x)] ^= 0x80;
            after[size_t((h - 1) * pitch + w - 1)] ^= 0x11;
            std::vector<uint8_t> got(size_t(h * factor * stride), 0xEE), want = got;
            IndexedToRgb32Scaled(form, before.data(), pitch, w, h, palette, factor, got.data(),
                                 stride);
            std::vector<uint8_t> shown = before;
            IndexedToRgb32Changes(form, after.data(), shown.data(), pitch, w, h, palette, factor,
                                  got.data(), stride);
            IndexedToRgb32Scaled(form, after.data(), pitch, w, h, palette, factor, want.data(),
                                 stride);
            EXPECT_EQ(got, want) << ConvertFormName(form) << " factor " << factor;
            for (int y = 0; y < h; ++y)
                EXPECT_EQ(
                    0, std::memcmp(&shown[size_t(y * pitch)], &after[size_t(y * pitch)], size_t(w)))
                    << ConvertFormName(form) << " row " << y;
        }
    }
}

// The picture is shown at the largest whole factor of device pixels that
// fits, centred on whole device pixels, and never below 1x.
TEST(Present, PlacePictureTakesTheLargestWholeFactorCentred) {
    struct Case {
        int width, height, deviceScale;
        PicturePlacement want;
    };
    const Case cases[] = {
        {640, 480, 1, {0, 0, 1}},
        {700, 500, 1, {30, 10, 1}},
        {1920, 1080, 1, {320, 60, 2}},
        {1920, 1440, 1, {0, 0, 3}},
        {640, 480, 2, {0, 0, 1}},
        {1000, 700, 2, {180, 110, 1}},
        {641, 480, 3, {0.3333333333333333, 0, 1}},
        {100, 100, 1, {-270, -190, 1}},
    };
    for (const Case& c : cases) {
        const PicturePlacement p = PlacePicture(c.width, c.height, c.deviceScale);
        EXPECT_DOUBLE_EQ(p.x, c.want.x) << c.width << "x" << c.height << " @" << c.deviceScale;
        EXPECT_DOUBLE_EQ(p.y, c.want.y) << c.width << "x" << c.height << " @" << c.deviceScale;
        EXPECT_DOUBLE_EQ(p.scale, c.want.scale)
            << c.width << "x" << c.height << " @" << c.deviceScale;
    }
}

// The display converts the back buffer again only when the picture
// version says that pixels or the palette may have changed.
TEST(Present, ThePictureVersionMovesWithEveryChangeAndOnlyThen) {
    const SpriteEntry saved = g_sprites[5];
    const ClipRect clip = g_clipRect;
    ASSERT_TRUE(InitVideo());
    SetClipRect(0, 0, kScreenW, kScreenH);
    DefineSprite(5, 0, 0, 4, 4, 0, 0);
    struct Step {
        const char* what;
        void (*run)();
        bool changes;
    };
    const Step steps[] = {
        {"a sprite on the screen", [] { DrawSprite(5, 100, 100); }, true},
        {"a sprite wholly off the screen", [] { DrawSprite(5, 700, 100); }, false},
        {"a sprite clipped away",
         [] {
             SetClipRect(0, 0, 50, 50);
             DrawSprite(5, 100, 100);
         },
         false},
        {"the colour-0 clear", [] { ClearBackBuffer(); }, true},
        {"an undefined sprite id", [] { DrawSprite(1000, 10, 10); }, false},
        {"the sheet read again (and its palette)", [] { ReloadSheet(); }, true},
        {"the surfaces built again", [] { InitVideo(); }, true},
    };
    for (const Step& s : steps) {
        const uint64_t before = g_pictureVersion;
        s.run();
        EXPECT_EQ(g_pictureVersion != before, s.changes) << s.what;
    }
    g_sprites[5] = saved;
    g_clipRect = clip;
}

}  // namespace
