// The whole state of the game: fixed global records that live for the run.
// Every subsystem reads and writes them directly; only the game thread
// touches them. Field order matters: the replay tool hashes the records
// field by field in declaration order.
#pragma once

#include <cstdint>

// Terrain codes of g_board.terrain.
enum Terrain : int32_t {
    Floor = 1,
    WallSingle = 2,
    WallTopEnd = 3,
    WallVertical = 4,
    WallBottomEnd = 5,
    WallLeftEnd = 6,
    WallHorizontal = 7,
    WallRightEnd = 8,
    Sealed = 9,
};

// Content codes of g_board.content (1..9 are number blocks).
enum Content : int32_t {
    Vacancy = 10,
    Capsule = 11,
    ClearMark = 99,
};

constexpr bool IsNumberBlock(int32_t content) { return content >= 1 && content <= 9; }

enum SceneCode : int32_t {
    Boot = 0,
    Title = 1,
    Play = 2,
    Failed = 4,
    Clear = 5,
};

enum PlayerState : int32_t {
    Normal = 0,
    Stunned = 4,
    Dying = 5,
};

enum EnemyState : int32_t {
    Pending = 1,
    Rising = 2,
    Standing = 3,
    Walking = 4,
    Aiming = 5,
    Recoil = 6,
    Exploding = 7,
    Waking = 8,
};

enum ShotState : int32_t {
    Flying = 0,
    Fizzling = 1,
    Charging = 2,
    Launching = 3,
};

enum EffectKind : int32_t {
    ScoreDigit = 2,
    Carry = 3,
    Debris = 6,
    ClearWait = 8,
    Item = 9,
    Label = 11,
};

enum ItemKind : int32_t {
    ItemStar = 0,
    ItemMoon = 1,
    ItemHeart = 2,
    ItemClock = 3,
};

constexpr int kBoardCols = 20;  // layer capacity; the board uses 19 x 13
constexpr int kBoardRows = 14;
constexpr int kEnemySlots = 200;
constexpr int kShotSlots = 30;
constexpr int kEffectSlots = 100;

struct GameCounters {
    int32_t score;
    int32_t highScore;
    int32_t lives;
    int32_t timeLeft;
    int32_t timeBonusLeft;
    int32_t shotSpacing;
    int32_t enemyCap;
    int32_t round;
    int32_t floorSprite;
};

struct Board {
    int32_t width;
    int32_t height;
    int32_t corridorCount;
    int32_t terrain[kBoardCols][kBoardRows];
    int32_t content[kBoardCols][kBoardRows];
    int32_t timer[kBoardCols][kBoardRows];
    int32_t chain[kBoardCols][kBoardRows];
};

struct Player {
    int32_t x;
    int32_t y;
    int32_t heldCode;
    int32_t holdFrames;
    int32_t facing;
    int32_t walkCount;
    int32_t bodySprite;
    int32_t state;
    int32_t shieldColor;
    int32_t shieldSwing;
    int32_t shieldSprite;
    int32_t stunCause;
    int32_t stunTimer;
    int32_t pickX;
    int32_t pickY;
    int32_t pickSprite;
    int32_t tileX;
    int32_t tileY;
    int32_t cursorSprite;
    int32_t shadowSprite;
};

struct SceneState {
    int32_t scene;
    int32_t step;
    int32_t frameCount;
    int32_t timer;
    int32_t auxCounter;
};

struct Enemy {
    int32_t species;
    int32_t state;
    int32_t x;
    int32_t y;
    int32_t speed;
    int32_t dir;
    int32_t age;
    int32_t counter;
    int32_t shot;
    int32_t value;
    int32_t sprite;
};

struct Shot {
    int32_t kind;
    int32_t state;
    int32_t x;
    int32_t y;
    int32_t speed;
    int32_t dir;
    int32_t delay;
    int32_t owner;
    int32_t sprite;
};

struct Effect {
    int32_t kind;
    int32_t x;
    int32_t y;
    int32_t z;
    int32_t dx;
    int32_t dy;
    int32_t vz;
    int32_t age;
    int32_t life;
    int32_t param;
    int32_t chain;
    int32_t sprite;
};

extern GameCounters g_game;
extern Board g_board;
extern Player g_player;
extern SceneState g_scene;
extern Enemy g_enemies[kEnemySlots];
extern Shot g_shots[kShotSlots];
extern Effect g_effects[kEffectSlots];

// Puts every record back to its program-start value (all zero). Start-up
// has this state already; tests use it to begin from a clean world.
void ResetWorld();

// Board queries.
void PixelToTile(int32_t px, int32_t py, int32_t& tx, int32_t& ty);
bool IsSolidTile(int32_t tx, int32_t ty);
// IsSolidTile of the cell under a pixel.
bool IsSolidPixel(int32_t px, int32_t py);
int32_t BlockValueAt(int32_t x, int32_t y);
int32_t ChainableAt(int32_t x, int32_t y);
bool IsCapsuleAt(int32_t x, int32_t y);
bool IsOutsideBoard(int32_t x, int32_t y);

// Direction steps shared by the actors: 1 left, 2 up, 3 right, 4 down.
constexpr int32_t StepX(int32_t dir) { return dir == 1 ? -1 : dir == 3 ? 1 : 0; }
constexpr int32_t StepY(int32_t dir) { return dir == 2 ? -1 : dir == 4 ? 1 : 0; }
