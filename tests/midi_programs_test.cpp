// The programs a MIDI file selects, which the desktop loads before play.
#include "audio/midi_programs.h"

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

TEST(MidiPrograms, EveryProgramChangeAndTheDefaultOfAChannelThatPlaysWithoutOne) {
    const auto file = File({
        Track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo (a meta event)
               0x00, 0xC0, 0x50,                          // channel 0: program 80
               0x00, 0x90, 0x40, 0x60,                    // a note
               0x00, 0x40, 0x60,                          // running status
               0x00, 0xB1, 0x00, 0x08,                    // channel 1: bank 8
               0x00, 0xC1, 0x0B,                          // program 11 in bank 8
               0x00, 0xF0, 0x02, 0x7E, 0xF7,              // system exclusive
               0x00, 0xC0, 0x50,                          // program 80 again
               0x00, 0x91, 0x40, 0x00}),                  // note on at velocity 0: an off
        Track({0x00, 0x99, 0x24, 0x70,                    // drums with no program change
               0x83, 0x60, 0x89, 0x24, 0x00,              // two-byte delta, note off
               0x00, 0x92, 0x30, 0x50}),                  // channel 2 plays program 0
    });
    MidiProgram got[8];
    ASSERT_EQ(MidiPrograms(file.data(), file.size(), got, 8), 4);
    const MidiProgram want[] = {{0, 80, false}, {8, 11, false}, {0, 0, true}, {0, 0, false}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].bank, want[i].bank) << i;
        EXPECT_EQ(got[i].program, want[i].program) << i;
        EXPECT_EQ(got[i].drums, want[i].drums) << i;
    }
    // More than fit: counted all the same, the first ones written.
    MidiProgram two[2];
    EXPECT_EQ(MidiPrograms(file.data(), file.size(), two, 2), 4);
    EXPECT_EQ(two[1].program, 11);
}

TEST(MidiPrograms, AFileThatCannotBeReadToItsEndIsRefused) {
    const auto good = File({Track({0x00, 0xC0, 0x05})});
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {'M', 'T', 'h', 'd'},
        std::vector<uint8_t>(good.begin(), good.end() - 2),         // cut inside the track
        File({{0x00, 0xC0, 0x05}}),                                 // no end of track
        File({Track({0x00, 0x40, 0x05})}),                          // data before any status
        File({Track({0x00, 0xC0, 0x05, 0x00, 0xF2, 0x00})}),        // a system common message
        File({Track({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x05})}),  // a delta of five bytes
    };
    bad.push_back(good);
    bad.back()[14] = 'X';  // the first track's tag is not "MTrk"
    MidiProgram out[4];
    EXPECT_EQ(MidiPrograms(good.data(), good.size(), out, 4), 1);
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(MidiPrograms(bad[i].data(), bad[i].size(), out, 4), -1) << "case " << i;
}

}  // namespace
