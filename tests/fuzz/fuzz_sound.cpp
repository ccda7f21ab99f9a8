// The sound files as the desktop audio reads them (SDL2_mixer on SDL's
// silent driver, FluidSynth): any bytes as a slot's wave file and as its
// MIDI file. Loading, playing, stopping and unloading must not crash or
// leak, and each slot that fails says why on one line. A tune the load
// accepts is then played by FluidSynth as the game loops it, from the top
// and again across its end, for a bounded number of samples: a tune that
// could spin the synthesiser's loop hangs the run, which the fuzzer's time
// limit reports.
#include <fluidsynth.h>
#include <sys/stat.h>

#include <cstdlib>

#include "audio/midi_song.h"
#include "audio/sound.h"
#include "desktop/playback_sdlmixer.h"
#include "desktop/system_desktop.h"
#include "headless/system_headless.h"
#include "platform/playback.h"
#include "tests/fuzz/fuzz_support.h"

// The desktop player's message boxes: a broken file is expected here.
void ShowMessageBox(const char*, const char*, const char*) {}

namespace {

constexpr int kBlock = 64;
constexpr int kBlocks = 32;  // from the top, and again before the end

void Render(fluid_synth_t* synth) {
    float buffer[2 * kBlock];
    for (int i = 0; i < kBlocks; ++i)
        fluid_synth_write_float(synth, kBlock, buffer, 0, 2, buffer, 1, 2);
}

// The accepted tune looped three times, its events sent to the synth only
// as far as the player goes (no soundfont: the synth makes no sound).
void LoopTune(fluid_synth_t* synth, std::span<const uint8_t> bytes, bool tried) {
    fluid_player_t* player = new_fluid_player(synth);
    FUZZ_CHECK(player != nullptr);
    FUZZ_CHECK(fluid_player_add_mem(player, bytes.data(), bytes.size()) == FLUID_OK);
    fluid_player_set_loop(player, 3);
    fluid_player_play(player);
    Render(synth);
    const int total = fluid_player_get_total_ticks(player);
    // FluidSynth's own trial at load (made when the game's synth is up)
    // lets through only tunes with a length.
    if (tried) FUZZ_CHECK(total > 0);
    if (total > 0) fluid_player_seek(player, total - 1);
    Render(synth);
    fluid_player_stop(player);
    delete_fluid_player(player);
    fluid_synth_system_reset(synth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool tried = false;
    static fluid_synth_t* synth = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SetSystemEcho(false);
        EnterScratchDirectory("sound");
        mkdir("data", 0755);
        if (!InitAudio()) {
            std::fprintf(stderr, "torvalune fuzz: no audio on the dummy driver\n");
            std::abort();
        }
        // Without a soundfont the game's synth stays down and the load
        // tries no tune in FluidSynth.
        tried = DebugLines().empty();
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_settings_t* settings = new_fluid_settings();
        fluid_settings_setint(settings, "player.reset-synth", 0);
        return new_fluid_synth(settings);
    }();
    FUZZ_CHECK(synth != nullptr);
    const std::span<const uint8_t> bytes(data, size);
    WriteFileOrDie("data/fuzz.wav", bytes);
    WriteFileOrDie("data/fuzz.mid", bytes);
    ClearSystemRecords();
    DefineSound("data/fuzz.wav", 1, 0, 0);
    const size_t before = FailureReports().size();
    DefineSound("data/fuzz.mid", 9, 1, 1);
    const bool accepted = FailureReports().size() == before;
    DefineSound("data/fuzz.mid", 12, 1, 0);
    FUZZ_CHECK(FailureReports().size() <= 3);
    // Our own reading of the file agrees with the load: nothing it refuses
    // reaches FluidSynth.
    if (accepted) FUZZ_CHECK(CheckMidiSong(bytes) == MidiSong::Playable);
    for (int slot : {1, 9, 12, 1, 9}) PlaySound(slot);
    for (int slot : {9, 1, 12}) StopSound(slot);
    MuteAudio();
    UnmuteAudio();
    ReleaseSoundTable();
    FUZZ_CHECK(SoundAt(1) == nullptr && SoundAt(9) == nullptr);
    if (accepted) LoopTune(synth, bytes, tried);
    return 0;
}
