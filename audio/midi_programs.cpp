#include "audio/midi_programs.h"

#include <cstring>

namespace {

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;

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
    // A variable-length quantity: at most four bytes.
    uint32_t Varlen() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    void Skip(uint32_t n) {
        if (n > static_cast<size_t>(end - p)) {
            ok = false;
            p = end;
        } else {
            p += n;
        }
    }
};

struct Found {
    MidiProgram* out;
    int32_t capacity;
    int32_t count = 0;
    uint64_t seen[2 * 128 * 128 / 64] = {};  // by drums, bank, program

    void Add(uint8_t bank, uint8_t program, bool drums) {
        const uint32_t key = (uint32_t{drums} << 14) | (uint32_t{bank} << 7) | program;
        if (seen[key / 64] >> (key % 64) & 1) return;
        seen[key / 64] |= uint64_t{1} << (key % 64);
        if (count < capacity) out[count] = MidiProgram{bank, program, drums};
        ++count;
    }
};

struct Channel {
    uint8_t bank = 0, program = 0;
};

bool ReadTrack(Reader& r, Found& found) {
    Channel channels[kMidiChannels];
    uint8_t status = 0;
    while (r.ok && r.p < r.end) {
        r.Varlen();  // delta time
        uint8_t b = r.Byte();
        if (b == 0xFF) {  // meta event
            const uint8_t type = r.Byte();
            r.Skip(r.Varlen());
            if (type == 0x2F) return r.ok;  // end of track
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {  // system exclusive
            r.Skip(r.Varlen());
            continue;
        }
        if (b & 0x80) {
            if (b >= 0xF0) return false;  // no system common messages in a file
            status = b;
            b = r.Byte();
        } else if (!status) {
            return false;  // data without a running status
        }
        const int kind = status >> 4, ch = status & 0x0F;
        const bool drums = ch == kPercussionChannel;
        const uint8_t first = b;
        const uint8_t second = (kind == 0xC || kind == 0xD) ? 0 : r.Byte();
        switch (kind) {
            case 0x9:
                if (second) found.Add(channels[ch].bank, channels[ch].program, drums);
                break;
            case 0xB:
                if (first == 0) channels[ch].bank = second & 0x7F;
                break;
            case 0xC:
                channels[ch].program = first & 0x7F;
                found.Add(channels[ch].bank, channels[ch].program, drums);
                break;
            default: break;
        }
    }
    return false;  // no end-of-track event
}

}  // namespace

int32_t MidiPrograms(const uint8_t* data, size_t size, MidiProgram* out, int32_t capacity) {
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0) return -1;
    Reader r{data, data + size};
    r.Skip(4);
    const uint32_t headerLength = r.Be(4);
    if (headerLength < 6) return -1;
    r.Be(2);  // format
    const uint32_t tracks = r.Be(2);
    r.Skip(headerLength - 4);
    Found found{out, capacity < 0 ? 0 : capacity};
    for (uint32_t t = 0; t < tracks; ++t) {
        if (r.Be(4) != 0x4D54726Bu) return -1;  // "MTrk"
        const uint32_t length = r.Be(4);
        if (!r.ok || length > static_cast<size_t>(r.end - r.p)) return -1;
        Reader track{r.p, r.p + length};
        if (!ReadTrack(track, found)) return -1;
        r.Skip(length);
    }
    return r.ok ? found.count : -1;
}
