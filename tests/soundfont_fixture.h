// A small soundfont built in memory, and a reader that tells its presets as
// a synthesiser sees them: for the cut's tests and its fuzzer's seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sf {

// One four-byte generator record. What the amount means depends on oper: two packed keys for
// kKeyRange, a table index for kInstrument and kSampleId.
struct Gen {
    uint16_t oper, amount;
};
// Describe looks only at the first three, so a zone's kPan does not show in its text.
constexpr uint16_t kKeyRange = 43, kInstrument = 41, kSampleId = 53, kPan = 17;
// The low key goes in the low byte: Keys(0, 59) is 59 * 256 = 15104, stored as 00 3B in hex, which
// Describe reads back byte by byte.
inline Gen Keys(int lo, int hi) { return Gen{kKeyRange, uint16_t(lo | hi << 8)}; }

// One zone: its generators in order, and how many modulators it carries.
struct ZoneDef {
    // Written in the order given; nothing sorts them. A zone with no kInstrument or kSampleId at
    // its level is what Describe calls global.
    std::vector<Gen> gens;
    int mods = 0;
};
struct PresetDef {
    std::string name;
    uint16_t bank, program;
    std::vector<ZoneDef> zones;
};
struct InstDef {
    std::string name;
    std::vector<ZoneDef> zones;
};
struct SampleDef {
    std::string name;
    // The link is an index into the same sample list. Describe shows it only for types 2 and 4.
    uint16_t type = 1, link = 0;  // 1 mono, 2 right, 4 left
};

// Low byte first: 0x0502 in two bytes appends 02 05. Bits above the asked width are dropped.
inline void Put(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
// Fills the field with zeros, or cuts a longer name. A name that fills it has no closing zero,
// which is why Describe reads names with a length limit.
inline void Name(std::vector<uint8_t>& v, const std::string& n, size_t size) {
    for (size_t i = 0; i < size; ++i) v.push_back(i < n.size() ? uint8_t(n[i]) : 0);
}
// The size counts the body alone, and an odd body gets no pad byte, so the caller has to add one
// where it is wanted.
inline void Chunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body) {
    out.insert(out.end(), tag, tag + 4);
    Put(out, uint32_t(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
}
inline std::vector<uint8_t> List(const char* type, const std::vector<uint8_t>& body) {
    // Written straight out: GCC 12 takes a copy into a vector of four for
    // a write past it (-Warray-bounds).
    std::vector<uint8_t> out{'L', 'I', 'S', 'T'};
    // Unlike a plain chunk's, this size includes the four letters of the list type.
    Put(out, uint32_t(4 + body.size()), 4);
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The three tables of one level (bags, modulators, generators) for zones.
template <typename Def>
void Level(const std::vector<Def>& defs, std::vector<uint8_t>& bags, std::vector<uint8_t>& mods,
           std::vector<uint8_t>& gens, std::vector<uint32_t>& firstBag) {
    // These count across all definitions and do not restart, because the tables are shared by the
    // whole level and hold absolute indexes.
    uint32_t bag = 0, mod = 0, gen = 0;
    for (const Def& d : defs) {
        firstBag.push_back(bag);
        for (const ZoneDef& z : d.zones) {
            // The bag goes out before its generators and modulators, so it holds where they start.
            // Zones of two and one generators give starts 0 and 2, and the closing bag gives 3.
            Put(bags, gen, 2), Put(bags, mod, 2), ++bag;
            for (int m = 0; m < z.mods; ++m, ++mod)
                Put(mods, 0x0502, 2), Put(mods, 48, 2), Put(mods, 960, 2), Put(mods, 0, 2),
                    Put(mods, 0, 2);
            for (const Gen& g : z.gens) Put(gens, g.oper, 2), Put(gens, g.amount, 2), ++gen;
        }
    }
    // One entry more than there are definitions: the closing header needs it, and the last
    // definition's zones end there.
    firstBag.push_back(bag);
    Put(bags, gen, 2), Put(bags, mod, 2);
    // The closing records, ten bytes for a modulator and four for a generator. No bag counts them.
    mods.insert(mods.end(), 10, 0);
    gens.insert(gens.end(), 4, 0);
}

// The preset tables, "LIST" header included.
inline std::vector<uint8_t> PresetTables(const std::vector<PresetDef>& presets,
                                         const std::vector<InstDef>& insts,
                                         const std::vector<SampleDef>& samples) {
    std::vector<uint8_t> pbag, pmod, pgen, ibag, imod, igen, phdr, inst, shdr;
    std::vector<uint32_t> pfirst, ifirst;
    Level(presets, pbag, pmod, pgen, pfirst);
    Level(insts, ibag, imod, igen, ifirst);
    // The extra round writes the closing record, and each use of presets[i] is guarded because i
    // is then past the end.
    for (size_t i = 0; i <= presets.size(); ++i) {
        const bool end = i == presets.size();
        Name(phdr, end ? "EOP" : presets[i].name, 20);
        Put(phdr, end ? 0 : presets[i].program, 2), Put(phdr, end ? 0 : presets[i].bank, 2);
        // The three zero fields bring the record to 20 + 6 + 12 = 38 bytes, the size Describe
        // steps by.
        Put(phdr, pfirst[i], 2), Put(phdr, 0, 4), Put(phdr, 0, 4), Put(phdr, 0, 4);
    }
    for (size_t i = 0; i <= insts.size(); ++i) {
        Name(inst, i == insts.size() ? "EOI" : insts[i].name, 20);
        Put(inst, ifirst[i], 2);
    }
    for (size_t i = 0; i <= samples.size(); ++i) {
        const bool end = i == samples.size();
        Name(shdr, end ? "EOS" : samples[i].name, 20);
        // Each sample owns 100 points, as File lays them out. Sample 2 starts at 200, ends at 250
        // and loops from 210 to 240.
        const uint32_t start = uint32_t(i * 100);
        Put(shdr, end ? 0 : start, 4), Put(shdr, end ? 0 : start + 50, 4);
        Put(shdr, end ? 0 : start + 10, 4), Put(shdr, end ? 0 : start + 40, 4);
        Put(shdr, end ? 0 : 22050, 4), shdr.push_back(60), shdr.push_back(0);
        Put(shdr, end ? 0 : samples[i].link, 2), Put(shdr, end ? 0 : samples[i].type, 2);
    }
    std::vector<uint8_t> body;
    // Describe expects the nine tables in exactly this order.
    Chunk(body, "phdr", phdr), Chunk(body, "pbag", pbag), Chunk(body, "pmod", pmod);
    Chunk(body, "pgen", pgen), Chunk(body, "inst", inst), Chunk(body, "ibag", ibag);
    Chunk(body, "imod", imod), Chunk(body, "igen", igen), Chunk(body, "shdr", shdr);
    return List("pdta", body);
}

// A whole file: INFO (of `infoExtra` more bytes, odd if asked, padded or
// not), the sample data for `samples` samples, and the tables.
inline std::vector<uint8_t> File(const std::vector<uint8_t>& pdta, size_t samples,
                                 bool oddInfo = false, bool padded = true) {
    std::vector<uint8_t> ifil, info;
    Put(ifil, 2, 2), Put(ifil, 1, 2);
    Chunk(info, "ifil", ifil);
    std::vector<uint8_t> name(oddInfo ? 5 : 6, 'x');
    Chunk(info, "INAM", name);
    std::vector<uint8_t> infoList = List("INFO", info);
    // The pad goes after the finished list, so the list's size does not count it. Without it the
    // next list starts at an odd offset.
    if (oddInfo && padded) infoList.push_back(0);
    std::vector<uint8_t> smpl;
    // Two bytes a point, 200 for each sample. The values are a repeatable ramp that wraps at 16
    // bits.
    for (size_t i = 0; i < samples * 100; ++i) Put(smpl, uint32_t(i * 37), 2);
    std::vector<uint8_t> sdtaBody;
    Chunk(sdtaBody, "smpl", smpl);
    std::vector<uint8_t> body = List("sfbk", infoList);
    // Drops "LIST" and its size but keeps "sfbk", since Chunk below writes the outer tag and size.
    body.erase(body.begin(), body.begin() + 8);  // "sfbk" and the INFO list
    const std::vector<uint8_t> sdta = List("sdta", sdtaBody);
    body.insert(body.end(), sdta.begin(), sdta.end());
    body.insert(body.end(), pdta.begin(), pdta.end());
    std::vector<uint8_t> out;
    Chunk(out, "RIFF", body);
    return out;
}

inline uint32_t Get(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// Each preset as "bank:program name [zone; zone]", a zone as its key range
// and what it plays, an instrument's zones nested: "0-59 piano(0-127 s0)".
// The global zones read "global". Empty when the tables cannot be read.
inline std::string Describe(const std::vector<uint8_t>& pdta) {
    const uint8_t* t[9] = {};
    size_t n[9] = {};
    const char* tags[9] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
    const size_t sizes[9] = {38, 4, 10, 4, 22, 4, 10, 4, 46};
    // Skips "LIST", its size and "pdta".
    size_t at = 12;
    for (int i = 0; i < 9; ++i) {
        if (at + 8 > pdta.size() || std::memcmp(&pdta[at], tags[i], 4) != 0) return "";
        const uint32_t size = Get(&pdta[at + 4], 4);
        t[i] = &pdta[at + 8];
        // The count includes the closing record, so the loops below stop one short of it.
        n[i] = size / sizes[i];
        at += 8 + size;
    }
    const auto name = [](const uint8_t* r) {
        return std::string(reinterpret_cast<const char*>(r),
                           strnlen(reinterpret_cast<const char*>(r), 20));
    };
    // Serves both levels: a preset's zones name instruments, an instrument's name samples. The
    // target is the generator that holds the index, and inner turns that index into text.
    const auto zones = [&](int hdr, size_t bagField, int bag, int gen, size_t h, uint16_t target,
                           auto inner) {
        std::string s;
        const uint32_t first = Get(t[hdr] + h * sizes[hdr] + bagField, 2);
        // A record does not store its own end; it is the next record's first bag. This is what
        // makes the closing header necessary.
        const uint32_t last = Get(t[hdr] + (h + 1) * sizes[hdr] + bagField, 2);
        for (uint32_t b = first; b < last; ++b) {
            const uint32_t g0 = Get(t[bag] + b * 4, 2), g1 = Get(t[bag] + b * 4 + 4, 2);
            std::string keys = "0-127", what = "global";
            for (uint32_t g = g0; g < g1; ++g) {
                const uint8_t* r = t[gen] + g * 4;
                if (Get(r, 2) == kKeyRange)
                    keys = std::to_string(r[2]) + "-" + std::to_string(r[3]);
                if (Get(r, 2) == target) what = inner(Get(r + 2, 2));
            }
            // A global zone is printed without its key range, even if it has one.
            s += (s.empty() ? "" : "; ") + (what == "global" ? what : keys + " " + what);
        }
        return s;
    };
    std::string out;
    for (size_t p = 0; p + 1 < n[0]; ++p) {
        const uint8_t* r = t[0] + p * 38;
        // The record holds the program before the bank, at 20 and 22, but the text puts the bank
        // first.
        out += std::to_string(Get(r + 22, 2)) + ":" + std::to_string(Get(r + 20, 2)) + " " +
               name(r) + " [" +
               zones(0, 24, 1, 3, p, kInstrument,
                     [&](uint32_t i) {
                         return name(t[4] + i * 22) + "(" +
                                zones(4, 20, 5, 7, i, kSampleId,
                                      [&](uint32_t s) {
                                          const uint8_t* h = t[8] + s * 46;
                                          std::string d = name(h);
                                          // True for types 2 and 4 but not for mono, 1. A stereo
                                          // half then reads as its own name, ">" and its
                                          // partner's.
                                          if (Get(h + 44, 2) & 6) {
                                              d += '>';
                                              d += name(t[8] + Get(h + 42, 2) * 46);
                                          }
                                          return d;
                                      }) +
                                ")";
                     }) +
               "]\n";
    }
    // Lists each sample in the table, used or not, so one that no zone plays still shows.
    out += "samples:";
    for (size_t s = 0; s + 1 < n[8]; ++s) {
        out += ' ';
        out += name(t[8] + s * 46);
    }
    return out;
}

}  // namespace sf
