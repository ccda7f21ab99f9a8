// The player: a small adventurer in a violet tunic, walking in four
// directions, falling over and vanishing in sparkles; the three shields,
// the cell cursor and the pick-up marker.
#include <algorithm>

#include "make_sheet_figure.h"

namespace art {

namespace {

enum Facing { Down, Up, Left };
enum Face { Calm, Surprised, Dizzy };

struct Pose {
    Facing facing = Down;
    double footA = 0, footB = 0;  // profile: forward (-) / back (+) offset of near / far foot
    int liftA = 0, liftB = 0;     // foot raised by pixels (front: left / right foot)
    double armA = 0, armB = 0;    // swing of near / far arm (front: left / right hand drop)
    int bob = 0;                  // the whole body up (-) or down (+)
    bool spread = false;          // arms flung out
    Face face = Calm;
};

const Ramp& kTunic = CLOTH;
const Ramp& kTrousers = BLUE;

// The player's rim is light, not black like the creatures': bright on the
// upper left where the light falls, paler grey on the lower right, so the
// figure stands out on the dark and the earthen floors alike.
void LitRim(Image& im) {
    Image src = im;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            if (src.solid(x, y)) continue;
            const bool lit = src.solid(x + 1, y) || src.solid(x, y + 1);
            const bool shade = src.solid(x - 1, y) || src.solid(x, y - 1);
            if (lit || shade) im.set(x, y, lit ? WHITE : GREY[11]);
        }
}

void Boot(Image& im, double x, double footY, bool profile, int shade) {
    Mask b;
    if (profile)
        b.ellipse(x - 1, footY - 1, 2.6, 1.6);
    else
        b.rect(int(std::floor(x - 1.5)), int(footY) - 2, 4, 3);
    Paint(im, b, CLOTH, 2 - shade);
}

void Leg(Image& im, double hx, double hy, double fx, double fy, int shade) {
    Mask l;
    l.line(hx, hy, fx, fy - 2, 1.45);
    Paint(im, l, kTrousers, 3 - shade);
}

void Hand(Image& im, double x, double y, int shade) {
    Mask h;
    h.ellipse(x, y, 1.3, 1.3);
    Paint(im, h, SKIN, 4 - shade);
}

void Sleeve(Image& im, double sx, double sy, double hx, double hy, int shade) {
    Mask a;
    a.line(sx, sy, hx, hy, 1.5);
    Paint(im, a, kTunic, 4 - shade);
    Hand(im, hx, hy + 0.5, shade);
}

Image Figure(const Pose& p, bool rim = true) {
    Image im(32, 32);
    const int b = p.bob;
    if (p.facing == Left) {
        // Far side first, darker.
        if (!p.spread) Sleeve(im, 17.5, 17 + b, 17.5 + p.armB, 21.5 + b, 1);
        const double hipX = 16, hipY = 22.5 + b;
        Leg(im, hipX + 0.5, hipY, hipX + p.footB, 29 - p.liftB, 1);
        Boot(im, hipX + p.footB, 29 - p.liftB, true, 1);
        Leg(im, hipX - 0.5, hipY, hipX + p.footA, 29 - p.liftA, 0);
        Boot(im, hipX + p.footA, 29 - p.liftA, true, 0);
        Mask t;
        t.poly({{12, 15.0 + b}, {20, 15.0 + b}, {21, 24.0 + b}, {11, 24.0 + b}});
        Paint(im, t, kTunic, 4);
        for (int x = 11; x <= 20; ++x)
            if (t.on(x, 21 + b)) im.set(x, 21 + b, GOLD[x == 12 ? 6 : 3]);
        Sleeve(im, 15, 17 + b, 15 + p.armA, 21.5 + b, 0);
        // Head: face to the left, hair over the crown and the back.
        const double hx = 15.5, hy = 9.5 + b;
        Mask head;
        head.ellipse(hx, hy, 7, 6.6);
        Mask face;
        face.ellipse(hx - 1.6, hy + 1.4, 5.6, 5.0);
        face.keep(head);
        face.rect(8, int(hy) + 2, 1, 1);  // nose
        PaintRound(im, face, hx - 2, hy + 1, 6, 5, SKIN, 2, 5);
        Mask hair = head;
        hair.erase(face);
        hair.rect(8, int(hy) - 6, 12, 3);           // fringe
        hair.rect(int(hx) + 3, int(hy) - 1, 5, 6);  // back of the head
        hair.keep(head);
        hair.rect(int(hx) + 5, int(hy) + 3, 2, 2);  // a short tail
        PaintRound(im, hair, hx, hy - 1, 7, 7, HAIR, 0, 3);
        im.set(int(hx) + 2, int(hy) + 1, SKIN[3]);  // ear
        im.set(int(hx) + 2, int(hy) + 2, SKIN[2]);
        if (p.face == Dizzy) {
            im.set(10, int(hy) + 0, NAVY[0]);
            im.set(11, int(hy) + 1, NAVY[0]);
            im.set(10, int(hy) + 2, NAVY[0]);
        } else {
            im.set(10, int(hy) + 1, NAVY[0]);
            im.set(10, int(hy) + 2, NAVY[0]);
        }
    } else {
        const double hipY = 22.5 + b;
        Leg(im, 13.5, hipY, 13.5, 29 - p.liftA, 0);
        Leg(im, 18.5, hipY, 18.5, 29 - p.liftB, 0);
        Boot(im, 13.5, 29 - p.liftA, false, 0);
        Boot(im, 18.5, 29 - p.liftB, false, 0);
        Mask t;
        t.poly({{11, 15.0 + b}, {21, 15.0 + b}, {22, 24.0 + b}, {10, 24.0 + b}});
        Paint(im, t, kTunic, 4);
        for (int x = 10; x <= 21; ++x)
            if (t.on(x, 21 + b)) im.set(x, 21 + b, GOLD[3]);
        if (p.facing == Down) {
            im.set(15, 21 + b, GOLD[6]);
            im.set(16, 21 + b, GOLD[5]);
            // Collar.
            im.set(15, 15 + b, SKIN[3]);
            im.set(16, 15 + b, SKIN[3]);
            im.set(15, 16 + b, SKIN[2]);
            im.set(16, 16 + b, CLOTH[6]);
        }
        if (p.spread) {
            Sleeve(im, 11.5, 16.5 + b, 5.5, 12 + b, 0);
            Sleeve(im, 20.5, 16.5 + b, 26.5, 12 + b, 0);
        } else {
            Sleeve(im, 11, 16.5 + b, 9.8, 21.5 + b + p.armA, 0);
            Sleeve(im, 21, 16.5 + b, 22.2, 21.5 + b + p.armB, 0);
        }
        const double hx = 16, hy = 9.5 + b;
        Mask head;
        head.ellipse(hx, hy, 7.5, 6.8);
        if (p.facing == Up) {
            Mask hair = head;
            hair.rect(int(hx) - 2, int(hy) + 5, 4, 3);  // tail at the nape
            PaintRound(im, hair, hx, hy - 1, 7.5, 7.5, HAIR, 0, 3);
            im.set(8, int(hy) + 1, SKIN[3]);
            im.set(23, int(hy) + 1, SKIN[1]);
        } else {
            Mask face;
            face.ellipse(hx, hy + 1.8, 6.2, 5);
            face.keep(head);
            PaintRound(im, face, hx, hy + 1.5, 6.5, 5.5, SKIN, 2, 5);
            Mask hair = head;
            hair.erase(face);
            hair.rect(9, int(hy) - 5, 14, 3);  // fringe
            hair.keep(head);
            hair.rect(12, int(hy) - 2, 2, 1);
            hair.rect(18, int(hy) - 2, 2, 1);
            PaintRound(im, hair, hx, hy - 1, 7.5, 7.5, HAIR, 0, 3);
            const int ey = int(hy) + 1;
            if (p.face == Calm) {
                for (int dx : {-3, 2}) {
                    im.set(16 + dx, ey, NAVY[0]);
                    im.set(16 + dx, ey + 1, NAVY[0]);
                }
                im.set(15, ey + 3, SKIN[1]);
                im.set(16, ey + 3, SKIN[1]);
            } else if (p.face == Surprised) {
                for (int dx : {-4, 2}) {
                    FillRect(im, 16 + dx, ey - 1, 2, 2, WHITE);
                    im.set(16 + dx + (dx < 0 ? 1 : 0), ey, NAVY[0]);
                }
                FillRect(im, 15, ey + 2, 2, 2, RED[1]);
            } else {
                for (int dx : {-4, 2}) {
                    im.set(16 + dx, ey - 1, NAVY[0]);
                    im.set(17 + dx, ey, NAVY[0]);
                    im.set(16 + dx, ey + 1, NAVY[0]);
                    im.set(18 + dx, ey - 1, NAVY[0]);
                    im.set(18 + dx, ey + 1, NAVY[0]);
                }
                im.set(15, ey + 3, SKIN[0]);
                im.set(16, ey + 3, SKIN[0]);
                im.set(17, ey + 3, SKIN[0]);
            }
            im.set(12, ey + 2, SKIN[3]);
            im.set(20, ey + 2, SKIN[3]);
        }
    }
    if (rim) LitRim(im);
    return im;
}

// Small twinkling stars circling a dazed head, white and grey: a stun
// comes from a ring of any colour, so the stars name none of the buttons.
void DizzyStars(Image& im, int phase) {
    for (int k = 0; k < 3; ++k) {
        double a = (k * 120 + phase * 40) * M_PI / 180;
        int x = 16 + int(std::lround(std::cos(a) * 8)), y = 3 + int(std::lround(std::sin(a) * 1.2));
        im.set(x - 1, y, GREY[10]);
        im.set(x + 1, y, GREY[10]);
        im.set(x, y - 1, GREY[10]);
        im.set(x, y + 1, GREY[10]);
        im.set(x, y, WHITE);
    }
}

Pose Profile(int k) {
    double phi = 2 * M_PI * k / 8;
    Pose p;
    p.facing = Left;
    p.footA = -4.0 * std::sin(phi);
    p.footB = 4.0 * std::sin(phi);
    double c = std::cos(phi);
    p.liftA = c > 0.3 ? int(std::lround(2.0 * c)) : 0;
    p.liftB = c < -0.3 ? int(std::lround(-2.0 * c)) : 0;
    p.armA = 3.0 * std::sin(phi);
    p.armB = -3.0 * std::sin(phi);
    p.bob = std::fabs(std::sin(phi)) > 0.6 ? 0 : -1;
    return p;
}

Pose Front(Facing f, int s) {
    Pose p;
    p.facing = f;
    p.liftA = s < 0 ? -s : 0;
    p.liftB = s > 0 ? s : 0;
    p.armA = s > 0 ? s * 0.6 : -0.4 * -s;
    p.armB = s < 0 ? -s * 0.6 : -0.4 * s;
    p.bob = (s == 1 || s == -1) ? -1 : 0;
    return p;
}

// A shield ring round the body centre: the ring's colour with a lit arc on
// the top-left and a darker one on the bottom-right, and its colour's cue
// (teeth or gaps) at n places round it.
Image ShieldRing(int size, double cx, double cy, double radius, double thick, const Ramp& r,
                 int glints, int n) {
    Image im(size, size);
    const Cue cue = CueOf(r);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
            const double a = std::atan2(dy, dx);
            if (d > radius || d < radius - thick - Tooth(cue, a, n, radius > 10 ? 2.0 : 1.2))
                continue;
            double lit = -(dx + dy) / (d * 1.4142 + 1e-9);  // 1 at the top-left
            double t = (d - (radius - thick)) / thick;      // 0 inner .. 1 outer
            int c = 4 + int(std::lround(lit * 1.6));
            if (t < 0.34 && thick > 2.5) c += 1;
            im.set(x, y, r[std::clamp(c, 2, 7)]);
        }
    for (int k = 0; k < glints; ++k) {
        double a = (225 + k * 90) * M_PI / 180;
        double gr = radius - thick / 2;
        int x = int(std::floor(cx + std::cos(a) * gr)), y = int(std::floor(cy + std::sin(a) * gr));
        im.set(x, y, WHITE);
        im.set(x + 1, y, r[7]);
        im.set(x - 1, y, r[7]);
        im.set(x, y + 1, r[7]);
        im.set(x, y - 1, r[7]);
    }
    Outline(im, r[0]);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (InGap(cue, std::atan2(y + 0.5 - cy, x + 0.5 - cx), n)) im.set(x, y, KEY);
    return im;
}

}  // namespace

void PaintPlayer(Image& sheet) {
    // Walking left, and the same drawn mirrored walking right, still lit
    // from the upper left.
    for (int k = 0; k < 8; ++k) {
        Place(sheet, 100 + k, Figure(Profile(k)));
        Place(sheet, 110 + k, Mirrored([k] { return Figure(Profile(k)); }));
    }
    // Up and down: five poses, played forward and back.
    const int steps[8] = {0, 1, 2, 1, 0, -1, -2, -1};
    for (int k = 0; k < 8; ++k) {
        Place(sheet, 120 + k, Figure(Front(Up, steps[k])));
        Place(sheet, 130 + k, Figure(Front(Down, steps[k])));
    }
    // Shadow under the feet (and under the creatures, whose feet sit lower).
    {
        Image s(32, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                double u = (x + 0.5 - 16) / 11.5, v = (y + 0.5 - 7) / 4.2;
                double d = u * u + v * v;
                if (d <= 0.55 || (d <= 1.0 && ((x + y) & 1) == 0)) s.set(x, y, BLACK);
            }
        Place(sheet, 140, s);
    }
    // Death: arms flung out, dazed, toppling to the right, then sparkles.
    {
        Pose p;
        p.spread = true;
        p.face = Surprised;
        p.liftA = 1;
        Place(sheet, 141, Figure(p));
        Pose d;
        d.face = Dizzy;
        d.bob = 1;
        d.armA = 1;
        d.armB = 1;
        Image dazed = Figure(d, false);
        Image stunned = dazed;
        LitRim(stunned);
        DizzyStars(stunned, 0);
        Place(sheet, 142, stunned);
        // Toppling over the feet, slid back so the body stays on its cell.
        const double angles[3] = {25, 58, 90};
        Image lying;
        for (int k = 0; k < 3; ++k) {
            double sn = std::sin(angles[k] * M_PI / 180);
            Image r = Rotate(dazed, angles[k], 16, 29, -13 * sn, -7.5 * sn);
            if (k == 2) lying = r;  // fading under the sparkles, without its rim
            LitRim(r);
            if (k == 0) DizzyStars(r, 1);
            Place(sheet, 143 + k, r);
        }
        // Sparkles: white dashes on a ring that grows, more and longer at
        // each stage, the body fading out beneath them.
        for (int k = 0; k < 4; ++k) {
            Image im(32, 32);
            if (k < 3)
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        if (lying.solid(x, y) && Bayer4(x, y) >= (k + 1) * 4)
                            im.set(x, y, lying.at(x, y));
            // The outermost dashes stop short of the cell's edge.
            const double radius = 3 + k * 2.8;
            const int dashes = 8 + 4 * k;
            for (int j = 0; j < dashes; ++j) {
                double a = (j * 360.0 / dashes + k * 11) * M_PI / 180;
                double r0 = radius, r1 = std::min(radius + 1.5 + k * 0.8 + (j % 2), 14.0);
                double cx = 16, cy = 19.5;
                ThickLine(im, cx + std::cos(a) * r0, cy + std::sin(a) * r0 * 0.8,
                          cx + std::cos(a) * r1, cy + std::sin(a) * r1 * 0.8, 0.6,
                          j % 2 ? BLUE[7] : WHITE);
            }
            Place(sheet, 146 + k, im);
        }
        // Burst of white lines, longest first, thinning out.
        for (int k = 0; k < 4; ++k) {
            Image im(32, 32);
            const int n = 12;
            for (int j = 0; j < n; ++j) {
                if (k == 3 && j % 3 != 0) continue;
                if (k == 2 && j % 2 != 0) continue;
                double a = (j * 360.0 / n + 15) * M_PI / 180;
                double r0 = 3 + k * 2.5, r1 = 13.4 - k * 0.3;
                double cx = 16, cy = 17.5;
                for (double t = r0; t <= r1; t += 0.5) {
                    int x = int(std::floor(cx + std::cos(a) * t)),
                        y = int(std::floor(cy + std::sin(a) * t));
                    if (k >= 1 && int(t * 2) % (k + 2) == 0) continue;
                    im.set(x, y, t > r1 - 3 ? GREY[12] : WHITE);
                }
            }
            Place(sheet, 150 + k, im);
        }
    }

    // Shields: two resting rings that alternate, a thick ring for the
    // swing, and a small ring that starts it, centred on the body.
    const Ramp* rs[3] = {&RED, &BLUE, &YELLOW};
    for (int c = 0; c < 3; ++c) {
        const Ramp& r = *rs[c];
        const int base = 510 + 10 * c;
        Place(sheet, base + 0, ShieldRing(40, 20, 20, 18, 2.2, r, 0, 10));
        Place(sheet, base + 1, ShieldRing(40, 20, 20, 18, 2.2, r, 2, 10));
        Place(sheet, base + 2, ShieldRing(40, 20, 20, 18, 5, r, 4, 10));
        Image small = ShieldRing(24, 10, 10, 7.5, 3, r, 1, 6);
        Place(sheet, base + 3, small);
    }

    // Cursor: a dotted square round the cell, its dots marching.
    for (int f = 0; f < 4; ++f) {
        Image im(32, 32);
        const int x0 = 1, y0 = 0, x1 = 30, y1 = 29;
        int p = 0;
        auto dot = [&](int x, int y) {
            int m = (p++ + 4 - f) % 4;
            if (m == 0 || m == 1)
                im.set(x, y, WHITE);
            else if (m == 2)
                im.set(x, y, GREY[4]);
        };
        for (int x = x0; x < x1; ++x) dot(x, y0);
        for (int y = y0; y < y1; ++y) dot(x1, y);
        for (int x = x1; x > x0; --x) dot(x, y1);
        for (int y = y1; y > y0; --y) dot(x0, y);
        Place(sheet, 670 + f, im);
    }
    // Pick-up marker: a gold square closing in on the block, five stages.
    for (int k = 0; k < 5; ++k) {
        Image im(32, 32);
        const int m = (4 - k) * 3 / 4;
        // The widest square would lose its bottom line below the cell.
        const int x0 = 3 - m, y0 = 4 - m, x1 = 28 + m, y1 = std::min(29 + m, 31);
        const uint8_t outer = k == 4 ? WHITE : GOLD[6], inner = k == 4 ? YELLOW[6] : GOLD[4];
        FrameRect(im, x0, y0, x1 - x0 + 1, y1 - y0 + 1, outer);
        FrameRect(im, x0 + 1, y0 + 1, x1 - x0 - 1, y1 - y0 - 1, inner);
        // Bright corners.
        for (int cx : {x0, x1})
            for (int cy : {y0, y1}) {
                FillRect(im, cx - (cx == x0 ? 0 : 2), cy - (cy == y0 ? 0 : 2), 3, 3, WHITE);
            }
        Place(sheet, 680 + k, im);
    }
}

}  // namespace art
