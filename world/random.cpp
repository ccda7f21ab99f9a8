/*
 * A linear congruential generator whose draws are bits 16 to 30 of one shared 32-bit state.
 */
#include "world/random.h"

namespace {
uint32_t g_randState = 0;
}

void Srand(uint32_t seed) { g_randState = seed; }

int32_t Rand() {
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int32_t>((g_randState >> 16) & 0x7FFF);
}

uint32_t RandState() { return g_randState; }
