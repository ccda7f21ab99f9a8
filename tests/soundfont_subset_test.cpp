// The soundfont cut to what the tunes play: which presets, zones and
// samples stay, and what is refused so that the font loads whole.
#include "desktop/tunes/soundfont_subset.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/soundfont_fixture.h"

namespace {

using sf::Gen;
using sf::Keys;

// A GM font in little: a piano with a low and a high sample and global
// zones, a lead, a kit of three drums (one with a modulator), a stereo pad,
// and an organ nobody plays.
std::vector<uint8_t> Font() {
    // Used alone in the piano's first preset zone and first instrument zone. A first zone that
    // names no instrument or sample is a global one, whose settings apply to the zones after it.
    const Gen pan{sf::kPan, 100};
    return sf::PresetTables(
        {
            {"piano", 0, 0, {{{pan}}, {{Keys(0, 127), {sf::kInstrument, 0}}}}},
            {"pad", 0, 11, {{{{sf::kInstrument, 3}}}}},
            {"organ", 0, 16, {{{{sf::kInstrument, 4}}}}},
            {"lead", 0, 80, {{{Keys(0, 127), {sf::kInstrument, 1}}}}},
            {"kit", 128, 0, {{{{sf::kInstrument, 2}}}}},
        },
        {
            {"piano",
             {{{pan}, 1},
              {{Keys(0, 59), {sf::kSampleId, 0}}},
              {{Keys(60, 127), {sf::kSampleId, 1}}}}},
            {"lead", {{{Keys(0, 127), {sf::kSampleId, 2}}}}},
            {"kit",
             {{{Keys(35, 35), {sf::kSampleId, 3}}},
              {{Keys(36, 36), {sf::kSampleId, 4}}, 1},
              {{Keys(38, 38), {sf::kSampleId, 5}}}}},
            {"pad", {{{Keys(0, 63), {sf::kSampleId, 6}}}, {{Keys(64, 127), {sf::kSampleId, 7}}}}},
            {"organ", {{{{sf::kSampleId, 8}}}}},
        },
        {{"s0"}, {"s1"}, {"s2"}, {"s3"}, {"s4"}, {"s5"}, {"s6", 4, 7}, {"s7", 2, 6}, {"s8"}});
}

// Each key sets one bit in a pair of 64-bit words, so keys must lie in 0 to 127. Key 70 goes to
// word 1 (70 >> 6), bit 6 (70 & 63). An empty list leaves both words zero: a program selected but
// never struck.
MidiProgramUse Use(uint8_t bank, uint8_t program, bool drums, std::initializer_list<int> keys) {
    MidiProgramUse u{bank, program, drums, {0, 0}};
    for (int k : keys) u.keys[k >> 6] |= uint64_t{1} << (k & 63);
    return u;
}

// Appends at use.count, so it relies on a default-made MidiUse starting with no programs.
MidiUse Uses(std::initializer_list<MidiProgramUse> programs) {
    MidiUse use;
    for (const MidiProgramUse& p : programs) use.programs[use.count++] = p;
    return use;
}

TEST(SoundfontSubset, KeepsWhatTheTunesReachWithTheFallbacksOfASynthesiser) {
    const std::vector<uint8_t> font = Font();
    struct Case {
        const char* what;
        MidiUse use;
        const char* cut;
    };
    // The expected text reads bank:program name [keys instrument(keys sample)]. In the pad's case
    // key 60 lies in 0-63 only, so the zone of s7 goes, yet s7 itself stays because s6 links to
    // it.
    const Case cases[] = {
        {"the lead and the kit's one drum",
         Uses({Use(0, 80, false, {70, 72}), Use(0, 0, true, {36})}),
         "0:80 lead [0-127 lead(0-127 s2)]\n128:0 kit [0-127 kit(36-36 s4)]\nsamples: s2 s4"},
        {"a bank the font lacks falls back to bank 0; a stereo half brings its partner",
         Uses({Use(8, 11, false, {60})}), "0:11 pad [0-127 pad(0-63 s6>s7)]\nsamples: s6 s7"},
        {"a program the font lacks falls back to the piano, kept with its global zones",
         Uses({Use(0, 99, false, {30})}),
         "0:0 piano [global; 0-127 piano(global; 0-59 s0)]\nsamples: s0"},
        {"a kit the font lacks falls back to the standard kit, whatever the bank",
         Uses({Use(5, 25, true, {35, 38})}),
         "128:0 kit [0-127 kit(35-35 s3; 38-38 s5)]\nsamples: s3 s5"},
        {"a program selected but never struck keeps its preset, without a zone",
         Uses({Use(0, 16, false, {})}), "0:16 organ []\nsamples:"},
        {"nothing played", Uses({}), "samples:"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> cut;
        ASSERT_TRUE(SubsetPresetData(font, c.use, &cut)) << c.what;
        EXPECT_EQ(sf::Describe(cut), c.cut) << c.what;
        // The cut is a font's tables again, and cutting it again keeps it.
        std::vector<uint8_t> again;
        // The second cut uses the same unresolved request, so a fallback has to lead to the same
        // preset in the smaller font too.
        ASSERT_TRUE(SubsetPresetData(cut, c.use, &again)) << c.what;
        EXPECT_EQ(again, cut) << c.what;
    }
    // The modulators go with their zones.
    std::vector<uint8_t> cut;
    // Key 36 picks the one drum zone with a modulator; key 61 picks the piano's upper zone, which
    // has none, but brings the instrument's global zone, which has one.
    ASSERT_TRUE(
        SubsetPresetData(font, Uses({Use(0, 0, true, {36}), Use(0, 0, false, {61})}), &cut));
    // Walks the chunks after the 12-byte list header, each a 4-byte tag, a 4-byte size and its
    // body. A modulator record takes 10 bytes; a missing chunk counts as none.
    const auto count = [&](const char* tag) {
        for (size_t at = 12; at + 8 <= cut.size(); at += 8 + sf::Get(&cut[at + 4], 4))
            if (std::memcmp(&cut[at], tag, 4) == 0) return sf::Get(&cut[at + 4], 4) / 10;
        return 0u;
    };
    EXPECT_EQ(count("imod"), 3u);  // the piano's global zone's, the drum's, the closing one
}

TEST(SoundfontSubset, RefusesWhatItCannotCutSoThatTheFontLoadsWhole) {
    const std::vector<uint8_t> font = Font();
    // A use this font can serve, so that each case below is refused for its one flaw.
    const MidiUse plain = Uses({Use(0, 80, false, {70})});
    MidiUse sysex = plain, overflow = plain, unsure = plain;
    sysex.sysex = true;
    overflow.overflow = true;
    unsure.unsure = true;
    // Overwrites bytes in a copy of the font, offset counting from the start of the chunk's body.
    // Sizes stay as they were, so only the patched value is wrong.
    const auto patched = [&](const char* tag, size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = font;
        for (size_t at = 12; at + 8 <= f.size(); at += 8 + sf::Get(&f[at + 4], 4))
            if (std::memcmp(&f[at], tag, 4) == 0)
                std::copy(bytes.begin(), bytes.end(), f.begin() + at + 8 + offset);
        return f;
    };
    // The key range has to open a zone's generators and the instrument to close them; here they
    // are swapped.
    const std::vector<uint8_t> misplaced =
        sf::PresetTables({{"lead", 0, 80, {{{{sf::kInstrument, 0}, Keys(0, 127)}}}}},
                         {{"lead", {{{{sf::kSampleId, 0}}}}}}, {{"s0"}});
    std::vector<uint8_t> notTables = font;
    // Bytes 8 to 11 hold the list's type, after its tag and size.
    std::memcpy(&notTables[8], "sdta", 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> pdta;
        MidiUse use;
    };
    // Both patches hit the lead, the preset that plain plays. It is phdr record 3 of 38 bytes,
    // with its first zone's index at byte 24, set to 255. Its instrument is pgen record 6, after
    // three generators of the piano, one each of pad and organ, and its own key range; the amount
    // at byte 2 becomes 64, where the font has five instruments.
    const Case cases[] = {
        {"a system exclusive message", font, sysex},
        {"more programs than counted", font, overflow},
        {"an order of events it cannot be sure of", font, unsure},
        {"no tables", {}, plain},
        {"cut short", std::vector<uint8_t>(font.begin(), font.end() - 50), plain},
        {"not the preset list", notTables, plain},
        {"a zone beyond its table", patched("phdr", 3 * 38 + 24, {0xFF, 0x00}), plain},
        {"an instrument beyond its table", patched("pgen", 6 * 4 + 2, {0x40, 0x00}), plain},
        {"a generator after the instrument", misplaced, plain},
    };
    for (const Case& c : cases) {
        // The 42 is a marker: a refusal must leave the caller's output untouched.
        std::vector<uint8_t> out = {42};
        EXPECT_FALSE(SubsetPresetData(c.pdta, c.use, &out)) << c.what;
        EXPECT_EQ(out, std::vector<uint8_t>{42}) << c.what;
    }
}

bool ReadSpan(void* context, uint64_t offset, void* out, size_t size) {
    const auto& f = *static_cast<const std::vector<uint8_t>*>(context);
    // The offset is tested first, so the subtraction cannot wrap, and no sum of offset and size
    // can overflow.
    if (offset > f.size() || size > f.size() - offset) return false;
    std::memcpy(out, f.data() + offset, size);
    return true;
}

TEST(SoundfontSubset, FindsThePresetTablesAfterOddListsPaddedOrNot) {
    const std::vector<uint8_t> pdta = Font();
    for (const auto& [odd, padded] : {std::pair{false, true}, {true, true}, {true, false}}) {
        std::vector<uint8_t> file = sf::File(pdta, 9, odd, padded);
        SoundfontLayout layout{};
        ASSERT_TRUE(FindPresetData(file.size(), ReadSpan, &file, &layout)) << odd << padded;
        // The tables come last in the file, so a pad byte miscounted after an odd list would shift
        // this offset. The span includes the list's own header, as pdta does.
        EXPECT_EQ(layout.presetData, file.size() - pdta.size());
        EXPECT_EQ(layout.presetSize, pdta.size());
    }
    std::vector<uint8_t> file = sf::File(pdta, 9);
    // An empty file, and one whose last byte is gone, so that its sizes promise more than it
    // holds.
    std::vector<std::vector<uint8_t>> bad = {{},
                                             std::vector<uint8_t>(file.begin(), file.end() - 1)};
    bad.push_back(file), std::memcpy(&bad.back()[8], "WAVE", 4);   // not a soundfont
    // The first list's type sits at byte 20, after the 12-byte file header and the list's own tag
    // and size.
    bad.push_back(file), std::memcpy(&bad.back()[20], "sdta", 4);  // the lists out of order
    SoundfontLayout layout{};
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_FALSE(FindPresetData(bad[i].size(), ReadSpan, &bad[i], &layout)) << "case " << i;
}

}  // namespace
