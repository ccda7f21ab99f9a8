/*
 * Walks a Standard MIDI File held in memory and tells its events to an optional callback.
 * ReadMidiFile checks the header and gives ReadTrack a reader that ends with the track's chunk, so
 * a wrong length inside one track cannot run into the next. Ticks start at 0 in each track, and
 * the tracks are told one after another, not merged by time. The file's details are copied out
 * only on success, but events told before a failure stay told.
 */
#include "audio/midi_file.h"

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // microseconds a quarter: 120 a minute

// A reader over bytes that fails once it would run past their end.
struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;

    // Past the end it gives 0 and clears ok, which is never set again, so callers may read several
    // values and test once.
    uint8_t Byte() {
        if (p >= end) {
            ok = false;
            return 0;
        }
        return *p++;
    }
    uint32_t Be(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | Byte();
        return v;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    uint32_t Varlen() {
        // The high bit says that another byte follows: 0x81 0x48 gives 1 * 128 + 72 = 200. A
        // fourth byte with that bit still set fails.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    void Skip(uint64_t n) {
        // Compares with what is left instead of moving p first, since a pointer past the end would
        // not be valid.
        if (n > static_cast<uint64_t>(end - p)) {
            ok = false;
            p = end;
        } else {
            p += n;
        }
    }
};

// One track; its length in ticks to its end-of-track event.
bool ReadTrack(Reader& r, int32_t track, MidiVisit visit, void* context, uint64_t* length,
               uint32_t* fastestTempo) {
    uint64_t tick = 0;
    uint8_t status = 0;
    while (r.ok && r.p < r.end) {
        tick += r.Varlen();
        uint8_t b = r.Byte();
        if (b == 0xFF) {  // meta event
            const uint8_t type = r.Byte();
            const uint32_t size = r.Varlen();
            // Only looks at the three bytes; the Skip below moves past them, as for every meta
            // event. A smaller number is a faster tempo, so 600000 leaves the default of 500000 in
            // place.
            if (type == 0x51 && size == 3 && r.end - r.p >= 3) {  // tempo
                const uint32_t tempo = uint32_t{r.p[0]} << 16 | r.p[1] << 8 | r.p[2];
                if (tempo < *fastestTempo) *fastestTempo = tempo;
            }
            r.Skip(size);
            if (type == 0x2F) {  // end of track
                *length = tick;
                return r.ok;
            }
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {  // system exclusive: told, not read
            r.Skip(r.Varlen());
            if (r.ok && visit) visit(context, MidiEvent{track, tick, b, 0, 0});
            continue;
        }
        if (b & 0x80) {
            if (b >= 0xF0) return false;  // no system common messages in a file
            // Kept for running status: after 0x90 0x3C 0x40, an event that begins with 0x3E is
            // another 0x90, and that byte is already its first data byte.
            status = b;
            b = r.Byte();
        } else if (!status) {
            return false;  // data without a running status
        }
        const int kind = status >> 4;
        // Program change and channel pressure carry one data byte. Reading a second would swallow
        // the next event's time.
        const uint8_t second = (kind == 0xC || kind == 0xD) ? 0 : r.Byte();
        if (r.ok && visit) visit(context, MidiEvent{track, tick, status, b, second});
    }
    return false;  // no end-of-track event
}

}  // namespace

bool ReadMidiFile(std::span<const uint8_t> file, MidiVisit visit, void* context,
                  MidiFileInfo* info) {
    MidiFileInfo found{};
    found.fastestTempo = kDefaultTempo;
    Reader r{file.data(), file.data() + file.size()};
    if (r.Be(4) != 0x4D546864u) return false;  // "MThd"
    const uint32_t headerLength = r.Be(4);
    if (!r.ok || headerLength < 6) return false;
    found.format = static_cast<uint16_t>(r.Be(2));
    found.tracks = static_cast<uint16_t>(r.Be(2));
    found.division = static_cast<uint16_t>(r.Be(2));
    r.Skip(headerLength - 6);
    int32_t track = 0;
    while (r.ok && track < found.tracks) {
        const uint32_t id = r.Be(4);
        const uint32_t size = r.Be(4);
        if (!r.ok || size > static_cast<uint64_t>(r.end - r.p)) return false;
        // Chunks of other kinds are passed over and do not count towards the number of tracks.
        if (id == 0x4D54726Bu) {  // "MTrk"
            Reader chunk{r.p, r.p + size};
            uint64_t length = 0;
            if (!ReadTrack(chunk, track, visit, context, &length, &found.fastestTempo))
                return false;
            if (length > found.length) found.length = length;
            ++track;
        }
        // The track was read through its own copy of the reader, so r still stands at the start of
        // the chunk.
        r.Skip(size);
    }
    if (!r.ok) return false;
    if (info) *info = found;
    return true;
}
