// Audio seam. Implemented by playback_sdlmixer.cpp (SDL2_mixer with
// FluidSynth) for the desktop, playback_web.cpp (Web Audio) for the page and
// playback_headless.cpp, which records the requests, for tests and the
// replay tool. Bringing the sound up and down is each host's own
// (game/host.h).
#pragma once

#include <cstdint>

struct SoundSlot;

// True while the host's sound is up; DefineSound does nothing while it is
// false.
bool AudioIsUp();

// Called by DefineSound with the slot's number; true when every step worked.
bool SoundSlotLoad(int32_t slot, SoundSlot& sound);
// PlaySound / StopSound of a defined slot.
void SoundSlotPlay(int32_t slot, SoundSlot& sound);
void SoundSlotStop(int32_t slot, SoundSlot& sound);
// ReleaseSoundTable, for each defined slot.
void SoundSlotUnload(int32_t slot, SoundSlot& sound);
