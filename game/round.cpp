// Prepares the world for the play of a round: at the start of a game, after
// a lost life (same board) and after a cleared round (new board).
#include "board/board.h"
#include "game/game.h"
#include "video/sprite_ids.h"
#include "world/random.h"
#include "world/world.h"

void SetupRound() {
    int32_t blocks = 0;
    for (int32_t x = 0; x < g_board.width; ++x)
        for (int32_t y = 0; y < g_board.height; ++y)
            if (g_board.content[x][y] >= 1 && g_board.content[x][y] <= 9) ++blocks;
    // A board with number blocks left is kept, so a lost life resumes on it. One without any moves
    // the game on a round, up to 99, and is replaced.
    if (blocks == 0) {
        if (g_game.round < 99) ++g_game.round;
        GenerateBoard();
    }

    g_game.shotSpacing = g_game.round >= 10 ? 16 : (13 - g_game.round) * 2;
    // Round 1 allows 5 enemies; from round 66 on the cap stays at 200, the number of enemy slots.
    g_game.enemyCap = g_game.round * 3 + 2 > 200 ? 200 : g_game.round * 3 + 2;

    Player& p = g_player;
    // Half the board's width and the middle of its bottom row, with tiles of 32 pixels: 304, 400
    // on a board of 19 x 13.
    p.x = g_board.width * 16;
    p.y = g_board.height * 32 - 16;
    p.walkCount = 0;
    p.bodySprite = SprPlayerDown;
    p.shieldSwing = 0;
    p.shieldColor = 0;
    p.facing = 0;
    p.heldCode = 0;
    p.holdFrames = 0;
    p.stunTimer = 0;
    p.stunCause = 0;
    p.tileX = 0;
    p.tileY = 0;
    p.pickX = 0;
    p.pickY = 0;
    p.shadowSprite = 0;
    p.state = Normal;

    g_game.timeLeft = 20000;
    g_game.timeBonusLeft = 10;

    static constexpr int32_t kFloors[5] = {SprFloorGreyStone, SprFloorEarth, SprFloorDarkStone,
                                           SprFloorMossy, SprFloorCrackedEarth};
    g_game.floorSprite = kFloors[g_game.round % 5];

    for (auto& e : g_effects) e.kind = 0;
    for (auto& e : g_enemies) e.species = 0;
    for (auto& s : g_shots) s.kind = 0;

    for (int32_t y = 0; y < g_board.height; ++y)
        for (int32_t x = 0; x < g_board.width; ++x) {
            int32_t& c = g_board.content[x][y];
            if (g_board.terrain[x][y] == Floor && (c == 0 || c >= 10)) {
                // One draw per open floor cell, row by row. A replay depends on this order, since
                // it fixes which cell gets which number.
                const int32_t r = Rand() % 8;
                c = r == 1 ? Vacancy : r == 2 ? Capsule : 0;
            }
            g_board.timer[x][y] = 0;
            g_board.chain[x][y] = 0;
        }
}
