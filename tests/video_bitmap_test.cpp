// Reading the sheet: the BMP parser against hand-made good and broken
// files, pixel decoding, the palette rules and the surfaces built from them.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless/system_headless.h"
#include "resources/resources.h"
#include "test_support.h"
#include "video/bitmap.h"
#include "video/video.h"
#include "video_support.h"

#include <unistd.h>

namespace {

// Builds BMP files in memory, damages some of them, and checks what the parser, the pixel decoder,
// the two palette rules and the sheet surfaces make of them. MakeBmp turns a BmpSpec into bytes,
// and Parse and Decode hand those to the code under test. Expected pixels and colours mostly come
// from the functions in the spec that wrote the file. The sheet tests work on global video state
// and hold a SavedVideo meanwhile; the fixtures clear the recorded debug lines and reports first,
// because tests compare those lists whole.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// What to write. Pixels come from index(x, y) for 1/4/8 bits and from
// colour(x, y) for 24/32 bits; rows are stored bottom-up unless topDown.
struct BmpSpec {
    // At the default 8 bits, five pixels leave three padding bytes in a row, so the simplest file
    // already tests the stride.
    int32_t width = 5;
    int32_t height = 3;
    bool topDown = false;
    uint16_t bitCount = 8;
    // 40 is the plain info header; 108 and 124 are the longer ones, which have room for the masks
    // inside.
    uint32_t headerSize = 40;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    // Red, green and blue. They place the channels of 32-bit pixels in either case, but are
    // written into the file just with kBiBitfields.
    uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    uint8_t reserved = 0;  // the table's fourth byte
    // Different for each pixel of the default 5 x 3 image: the rows start at 0, 7 and 14 and run
    // five long, so a swapped row or a shifted pixel shows.
    std::function<uint8_t(int, int)> index = [](int x, int y) { return uint8_t(x + 7 * y); };
    std::function<Rgb(int, int)> colour = [](int x, int y) {
        return Rgb{uint8_t(40 * x), uint8_t(60 * y), uint8_t(255 - 30 * x)};
    };
    // Table entry i, a colour no ramp entry has.
    static Rgb TableColour(int i) { return Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3 + 1)}; }
};

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// Lays out a 14-byte file header, the info header, masks if they follow it, the colour table and
// the rows, with offsets and sizes that agree. Broken files are made by editing the result.
std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
    // A 40-byte header has its masks behind it, which pushes the table 12 bytes back; a longer
    // header holds them inside. Both put them at byte 54.
    const bool fieldsAfter = s.compression == kBiBitfields && s.headerSize == 40;
    const uint32_t entries = s.bitCount <= 8 ? (s.colorsUsed ? s.colorsUsed : 1u << s.bitCount) : 0;
    const size_t tableAt = 14 + s.headerSize + (fieldsAfter ? 12 : 0);
    const size_t pixelAt = tableAt + 4 * entries;
    const int32_t w = s.width, h = s.height;
    // Rows are rounded up to whole 32-bit words: 5 pixels at 8 bits are 40 bits, two words, so 8
    // bytes.
    const size_t stride = ((size_t(w) * s.bitCount + 31) / 32) * 4;
    // The zero fill supplies the row padding and the header fields not set below, and the |= for 1
    // and 4 bits builds on it.
    std::vector<uint8_t> v(pixelAt + stride * h);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, uint32_t(v.size()));
    Put32(v, 10, uint32_t(pixelAt));
    Put32(v, 14, s.headerSize);
    Put32(v, 18, uint32_t(w));
    // A negative height is how the format marks rows stored from the top.
    Put32(v, 22, uint32_t(s.topDown ? -h : h));
    Put16(v, 26, 1);
    Put16(v, 28, s.bitCount);
    Put32(v, 30, s.compression);
    Put32(v, 34, uint32_t(stride * h));
    Put32(v, 46, s.colorsUsed);
    if (s.compression == kBiBitfields)
        for (int i = 0; i < 3; ++i) Put32(v, 54 + 4 * i, s.masks[i]);  // after or inside the header
    for (uint32_t i = 0; i < entries; ++i) {
        const Rgb c = BmpSpec::TableColour(int(i));
        v[tableAt + 4 * i] = c.b;
        v[tableAt + 4 * i + 1] = c.g;
        v[tableAt + 4 * i + 2] = c.r;
        v[tableAt + 4 * i + 3] = s.reserved;
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = v.data() + pixelAt + stride * (s.topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            switch (s.bitCount) {
                // The leftmost pixel takes the highest bit: x = 10 is bit 5 of byte 1.
                case 1: row[x / 8] |= uint8_t((s.index(x, y) & 1) << (7 - x % 8)); break;
                case 4: row[x / 2] |= uint8_t((s.index(x, y) & 15) << (x % 2 ? 0 : 4)); break;
                case 8: row[x] = s.index(x, y); break;
                case 24: {
                    const Rgb c = s.colour(x, y);
                    row[3 * x] = c.b;
                    row[3 * x + 1] = c.g;
                    row[3 * x + 2] = c.r;
                    break;
                }
                case 32: {
                    // Place each channel under its mask (the masks here are byte wide).
                    const Rgb c = s.colour(x, y);
                    uint32_t p = 0;
                    const uint8_t ch[3] = {c.r, c.g, c.b};
                    for (int i = 0; i < 3; ++i) {
                        // The search stops at the mask's lowest set bit, so a mask in the spec
                        // must not be zero; the empty mask among the broken files is patched in
                        // afterwards.
                        int shift = 0;
                        while (!((s.masks[i] >> shift) & 1)) ++shift;
                        p |= uint32_t(ch[i]) << shift;
                    }
                    for (int i = 0; i < 4; ++i) row[4 * x + i] = uint8_t(p >> (8 * i));
                    break;
                }
            }
        }
    }
    return v;
}

// Lets a table row name just the fields in which it differs from the default spec.
BmpSpec With(std::function<void(BmpSpec&)> edit) {
    BmpSpec s;
    edit(s);
    return s;
}

BmpStatus Parse(const std::vector<uint8_t>& bytes, BmpImage* out = nullptr) {
    // An exact-sized copy, so that a read past the data is a sanitizer fault.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    BmpImage image;
    const BmpStatus st = ParseBmp(std::span<const uint8_t>(exact.get(), bytes.size()), image);
    if (st == BmpStatus::Ok) {
        // Decoding a parsed image must stay inside it too.
        static PaletteEntry ramp[256];
        FillColorRamp(ramp);
        static uint8_t sink[kScreenW * kScreenH];
        DecodeBmpIndexed(image, ramp, sink, kScreenW);
        // exact is freed on return; the one caller that passes out reads just the sizes and
        // topDown.
        if (out) *out = image;
    }
    return st;
}

// Expects a valid file and returns its pixels packed without padding, pixel (x, y) at y * width +
// x. The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& bytes, const PaletteEntry (&palette)[256],
                            int* w = nullptr, int* h = nullptr) {
    BmpImage image;
    EXPECT_EQ(ParseBmp(bytes, image), BmpStatus::Ok);
    std::vector<uint8_t> out(size_t(image.width) * image.height);
    DecodeBmpIndexed(image, palette, out.data(), image.width);
    if (w) *w = image.width;
    if (h) *h = image.height;
    return out;
}

// Every file here ends right after its last row, so there are no spare bytes and a cut anywhere
// has to be noticed.
TEST(BmpParser, AcceptsEveryKindItReads) {
    const struct {
        const char* name;
        BmpSpec spec;
    } good[] = {
        {"8-bit bottom-up", BmpSpec{}},
        {"8-bit top-down", With([](BmpSpec& s) { s.topDown = true; })},
        {"8-bit, 16 colours used", With([](BmpSpec& s) { s.colorsUsed = 16; })},
        {"1-bit", With([](BmpSpec& s) {
             s.bitCount = 1;
             s.width = 13;
         })},
        {"4-bit", With([](BmpSpec& s) {
             s.bitCount = 4;
             s.width = 7;
         })},
        {"24-bit", With([](BmpSpec& s) { s.bitCount = 24; })},
        {"32-bit", With([](BmpSpec& s) { s.bitCount = 32; })},
        {"32-bit bit fields after a 40-byte header", With([](BmpSpec& s) {
             s.bitCount = 32;
             s.compression = kBiBitfields;
         })},
        {"32-bit bit fields in a 124-byte header", With([](BmpSpec& s) {
             s.bitCount = 32;
             s.compression = kBiBitfields;
             s.headerSize = 124;
         })},
        {"8-bit 108-byte header", With([](BmpSpec& s) { s.headerSize = 108; })},
        {"8-bit 124-byte header, top-down", With([](BmpSpec& s) {
             s.headerSize = 124;
             s.topDown = true;
         })},
        {"1 x 1", With([](BmpSpec& s) {
             s.width = 1;
             s.height = 1;
         })},
        {"640 x 480", With([](BmpSpec& s) {
             s.width = 640;
             s.height = 480;
         })},
        {"640 x 480 top-down", With([](BmpSpec& s) {
             s.width = 640;
             s.height = 480;
             s.topDown = true;
         })},
    };
    for (const auto& g : good) {
        SCOPED_TRACE(g.name);
        const std::vector<uint8_t> bytes = MakeBmp(g.spec);
        BmpImage image;
        ASSERT_EQ(Parse(bytes, &image), BmpStatus::Ok);
        EXPECT_EQ(image.width, g.spec.width);
        EXPECT_EQ(image.height, g.spec.height);
        EXPECT_EQ(image.topDown, g.spec.topDown);
        // Every shorter prefix is refused.
        for (size_t n = 0; n < bytes.size(); n += 1 + bytes.size() / 300)
            ASSERT_NE(Parse(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n)), BmpStatus::Ok)
                << "prefix of " << n << " bytes";
        // The stepped cuts can miss the length one short: the 1102 bytes of the first case go in
        // steps of 4, ending at 1100.
        EXPECT_NE(Parse(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)), BmpStatus::Ok);
    }
}

// Starts from a freshly built file for each case and applies one edit, so the status wanted
// belongs to that edit. Comparing the exact status also fixes which check speaks when several
// could.
TEST(BmpParser, RefusesBrokenFiles) {
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    // Returns the edit instead of making it; offset and value are captured by copy because the
    // edit runs after this call has ended.
    const auto at32 = [](size_t at, uint32_t x) -> Edit {
        return [=](std::vector<uint8_t>& v) { Put32(v, at, x); };
    };
    const auto at16 = [](size_t at, uint32_t x) -> Edit {
        return [=](std::vector<uint8_t>& v) { Put16(v, at, x); };
    };
    const BmpSpec fields = With([](BmpSpec& s) {
        s.bitCount = 32;
        s.compression = kBiBitfields;
    });
    // The edited offsets are header fields: 10 pixel offset, 14 header size, 18 width, 22 height,
    // 26 planes, 28 bits per pixel, 30 compression, 46 colours used, and 54 and 58 the red and
    // green masks. The default file has 3 rows of 8 bytes, so widths up to 8 would still fit,
    // while width 9 needs 12 bytes a row and height 4 needs 32 bytes in all, both past the end.
    const struct {
        const char* name;
        BmpSpec spec;
        Edit edit;
        BmpStatus want;
    } broken[] = {
        {"empty", {}, [](std::vector<uint8_t>& v) { v.clear(); }, BmpStatus::TooShort},
        {"file header only",
         {},
         [](std::vector<uint8_t>& v) { v.resize(14); },
         BmpStatus::TooShort},
        {"info header cut", {}, [](std::vector<uint8_t>& v) { v.resize(30); }, BmpStatus::TooShort},
        {"no BM", {}, [](std::vector<uint8_t>& v) { v[1] = 'A'; }, BmpStatus::BadMagic},
        {"core header (12)", {}, at32(14, 12), BmpStatus::BadHeaderSize},
        {"header size 64", {}, at32(14, 64), BmpStatus::BadHeaderSize},
        {"header size 0", {}, at32(14, 0), BmpStatus::BadHeaderSize},
        {"header size ~0", {}, at32(14, 0xFFFFFFFFu), BmpStatus::BadHeaderSize},
        {"124-byte header in a short file",
         {},
         [](std::vector<uint8_t>& v) {
             Put32(v, 14, 124);
             v.resize(100);
         },
         BmpStatus::TooShort},
        {"width 0", {}, at32(18, 0), BmpStatus::BadDimensions},
        {"width negative", {}, at32(18, uint32_t(-5)), BmpStatus::BadDimensions},
        {"width 641", {}, at32(18, 641), BmpStatus::BadDimensions},
        {"height 0", {}, at32(22, 0), BmpStatus::BadDimensions},
        {"height 481", {}, at32(22, 481), BmpStatus::BadDimensions},
        {"height -481", {}, at32(22, uint32_t(-481)), BmpStatus::BadDimensions},
        {"height INT_MIN", {}, at32(22, uint32_t(INT_MIN)), BmpStatus::BadDimensions},
        {"width huge", {}, at32(18, 0x7FFFFFFFu), BmpStatus::BadDimensions},
        {"two planes", {}, at16(26, 2), BmpStatus::BadPlanes},
        {"16 bits", {}, at16(28, 16), BmpStatus::BadBitCount},
        {"2 bits", {}, at16(28, 2), BmpStatus::BadBitCount},
        {"0 bits", {}, at16(28, 0), BmpStatus::BadBitCount},
        {"RLE8", {}, at32(30, 1), BmpStatus::Compressed},
        {"RLE4", With([](BmpSpec& s) { s.bitCount = 4; }), at32(30, 2), BmpStatus::Compressed},
        {"JPEG", {}, at32(30, 4), BmpStatus::Compressed},
        {"PNG", {}, at32(30, 5), BmpStatus::Compressed},
        {"bit fields on 8 bits", {}, at32(30, 3), BmpStatus::Compressed},
        {"bit fields on 24 bits", With([](BmpSpec& s) { s.bitCount = 24; }), at32(30, 3),
         BmpStatus::Compressed},
        {"empty mask", fields, at32(54, 0), BmpStatus::BadMasks},
        {"mask with a gap", fields, at32(54, 0x00F0F000u), BmpStatus::BadMasks},
        {"overlapping masks", fields, at32(58, 0x00FFFF00u), BmpStatus::BadMasks},
        {"257 colours", {}, at32(46, 257), BmpStatus::BadColorTable},
        {"~0 colours", {}, at32(46, 0xFFFFFFFFu), BmpStatus::BadColorTable},
        {"table past the end", With([](BmpSpec& s) {
             s.width = 2;
             s.height = 1;
         }),
         [](std::vector<uint8_t>& v) { v.resize(14 + 40 + 600); }, BmpStatus::BadColorTable},
        {"pixels inside the table", {}, at32(10, 14 + 40 + 1000), BmpStatus::BadPixelOffset},
        {"pixels inside the header", {}, at32(10, 20), BmpStatus::BadPixelOffset},
        {"pixels past the end", {}, at32(10, 0xFFFFFFF0u), BmpStatus::Truncated},
        {"last row cut", {}, [](std::vector<uint8_t>& v) { v.pop_back(); }, BmpStatus::Truncated},
        {"height grown", {}, at32(22, 4), BmpStatus::Truncated},
        {"width grown past the padding", {}, at32(18, 9), BmpStatus::Truncated},
        {"top-down and cut", With([](BmpSpec& s) { s.topDown = true; }),
         [](std::vector<uint8_t>& v) { v.erase(v.end() - 8, v.end()); }, BmpStatus::Truncated},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        std::vector<uint8_t> bytes = MakeBmp(b.spec);
        b.edit(bytes);
        EXPECT_EQ(Parse(bytes), b.want);
    }
}

// The same picture stored both ways must decode alike, row 0 first and without the three padding
// bytes of each stored row.
TEST(BmpDecode, RowsAndPixelDepths) {
    PaletteEntry ramp[256];
    FillColorRamp(ramp);
    const std::vector<uint8_t> bottomUp = Decode(MakeBmp({}), ramp);
    const std::vector<uint8_t> topDown =
        Decode(MakeBmp(With([](BmpSpec& s) { s.topDown = true; })), ramp);
    std::vector<uint8_t> want;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) want.push_back(uint8_t(x + 7 * y));
    EXPECT_EQ(bottomUp, want);
    EXPECT_EQ(topDown, want);

    for (uint16_t bits : {1, 4}) {
        SCOPED_TRACE(bits);
        // Odd widths put the last pixel in a partly used byte before the padding.
        const BmpSpec s = With([&](BmpSpec& s) {
            s.bitCount = bits;
            s.width = 11;
            // Keeps the values inside the bit depth, so that MakeBmp stores them unchanged and the
            // result can be compared with index itself.
            s.index = [bits](int x, int y) { return uint8_t((x * 3 + y) % (1 << bits)); };
        });
        int w, h;
        const std::vector<uint8_t> got = Decode(MakeBmp(s), ramp, &w, &h);
        ASSERT_EQ(w, 11);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) EXPECT_EQ(got[y * w + x], s.index(x, y)) << x << "," << y;
    }
}

TEST(BmpDecode, DeepPixelsTakeTheNearestPaletteEntry) {
    PaletteEntry ramp[256];
    FillColorRamp(ramp);
    // Pure ramp colours and near misses.
    const Rgb colours[5] = {{255, 0, 0}, {36, 36, 85}, {40, 30, 90}, {0, 255, 0}, {250, 250, 250}};
    // {40, 30, 90} is off entry 37, {36, 36, 85}, by 4, 6 and 5, and still goes there; {250, 250,
    // 250} goes to white at 255.
    const uint8_t want[5] = {224, 37, 37, 28, 255};
    const auto colour = [&](int x, int) { return colours[x]; };
    for (uint16_t bits : {24, 32}) {
        for (uint32_t compression : {kBiRgb, kBiBitfields}) {
            // The parser refuses bit fields at 24 bits.
            if (bits == 24 && compression == kBiBitfields) continue;
            SCOPED_TRACE(testing::Message() << bits << " bits, compression " << compression);
            const BmpSpec s = With([&](BmpSpec& s) {
                s.bitCount = bits;
                s.compression = compression;
                s.width = 5;
                s.height = 1;
                s.colour = colour;
                // Bit fields in an unusual order must still be read as red, green, blue.
                if (compression == kBiBitfields) {
                    // The stored bytes become red, blue, an unused one and green, so reading them
                    // at the usual places would give wrong colours.
                    s.masks[0] = 0x000000FFu;
                    s.masks[1] = 0xFF000000u;
                    s.masks[2] = 0x0000FF00u;
                }
            });
            const std::vector<uint8_t> got = Decode(MakeBmp(s), ramp);
            EXPECT_EQ(got, std::vector<uint8_t>(want, want + 5));
        }
    }
    // A tie goes to the lower index.
    PaletteEntry twins[256];
    // Entries 3 and 7 are both 10 away from 20 in each channel, and the rest are far off.
    for (auto& e : twins) e = {200, 200, 200, 0};
    twins[3] = {10, 10, 10, 0};
    twins[7] = {30, 30, 30, 0};
    EXPECT_EQ(NearestPaletteIndex(twins, 20, 20, 20), 3);
}

// ramp is the reference and got the result under test. got is not filled here: BuildBitmapPalette
// writes the whole table, while ApplyFilePalette changes entries in place and needs a ramp put
// there first.
class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSystemEcho(false);
        // Some tests compare the complete list of debug lines, so earlier ones must go.
        ClearSystemRecords();
        FillColorRamp(ramp);
    }
    PaletteEntry ramp[256];
    PaletteEntry got[256];
};

// The default flags of 0 make the resource tests check that the table's reserved byte is dropped.
bool Same(const PaletteEntry& e, uint8_t r, uint8_t g, uint8_t b, uint8_t flags = 0) {
    return e.red == r && e.green == g && e.blue == b && e.flags == flags;
}

TEST_F(PaletteTest, NoNameGivesTheRamp) {
    BuildBitmapPalette({}, nullptr, got);
    EXPECT_TRUE(Same(got[0], 0, 0, 0));
    EXPECT_TRUE(Same(got[37], 36, 36, 85));
    EXPECT_TRUE(Same(got[255], 255, 255, 255));
    EXPECT_TRUE(Same(got[224], 255, 0, 0));
    EXPECT_TRUE(Same(got[28], 0, 255, 0));
    EXPECT_TRUE(Same(got[3], 0, 0, 255));
    PaletteEntry viaName[256];
    EXPECT_TRUE(CreateBitmapPalette(nullptr, viaName));
    EXPECT_EQ(std::memcmp(viaName, got, sizeof got), 0);
}

TEST_F(PaletteTest, ResourceRule) {
    struct Case {
        const char* name;
        BmpSpec spec;
        std::function<void(std::vector<uint8_t>&)> edit;
        int fromTable;  // entries 0..fromTable-1 come from the table, the rest stay on the ramp
    };
    const auto none = [](std::vector<uint8_t>&) {};
    // A colour count of 1000 is held to 256. The table cut at 42 bytes has ten whole entries and
    // half of another, and the half one leaves entry 10 on the ramp.
    const Case cases[] = {
        {"256 colours, used field 0", {}, none, 256},
        {"16-colour bitmap", With([](BmpSpec& s) { s.bitCount = 4; }), none, 16},
        {"8 bits, 16 used", With([](BmpSpec& s) { s.colorsUsed = 16; }), none, 16},
        {"2-colour bitmap", With([](BmpSpec& s) { s.bitCount = 1; }), none, 2},
        {"24-bit header", With([](BmpSpec& s) { s.bitCount = 24; }), none, 0},
        {"124-byte header", With([](BmpSpec& s) { s.headerSize = 124; }), none, 256},
        {"used field past 256", {}, [](std::vector<uint8_t>& v) { Put32(v, 46, 1000); }, 256},
        {"header size below 40", {}, [](std::vector<uint8_t>& v) { Put32(v, 14, 39); }, 0},
        {"table cut after 10 entries", {}, [](std::vector<uint8_t>& v) { v.resize(54 + 42); }, 10},
        {"header size past the data",
         {},
         [](std::vector<uint8_t>& v) { Put32(v, 14, 0x7FFFFFF0u); },
         0},
        {"info header cut", {}, [](std::vector<uint8_t>& v) { v.resize(40); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = MakeBmp(With([&](BmpSpec& s) {
            s = c.spec;
            // A value that would show up in flags if the reserved byte were copied.
            s.reserved = 0x77;
        }));
        c.edit(bytes);
        // A vector made shorter keeps its old storage; a new copy leaves the cut bytes behind.
        const std::vector<uint8_t> exact(bytes);
        BuildBitmapPalette(exact, nullptr, got);
        for (int i = 0; i < 256; ++i) {
            const Rgb t = BmpSpec::TableColour(i);
            if (i < c.fromTable)
                ASSERT_TRUE(Same(got[i], t.r, t.g, t.b)) << "entry " << i;
            else
                ASSERT_TRUE(Same(got[i], ramp[i].red, ramp[i].green, ramp[i].blue))
                    << "entry " << i;
        }
    }
    // The damaged headers above pass without a debug line; the five-byte stub below, shorter than
    // the file header, does leave one.
    EXPECT_TRUE(DebugLines().empty());
    const uint8_t stub[5] = {'B', 'M', 0, 0, 0};
    BuildBitmapPalette(stub, nullptr, got);
    EXPECT_EQ(std::memcmp(got, ramp, sizeof ramp), 0);
    EXPECT_EQ(DebugLines(), std::vector<std::string>{"lock resource failed\n"});
}

// As the cases show, the file rule is cruder than the resource rule: up to 1024 bytes from byte 54
// land on the palette as they stand, and red and blue are then swapped in the entries that a
// 40-byte header accounts for.
TEST_F(PaletteTest, FileRule) {
    // Table entries swap red and blue and keep the reserved byte as flags.
    std::vector<uint8_t> bytes = MakeBmp(With([](BmpSpec& s) {
        s.bitCount = 4;
        s.reserved = 0x42;
    }));
    FillColorRamp(got);
    ApplyFilePalette(bytes, got);
    for (int i = 0; i < 16; ++i) {
        const Rgb t = BmpSpec::TableColour(i);
        ASSERT_TRUE(Same(got[i], t.r, t.g, t.b, 0x42)) << i;
    }
    // Past the 16 entries the read went on into the pixel rows (and stopped
    // at the end of the file): raw bytes, then the ramp.
    const size_t rawEnd = bytes.size() - 54;
    // At 4 bits the file is 130 bytes: 64 of table and 12 of pixel rows follow byte 54, so bytes
    // 64 to 75 are raw and the ramp goes on from 76.
    for (size_t i = 64; i < 1024; ++i) {
        const uint8_t have = reinterpret_cast<const uint8_t*>(got)[i];
        const uint8_t want = i < rawEnd ? bytes[54 + i] : reinterpret_cast<const uint8_t*>(ramp)[i];
        ASSERT_EQ(have, want) << "byte " << i;
    }

    // A header that is not exactly 40 bytes: nothing is swapped, the 1024
    // bytes after the first 40 of it are taken as they stand.
    bytes = MakeBmp(With([](BmpSpec& s) { s.headerSize = 124; }));
    FillColorRamp(got);
    ApplyFilePalette(bytes, got);
    // Those bytes are the 84 left of the 124-byte header and then the first 235 table entries.
    EXPECT_EQ(std::memcmp(got, bytes.data() + 54, 1024), 0);

    // 24 bits: no table, but the raw bytes still land in the entries.
    bytes = MakeBmp(With([](BmpSpec& s) {
        s.bitCount = 24;
        s.width = 2;
        s.height = 1;
    }));
    FillColorRamp(got);
    ApplyFilePalette(bytes, got);
    // Two 24-bit pixels are 6 bytes, padded to 8, which is two palette entries.
    EXPECT_EQ(std::memcmp(got, bytes.data() + 54, 8), 0);
    EXPECT_EQ(std::memcmp(got + 2, ramp + 2, sizeof ramp - 8), 0);

    // A table the file cuts short: entries it never reached stay on the ramp, unswapped.
    bytes = MakeBmp({});
    bytes.resize(54 + 4 * 10);
    FillColorRamp(got);
    ApplyFilePalette(bytes, got);
    // Entry 9 is the last one in the file and gets its red and blue swapped like those before it.
    EXPECT_TRUE(Same(got[9], BmpSpec::TableColour(9).r, BmpSpec::TableColour(9).g,
                     BmpSpec::TableColour(9).b));
    EXPECT_EQ(std::memcmp(got + 10, ramp + 10, sizeof ramp - 40), 0);

    // A file shorter than its headers: header bytes read as zero, the ramp stays.
    for (size_t n : {0, 10, 30, 53}) {
        FillColorRamp(got);
        ApplyFilePalette(std::span<const uint8_t>(bytes.data(), n), got);
        EXPECT_EQ(std::memcmp(got, ramp, sizeof ramp), 0) << n;
    }
}

// Files in a scratch directory that is removed afterwards.
class SheetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        SetSystemEcho(false);
        ClearSystemRecords();
        // Built here and not as a plain member, as it takes arguments and is removed in TearDown.
        // Stay leaves the working directory alone, so the tests pass full paths.
        scratch.emplace("video", ScratchDirectory::Stay);
        dir = scratch->path();
    }
    void TearDown() override { scratch.reset(); }
    SavedVideo saved;
    std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = (dir / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    std::optional<ScratchDirectory> scratch;
    std::filesystem::path dir;
};

// A 24 x 16 sheet whose top-left pixel is table entry 9 (its key).
std::vector<uint8_t> SmallSheet(uint8_t salt) {
    return MakeBmp(With([&](BmpSpec& s) {
        s.width = 24;
        s.height = 16;
        s.index = [salt](int x, int y) {
            // Entry 9 appears at the top-left alone, as the other values start at 10. The salt
            // tells two sheets apart: pixel (2, 1) is 13 with salt 0 and 14 with salt 1.
            return uint8_t(x == 0 && y == 0 ? 9 : 10 + (x + y + salt) % 200);
        };
    }));
}

TEST_F(SheetFiles, TheResourceComesFirstThenTheFile) {
    const std::vector<uint8_t> resource = SmallSheet(0), file = SmallSheet(1);
    const std::string path = Write("GAMEBMP", file);

    // A small clip rectangle beforehand shows that creating the surfaces sets it back to the
    // screen.
    SetClipRect(5, 5, 6, 6);
    ASSERT_TRUE(CreateVideoSurfacesFrom(resource, path.c_str()));
    EXPECT_TRUE(g_bBackBufferReady && g_bSheetReady);
    EXPECT_EQ(g_sheetWidth, 24);
    EXPECT_EQ(g_sheetHeight, 16);
    EXPECT_EQ(g_colorKey, 9);
    // The sheet's rows lie kScreenW apart, although this one is 24 wide. 13 is the resource's
    // pixel; the file would give 14.
    EXPECT_EQ(g_sheet[1 * kScreenW + 2], 10 + 3);
    EXPECT_TRUE(Same(g_palette[200], BmpSpec::TableColour(200).r, BmpSpec::TableColour(200).g,
                     BmpSpec::TableColour(200).b));
    EXPECT_EQ(g_clipRect.left, 0);
    EXPECT_EQ(g_clipRect.bottom, kScreenH);

    // No resource: the file, with the file's palette rule.
    ASSERT_TRUE(CreateVideoSurfacesFrom({}, path.c_str()));
    EXPECT_EQ(g_sheet[1 * kScreenW + 2], 10 + 4);

    // A malformed resource yields to the file for the pixels.
    std::vector<uint8_t> broken = resource;
    Put32(broken, 30, 1);
    ASSERT_TRUE(CreateVideoSurfacesFrom(broken, path.c_str()));
    EXPECT_EQ(g_sheet[1 * kScreenW + 2], 10 + 4);
}

TEST_F(SheetFiles, NoValidSheetFailsAndDrawsNothing) {
    const std::string missing = (dir / "GAMEBMP").string();
    const std::vector<uint8_t> junk = {'B', 'M', 1, 2, 3};
    for (bool withFile : {false, true}) {
        SCOPED_TRACE(withFile);
        // The first pass has no file; the second finds five bytes, which start with BM but end
        // inside the file header.
        if (withFile) Write("GAMEBMP", junk);
        ClearSystemRecords();
        EXPECT_FALSE(CreateVideoSurfacesFrom({}, missing.c_str()));
        EXPECT_FALSE(g_bSheetReady);
        // The player learns which file and why.
        EXPECT_EQ(FailureReports(),
                  std::vector<std::string>{
                      "cannot read the sprite sheet: " + missing + ": " +
                      (withFile ? "too short for a BMP file" : "No such file or directory")});
        DefineSprite(1, 0, 0, 2, 2, 0, 0);
        std::memset(g_backBuffer, 7, sizeof g_backBuffer);
        DrawSprite(1, 0, 0);
        EXPECT_EQ(g_backBuffer[0], 7);
    }
}

TEST_F(SheetFiles, DeepSheetsMapToTheRamp) {
    // A 24-bit resource keeps the whole ramp, and its pixels take the
    // nearest ramp entries; the key is the top-left pixel's.
    const std::vector<uint8_t> resource = MakeBmp(With([](BmpSpec& s) {
        s.bitCount = 24;
        s.width = 3;
        s.height = 2;
        s.colour = [](int x, int y) { return x + y == 0 ? Rgb{0, 255, 0} : Rgb{250, 5, 5}; };
    }));
    ASSERT_TRUE(CreateVideoSurfacesFrom(resource, nullptr));
    PaletteEntry ramp[256];
    FillColorRamp(ramp);
    EXPECT_EQ(std::memcmp(g_palette, ramp, sizeof ramp), 0);
    // Pure green is ramp entry 28; {250, 5, 5} is nearest to pure red, 224.
    EXPECT_EQ(g_colorKey, 28);
    EXPECT_EQ(g_sheet[1], 224);
    EXPECT_EQ(g_sheet[kScreenW], 224);
}

TEST_F(SheetFiles, ReloadRestoresThePixels) {
    const std::string path = Write("GAMEBMP", SmallSheet(0));
    ASSERT_TRUE(CreateVideoSurfacesFrom({}, path.c_str()));
    std::vector<uint8_t> before(g_sheet, g_sheet + sizeof g_sheet);
    // Pixels and key are wiped, so that both must come from the reload.
    std::memset(g_sheet, 0, sizeof g_sheet);
    g_colorKey = 0;
    EXPECT_TRUE(ReloadSheetFrom({}, path.c_str()));
    EXPECT_EQ(std::vector<uint8_t>(g_sheet, g_sheet + sizeof g_sheet), before);
    EXPECT_EQ(g_colorKey, 9);
    EXPECT_TRUE(DebugLines().empty());

    const std::string missing = (dir / "nothing").string();
    EXPECT_FALSE(ReloadSheetFrom({}, missing.c_str()));
    EXPECT_EQ(FailureReports(), std::vector<std::string>{"cannot read the sprite sheet: " +
                                                         missing + ": No such file or directory"});
    EXPECT_EQ(DebugLines(), std::vector<std::string>{"handle is null\n"});
    ClearSystemRecords();
    ReleaseVideoSurfaces();
    // The file is good here; with the surfaces released the reload fails all the same and leaves a
    // different debug line.
    EXPECT_FALSE(ReloadSheetFrom({}, path.c_str()));
    EXPECT_EQ(DebugLines(), std::vector<std::string>{"ddcopybitmap failed\n"});
}

TEST(EmbeddedSheet, LoadsWithItsGreenKey) {
    // The sheet is optional in a build, so its absence skips the test instead of failing it.
    if (SheetResource().empty()) GTEST_SKIP() << "built without the sheet";
    SavedVideo saved;
    SetClipRect(1, 2, 3, 4);
    ASSERT_TRUE(CreateVideoSurfaces());
    EXPECT_EQ(g_sheetWidth, kScreenW);
    EXPECT_EQ(g_sheetHeight, kScreenH);
    EXPECT_EQ(g_colorKey, g_sheet[0]);
    EXPECT_EQ(g_colorKey, 250);
    EXPECT_TRUE(Same(g_palette[250], 0, 255, 0));
    EXPECT_EQ(g_clipRect.right, kScreenW);
    // Sprite 0 is the blank top-left cell.
    DefineSprite(0, 0, 0, 1, 1, 0, 0);
    std::memset(g_backBuffer, 3, sizeof g_backBuffer);
    // The cell holds nothing but the key colour, so drawing it must change no pixel of the buffer.
    DrawSprite(0, 100, 100);
    for (int i = 0; i < kScreenW * kScreenH; ++i) ASSERT_EQ(g_backBuffer[i], 3);
}

}  // namespace
