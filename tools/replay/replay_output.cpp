/*
 * Turns the world's global state into one line of JSON, and the back buffer into a PNG. The dump
 * treats each record as a plain run of 32-bit integers and pairs it with a table of names, so the
 * tables must follow the order of the struct fields. WriteDumpLine writes the punctuation between
 * sections itself and leaves objects, arrays of records and board layers to three small helpers.
 * Both writers read the globals as they stand, so they belong between ticks. The PNG part has a
 * body only when TORVALUNE_PNG is defined.
 */
#include "tools/replay/replay_output.h"

#if defined(TORVALUNE_PNG)
#include <png.h>
#endif

#include "video/video.h"
#include "world/random.h"
#include "world/world.h"

namespace {

// Both arrays must hold at least n entries. Names are printed without escaping, so they must be
// plain words. The comma goes before each item but the first: {"a":1,"b":2}.
void Fields(std::FILE* out, const char* const* names, const int32_t* values, int n) {
    std::fputc('{', out);
    for (int i = 0; i < n; ++i) std::fprintf(out, "%s\"%s\":%d", i ? "," : "", names[i], values[i]);
    std::fputc('}', out);
}

template <typename Record, int N>
void Pool(std::FILE* out, const char* const (&names)[N], const Record* records, int count) {
    // N comes from the name table, so the 11 enemy names demand a record of 44 bytes. A field
    // added without a name stops the build, but two names in the wrong order do not.
    static_assert(sizeof(Record) == N * 4);
    std::fputc('[', out);
    // Prints each slot whatever its state, so a position in the array is the slot number.
    for (int i = 0; i < count; ++i) {
        if (i) std::fputc(',', out);
        Fields(out, names, reinterpret_cast<const int32_t*>(&records[i]), N);
    }
    std::fputc(']', out);
}

// Starts with a comma because it continues an object that already has fields. The outer array runs
// over columns, so a reader indexes it [x][y] as the game does.
void Layer(std::FILE* out, const char* name, const int32_t (&layer)[kBoardCols][kBoardRows]) {
    std::fprintf(out, ",\"%s\":[", name);
    for (int x = 0; x < kBoardCols; ++x) {
        std::fputs(x ? ",[" : "[", out);
        for (int y = 0; y < kBoardRows; ++y) std::fprintf(out, "%s%d", y ? "," : "", layer[x][y]);
        std::fputc(']', out);
    }
    std::fputc(']', out);
}

constexpr const char* kGameFields[] = {"score",    "highScore",     "lives",
                                       "timeLeft", "timeBonusLeft", "shotSpacing",
                                       "enemyCap", "round",         "floorSprite"};
constexpr const char* kSceneFields[] = {"scene", "step", "frameCount", "timer", "auxCounter"};
constexpr const char* kPlayerFields[] = {
    "x",           "y",           "heldCode",     "holdFrames",
    "facing",      "walkCount",   "bodySprite",   "state",
    "shieldColor", "shieldSwing", "shieldSprite", "stunCause",
    "stunTimer",   "pickX",       "pickY",        "pickSprite",
    "tileX",       "tileY",       "cursorSprite", "shadowSprite"};
constexpr const char* kEnemyFields[] = {"species", "state",   "x",    "y",     "speed", "dir",
                                        "age",     "counter", "shot", "value", "sprite"};
constexpr const char* kShotFields[] = {"kind", "state", "x",     "y",     "speed",
                                       "dir",  "delay", "owner", "sprite"};
constexpr const char* kEffectFields[] = {"kind", "x",   "y",    "z",     "dx",    "dy",
                                         "vz",   "age", "life", "param", "chain", "sprite"};

}  // namespace

void WriteDumpLine(std::FILE* out, int64_t tick) {
    std::fprintf(out, "{\"tick\":%lld,\"hash\":\"%08x\",\"rand\":%u,\"game\":",
                 static_cast<long long>(tick), WorldHash(), RandState());
    // The counts 9, 5 and 20 are given by hand for these three single records, so a name added to
    // one of their tables needs its count raised too.
    Fields(out, kGameFields, reinterpret_cast<const int32_t*>(&g_game), 9);
    std::fputs(",\"scene\":", out);
    Fields(out, kSceneFields, reinterpret_cast<const int32_t*>(&g_scene), 5);
    std::fputs(",\"player\":", out);
    Fields(out, kPlayerFields, reinterpret_cast<const int32_t*>(&g_player), 20);
    // Leaves the board object open for the four layers; the brace that closes it comes just before
    // "enemies".
    std::fprintf(out, ",\"board\":{\"width\":%d,\"height\":%d,\"corridorCount\":%d", g_board.width,
                 g_board.height, g_board.corridorCount);
    Layer(out, "terrain", g_board.terrain);
    Layer(out, "content", g_board.content);
    Layer(out, "timer", g_board.timer);
    Layer(out, "chain", g_board.chain);
    std::fputs("},\"enemies\":", out);
    Pool(out, kEnemyFields, g_enemies, kEnemySlots);
    std::fputs(",\"shots\":", out);
    Pool(out, kShotFields, g_shots, kShotSlots);
    std::fputs(",\"effects\":", out);
    Pool(out, kEffectFields, g_effects, kEffectSlots);
    std::fputs("}\n", out);
}

bool WriteFramePng([[maybe_unused]] const char* path) {
#if defined(TORVALUNE_PNG)
    // Static, to keep a whole frame off the stack; each call overwrites it.
    static uint8_t rgb[kScreenW * kScreenH * 3];
    for (int i = 0; i < kScreenW * kScreenH; ++i) {
        // Each pixel is a palette index, looked up in the palette as it is now. Pixel 2 fills
        // bytes 6, 7 and 8.
        const PaletteEntry& p = g_palette[g_backBuffer[i]];
        rgb[3 * i] = p.red;
        rgb[3 * i + 1] = p.green;
        rgb[3 * i + 2] = p.blue;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kScreenW;
    image.height = kScreenH;
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed without padding, as the loop above
    // lays them out.
    const bool ok = png_image_write_to_file(&image, path, 0, rgb, 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
#else
    return false;
#endif
}
