// Enemy shots: coloured rings that wait their turn so that several reach the
// player spaced apart, glow for 20 frames, then fly straight until they touch
// the player or their centre enters a wall.
#include <cstdlib>

#include "actors/actors.h"
#include "audio/sound.h"
#include "video/sprite_ids.h"
#include "video/video.h"
#include "world/random.h"
#include "world/world.h"

namespace {

bool IsLiveKind(int32_t kind) { return kind >= RedShot && kind <= YellowShot; }

// Sprites by kind 5, 6, 7.
constexpr int32_t kLaunchBase[3] = {SprOrbRed + 1, SprOrbBlue + 1, SprOrbYellow + 1};
constexpr int32_t kFlyVertical[3] = {SprRingRedFlat + 1, SprRingBlueFlat + 1,
                                     SprRingYellowFlat + 1};
constexpr int32_t kFlyHorizontal[3] = {SprRingRedUpright + 1, SprRingBlueUpright + 1,
                                       SprRingYellowUpright + 1};

// Gives 1 to 4. FireShot asks once for each shot, so a shot keeps its speed for life. Random
// numbers are drawn only from round 8 on.
int32_t ShotSpeed() {
    const int32_t round = g_game.round;
    if (round <= 3) return 2;
    if (round <= 5) return 3;
    if (round <= 7) return 4;
    if (round <= 9) return Rand() % 2 != 0 ? 4 : 1;
    return Rand() % 4 + 1;
}

// An unlaunched shot lives only while its enemy keeps aiming.
bool OwnerStillAiming(const Shot& s) {
    if (s.owner < 0 || s.owner >= kEnemySlots) return false;
    const Enemy& e = g_enemies[s.owner];
    return e.state == Aiming && e.species != 0;
}

// Launches only if no launching or flying shot is due at nearly the same time; otherwise the shot
// stays as it is and tries again next tick. Charging shots do not hold each other back, but a shot
// launched here already counts for the later slots in this tick.
void UpdateCharging(int32_t slot) {
    Shot& s = g_shots[slot];
    if (!OwnerStillAiming(s)) {
        s.kind = 0;
        return;
    }
    const int32_t c = ArrivalEstimate(slot) + 1;
    const int32_t spacing = g_game.shotSpacing;
    for (int32_t j = 0; j < kShotSlots; ++j) {
        if (j == slot) continue;
        const Shot& o = g_shots[j];
        if (o.kind == 0 || (o.state != Launching && o.state != Flying)) continue;
        const int32_t e = ArrivalEstimate(j);
        // With a spacing of 10 and another shot due in 40, an estimate of 30 to 50 waits and 51
        // launches.
        if (e - spacing <= c && c <= e + spacing) return;  // wait for a later frame
    }
    s.state = Launching;
    s.delay = 20;
}

void UpdateLaunching(int32_t slot) {
    Shot& s = g_shots[slot];
    if (!OwnerStillAiming(s)) {
        s.kind = 0;
        return;
    }
    const int32_t k = s.kind - RedShot;
    s.delay -= 1;
    // The glow moves on every four ticks: a delay of 19 to 16 shows the first picture, and 3 to 1
    // the fifth.
    s.sprite = kLaunchBase[k] + 4 - s.delay / 4;
    if (s.delay > 0) return;
    s.sprite = (s.dir == DirLeft || s.dir == DirRight) ? kFlyHorizontal[k] : kFlyVertical[k];
    // The delay has reached 0 by now, so from here on ArrivalEstimate counts only the flight.
    s.state = Flying;
    PlaySound(SndShotLaunch);
}

// A shot that touches the player still makes this frame's move and wall test. Either ending sets
// the delay to 0, as Fizzling counts it up again.
void UpdateFlying(int32_t slot) {
    Shot& s = g_shots[slot];
    // The touch uses the position before this frame's move.
    if (ShotHitsPlayer(slot)) {
        s.state = Fizzling;
        g_game.score += 10;
        PlaySound(SndShotTouch);
        s.delay = 0;
    }
    s.x += s.speed * StepX(s.dir);
    s.y += s.speed * StepY(s.dir);
    int32_t tx = 0;
    int32_t ty = 0;
    PixelToTile(s.x, s.y, tx, ty);
    if (IsSolidTile(tx, ty)) {
        s.state = Fizzling;
        s.delay = 0;
    }
}

}  // namespace

// Slot 0 is never given out, so that 0 can mean no shot; AimAndFire relies on this.
int32_t AllocShot() {
    for (int32_t i = 1; i < kShotSlots; ++i)
        if (g_shots[i].kind == 0) return i;
    return 0;
}

int32_t FireShot(int32_t owner) {
    if (owner < 0 || owner >= kEnemySlots) return 0;
    const int32_t slot = AllocShot();
    if (slot == 0) return 0;
    const Enemy& e = g_enemies[owner];
    Shot& s = g_shots[slot];
    s.state = Charging;
    s.speed = ShotSpeed();
    // From the middle of the enemy's leading edge; sprite keeps its old value.
    s.x = e.x + 16 * StepX(e.dir);
    s.y = e.y + 16 * StepY(e.dir);
    s.dir = e.dir;
    s.owner = owner;
    s.delay = 20;
    // Turns species 2, 3 and 4 into kinds 5, 6 and 7. A kind other than 0 is also what marks the
    // slot as taken.
    s.kind = e.species + 3;
    return slot;
}

void UpdateShots() {
    for (int32_t slot = 1; slot < kShotSlots; ++slot) {
        Shot& s = g_shots[slot];
        if (!IsLiveKind(s.kind)) continue;
        switch (s.state) {
            case Charging: UpdateCharging(slot); break;
            case Launching: UpdateLaunching(slot); break;
            case Flying: UpdateFlying(slot); break;
            case Fizzling:
                if (++s.delay >= 4) s.kind = 0;
                break;
            default: break;
        }
    }
}

// Ticks until the shot reaches the near side of the player's box, counting any delay left before
// launch. Flying left from x 200 at speed 4 with a delay of 20, and the player at x 100, it is 20
// + (200 - 116) / 4 = 41. The distance has no sign, so a shot that has passed the player still
// gets a positive figure.
int32_t ArrivalEstimate(int32_t slot) {
    if (slot < 0 || slot >= kShotSlots) return 0;
    const Shot& s = g_shots[slot];
    int32_t distance = 0;
    switch (s.dir) {
        case 1: distance = std::abs(s.x - (g_player.x + 16)); break;
        case 2: distance = std::abs(s.y - (g_player.y + 16)); break;
        case 3: distance = std::abs(s.x - (g_player.x - 16)); break;
        case 4: distance = std::abs(s.y - (g_player.y - 16)); break;
        default: break;
    }
    // Live shots always have a speed of 1..4; guard the division anyway.
    const int32_t speed = s.speed > 0 ? s.speed : 1;
    return s.delay + distance / speed;
}

// Charging shots are not drawn, so a waiting shot stays hidden until it launches. A fizzling ring
// goes through two pictures of two ticks each.
void DrawShots() {
    const int32_t blink = (g_scene.frameCount / 4) % 2;
    for (int32_t slot = 0; slot < kShotSlots; ++slot) {
        const Shot& s = g_shots[slot];
        if (s.kind == 0) continue;
        switch (s.state) {
            case Flying: DrawSprite(s.sprite + blink, s.x + 16, s.y + 32); break;
            case Fizzling: DrawSprite(s.sprite + 1 + s.delay / 2, s.x + 16, s.y + 32); break;
            case Launching: DrawSprite(s.sprite, s.x + 16, s.y + 32); break;
            default: break;
        }
    }
}
