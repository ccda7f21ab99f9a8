// Desktop audio on SDL2_mixer: effects are chunks mixed on many channels;
// the tunes are rendered by FluidSynth with a General MIDI soundfont into
// the mixer's music stream (Mix_HookMusic). FluidSynth is driven directly
// rather than through Mix_Music because SDL_mixer's MIDI decoder cannot
// rewind, and a new request for the tune must start it from the top.
// Every file is read when its slot is defined, by the game itself (regular
// files of a bounded size only), and SDL and FluidSynth are handed the bytes;
// play requests touch no file.
//
// This file is the audio seam and the device; the rest is in desktop/sound/,
// one file per job: the soundfont's file callbacks (soundfont_file.cpp),
// finding and cutting the soundfont (soundfont_load.cpp), the synthesiser
// (synth.cpp), the tune stream (tune_render.cpp), the sound files
// (sound_files.cpp) and the effects on the mixer's channels
// (effects_mix.cpp).
#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/sound.h"
#include "desktop/e2e_names.h"
#include "desktop/playback_sdlmixer.h"
#include "desktop/sound/sound_sdl.h"
#include "desktop/system_desktop.h"
#include "platform/playback.h"
#include "platform/system.h"

using namespace desktop_sound;

// Kept for the tests (desktop/e2e_names.h).
bool g_deviceUp = false;
std::atomic<bool> g_muted{false};

namespace {

// The start-up and load steps' messages, each at its nearest SDL step.
constexpr char kSubsystemFailed[] = "COMの初期化に失敗";
constexpr char kDeviceFailed[] = "パフォーマンスの作成に失敗";
constexpr char kChannelsFailed[] = "パフォーマンスの初期化に失敗";
constexpr char kFormatFailed[] = "デフォルト・オーディオパスの取得に失敗";
constexpr char kWorkingDirFailed[] =
    "ローダーの初期化（検索パスをカレント・ディレクトリに設定）に失敗";
constexpr char kSearchDirFailed[] = "ローダーに検索パスを設定に失敗";
constexpr char kNoSoundHint[] = GameText(
    "To play without sound, start torvalune with --no-sound (or with SDL_AUDIODRIVER=dummy).");

bool g_subsystemUp = false;
char g_searchDir[kPathMax];

// The load failures of the sound files, told in one box per kind once all
// are defined, rather than one box per file.
struct LoadFailure {
    const char* text;
    int32_t slot;
};
LoadFailure g_loadFailures[kSoundSlots];
int g_loadFailureCount = 0;

// A start-up step that failed: its line with SDL's reason, then its box;
// where the device is missing, both say how to play silently.
void Fail(const char* text, const char* what, bool deviceHint = false) {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver) driver = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    ReportFailure(what, driver && *driver ? driver : "default", SDL_GetError());
    const char* hint = deviceHint ? kNoSoundHint : nullptr;
    if (hint) DebugOutput(hint);
    ShowMessageBox(text, "Error", hint);
}

// The master volume, applied to the finished mix so that nothing rings on
// (not even the synth's reverb) while muted; everything keeps running.
void SDLCALL MasterVolume(int, void* stream, int len, void*) {
    if (g_muted.load(std::memory_order_relaxed)) std::memset(stream, 0, static_cast<size_t>(len));
}

Loaded* LoadedOf(const SoundSlot& sound) { return static_cast<Loaded*>(sound.segment); }
}  // namespace

namespace desktop_sound {

Loaded g_loaded[kSoundSlots];

// A sound file that failed: its line now, its box with the others later.
void FailLoad(const char* text, int32_t slot, const char* path, const char* reason) {
    ReportFailure(GameText("cannot load a sound file"), path, reason);
    if (g_loadFailureCount < kSoundSlots) g_loadFailures[g_loadFailureCount++] = {text, slot};
}

}  // namespace desktop_sound

bool InitAudio() {
    ClearSoundTable();
    g_loadFailureCount = 0;
    constexpr const char* kNoDevice = GameText("cannot open the audio device");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Fail(kSubsystemFailed, kNoDevice, true);
        return false;
    }
    g_subsystemUp = true;
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, kBufferFrames, nullptr, 0) != 0) {
        Fail(kDeviceFailed, kNoDevice, true);
        return false;
    }
    g_deviceUp = true;
    constexpr const char* kNoMixer = GameText("cannot set up the sound mixer");
    if (Mix_AllocateChannels(kMixChannels) != kMixChannels) {
        Fail(kChannelsFailed, kNoMixer);
        return false;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) == 0) {
        Fail(kFormatFailed, kNoMixer);
        return false;
    }
    g_muted = false;
    for (GiveWay& g : g_giveWay) g.start = 0;
    Mix_MasterVolume(MIX_MAX_VOLUME);
    Mix_RegisterEffect(MIX_CHANNEL_POST, MasterVolume, nullptr, nullptr);
    StartSynth();
    // Files are found relative to the working directory at start-up.
    constexpr const char* kNoSearch = GameText("cannot look for the sound files");
    if (!getcwd(g_searchDir, sizeof g_searchDir)) {
        ReportFailure(kNoSearch, ".", std::strerror(errno));
        ShowMessageBox(kWorkingDirFailed, "Error");
        return false;
    }
    if (access(g_searchDir, R_OK | X_OK) != 0) {
        ReportFailure(kNoSearch, g_searchDir, std::strerror(errno));
        ShowMessageBox(kSearchDirFailed, "Error");
        return false;
    }
    return true;
}

void FinishSoundLoading() {
    LoadTunesSoundfont();
    g_fontTried = true;
    // One box per kind of failure, in the order first met, listing its files.
    static char details[kSoundSlots * 512];
    for (int i = 0; i < g_loadFailureCount; ++i) {
        const char* text = g_loadFailures[i].text;
        bool told = false;
        for (int j = 0; j < i && !told; ++j) told = g_loadFailures[j].text == text;
        if (told) continue;
        size_t used = 0;
        details[0] = '\0';
        for (int j = i; j < g_loadFailureCount; ++j) {
            if (g_loadFailures[j].text != text || used >= sizeof details) continue;
            const SoundSlot* sound = SoundAt(g_loadFailures[j].slot);
            const int n =
                std::snprintf(details + used, sizeof details - used, "%s%s/%s", used ? "\n" : "",
                              g_searchDir, sound ? sound->fileName : "?");
            if (n > 0) used += static_cast<size_t>(n);
        }
        ShowMessageBox(text, "Error", details);
    }
    g_loadFailureCount = 0;
}

bool AudioIsUp() { return g_deviceUp; }

void ReleaseAudio() {
    FinishMeasuring();
    if (g_deviceUp) {
        Mix_HaltChannel(-1);
        SDL_AtomicLock(&g_tuneLock);
        StopTuneLocked();
        SDL_AtomicUnlock(&g_tuneLock);
        Mix_HookMusic(nullptr, nullptr);
    }
    ReleaseSoundTable();
    if (g_deviceUp) {
        StopSynth();
        Mix_UnregisterAllEffects(MIX_CHANNEL_POST);
        Mix_CloseAudio();
        g_deviceUp = false;
    }
    g_searchDir[0] = '\0';
    if (g_subsystemUp) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_subsystemUp = false;
    }
}

void MuteAudio() {
    if (g_deviceUp) g_muted = true;
}

void UnmuteAudio() {
    if (g_deviceUp) g_muted = false;
}

bool SoundSlotLoad(int32_t slot, SoundSlot& sound) {
    if (!g_deviceUp || slot < 0 || slot >= kSoundSlots || !g_searchDir[0]) return false;
    char path[2 * kPathMax];
    std::snprintf(path, sizeof path, "%s/%s", g_searchDir, sound.fileName);
    Loaded& l = g_loaded[slot];
    l = Loaded{};
    sound.segment = &l;
    return sound.isMidi ? LoadMidi(slot, path, sound.looping, l) : LoadWave(slot, path, l);
}

void BeginAudioTick() {
    ++g_audioTick;
    if (g_deviceUp) HaltFaded();
}

void SoundSlotPlay(int32_t, SoundSlot& sound) {
    Loaded* l = LoadedOf(sound);
    if (!g_deviceUp || !l) return;
    if (l->chunk) {
        PlayEffect(*l);
    } else if (l->player && g_fontLoaded) {
        // The one tune stream: a request replaces what plays and starts
        // from the top, on a synth cleared of the last tune's tails.
        FinishMeasuring();
        SDL_AtomicLock(&g_tuneLock);
        StopTuneLocked();
        RenewPlayer(*l);
        fluid_synth_system_reset(g_synth);
        fluid_synth_set_gain(g_synth, static_cast<float>(l->tuneGain));
        if (l->player) {
            fluid_player_set_loop(l->player, sound.looping ? -1 : 1);
            fluid_player_play(l->player);
            g_currentTune = l;
        }
        g_tuneRendering = true;
        SDL_AtomicUnlock(&g_tuneLock);
    }
}

void SoundSlotStop(int32_t, SoundSlot& sound) {
    Loaded* l = LoadedOf(sound);
    if (!g_deviceUp || !l) return;
    if (l->chunk) {
        for (int ch = 0; ch < kMixChannels; ++ch)
            if (Mix_GetChunk(ch) == l->chunk && Mix_Playing(ch)) Mix_HaltChannel(ch);
    }
    if (l->player) {
        FinishMeasuring();
        SDL_AtomicLock(&g_tuneLock);
        if (g_currentTune == l) StopTuneLocked();  // silent from the next buffer
        SDL_AtomicUnlock(&g_tuneLock);
    }
}

void SoundSlotUnload(int32_t, SoundSlot& sound) {
    Loaded* l = LoadedOf(sound);
    if (!l) return;
    FinishMeasuring();
    if (l->chunk) Mix_FreeChunk(l->chunk);  // halts its channels first
    if (l->player) {
        SDL_AtomicLock(&g_tuneLock);
        if (g_currentTune == l) StopTuneLocked();
        SDL_AtomicUnlock(&g_tuneLock);
        delete_fluid_player(l->player);
    }
    std::free(l->midiImage);
    *l = Loaded{};
    sound.segment = nullptr;
}

void SetMusicVolume(int percent) {
    percent = std::clamp(percent, 0, 100);
    g_tuneScale = percent == 100 ? 32767.0f : 32767.0f * static_cast<float>(percent) / 100.0f;
}

void SetEffectsVolume(int percent) {
    percent = std::clamp(percent, 0, 100);
    // Every channel's, now and for what it plays next.
    if (g_deviceUp) Mix_Volume(-1, (MIX_MAX_VOLUME * percent + 50) / 100);
}

bool ChooseSoundfont(const char* path) {
    std::snprintf(g_chosenFont, sizeof g_chosenFont, "%s", path ? path : "");
    if (!g_synth || !g_deviceUp) return false;
    if (!g_fontTried) return false;  // FinishSoundLoading loads it
    // Nor does the old font's measure, which the new one's replaces.
    FinishMeasuring();
    // The audio thread renders nothing while the font changes.
    int playing = -1;
    Mix_HookMusic(nullptr, nullptr);
    SDL_AtomicLock(&g_tuneLock);
    for (int i = 0; i < kSoundSlots; ++i)
        if (g_currentTune == &g_loaded[i]) playing = i;
    StopTuneLocked();
    SDL_AtomicUnlock(&g_tuneLock);
    while (fluid_synth_sfcount(g_synth) > 0)
        fluid_synth_sfunload(g_synth, fluid_sfont_get_id(fluid_synth_get_sfont(g_synth, 0)), 1);
    CloseFont();
    g_fontLoaded = false;
    LoadTunesSoundfont();
    if (playing >= 0 && g_fontLoaded)
        if (SoundSlot* sound = SoundAt(playing)) SoundSlotPlay(playing, *sound);
    return g_fontLoaded;
}

int FoundSoundfonts(const char** paths, int capacity) {
    int n = 0;
    for (const char* place : kSoundfontPaths)
        if (n < capacity && Readable(place)) {
            // The same font under two names (default-GM.sf2 links to one) once.
            char* real = realpath(place, nullptr);
            bool again = false;
            for (int i = 0; i < n && real; ++i) {
                char* other = realpath(paths[i], nullptr);
                again = again || (other && std::strcmp(other, real) == 0);
                std::free(other);
            }
            std::free(real);
            if (!again) paths[n++] = place;
        }
    return n;
}

void SetWholeSoundfont(bool whole) { g_wholeSoundfont = whole; }

bool SoundfontIsCut() { return g_fontLoaded && g_font.cut; }
