// Sound in the page through Web Audio: the effects decoded from the same
// wave files as the desktop's, the tunes from the files rendered from the
// MIDI files at build time. The browser-side half is Module.tv.audio in
// page.js; a slot's segment is only a mark that its file was asked for.
#include <emscripten.h>

#include "audio/sound.h"
#include "platform/playback.h"
#include "platform/system.h"
#include "web/web.h"

// Imported from JavaScript; they stay outside any namespace.
EM_JS(int, WebAudioInit, (), { return Module.tv.audio.init() ? 1 : 0; });
EM_JS(void, WebAudioVolume, (int on), { Module.tv.audio.volume(on); });
EM_JS(void, WebAudioLoad, (int slot, const char* path, int isMidi, int looping),
      { Module.tv.audio.load(slot, UTF8ToString(path), isMidi, looping); });
EM_JS(void, WebAudioPlay, (int slot, double tick), { Module.tv.audio.play(slot, tick); });
EM_JS(void, WebAudioStop, (int slot, double tick), { Module.tv.audio.stop(slot, tick); });

namespace {

// Shown in the player's language by page.js, as the desktop shows it.
constexpr const char* kNoAudio = GameText("Starting the sound system failed");
bool g_up = false;
// What segment points at in a slot whose file is being loaded or was.
uint8_t g_requested[kSoundSlots];

}  // namespace

bool InitAudio() {
    ClearSoundTable();
    if (!WebAudioInit()) {
        ShowMessageBox(kNoAudio, "Error");
        return false;
    }
    g_up = true;
    return true;
}

bool AudioIsUp() { return g_up; }

void MuteAudio() {
    if (g_up) WebAudioVolume(0);
}

void UnmuteAudio() {
    if (g_up) WebAudioVolume(1);
}

// The file arrives later; a failure then shows the load step's message.
bool SoundSlotLoad(int32_t slot, SoundSlot& sound) {
    if (!g_up || slot < 0 || slot >= kSoundSlots) return false;
    sound.segment = &g_requested[slot];
    WebAudioLoad(slot, sound.fileName, sound.isMidi, sound.looping);
    return true;
}

void SoundSlotPlay(int32_t slot, SoundSlot& sound) {
    if (g_up && sound.segment) WebAudioPlay(slot, static_cast<double>(g_webTick));
}

void SoundSlotStop(int32_t slot, SoundSlot& sound) {
    if (g_up && sound.segment) WebAudioStop(slot, static_cast<double>(g_webTick));
}

void SoundSlotUnload(int32_t, SoundSlot& sound) { sound.segment = nullptr; }
