// The player: walking with wall sliding and corner nudges, picking up and
// dropping cells, the three-colour shield, stun, death and the round clock.
#include "actors/actors.h"
#include "audio/sound.h"
#include "board/board.h"
#include "input/buttons.h"
#include "video/sprite_ids.h"
#include "video/video.h"
#include "world/world.h"

namespace {

// Swap of the drop cell (tileX, tileY) with the pickup cell: a flying block
// with its trail, or at once when the effect pool is full.
void DropCarried() {
    // The lead must be claimed with NewEffect before the loop asks for more slots, or a trail
    // record would get the same one. It is also the only record that matters to the board: missing
    // trail records just thin the streak.
    Player& p = g_player;
    const int32_t lead = AllocEffect();
    PlaySound(SndDrop);
    if (lead == 0) {
        SwapCells(p.tileX, p.tileY, p.pickX, p.pickY);
        MarkMatches(1);
        return;
    }
    Effect& l = NewEffect(lead, Carry);
    l.param = 1;
    // Effects update after the player in the same tick, which brings this to 0 at once. The swap
    // then comes at age 20, one tick after the last trail record is gone.
    l.age = -1;
    l.x = p.tileX;
    l.y = p.tileY;
    l.dx = p.pickX;
    l.dy = p.pickY;
    l.chain = 1;
    for (int32_t i = 0; i < 10; ++i) {
        // Each half of the streak runs from one cell toward the other,
        // slowly at first (i*i/100 of the way).
        if (const int32_t s = AllocEffect(); s != 0) {
            Effect& t = NewEffect(s, Carry);
            t.age = i;
            // From column 2 to column 5, i = 5 gives 64 + 96 * 25 / 100 = 88 and i = 9 gives 141.
            // Unlike the lead, trail records hold pixels.
            t.x = 32 * p.pickX + (32 * (p.tileX - p.pickX) * i * i) / 100;
            t.y = 32 * p.pickY + (32 * (p.tileY - p.pickY) * i * i) / 100;
        }
        if (const int32_t s = AllocEffect(); s != 0) {
            Effect& t = NewEffect(s, Carry);
            t.age = i;
            t.x = 32 * p.tileX + (32 * (p.pickX - p.tileX) * i * i) / 100;
            t.y = 32 * p.tileY + (32 * (p.pickY - p.tileY) * i * i) / 100;
        }
    }
}

// Holding the same buttons for four frames picks up the cell underfoot, and letting go drops it. A
// change of buttons starts the count again and gives up the cell without a swap; so does leaving
// the Normal state.
void UpdateCarry(int32_t code) {
    Player& p = g_player;
    if (code != 0 && p.state == Normal) {
        if (code == p.heldCode) {
            ++p.holdFrames;
            // Tested for equality so that the cell is fixed once, on the fourth frame, and stays
            // the same while the player walks on.
            if (p.holdFrames == 4) {
                PlaySound(SndPickUp);
                PixelToTile(p.x, p.y, p.pickX, p.pickY);
            }
        } else {
            p.holdFrames = 1;
        }
        p.heldCode = code;
        if (p.holdFrames >= 4) p.pickSprite = SprPickUpMarker + (p.holdFrames / 8) % 5;
        return;
    }
    if (p.holdFrames >= 4 && p.state == Normal && (p.tileX != p.pickX || p.tileY != p.pickY))
        DropCarried();
    p.holdFrames = 0;
    p.heldCode = 0;
}

// Takes a colour only when its button is held alone: codes such as 3, two buttons together, change
// nothing.
void UpdateShield(int32_t code) {
    Player& p = g_player;
    int32_t color = p.shieldColor;
    if (p.shieldColor != ShieldRed && code == 1)
        color = ShieldRed;
    else if (p.shieldColor != ShieldBlue && code == 2)
        color = ShieldBlue;
    else if (p.shieldColor != ShieldYellow && code == 4)
        color = ShieldYellow;
    if (color != p.shieldColor) {
        p.shieldColor = color;
        p.shieldSwing = 6;
        PlaySound(SndShield);
    }
    // The swing is lowered before it is used, so a change shows frame 3 for two ticks, frame 2 for
    // three, and then the two idle frames in turn.
    if (p.shieldSwing > 0) --p.shieldSwing;
    if (p.shieldColor < ShieldRed || p.shieldColor > ShieldYellow) return;
    const int32_t base = SprShieldBank + 10 * p.shieldColor;
    if (p.shieldSwing > 3)
        p.shieldSprite = base + 3;
    else if (p.shieldSwing > 0)
        p.shieldSprite = base + 2;
    else
        p.shieldSprite = base + (g_scene.frameCount / 8) % 2;
}

// Clears stunTimer because it has a second use: UpdateDying counts it up to pace the death
// pictures.
void StartDying() {
    g_player.stunTimer = 0;
    g_player.state = Dying;
    PlaySound(SndPlayerDies);
}

// The colour button that answers a stun is the one numbered like the shot
// kind; the expected one is tested first, so it wins over a wrong one.
void UpdateStunned() {
    Player& p = g_player;
    p.bodySprite = SprPlayerStunned;
    // A stun starts at 16 and the test follows the decrement, so the 16th update kills and the
    // player has 15 in which to answer.
    p.stunTimer -= 1;
    if (p.stunTimer <= 0) {
        StartDying();
        return;
    }
    const int32_t expected = p.stunCause;
    if (IsButtonDown(expected)) {
        p.state = Normal;
        return;
    }
    for (int32_t b = ButtonA; b <= ButtonC; ++b) {
        if (b != expected && IsButtonDown(b)) {
            StartDying();
            return;
        }
    }
}

void UpdateDying() {
    Player& p = g_player;
    p.stunTimer += 1;
    p.bodySprite = SprPlayerArmsSpread + p.stunTimer / 4;
    if (p.bodySprite > SprPlayerDeathLast) {
        p.bodySprite = SprPlayerDeathLast;
        SetScene(Failed);
    }
}

// The step count grows only on a real move, so the legs stand still against a wall. Eight pictures
// of six steps each make one cycle.
void Walk(int32_t dx, int32_t dy) {
    Player& p = g_player;
    int32_t moveX = 0;
    int32_t moveY = 0;
    if (dx != 0 || dy != 0) CollideMove(dx, dy, 2, p.x, p.y, moveX, moveY);
    if (moveX != 0 || moveY != 0) {
        p.x += moveX;
        p.y += moveY;
        // The horizontal part wins: a diagonal step faces left or right.
        if (moveX < 0)
            p.facing = DirLeft;
        else if (moveX > 0)
            p.facing = DirRight;
        else if (moveY < 0)
            p.facing = DirUp;
        else
            p.facing = DirDown;
        p.walkCount += 1;
    }
    // Sprite banks by facing.
    static constexpr int32_t kBodyBase[5] = {0, SprPlayerLeft, SprPlayerUp, SprPlayerRight,
                                             SprPlayerDown};
    if (p.facing >= DirLeft && p.facing <= DirDown)
        p.bodySprite = kBodyBase[p.facing] + (p.walkCount / 6) % 8;
    p.shadowSprite = SprShadow;
}

}  // namespace

// Moves a 32-pixel box, -16 to +15 around x and y, by testing the two corners on its leading edge.
// The results are written only when there is movement, so the caller must set both to 0 first.
// Pressed diagonally, each axis is tested separately and there is no sliding.
void CollideMove(int32_t dx, int32_t dy, int32_t step, int32_t x, int32_t y, int32_t& moveX,
                 int32_t& moveY) {
    if (dx != 0) {
        // The column the edge would reach: at x 48 with step 2, going right tests 65, in the next
        // cell, and going left tests 30.
        const int32_t px = dx < 0 ? x - step - 16 : x + step + 15;
        const bool upper = IsSolidPixel(px, y - 16);
        const bool lower = IsSolidPixel(px, y + 15);
        if (!upper && !lower) {
            moveX = dx * step;
        } else if (upper != lower && dy == 0) {
            // One leading corner blocked: slide toward the open row.
            if (lower) {
                // The distance up to where the box lines up with its row. With y 49 and step 2 it
                // is 1: one pixel goes on lining up and the other on moving ahead. With y 50 it is
                // 2, and the whole step goes up.
                const int32_t r = (y - 16) % 32;
                if (r >= step) {
                    moveY = -step;
                } else {
                    moveY = -r;
                    moveX = dx * (step - r);
                }
            } else {
                // The same going down: y 47 gives 32 - 31 = 1, so one pixel down and one ahead.
                const int32_t d = 32 - ((y + 16) % 32);
                if (d >= step) {
                    moveY = step;
                } else {
                    moveY = d;
                    moveX = dx * (step - d);
                }
            }
            return;
        }
    }
    if (dy != 0) {
        // Probes from the position passed in, not the horizontal move.
        const int32_t py = dy < 0 ? y - step - 16 : y + step + 15;
        const bool left = IsSolidPixel(x - 16, py);
        const bool right = IsSolidPixel(x + 15, py);
        if (!left && !right) {
            moveY = dy * step;
        } else if (left != right && dx == 0) {
            // Mirrors the horizontal case: the box slides left or right until it lines up with the
            // open column.
            if (right) {
                const int32_t r = (x - 16) % 32;
                if (r >= step) {
                    moveX = -step;
                } else {
                    moveX = -r;
                    moveY = dy * (step - r);
                }
            } else {
                const int32_t d = 32 - ((x + 16) % 32);
                if (d >= step) {
                    moveX = step;
                } else {
                    moveX = d;
                    moveY = dy * (step - d);
                }
            }
        }
    }
}

// The cell is worked out first because picking up and dropping use it. Carry and shield run before
// the state checks, so the shield can still change while the player is stunned. Left wins over
// right, and up over down.
void UpdatePlayer() {
    Player& p = g_player;
    const int32_t dx = IsButtonDown(Left) ? -1 : IsButtonDown(Right) ? 1 : 0;
    const int32_t dy = IsButtonDown(Up) ? -1 : IsButtonDown(Down) ? 1 : 0;
    const int32_t code = (IsButtonDown(ButtonA) ? 1 : 0) + (IsButtonDown(ButtonB) ? 2 : 0) +
                         (IsButtonDown(ButtonC) ? 4 : 0);
    PixelToTile(p.x, p.y, p.tileX, p.tileY);
    p.cursorSprite = SprCursor + (g_scene.frameCount / 8) % 4;
    UpdateCarry(code);
    UpdateShield(code);
    if (p.state == Dying) {
        UpdateDying();
        return;
    }
    if (p.state == Stunned) {
        UpdateStunned();
        return;
    }
    // Time runs only in Normal frames; running out still lets this frame walk.
    if (g_game.timeLeft > 0)
        g_game.timeLeft -= 1;
    else
        p.state = Dying;
    Walk(dx, dy);
}

// True means that the shot is used up, whether the shield stopped it or it struck the player. The
// first strike only stuns.
bool ShotHitsPlayer(int32_t shot) {
    if (shot < 0 || shot >= kShotSlots) return false;
    Player& p = g_player;
    const Shot& s = g_shots[shot];
    if (p.state == Dying) return false;
    if (s.x < p.x - 16 || s.x > p.x + 16 || s.y < p.y - 16 || s.y > p.y + 16) return false;
    // Tested before the stun, so the matching shield also protects a player who is already
    // stunned.
    if (s.kind >= RedShot && s.kind <= YellowShot && p.shieldColor == ShieldStopping(s.kind))
        return true;
    if (p.state == Stunned) {
        // A second wrong colour kills without the death sound.
        p.state = Dying;
        p.stunTimer = 0;
        return true;
    }
    p.state = Stunned;
    p.stunCause = s.kind;
    p.stunTimer = 16;
    return true;
}

void DrawPlayer() {
    const Player& p = g_player;
    // The cursor and the pick-up marker are placed by cell, the other sprites by pixel.
    DrawSprite(p.cursorSprite, 32 * p.tileX + 16, 32 * p.tileY + 32);
    DrawSprite(p.shadowSprite, p.x + 16, p.y + 28);
    if (p.shieldColor != NoShield) DrawSprite(p.shieldSprite, p.x + 16, p.y + 32);
    DrawSprite(p.bodySprite, p.x + 16, p.y + 28);
    if (p.holdFrames >= 4) DrawSprite(p.pickSprite, 32 * p.pickX + 16, 32 * p.pickY + 32);
}
