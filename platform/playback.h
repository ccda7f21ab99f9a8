// Audio seam. Implemented by playback_sdlmixer.cpp (SDL2_mixer with
// FluidSynth) for the desktop, playback_web.cpp (Web Audio) for the page and
// playback_headless.cpp, which records the requests, for tests and the
// replay tool.
#pragma once

#include <cstdint>

struct SoundSlot;

// Start-up, first of the three systems. Empties the slot table, opens the
// device; every failing step shows its message box and returns false, which
// ends the program.
bool InitAudio();
// True between a successful InitAudio and ReleaseAudio; DefineSound does
// nothing while it is false.
bool AudioIsUp();
// Window destruction, after video and input: stops everything, unloads and
// frees every slot, closes the device.
void ReleaseAudio();
// Window deactivated / activated: master volume to silence and back,
// stopping nothing.
void MuteAudio();
void UnmuteAudio();

// Called by DefineSound with the slot's number; true when every step worked.
bool SoundSlotLoad(int32_t slot, SoundSlot& sound);
// PlaySound / StopSound of a defined slot.
void SoundSlotPlay(int32_t slot, SoundSlot& sound);
void SoundSlotStop(int32_t slot, SoundSlot& sound);
// ReleaseAudio, for each defined slot.
void SoundSlotUnload(int32_t slot, SoundSlot& sound);
