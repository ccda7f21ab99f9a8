// The board: generation, the block rule and the swap, drawing, and the
// per-cell timers with the round clear.
#pragma once

#include <cstdint>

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
