/*
 * Judges a tune in one pass of ReadMidiFile, with NoteOn as the callback that notes whether
 * anything sounds, then tests the header fields and the length.
 */
#include "audio/midi_song.h"

#include "audio/midi_file.h"
#include "platform/system.h"

namespace {

void NoteOn(void* context, const MidiEvent& e) {
    // A note-on of velocity 0 is a note-off.
    if ((e.status >> 4) == 0x9 && e.second > 0) *static_cast<bool*>(context) = true;
}

}  // namespace

MidiSong CheckMidiSong(std::span<const uint8_t> file) {
    bool hasNote = false;
    MidiFileInfo info;
    // This comes first because info holds nothing usable until the read succeeds.
    if (!ReadMidiFile(file, NoteOn, &hasNote, &info)) return MidiSong::Unparsable;
    // Ticks per quarter note only: time-code divisions are not played.
    if (info.format > 2 || info.tracks == 0 || info.division == 0 || (info.division & 0x8000))
        return MidiSong::Unparsable;
    // A file with neither notes nor length reports NoNotes.
    if (!hasNote) return MidiSong::NoNotes;
    if (info.length == 0) return MidiSong::NoLength;
    return MidiSong::Playable;
}

const char* MidiSongText(MidiSong verdict) {
    switch (verdict) {
        case MidiSong::Playable: return "a song";
        case MidiSong::Unparsable: return GameText("not a standard MIDI file that can be read");
        case MidiSong::NoNotes: return GameText("a MIDI file without a note");
        case MidiSong::NoLength: return GameText("a MIDI file of no length");
    }
    return "";
}
