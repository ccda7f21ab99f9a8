// The game's own random generator. Every draw of the game goes through it,
// so a seed and a button script reproduce a game on any machine.
#pragma once

#include <cstdint>

// Sets the generator state (done once at start-up).
void Srand(uint32_t seed);
// Advances the state and returns a value 0..32767.
int32_t Rand();
// The current state, for replay hashes and dumps.
uint32_t RandState();
