// Shared fixtures for the headless tests.
#pragma once

#include <initializer_list>
#include <vector>

#include "audio/playback.h"
#include "audio/playback_headless.h"
#include "audio/sound.h"
#include "game/random.h"
#include "game/world.h"
#include "shell/system_headless.h"

// A clean world with audio up and all 16 sound slots defined, and nothing
// recorded yet.
inline void FreshWorld(uint32_t seed = 1) {
    ResetWorld();
    ReleaseAudio();
    InitAudio();
    DefineSounds();
    ClearSoundRequests();
    ClearSystemRecords();
    SetSystemEcho(false);
    ResetSleptMs();
    Srand(seed);
}

// An open 19 x 13 floor with nothing on it.
inline void OpenBoard() {
    g_board.width = 19;
    g_board.height = 13;
    g_board.corridorCount = 15;
    for (int x = 0; x < 19; ++x)
        for (int y = 0; y < 13; ++y) g_board.terrain[x][y] = Floor;
}

// The slots played since the last clear, in order.
inline std::vector<int> PlayedSlots() {
    std::vector<int> out;
    for (const SoundRequest& r : SoundRequests())
        if (r.play) out.push_back(r.slot);
    return out;
}

inline int CountEffects(int kind) {
    int n = 0;
    for (const Effect& e : g_effects) n += e.kind == kind;
    return n;
}
