/*
 * Builds crowded world states by writing the global records directly, and can save, restore, count
 * and advance them. BuildCrowd generates a round, lists its floor cells, then fills board, player,
 * enemies, shots and effects in that order, since later fills read what earlier ones wrote.
 * Positions and variants derive from slot and cell numbers, not from random draws, so the fills
 * give the same result for the same board and player position. StartHeadless must have run before
 * a crowd is built.
 */
#include "bench/crowd.h"
#include "headless/display_headless.h"
#include "headless/input_headless.h"
#include "headless/playback_headless.h"

#include <cstdlib>

#include "actors/actors.h"
#include "board/board.h"
#include "game/game.h"
#include "headless/system_headless.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/playback.h"
#include "video/catalogue.h"
#include "video/video.h"
#include "world/random.h"

namespace {

struct Cell {
    int32_t x, y;
};

Cell g_floor[kBoardCols * kBoardRows];
int32_t g_floorCount = 0;

// Indexed by direction 1 to 4, where 1 faces left and 3 faces right; entry 0 repeats entry 4. The
// three shot tables below are indexed by shot kind minus 5 instead.
constexpr int32_t kStandFrame[5] = {0, 30, 10, 20, 0};
constexpr int32_t kAimFrame[5] = {40, 43, 41, 42, 40};
constexpr int32_t kFlyVertical[3] = {571, 591, 581};
constexpr int32_t kFlyHorizontal[3] = {575, 595, 585};
constexpr int32_t kLaunchBase[3] = {601, 621, 611};

int32_t PlayerCellX() { return g_player.x / 32; }
int32_t PlayerCellY() { return g_player.y / 32; }

// Far enough from the player that nothing is touched or picked up at once.
bool ClearOfPlayer(const Cell& c) {
    return std::abs(c.x - PlayerCellX()) > 1 || std::abs(c.y - PlayerCellY()) > 1;
}

// Must run again whenever the terrain changes, because the fills take cells from this list without
// looking at the terrain.
void ListFloorCells() {
    g_floorCount = 0;
    for (int32_t y = 0; y < g_board.height; ++y)
        for (int32_t x = 0; x < g_board.width; ++x)
            if (g_board.terrain[x][y] == Floor) g_floor[g_floorCount++] = Cell{x, y};
}

// The k-th floor cell away from the player, in a scattered order.
Cell ScatteredCell(int32_t k, int32_t stride) {
    // Starts at entry k * stride, wrapped to the list, and steps forward past cells touching the
    // player: with 100 cells, k 3 and stride 7 it tries 21, then 22. Different k may share a cell.
    // At least one listed cell must lie outside the three by three block around the player, as
    // nothing else ends the loop.
    for (int32_t tries = 0;; ++tries) {
        const Cell c = g_floor[(k * stride + tries) % g_floorCount];
        if (ClearOfPlayer(c)) return c;
    }
}

void FillBoard(Crowd kind) {
    for (int32_t i = 0; i < g_floorCount; ++i) {
        const Cell c = g_floor[i];
        int32_t& content = g_board.content[c.x][c.y];
        int32_t& timer = g_board.timer[c.x][c.y];
        if (kind == Crowd::Drawn) {
            // Content runs from 1 to 9 and the timer takes 50, 150, 250 or 350: cell (3, 2) gets
            // content 8 and timer 150.
            content = 1 + (c.x + 2 * c.y) % 9;
            timer = 50 + 100 * ((c.x + c.y) % 4);  // all four overlay bands
            continue;
        }
        // A board in the middle of chains: blocks, vacancies and capsules,
        // every fourth cell counting down.
        const int32_t r = (c.x * 5 + c.y * 3) % 6;
        // Cell (1, 1) has r = 8 % 6 = 2 and so becomes block 1 + 3 % 5 = 4; r of 0 or 1 gives a
        // vacancy or a capsule.
        content = r == 0 ? Vacancy : r == 1 ? Capsule : 1 + (c.x + 2 * c.y) % 5;
        // The other three cells in four keep the timer SetupRound left them, while the chain value
        // below is written for every cell.
        if (i % 4 == 0) timer = content == Capsule ? 350 : content == Vacancy ? 250 : 150;
        g_board.chain[c.x][c.y] = i % 4 == 0 ? 2 : 0;
    }
}

void PlaceEnemy(int32_t slot, Cell c, int32_t state, int32_t dir) {
    Enemy& e = g_enemies[slot];
    e = Enemy{};
    e.species = 2 + slot % 3;
    e.state = state;
    e.x = 32 * c.x + 16;
    e.y = 32 * c.y + 16;
    e.speed = 1 + slot % 2;
    e.dir = dir;
    // Staggers the walk cycle between slots: slot 5 facing direction 1 shows frame 30 + (5 / 2) %
    // 8 = 32.
    e.age = slot;
    e.value = 10;
    switch (state) {
        case Walking: e.sprite = kStandFrame[dir] + (e.age / 2) % 8; break;
        case Standing: e.sprite = kStandFrame[dir]; break;
        case Aiming:
        case Recoil:
            e.sprite = kAimFrame[dir];
            e.counter = 8;
            break;
        case Waking: e.sprite = 44; break;
        case Exploding:
            // Slot 7 gets counter 31 and sprite 640 + 31 / 4 = 647; over all slots the counter
            // stays within 24 to 35.
            e.counter = 24 + slot % 12;  // past 23: the large blast, which scans
            e.sprite = 640 + e.counter / 4;
            break;
        default: break;
    }
}

void FillEnemies(Crowd kind) {
    constexpr int32_t kDrawnStates[8] = {Walking, Walking, Walking, Standing,
                                         Aiming,  Recoil,  Waking,  Exploding};
    constexpr int32_t kBusyStates[8] = {Walking,  Walking, Walking, Walking,
                                        Standing, Recoil,  Waking,  Standing};
    int32_t slot = 1;
    if (kind == Crowd::Busy) {
        // Twenty aimers on the player's row, facing the player, each with a
        // charging shot: the shot pass compares them all every tick.
        const int32_t row = PlayerCellY();
        // Wraps round the row until twenty are placed, so aimers may share a cell. The row needs a
        // floor cell more than one column from the player for the loop to end.
        for (int32_t k = 0; slot <= 20; ++k) {
            const Cell c{k % g_board.width, row};
            if (!ClearOfPlayer(c) || g_board.terrain[c.x][c.y] != Floor) continue;
            PlaceEnemy(slot, c, Aiming, c.x < PlayerCellX() ? 3 : 1);
            ++slot;
        }
    }
    // Carries on after the aimers at slot 21 for Busy, or starts at 1 for the other kinds. Slot 0
    // is not filled.
    for (; slot < kEnemySlots; ++slot) {
        const Cell c = ScatteredCell(slot, 7);
        const int32_t state = kind == Crowd::Drawn  ? kDrawnStates[slot % 8]
                              : kind == Crowd::Busy ? kBusyStates[slot % 8]
                                                    : Exploding;
        PlaceEnemy(slot, c, state, 1 + slot % 4);
    }
}

void FillShots(Crowd kind) {
    for (int32_t slot = 1; slot < kShotSlots; ++slot) {
        Shot& s = g_shots[slot];
        s = Shot{};
        s.kind = 5 + slot % 3;
        const int32_t k = s.kind - 5;
        if (kind == Crowd::Busy && slot <= 20) {
            // Shot n belongs to enemy n, so FillEnemies must have placed the aimers already. The
            // shot sits half a cell from its owner, along the direction it faces.
            const Enemy& e = g_enemies[slot];
            s.state = Charging;
            s.owner = slot;
            s.dir = e.dir;
            s.x = e.x + 16 * StepX(e.dir);
            s.y = e.y + 16 * StepY(e.dir);
            s.speed = 1 + slot % 4;
            s.delay = 20;
            continue;
        }
        if (kind == Crowd::Busy) {
            // In the air along the player's row from the left, due at 30,
            // 60, ... 270 frames: most charging shots find one too close.
            const int32_t due = 30 * (slot - 20);
            s.state = Flying;
            s.speed = 1;
            s.dir = 3;
            // At one pixel a frame, the distance left equals the frames left: slot 23 is due in 90
            // and starts 106 pixels left of the player, reaching the point 16 pixels short after
            // 90 frames.
            s.x = g_player.x - 16 - due;
            s.y = g_player.y;
            s.sprite = kFlyHorizontal[k];
            continue;
        }
        const Cell c = ScatteredCell(slot, 11);
        s.x = 32 * c.x + 16;
        s.y = 32 * c.y + 16;
        s.dir = 1 + slot % 4;
        s.speed = 2;
        s.owner = 0;
        if (slot % 3 == 0) {
            s.state = Launching;
            s.delay = 10;
            // With the delay at 10 this is the base plus 2, for example 603 for the first kind.
            s.sprite = kLaunchBase[k] + 4 - s.delay / 4;
        } else {
            s.state = Flying;
            s.sprite = (s.dir == 1 || s.dir == 3) ? kFlyHorizontal[k] : kFlyVertical[k];
        }
    }
}

void FillEffects() {
    for (int32_t slot = 1; slot < kEffectSlots; ++slot) {
        Effect& e = g_effects[slot];
        e = Effect{};
        const Cell c = ScatteredCell(slot, 13);
        // Effects are placed by the cell's corner, unlike enemies and shots, which take its centre
        // 16 pixels further in.
        e.x = 32 * c.x;
        e.y = 32 * c.y;
        switch (slot % 5) {
            case 0:
                e.kind = Item;
                // Slots 5, 10, 15 and 20 give 1, 2, 3 and 0, so the items go through all four
                // values.
                e.param = slot % 4;
                e.age = (slot * 7) % 900;
                e.z = 10;
                e.sprite = e.param == ItemStar    ? 710
                           : e.param == ItemMoon  ? 720
                           : e.param == ItemHeart ? 727
                                                  : 726;
                break;
            case 1:
                e.kind = Debris;
                e.sprite = 716;
                e.dx = slot % 2 ? 2 : -1;
                e.dy = slot % 3 ? 1 : -2;
                e.z = 12;
                e.vz = 8;
                e.age = slot % 20;
                break;
            case 2:
                e.kind = ScoreDigit;
                e.sprite = 10 + slot % 10;
                e.x += 16;
                e.y += 8;
                e.life = slot % 40;
                break;
            case 3:
                e.kind = Carry;  // a trail record in its visible half
                e.param = 0;
                // Ages 10 to 19 map to sprites 700 to 709; slot 8 has age 18 and sprite 708.
                e.age = 10 + slot % 10;
                e.sprite = 690 + e.age;
                break;
            default:
                e.kind = Label;
                e.sprite = slot % 2 ? 728 : 729;
                e.age = slot % 40;
                break;
        }
    }
}

void DressPlayer(Crowd kind) {
    Player& p = g_player;
    p.tileX = PlayerCellX();
    p.tileY = PlayerCellY();
    p.cursorSprite = 670;
    p.shadowSprite = 140;
    p.bodySprite = 130;
    // Only the drawn crowd adds the shield and a picked cell two columns left of the player; for
    // the others these fields stay as SetupRound left them.
    if (kind == Crowd::Drawn) {
        p.shieldColor = 1;
        p.shieldSprite = 510;
        p.holdFrames = 4;
        p.pickX = p.tileX - 2;
        p.pickY = p.tileY;
        p.pickSprite = 695;
    }
}

}  // namespace

void StartHeadless() {
    // Latched for the life of the process, so later calls change nothing.
    static bool started = false;
    if (started) return;
    started = true;
    SetSystemEcho(false);
    InitAudio();
    InitInput();
    InitVideo();
    // Comes after InitAudio because DefineSound ignores its call while audio is down.
    DefineAssets();
}

void BuildCrowd(Crowd kind, uint32_t seed) {
    ResetWorld();
    // Seeded before the board is generated, so that one seed leads to one board.
    Srand(seed);
    g_game.round = 99;
    GenerateBoard();
    SetupRound();
    // Opens the terrain before the floor cells are listed, then carries on as Drawn, so the fill
    // functions never meet DrawnOpen.
    if (kind == Crowd::DrawnOpen) {
        for (int32_t x = 0; x < g_board.width; ++x)
            for (int32_t y = 0; y < g_board.height; ++y) g_board.terrain[x][y] = Floor;
        kind = Crowd::Drawn;
    }
    SetScene(Play);
    SetClipRect(0, 16, 640, 464);
    // Six digits in every HUD number.
    g_game.score = 987654;
    g_game.highScore = 999999;
    g_game.lives = 123456;
    g_game.timeLeft = 654321;
    ListFloorCells();
    FillBoard(kind);
    DressPlayer(kind);
    FillEnemies(kind);
    FillShots(kind);
    FillEffects();
}

// The clip rectangle and the floor list are not part of the copy; they stay as the last BuildCrowd
// set them.
void TakeSnapshot(WorldSnapshot& out) {
    out.game = g_game;
    out.board = g_board;
    out.player = g_player;
    out.scene = g_scene;
    for (int i = 0; i < kEnemySlots; ++i) out.enemies[i] = g_enemies[i];
    for (int i = 0; i < kShotSlots; ++i) out.shots[i] = g_shots[i];
    for (int i = 0; i < kEffectSlots; ++i) out.effects[i] = g_effects[i];
    out.randState = RandState();
}

void RestoreSnapshot(const WorldSnapshot& s) {
    g_game = s.game;
    g_board = s.board;
    g_player = s.player;
    g_scene = s.scene;
    for (int i = 0; i < kEnemySlots; ++i) g_enemies[i] = s.enemies[i];
    for (int i = 0; i < kShotSlots; ++i) g_shots[i] = s.shots[i];
    for (int i = 0; i < kEffectSlots; ++i) g_effects[i] = s.effects[i];
    // Puts the generator back to the state RandState reported, so a replayed run draws the same
    // numbers as the first.
    Srand(s.randState);
}

CrowdCounts CountCrowd() {
    CrowdCounts n{};
    for (int32_t y = 0; y < g_board.height; ++y)
        for (int32_t x = 0; x < g_board.width; ++x) {
            const int32_t t = g_board.terrain[x][y];
            n.floorCells += t == Floor;
            // Counts any terrain value between the two names, so the wall values must stay
            // contiguous in the enumeration.
            n.wallCells += t >= WallSingle && t <= WallRightEnd;
        }
    // A zero species or kind marks a free slot; the fills above give enemies at least 2 and shots
    // at least 5.
    for (const Enemy& e : g_enemies) n.enemies += e.species != 0;
    for (const Shot& s : g_shots) n.shots += s.kind != 0;
    for (const Effect& e : g_effects) n.effects += e.kind != 0;
    return n;
}

// The updates share the world records, so each can see what the ones before it changed; another
// order could give a different tick.
void PlayUpdates() {
    UpdatePlayer();
    UpdateEnemies();
    UpdateEffects();
    UpdateShots();
    UpdateCells();
}
