/*
 * Reduces the world records and the back buffer to crc32 values, eight bytes a step through tables
 * built at compile time. WorldHash carries one running crc through the records in a fixed order
 * and ends with the generator state, while FrameHash makes a single pass over the picture. Neither
 * changes what it reads.
 */
#include "world/state_hash.h"

#include <array>

#include "video/video.h"
#include "world/random.h"
#include "world/world.h"

// Fails the build when a record gains a field or padding, since CrcRecords reads records as bare
// int32 runs.
static_assert(sizeof(GameCounters) == 9 * 4 && sizeof(SceneState) == 5 * 4 &&
                  sizeof(Player) == 20 * 4 && sizeof(Board) == (3 + 4 * 20 * 14) * 4 &&
                  sizeof(Enemy) == 11 * 4 && sizeof(Shot) == 9 * 4 && sizeof(Effect) == 12 * 4,
              "records are plain int32 fields in hash order");

namespace {

// Eight tables, so the loop takes eight bytes a step (the hashes run on
// every tick of long replays).
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
constexpr CrcTables kCrcTables = [] {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // t[k][i] is t[k - 1][i] pushed on by one more zero byte.
    for (uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
    return t;
}();

// The crc32 of the fields' little-endian bytes, whatever the machine's byte
// order: the bytes come from the values, two fields a step.
uint32_t CrcFields(uint32_t crc, const int32_t* fields, size_t count) {
    const auto& t = kCrcTables;
    // Undoes the inversion of the previous return, so hashing in pieces equals one pass over the
    // joined bytes.
    crc = ~crc;
    for (; count >= 2; count -= 2, fields += 2) {
        const uint32_t lo = crc ^ static_cast<uint32_t>(fields[0]);
        const uint32_t hi = static_cast<uint32_t>(fields[1]);
        // The first byte still has seven bytes to pass through, hence t[7]; the last has none,
        // hence t[0].
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    // An odd count leaves one field: the 9 of GameCounters take four steps and then this.
    if (count) {
        const uint32_t v = static_cast<uint32_t>(*fields);
        for (int k = 0; k < 4; ++k) crc = t[0][(crc ^ (v >> (8 * k))) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

template <typename Record>
uint32_t CrcRecords(uint32_t crc, const Record* records, size_t count) {
    static_assert(sizeof(Record) % 4 == 0);
    return CrcFields(crc, reinterpret_cast<const int32_t*>(records), count * sizeof(Record) / 4);
}

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    const auto& t = kCrcTables;
    crc = ~crc;
    for (; size >= 8; size -= 8, p += 8) {
        // p[3] is widened first because a byte of 128 or more shifted by 24 would reach int's sign
        // bit.
        const uint32_t lo =
            crc ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; size > 0; --size, ++p) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Free slots are hashed too, so fields left behind in one still change the result.
uint32_t WorldHash() {
    uint32_t crc = 0;
    crc = CrcRecords(crc, &g_game, 1);
    crc = CrcRecords(crc, &g_scene, 1);
    crc = CrcRecords(crc, &g_player, 1);
    crc = CrcRecords(crc, &g_board, 1);
    crc = CrcRecords(crc, g_enemies, std::size(g_enemies));
    crc = CrcRecords(crc, g_shots, std::size(g_shots));
    crc = CrcRecords(crc, g_effects, std::size(g_effects));
    const int32_t state = static_cast<int32_t>(RandState());
    return CrcFields(crc, &state, 1);
}

uint32_t FrameHash() { return Crc32(0, g_backBuffer, sizeof g_backBuffer); }
