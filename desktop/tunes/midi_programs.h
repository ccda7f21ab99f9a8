// The instruments a standard MIDI file selects and the keys it plays on each,
// read from its events: the desktop's synthesiser loads just these from the
// soundfont, before play, so that nothing is read from it while a tune plays.
#pragma once

#include <cstdint>
#include <span>

constexpr int32_t kMidiChannels = 16;
constexpr int32_t kPercussionChannel = 9;

// One preset as a program change selects it on a channel, and the keys the
// notes struck while it is selected.
struct MidiProgramUse {
    uint8_t bank;      // the bank select (controller 0) in force at the change; 0 for drums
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
    // The order in which the synthesiser meets two events of one channel
    // cannot be told from the file: treat as using them all.
    bool unsure = false;
};

// Adds what FluidSynth's player selects playing the file from a reset synth
// (every channel on program 0 of bank 0, the drums on the standard kit):
// every preset a program change lands on, and the reset's own where notes
// sound before one, with the keys struck while each is selected. It follows
// one state per channel across all tracks in time order, the tracks of one
// tick in file order as the player sends them; a bank select takes effect at
// the next program change. A looping tune carries its state at the loop
// point into the next pass. False, and the use left as it was, when the data
// is not a standard MIDI file that can be read to its end.
bool AddMidiUse(std::span<const uint8_t> file, bool looping, MidiUse* use);
