// Every form of the keyed copy this build has, whichever one the processor
// would pick, against the pixel-by-pixel loop: all widths a sprite row can
// have, blocks ending at the very end of their buffers, and nothing written
// outside the block.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "video/blit.h"

namespace {

using Form = void (*)(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);

struct NamedForm {
    const char* name;
    Form form;
};

std::vector<NamedForm> Forms() {
    std::vector<NamedForm> forms = {{"chosen", KeyedCopy}, {"words", KeyedCopyWords}};
#if defined(__SSE2__)
    forms.push_back({"sse2", KeyedCopySse2});
#endif
#if defined(__x86_64__) && defined(__GNUC__)
    if (KeyedCopyAvx512Usable()) forms.push_back({"avx512", KeyedCopyAvx512});
#endif
    return forms;
}

TEST(KeyedCopyForms, AgreeWithThePlainLoopForEveryWidth) {
    std::mt19937 rng(3);
    for (const NamedForm& f : Forms()) {
        for (int w = 0; w <= 700; w += w < 160 ? 1 : 37) {
            const int h = 1 + int(rng() % 5);
            const int srcPitch = w + int(rng() % 40), dstPitch = w + int(rng() % 40);
            const uint8_t key = uint8_t(rng());
            // Exactly as long as the block needs: a read past its last row
            // would leave the buffer.
            std::vector<uint8_t> src(size_t((h - 1) * srcPitch + w));
            for (auto& p : src) p = rng() % 3 == 0 ? key : uint8_t(rng());
            const size_t dstSize = size_t((h - 1) * dstPitch + w + 64);
            std::vector<uint8_t> want(dstSize), got(dstSize);
            for (size_t i = 0; i < dstSize; ++i) want[i] = got[i] = uint8_t(rng());
            KeyedCopyPlain(want.data() + 32, dstPitch, src.data(), srcPitch, w, h, key);
            f.form(got.data() + 32, dstPitch, src.data(), srcPitch, w, h, key);
            ASSERT_EQ(got, want) << f.name << ": w " << w << " h " << h;
        }
    }
}

TEST(KeyedCopyForms, KeyOnlyAndOpaqueBlocks) {
    for (const NamedForm& f : Forms()) {
        for (const int w :
             {1, 7, 8, 15, 16, 17, 24, 31, 32, 33, 40, 48, 63, 64, 65, 128, 328, 640}) {
            for (const bool allKey : {true, false}) {
                const uint8_t key = 0;
                std::vector<uint8_t> src(size_t(w) * 3, allKey ? key : uint8_t(9));
                std::vector<uint8_t> got(size_t(w) * 3, 200);
                f.form(got.data(), w, src.data(), w, w, 3, key);
                EXPECT_EQ(got, std::vector<uint8_t>(size_t(w) * 3, allKey ? 200 : 9))
                    << f.name << ": w " << w << (allKey ? " all key" : " opaque");
            }
        }
    }
}

// Random blocks at every share of keyed pixels, at random offsets.
TEST(KeyedCopyForms, AgreeWithThePlainLoopAtEveryKeyShare) {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<uint8_t> src(256 * 22), start(256 * 22), plain, got;
    for (int round = 0; round < 2000; ++round) {
        const uint8_t key = uint8_t(rng());
        const uint32_t keyShare = rng() % 5;  // in quarters: 0 none keyed .. 4 all keyed
        for (auto& p : src) {
            const uint32_t r = rng();
            p = (r & 3) < keyShare ? key : uint8_t(r >> 8);
        }
        for (auto& p : start) p = uint8_t(rng());
        const int w = pick(0, 100), h = pick(0, 20);
        const int so = pick(0, 60), dof = pick(0, 60);
        plain = start;
        KeyedCopyPlain(plain.data() + dof, 256, src.data() + so, 256, w, h, key);
        for (const NamedForm& f : Forms()) {
            got = start;
            f.form(got.data() + dof, 256, src.data() + so, 256, w, h, key);
            ASSERT_EQ(got, plain) << f.name << ": w " << w << " h " << h;
        }
    }
}

}  // namespace
