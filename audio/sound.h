// Numbered sound slots. Game code only asks to play or stop slot n; how a
// slot's file is loaded and played is the playback backend's (playback.h).
#pragma once

#include <cstdint>

struct SoundSlot {
    const char* fileName;  // relative to the working directory; a constant
    uint8_t isMidi;
    uint8_t looping;
    void* segment;  // the backend's loaded sound, or null
};

constexpr int kSoundSlots = 30;

// The synthesiser's level for the tunes, the same on every host: set once,
// in the root CMakeLists.txt, which also renders the page's tunes at it.
constexpr double kTuneGain = TORVALUNE_TUNE_GAIN;
// The loudness every tune is set to, whatever soundfont plays it (LUFS, as
// ITU-R BS.1770 measures it): set there too.
constexpr double kTuneLoudness = TORVALUNE_TUNE_LOUDNESS;

// Slot numbers of the slot table.
enum SoundId : int32_t {
    SndShotLaunch = 1,
    SndShield = 2,
    SndDrop = 3,
    SndShotTouch = 4,
    SndEnemyDestroyed = 5,
    SndPlayerDies = 6,
    SndVanish = 7,
    SndEnemyRises = 8,
    SndMainTune = 9,
    SndRefill = 10,
    SndUnused = 11,
    SndGameOverTune = 12,
    SndPickUp = 13,
    SndCapsule = 14,
    SndScoreItem = 15,
    SndBonusItem = 16,
};

// Empties all 30 entries (first step of audio start-up).
void ClearSoundTable();
// Binds slot to a file and loads it, when audio is up, 0 <= slot <= 29 and
// the slot is empty; otherwise nothing. Always returns true.
bool DefineSound(const char* fileName, int32_t slot, uint8_t isMidi, uint8_t looping);
void PlaySound(int32_t slot);
void StopSound(int32_t slot);
// The slot's record, or null when the slot is empty or out of range.
SoundSlot* SoundAt(int32_t slot);
// Unloads and empties every defined slot (audio shutdown).
void ReleaseSoundTable();
// The sixteen definitions of the game, slots 1 to 16 in order.
void DefineSounds();
