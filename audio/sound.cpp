/*
 * Keeps a table of pointers into fixed records, where a null pointer means an empty slot.
 * DefineSound fills a slot and has the backend load it, play and stop requests go through SoundAt,
 * and ReleaseSoundTable unloads what was defined.
 */
#include "audio/sound.h"

#include "platform/playback.h"

namespace {
// Fixed storage for the records, so defining a slot never allocates.
SoundSlot g_slotStore[kSoundSlots];
SoundSlot* g_sounds[kSoundSlots];
}  // namespace

// Forgets the slots without unloading them, so loaded sounds must go through ReleaseSoundTable
// first.
void ClearSoundTable() {
    for (auto& s : g_sounds) s = nullptr;
}

bool DefineSound(const char* fileName, int32_t slot, uint8_t isMidi, uint8_t looping) {
    if (!AudioIsUp() || slot < 0 || slot >= kSoundSlots || g_sounds[slot]) return true;
    SoundSlot& s = g_slotStore[slot];
    s = SoundSlot{fileName, isMidi, looping, nullptr};
    // The slot counts as taken whatever the load does, so defining it again does nothing until it
    // is emptied.
    g_sounds[slot] = &s;
    SoundSlotLoad(slot, s);
    return true;
}

SoundSlot* SoundAt(int32_t slot) {
    if (slot < 0 || slot >= kSoundSlots) return nullptr;
    return g_sounds[slot];
}

// An empty or out-of-range slot is silently ignored.
void PlaySound(int32_t slot) {
    if (SoundSlot* s = SoundAt(slot)) SoundSlotPlay(slot, *s);
}

void StopSound(int32_t slot) {
    if (SoundSlot* s = SoundAt(slot)) SoundSlotStop(slot, *s);
}

void ReleaseSoundTable() {
    for (int i = 0; i < kSoundSlots; ++i) {
        if (!g_sounds[i]) continue;
        SoundSlotUnload(i, *g_sounds[i]);
        g_sounds[i] = nullptr;
    }
}

// Slots 9 and 12 are the MIDI tunes, and only 9 loops. Slot 0 and slots 17 to 29 are not defined
// here.
void DefineSounds() {
    DefineSound("data/mecha09_r.wav", 1, 0, 0);
    DefineSound("data/puu78.wav", 2, 0, 0);
    DefineSound("data/power22.wav", 3, 0, 0);
    DefineSound("data/puu58.wav", 4, 0, 0);
    DefineSound("data/voice030.wav", 5, 0, 0);
    DefineSound("data/noise15.wav", 6, 0, 0);
    DefineSound("data/open13.wav", 7, 0, 0);
    DefineSound("data/voice005.wav", 8, 0, 0);
    DefineSound("data/torvalune.mid", 9, 1, 1);
    DefineSound("data/puu25.wav", 10, 0, 0);
    DefineSound("data/puu03.wav", 11, 0, 0);
    DefineSound("data/gameover.mid", 12, 1, 0);
    DefineSound("data/push01.wav", 13, 0, 0);
    DefineSound("data/pi24.wav", 14, 0, 0);
    DefineSound("data/chari08.wav", 15, 0, 0);
    DefineSound("data/cursor08.wav", 16, 0, 0);
}
