// Hashes of the game's state and picture: a recording ends with the state
// hash, and the replay tool and the tests compare both tick by tick.
#pragma once

#include <cstddef>
#include <cstdint>

// The standard crc32 (as zlib's crc32), continued from crc (0 to start).
uint32_t Crc32(uint32_t crc, const void* data, size_t size);
// crc32 of every record of the world and the generator state.
uint32_t WorldHash();
// crc32 of the 307200 index bytes of the back buffer.
uint32_t FrameHash();
