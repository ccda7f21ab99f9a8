// The sound files of the slots, read whole by the game and handed to SDL
// (waves) or kept for FluidSynth (tunes).
#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <cstdlib>
#include <cstring>
#include <span>

#include "audio/midi_song.h"
#include "desktop/sound/sound_sdl.h"
#include "desktop/tunes/midi_programs.h"
#include "platform/system.h"
#include "posix/file_read.h"

namespace desktop_sound {

// The largest sound files read: far beyond the game's own, small enough that
// a decoded wave (up to 22 times its file at 8-bit 8 kHz mono) stays in
// memory's reach, and that FluidSynth reads a tune again at the loop point
// well within one mixer buffer.
constexpr uint64_t kMaxWaveBytes = 4u << 20;
constexpr uint64_t kMaxMidiBytes = 256u << 10;
constexpr char kLoadFailed[] = "セグメント作成（ファイルをロード）に失敗";
constexpr char kLengthFailed[] = "セグメントの長さを取得に失敗";
constexpr char kMidiFailed[] = "スタンダードMIDIファイルの場合は、パラメータを設定するに失敗";
constexpr char kSynthFailed[] = "バンドのダウンロードに失敗";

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

}  // namespace desktop_sound
