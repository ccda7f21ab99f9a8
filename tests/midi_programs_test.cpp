// The programs a MIDI file selects and the keys it plays, which the desktop
// loads before play.
#include "desktop/tunes/midi_programs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> File(const std::vector<std::vector<uint8_t>>& tracks) {
    std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, uint8_t(tracks.size()),
                              0,   96};
    for (const auto& t : tracks) {
        const uint32_t n = uint32_t(t.size());
        f.insert(f.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8),
                           uint8_t(n)});
        f.insert(f.end(), t.begin(), t.end());
    }
    return f;
}

const std::vector<uint8_t> kEnd = {0x00, 0xFF, 0x2F, 0x00};

std::vector<uint8_t> Track(std::vector<uint8_t> events) {
    events.insert(events.end(), kEnd.begin(), kEnd.end());
    return events;
}

TEST(MidiUse, EveryProgramChangeAndTheDefaultOfAChannelThatPlaysWithoutOneWithTheirKeys) {
    const auto file = File({
        Track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo (a meta event)
               0x00, 0xC0, 0x50,                          // channel 0: program 80
               0x00, 0x90, 0x40, 0x60,                    // a note
               0x00, 0x45, 0x60,                          // running status
               0x00, 0xB1, 0x00, 0x08,                    // channel 1: bank 8
               0x00, 0xC1, 0x0B,                          // program 11 in bank 8
               0x00, 0xC0, 0x50,                          // program 80 again
               0x00, 0x91, 0x41, 0x00}),                  // note on at velocity 0: an off
        Track({0x00, 0x99, 0x24, 0x70,                    // drums with no program change
               0x83, 0x60, 0x89, 0x24, 0x00,              // two-byte delta, note off
               0x00, 0x92, 0x7F, 0x50}),                  // channel 2 plays program 0
    });
    MidiUse use;
    ASSERT_TRUE(AddMidiUse(file, &use));
    struct Want {
        uint8_t bank, program;
        bool drums;
        std::vector<int> keys;
    };
    const Want want[] = {{0, 80, false, {0x40, 0x45}},
                         {8, 11, false, {}},
                         {0, 0, true, {0x24}},
                         {0, 0, false, {0x7F}}};
    ASSERT_EQ(use.count, 4);
    EXPECT_FALSE(use.sysex);
    for (int i = 0; i < 4; ++i) {
        const MidiProgramUse& p = use.programs[i];
        EXPECT_EQ(p.bank, want[i].bank) << i;
        EXPECT_EQ(p.program, want[i].program) << i;
        EXPECT_EQ(p.drums, want[i].drums) << i;
        std::vector<int> keys;
        for (int k = 0; k < 128; ++k)
            if (p.Plays(k)) keys.push_back(k);
        EXPECT_EQ(keys, want[i].keys) << i;
    }
    // A second file adds to the first; a system exclusive message is told.
    const auto more = File({Track({0x00, 0xF0, 0x02, 0x7E, 0xF7,  // system exclusive
                                   0x00, 0xC0, 0x50, 0x00, 0x90, 0x30, 0x40})});
    ASSERT_TRUE(AddMidiUse(more, &use));
    EXPECT_EQ(use.count, 4);
    EXPECT_TRUE(use.sysex);
    EXPECT_TRUE(use.programs[0].Plays(0x30));
}

TEST(MidiUse, MoreProgramsThanFitAreTold) {
    std::vector<uint8_t> events;
    for (int bank = 0; bank < 2; ++bank)
        for (int program = 0; program < 40; ++program)
            events.insert(events.end(),
                          {0x00, 0xB0, 0x00, uint8_t(bank), 0x00, 0xC0, uint8_t(program)});
    MidiUse use;
    ASSERT_TRUE(AddMidiUse(File({Track(events)}), &use));
    EXPECT_EQ(use.count, kMaxProgramUses);
    EXPECT_TRUE(use.overflow);
}

TEST(MidiUse, AFileThatCannotBeReadToItsEndIsRefusedAndAddsNothing) {
    const auto good = File({Track({0x00, 0xC0, 0x05})});
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {'M', 'T', 'h', 'd'},
        std::vector<uint8_t>(good.begin(), good.end() - 2),         // cut inside the track
        File({{0x00, 0xC0, 0x05}}),                                 // no end of track
        File({Track({0x00, 0x40, 0x05})}),                          // data before any status
        File({Track({0x00, 0xC0, 0x06, 0x00, 0xF2, 0x00})}),        // a system common message
        File({Track({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x05})}),  // a delta of five bytes
    };
    bad.push_back(good);
    bad.back()[14] = 'X';  // the first track's tag is not "MTrk"
    MidiUse use;
    EXPECT_TRUE(AddMidiUse(good, &use));
    EXPECT_EQ(use.count, 1);
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(AddMidiUse(bad[i], &use)) << "case " << i;
        EXPECT_EQ(use.count, 1) << "case " << i;
    }
}

}  // namespace
