// Reading a standard MIDI file event by event: the one walk over a tune's
// file that the load's check and the search for its instruments share.
#pragma once

#include <cstdint>
#include <span>

// A channel message: note on or off, controller, program change and so on;
// or a system exclusive message (status 0xF0 or 0xF7), whose bytes are not
// given.
struct MidiEvent {
    int32_t track;  // from 0, in file order
    uint64_t tick;  // from the track's start
    uint8_t status;
    uint8_t first;
    uint8_t second;  // 0 for the one-byte messages (program change, pressure)
};

struct MidiFileInfo {
    uint16_t format;
    uint16_t tracks;
    uint16_t division;
    uint64_t length;  // ticks to the last track's end
    // The shortest quarter note any tempo event sets, in microseconds, and
    // never more than the default of 500000: how close in time two ticks
    // can come.
    uint32_t fastestTempo;
};

using MidiVisit = void (*)(void* context, const MidiEvent& event);

// Reads the header and every track to its end-of-track event (chunks of
// other kinds are skipped), calling visit for each channel message in order.
// False when the data is not a standard MIDI file that can be read so: cut
// short, a track without its end, data before any status, a system message,
// or a delta of more than four bytes.
bool ReadMidiFile(std::span<const uint8_t> file, MidiVisit visit, void* context,
                  MidiFileInfo* info);
