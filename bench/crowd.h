// The busiest moments of a round-99 game, built straight into the world
// records: the benchmarks measure them and the allocation check replays them.
#pragma once

#include <cstdint>

#include "world/world.h"

enum class Crowd {
    // What a frame can hold at most: every floor cell with a block under a
    // blinking overlay, every enemy slot, shot slot and effect slot drawn.
    Drawn,
    // The same on a board of floor alone: all 247 cells hold a block, and
    // the only wall tops are the frame around the board.
    DrawnOpen,
    // What a tick has to work through: 199 enemies walking, standing and
    // aiming, 20 shots charging against 9 in the air, cell timers running.
    Busy,
    // The same board with every enemy in its large blast, each one
    // scanning the whole pool for neighbours to set off.
    Blasting,
};

// Start-up of the headless game in the program's order (audio, input,
// video, the sprite and sound tables). Safe to call more than once.
void StartHeadless();

// Round 99 from seed: a generated board set up as the game does, then the
// pools filled as the kind says. The board has its real walls.
void BuildCrowd(Crowd kind, uint32_t seed = 99);

// A copy of every world record and the generator, to start a measurement
// again from the same state.
struct WorldSnapshot {
    GameCounters game;
    Board board;
    Player player;
    SceneState scene;
    Enemy enemies[kEnemySlots];
    Shot shots[kShotSlots];
    Effect effects[kEffectSlots];
    uint32_t randState;
};
void TakeSnapshot(WorldSnapshot& out);
void RestoreSnapshot(const WorldSnapshot& snapshot);

// Counts of what BuildCrowd made, for the reports.
struct CrowdCounts {
    int32_t floorCells, wallCells, enemies, shots, effects;
};
CrowdCounts CountCrowd();

// The five updates of a play tick, without drawing.
void PlayUpdates();
