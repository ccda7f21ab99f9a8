// Per-cell countdowns: vanishing, hits, pops and refills, and the detection
// of the cleared board.
#include "actors/actors.h"
#include "audio/sound.h"
#include "board/board.h"
#include "world/random.h"
#include "world/world.h"

// Steps each running countdown once per UpdateCells call and carries out its event in g_board's
// timer, content and chain layers. A destroyed block scores by its depth and strikes its
// neighbours one depth deeper; their own countdowns then end in later scans, so a chain spreads
// over many ticks. A scan that counts no number blocks marks the corner and starts the round-clear
// wait.
const int32_t kComboTable[16] = {0, 1, 2, 3, 5, 8, 13, 21, 33, 54, 87, 141, 228, 369, 597, 765};

namespace {
constexpr int32_t kNeighbourDx[4] = {-1, 0, 1, 0};
constexpr int32_t kNeighbourDy[4] = {0, -1, 0, 1};
}  // namespace

void DestroyBlock(int32_t x, int32_t y, int32_t chain) {
    // Depth 4 scores 10 x 5 = 50 points, depth 15 and beyond 7650, and a negative depth counts as
    // 0, which scores nothing.
    const int32_t i = chain >= 15 ? 15 : chain < 0 ? 0 : chain;
    const int32_t points = 10 * kComboTable[i];
    SpawnScoreDigits(points, 32 * x + 16, 32 * y + 8);
    g_game.score += points;
    SpawnDebris(x, y);
}

void HitNeighbours(int32_t x, int32_t y, int32_t chain) {
    for (int k = 0; k < 4; ++k) {
        const int32_t nx = x + kNeighbourDx[k], ny = y + kNeighbourDy[k];
        const int32_t c = ChainableAt(nx, ny);
        // A cell already counting keeps its countdown and depth, so two blocks vanishing beside it
        // strike it only once.
        if (c == 0 || g_board.timer[nx][ny] != 0) continue;
        if (c == Capsule) {
            g_board.timer[nx][ny] = kPopTimer.start;
        } else {
            g_board.timer[nx][ny] = kHitTimer.start;
            g_board.chain[nx][ny] = chain + 1;
        }
    }
}

void PopNeighbours(int32_t x, int32_t y) {
    for (int k = 0; k < 4; ++k) {
        const int32_t nx = x + kNeighbourDx[k], ny = y + kNeighbourDy[k];
        if (IsCapsuleAt(nx, ny) && g_board.timer[nx][ny] == 0)
            g_board.timer[nx][ny] = kPopTimer.start;
    }
}

void UpdateCells() {
    int32_t blocks = 0;
    for (int32_t y = 0; y < g_board.height; ++y)
        for (int32_t x = 0; x < g_board.width; ++x) {
            // The scan goes row by row, so a countdown started on the right or lower neighbour
            // takes its first step in this same tick, one on the left or upper neighbour in the
            // next.
            int32_t& t = g_board.timer[x][y];
            int32_t& content = g_board.content[x][y];
            int32_t& chain = g_board.chain[x][y];
            if (IsCounting(kVanishTimer, t)) {
                if (--t <= kVanishTimer.end) {
                    t = 0;
                    content = 0;
                    DestroyBlock(x, y, chain);
                    HitNeighbours(x, y, chain);
                    PlaySound(SndVanish);
                    chain = 0;
                }
            } else if (IsCounting(kHitTimer, t)) {
                if (--t <= kHitTimer.end) {
                    t = 0;
                    content -= 1;
                    if (content == 0) {
                        DestroyBlock(x, y, chain);
                        HitNeighbours(x, y, chain);
                        chain = 0;
                    }
                    // MarkMatches skips counting cells, so t must be 0 by now. chain is a
                    // reference: a block struck down to 0 passes depth 0, a surviving one the
                    // depth of its strike.
                    MarkMatches(chain);
                }
            } else if (IsCounting(kPopTimer, t)) {
                if (--t <= kPopTimer.end) {
                    t = 0;
                    content = 0;
                    const int32_t e = AllocEffect();
                    if (e != 0) {
                        PlaySound(SndCapsule);
                        Effect& item = g_effects[e];
                        item = Effect{};
                        item.kind = Item;
                        item.age = 0;
                        item.x = 32 * x;
                        item.y = 32 * y;
                        // Of the 200 values one gives a heart, ten a clock, twenty a moon and 169
                        // a star. Without an effect nothing is drawn, which shifts the later
                        // random draws.
                        const int32_t r = Rand() % 200;
                        item.param = r == 0    ? ItemHeart
                                     : r <= 10 ? ItemClock
                                     : r <= 30 ? ItemMoon
                                               : ItemStar;
                    }
                    PopNeighbours(x, y);
                }
            } else if (IsCounting(kRefillTimer, t)) {
                if (--t <= kRefillTimer.end) {
                    t = 0;
                    if (Rand() % 2 == 0)
                        content = Rand() % 5 + 1;
                    else
                        content = Capsule;
                    MarkMatches(1);
                }
            }
            // Counted after the cell's step: a block still vanishing holds the round open until
            // the tick its countdown ends.
            if (IsNumberBlock(content)) ++blocks;
        }
    if (blocks > 0) return;
    if (g_board.content[0][0] == ClearMark) return;
    const int32_t e = AllocEffect();
    if (e != 0) {
        // The corner's own countdown stops: a capsule popping or a vacancy
        // refilling there would overwrite the mark when it ended, and the
        // empty board would be found again.
        g_board.content[0][0] = ClearMark;
        g_board.timer[0][0] = 0;
        g_board.chain[0][0] = 0;
        g_effects[e] = Effect{};
        g_effects[e].kind = ClearWait;
    } else {
        SetScene(Clear);
    }
}
