#include "desktop/tunes/midi_programs.h"

#include <algorithm>
#include <vector>

#include "audio/midi_file.h"

namespace {

// FluidSynth's player sends each track's due events in turn once per block
// of 64 frames (1.45 ms at 44.1 kHz), timed to the millisecond: events of
// two tracks that close in time may reach the synth in either order.
constexpr double kPlayerStepMs = 3.0;
// Passes of a looping tune before its state at the loop point repeats.
constexpr int kMaxPasses = 8;

MidiProgramUse* Find(MidiUse& use, uint8_t bank, uint8_t program, bool drums) {
    if (drums) bank = 0;  // the kit's bank is fixed whatever was selected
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

// A channel as the synth holds it: the bank selected, and the preset the
// last program change (or the reset) chose with the bank then in force.
struct Channel {
    uint8_t bank = 0, presetBank = 0, program = 0;
    bool operator==(const Channel&) const = default;
};
struct State {
    Channel channels[kMidiChannels];
    bool operator==(const State&) const = default;
};

struct Event {
    uint64_t tick;
    int32_t track;
    uint8_t status, first, second;
};

struct Gather {
    std::vector<Event> events;
    bool sysex = false;
};

void Collect(void* context, const MidiEvent& e) {
    Gather& g = *static_cast<Gather*>(context);
    if (e.status == 0xF0 || e.status == 0xF7) {
        g.sysex = true;
        return;
    }
    g.events.push_back(Event{e.tick, e.track, e.status, e.first, e.second});
}

bool ChangesPreset(const Event& e) {
    const int kind = e.status >> 4;
    return kind == 0xC || (kind == 0xB && e.first == 0);
}

// Whether two tracks put a program change or bank select on a channel so
// near another event of that channel that the player may send them in
// either order. Within one tick the file's track order holds.
bool OrderUnsure(const std::vector<Event>& events, uint64_t window) {
    if (window == 0) return false;
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& a = events[i];
        for (size_t j = i + 1; j < events.size() && events[j].tick <= a.tick + window; ++j) {
            const Event& b = events[j];
            if (b.tick != a.tick && b.track != a.track && (a.status & 0x0F) == (b.status & 0x0F) &&
                (ChangesPreset(a) || ChangesPreset(b)))
                return true;
        }
    }
    return false;
}

// One pass over the events from `state`, booking each note on the preset
// selected on its channel; the state is left as the pass ends.
void Pass(const std::vector<Event>& events, State& state, MidiUse& use) {
    for (const Event& e : events) {
        const int kind = e.status >> 4, ch = e.status & 0x0F;
        const bool drums = ch == kPercussionChannel;
        Channel& c = state.channels[ch];
        switch (kind) {
            case 0x9:
                if (e.second) {  // velocity 0 is a note-off
                    MidiProgramUse* p = Find(use, c.presetBank, c.program, drums);
                    if (p) p->keys[e.first >> 6 & 1] |= uint64_t{1} << (e.first & 63);
                }
                break;
            case 0xB:
                // FluidSynth's GS bank select: the kit ignores it.
                if (e.first == 0 && !drums) c.bank = e.second & 0x7F;
                break;
            case 0xC:
                c.program = e.first & 0x7F;
                c.presetBank = c.bank;
                Find(use, c.presetBank, c.program, drums);
                break;
            default: break;
        }
    }
}

}  // namespace

bool AddMidiUse(std::span<const uint8_t> file, bool looping, MidiUse* use) {
    if (!use) return false;
    Gather g;
    MidiFileInfo info;
    if (!ReadMidiFile(file, Collect, &g, &info)) return false;
    MidiUse found = *use;
    found.sysex = found.sysex || g.sysex;
    // In time order, the tracks of one tick in file order.
    std::stable_sort(g.events.begin(), g.events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    });
    // Ticks within one step of the player, at the fastest tempo.
    const uint32_t division = info.division & 0x7FFF;
    const double msPerTick =
        division ? std::max<uint32_t>(info.fastestTempo, 1) / 1000.0 / division : 0.0;
    const uint64_t window =
        msPerTick > 0 ? static_cast<uint64_t>(kPlayerStepMs / msPerTick) : UINT64_MAX / 2;
    found.unsure = found.unsure || OrderUnsure(g.events, window);
    // A reset leaves every channel on program 0 of bank 0; a looping tune
    // plays on from where the last pass left it, until that repeats.
    State passStarts[kMaxPasses];
    State state;
    for (int pass = 0;; ++pass) {
        passStarts[pass] = state;
        Pass(g.events, state, found);
        if (!looping) break;
        bool repeats = false;
        for (int i = 0; i <= pass && !repeats; ++i) repeats = passStarts[i] == state;
        if (repeats) break;
        if (pass + 1 == kMaxPasses) {
            found.unsure = true;
            break;
        }
    }
    *use = found;
    return true;
}
