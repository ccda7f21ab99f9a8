// The board: generation, the block rule and the swap, drawing, and the
// per-cell timers with the round clear.
#pragma once

#include <cstdint>

// A cell's countdown (g_board.timer). Each event counts down in a band of
// its own and happens when the count reaches the band's end: a matched
// block vanishes, a struck block loses one, a vacancy refills, a capsule
// pops. The board draws each band's overlay over a slightly wider range.
struct CellTimerBand {
    int32_t start;                  // set when the event begins
    int32_t end;                    // the event happens on reaching it
    int32_t countFirst, countLast;  // the values the update counts down
    int32_t drawFirst, drawLast;    // the values drawn with the overlay
};
constexpr CellTimerBand kVanishTimer{21, 1, 2, 99, 1, 100};
constexpr CellTimerBand kHitTimer{120, 100, 100, 198, 101, 199};
constexpr CellTimerBand kRefillTimer{220, 200, 200, 298, 200, 299};
constexpr CellTimerBand kPopTimer{308, 300, 300, 398, 300, 399};

constexpr bool IsCounting(const CellTimerBand& b, int32_t t) {
    return t >= b.countFirst && t <= b.countLast;
}
constexpr bool IsDrawn(const CellTimerBand& b, int32_t t) {
    return t >= b.drawFirst && t <= b.drawLast;
}
// The values a countdown of this band can hold between two ticks.
constexpr bool IsReachable(const CellTimerBand& b, int32_t t) { return t > b.end && t <= b.start; }

void GenerateBoard();
void CarveCorridor(int32_t x, int32_t y, int32_t dir);
void JoinWalls(int32_t x, int32_t y, bool vertical);
void SplitWalls(int32_t x, int32_t y, bool vertical);

void MarkMatches(int32_t chain);
void SwapCells(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

void DrawBoard();

void UpdateCells();
void DestroyBlock(int32_t x, int32_t y, int32_t chain);
void HitNeighbours(int32_t x, int32_t y, int32_t chain);
void PopNeighbours(int32_t x, int32_t y);

// 10 x this entry scores a block destroyed at chain depth min(chain, 15).
extern const int32_t kComboTable[16];
