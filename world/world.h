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

// Directions of the actors (Player.facing, Enemy.dir, Shot.dir).
enum Direction : int32_t {
    NoDirection = 0,
    DirLeft = 1,
    DirUp = 2,
    DirRight = 3,
    DirDown = 4,
};

// The shield's colours (Player.shieldColor), given by buttons A, B and C.
enum ShieldColor : int32_t {
    NoShield = 0,
    ShieldRed = 1,
    ShieldBlue = 2,
    ShieldYellow = 3,
};

// The shots' colours (Shot.kind; 0 a free slot): each is stopped by the
// shield of its own colour.
enum ShotKind : int32_t {
    RedShot = 5,
    BlueShot = 6,
    YellowShot = 7,
};
constexpr int32_t ShieldStopping(int32_t shotKind) { return shotKind - RedShot + ShieldRed; }

// Steps of the scenes (SceneState.step). The title shows its screen, then
// wipes into play; the failed and clear scenes cover the play screen, show
// their message and uncover the next round; a game over shows its score.
enum SceneStep : int32_t {
    TitleScreen = 0,
    TitleWipe = 1,
    CoverWipe = 0,
    ShowMessage = 1,
    RevealWipe = 2,
    ShowGameOver = 3,
};

constexpr int kBoardCols = 20;  // layer capacity; the board uses 19 x 13
constexpr int kBoardRows = 14;
constexpr int kEnemySlots = 200;
constexpr int kShotSlots = 30;
constexpr int kEffectSlots = 100;

struct GameCounters {
    int32_t score;
    int32_t highScore;  // best so far: read on the first tick, raised at game over
    int32_t lives;
    int32_t timeLeft;       // ticks left in the round
    int32_t timeBonusLeft;  // large time bonuses the round still gives
    int32_t shotSpacing;    // separation a launching shot keeps from the others
    int32_t enemyCap;       // highest enemy slot a new enemy may take
    int32_t round;          // 1 to 99
    int32_t floorSprite;    // the round's floor tile
};

// Cells are [x][y]; only the width x height cells at the top left are the
// board, the rest of each layer stays 0.
struct Board {
    int32_t width;                            // 19 once a board is generated, 0 before
    int32_t height;                           // 13 once a board is generated, 0 before
    int32_t corridorCount;                    // carving passes of the generator
    int32_t terrain[kBoardCols][kBoardRows];  // Terrain codes
    int32_t content[kBoardCols][kBoardRows];  // 1..9 a number block, else Content codes
    int32_t timer[kBoardCols][kBoardRows];    // the cell's countdown (CellTimerBand), 0 none
    int32_t chain[kBoardCols][kBoardRows];    // chain depth of a vanishing or struck block
};

// Positions are board pixels of the centre of a 32 x 32 box (the screen shows
// board pixel (x, y) at (x + 16, y + 32)); directions are 1 left, 2 up,
// 3 right, 4 down, 0 none.
struct Player {
    int32_t x;
    int32_t y;
    int32_t heldCode;    // colour buttons held last tick: A 1 + B 2 + C 4
    int32_t holdFrames;  // ticks heldCode has been held; 4 picks a block up
    int32_t facing;      // last direction moved
    int32_t walkCount;   // ticks spent moving: the walk animation
    int32_t bodySprite;
    int32_t state;        // PlayerState
    int32_t shieldColor;  // 0 none, 1 red, 2 blue, 3 yellow (buttons A, B, C)
    int32_t shieldSwing;  // ticks left of the shield's swing
    int32_t shieldSprite;
    int32_t stunCause;  // kind (5..7) of the shot that stunned the player
    int32_t stunTimer;  // stunned: ticks left to answer; dying: ticks since death began
    int32_t pickX;      // cell the carried block was picked up from
    int32_t pickY;
    int32_t pickSprite;
    int32_t tileX;  // cell under the centre point
    int32_t tileY;
    int32_t cursorSprite;
    int32_t shadowSprite;  // 0 until the first tick of play
};

struct SceneState {
    int32_t scene;       // SceneCode
    int32_t step;        // sub-step within the scene
    int32_t frameCount;  // ticks since the scene was entered: blinking and animation phases
    int32_t timer;       // counter of the current step and of the wipe
    int32_t auxCounter;  // title: the round selector's repeat delay; play: the round banner
};

struct Enemy {
    int32_t species;  // 0 a free slot; 2, 3 or 4
    int32_t state;    // EnemyState
    int32_t x;
    int32_t y;
    int32_t speed;  // pixels a tick, 1 or 2
    int32_t dir;
    int32_t age;      // ticks, reset at some state changes
    int32_t counter;  // Standing, Recoil: countdown; Walking: ticks blocked; Exploding: animation
    int32_t shot;     // the shot it fired last
    int32_t value;    // points for destroying it
    int32_t sprite;   // offset into the species' bank; absolute while Rising or Exploding
};

struct Shot {
    int32_t kind;   // 0 a free slot; 5, 6 or 7: the colour, paired with shield colours 1 to 3
    int32_t state;  // ShotState
    int32_t x;
    int32_t y;
    int32_t speed;  // pixels a tick, 1 to 4
    int32_t dir;
    int32_t delay;  // Charging: 20; Launching: 19..0; Fizzling: ticks since it ended
    int32_t owner;  // the enemy slot that fired it
    int32_t sprite;
};

struct Effect {
    int32_t kind;  // 0 a free slot, else EffectKind
    int32_t x;     // board pixels; a carry's lead record: the first cell
    int32_t y;
    int32_t z;   // height above the ground (debris, items)
    int32_t dx;  // debris: velocity; a carry's lead record: the second cell
    int32_t dy;
    int32_t vz;     // debris: vertical velocity
    int32_t age;    // ticks, from the value its creator sets (not score digits)
    int32_t life;   // score digits: ticks lived
    int32_t param;  // carry: 1 the lead record, 0 a trail record; item: ItemKind
    int32_t chain;  // depth handed to the match when a carry lands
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

// Enters a scene (SceneCode) at its first step; the title starts again at
// round 1.
void SetScene(int32_t scene);

// Board queries.
void PixelToTile(int32_t px, int32_t py, int32_t& tx, int32_t& ty);
bool IsSolidTile(int32_t tx, int32_t ty);
// IsSolidTile of the cell under a pixel.
bool IsSolidPixel(int32_t px, int32_t py);
int32_t BlockValueAt(int32_t x, int32_t y);
int32_t ChainableAt(int32_t x, int32_t y);
bool IsCapsuleAt(int32_t x, int32_t y);
bool IsOutsideBoard(int32_t x, int32_t y);

// A Direction's step on the board.
constexpr int32_t StepX(int32_t dir) { return dir == DirLeft ? -1 : dir == DirRight ? 1 : 0; }
constexpr int32_t StepY(int32_t dir) { return dir == DirUp ? -1 : dir == DirDown ? 1 : 0; }
