/*
 * Stands in for a sound device by appending each play and stop to a fixed array, which callers
 * read through a span and empty themselves.
 */
#include "headless/playback_headless.h"

#include "audio/sound.h"
#include "platform/playback.h"

namespace {
bool g_up = false;
// Far more than a tick requests; the replay tool and the tests drain it.
SoundRequest g_requests[8192];
size_t g_requestCount = 0;

void Record(bool play, int32_t slot) {
    // A request that finds the array full is dropped, so the record keeps the oldest 8192.
    if (g_requestCount < std::size(g_requests)) g_requests[g_requestCount++] = {play, slot};
}
}  // namespace

// A view of the live array: requests recorded after a clear overwrite what an older span shows.
std::span<const SoundRequest> SoundRequests() { return {g_requests, g_requestCount}; }
void ClearSoundRequests() { g_requestCount = 0; }

bool InitAudio() {
    ClearSoundTable();
    g_up = true;
    return true;
}

bool AudioIsUp() { return g_up; }

void ReleaseAudio() {
    ReleaseSoundTable();
    g_up = false;
}

bool SoundSlotLoad(int32_t, SoundSlot&) { return true; }
void SoundSlotPlay(int32_t slot, SoundSlot&) { Record(true, slot); }
void SoundSlotStop(int32_t slot, SoundSlot&) { Record(false, slot); }
void SoundSlotUnload(int32_t, SoundSlot& sound) { sound.segment = nullptr; }
