// A General MIDI soundfont cut down to what the tunes play. A GM font is
// mostly instruments the tunes never select and, within those they do, key
// zones they never strike: the cut keeps the file's sample data where it is
// and rewrites only its preset tables, so a synthesiser that loads samples
// preset by preset reads and keeps just the ones the tunes can sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "desktop/tunes/midi_programs.h"

// Where a soundfont's preset tables (its "pdta" list) lie in its file: they
// come last, after the "INFO" and "sdta" lists, so that the file's bytes
// before them followed by other tables make a soundfont again.
struct SoundfontLayout {
    uint64_t presetData;  // offset of the list's "LIST" header
    uint64_t presetSize;  // the list's size, its 8-byte header included
};

// Reads `size` bytes at `offset` of the file; false when it cannot.
using SoundfontRead = bool (*)(void* context, uint64_t offset, void* out, size_t size);

// Walks the lists of a RIFF soundfont of `fileSize` bytes. False when the
// file is not one, or its preset tables are not the last of its lists.
bool FindPresetData(uint64_t fileSize, SoundfontRead read, void* context, SoundfontLayout* layout);

// The preset tables, "LIST" header included, with only the presets that
// `use` can reach (as a synthesiser falls back, for a program the font does
// not have, to bank 0 and then to program 0; on the percussion channel, to
// the standard kit), and in each only the zones that a struck key can reach,
// with the instruments and samples those name. False, with `out` untouched,
// when the tables cannot be read, or when `use` holds a system exclusive
// message, more programs than it could count or an order it cannot be sure
// of: then the font is to be loaded whole.
bool SubsetPresetData(std::span<const uint8_t> pdta, const MidiUse& use, std::vector<uint8_t>* out);
