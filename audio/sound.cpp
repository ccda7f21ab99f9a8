/*
 * Keeps a table of slot pointers over fixed records, where a null pointer marks an empty slot.
 * DefineSound fills a slot and passes it to the backend to load, PlaySound and StopSound look it
 * up and forward, and ReleaseSoundTable unloads it. Empty or out-of-range slots are ignored.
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
    // The range tests come before the table is indexed. A slot already bound keeps its first file.
    if (!AudioIsUp() || slot < 0 || slot >= kSoundSlots || g_sounds[slot]) return true;
    SoundSlot& s = g_slotStore[slot];
    // Rewrites the whole record, so a segment pointer left from an earlier use never reaches the
    // loader.
    s = SoundSlot{fileName, isMidi, looping, nullptr};
    g_sounds[slot] = &s;
    SoundSlotLoad(slot, s);
    return true;
}

SoundSlot* SoundAt(int32_t slot) {
    if (slot < 0 || slot >= kSoundSlots) return nullptr;
    return g_sounds[slot];
}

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
        // Emptied only after the unload, which needs the record; the slot can then be defined
        // again.
        g_sounds[i] = nullptr;
    }
}

namespace {
// DefineSound's isMidi and looping flags.
constexpr uint8_t kWave = 0, kTune = 1;
constexpr uint8_t kOnce = 0, kLooping = 1;
}  // namespace

// Needs audio up, or every call here does nothing. Slot 0 and slots 17 to 29 are left alone.
void DefineSounds() {
    DefineSound("data/mecha09_r.wav", SndShotLaunch, kWave, kOnce);
    DefineSound("data/puu78.wav", SndShield, kWave, kOnce);
    DefineSound("data/power22.wav", SndDrop, kWave, kOnce);
    DefineSound("data/puu58.wav", SndShotTouch, kWave, kOnce);
    DefineSound("data/voice030.wav", SndEnemyDestroyed, kWave, kOnce);
    DefineSound("data/noise15.wav", SndPlayerDies, kWave, kOnce);
    DefineSound("data/open13.wav", SndVanish, kWave, kOnce);
    DefineSound("data/voice005.wav", SndEnemyRises, kWave, kOnce);
    DefineSound("data/torvalune.mid", SndMainTune, kTune, kLooping);
    DefineSound("data/puu25.wav", SndRefill, kWave, kOnce);
    DefineSound("data/puu03.wav", SndUnused, kWave, kOnce);
    DefineSound("data/gameover.mid", SndGameOverTune, kTune, kOnce);
    DefineSound("data/push01.wav", SndPickUp, kWave, kOnce);
    DefineSound("data/pi24.wav", SndCapsule, kWave, kOnce);
    DefineSound("data/chari08.wav", SndScoreItem, kWave, kOnce);
    DefineSound("data/cursor08.wav", SndBonusItem, kWave, kOnce);
}
