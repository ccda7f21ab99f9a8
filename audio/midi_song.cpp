#include "audio/midi_song.h"

#include "platform/system.h"

namespace {

uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A reader over one chunk that fails once it would run past the end.
struct Reader {
    const uint8_t* p;
    uint64_t left;
    bool ok = true;
    uint8_t Byte() {
        if (left == 0) {
            ok = false;
            return 0;
        }
        --left;
        return *p++;
    }
    void Skip(uint64_t n) {
        if (n > left) {
            ok = false;
            n = left;
        }
        p += n;
        left -= n;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    uint32_t Quantity() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
};

struct Track {
    bool ok;
    bool hasNote;
    uint64_t length;  // ticks to its last event
};

Track ReadTrack(Reader r) {
    Track t{true, false, 0};
    uint8_t running = 0;
    while (r.ok && r.left > 0) {
        t.length += r.Quantity();
        uint8_t status = r.Byte();
        if (!r.ok) break;
        if (status < 0x80) {
            // Running status: this byte was the first data byte.
            if (!running) return Track{false, false, 0};
            ++r.left;
            --r.p;
            status = running;
        }
        if (status == 0xFF) {
            const uint8_t type = r.Byte();
            r.Skip(r.Quantity());
            if (type == 0x2F) break;  // end of track
        } else if (status == 0xF0 || status == 0xF7) {
            r.Skip(r.Quantity());
        } else if (status >= 0xF0) {
            return Track{false, false, 0};  // no system message belongs in a file
        } else {
            running = status;
            const uint8_t kind = status & 0xF0;
            r.Byte();
            // A note-on of velocity 0 is a note-off.
            if (kind != 0xC0 && kind != 0xD0 && r.Byte() > 0 && kind == 0x90) t.hasNote = true;
        }
    }
    t.ok = r.ok;
    return t;
}

}  // namespace

MidiSong CheckMidiSong(std::span<const uint8_t> file) {
    const uint8_t* d = file.data();
    const uint64_t size = file.size();
    if (size < 14 || Read32(d) != 0x4D546864u) return MidiSong::Unparsable;  // "MThd"
    const uint32_t headerLength = Read32(d + 4);
    if (headerLength < 6 || headerLength > size - 8) return MidiSong::Unparsable;
    const uint16_t format = uint16_t(d[8] << 8 | d[9]);
    const uint16_t tracks = uint16_t(d[10] << 8 | d[11]);
    const uint16_t division = uint16_t(d[12] << 8 | d[13]);
    // Ticks per quarter note only: time-code divisions are not played.
    if (format > 2 || tracks == 0 || division == 0 || (division & 0x8000))
        return MidiSong::Unparsable;
    uint64_t at = 8 + uint64_t(headerLength);
    int found = 0;
    bool hasNote = false;
    uint64_t length = 0;
    while (found < tracks) {
        if (size - at < 8) return MidiSong::Unparsable;
        const uint32_t id = Read32(d + at);
        const uint64_t chunk = Read32(d + at + 4);
        at += 8;
        if (chunk > size - at) return MidiSong::Unparsable;
        if (id == 0x4D54726Bu) {  // "MTrk"; other chunks are skipped
            const Track t = ReadTrack(Reader{d + at, chunk});
            if (!t.ok) return MidiSong::Unparsable;
            hasNote = hasNote || t.hasNote;
            if (t.length > length) length = t.length;
            ++found;
        }
        at += chunk;
    }
    if (!hasNote) return MidiSong::NoNotes;
    if (length == 0) return MidiSong::NoLength;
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
