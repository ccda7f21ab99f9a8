// Desktop audio on SDL2_mixer: effects are chunks mixed on many channels;
// the tunes are rendered by FluidSynth with a General MIDI soundfont into
// the mixer's music stream (Mix_HookMusic). FluidSynth is driven directly
// rather than through Mix_Music because SDL_mixer's MIDI decoder cannot
// rewind, and a new request for the tune must start it from the top.
// Every file is read when its slot is defined, by the game itself (regular
// files of a bounded size only), and SDL and FluidSynth are handed the bytes;
// play requests touch no file.
#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "audio/midi_song.h"
#include "audio/sound.h"
#include "desktop/e2e_names.h"
#include "desktop/playback_sdlmixer.h"
#include "desktop/system_desktop.h"
#include "desktop/tunes/loudness.h"
#include "desktop/tunes/midi_programs.h"
#include "desktop/tunes/soundfont_subset.h"
#include "platform/playback.h"
#include "platform/system.h"
#include "posix/file_read.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBufferFrames = 1024;
// Enough that overlapping requests, even of one slot, all sound; a request
// finding every channel busy is dropped rather than cutting another sound.
constexpr int kMixChannels = 32;
// The copies of one effect that may sound at once; a request beyond them
// fades the oldest out over 10 ms, soon enough to free its channel by the
// next tick, not so abruptly that it clicks. (SDL_mixer's own fades run on
// the wall clock, not on the samples mixed.)
constexpr int kVoicesPerSlot = 3;
constexpr int kGiveWayFrames = kRate / 100;
constexpr size_t kPathMax = 4096;
// Each tune is measured at kTuneGain once the soundfont is loaded, then
// set to kTuneLoudness (audio/sound.h), raised or lowered at most so far;
// the longest passage measured of it.
constexpr double kMaxTuneBoost = 4.0, kMaxTuneCut = 0.125;
constexpr double kMaxMeasuredSeconds = 300.0;
// The largest sound files read: far beyond the game's own, small enough that
// a decoded wave (up to 22 times its file at 8-bit 8 kHz mono) stays in
// memory's reach, and that FluidSynth reads a tune again at the loop point
// well within one mixer buffer.
constexpr uint64_t kMaxWaveBytes = 4u << 20;
constexpr uint64_t kMaxMidiBytes = 256u << 10;
// Blocks of the synth's 64 frames that the load's trial plays of a tune.
constexpr int kTrialBlocks = 2;

// The start-up and load steps' messages, each at its nearest SDL step.
constexpr char kSubsystemFailed[] = "COMの初期化に失敗";
constexpr char kDeviceFailed[] = "パフォーマンスの作成に失敗";
constexpr char kChannelsFailed[] = "パフォーマンスの初期化に失敗";
constexpr char kFormatFailed[] = "デフォルト・オーディオパスの取得に失敗";
constexpr char kWorkingDirFailed[] =
    "ローダーの初期化（検索パスをカレント・ディレクトリに設定）に失敗";
constexpr char kSearchDirFailed[] = "ローダーに検索パスを設定に失敗";
constexpr char kLoadFailed[] = "セグメント作成（ファイルをロード）に失敗";
constexpr char kLengthFailed[] = "セグメントの長さを取得に失敗";
constexpr char kMidiFailed[] = "スタンダードMIDIファイルの場合は、パラメータを設定するに失敗";
constexpr char kSynthFailed[] = "バンドのダウンロードに失敗";
constexpr char kNoSoundHint[] = GameText(
    "To play without sound, start torvalune with --no-sound (or with SDL_AUDIODRIVER=dummy).");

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

Loaded g_loaded[kSoundSlots];
uint64_t g_audioTick = 1;
// When each mixer channel's sound started, in starts counted from 1.
uint64_t g_channelStarts[kMixChannels];
uint64_t g_starts = 0;
// A channel giving way: the frames of its fade still to mix (the mixer
// thread counts them down), and the start it fades, halted once silent.
struct GiveWay {
    std::atomic<int> left{0};
    uint64_t start = 0;  // 0: not giving way
};
GiveWay g_giveWay[kMixChannels];
bool g_subsystemUp = false;
}  // namespace
bool g_deviceUp = false;  // kept for the tests (desktop/e2e_names.h)
namespace {
char g_searchDir[kPathMax];

// The load failures of the sound files, told in one box per kind once all
// are defined, rather than one box per file.
struct LoadFailure {
    const char* text;
    int32_t slot;
};
LoadFailure g_loadFailures[kSoundSlots];
int g_loadFailureCount = 0;

// The tune renderer. The lock keeps a play or stop request from landing in
// the middle of a rendered buffer.
fluid_settings_t* g_settings = nullptr;
fluid_synth_t* g_synth = nullptr;
// A synth without a soundfont, on which each tune is tried at load.
fluid_settings_t* g_trialSettings = nullptr;
fluid_synth_t* g_trialSynth = nullptr;
SDL_SpinLock g_tuneLock = 0;
Loaded* g_currentTune = nullptr;  // the one tune stream, or none
bool g_tuneRendering = false;
float g_tuneBuffer[2 * kBufferFrames];
}  // namespace
std::atomic<bool> g_muted{false};  // kept for the tests (desktop/e2e_names.h)
namespace {
// The tunes' share of full scale: 1 at 100 %, which leaves every sample as
// it was.
std::atomic<float> g_tuneScale{32767.0f};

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

// A sound file that failed: its line now, its box with the others later.
void FailLoad(const char* text, int32_t slot, const char* path, const char* reason) {
    ReportFailure(GameText("cannot load a sound file"), path, reason);
    if (g_loadFailureCount < kSoundSlots) g_loadFailures[g_loadFailureCount++] = {text, slot};
}

// Whether a regular file is there to be tried as a soundfont; errno says
// why not.
bool Readable(const char* path) {
    uint8_t first;
    const FileRead r = ReadFilePrefix(path, &first, 1, UINT64_MAX);
    errno = r.error == FileError::NotRegular ? EINVAL : r.sysError;
    return r.error == FileError::None;
}

// Renders the current tune into the music part of the mix (which the mixer
// has cleared), without dither so silence stays digital silence.
void SDLCALL RenderTune(void*, Uint8* stream, int len) {
    SDL_AtomicLock(&g_tuneLock);
    if (g_tuneRendering) {
        Sint16* out = reinterpret_cast<Sint16*>(stream);
        int frames = len / 4;
        const float scale = g_tuneScale.load(std::memory_order_relaxed);
        while (frames > 0) {
            const int n = frames < kBufferFrames ? frames : kBufferFrames;
            fluid_synth_write_float(g_synth, n, g_tuneBuffer, 0, 2, g_tuneBuffer, 1, 2);
            for (int i = 0; i < 2 * n; ++i) {
                float v = g_tuneBuffer[i] * scale;
                v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
                out[i] = static_cast<Sint16>(v < 0 ? v - 0.5f : v + 0.5f);
            }
            out += 2 * n;
            frames -= n;
        }
    }
    SDL_AtomicUnlock(&g_tuneLock);
}

// The master volume, applied to the finished mix so that nothing rings on
// (not even the synth's reverb) while muted; everything keeps running.
void SDLCALL MasterVolume(int, void* stream, int len, void*) {
    if (g_muted.load(std::memory_order_relaxed)) std::memset(stream, 0, static_cast<size_t>(len));
}

constexpr const char* kSoundfontFailed = GameText("cannot load the soundfont for the tunes");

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
ServedFont g_font;
MidiUse g_tuneUse;  // over every tune loaded
bool g_wholeSoundfont = false;
bool g_fontLoaded = false;
char g_chosenFont[kPathMax];  // the player's, or empty
bool g_fontTried = false;     // FinishSoundLoading has been

// The positions of FluidSynth's open handles on it (it opens it again to
// load each preset's samples).
struct FontHandle {
    bool open;
    uint64_t at;
};
FontHandle g_fontHandles[8];

bool PreadFully(int fd, uint8_t* out, size_t size, uint64_t at) {
    while (size > 0) {
        const ssize_t n = pread(fd, out, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<size_t>(n);
        at += static_cast<uint64_t>(n);
    }
    return true;
}

bool ReadFont(void*, uint64_t at, void* out, size_t size) {
    return PreadFully(g_font.fd, static_cast<uint8_t*>(out), size, at);
}

void* OpenFont(const char* name) {
    if (g_font.fd < 0 || !g_font.name[0] || std::strcmp(name, g_font.name) != 0) return nullptr;
    for (FontHandle& h : g_fontHandles)
        if (!h.open) return &(h = FontHandle{true, 0});
    return nullptr;
}

int ReadOpenFont(void* buffer, fluid_long_long_t count, void* handle) {
    FontHandle& h = *static_cast<FontHandle*>(handle);
    const uint64_t size = g_font.Size();
    if (count < 0 || h.at > size || static_cast<uint64_t>(count) > size - h.at) return FLUID_FAILED;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t at = h.at, left = static_cast<uint64_t>(count);
    h.at += left;
    if (!g_font.cut) return PreadFully(g_font.fd, out, left, at) ? FLUID_OK : FLUID_FAILED;
    for (; left > 0 && at < sizeof g_font.riff; --left) *out++ = g_font.riff[at++];
    const uint64_t fromFile = at < g_font.prefix ? std::min(left, g_font.prefix - at) : 0;
    if (fromFile && !PreadFully(g_font.fd, out, fromFile, at)) return FLUID_FAILED;
    out += fromFile, at += fromFile, left -= fromFile;
    if (left) std::memcpy(out, g_font.tables.data() + (at - g_font.prefix), left);
    return FLUID_OK;
}

int SeekOpenFont(void* handle, fluid_long_long_t offset, int origin) {
    FontHandle& h = *static_cast<FontHandle*>(handle);
    const fluid_long_long_t base = origin == SEEK_SET   ? 0
                                   : origin == SEEK_CUR ? static_cast<fluid_long_long_t>(h.at)
                                   : origin == SEEK_END
                                       ? static_cast<fluid_long_long_t>(g_font.Size())
                                       : -1;
    if (base < 0 || base + offset < 0) return FLUID_FAILED;
    h.at = static_cast<uint64_t>(base + offset);
    return FLUID_OK;
}

fluid_long_long_t TellOpenFont(void* handle) {
    return static_cast<fluid_long_long_t>(static_cast<FontHandle*>(handle)->at);
}

int CloseOpenFont(void* handle) {
    static_cast<FontHandle*>(handle)->open = false;
    return FLUID_OK;
}

void CloseFont() {
    if (g_font.fd >= 0) close(g_font.fd);
    g_font = ServedFont{};
    for (FontHandle& h : g_fontHandles) h = FontHandle{};
}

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

// A fresh player for the tune, unless it has one that has not played:
// FluidSynth's seek back to the top loses the events at the top (the tune's
// instruments among them), and a stopped player still sends its notes-off a
// buffer later, cutting the first notes of the tune started meanwhile. Null
// when FluidSynth cannot play the file.
void RenewPlayer(Loaded& l) {
    if (l.player && fluid_player_get_status(l.player) == FLUID_PLAYER_READY) return;
    if (l.player) delete_fluid_player(l.player);
    l.player = new_fluid_player(g_synth);
    if (l.player && fluid_player_add_mem(l.player, l.midiImage, l.midiSize) != FLUID_OK) {
        delete_fluid_player(l.player);
        l.player = nullptr;
    }
}

void StopTuneLocked() {
    if (g_currentTune) RenewPlayer(*g_currentTune);
    g_currentTune = nullptr;
    g_tuneRendering = false;
}

Loaded* LoadedOf(const SoundSlot& sound) { return static_cast<Loaded*>(sound.segment); }

// Reads a sound file whole; a failure is told as the slot's load failure.
uint8_t* ReadSoundFile(int32_t slot, const char* path, uint64_t maxSize, size_t* size) {
    uint8_t* bytes = nullptr;
    const FileRead r = ReadWholeFile(path, maxSize, &bytes);
    if (r.error != FileError::None) {
        char reason[128];
        FailLoad(kLoadFailed, slot, path, FileErrorReason(r, reason, sizeof reason));
        return nullptr;
    }
    *size = r.size;
    return bytes;
}

bool LoadWave(int32_t slot, const char* path, Loaded& l) {
    size_t size = 0;
    uint8_t* bytes = ReadSoundFile(slot, path, kMaxWaveBytes, &size);
    if (!bytes) return false;
    // Wave files only: SDL_mixer would take a MIDI file too and render the
    // whole song into memory, hours of it for a long enough song, with a
    // soundfont loaded anew for each.
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        std::free(bytes);
        FailLoad(kLoadFailed, slot, path, GameText("not a wave file"));
        return false;
    }
    // The stream stays ours: SDL_mixer 2.6 does not close it on every
    // failure it has, so a short or unknown file would leak it.
    SDL_RWops* src = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    l.chunk = src ? Mix_LoadWAV_RW(src, 0) : nullptr;
    if (src) SDL_RWclose(src);
    std::free(bytes);  // the chunk holds the decoded sound
    if (!l.chunk) {
        FailLoad(kLoadFailed, slot, path, Mix_GetError());
        return false;
    }
    if (l.chunk->alen == 0) {
        // Loading goes on: an empty sound plays as silence.
        FailLoad(kLengthFailed, slot, path, GameText("the file holds no sound"));
        return false;
    }
    return true;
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

bool LoadMidi(int32_t slot, const char* path, bool looping, Loaded& l) {
    size_t size = 0;
    uint8_t* image = ReadSoundFile(slot, path, kMaxMidiBytes, &size);
    if (!image) return false;
    l.midiImage = image;
    l.midiSize = size;
    const MidiSong verdict = CheckMidiSong(std::span<const uint8_t>(image, size));
    if (verdict != MidiSong::Playable) {
        FailLoad(kMidiFailed, slot, path, MidiSongText(verdict));
        return false;
    }
    if (!g_synth) return false;  // said once at start-up
    if (!FluidPlaysSong(image, size)) {
        FailLoad(kMidiFailed, slot, path, GameText("FluidSynth cannot play it as a song"));
        return false;
    }
    RenewPlayer(l);
    if (!l.player) {
        FailLoad(kSynthFailed, slot, path, GameText("FluidSynth cannot play this MIDI file"));
        return false;
    }
    AddMidiUse(std::span<const uint8_t>(image, size), looping, &g_tuneUse);
    return true;
}

// The fade of a channel giving way, on the channel's own samples.
void SDLCALL FadeOut(int ch, void* stream, int len, void*) {
    Sint16* s = static_cast<Sint16*>(stream);
    std::atomic<int>& left = g_giveWay[ch].left;
    for (int i = 0; i < len / 4; ++i) {
        const int n = left.load(std::memory_order_relaxed);
        const float gain = float(n) / kGiveWayFrames;
        s[2 * i] = static_cast<Sint16>(s[2 * i] * gain);
        s[2 * i + 1] = static_cast<Sint16>(s[2 * i + 1] * gain);
        if (n > 0) left.store(n - 1, std::memory_order_relaxed);
    }
}

bool GivingWay(int ch) { return g_giveWay[ch].start && g_giveWay[ch].start == g_channelStarts[ch]; }

// Halts the channels whose fade has ended; one that ended by itself and
// plays something else since is left alone.
void HaltFaded() {
    for (int ch = 0; ch < kMixChannels; ++ch) {
        GiveWay& g = g_giveWay[ch];
        if (!g.start) continue;
        if (GivingWay(ch) && g.left.load() > 0 && Mix_Playing(ch)) continue;
        if (GivingWay(ch)) Mix_HaltChannel(ch);
        g.start = 0;
    }
}

// An effect, once a tick, as the newest of at most kVoicesPerSlot copies.
void PlayEffect(Loaded& l) {
    if (l.playedInTick == g_audioTick) return;
    l.playedInTick = g_audioTick;
    HaltFaded();
    int playing = 0, oldest = -1;
    for (int ch = 0; ch < kMixChannels; ++ch) {
        if (Mix_GetChunk(ch) != l.chunk || !Mix_Playing(ch) || GivingWay(ch)) continue;
        ++playing;
        if (oldest < 0 || g_channelStarts[ch] < g_channelStarts[oldest]) oldest = ch;
    }
    if (playing >= kVoicesPerSlot) {
        g_giveWay[oldest].left = kGiveWayFrames;
        g_giveWay[oldest].start = g_channelStarts[oldest];
        Mix_RegisterEffect(oldest, FadeOut, nullptr, nullptr);
    }
    const int ch = Mix_PlayChannel(-1, l.chunk, 0);
    if (ch >= 0 && ch < kMixChannels) g_channelStarts[ch] = ++g_starts;
}

}  // namespace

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
