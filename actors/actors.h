// The actors: the player, the enemies, their shots and the effects. Each
// update runs once per Play tick in the order player, enemies, effects,
// shots; each draw runs inside DrawGameScreen in the order player, enemies,
// effects, shots.
#pragma once

#include <cstdint>

struct Effect;

// Player (movement and actions).
void UpdatePlayer();
void CollideMove(int32_t dx, int32_t dy, int32_t step, int32_t x, int32_t y, int32_t& moveX,
                 int32_t& moveY);
bool ShotHitsPlayer(int32_t shot);
void DrawPlayer();

// Enemies.
void UpdateEnemies();
void UpdateEnemy(int32_t slot);
int32_t AllocEnemy();
bool EnemyTouchesPlayer(int32_t slot);
void AimAndFire(int32_t slot);
int32_t ChooseDirection(int32_t reach, int32_t slot);
int32_t DirectionWeight(int32_t reach, int32_t slot, int32_t dir);
bool EnemyBlocked(int32_t x, int32_t y, int32_t slot);
void DrawEnemies();

// Shots.
int32_t FireShot(int32_t owner);
int32_t AllocShot();
void UpdateShots();
int32_t ArrivalEstimate(int32_t slot);
void DrawShots();

// Effects.
int32_t AllocEffect();
// Slot's record made fresh for an effect of this kind: every field the
// creator does not set starts at 0.
Effect& NewEffect(int32_t slot, int32_t kind);
void SpawnScoreDigits(int32_t value, int32_t x, int32_t y);
void SpawnDebris(int32_t tx, int32_t ty);
void UpdateEffects();
void DrawEffects();
