#include "world/state_hash.h"

#include <array>
#include <bit>

#include "video/video.h"
#include "world/random.h"
#include "world/world.h"

static_assert(std::endian::native == std::endian::little,
              "the hash is defined over little-endian int32 fields");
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
    for (uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
    return t;
}();

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    const auto& t = kCrcTables;
    crc = ~crc;
    for (; size >= 8; size -= 8, p += 8) {
        const uint32_t lo =
            crc ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; size > 0; --size, ++p) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t WorldHash() {
    uint32_t crc = 0;
    crc = Crc32(crc, &g_game, sizeof g_game);
    crc = Crc32(crc, &g_scene, sizeof g_scene);
    crc = Crc32(crc, &g_player, sizeof g_player);
    crc = Crc32(crc, &g_board, sizeof g_board);
    crc = Crc32(crc, g_enemies, sizeof g_enemies);
    crc = Crc32(crc, g_shots, sizeof g_shots);
    crc = Crc32(crc, g_effects, sizeof g_effects);
    const uint32_t state = RandState();
    return Crc32(crc, &state, sizeof state);
}

uint32_t FrameHash() { return Crc32(0, g_backBuffer, sizeof g_backBuffer); }
