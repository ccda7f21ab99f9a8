// Short-lived things of the play screen: rising score digits, the carried
// block and its trail, debris, items, labels and the round-clear wait.
#include <cmath>

#include "actors/actors.h"
#include "audio/sound.h"
#include "board/board.h"
#include "platform/system.h"
#include "video/sprite_ids.h"
#include "video/video.h"
#include "world/random.h"
#include "world/world.h"

// Returns 0 when the pool is full, which is why slot 0 is left out of the search. The slot is not
// taken until its kind is set, so two calls without a NewEffect between them return the same slot.
int32_t AllocEffect() {
    for (int32_t i = 1; i < kEffectSlots; ++i)
        if (g_effects[i].kind == 0) return i;
    return 0;
}

Effect& NewEffect(int32_t slot, int32_t kind) {
    Effect& e = g_effects[slot];
    e = Effect{};
    e.kind = kind;
    return e;
}

namespace {

void SpawnLabel(int32_t sprite, int32_t x, int32_t y) {
    const int32_t slot = AllocEffect();
    if (slot == 0) return;
    Effect& e = NewEffect(slot, Label);
    e.sprite = sprite;
    e.x = x;
    e.y = y;
}

// How long the effects live, in ticks.
constexpr int32_t kItemLife = 1200;        // an item no one takes
constexpr int32_t kItemBlinkAfter = 1000;  // and blinks towards its end
constexpr int32_t kFloatLife = 50;         // a score's digits, a label
constexpr int32_t kCarryTicks = 20;        // a picked-up block's flight
constexpr int32_t kCarryShownFrom = 10;    // a trail record's first tick drawn
constexpr int32_t kDebrisLife = 28;
constexpr int32_t kClearWaitTicks = 50;  // the board cleared, before the clear scene
constexpr int32_t kClearWaitSleepMs = 30;

// An item runs out on tick 1201, but the touch test below still runs on that tick, so it can be
// taken even then.
void UpdateItem(Effect& e) {
    ++e.age;
    if (e.age > kItemLife) e.kind = 0;  // the remaining steps still run
    // The angle grows by about 4 degrees a tick, so the item bobs once in roughly 90 ticks, its
    // height swinging around 10 and staying between 1 and 19.
    e.z = 10 - static_cast<int32_t>(std::sin(e.age * 0.06981111111111112) * -10.0);
    switch (e.param) {
        case ItemStar: e.sprite = SprItemStar + (e.age / 10) % 6; break;
        case ItemMoon: e.sprite = SprItemMoon + (e.age / 10) % 6; break;
        case ItemHeart: e.sprite = SprItemHeart; break;
        case ItemClock: e.sprite = SprItemClock; break;
        default: break;
    }
    // Has to follow the switch, which sets the sprite again on each tick and would undo the blank.
    if (e.age > kItemBlinkAfter && e.age % 2 == 0) e.sprite = SprBlank;
    if (g_player.state == Dying) return;
    // The reach is not centred across: with the player at x 100, items with x from 76 to 92 are
    // taken, while y may differ by 16 either way.
    if (!(g_player.x - 24 <= e.x && e.x <= g_player.x - 8 && g_player.y - 16 <= e.y &&
          e.y <= g_player.y + 16))
        return;
    e.kind = 0;
    switch (e.param) {
        case ItemStar:
            PlaySound(SndScoreItem);
            SpawnScoreDigits(20, e.x + 16, e.y - 8);
            g_game.score += 20;
            break;
        case ItemMoon:
            PlaySound(SndScoreItem);
            SpawnScoreDigits(200, e.x + 16, e.y - 8);
            g_game.score += 200;
            break;
        case ItemHeart:
            PlaySound(SndBonusItem);
            g_game.lives += 1;
            SpawnLabel(SprLabelOneUp, e.x, e.y);
            break;
        case ItemClock: {
            PlaySound(SndBonusItem);
            const int32_t b = g_game.timeBonusLeft;
            g_game.timeBonusLeft = b - 1;
            // Tests the count as it was before the decrement: a count of 0 still pays 1500 ticks,
            // and from -1 on a clock pays 100.
            g_game.timeLeft += b >= 0 ? 1500 : 100;
            SpawnLabel(SprLabelTimeBonus, e.x - 14, e.y);
            break;
        }
        default: break;
    }
}

}  // namespace

// Works from the lowest digit leftwards, so x is the place of the units: 200 puts 0 at x, 0 at x -
// 8 and 2 at x - 16. A value of 0 shows nothing. With the pool full a digit is left out, but the
// others keep their places.
void SpawnScoreDigits(int32_t value, int32_t x, int32_t y) {
    while (value != 0) {
        const int32_t d = value % 10;
        const int32_t slot = AllocEffect();
        if (slot != 0) {
            Effect& e = NewEffect(slot, ScoreDigit);
            e.sprite = SprSmallDigit + d;
            e.x = x;
            e.y = y;
        }
        value /= 10;
        x -= 8;
    }
}

// Throws up to eight pieces from one cell, each in its own direction and with an upward speed of 8
// to 12. A piece that finds no slot draws no random number.
void SpawnDebris(int32_t tx, int32_t ty) {
    static constexpr int32_t kDx[8] = {-2, -1, 1, 2, 2, 1, -1, -2};
    static constexpr int32_t kDy[8] = {-1, -2, -2, -1, 1, 2, 2, 1};
    for (int i = 0; i < 8; ++i) {
        const int32_t slot = AllocEffect();
        if (slot == 0) continue;
        Effect& e = NewEffect(slot, Debris);
        e.sprite = SprDebris;
        e.x = 32 * tx;
        e.y = 32 * ty;
        e.dx = kDx[i];
        e.dy = kDy[i];
        e.vz = Rand() % 5 + 8;
    }
}

void UpdateEffects() {
    for (int32_t i = 1; i < kEffectSlots; ++i) {
        Effect& e = g_effects[i];
        switch (e.kind) {
            case ScoreDigit:
                if (++e.life >= kFloatLife) e.kind = 0;
                // The shared frame counter times the rise, so digits and labels move up together,
                // about 6 pixels in their 50 ticks.
                if (g_scene.frameCount % 8 == 0) e.y -= 1;
                break;
            case Label:
                if (++e.age >= kFloatLife) e.kind = 0;
                if (g_scene.frameCount % 8 == 0) e.y -= 1;
                break;
            case Carry:
                ++e.age;
                e.sprite = SprBlank;
                // The lead record makes the real swap. Its x, y, dx and dy hold two cells, not
                // pixels, and the matches are looked for only once the cells have changed places.
                if (e.param == 1) {
                    if (e.age == kCarryTicks) {
                        SwapCells(e.x, e.y, e.dx, e.dy);
                        e.kind = 0;
                        MarkMatches(e.chain);
                    }
                } else if (e.age >= kCarryTicks) {
                    e.kind = 0;
                } else if (e.age >= kCarryShownFrom) {
                    e.sprite = SprBlockTile + e.age;
                }
                break;
            case Debris:
                e.x += e.dx;
                e.y += e.dy;
                e.z += e.vz;
                e.vz -= 1;
                // A landing turns the speed round and halves it. A piece thrown at 8 drops below
                // the floor on its 18th update with vz at -10, and leaves again at 5.
                if (e.z < 0) {
                    e.vz = static_cast<int32_t>(e.vz * -0.5);
                    e.z = 0;
                }
                if (++e.age >= kDebrisLife) e.kind = 0;
                break;
            // Each tick sleeps as well, so the 51 ticks take at least 1.5 seconds. While the
            // player is dying the wait stays alive but does not switch to the clear scene.
            case ClearWait:
                ++e.age;
                SleepMs(kClearWaitSleepMs);
                if (e.age > kClearWaitTicks && g_player.state != Dying) {
                    e.kind = 0;
                    SetScene(Clear);
                }
                break;
            case Item: UpdateItem(e); break;
            default: break;
        }
    }
}

void DrawEffects() {
    for (int32_t i = 1; i < kEffectSlots; ++i) {
        const Effect& e = g_effects[i];
        switch (e.kind) {
            case 0: break;
            case Debris: DrawSprite(e.sprite, e.x + 16, e.y - e.z + 32); break;
            case Item:
                // The shadow ignores z and stays on the ground while the item bobs above it.
                DrawSprite(SprItemShadow, e.x + 16, e.y + 40);
                DrawSprite(e.sprite, e.x + 16, e.y - e.z + 32);
                break;
            default: DrawSprite(e.sprite, e.x + 16, e.y + 32); break;
        }
    }
}
