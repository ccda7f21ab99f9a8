// A soundfont file with any content, cut for a use taken from the input.
// Finding the preset tables never reads past the file; a cut is made or
// refused without fault, is no larger than the tables it came from, and is
// itself tables that cut again to the same bytes.
#include <cstring>
#include <vector>

#include "desktop/tunes/soundfont_subset.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Span {
    const uint8_t* data;
    size_t size;
};

bool ReadSpan(void* context, uint64_t offset, void* out, size_t size) {
    const Span& s = *static_cast<const Span*>(context);
    if (offset > s.size || size > s.size - offset) return false;
    std::memcpy(out, s.data + offset, size);
    return true;
}

// Programs and keys from the input's last bytes, so the cut varies with it.
MidiUse UseFrom(const uint8_t* data, size_t size) {
    MidiUse use;
    for (size_t i = size >= 24 ? size - 24 : 0; i + 3 <= size && use.count < 8; i += 3) {
        MidiProgramUse& p = use.programs[use.count++];
        p = MidiProgramUse{
            uint8_t(data[i] & 0x7F), uint8_t(data[i + 1] & 0x7F), bool(data[i] & 0x80), {0, 0}};
        p.keys[data[i + 2] >> 6 & 1] |= uint64_t{1} << (data[i + 2] & 63);
        p.keys[0] |= data[i + 1] & 0x80 ? ~uint64_t{0} : 0;
    }
    return use;
}

void CheckCut(std::span<const uint8_t> tables, const MidiUse& use) {
    std::vector<uint8_t> cut;
    if (!SubsetPresetData(tables, use, &cut)) return;
    FUZZ_CHECK(cut.size() <= tables.size());
    std::vector<uint8_t> again;
    FUZZ_CHECK(SubsetPresetData(cut, use, &again));
    FUZZ_CHECK(again == cut);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MidiUse use = UseFrom(data, size);
    Span file{data, size};
    SoundfontLayout layout{};
    if (FindPresetData(size, ReadSpan, &file, &layout)) {
        FUZZ_CHECK(layout.presetData >= 12 && layout.presetSize <= size - layout.presetData);
        CheckCut(std::span<const uint8_t>(data + layout.presetData, layout.presetSize), use);
    }
    // The input as the tables themselves.
    CheckCut(std::span<const uint8_t>(data, size), use);
    return 0;
}
