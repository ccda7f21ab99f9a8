// The rule of the puzzle and the player's one move.
#include <cstdlib>
#include <utility>

#include "audio/sound.h"
#include "board/board.h"
#include "world/world.h"

void MarkMatches(int32_t chain) {
    for (int32_t y = 0; y < g_board.height; ++y)
        for (int32_t x = 0; x < g_board.width; ++x) {
            const int32_t v = g_board.content[x][y];
            if (!IsNumberBlock(v) || g_board.timer[x][y] != 0) continue;
            const int32_t sum = BlockValueAt(x - 1, y) + BlockValueAt(x, y - 1) +
                                BlockValueAt(x + 1, y) + BlockValueAt(x, y + 1);
            if (sum == v) {
                g_board.timer[x][y] = kVanishTimer.start;
                g_board.chain[x][y] = chain;
            }
        }
}

namespace {

bool InLayers(int32_t x, int32_t y) { return x >= 0 && x < kBoardCols && y >= 0 && y < kBoardRows; }

void StartRefill(int32_t x, int32_t y, int32_t d) {
    if (g_board.content[x][y] == Vacancy && d >= 2) {
        PlaySound(SndRefill);
        g_board.timer[x][y] = kRefillTimer.start;
        g_board.chain[x][y] = 0;
    }
}

void LeaveVacancy(int32_t x, int32_t y) {
    if (g_board.content[x][y] == 0) {
        g_board.content[x][y] = Vacancy;
        g_board.timer[x][y] = 0;
        g_board.chain[x][y] = 0;
    }
}

}  // namespace

void SwapCells(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Callers name cells of the board; anything else would write outside
    // the layers.
    if (!InLayers(x1, y1) || !InLayers(x2, y2)) return;
    // The round-clear mark stays in its corner until the next round: carried
    // away, it would let the empty board be found again and a second
    // round-clear wait start.
    if (g_board.content[x1][y1] == ClearMark || g_board.content[x2][y2] == ClearMark) return;
    std::swap(g_board.content[x1][y1], g_board.content[x2][y2]);
    std::swap(g_board.timer[x1][y1], g_board.timer[x2][y2]);
    std::swap(g_board.chain[x1][y1], g_board.chain[x2][y2]);
    const int32_t d = std::abs(x1 - x2) + std::abs(y1 - y2);
    StartRefill(x1, y1, d);
    StartRefill(x2, y2, d);
    LeaveVacancy(x1, y1);
    LeaveVacancy(x2, y2);
}
