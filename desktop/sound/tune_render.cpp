// The one tune stream: rendered by the synth into the mixer's music part,
// and the players that start each tune from its top.
#include <SDL.h>
#include <fluidsynth.h>

#include "desktop/sound/sound_sdl.h"

namespace desktop_sound {

// The lock keeps a play or stop request from landing in the middle of a
// rendered buffer.
SDL_SpinLock g_tuneLock = 0;
Loaded* g_currentTune = nullptr;  // the one tune stream, or none
bool g_tuneRendering = false;
float g_tuneBuffer[2 * kBufferFrames];

// The tunes' share of full scale: 1 at 100 %, which leaves every sample as
// it was.
std::atomic<float> g_tuneScale{32767.0f};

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

}  // namespace desktop_sound
