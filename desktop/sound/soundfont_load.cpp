// Which soundfont the tunes get: the one named in SDL_SOUNDFONTS or else
// the first of the standard places, cut to what the tunes play, every
// preset of it pinned.
#include <fluidsynth.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "desktop/sound/sound_sdl.h"
#include "desktop/tunes/soundfont_subset.h"
#include "platform/system.h"
#include "posix/file_read.h"

namespace desktop_sound {

constexpr const char* kSoundfontFailed = GameText("cannot load the soundfont for the tunes");
MidiUse g_tuneUse;  // over every tune loaded
bool g_wholeSoundfont = false;

// The cut of the open font for the tunes' use; false leaves it whole.
bool CutFont() {
    SoundfontLayout layout;
    if (g_wholeSoundfont || !FindPresetData(g_font.fileSize, ReadFont, nullptr, &layout) ||
        layout.presetSize > (64u << 20))
        return false;
    std::vector<uint8_t> tables(layout.presetSize);
    if (!PreadFully(g_font.fd, tables.data(), tables.size(), layout.presetData) ||
        !SubsetPresetData(tables, g_tuneUse, &g_font.tables) ||
        !PreadFully(g_font.fd, g_font.riff, sizeof g_font.riff, 0))
        return false;
    g_font.prefix = layout.presetData;
    const uint64_t riffSize = g_font.prefix + g_font.tables.size() - 8;
    if (riffSize > UINT32_MAX) return false;
    for (int i = 0; i < 4; ++i) g_font.riff[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    g_font.cut = true;
    return true;
}

// Every preset of the font stays loaded from start-up on, so that the
// tunes' program changes find their samples there: the cut holds just the
// ones the tunes reach; a font that could not be cut is loaded whole.
void PinPresets(int id) {
    fluid_sfont_t* font = fluid_synth_get_sfont_by_id(g_synth, id);
    if (!font) return;
    fluid_sfont_iteration_start(font);
    while (fluid_preset_t* p = fluid_sfont_iteration_next(font))
        fluid_synth_pin_preset(g_synth, id, fluid_preset_get_banknum(p), fluid_preset_get_num(p));
}

// One soundfont, cut if it can be, else whole; a file named by the player
// that fails says why.
bool TrySoundfont(const char* path, bool named) {
    FileRead r;
    CloseFont();
    g_font.fd = OpenRegularFile(path, UINT64_MAX, &g_font.fileSize, r);
    if (g_font.fd < 0) {
        if (named) ReportFileError(kSoundfontFailed, path, r);
        return false;
    }
    std::snprintf(g_font.name, sizeof g_font.name, "/dev/null/%s", path);
    for (bool cut = CutFont();; cut = false) {
        g_font.cut = cut;
        // FluidSynth's errors here would name the served name; the failure
        // is reported below with the path.
        fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
        const int id = fluid_synth_sfload(g_synth, g_font.name, 1);
        fluid_set_log_function(FLUID_ERR, fluid_default_log_function, nullptr);
        if (id != FLUID_FAILED) {
            PinPresets(id);
            return true;
        }
        if (!cut) break;
    }
    CloseFont();
    ReportFailure(kSoundfontFailed, path, GameText("not a soundfont FluidSynth can read"));
    return false;
}

// Loads the first soundfont that works from SDL_SOUNDFONTS (':' or ';'
// separated) or, when it is not set, from the standard places.
bool LoadSoundfont(const char* user) {
    char path[kPathMax];
    if (user && *user) {
        while (*user) {
            const size_t n = std::strcspn(user, ":;");
            if (n > 0 && n < sizeof path) {
                std::memcpy(path, user, n);
                path[n] = '\0';
                if (TrySoundfont(path, true)) return true;
            }
            user += n;
            if (*user) ++user;
        }
        return false;
    }
    bool anyThere = false;
    for (const char* place : kSoundfontPaths) {
        anyThere = anyThere || Readable(place);
        std::snprintf(path, sizeof path, "%s", place);
        if (TrySoundfont(path, false)) return true;
    }
    // None there at all: the first is the system's default place.
    if (!anyThere) ReportFailure(kSoundfontFailed, kSoundfontPaths[0], std::strerror(ENOENT));
    return false;
}

}  // namespace desktop_sound
