/*
 * Holds the game's global records and the queries that read the board. The cell queries test the
 * bounds before indexing, so callers may pass cells off the board; until the width and height are
 * set, every cell counts as outside.
 */
#include "world/world.h"

#include <cstring>

GameCounters g_game;
Board g_board;
Player g_player;
SceneState g_scene;
Enemy g_enemies[kEnemySlots];
Shot g_shots[kShotSlots];
Effect g_effects[kEffectSlots];

void ResetWorld() {
    std::memset(&g_game, 0, sizeof g_game);
    std::memset(&g_board, 0, sizeof g_board);
    std::memset(&g_player, 0, sizeof g_player);
    std::memset(&g_scene, 0, sizeof g_scene);
    std::memset(g_enemies, 0, sizeof g_enemies);
    std::memset(g_shots, 0, sizeof g_shots);
    std::memset(g_effects, 0, sizeof g_effects);
}

// Division truncates toward zero, so -5 / 32 gives 0; the extra 1 keeps such a pixel out of the
// first cell.
void PixelToTile(int32_t px, int32_t py, int32_t& tx, int32_t& ty) {
    // Negative coordinates land on negative cells, which count as outside.
    tx = px >= 0 ? px / 32 : px / 32 - 1;
    ty = py >= 0 ? py / 32 : py / 32 - 1;
}

bool IsOutsideBoard(int32_t x, int32_t y) {
    return x < 0 || x >= g_board.width || y < 0 || y >= g_board.height;
}

// Solid are the codes 2 to 8 and everything off the board; Sealed (9) and an unset 0 are not.
bool IsSolidTile(int32_t tx, int32_t ty) {
    if (IsOutsideBoard(tx, ty)) return true;
    const int32_t t = g_board.terrain[tx][ty];
    return !(t < WallSingle || t == Sealed);
}

bool IsSolidPixel(int32_t px, int32_t py) {
    int32_t tx = 0;
    int32_t ty = 0;
    PixelToTile(px, py, tx, ty);
    return IsSolidTile(tx, ty);
}

int32_t BlockValueAt(int32_t x, int32_t y) {
    if (IsOutsideBoard(x, y)) return 0;
    const int32_t c = g_board.content[x][y];
    return IsNumberBlock(c) ? c : 0;
}

// Unlike BlockValueAt, also lets a capsule through, as 11.
int32_t ChainableAt(int32_t x, int32_t y) {
    if (IsOutsideBoard(x, y)) return 0;
    const int32_t c = g_board.content[x][y];
    return IsNumberBlock(c) || c == Capsule ? c : 0;
}

bool IsCapsuleAt(int32_t x, int32_t y) {
    return !IsOutsideBoard(x, y) && g_board.content[x][y] == Capsule;
}

// Step 0 is the first step of each scene, TitleScreen or CoverWipe; scenes other than Title keep
// the round.
void SetScene(int32_t scene) {
    if (scene == Title) g_game.round = 1;
    g_scene.scene = scene;
    g_scene.step = 0;
    g_scene.frameCount = 0;
    g_scene.timer = 0;
    g_scene.auxCounter = 0;
}
