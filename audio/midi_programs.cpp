/*
 * Collects the distinct bank and program pairs of a MIDI file in one pass. ReadMidiFile feeds its
 * events to Visit, which tracks the selection in force on each channel and hands it to Found at a
 * program change or a sounding note. Found drops repeats through a bitmap.
 */
#include "audio/midi_programs.h"

#include "audio/midi_file.h"

namespace {

struct Found {
    MidiProgram* out;
    int32_t capacity;
    int32_t count = 0;
    uint64_t seen[2 * 128 * 128 / 64] = {};  // by drums, bank, program

    void Add(uint8_t bank, uint8_t program, bool drums) {
        // Packs the three values into 15 bits: drums, bank 1, program 5 gives 16384 + 128 + 5 =
        // 16517, which is bit 5 of word 258.
        const uint32_t key = (uint32_t{drums} << 14) | (uint32_t{bank} << 7) | program;
        if (seen[key / 64] >> (key % 64) & 1) return;
        seen[key / 64] |= uint64_t{1} << (key % 64);
        // Past capacity an entry is counted but not written, so the caller can learn the size
        // needed.
        if (count < capacity) out[count] = MidiProgram{bank, program, drums};
        ++count;
    }
};

struct Channel {
    uint8_t bank = 0, program = 0;
};

// The search over one file: the bank and program in force on each channel of
// the track being read.
struct Search {
    Found found;
    int32_t track = -1;
    Channel channels[kMidiChannels];
};

void Visit(void* context, const MidiEvent& e) {
    Search& s = *static_cast<Search*>(context);
    if (e.track != s.track) {  // each track starts from the defaults
        s.track = e.track;
        for (Channel& c : s.channels) c = Channel{};
    }
    const int kind = e.status >> 4, ch = e.status & 0x0F;
    const bool drums = ch == kPercussionChannel;
    Channel& c = s.channels[ch];
    switch (kind) {
        case 0x9:
            // A note on with velocity 0 is a note off, so it selects nothing.
            if (e.second) s.found.Add(c.bank, c.program, drums);
            break;
        case 0xB:
            if (e.first == 0) c.bank = e.second & 0x7F;
            break;
        case 0xC:
            c.program = e.first & 0x7F;
            s.found.Add(c.bank, c.program, drums);
            break;
        default: break;
    }
}

}  // namespace

int32_t MidiPrograms(const uint8_t* data, size_t size, MidiProgram* out, int32_t capacity) {
    if (!data) return -1;
    Search search;
    search.found = Found{out, capacity < 0 ? 0 : capacity};
    if (!ReadMidiFile(std::span<const uint8_t>(data, size), Visit, &search, nullptr)) return -1;
    return search.found.count;
}
