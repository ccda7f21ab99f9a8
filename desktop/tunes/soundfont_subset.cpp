#include "desktop/tunes/soundfont_subset.h"

#include <cstring>
#include <utility>

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | uint32_t{U16(p + 2)} << 16; }
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}
bool Tag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// The generators that name what a zone plays, and its key range.
constexpr uint16_t kGenInstrument = 41;
constexpr uint16_t kGenKeyRange = 43;
constexpr uint16_t kGenSampleId = 53;
constexpr uint16_t kDrumBank = 128;
// The sample types whose link names a stereo partner.
constexpr uint16_t kLinkedTypes = 2 | 4 | 8;

// The nine tables, in the order a soundfont keeps them.
enum Table { Phdr, Pbag, Pmod, Pgen, Inst, Ibag, Imod, Igen, Shdr, kTables };
constexpr const char* kTableTags[kTables] = {"phdr", "pbag", "pmod", "pgen", "inst",
                                             "ibag", "imod", "igen", "shdr"};
constexpr size_t kRecordSizes[kTables] = {38, 4, 10, 4, 22, 4, 10, 4, 46};
// Where the bag index lies in a header record (presets and instruments).
constexpr size_t kPhdrBag = 24;
constexpr size_t kInstBag = 20;
constexpr size_t kShdrLink = 42;
constexpr size_t kShdrType = 44;

struct Tables {
    const uint8_t* at[kTables];
    size_t count[kTables];  // records, the closing one included
    const uint8_t* Record(int t, size_t i) const { return at[t] + i * kRecordSizes[t]; }
};

// 128 keys as a set.
struct Keys {
    uint64_t bits[2] = {0, 0};
    bool Empty() const { return (bits[0] | bits[1]) == 0; }
    Keys And(const Keys& o) const { return Keys{{bits[0] & o.bits[0], bits[1] & o.bits[1]}}; }
    void Add(const Keys& o) {
        bits[0] |= o.bits[0];
        bits[1] |= o.bits[1];
    }
    static Keys Range(int lo, int hi) {
        Keys k;
        for (int key = lo; key <= hi && key < 128; ++key)
            k.bits[key >> 6] |= uint64_t{1} << (key & 63);
        return k;
    }
};

bool ReadTables(std::span<const uint8_t> pdta, Tables* t) {
    if (pdta.size() < 12 || !Tag(pdta.data(), "LIST") || !Tag(pdta.data() + 8, "pdta"))
        return false;
    const uint64_t listSize = U32(pdta.data() + 4);
    if (listSize < 4 || listSize > pdta.size() - 8) return false;
    const uint8_t* p = pdta.data() + 12;
    const uint8_t* end = pdta.data() + 8 + listSize;
    for (int i = 0; i < kTables; ++i) {
        if (end - p < 8 || !Tag(p, kTableTags[i])) return false;
        const uint32_t size = U32(p + 4);
        if (size > static_cast<uint64_t>(end - p - 8) || size % kRecordSizes[i] != 0 ||
            size < kRecordSizes[i])
            return false;
        t->at[i] = p + 8;
        t->count[i] = size / kRecordSizes[i];
        p += 8 + size;
    }
    // Each list of zones, generators and modulators runs to where the next
    // begins, so the indices must rise and stay within their tables.
    const auto rising = [&](int table, size_t field, size_t bound) {
        uint32_t last = 0;
        for (size_t i = 0; i < t->count[table]; ++i) {
            const uint32_t v = U16(t->Record(table, i) + field);
            if (v < last || v > bound) return false;
            last = v;
        }
        return true;
    };
    return rising(Phdr, kPhdrBag, t->count[Pbag] - 1) && rising(Pbag, 0, t->count[Pgen] - 1) &&
           rising(Pbag, 2, t->count[Pmod] - 1) && rising(Inst, kInstBag, t->count[Ibag] - 1) &&
           rising(Ibag, 0, t->count[Igen] - 1) && rising(Ibag, 2, t->count[Imod] - 1);
}

// A zone's generators and modulators: [first, last) of each table.
struct Zone {
    uint32_t gen, genEnd, mod, modEnd;
};

Zone ZoneAt(const Tables& t, int bagTable, size_t bag) {
    const uint8_t* b = t.Record(bagTable, bag);
    const uint8_t* next = b + kRecordSizes[bagTable];
    return Zone{U16(b), U16(next), U16(b + 2), U16(next + 2)};
}

// What a zone plays (the index its instrument or sample generator names,
// -1 for none, kMisplaced when that generator is not the zone's last, as a
// soundfont must have it) and the keys it answers: its range when that is
// the first generator, as it must be, else every key.
constexpr int32_t kMisplaced = -2;
struct ZoneTarget {
    int32_t target;
    Keys keys;
};

ZoneTarget TargetOf(const Tables& t, int genTable, const Zone& z, uint16_t targetGen) {
    ZoneTarget zt{-1, Keys::Range(0, 127)};
    for (uint32_t g = z.gen; g < z.genEnd; ++g) {
        const uint8_t* r = t.Record(genTable, g);
        const uint16_t oper = U16(r);
        if (oper == kGenKeyRange && g == z.gen) zt.keys = Keys::Range(r[2], r[3]);
        if (oper == targetGen)
            zt.target = g + 1 == z.genEnd && zt.target == -1 ? U16(r + 2) : kMisplaced;
    }
    return zt;
}

int32_t FindPreset(const Tables& t, uint16_t bank, uint16_t program) {
    for (size_t i = 0; i + 1 < t.count[Phdr]; ++i) {
        const uint8_t* r = t.Record(Phdr, i);
        if (U16(r + 20) == program && U16(r + 22) == bank) return static_cast<int32_t>(i);
    }
    return -1;
}

// The preset a program change lands on, with a synthesiser's fallbacks.
int32_t ReachedPreset(const Tables& t, const MidiProgramUse& u) {
    if (u.drums) {
        const int32_t p = FindPreset(t, kDrumBank, u.program);
        return p >= 0 ? p : FindPreset(t, kDrumBank, 0);
    }
    int32_t p = FindPreset(t, u.bank, u.program);
    if (p < 0) p = FindPreset(t, 0, u.program);
    if (p < 0) p = FindPreset(t, 0, 0);
    return p;
}

// Appends one table's chunk header; its records follow.
size_t BeginTable(std::vector<uint8_t>& out, int table) {
    const size_t at = out.size();
    out.insert(out.end(), kTableTags[table], kTableTags[table] + 4);
    out.insert(out.end(), 4, 0);
    return at;
}
void EndTable(std::vector<uint8_t>& out, size_t at) {
    Put32(out.data() + at + 4, static_cast<uint32_t>(out.size() - at - 8));
}
uint8_t* Append(std::vector<uint8_t>& out, const uint8_t* record, size_t size) {
    out.insert(out.end(), record, record + size);
    return out.data() + out.size() - size;
}

// One level (presets over instruments, or instruments over samples): the
// kept headers with their kept zones, each zone's target renumbered.
struct Level {
    int header, bag, mod, gen;
    size_t bagField;
    uint16_t targetGen;
};
constexpr Level kPresetLevel{Phdr, Pbag, Pmod, Pgen, kPhdrBag, kGenInstrument};
constexpr Level kInstrumentLevel{Inst, Ibag, Imod, Igen, kInstBag, kGenSampleId};

// Which zones of header h are kept, given the keys reaching it.
template <typename Visit>
void ForKeptZones(const Tables& t, const Level& l, size_t h, const Keys& keys, Visit visit) {
    const uint32_t first = U16(t.Record(l.header, h) + l.bagField);
    const uint32_t last = U16(t.Record(l.header, h + 1) + l.bagField);
    for (uint32_t b = first; b < last; ++b) {
        const Zone z = ZoneAt(t, l.bag, b);
        const ZoneTarget zt = TargetOf(t, l.gen, z, l.targetGen);
        // The first zone naming nothing is the global one, always kept; any
        // other naming nothing is ignored by a synthesiser, and here left
        // out, lest it come first. A zone whose keys no note strikes never
        // sounds.
        const Keys reached = keys.And(zt.keys);
        if (zt.target == -1 ? b != first : zt.target >= 0 && reached.Empty()) continue;
        visit(z, zt.target, reached);
    }
}

// Marks what the kept zones of the kept headers of a level name, with the
// keys reaching each; false when a zone names beyond its table.
bool KeepTargets(const Tables& t, const Level& l, const std::vector<bool>& kept,
                 const std::vector<Keys>& keys, std::vector<bool>& keptTargets,
                 std::vector<Keys>& targetKeys) {
    bool valid = true;
    for (size_t h = 0; h < kept.size(); ++h) {
        if (!kept[h]) continue;
        ForKeptZones(t, l, h, keys[h], [&](const Zone&, int32_t target, const Keys& k) {
            if (target == -1) return;
            if (target < 0 || static_cast<size_t>(target) >= keptTargets.size()) {
                valid = false;
                return;
            }
            keptTargets[target] = true;
            targetKeys[target].Add(k);
        });
    }
    return valid;
}

// Writes the kept headers of a level, their bags, modulators and
// generators; `newIndex` renumbers the targets.
void WriteLevel(const Tables& t, const Level& l, const std::vector<Keys>& reach,
                const std::vector<bool>& kept, const std::vector<int32_t>& newIndex,
                std::vector<uint8_t>& out) {
    std::vector<uint8_t> headers, bags, mods, gens;
    uint32_t bagCount = 0, modCount = 0, genCount = 0;
    for (size_t h = 0; h + 1 < t.count[l.header]; ++h) {
        if (!kept[h]) continue;
        Put16(Append(headers, t.Record(l.header, h), kRecordSizes[l.header]) + l.bagField,
              bagCount);
        ForKeptZones(t, l, h, reach[h], [&](const Zone& z, int32_t, const Keys&) {
            uint8_t bag[4];
            Put16(bag, genCount);
            Put16(bag + 2, modCount);
            Append(bags, bag, 4);
            ++bagCount;
            for (uint32_t m = z.mod; m < z.modEnd; ++m, ++modCount)
                Append(mods, t.Record(l.mod, m), kRecordSizes[l.mod]);
            for (uint32_t g = z.gen; g < z.genEnd; ++g, ++genCount) {
                uint8_t* r = Append(gens, t.Record(l.gen, g), kRecordSizes[l.gen]);
                if (U16(r) == l.targetGen)
                    Put16(r + 2, static_cast<uint32_t>(newIndex[U16(r + 2)]));
            }
        });
    }
    // The closing records, as the font had them, pointing past the end.
    const size_t closing = t.count[l.header] - 1;
    Put16(Append(headers, t.Record(l.header, closing), kRecordSizes[l.header]) + l.bagField,
          bagCount);
    uint8_t bag[4];
    Put16(bag, genCount);
    Put16(bag + 2, modCount);
    Append(bags, bag, 4);
    Append(mods, t.Record(l.mod, t.count[l.mod] - 1), kRecordSizes[l.mod]);
    Append(gens, t.Record(l.gen, t.count[l.gen] - 1), kRecordSizes[l.gen]);
    const std::pair<int, const std::vector<uint8_t>*> tables[] = {
        {l.header, &headers}, {l.bag, &bags}, {l.mod, &mods}, {l.gen, &gens}};
    for (const auto& [tag, records] : tables) {
        const size_t at = BeginTable(out, tag);
        out.insert(out.end(), records->begin(), records->end());
        EndTable(out, at);
    }
}

// Renumbering: the kept indices, in order.
std::vector<int32_t> Renumber(const std::vector<bool>& kept) {
    std::vector<int32_t> index(kept.size(), -1);
    int32_t next = 0;
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i]) index[i] = next++;
    return index;
}

}  // namespace

bool FindPresetData(uint64_t fileSize, SoundfontRead read, void* context, SoundfontLayout* layout) {
    uint8_t h[12];
    if (fileSize < 12 || !read(context, 0, h, 12) || !Tag(h, "RIFF") || !Tag(h + 8, "sfbk"))
        return false;
    const char* order[] = {"INFO", "sdta", "pdta"};
    uint64_t at = 12;
    for (int i = 0; i < 3; ++i) {
        if (at + 12 > fileSize || !read(context, at, h, 12)) return false;
        if (!Tag(h, "LIST") || !Tag(h + 8, order[i])) return false;
        const uint64_t size = U32(h + 4);
        if (size < 4 || size > fileSize - at - 8) return false;
        if (i == 2) {
            *layout = SoundfontLayout{at, size + 8};
            return true;
        }
        uint64_t next = at + 8 + size;
        // An odd list is padded to an even size by the standard, though
        // some converters write none; the next list's header tells which.
        if (size & 1) {
            uint8_t tag[4];
            if (next + 4 > fileSize || !read(context, next, tag, 4) || !Tag(tag, "LIST")) ++next;
        }
        at = next;
    }
    return false;
}

bool SubsetPresetData(std::span<const uint8_t> pdta, const MidiUse& use,
                      std::vector<uint8_t>* out) {
    if (use.sysex || use.overflow || use.unsure || !out) return false;
    Tables t;
    if (!ReadTables(pdta, &t)) return false;
    const size_t presets = t.count[Phdr] - 1, instruments = t.count[Inst] - 1,
                 samples = t.count[Shdr] - 1;

    // The presets reached, with the keys struck on each.
    std::vector<Keys> presetKeys(presets);
    std::vector<bool> keptPresets(presets, false);
    for (int32_t i = 0; i < use.count; ++i) {
        const MidiProgramUse& u = use.programs[i];
        const int32_t p = ReachedPreset(t, u);
        if (p < 0) continue;
        keptPresets[p] = true;
        presetKeys[p].Add(Keys{{u.keys[0], u.keys[1]}});
    }
    // The instruments their kept zones name, with the keys reaching each;
    // then the samples theirs name.
    std::vector<Keys> instrumentKeys(instruments), sampleKeys(samples);
    std::vector<bool> keptInstruments(instruments, false), keptSamples(samples, false);
    if (!KeepTargets(t, kPresetLevel, keptPresets, presetKeys, keptInstruments, instrumentKeys) ||
        !KeepTargets(t, kInstrumentLevel, keptInstruments, instrumentKeys, keptSamples, sampleKeys))
        return false;
    // The stereo partners of the kept samples.
    for (size_t s = 0; s < samples; ++s) {
        const uint8_t* r = t.Record(Shdr, s);
        const uint16_t link = U16(r + kShdrLink);
        if (keptSamples[s] && (U16(r + kShdrType) & kLinkedTypes) && link < samples)
            keptSamples[link] = true;
    }
    const std::vector<int32_t> instrumentIndex = Renumber(keptInstruments);
    const std::vector<int32_t> sampleIndex = Renumber(keptSamples);

    std::vector<uint8_t> cut = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'p', 'd', 't', 'a'};
    WriteLevel(t, kPresetLevel, presetKeys, keptPresets, instrumentIndex, cut);
    WriteLevel(t, kInstrumentLevel, instrumentKeys, keptInstruments, sampleIndex, cut);
    const size_t at = BeginTable(cut, Shdr);
    for (size_t s = 0; s < samples; ++s) {
        if (!keptSamples[s]) continue;
        uint8_t* r = Append(cut, t.Record(Shdr, s), kRecordSizes[Shdr]);
        const uint16_t link = U16(r + kShdrLink);
        if ((U16(r + kShdrType) & kLinkedTypes) && link < samples)
            Put16(r + kShdrLink, static_cast<uint32_t>(sampleIndex[link]));
    }
    Append(cut, t.Record(Shdr, samples), kRecordSizes[Shdr]);
    EndTable(cut, at);
    Put32(cut.data() + 4, static_cast<uint32_t>(cut.size() - 8));
    *out = std::move(cut);
    return true;
}
