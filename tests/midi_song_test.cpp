/*
 * Assembles small MIDI files byte by byte and checks which verdict CheckMidiSong gives each one.
 * Header and Track make the chunks and Cat joins them, so a row can spoil one part of a file and
 * keep the rest well formed. The two shipped tunes go through the same table, read from the source
 * tree.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/midi_song.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The track count is just declared here and not checked against what follows, which is how
// Header(2) before one Track makes a file that promises too much. Both fields go out high byte
// first: division 0xE728 becomes E7 28, and its set top bit marks time code instead of ticks per
// quarter note.
Bytes Header(uint16_t tracks = 1, uint16_t division = 96) {
    return Cat({{'M', 'T', 'h', 'd'},
                Be32(6),
                {0, 1, uint8_t(tracks >> 8), uint8_t(tracks)},
                {uint8_t(division >> 8), uint8_t(division)}});
}

// The length field is taken from the events, so it is right even when the events are not. The
// caller must add kEnd itself.
Bytes Track(const Bytes& events) {
    return Cat({{'M', 'T', 'r', 'k'}, Be32(uint32_t(events.size())), events});
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};
// A note on tick 0, let go 96 ticks later.
const Bytes kNote = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};

// A file that cannot be opened gives no bytes, which the table expects to be Unparsable, so a
// missing tune fails its row.
Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

TEST(MidiSong, OnlyASongThatParsesSoundsAndLastsIsPlayable) {
    struct Case {
        const char* what;
        Bytes file;
        MidiSong verdict;
    };
    const Case cases[] = {
        {"the main tune", FileBytes(TORVALUNE_SOURCE_DIR "/data/torvalune.mid"),
         MidiSong::Playable},
        {"the game-over tune", FileBytes(TORVALUNE_SOURCE_DIR "/data/gameover.mid"),
         MidiSong::Playable},
        {"a note", Cat({Header(), Track(Cat({kNote, kEnd}))}), MidiSong::Playable},
        {"running status and an unknown chunk first",
         Cat({Header(),
              {'X', 'x', 'x', 'x'},
              Be32(2),
              {1, 2},
              Track(Cat({{0x00, 0x90, 60, 100, 0x60, 60, 0}, kEnd}))}),
         MidiSong::Playable},
        {"a track of only its end", Cat({Header(), Track(kEnd)}), MidiSong::NoNotes},
        {"notes of velocity 0",
         Cat({Header(), Track(Cat({{0x00, 0x90, 60, 0, 0x60, 0xFF, 0x2F, 0}}))}),
         MidiSong::NoNotes},
        {"a note and its end on tick 0",
         Cat({Header(), Track(Cat({{0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0}, kEnd}))}),
         MidiSong::NoLength},
        {"nothing", {}, MidiSong::Unparsable},
        {"a header only", Header(), MidiSong::Unparsable},
        {"a wave file", Cat({{'R', 'I', 'F', 'F'}, Be32(100), {'W', 'A', 'V', 'E'}, Bytes(20)}),
         MidiSong::Unparsable},
        {"a track cut short",
         [] {
             // The events are 8 + 4 = 12 bytes. Dropping 6 after the chunk is built leaves its
             // length field at 12, so the track claims more than the file has.
             Bytes b = Cat({Header(), Track(Cat({kNote, kEnd}))});
             b.erase(b.end() - 6, b.end());
             return b;
         }(),
         MidiSong::Unparsable},
        {"an event cut inside the track",
         Cat({Header(), Track({0x00, 0x90, 60, 100, 0x60, 0x80, 60})}), MidiSong::Unparsable},
        {"data before any status", Cat({Header(), Track(Cat({{0x00, 60, 100}, kEnd}))}),
         MidiSong::Unparsable},
        {"a delta of five bytes",
         Cat({Header(), Track(Cat({kNote, {0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0}}))}),
         MidiSong::Unparsable},
        {"more tracks than the file holds", Cat({Header(2), Track(Cat({kNote, kEnd}))}),
         MidiSong::Unparsable},
        {"a time-code division", Cat({Header(1, 0xE728), Track(Cat({kNote, kEnd}))}),
         MidiSong::Unparsable},
        {"a division of 0", Cat({Header(1, 0), Track(Cat({kNote, kEnd}))}), MidiSong::Unparsable},
        {"a meta event running past the end",
         Cat({Header(), Track(Cat({kNote, {0x00, 0xFF, 0x01, 0x7F, 'a'}}))}), MidiSong::Unparsable},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckMidiSong(c.file), c.verdict) << c.what;
}
