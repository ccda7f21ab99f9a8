// Whether a standard MIDI file holds a song that can be played: a file
// that parses, has a note to sound and lasts past its first tick. A tune
// that fails here is refused when its slot loads, like any broken file; a
// song of no length, played in a loop, would have the synthesiser restart
// it for ever without producing a sample.
#pragma once

#include <cstdint>
#include <span>

enum class MidiSong : int32_t {
    Playable = 0,
    Unparsable,  // not a standard MIDI file, or one that runs out of its chunks
    NoNotes,     // nothing in it sounds
    NoLength,    // every event on tick 0
};

MidiSong CheckMidiSong(std::span<const uint8_t> file);

// A few words for a message line.
const char* MidiSongText(MidiSong verdict);
