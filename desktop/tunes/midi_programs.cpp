#include "desktop/tunes/midi_programs.h"

#include "audio/midi_file.h"

namespace {

MidiProgramUse* Find(MidiUse& use, uint8_t bank, uint8_t program, bool drums) {
    for (int32_t i = 0; i < use.count; ++i) {
        MidiProgramUse& p = use.programs[i];
        if (p.bank == bank && p.program == program && p.drums == drums) return &p;
    }
    if (use.count == kMaxProgramUses) {
        use.overflow = true;
        return nullptr;
    }
    MidiProgramUse& p = use.programs[use.count++];
    p = MidiProgramUse{bank, program, drums, {0, 0}};
    return &p;
}

struct Channel {
    uint8_t bank = 0, program = 0;
};

// The search over one file: the bank and program in force on each channel of
// the track being read.
struct Search {
    MidiUse use;
    int32_t track = -1;
    Channel channels[kMidiChannels];
};

void Visit(void* context, const MidiEvent& e) {
    Search& s = *static_cast<Search*>(context);
    if (e.track != s.track) {  // each track starts from the defaults
        s.track = e.track;
        for (Channel& c : s.channels) c = Channel{};
    }
    if (e.status == 0xF0 || e.status == 0xF7) {
        s.use.sysex = true;
        return;
    }
    const int kind = e.status >> 4, ch = e.status & 0x0F;
    const bool drums = ch == kPercussionChannel;
    Channel& c = s.channels[ch];
    switch (kind) {
        case 0x9:
            if (e.second) {  // velocity 0 is a note-off
                MidiProgramUse* p = Find(s.use, c.bank, c.program, drums);
                if (p) p->keys[e.first >> 6 & 1] |= uint64_t{1} << (e.first & 63);
            }
            break;
        case 0xB:
            if (e.first == 0) c.bank = e.second & 0x7F;
            break;
        case 0xC:
            c.program = e.first & 0x7F;
            Find(s.use, c.bank, c.program, drums);
            break;
        default: break;
    }
}

}  // namespace

bool AddMidiUse(std::span<const uint8_t> file, MidiUse* use) {
    if (!use) return false;
    Search search;
    search.use = *use;
    if (!ReadMidiFile(file, Visit, &search, nullptr)) return false;
    *use = search.use;
    return true;
}
