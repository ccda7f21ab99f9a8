// The instruments a standard MIDI file selects and the keys it plays on each,
// read from its events: the desktop's synthesiser loads just these from the
// soundfont, before play, so that nothing is read from it while a tune plays.
#pragma once

#include <cstdint>
#include <span>

constexpr int32_t kMidiChannels = 16;
constexpr int32_t kPercussionChannel = 9;

// One program as selected on a channel, and the keys its notes strike.
struct MidiProgramUse {
    uint8_t bank;      // the bank select (controller 0) in force, 0..127
    uint8_t program;   // 0..127
    bool drums;        // selected on the percussion channel (10, numbered 9 here)
    uint64_t keys[2];  // bit k of keys[k / 64]: key k was struck
    bool Plays(int key) const { return keys[key >> 6] >> (key & 63) & 1; }
};

constexpr int32_t kMaxProgramUses = 64;

// What the tunes ask of the synthesiser, gathered over every file.
struct MidiUse {
    MidiProgramUse programs[kMaxProgramUses];  // in the order first met
    int32_t count = 0;
    bool overflow = false;  // more programs than fit: treat as using them all
    bool sysex = false;     // a system exclusive message may change anything
};

// Adds every program that a program change selects on any channel, and the
// one in force (program 0, bank 0 unless selected) on a channel that plays
// notes without a program change, with the keys struck on each. False, and
// the use left as it was, when the data is not a standard MIDI file that can
// be read to its end.
bool AddMidiUse(std::span<const uint8_t> file, MidiUse* use);
