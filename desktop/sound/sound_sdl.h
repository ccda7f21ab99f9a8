// The desktop player's parts, shared among its files only: the seam and the
// device in playback_sdlmixer.cpp, the rest in desktop/sound/, one file per
// job.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/sound.h"
#include "desktop/tunes/midi_programs.h"

namespace desktop_sound {

constexpr int kRate = 44100;
constexpr int kBufferFrames = 1024;

// Enough that overlapping requests, even of one slot, all sound; a request
// finding every channel busy is dropped rather than cutting another sound.
constexpr int kMixChannels = 32;

constexpr size_t kPathMax = 4096;

// Where Debian and the other common distributions put GM soundfonts.
constexpr const char* kSoundfontPaths[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",          "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf3/MuseScore_General.sf3", "/usr/share/soundfonts/default.sf2",
    "/usr/share/soundfonts/FluidR3_GM.sf2",        "/usr/share/soundfonts/default.sf3",
    "/usr/local/share/soundfonts/default.sf2",
};

// A slot's loaded sound; SoundSlot::segment points here.
struct Loaded {
    Mix_Chunk* chunk;
    fluid_player_t* player;  // a tune, playing from midiImage
    void* midiImage;
    size_t midiSize;
    uint64_t playedInTick;  // the tick of its last request, from 1
    double tuneGain;        // the synth's gain for this tune
};

// A channel giving way: the frames of its fade still to mix (the mixer
// thread counts them down), and the start it fades, halted once silent.
struct GiveWay {
    std::atomic<int> left{0};
    uint64_t start = 0;  // 0: not giving way
};

// The soundfont, served to FluidSynth from a descriptor the program opened
// itself (a regular file only: a FIFO named in SDL_SOUNDFONTS would block
// FluidSynth's own open for ever). Cut to the tunes' use, it is the file's
// bytes up to its preset tables followed by the cut tables, the RIFF size
// patched to match; FluidSynth loads samples preset by preset, and every
// preset of the cut is pinned at start-up, so it holds just the samples the
// tunes can sound, and nothing is read from the file while they play.
struct ServedFont {
    int fd = -1;
    // The name it is offered to FluidSynth by: beneath /dev/null, which no
    // file can be, so that FluidSynth's own loaders, tried when the
    // program's fails, cannot open the path again (and meet another file).
    char name[kPathMax + 16] = "";
    uint64_t fileSize = 0;
    bool cut = false;
    uint64_t prefix = 0;  // bytes taken from the file
    uint8_t riff[8];      // its header, the size patched
    std::vector<uint8_t> tables;
    uint64_t Size() const { return cut ? prefix + tables.size() : fileSize; }
};

// --- playback_sdlmixer.cpp: the device and the slots
extern Loaded g_loaded[kSoundSlots];
// A sound file that failed: its line now, its box with the others later.
void FailLoad(const char* text, int32_t slot, const char* path, const char* reason);

// --- soundfont_file.cpp
extern ServedFont g_font;
bool PreadFully(int fd, uint8_t* out, size_t size, uint64_t at);
bool ReadFont(void*, uint64_t at, void* out, size_t size);
// The loader's file callbacks, serving g_font.
void* OpenFont(const char* name);
int ReadOpenFont(void* buffer, fluid_long_long_t count, void* handle);
int SeekOpenFont(void* handle, fluid_long_long_t offset, int origin);
fluid_long_long_t TellOpenFont(void* handle);
int CloseOpenFont(void* handle);
void CloseFont();
bool Readable(const char* path);

// --- soundfont_load.cpp
extern MidiUse g_tuneUse;  // over every tune loaded
extern bool g_wholeSoundfont;
// One soundfont, cut if it can be, else whole; a file named by the player
// that fails says why.
bool TrySoundfont(const char* path, bool named);
bool LoadSoundfont(const char* user);

// --- synth.cpp
extern fluid_synth_t* g_synth;
extern bool g_fontLoaded;
extern char g_chosenFont[kPathMax];  // the player's, or empty
extern bool g_fontTried;             // FinishSoundLoading has been
void StartSynth();
void StopSynth();
void FinishMeasuring();
void LoadTunesSoundfont();
bool FluidPlaysSong(const void* image, size_t size);

// --- tune_render.cpp
extern std::atomic<float> g_tuneScale;
extern SDL_SpinLock g_tuneLock;
extern Loaded* g_currentTune;
extern bool g_tuneRendering;
void SDLCALL RenderTune(void*, Uint8* stream, int len);
void RenewPlayer(Loaded& l);
void StopTuneLocked();

// --- sound_files.cpp
bool LoadWave(int32_t slot, const char* path, Loaded& l);
bool LoadMidi(int32_t slot, const char* path, bool looping, Loaded& l);

// --- effects_mix.cpp
extern uint64_t g_audioTick;
extern GiveWay g_giveWay[kMixChannels];
void HaltFaded();
void PlayEffect(Loaded& l);

}  // namespace desktop_sound
