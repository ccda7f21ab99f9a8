// What the desktop audio offers the program beyond the audio seam.
#pragma once

// Start-up, first of the three systems. Empties the slot table, opens the
// device; every failing step shows its message box and returns false, which
// ends the program.
bool InitAudio();
// Window destruction, after video and input: stops everything, unloads and
// frees every slot, closes the device.
void ReleaseAudio();
// Window deactivated / activated: master volume to silence and back,
// stopping nothing.
void MuteAudio();
void UnmuteAudio();

// Start-up, once the sound slots are defined: the soundfont for the tunes,
// cut to what they play, then the sound files that failed to load, in one
// box per kind of failure listing the files, instead of a box for each file.
void FinishSoundLoading();

// Before each game tick: a slot asked for again within one tick (every
// enemy caught in one blast) sounds once, not as copies that add up.
void BeginAudioTick();

// For the audio tests: load the next soundfont whole, as it is on disk
// (true), or cut (false, as the program does); and whether the one loaded
// is cut.
void SetWholeSoundfont(bool whole);
bool SoundfontIsCut();

// The player's volumes, 0 to 100 %, applied from the next mixed buffer: the
// tunes' and the effects'. At 100 % (the start) the mix is exactly the
// program's own.
void SetMusicVolume(int percent);
void SetEffectsVolume(int percent);

// The player's soundfont for the tunes (empty: the usual places). Before
// FinishSoundLoading it is the one loaded; later, the tunes change to it at
// once, the tune playing starting again. SDL_SOUNDFONTS, when set, comes
// first. A chosen font that fails is reported and the usual places are
// tried. False when no soundfont could be loaded.
bool ChooseSoundfont(const char* path);
// The installed General MIDI soundfonts found in the usual places, at most
// capacity of them.
int FoundSoundfonts(const char** paths, int capacity);
