// The effects on the mixer's channels: once a tick each, at most
// kEffectVoices copies at once, the oldest giving way with a short fade
// (desktop/effect_voices.h).
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>

#include "desktop/effect_voices.h"
#include "desktop/sound/sound_sdl.h"

namespace desktop_sound {

// The fade of a copy giving way, on the mixed samples: SDL_mixer's own
// fades run on the wall clock.
constexpr int kGiveWayFrames = kRate * kGiveWayMs / 1000;

uint64_t g_audioTick = 1;

// When each mixer channel's sound started, in starts counted from 1.
uint64_t g_channelStarts[kMixChannels];
uint64_t g_starts = 0;
GiveWay g_giveWay[kMixChannels];

// The fade of a channel giving way, on the channel's own samples.
void SDLCALL FadeOut(int ch, void* stream, int len, void*) {
    Sint16* s = static_cast<Sint16*>(stream);
    std::atomic<int>& left = g_giveWay[ch].left;
    for (int i = 0; i < len / 4; ++i) {
        const int n = left.load(std::memory_order_relaxed);
        const float gain = float(n) / kGiveWayFrames;
        s[2 * i] = static_cast<Sint16>(s[2 * i] * gain);
        s[2 * i + 1] = static_cast<Sint16>(s[2 * i + 1] * gain);
        if (n > 0) left.store(n - 1, std::memory_order_relaxed);
    }
}

bool GivingWay(int ch) { return g_giveWay[ch].start && g_giveWay[ch].start == g_channelStarts[ch]; }

// Halts the channels whose fade has ended; one that ended by itself and
// plays something else since is left alone.
void HaltFaded() {
    for (int ch = 0; ch < kMixChannels; ++ch) {
        GiveWay& g = g_giveWay[ch];
        if (!g.start) continue;
        if (GivingWay(ch) && g.left.load() > 0 && Mix_Playing(ch)) continue;
        if (GivingWay(ch)) Mix_HaltChannel(ch);
        g.start = 0;
    }
}

// An effect, once a tick, as the newest of at most kEffectVoices copies.
void PlayEffect(Loaded& l) {
    if (l.playedInTick == g_audioTick) return;
    l.playedInTick = g_audioTick;
    HaltFaded();
    int playing = 0, oldest = -1;
    for (int ch = 0; ch < kMixChannels; ++ch) {
        if (Mix_GetChunk(ch) != l.chunk || !Mix_Playing(ch) || GivingWay(ch)) continue;
        ++playing;
        if (oldest < 0 || g_channelStarts[ch] < g_channelStarts[oldest]) oldest = ch;
    }
    if (playing >= kEffectVoices) {
        g_giveWay[oldest].left = kGiveWayFrames;
        g_giveWay[oldest].start = g_channelStarts[oldest];
        Mix_RegisterEffect(oldest, FadeOut, nullptr, nullptr);
    }
    const int ch = Mix_PlayChannel(-1, l.chunk, 0);
    if (ch >= 0 && ch < kMixChannels) g_channelStarts[ch] = ++g_starts;
}

}  // namespace desktop_sound
