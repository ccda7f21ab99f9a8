// The three creatures (red-brown horned imp, teal antenna blob, olive
// frog), each walking four ways, firing, and just risen; the silhouettes
// of a creature rising; the explosion and its smoke.
#include <algorithm>

#include "make_sheet_figure.h"

namespace art {

// Draws three creatures, the silhouettes of one emerging, and an explosion with its smoke, and
// stores each picture at a fixed cell number in the sheet. PaintEnemies drives it: for each
// species in the table it fills in a pose and hands both to Creature, which layers feet, horns or
// antenna, body, face and rim, later parts covering earlier ones. Views facing left are drawn
// afresh with the mirror flag up, so their shading still comes from the upper left; that flag is
// the state the drawing code shares, and it is down again before the picture is placed.
// Silhouettes and smoke get their transparency from an ordered dither, not from blended colours.
double Hash(int x, int y, int seed);

namespace {

enum Kind { Imp, Blob, Frog };
// There is no left: PaintEnemies gets those views by drawing FaceRight inside Mirrored.
enum Dir { FaceDown, FaceUp, FaceRight };

// One creature's fixed traits. The ramps are held by pointer and not owned, so they must outlive
// the table. Creature chooses shapes by kind and colours by body and glow.
struct Species {
    Kind kind;
    const Ramp* body;
    const Ramp* glow;  // the colour of its rings
    // bank is the species' first cell number: +0 to +7 walk down, +10 to +17 up, +20 to +27 right,
    // +30 to +37 left, +40 to +43 fire in the same order of directions, and +44 wakes.
    int bank, firstCol;
    int wakeX, wakeY;
};

// The rows are not in the order of Kind (Frog comes before Blob), so look a species up by its kind
// field, not by using a Kind as the index.
const Species kSpecies[3] = {
    {Imp, &RUST, &RED, 200, 0, 76, 40},
    {Frog, &OLIVE, &YELLOW, 300, 24, 28, 56},
    {Blob, &TEAL, &BLUE, 400, 48, 32, 56},
};

// The defaults give a creature standing still, facing down. PaintEnemies sets at most one of
// firing and waking; with both, Creature would mix the waking radii with the firing bob.
struct CPose {
    Dir dir = FaceDown;
    double t = 0;  // walk phase -1 .. 1
    bool firing = false;
    bool waking = false;
};

void Eye(Image& im, double x, double y, double rx, double ry, double px, double py, bool closed,
         const Ramp& body) {
    // A closed eye is four dark pixels placed from x and y alone; the radii and the pupil offset
    // are ignored.
    if (closed) {
        // A sleepy arc.
        im.set(int(x) - 1, int(y), body[0]);
        im.set(int(x), int(y) + 1, body[0]);
        im.set(int(x) + 1, int(y) + 1, body[0]);
        im.set(int(x) + 2, int(y), body[0]);
        return;
    }
    Mask e;
    e.ellipse(x, y, rx, ry);
    PaintRound(im, e, x, y, rx, ry, GREY, 11, 15);
    FillRect(im, int(std::floor(x + px)), int(std::floor(y + py)), 2, 2, NAVY[0]);
    // The glint replaces one pixel of the 2 x 2 pupil, so it has to come after the rectangle.
    im.set(int(std::floor(x + px)), int(std::floor(y + py)), WHITE);
}

Image Creature(const Species& sp, const CPose& p) {
    Image im(32, 32);
    const Ramp& R = *sp.body;
    const bool side = p.dir == FaceRight;
    double sway = p.t * 1.0;  // from the front a waddle, in profile a lean
    int bob = std::fabs(p.t) > 0.75 ? 0 : -1;
    // In profile the stride shows: lowest with the feet apart, highest as
    // they pass, so each of the five poses has its own height.
    if (side) bob = -int(std::lround(2.0 - 2.0 * std::fabs(p.t)));
    // The order of these overrides matters: waking replaces the walking bob, and firing below
    // replaces both.
    if (p.waking) bob = 1;
    double rx = 11, ry = 9.5;
    if (p.firing) {
        ry = 10.5;
        rx = 10.5;
        bob = -1;
    }
    if (p.waking) {
        rx = 12;
        ry = 8.2;
    }
    // Half of any extra height goes into raising the centre. Firing gives 17.5 - 1 - 0.5 = 16, so
    // the body spans 5.5 to 26.5; waking gives 17.5 + 1 + 0.65 + 1 = 20.15, so it sits low, down
    // to 28.35.
    const double cx = 16 + sway, cy = 17.5 + bob - (ry - 9.5) * 0.5 + (p.waking ? 1 : 0);

    // Feet.
    auto foot = [&](double fx, int lift, int shade) {
        // Feet are painted first and the body later covers their tops. Paint darkens lower right
        // edges by two entries, so the far foot, with base 2, reaches entry 0 there.
        Mask f;
        f.ellipse(fx, 28.3 - lift, 3.2, 2.1);
        Paint(im, f, R, 3 - shade);
    };
    if (side) {
        // The near foot swings forward as t rises, the far one back, each
        // lifted on its way through.
        double a = p.t * 5.5, b = -p.t * 5.5;
        foot(16 + b - 1, p.t > 0.2 && p.t < 0.8 ? 2 : 0, 1);
        foot(16 + a + 1, p.t < -0.2 && p.t > -0.8 ? 2 : 0, 0);
    } else {
        // From the front one foot lifts at a time: t = -0.5 raises the left by 1 pixel and t = -1
        // by 2, positive t does the same for the right, and at t = 0 both stand.
        foot(10.5, p.t < -0.2 ? int(std::lround(-p.t * 2)) : 0, 0);
        foot(21.5, p.t > 0.2 ? int(std::lround(p.t * 2)) : 0, 0);
    }

    // Features behind the body outline (horns, antenna, eye bumps).
    auto horn = [&](double bx, double by, double tx, double ty) {
        // The root ellipse overlaps the body, which is painted afterwards and hides the join.
        Mask h;
        h.line(bx, by, tx, ty, 1.3);
        h.ellipse(bx, by, 2.2, 2.0);
        Paint(im, h, SAND, 5);
    };
    if (sp.kind == Imp) {
        if (side) {
            horn(cx + 1, cy - ry + 2, cx - 2, cy - ry - 2.5);
            horn(cx + 5, cy - ry + 2.5, cx + 3, cy - ry - 2);
        } else {
            horn(cx - 6, cy - ry + 2.5, cx - 9, cy - ry - 2.5);
            horn(cx + 6, cy - ry + 2.5, cx + 9, cy - ry - 2.5);
        }
    }
    if (sp.kind == Blob) {
        // The bulb bobs with the body but never higher than its outline
        // can go inside the cell.
        double ax = side ? cx - 1 : cx, top = std::max(cy - ry - 4.5, 3.9);
        Mask stalk;
        stalk.line(ax, cy - ry + 2, ax + (side ? -2 : 1.5), top + 1, 0.7);
        Paint(im, stalk, R, 3);
        // The limit of 3.9 keeps the bulb's top at 3.9 - 2.3 = 1.6, leaving a pixel for the
        // outline. It applies in the walking poses (bob 0 gives 3.5) and when firing (1.0); waking
        // gives 7.45 and is unaffected.
        Mask bulb;
        bulb.ellipse(ax + (side ? -2 : 1.5), top, 2.3, 2.3);
        PaintRound(im, bulb, ax + (side ? -2 : 1.5), top, 2.3, 2.3, *sp.glow, 4, 7);
    }

    // Body.
    Mask body;
    // Frog's eye bumps join this same mask, so head and bumps are shaded as one part with no
    // contour between them.
    body.ellipse(cx, cy, rx, ry);
    if (sp.kind == Frog) {
        // Eye bumps on the crown.
        if (side)
            body.ellipse(cx + 4, cy - ry + 2.5, 4, 3.5);
        else {
            body.ellipse(cx - 5.5, cy - ry + 2, 4.2, 3.8);
            body.ellipse(cx + 5.5, cy - ry + 2, 4.2, 3.8);
        }
    }
    PaintRound(im, body, cx - 1, cy - 1, rx + 1, ry + 1, R, 1, 7);
    // A paler belly seen from the front and the side; spots on the back.
    if (p.dir == FaceDown) {
        Mask belly;
        belly.ellipse(cx, cy + 4.5, rx * 0.6, ry * 0.45);
        // Clipping to the body mask keeps the pale patch from spilling over the outline, and the
        // missing contour lets it blend in.
        belly.keep(body);
        Paint(im, belly, R, 6, false);
    } else if (side) {
        Mask belly;
        belly.ellipse(cx + 3, cy + 4.5, rx * 0.5, ry * 0.45);
        belly.keep(body);
        Paint(im, belly, R, 6, false);
    } else {
        for (int k = 0; k < 3; ++k) {
            // The three spots form a triangle: the outer two lie at cy and the middle one at cy -
            // 4.
            double sx = cx - 5 + k * 5, sy = cy - 1 + (k == 1 ? -3 : 1);
            Mask sp2;
            sp2.ellipse(sx, sy, 1.8, 1.5);
            Paint(im, sp2, R, 2, false);
        }
    }

    // Face.
    const bool closed = p.waking;
    const Ramp& glow = *sp.glow;
    if (p.dir == FaceDown) {
        // Frog's eyes sit 3.5 higher and 5.5 to each side, which puts them on the bumps added to
        // the body mask.
        double ey = cy - 2.5 - (sp.kind == Frog ? 3.5 : 0);
        double ex = sp.kind == Frog ? 5.5 : 4.5;
        double erx = sp.kind == Frog ? 2.6 : 2.4, ery = sp.kind == Frog ? 2.6 : 3.0;
        Eye(im, cx - ex, ey, erx, ery, -0.5, 0, closed, R);
        Eye(im, cx + ex, ey, erx, ery, -0.5, 0, closed, R);
        if (sp.kind == Imp && !closed) {  // frowning brows
            // The inner ends are one pixel lower than the outer ones, which makes the frown.
            Line(im, int(cx - ex - 2), int(ey - 4), int(cx - ex + 2), int(ey - 3), R[0]);
            Line(im, int(cx + ex - 2), int(ey - 3), int(cx + ex + 2), int(ey - 4), R[0]);
        }
        if (p.firing) {
            Mask mouth;
            mouth.ellipse(cx, cy + 4.5, 5.2, 4.2);
            Paint(im, mouth, R, 1, true);
            RingEllipse(im, cx, cy + 4.5, 4.2, 3.2, 1.6, glow[4]);
            // A thinner, brighter ring shifted up and left over the first one gives the glow a lit
            // edge.
            RingEllipse(im, cx - 0.4, cy + 4.1, 3.6, 2.7, 0.8, glow[6]);
            im.set(int(cx), int(cy + 4.5), WHITE);
        } else if (sp.kind == Frog) {
            Line(im, int(cx - 5), int(cy + 3), int(cx + 5), int(cy + 3), R[0]);
            im.set(int(cx - 6), int(cy + 2), R[0]);
            im.set(int(cx + 6), int(cy + 2), R[0]);
        } else if (sp.kind == Imp) {
            Line(im, int(cx - 3), int(cy + 3), int(cx + 3), int(cy + 3), R[0]);
            im.set(int(cx - 2), int(cy + 4), WHITE);  // fangs
            im.set(int(cx + 2), int(cy + 4), WHITE);
        } else {
            im.set(int(cx - 1), int(cy + 3), R[0]);
            im.set(int(cx), int(cy + 4), R[0]);
            im.set(int(cx + 1), int(cy + 3), R[0]);
        }
    } else if (side) {
        double ey = cy - 2.5 - (sp.kind == Frog ? 3.5 : 0);
        double ex = cx + (sp.kind == Frog ? 4 : 5.5);
        Eye(im, ex, ey, 2.4, 2.8, 0.3, 0, closed, R);
        if (sp.kind == Imp && !closed)
            Line(im, int(ex - 2), int(ey - 4), int(ex + 2), int(ey - 3), R[0]);
        if (p.firing) {
            Mask mouth;
            mouth.ellipse(cx + rx - 3, cy + 3.5, 3.6, 3.8);
            mouth.keep(body);
            Paint(im, mouth, R, 1, true);
            // The mouth is clipped to the body, but the ring is centred on the body's front edge
            // and must stick out beyond it, so it is built separately and laid on top.
            Image glowRing(32, 32);
            RingEllipse(glowRing, cx + rx, cy + 3.5, 2.4, 4.2, 1.5, glow[4]);
            RingEllipse(glowRing, cx + rx - 0.3, cy + 3.2, 2.0, 3.8, 0.7, glow[6]);
            Blit(im, glowRing, 0, 0);
        } else {
            Line(im, int(cx + rx - 6), int(cy + 3), int(cx + rx - 3), int(cy + 3), R[0]);
            if (sp.kind == Imp) im.set(int(cx + rx - 4), int(cy + 4), WHITE);
        }
    } else if (p.firing) {
        // From behind: the ring rises over the head.
        RingEllipse(im, cx, cy - ry - 0.5, 5.5, 2.6, 1.6, glow[4]);
        RingEllipse(im, cx - 0.3, cy - ry - 0.8, 5.0, 2.2, 0.7, glow[6]);
    }
    if (p.waking) {
        // Soil still clinging round the feet.
        for (int k = 0; k < 7; ++k) {
            // The last argument separates the draw for x from the draw for y, and bank varies the
            // scatter by species. Hash values from 0 up to 1 give x from 5 to 26 and y from 24 to
            // 29.
            int x = 5 + int(Hash(k, sp.bank, 5) * 22), y = 24 + int(Hash(k, sp.bank, 6) * 6);
            im.set(x, y, EARTH[k % 2 ? 2 : 4]);
        }
    }
    // The rim comes last so that it surrounds everything, soil included.
    Outline(im, BLACK);
    return im;
}

// stage indexes heights and must be 0 to 3.
Image Silhouette(int stage) {
    // Emerging: a squat shape that grows to full height and density.
    const double heights[4] = {0.45, 0.65, 0.85, 1.0};
    Image shape(32, 32);
    // This simplifies to cy = 26.7 - ry, so the underside stays at 26.7 while the top climbs from
    // about 18.2 at stage 0 to 7.7 at stage 3.
    double ry = 9.5 * heights[stage], cy = 29 - 1.8 - ry - 0.5;
    FillEllipse(shape, 16, cy, 11, ry, 1);
    FillEllipse(shape, 10.5, 28.3, 3.2, 2.1, 1);
    FillEllipse(shape, 21.5, 28.3, 3.2, 2.1, 1);
    // Here 1 only marks a pixel as covered. Outlining the mask before the dither means the rim is
    // thinned along with the rest.
    Outline(shape, 1);
    Image im(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (!shape.solid(x, y)) continue;
            // Coverage grows from 3 in 16 pixels through a half and 12 in 16 to solid.
            bool on = stage == 0   ? Bayer4(x, y) < 3
                      : stage == 1 ? ((x + y) & 1) == 0
                      : stage == 2 ? Bayer4(x, y) < 12
                                   : true;
            if (on) im.set(x, y, BLACK);
        }
    return im;
}

// Soft smoke: puffs on a ring, thinned by an ordered dither.
Image Smoke(int size, double radius, double puff, double density, int seed) {
    Image im(size, size);
    const double c = size / 2.0;
    const int n = 9;
    for (int k = 0; k < n; ++k) {
        // Nine puffs stand 40 degrees apart; the seed turns the whole ring by 17 degrees a step so
        // successive frames do not line up.
        double a = (k * 360.0 / n + seed * 17) * M_PI / 180;
        // A puff stops a pixel short of the cell's edge.
        double pr = std::min(puff * (0.8 + 0.4 * Hash(k, seed, 81)), c - 1 - radius);
        // radius must stay below c - 1, or the cap above leaves no positive puff size. In the
        // widest ring, size 48 and radius 21.5, the cap is 24 - 1 - 21.5 = 1.5, which shrinks its
        // puffs to dots.
        double px = c + std::cos(a) * radius, py = c + std::sin(a) * radius * 0.9;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double dx = (x + 0.5 - px) / pr, dy = (y + 0.5 - py) / pr, d = dx * dx + dy * dy;
                if (d > 1) continue;
                // Density 1.0 drops nothing, while 0.2 gives a threshold of 3.2 and keeps only the
                // levels 0 to 3.
                if (Bayer4(x, y) >= density * 16) continue;
                // Positive towards the upper left, where the light comes from. A puff's centre has
                // lit 0 and d 0, so its shade is 9 + 2 = 11.
                double lit = -(dx + dy) * 0.7;
                int shade = 9 + int(std::lround(lit * 3 + (1 - d) * 2));
                im.set(x, y, GREY[std::clamp(shade, 6, 14)]);
            }
    }
    return im;
}

}  // namespace

void PaintEnemies(Image& sheet) {
    // The walk swings out and back, so t runs -1, -0.5, 0, 0.5, 1, 0.5, 0, -0.5 and the loop
    // closes without a jump.
    const int cseq[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    for (const Species& sp : kSpecies) {
        for (int f = 0; f < 8; ++f) {
            CPose p;
            p.t = (cseq[f] - 2) / 2.0;
            p.dir = FaceDown;
            Place(sheet, sp.bank + f, Creature(sp, p));
            p.dir = FaceUp;
            Place(sheet, sp.bank + 10 + f, Creature(sp, p));
            p.dir = FaceRight;
            Place(sheet, sp.bank + 20 + f, Creature(sp, p));
            // This relies on p.dir still being FaceRight. Creature has to run inside the lambda,
            // because the mirror flag is up only during that call.
            Place(sheet, sp.bank + 30 + f, Mirrored([&] { return Creature(sp, p); }));
        }
        CPose fire;
        fire.firing = true;
        fire.dir = FaceDown;
        Place(sheet, sp.bank + 40, Creature(sp, fire));
        fire.dir = FaceUp;
        Place(sheet, sp.bank + 41, Creature(sp, fire));
        fire.dir = FaceRight;
        Place(sheet, sp.bank + 42, Creature(sp, fire));
        Place(sheet, sp.bank + 43, Mirrored([&] { return Creature(sp, fire); }));
        CPose wake;
        wake.waking = true;
        Image w = Creature(sp, wake);
        if (sp.bank == 300) FillRect(w, 0, 0, 8, 8, KEY);  // that cell belongs to wall 75 too
        Place(sheet, sp.bank + 44, w);
        // B + 45 shares the cell of B + 0.
    }
    for (int k = 0; k < 4; ++k) Place(sheet, 500 + k, Silhouette(k));

    // Destruction: two growing blots, a spiky burst, three smoke rings.
    {
        auto blot = [&](double r, int seed) {
            Image im(32, 32);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    double dx = x + 0.5 - 16, dy = y + 0.5 - 17, d = std::sqrt(dx * dx + dy * dy);
                    double a = std::atan2(dy, dx);
                    // Whole multiples of a make the lobed edge meet itself where atan2 jumps from
                    // pi to -pi. The edge reaches at most 1.28 r, about 11.5 for the larger blot.
                    double edge =
                        r * (1 + 0.18 * std::sin(a * 5 + seed) + 0.1 * std::sin(a * 9 + seed * 2));
                    if (d <= edge) im.set(x, y, d > edge - 1.2 ? GREY[2] : BLACK);
                }
            Image rim = im;
            Outline(rim, FIRE[3]);
            // Laying the blot back over its outlined copy keeps its own pixels on top.
            Blit(rim, im, 0, 0);
            return rim;
        };
        Place(sheet, 640, blot(5, 1));
        Place(sheet, 641, blot(9, 2));
        Image burst(32, 32);
        std::vector<std::pair<double, double>> star;
        for (int k = 0; k < 20; ++k) {
            // Odd points are the notches at 6.5. Even ones are spikes, alternating between 12.5
            // and, by the next line, 10.5.
            double a = k * M_PI / 10, r = (k % 2 == 0) ? 12.5 : 6.5;
            if (k % 4 == 2) r = 10.5;
            star.push_back({16 + std::cos(a) * r, 16 + std::sin(a) * r});
        }
        FillPolygon(burst, star, BLACK);
        Image rim = burst;
        Outline(rim, FIRE[2]);
        // The second outline wraps the first, giving a two-tone halo, so the order of the colours
        // matters.
        Outline(rim, FIRE[4]);
        Blit(rim, burst, 0, 0);
        FillEllipse(rim, 16, 16, 4, 4, FIRE[3]);
        FillEllipse(rim, 16, 16, 2.2, 2.2, YELLOW[7]);
        Place(sheet, 642, rim);
        Place(sheet, 643, Smoke(32, 6, 4.2, 1.0, 1));
        Place(sheet, 644, Smoke(32, 9, 4.5, 0.85, 2));
        Place(sheet, 645, Smoke(32, 11.5, 4.2, 0.7, 3));
        // As the ring widens from 14 to 21.5, the puffs shrink and the density falls from 0.62 to
        // 0.20, so the smoke thins out as it spreads. These frames need the larger 48 pixel cell.
        for (int k = 0; k < 4; ++k)
            Place(sheet, 646 + k, Smoke(48, 14 + k * 2.5, 5.5 - k * 0.4, 0.62 - k * 0.14, 4 + k));
    }
}

}  // namespace art
