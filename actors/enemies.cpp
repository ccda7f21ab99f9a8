// Enemies: they rise out of the floor, walk the corridors toward the player,
// fire rings of their colour along their facing and explode in chains when
// the player touches them.
#include <cstdlib>

#include "actors/actors.h"
#include "audio/sound.h"
#include "video/sprite_ids.h"
#include "video/video.h"
#include "world/random.h"
#include "world/world.h"

namespace {

// Species 0 marks a free slot. Updates, drawing, blasts and blocking all skip a slot that fails
// this test.
bool IsLiveSpecies(int32_t species) { return species >= 2 && species <= 4; }

bool InSlotRange(int32_t slot) { return slot >= 0 && slot < kEnemySlots; }

// States in which an enemy occupies its spot and can be touched.
bool IsSolidState(int32_t state) {
    return state == Rising || state == Standing || state == Walking || state == Aiming ||
           state == Recoil || state == Waking;
}

// A Waking enemy has not yet fully emerged, so a blast does not reach it.
bool IsBlastable(int32_t state) { return state != Waking && IsSolidState(state); }

int32_t Reverse(int32_t dir) {
    switch (dir) {
        case DirLeft: return DirRight;
        case DirUp: return DirDown;
        case DirRight: return DirLeft;
        case DirDown: return DirUp;
        default: return NoDirection;
    }
}

// Relative sprite frames by dir: 0 none, 1 left, 2 up, 3 right, 4 down.
constexpr int32_t kStandFrame[5] = {0, 30, 10, 20, 0};
// These frames, like the standing ones, count from the start of a species' bank. DrawEnemies adds
// the bank.
constexpr int32_t kAimFrame[5] = {40, 43, 41, 42, 40};

int32_t StandFrame(int32_t dir) { return dir >= 0 && dir <= 4 ? kStandFrame[dir] : 0; }
int32_t AimFrame(int32_t dir) { return dir >= 0 && dir <= 4 ? kAimFrame[dir] : 40; }

int32_t Bank(int32_t species) {
    switch (species) {
        case 2: return 200;
        case 3: return 400;
        default: return 300;
    }
}

// Makes an enemy on one tick in 50 at most, since a roll that lands on anything but floor is
// dropped rather than repeated.
void SpawnRoll() {
    if (Rand() % 50 != 0) return;
    // No board yet: nothing to place an enemy on.
    if (g_board.width <= 0 || g_board.height <= 0) return;
    const int32_t tx = Rand() % g_board.width;
    const int32_t ty = Rand() % g_board.height;
    // The limits are tested before terrain is indexed, because the board's width and height come
    // from data and the array has a fixed size.
    if (tx >= kBoardCols || ty >= kBoardRows || g_board.terrain[tx][ty] != Floor) return;
    const int32_t slot = AllocEnemy();
    // AllocEnemy gives the lowest free slot, so a slot above the cap means that slots 1 to the cap
    // are all taken. With a cap of 3 and those three in use it returns 4, and no enemy appears.
    if (slot == 0 || slot > g_game.enemyCap) return;
    // dir (and the rest) stays as the slot's previous occupant left it.
    Enemy& e = g_enemies[slot];
    e.age = 0;
    // The centre of the cell: column 3 gives 112. Walking enemies recognise a centre by the
    // remainder 16.
    e.x = 32 * tx + 16;
    e.y = 32 * ty + 16;
    e.species = Rand() % 3 + 2;
    e.state = Pending;
    // Speeds 1 and 2 both divide 32, so an enemy that starts on a centre lands exactly on the next
    // one. A speed of 3 would step over it, and the enemy would miss its turn.
    e.speed = g_game.round <= 2 ? 1 : Rand() % 2 + 1;
}

// Sets off the neighbours within 42 pixels on both axes. Each link of the chain is worth 10 more:
// 10 for the touched enemy, 20 for those it catches, 30 for the ones they catch. An enemy already
// exploding is not solid, so it is not caught again.
void Blast(int32_t slot) {
    const Enemy& e = g_enemies[slot];
    for (int32_t j = 0; j < kEnemySlots; ++j) {
        if (j == slot) continue;
        Enemy& o = g_enemies[j];
        if (!IsLiveSpecies(o.species) || !IsBlastable(o.state)) continue;
        if (std::abs(o.x - e.x) > 42 || std::abs(o.y - e.y) > 42) continue;
        o.state = Exploding;
        o.counter = 0;
        o.value = e.value + 10;
        PlaySound(SndEnemyDestroyed);
    }
}

void UpdateStanding(int32_t slot) {
    Enemy& e = g_enemies[slot];
    if (e.dir >= 1 && e.dir <= 4) e.sprite = StandFrame(e.dir);
    // The test reads the counter before lowering it, so a counter of 8 waits eight updates and
    // chooses on the ninth.
    if (e.counter-- > 0) return;
    e.dir = ChooseDirection(e.speed, slot);
    if (e.dir == 0) return;  // chooses again next frame
    e.state = Walking;
    e.counter = 0;
    // Comes after the change to Walking because it may replace that state with Standing or Aiming.
    AimAndFire(slot);
}

void UpdateWalking(int32_t slot) {
    Enemy& e = g_enemies[slot];
    e.sprite = StandFrame(e.dir) + (e.age / 2) % 8;
    // Turns happen only on cell centres; between them the enemy keeps its direction. In a dead end
    // the choice is 0, and with no direction left to reverse, the next choice may lead back the
    // way it came.
    if (e.x % 32 == 16 && e.y % 32 == 16) {
        e.dir = ChooseDirection(e.speed, slot);
        if (e.dir == 0) {
            e.state = Standing;
            e.counter = 0;
            return;
        }
    }
    const int32_t nx = e.x + e.speed * StepX(e.dir);
    const int32_t ny = e.y + e.speed * StepY(e.dir);
    if (EnemyBlocked(nx, ny, slot)) {
        // Gives up on the 18th blocked update in a row. Clearing dir matters, as DirectionWeight
        // would otherwise rule out turning back.
        if (e.counter++ > 16) {
            e.state = Standing;
            e.counter = 0;
            e.dir = 0;
        }
        return;
    }
    e.x = nx;
    e.y = ny;
    e.counter = 0;
    AimAndFire(slot);
}

// Holds the pose while the shot is still unlaunched and the player is within 32 pixels on at least
// one axis. Leaving Aiming also cancels an unlaunched shot, which checks its owner's state on its
// own update.
void UpdateAiming(int32_t slot) {
    Enemy& e = g_enemies[slot];
    e.sprite = AimFrame(e.dir);
    const bool inBand = std::abs(e.x - g_player.x) <= 32 || std::abs(e.y - g_player.y) <= 32;
    bool charging = false;
    if (e.shot >= 0 && e.shot < kShotSlots) {
        const Shot& s = g_shots[e.shot];
        charging = s.kind != 0 && (s.state == Charging || s.state == Launching);
    }
    if (inBand && charging) return;
    e.state = Recoil;
    e.counter = 8;
}

void UpdateRecoil(int32_t slot) {
    Enemy& e = g_enemies[slot];
    e.sprite = AimFrame(e.dir);
    if (e.counter-- > 0) return;
    e.dir = ChooseDirection(e.speed, slot);
    if (e.dir == 0) {
        e.state = Standing;  // counter stays negative: chooses again next frame
    } else {
        e.state = Walking;
        e.counter = 0;
    }
}

// Each picture lasts four updates. The slot and the score are settled only when the smoke ends, so
// the points arrive well after the touch.
void UpdateExploding(int32_t slot) {
    Enemy& e = g_enemies[slot];
    e.counter += 1;
    e.sprite = SprEnemyBlastFirst + e.counter / 4;
    // Re-tested on every update of the large blast, so enemies that walk
    // into it meanwhile are caught as well.
    if (e.sprite > SprEnemyBlastLast) Blast(slot);
    if (e.sprite > SprEnemySmokeLast) {
        SpawnScoreDigits(e.value, e.x, e.y);
        e.species = 0;
        g_game.score += e.value;
    }
}

}  // namespace

int32_t AllocEnemy() {
    for (int32_t i = 1; i < kEnemySlots; ++i)
        if (g_enemies[i].species == 0) return i;
    return 0;
}

// Spawning comes first, so a new enemy gets its first update in the same tick.
void UpdateEnemies() {
    SpawnRoll();
    for (int32_t slot = 1; slot < kEnemySlots; ++slot)
        if (IsLiveSpecies(g_enemies[slot].species)) UpdateEnemy(slot);
}

void UpdateEnemy(int32_t slot) {
    if (!InSlotRange(slot)) return;
    Enemy& e = g_enemies[slot];
    e.age += 1;
    // Tested before the switch, so a touched enemy starts its explosion in this very update.
    // Pending and Exploding enemies are not solid and cannot be touched.
    if (IsSolidState(e.state) && EnemyTouchesPlayer(slot)) {
        e.state = Exploding;
        e.counter = 0;
        e.value = 10;
        PlaySound(SndEnemyDestroyed);
    }
    switch (e.state) {
        case Pending:
            // Waits below the floor until no solid enemy is closer than 32 pixels on both axes.
            if (EnemyBlocked(e.x, e.y, slot)) break;
            e.sprite = 1;  // an id with no image: nothing shows this frame
            e.age = 0;
            e.state = Rising;
            PlaySound(SndEnemyRises);
            break;
        case Rising:
            e.sprite = SprRisingFirst + e.age / 4;
            if (e.sprite > SprRisingLast) {
                e.sprite = SprRisingLast;
                e.age = 0;
                e.state = Waking;
            }
            break;
        case Waking:
            e.sprite = 44 + (e.age / 16) % 2;
            if (e.age > 64) {
                e.age = 0;
                e.state = Standing;
                e.counter = 8;
            }
            break;
        case Standing: UpdateStanding(slot); break;
        case Walking: UpdateWalking(slot); break;
        case Aiming: UpdateAiming(slot); break;
        case Recoil: UpdateRecoil(slot); break;
        case Exploding: UpdateExploding(slot); break;
        default: break;
    }
}

bool EnemyTouchesPlayer(int32_t slot) {
    if (!InSlotRange(slot)) return false;
    const Enemy& e = g_enemies[slot];
    return g_player.x - 24 <= e.x && e.x <= g_player.x + 24 && g_player.y - 24 <= e.y &&
           e.y <= g_player.y + 24;
}

// Looks along the facing for up to 20 cells, stopping at the first wall. The player counts as seen
// when the cell looked at is at most one away from theirs on both axes, so a neighbouring corridor
// will do.
void AimAndFire(int32_t slot) {
    if (!InSlotRange(slot)) return;
    Enemy& e = g_enemies[slot];
    if (e.dir == 0) return;
    int32_t ptx = 0;
    int32_t pty = 0;
    int32_t tx = 0;
    int32_t ty = 0;
    PixelToTile(g_player.x, g_player.y, ptx, pty);
    PixelToTile(e.x, e.y, tx, ty);
    int32_t seenAt = -1;
    for (int32_t i = 0; i < 20; ++i) {
        tx += StepX(e.dir);
        ty += StepY(e.dir);
        if (IsSolidTile(tx, ty)) return;
        if (std::abs(tx - ptx) <= 1 && std::abs(ty - pty) <= 1) {
            seenAt = i;
            break;
        }
    }
    if (seenAt < 0) return;
    // Within three cells ahead the enemy stops and only fires.
    if (seenAt <= 2) e.state = Standing;
    if (Rand() % 40 != 0) return;
    const int32_t s = FireShot(slot);
    if (s != 0) {
        // The shot's slot is kept because UpdateAiming watches that shot to know when to stop.
        e.state = Aiming;
        e.shot = s;
    }
}

// Enters each direction as often as its weight and draws one entry. Facing right in the open with
// the player straight ahead, the list holds up once, right four times and down once, so right
// comes up 4 times in 6. Four directions of weight 4 just fill the 16 places.
int32_t ChooseDirection(int32_t reach, int32_t slot) {
    int32_t list[16];
    int32_t n = 0;
    for (int32_t d = DirLeft; d <= DirDown; ++d) {
        const int32_t w = DirectionWeight(reach, slot, d);
        for (int32_t k = 0; k < w && n < 16; ++k) list[n++] = d;
    }
    if (n == 0) return 0;  // no draw when nothing is open
    return list[Rand() % n];
}

int32_t DirectionWeight(int32_t reach, int32_t slot, int32_t dir) {
    if (!InSlotRange(slot)) return 0;
    const Enemy& e = g_enemies[slot];
    // Turning straight back is ruled out, unless the enemy has no direction.
    if (dir == Reverse(e.dir) && dir != 0) return 0;
    const int32_t nx = e.x + reach * StepX(dir);
    const int32_t ny = e.y + reach * StepY(dir);
    // The four corners of a 32-pixel box, from -16 to +15. On a centre at x 48 the box covers 32
    // to 63, so one step right already tests the next cell.
    if (IsSolidPixel(nx - 16, ny - 16) || IsSolidPixel(nx - 16, ny + 15) ||
        IsSolidPixel(nx + 15, ny - 16) || IsSolidPixel(nx + 15, ny + 15))
        return 0;
    const int32_t before = std::abs(e.x - g_player.x) + std::abs(e.y - g_player.y);
    const int32_t after = std::abs(nx - g_player.x) + std::abs(ny - g_player.y);
    return after < before ? 4 : 1;
}

bool EnemyBlocked(int32_t x, int32_t y, int32_t slot) {
    for (int32_t j = 0; j < kEnemySlots; ++j) {
        if (j == slot) continue;
        const Enemy& o = g_enemies[j];
        if (!IsLiveSpecies(o.species) || !IsSolidState(o.state)) continue;
        // The comparisons are strict, so two enemies exactly 32 pixels apart, on neighbouring
        // cells, do not block each other.
        if (o.x - 32 < x && x < o.x + 32 && o.y - 32 < y && y < o.y + 32) return true;
    }
    return false;
}

void DrawEnemies() {
    for (int32_t slot = 1; slot < kEnemySlots; ++slot) {
        const Enemy& e = g_enemies[slot];
        if (!IsLiveSpecies(e.species)) continue;
        switch (e.state) {
            case Pending: break;
            case Rising:
            // These two states hold complete sprite ids; the states below hold frames that still
            // need the species' bank added.
            case Exploding: DrawSprite(e.sprite, e.x + 16, e.y + 32); break;
            default:
                DrawSprite(SprShadow, e.x + 16, e.y + 28);
                DrawSprite(Bank(e.species) + e.sprite, e.x + 16, e.y + 32);
                break;
        }
    }
}
