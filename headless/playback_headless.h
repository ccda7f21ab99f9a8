// The headless audio records every play and stop request of a defined slot
// instead of making a sound. The replay tool drains the record every tick.
#pragma once

#include <cstdint>
#include <span>

struct SoundRequest {
    bool play;  // false: stop
    int32_t slot;
};

std::span<const SoundRequest> SoundRequests();
void ClearSoundRequests();

// The slot table emptied and the sound up / every slot unloaded and the
// sound down.
bool InitAudio();
void ReleaseAudio();
