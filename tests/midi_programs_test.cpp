// The programs a MIDI file selects and the keys it plays, which the desktop
// loads before play.
#include "desktop/tunes/midi_programs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

namespace {

// Builds small MIDI files byte by byte and checks what AddMidiUse gathers from them. Track closes
// a list of events with the end-of-track event, and File puts the header and chunk lengths around
// the tracks, so most cases spell out only delta times and events. The results collect in a
// MidiUse, which can be passed to several calls; the tests compare its entries by index, so their
// order matters too, along with its flags and the call's return value. The track count is written
// in one byte, so File can describe at most 255 tracks.
std::vector<uint8_t> File(const std::vector<std::vector<uint8_t>>& tracks, uint16_t division = 96) {
    std::vector<uint8_t> f = {'M',
                              'T',
                              'h',
                              'd',
                              0,
                              0,
                              0,
                              6,
                              0,
                              1,
                              0,
                              uint8_t(tracks.size()),
                              uint8_t(division >> 8),
                              uint8_t(division)};
    for (const auto& t : tracks) {
        // The chunk length is taken from the bytes as given, so it matches even a track without
        // its end event; lengths are stored high byte first.
        const uint32_t n = uint32_t(t.size());
        f.insert(f.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8),
                           uint8_t(n)});
        f.insert(f.end(), t.begin(), t.end());
    }
    return f;
}

// Delta 0, then the end-of-track meta event (FF 2F with length 0).
const std::vector<uint8_t> kEnd = {0x00, 0xFF, 0x2F, 0x00};

// Takes the events by value, so the caller's list is left unchanged when the end is appended.
std::vector<uint8_t> Track(std::vector<uint8_t> events) {
    events.insert(events.end(), kEnd.begin(), kEnd.end());
    return events;
}

TEST(MidiUse, EveryProgramChangeAndTheDefaultOfAChannelThatPlaysWithoutOneWithTheirKeys) {
    // Both tracks start at tick 0 and their entries are expected in track order. The delta 83 60
    // reads as 3 * 128 + 96 = 480 ticks. The status byte's low digit is the channel counted from
    // 0, so 0x99 is channel 9, the drums.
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
    ASSERT_TRUE(AddMidiUse(file, false, &use));
    struct Want {
        uint8_t bank, program;
        bool drums;
        std::vector<int> keys;
    };
    // In order of first use. Program 80 is selected twice but has one entry; program 11 has no
    // keys because its only note-on has velocity 0. The last two share bank 0 and program 0 and
    // differ only in the drums flag.
    const Want want[] = {{0, 80, false, {0x40, 0x45}},
                         {8, 11, false, {}},
                         {0, 0, true, {0x24}},
                         {0, 0, false, {0x7F}}};
    // Stops the test here on a mismatch, since the loop below reads four entries.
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
    // Bank 0, program 80 is already entry 0, so the count stays at 4 and key 0x30 joins that
    // entry.
    ASSERT_TRUE(AddMidiUse(more, false, &use));
    EXPECT_EQ(use.count, 4);
    EXPECT_TRUE(use.sysex);
    EXPECT_TRUE(use.programs[0].Plays(0x30));
}

// What the synthesiser has selected when each note sounds, in layouts
// where a scan of each track on its own goes wrong.
TEST(MidiUse, FollowsTheChannelsAsThePlayerPlaysTheFile) {
    struct Want {
        uint8_t bank, program;
        bool drums;
        std::vector<int> keys;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        // The same bytes appear below with true and with false: at tick 96 program 11 takes over,
        // and only a second pass plays key 0x24 with it.
        bool looping;
        std::vector<Want> want;
    };
    // In the bank select case, key 0x40 sounds at tick 16 still in bank 0, and the program change
    // at tick 32 takes up bank 8 together with program 81.
    const Case cases[] = {
        {"the program change in one track, the notes in another",
         File({Track({0x00, 0xC0, 0x50}), Track({0x10, 0x90, 0x40, 0x60, 0x00, 0x30, 0x60})}),
         false,
         {{0, 80, false, {0x30, 0x40}}}},
        {"a bank select after the program change waits for the next one",
         File({Track({0x00, 0xC0, 0x50, 0x00, 0xB0, 0x00, 0x08, 0x10, 0x90, 0x40, 0x60, 0x10, 0xC0,
                      0x51, 0x00, 0x90, 0x41, 0x60})}),
         false,
         {{0, 80, false, {0x40}}, {8, 81, false, {0x41}}}},
        {"a late program change carries into the next pass of a looping tune",
         File({Track({0x00, 0x90, 0x24, 0x60, 0x60, 0xC0, 0x0B, 0x00, 0x90, 0x3C, 0x60})}),
         true,
         {{0, 0, false, {0x24}}, {0, 11, false, {0x24, 0x3C}}}},
        {"played once, it does not",
         File({Track({0x00, 0x90, 0x24, 0x60, 0x60, 0xC0, 0x0B, 0x00, 0x90, 0x3C, 0x60})}),
         false,
         {{0, 0, false, {0x24}}, {0, 11, false, {0x3C}}}},
        {"in one tick the first track's note comes before the second's program change",
         File({Track({0x10, 0x90, 0x40, 0x60}), Track({0x10, 0xC0, 0x50, 0x00, 0x90, 0x41, 0x60})}),
         false,
         {{0, 0, false, {0x40}}, {0, 80, false, {0x41}}}},
        {"the kit ignores a bank select",
         File({Track({0x00, 0xB9, 0x00, 0x08, 0x00, 0xC9, 0x19, 0x00, 0x99, 0x24, 0x60})}),
         false,
         {{0, 25, true, {0x24}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MidiUse use;
        ASSERT_TRUE(AddMidiUse(c.file, c.looping, &use));
        // Includes the case with both tracks at tick 16: events in the very same tick have a
        // settled order, by track.
        EXPECT_FALSE(use.unsure);
        ASSERT_EQ(use.count, int32_t(c.want.size()));
        for (size_t i = 0; i < c.want.size(); ++i) {
            const MidiProgramUse& p = use.programs[i];
            std::vector<int> keys;
            // Keys are collected in rising order, so the wanted lists must be sorted, whatever
            // order the file plays them in.
            for (int k = 0; k < 128; ++k)
                if (p.Plays(k)) keys.push_back(k);
            EXPECT_EQ(
                std::tuple(p.bank, p.program, p.drums, keys),
                std::tuple(c.want[i].bank, c.want[i].program, c.want[i].drums, c.want[i].keys))
                << i;
        }
    }
}

// Two tracks' events on one channel so close that the player may send them
// in either order: the scan cannot be sure, so the font is kept whole.
TEST(MidiUse, EventsOfTwoTracksTooCloseToOrderAreTold) {
    // The program change is at tick 0 and the note at tick `apart`, which must stay below 128 to
    // be a delta of one byte.
    const auto twoTracks = [](uint16_t division, uint8_t apart) {
        return File({Track({0x00, 0xC0, 0x50}), Track({apart, 0x90, 0x40, 0x60})}, division);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool unsure;
    };
    // Without a tempo event a quarter lasts 500000 us, so a tick is 5208 us at 96 and 521 us at
    // 960. The tempo F4 24 is 62500 us, which makes a tick at 96 last 651 us. The cases put the
    // limit between 2.6 and 5.2 ms.
    const Case cases[] = {
        {"a tick apart at 96 a quarter (5 ms)", twoTracks(96, 1), false},
        {"in the same tick", twoTracks(960, 0), false},
        {"a tick apart at 960 a quarter (0.5 ms)", twoTracks(960, 1), true},
        {"five ticks apart at 960 (2.6 ms)", twoTracks(960, 5), true},
        {"ten ticks apart at 960 (5 ms)", twoTracks(960, 10), false},
        {"a tick apart at 96, but at a tempo eight times as fast",
         File({Track({0x00, 0xFF, 0x51, 0x03, 0x00, 0xF4, 0x24, 0x00, 0xC0, 0x50}),
               Track({0x01, 0x90, 0x40, 0x60})}),
         true},
        {"on two channels", File({Track({0x00, 0xC0, 0x50}), Track({0x01, 0x91, 0x40, 0x60})}, 960),
         false},
    };
    for (const Case& c : cases) {
        MidiUse use;
        ASSERT_TRUE(AddMidiUse(c.file, false, &use)) << c.what;
        EXPECT_EQ(use.unsure, c.unsure) << c.what;
    }
}

// Two banks of 40 programs make 80 different entries without a single note. The test needs
// kMaxProgramUses to stay below 80; the call still succeeds, and only the overflow flag tells that
// some were left out.
TEST(MidiUse, MoreProgramsThanFitAreTold) {
    std::vector<uint8_t> events;
    for (int bank = 0; bank < 2; ++bank)
        for (int program = 0; program < 40; ++program)
            events.insert(events.end(),
                          {0x00, 0xB0, 0x00, uint8_t(bank), 0x00, 0xC0, uint8_t(program)});
    MidiUse use;
    ASSERT_TRUE(AddMidiUse(File({Track(events)}), false, &use));
    EXPECT_EQ(use.count, kMaxProgramUses);
    EXPECT_TRUE(use.overflow);
}

TEST(MidiUse, AFileThatCannotBeReadToItsEndIsRefusedAndAddsNothing) {
    // Its track holds 3 bytes of events and 4 of end, so cutting 2 bytes below leaves the stated
    // length of 7 longer than the data.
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
    // The header fills bytes 0 to 13: tag 4, length 4, fields 6.
    bad.back()[14] = 'X';  // the first track's tag is not "MTrk"
    MidiUse use;
    // The good file goes first so that the count to be kept is 1, not 0. The system common case
    // selects program 6 before its bad byte, so keeping that entry would raise the count to 2.
    EXPECT_TRUE(AddMidiUse(good, false, &use));
    EXPECT_EQ(use.count, 1);
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(AddMidiUse(bad[i], false, &use)) << "case " << i;
        EXPECT_EQ(use.count, 1) << "case " << i;
    }
}

}  // namespace
