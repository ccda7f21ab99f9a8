// The tunes' synthesiser: FluidSynth started with the game's settings and
// the served soundfont, a trial synth that tells whether a tune plays, and
// each tune's loudness measured once its soundfont is in.
#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/sound.h"
#include "desktop/sound/sound_sdl.h"
#include "desktop/tunes/loudness.h"
#include "platform/system.h"

namespace desktop_sound {

// Each tune is measured at kTuneGain once the soundfont is loaded, then
// set to kTuneLoudness (audio/sound.h), raised or lowered at most so far;
// the longest passage measured of it.
constexpr double kMaxTuneBoost = 4.0, kMaxTuneCut = 0.125;
constexpr double kMaxMeasuredSeconds = 300.0;

// Blocks of the synth's 64 frames that the load's trial plays of a tune.
constexpr int kTrialBlocks = 2;

// The synthesiser that renders the tunes.
fluid_settings_t* g_settings = nullptr;

fluid_synth_t* g_synth = nullptr;

// A synth without a soundfont, on which each tune is tried at load.
fluid_settings_t* g_trialSettings = nullptr;

fluid_synth_t* g_trialSynth = nullptr;
bool g_fontLoaded = false;
char g_chosenFont[kPathMax];  // the player's, or empty
bool g_fontTried = false;     // FinishSoundLoading has been

// Without a synthesiser the tunes stay silent; said once.
void StartSynth() {
    // FluidSynth's warnings are not the player's: each reset tells of every
    // channel the cut soundfont has no preset for. Its errors still show.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    g_settings = new_fluid_settings();
    if (g_settings) {
        fluid_settings_setnum(g_settings, "synth.sample-rate", kRate);
        fluid_settings_setnum(g_settings, "synth.gain", kTuneGain);
        // Each play request resets the synth itself; a reset at the loop
        // point would cut the ringing notes there.
        fluid_settings_setint(g_settings, "player.reset-synth", 0);
        fluid_settings_setint(g_settings, "synth.dynamic-sample-loading", 1);
        g_synth = new_fluid_synth(g_settings);
    }
    if (!g_synth) {
        DebugOutput(GameText("audio: FluidSynth could not start; the tunes stay silent\n"));
        return;
    }
    fluid_sfloader_t* loader = new_fluid_defsfloader(g_settings);
    if (loader) {  // the synth owns it from here
        fluid_sfloader_set_callbacks(loader, OpenFont, ReadOpenFont, SeekOpenFont, TellOpenFont,
                                     CloseOpenFont);
        fluid_synth_add_sfloader(g_synth, loader);
    }
    // The trial synth only reads the tunes' events: one voice, no effects.
    g_trialSettings = new_fluid_settings();
    if (g_trialSettings) {
        fluid_settings_setint(g_trialSettings, "synth.polyphony", 1);
        fluid_settings_setint(g_trialSettings, "synth.reverb.active", 0);
        fluid_settings_setint(g_trialSettings, "synth.chorus.active", 0);
        g_trialSynth = new_fluid_synth(g_trialSettings);
    }
    g_tuneUse = MidiUse{};
}

// Each tune's loudness, played once through on the synth as it will sound
// (reverb and chorus too), and the gain that sets it to kTuneLoudness. The
// synth is the measure's alone until it ends: nothing renders a tune
// before the first play request, which waits for it.
SDL_Thread* g_measureThread = nullptr;

Loaded* g_measured[kSoundSlots + 1];  // the tunes to measure, null-terminated

int SDLCALL MeasureTunes(void*) {
    std::vector<float> block(2 * kBufferFrames);
    LoudnessMeter meter;
    for (Loaded** tune = g_measured; *tune; ++tune) {
        Loaded& l = **tune;
        fluid_player_t* trial = new_fluid_player(g_synth);
        if (!trial) continue;
        fluid_synth_set_gain(g_synth, static_cast<float>(kTuneGain));
        StartLoudness(meter, kRate);
        if (fluid_player_add_mem(trial, l.midiImage, l.midiSize) == FLUID_OK &&
            fluid_player_play(trial) == FLUID_OK) {
            int64_t frames = 0;
            do {
                fluid_synth_write_float(g_synth, kBufferFrames, block.data(), 0, 2, block.data(), 1,
                                        2);
                AddLoudness(meter, block.data(), kBufferFrames);
                frames += kBufferFrames;
            } while (fluid_player_get_status(trial) == FLUID_PLAYER_PLAYING &&
                     frames < static_cast<int64_t>(kMaxMeasuredSeconds * kRate));
        }
        fluid_player_stop(trial);
        delete_fluid_player(trial);
        fluid_synth_system_reset(g_synth);
        const double lufs = IntegratedLoudness(meter);
        if (lufs > -70.0)
            l.tuneGain = kTuneGain * std::clamp(std::pow(10.0, (kTuneLoudness - lufs) / 20.0),
                                                kMaxTuneCut, kMaxTuneBoost);
    }
    // Its tails are silenced, and the level set again, by the first play.
    return 0;
}

void FinishMeasuring() {
    if (g_measureThread) SDL_WaitThread(g_measureThread, nullptr);
    g_measureThread = nullptr;
}

// Once the tunes are loaded, their soundfont; without one they stay silent,
// said once.
void LoadTunesSoundfont() {
    if (!g_synth || g_fontLoaded) return;
    const char* user = std::getenv("SDL_SOUNDFONTS");
    if (!(user && *user) && g_chosenFont[0]) g_fontLoaded = TrySoundfont(g_chosenFont, true);
    if (!g_fontLoaded) g_fontLoaded = LoadSoundfont(user);
    if (!g_fontLoaded) {
        DebugOutput(
            user && *user
                ? GameText("audio: no soundfont in SDL_SOUNDFONTS can be loaded; the tunes stay "
                           "silent\n")
                : GameText("audio: no General MIDI soundfont found (install timgm6mb-soundfont or "
                           "set SDL_SOUNDFONTS); the tunes stay silent\n"));
        return;
    }
    // Every channel as a reset leaves it, before the audio thread renders.
    fluid_synth_system_reset(g_synth);
    Mix_HookMusic(RenderTune, nullptr);
    // The title plays no tune: they are measured meanwhile.
    int n = 0;
    for (Loaded& l : g_loaded)
        if (l.player) l.tuneGain = kTuneGain, g_measured[n++] = &l;
    g_measured[n] = nullptr;
    g_measureThread = SDL_CreateThread(MeasureTunes, "tune loudness", nullptr);
    if (!g_measureThread) MeasureTunes(nullptr);
}

void StopSynth() {
    FinishMeasuring();
    Mix_HookMusic(nullptr, nullptr);  // the audio thread no longer renders
    if (g_synth) delete_fluid_synth(g_synth);
    if (g_trialSynth) delete_fluid_synth(g_trialSynth);
    if (g_settings) delete_fluid_settings(g_settings);
    if (g_trialSettings) delete_fluid_settings(g_trialSettings);
    CloseFont();
    g_synth = nullptr;
    g_trialSynth = nullptr;
    g_settings = nullptr;
    g_trialSettings = nullptr;
    g_fontLoaded = false;
    g_fontTried = false;
    g_currentTune = nullptr;
    g_tuneRendering = false;
}

int IgnoreEvent(void*, fluid_midi_event_t*) { return FLUID_OK; }

// FluidSynth's own verdict on a tune: a player on the trial synth, whose
// events go nowhere, plays it for a moment. A tune it can play is then
// playing and has a length; one it cannot read has ended, and one of no
// length would spin its loop for ever.
bool FluidPlaysSong(const void* image, size_t size) {
    if (!g_trialSynth) return true;
    fluid_player_t* trial = new_fluid_player(g_trialSynth);
    if (!trial) return true;
    bool plays = false;
    if (fluid_player_set_playback_callback(trial, IgnoreEvent, nullptr) == FLUID_OK &&
        fluid_player_add_mem(trial, image, size) == FLUID_OK &&
        fluid_player_set_loop(trial, 1) == FLUID_OK && fluid_player_play(trial) == FLUID_OK) {
        float block[2 * 64];
        for (int i = 0; i < kTrialBlocks; ++i)
            fluid_synth_write_float(g_trialSynth, 64, block, 0, 2, block, 1, 2);
        plays = fluid_player_get_status(trial) == FLUID_PLAYER_PLAYING &&
                fluid_player_get_total_ticks(trial) > 0;
    }
    fluid_player_stop(trial);
    delete_fluid_player(trial);
    return plays;
}

}  // namespace desktop_sound
