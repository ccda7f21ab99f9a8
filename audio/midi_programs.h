// The instruments a standard MIDI file selects, read from its events: the
// desktop's synthesiser loads these before play, so that nothing is read
// from the soundfont while a tune plays.
#pragma once

#include <cstddef>
#include <cstdint>

struct MidiProgram {
    uint8_t bank;     // the bank select (controller 0) in force, 0..127
    uint8_t program;  // 0..127
    bool drums;       // selected on the percussion channel (10, numbered 9 here)
};

constexpr int32_t kMidiChannels = 16;
constexpr int32_t kPercussionChannel = 9;

// Every distinct program that a program change selects on any channel, and
// the one in force (program 0, bank 0 unless selected) on a channel that
// plays notes without a program change, in the order met. Returns how many
// there are (the first `capacity` are written), or -1 when the data is not
// a standard MIDI file that can be read to its end.
int32_t MidiPrograms(const uint8_t* data, size_t size, MidiProgram* out, int32_t capacity);
