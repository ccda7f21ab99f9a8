// The sound files as the desktop audio reads them (SDL2_mixer on SDL's
// silent driver): any bytes as a slot's wave file and as its MIDI file. Our
// own code looks only at a MIDI file's length and "MThd" tag; the decoding is
// SDL's and FluidSynth's. Loading, playing, stopping and unloading must not
// crash or leak, and each slot that fails says so in one message box.
#include <sys/stat.h>

#include <cstdlib>

#include "audio/sound.h"
#include "headless/system_headless.h"
#include "platform/playback.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool up = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SetSystemEcho(false);
        EnterScratchDirectory("sound");
        mkdir("data", 0755);
        if (!InitAudio()) {
            std::fprintf(stderr, "torvalune fuzz: no audio on the dummy driver\n");
            std::abort();
        }
        return true;
    }();
    (void)up;
    const std::span<const uint8_t> bytes(data, size);
    WriteFileOrDie("data/fuzz.wav", bytes);
    WriteFileOrDie("data/fuzz.mid", bytes);
    ClearSystemRecords();
    DefineSound("data/fuzz.wav", 1, 0, 0);
    DefineSound("data/fuzz.mid", 9, 1, 1);
    DefineSound("data/fuzz.mid", 12, 1, 0);
    FUZZ_CHECK(MessageBoxTexts().size() <= 3);
    for (int slot : {1, 9, 12, 1, 9}) PlaySound(slot);
    for (int slot : {9, 1, 12}) StopSound(slot);
    MuteAudio();
    UnmuteAudio();
    ReleaseSoundTable();
    FUZZ_CHECK(SoundAt(1) == nullptr && SoundAt(9) == nullptr);
    return 0;
}
