// torvalune-soak: the real game core on the headless seams, played for a
// long time by a generated player, with the world's invariants checked after
// every tick. The player starts game after game, each at another round picked
// with the title's round selector, and plays each life in one of four ways:
// frantic mashing, a purposeful swapper, standing still into the time-out
// (answering stuns), or doing nothing at all. Same seed, same run.
//
// torvalune-soak [--ticks N] [--seed N] [--shard K/N] [--require-all-rounds]
//                [--draw-every N] [--style mash|swapper|turtle|idle]
//                [--record FILE] [--quiet]
//
// Drawing takes most of a tick's time and none of the rules, so by default
// only every 16th tick is drawn; the others run with the surfaces missing,
// a state the game knows from a failed mode switch (drawing does nothing).
// A failed check names the tick and the rule, and leaves the world after
// that tick in soak-failure.json in the working directory.
//
// --shard K/N plays only the rounds r with (r - 1) % N == K, so that N
// processes share the 99 rounds. --require-all-rounds fails the run when
// some of its rounds were never played. --record writes the buttons of every
// tick as a replay script (for torvalune-replay --seed N --input FILE).
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "game/game.h"
#include "headless/display_headless.h"
#include "headless/input_headless.h"
#include "headless/playback_headless.h"
#include "headless/system_headless.h"
#include "input/buttons.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/playback.h"
#include "tools/replay/replay_output.h"
#include "video/catalogue.h"
#include "video/video.h"
#include "world/random.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

// The part of the board in play. The arrays in Board are kBoardCols by kBoardRows, and CheckBoard
// makes sure that the cells beyond this part stay empty.
constexpr int kCols = 19;
constexpr int kRows = 13;
constexpr uint16_t Bit(int button) { return uint16_t(1u << button); }
// Indexed by direction, with the same numbers that StepX and StepY take: 0 is no direction, 1 to 4
// are left, up, right and down.
constexpr uint16_t kDirBits[5] = {0, Bit(Left), Bit(Up), Bit(Right), Bit(Down)};
constexpr uint16_t kColourBits[3] = {Bit(ButtonA), Bit(ButtonB), Bit(ButtonC)};

// The player's own dice, apart from the game's generator.
struct Dice {
    uint64_t state;
    // Moves the state on by a fixed odd step and returns a mixed copy of it. The sum wraps at 64
    // bits, so any seed will do, 0 included. Keeping these draws away from Rand() lets a recorded
    // run be replayed from the game seed and the buttons alone, without the driver.
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must be positive, because it is the divisor.
    int Below(int n) { return int(Next() % uint64_t(n)); }
    // Takes one draw whatever the percentage: 0 never succeeds and 100 always does.
    bool Chance(int percent) { return Below(100) < percent; }
};

// ---------------------------------------------------------------- checks

std::string g_failure;

// Keeps the first failure of a tick only, because the ones after it are often just its
// consequences. main looks at g_failure once all checks and the bookkeeping are done.
void Fail(const std::string& what) {
    if (g_failure.empty()) g_failure = what;
}

// Records a broken rule and carries on, so code after a check must cope with the bad value. The
// message arguments are evaluated only on failure, and text beyond the buffer is cut off. The
// do-while makes the macro a single statement, which lets it stand under an if without braces.
#define EXPECT_WORLD(cond, ...)                          \
    do {                                                 \
        if (!(cond)) {                                   \
            char buf[256];                               \
            std::snprintf(buf, sizeof buf, __VA_ARGS__); \
            Fail(std::string(buf) + " [" #cond "]");     \
        }                                                \
    } while (0)

// For actors whose position is their centre: half a cell, 16 pixels, must fit on every side. That
// allows x from 16 to 592 and y from 16 to 400.
bool InsideBoardPixels(int32_t x, int32_t y) {
    return x >= 16 && x <= 32 * kCols - 16 && y >= 16 && y <= 32 * kRows - 16;
}
bool InsideBoardCell(int32_t x, int32_t y) { return x >= 0 && x < kCols && y >= 0 && y < kRows; }

void CheckBoard() {
    const Board& b = g_board;
    if (b.width == 0 && b.height == 0) return;  // no game yet
    EXPECT_WORLD(b.width == kCols && b.height == kRows, "board is %d x %d", b.width, b.height);
    for (int x = 0; x < kBoardCols; ++x)
        for (int y = 0; y < kBoardRows; ++y) {
            const int32_t terrain = b.terrain[x][y], content = b.content[x][y], t = b.timer[x][y];
            // Anything but zero out here means that some code wrote with a cell index outside the
            // 19 x 13 board.
            if (!InsideBoardCell(x, y)) {
                EXPECT_WORLD(terrain == 0 && content == 0 && t == 0 && b.chain[x][y] == 0,
                             "spare cell (%d,%d) written: %d %d %d %d", x, y, terrain, content, t,
                             b.chain[x][y]);
                continue;
            }
            EXPECT_WORLD(terrain >= 1 && terrain <= 9, "terrain %d at (%d,%d)", terrain, x, y);
            const bool code = (content >= 0 && content <= 11) || content == ClearMark;
            EXPECT_WORLD(code, "content %d at (%d,%d)", content, x, y);
            // The clear mark is a special content code that may stand in the corner cell (0,0) and
            // nowhere else.
            EXPECT_WORLD(content != ClearMark || (x == 0 && y == 0), "clear mark at (%d,%d)", x, y);
            EXPECT_WORLD(content == 0 || terrain == Floor, "content %d on terrain %d at (%d,%d)",
                         content, terrain, x, y);
            // A cell has one timer for four different sequences. The value must be one that at
            // least one of them can pass through, which also catches a timer that has stepped over
            // its end.
            EXPECT_WORLD(t == 0 || IsReachable(kVanishTimer, t) || IsReachable(kHitTimer, t) ||
                             IsReachable(kRefillTimer, t) || IsReachable(kPopTimer, t),
                         "timer %d at (%d,%d)", t, x, y);
            EXPECT_WORLD(b.chain[x][y] >= 0, "chain %d at (%d,%d)", b.chain[x][y], x, y);
        }
}

void CheckActors() {
    // Slot 0 stays empty in all three pools. For shots the number 0 has a meaning of its own:
    // FireShot returns it when it finds no free slot.
    EXPECT_WORLD(g_enemies[0].species == 0, "enemy slot 0 used");
    EXPECT_WORLD(g_shots[0].kind == 0, "shot slot 0 used");
    EXPECT_WORLD(g_effects[0].kind == 0, "effect slot 0 used");
    // Before the first game the player's fields have not been set up, so only the pool checks
    // above apply.
    if (g_board.width == 0) return;

    const Player& p = g_player;
    EXPECT_WORLD(p.state == Normal || p.state == Stunned || p.state == Dying, "player state %d",
                 p.state);
    EXPECT_WORLD(InsideBoardPixels(p.x, p.y), "player at (%d,%d)", p.x, p.y);
    EXPECT_WORLD(p.shieldColor >= 0 && p.shieldColor <= 3, "shield colour %d", p.shieldColor);
    EXPECT_WORLD(p.facing >= 0 && p.facing <= 4, "facing %d", p.facing);
    EXPECT_WORLD(InsideBoardCell(p.tileX, p.tileY), "player cell (%d,%d)", p.tileX, p.tileY);
    EXPECT_WORLD(InsideBoardCell(p.pickX, p.pickY), "pick cell (%d,%d)", p.pickX, p.pickY);
    EXPECT_WORLD(p.state != Stunned || (p.stunTimer >= 1 && p.stunTimer <= 16), "stun timer %d",
                 p.stunTimer);
    // AnswerStun uses the cause directly as a button number, so it has to be 5, 6 or 7.
    EXPECT_WORLD(p.state != Stunned || (p.stunCause >= 5 && p.stunCause <= 7), "stun cause %d",
                 p.stunCause);

    for (int i = 1; i < kEnemySlots; ++i) {
        const Enemy& e = g_enemies[i];
        // Freed slots are skipped, since their other fields may hold leftovers from the last user.
        // The shot and effect loops do the same.
        if (e.species == 0) continue;
        EXPECT_WORLD(e.species >= 2 && e.species <= 4, "enemy %d species %d", i, e.species);
        EXPECT_WORLD(e.state >= Pending && e.state <= Waking, "enemy %d state %d", i, e.state);
        EXPECT_WORLD(e.speed == 1 || e.speed == 2, "enemy %d speed %d", i, e.speed);
        EXPECT_WORLD(e.dir >= 0 && e.dir <= 4, "enemy %d dir %d", i, e.dir);
        EXPECT_WORLD(InsideBoardPixels(e.x, e.y), "enemy %d at (%d,%d)", i, e.x, e.y);
        EXPECT_WORLD(i <= g_game.enemyCap, "enemy in slot %d above the cap %d", i, g_game.enemyCap);
        // The counter and the value are bound by these rules only during the explosion, so they
        // are not looked at in other states.
        if (e.state == Exploding) {
            EXPECT_WORLD(e.counter >= 0 && e.counter < 40, "enemy %d explosion counter %d", i,
                         e.counter);
            EXPECT_WORLD(e.value >= 10 && e.value % 10 == 0, "enemy %d value %d", i, e.value);
        }
    }
    for (int i = 1; i < kShotSlots; ++i) {
        const Shot& s = g_shots[i];
        if (s.kind == 0) continue;
        EXPECT_WORLD(s.kind >= 5 && s.kind <= 7, "shot %d kind %d", i, s.kind);
        EXPECT_WORLD(s.state >= Flying && s.state <= Launching, "shot %d state %d", i, s.state);
        // The top speed of 4 is also the margin in the position check below: a shot may overrun
        // the edge by a single step before it is stopped.
        EXPECT_WORLD(s.speed >= 1 && s.speed <= 4, "shot %d speed %d", i, s.speed);
        EXPECT_WORLD(s.dir >= 1 && s.dir <= 4, "shot %d dir %d", i, s.dir);
        EXPECT_WORLD(s.owner >= 1 && s.owner < kEnemySlots, "shot %d owner %d", i, s.owner);
        // A shot stops once its centre is in a wall or past the edge.
        EXPECT_WORLD(s.x >= -4 && s.x <= 32 * kCols + 4 && s.y >= -4 && s.y <= 32 * kRows + 4,
                     "shot %d at (%d,%d)", i, s.x, s.y);
        // The countdown of 20 begins with Launching. A shot that still waits for its turn must
        // have all of it left.
        if (s.state == Charging)
            EXPECT_WORLD(s.delay == 20, "charging shot %d delay %d", i, s.delay);
        if (s.state == Launching)
            EXPECT_WORLD(s.delay >= 1 && s.delay <= 20, "launching shot %d delay %d", i, s.delay);
        // A fizzling shot counts up from 0 and is freed after 3, so 4 must never be seen.
        if (s.state == Fizzling)
            EXPECT_WORLD(s.delay >= 0 && s.delay <= 3, "fizzling shot %d delay %d", i, s.delay);
    }
    int clearWaits = 0;
    for (int i = 1; i < kEffectSlots; ++i) {
        const Effect& e = g_effects[i];
        switch (e.kind) {
            case 0: break;
            case ScoreDigit:
                EXPECT_WORLD(e.life >= 0 && e.life < 50 && e.sprite >= 10 && e.sprite <= 19,
                             "score digit %d life %d sprite %d", i, e.life, e.sprite);
                break;
            case Label: EXPECT_WORLD(e.age >= 0 && e.age < 50, "label %d age %d", i, e.age); break;
            case Debris:
                EXPECT_WORLD(e.age >= 0 && e.age < 28, "debris %d age %d", i, e.age);
                break;
            case Item:
                EXPECT_WORLD(e.param >= ItemStar && e.param <= ItemClock, "item %d kind %d", i,
                             e.param);
                EXPECT_WORLD(e.age >= 0 && e.age <= 1200, "item %d age %d", i, e.age);
                break;
            case Carry:
                // With param 1 the positions are board cells and are checked as such, and the age
                // may start at -1. The other carry effects only have their age checked.
                if (e.param == 1) {
                    EXPECT_WORLD(e.age >= -1 && e.age < 20, "carry %d age %d", i, e.age);
                    EXPECT_WORLD(InsideBoardCell(e.x, e.y) && InsideBoardCell(e.dx, e.dy),
                                 "carry %d cells (%d,%d) (%d,%d)", i, e.x, e.y, e.dx, e.dy);
                } else {
                    EXPECT_WORLD(e.age >= 0 && e.age < 20, "trail %d age %d", i, e.age);
                }
                break;
            case ClearWait: ++clearWaits; break;
            default: EXPECT_WORLD(false, "effect %d kind %d", i, e.kind);
        }
    }
    // Two of these at once would mean that the end of the same round was noticed twice.
    EXPECT_WORLD(clearWaits <= 1, "%d round-clear waits", clearWaits);
}

void CheckCounters() {
    const int32_t scene = g_scene.scene;
    EXPECT_WORLD(
        scene == Boot || scene == Title || scene == Play || scene == Failed || scene == Clear,
        "scene %d", scene);
    // During Boot the round may not be set yet, so its range counts from the title onwards.
    if (scene != Boot)
        EXPECT_WORLD(g_game.round >= 1 && g_game.round <= 99, "round %d", g_game.round);
    // Lives and time are checked in Play only. A time-out, for one, shows in the Failed scene as a
    // time of exactly 0.
    if (scene == Play) {
        EXPECT_WORLD(g_game.lives >= 1, "lives %d in play", g_game.lives);
        EXPECT_WORLD(g_game.timeLeft >= 0, "time left %d", g_game.timeLeft);
    }
    EXPECT_WORLD(g_game.score >= 0, "score %d", g_game.score);
}

// ---------------------------------------------------------------- player

enum class Style { Mash, Swapper, Turtle, Idle };
// Same order as Style: --style turns an index of this table into a Style, and the failure report
// goes the other way. Tally::styleTicks is indexed alike.
const char* const kStyleNames[] = {"mash", "swapper", "turtle", "idle"};

struct Cell {
    int x, y;
};

// Generates the player's buttons. main calls Next() once before each GameTick; it reads the world
// and changes nothing but the driver's own fields. A change of scene goes through Enter, which
// makes the choices for that scene, and the tick functions then carry them out.
class Driver {
public:
    // rounds must not be empty, because Enter divides by its size. main guarantees this by
    // limiting N to 99, which leaves each shard at least one round.
    Driver(uint64_t seed, std::vector<int> rounds) : dice_{seed}, rounds_(std::move(rounds)) {}

    int targetRound() const { return target_; }
    Style style() const { return style_; }
    int64_t gamesStarted() const { return games_; }
    // The two kinds of swap are counted when they are planned, drops when the block is let go. A
    // plan that is given up in between leaves the sums different.
    int64_t matchingSwaps = 0, stirringSwaps = 0, drops = 0;
    // -1 draws a style for every life, otherwise it is the index of the style to use throughout.
    int forcedStyle = -1;

    // The buttons for the coming tick, from the world as it stands.
    uint16_t Next() {
        const int32_t scene = g_scene.scene;
        // lastScene_ starts at -1, so the very first tick counts as a change too. A new life
        // returns to Play from another scene and therefore gets a new style.
        if (scene != lastScene_) Enter(scene);
        lastScene_ = scene;
        switch (scene) {
            // The round can be selected in step 0 only. After Start has been taken the title gets
            // random buttons on a tenth of its ticks.
            case Title: return g_scene.step == 0 ? TitleTick() : Noise(10);
            case Play: return PlayTick();
            case Failed:
            case Clear:
                if (scene == Failed && g_scene.step == 3) {
                    // Game over: Start after a while, or the screen's own time-out.
                    if (waitOut_) return 0;
                    return g_scene.timer > gameOverPress_ ? Bit(Start) : 0;
                }
                return Noise(30);
            default: return 0;
        }
    }

private:
    void Enter(int32_t scene) {
        if (scene == Title) {
            // Each visit to the title takes the next round and begins again at the end of the
            // list, so a long enough run comes to all of them.
            target_ = rounds_[size_t(games_ % int64_t(rounds_.size()))];
            ++games_;
            // Now and then run into an end of the selector first.
            overshoot_ = dice_.Chance(10) ? (dice_.Chance(50) ? -1 : 1) : 0;
            overshootTicks_ = 0;
        } else if (scene == Play) {
            // Out of 100 lives about 35 mash, 46 swap (35 to 80), 7 stand as turtles (81 to 87)
            // and 12 are idle.
            const int r = dice_.Below(100);
            style_ = r < 35   ? Style::Mash
                     : r < 81 ? Style::Swapper
                     : r < 88 ? Style::Turtle
                              : Style::Idle;
            if (forcedStyle >= 0) style_ = Style(forcedStyle);
            plan_ = Plan{};
            burstLeft_ = 0;
        } else if (scene == Failed) {
            // Three game-over screens in ten are left to run out. For the others Start goes down
            // once the scene timer has passed a value between 51 and 250.
            waitOut_ = dice_.Chance(30);
            gameOverPress_ = 51 + dice_.Below(200);
        }
    }

    // On the given share of ticks each of the eight buttons is pressed with an even chance, so
    // opposite directions and several colours can come together.
    uint16_t Noise(int percent) {
        if (!dice_.Chance(percent)) return 0;
        return uint16_t(dice_.Next() & (kDirBits[1] | kDirBits[2] | kDirBits[3] | kDirBits[4] |
                                        Bit(ButtonA) | Bit(ButtonB) | Bit(ButtonC) | Bit(Start)));
    }

    uint16_t TitleTick() {
        const int32_t round = g_game.round;
        // Directions 1 and 3 are left and right, so the stray buttons never include up or down,
        // which steer the selector here.
        uint16_t junk =
            dice_.Chance(5) ? (kColourBits[dice_.Below(3)] | kDirBits[1 + 2 * dice_.Below(2)]) : 0;
        if (overshoot_ != 0) {
            // Holds the direction on for 40 ticks after the selector has reached 1 or 99, to show
            // that it stays there. Only ticks spent at the end are counted; after that the normal
            // steering towards target_ takes over.
            const bool atEnd = overshoot_ < 0 ? round == 1 : round == 99;
            if (atEnd && ++overshootTicks_ > 40) overshoot_ = 0;
            return uint16_t((overshoot_ < 0 ? Bit(Down) : Bit(Up)) | junk);
        }
        // The round is read afresh before every tick, so a selector that has run past the target
        // is simply steered back.
        if (round < target_) return uint16_t(Bit(Up) | junk);
        if (round > target_) return uint16_t(Bit(Down) | junk);
        // Start is read only after the title's first 50 ticks.
        return uint16_t((dice_.Chance(50) ? Bit(Start) : 0) | junk);
    }

    uint16_t PlayTick() {
        switch (style_) {
            case Style::Idle: return 0;
            case Style::Turtle: return AnswerStun(100);
            case Style::Mash: return Mash();
            case Style::Swapper: return Swapper();
        }
        return 0;
    }

    uint16_t AnswerStun(int rightPercent) {
        if (g_player.state != Stunned) return 0;
        const int cause = g_player.stunCause;  // kinds 5..7 are buttons A..C
        // A wrong answer is one of the other two colours and never the right one. For B, offset 1,
        // the sum is 2 or 3, which modulo 3 gives C or A.
        if (dice_.Chance(rightPercent)) return Bit(cause);
        return Bit(ButtonA + (cause - ButtonA + 1 + dice_.Below(2)) % 3);
    }

    uint16_t Mash() {
        // A new set of buttons is drawn when the old one has run out. A quarter of the bursts last
        // one tick with each button at 45 percent; the rest are held for 1 to 12 ticks with each
        // button at 25 percent.
        if (burstLeft_ <= 0) {
            frantic_ = dice_.Chance(25);
            burstLeft_ = frantic_ ? 1 : 1 + dice_.Below(12);
            burstMask_ = 0;
            for (int b : {Left, Up, Right, Down, ButtonA, ButtonB, ButtonC, Start})
                if (dice_.Chance(frantic_ ? 45 : 25)) burstMask_ |= Bit(b);
        }
        --burstLeft_;
        return burstMask_;
    }

    // ------------------------------------------------------- the swapper

    struct Plan {
        int phase = 0;  // 0 none, 1 to the pick cell, 2 holding, 3 to the drop cell, 4 rest
        Cell pick{}, drop{};
        std::vector<Cell> path;
        uint16_t colour = 0;
        // ticks is the age of the plan and still the number of ticks in a row without movement;
        // together they show that a plan has gone wrong. holdTicks belongs to phase 2, rest to
        // phase 4.
        int ticks = 0, still = 0, holdTicks = 0, rest = 0;
        int32_t lastX = 0, lastY = 0;
    };

    // The range test has to come first, so that IsSolidTile is never asked about a cell off the
    // board.
    static bool Walkable(int x, int y) { return InsideBoardCell(x, y) && !IsSolidTile(x, y); }

    // Cells on a shortest walk from one cell to another, the start left out.
    static std::vector<Cell> PathBetween(Cell from, Cell to) {
        // Breadth-first search. parent holds the cell each cell was reached from, packed into one
        // number, and -1 marks cells not reached yet. Cell (3,5) becomes 3 * 13 + 5 = 44, and 44 /
        // 13 and 44 % 13 give 3 and 5 back. The start is its own parent, so it is not entered
        // again.
        int parent[kCols][kRows];
        for (auto& col : parent)
            for (int& v : col) v = -1;
        std::vector<Cell> queue{from};
        parent[from.x][from.y] = from.x * kRows + from.y;
        // The queue grows inside the loop, hence an index and a copy of the cell: push_back may
        // move the storage and would leave iterators and references dangling.
        for (size_t i = 0; i < queue.size(); ++i) {
            const Cell c = queue[i];
            if (c.x == to.x && c.y == to.y) break;
            for (int d = 1; d <= 4; ++d) {
                const int nx = c.x + StepX(d), ny = c.y + StepY(d);
                if (!Walkable(nx, ny) || parent[nx][ny] >= 0) continue;
                parent[nx][ny] = c.x * kRows + c.y;
                queue.push_back({nx, ny});
            }
        }
        std::vector<Cell> path;
        // An empty path means either that there is no way or that both cells are the same. Callers
        // who care must compare the cells themselves.
        if (parent[to.x][to.y] < 0) return path;
        for (Cell c = to; c.x != from.x || c.y != from.y;) {
            path.insert(path.begin(), c);
            const int p = parent[c.x][c.y];
            c = {p / kRows, p % kRows};
        }
        return path;
    }

    // Tries the swap without touching the board: value() answers as if the contents of a and b had
    // changed places. A block matches when its number is the sum of its four neighbours, such as a
    // 5 with a 2, a 3 and two empty sides. Only the two cells and their neighbours are looked at,
    // as the sums elsewhere stay as they are.
    static int MatchesAfterSwap(Cell a, Cell b) {
        auto value = [&](int x, int y) {
            if (!InsideBoardCell(x, y)) return 0;
            const int v = x == a.x && y == a.y   ? g_board.content[b.x][b.y]
                          : x == b.x && y == b.y ? g_board.content[a.x][a.y]
                                                 : g_board.content[x][y];
            return IsNumberBlock(v) ? v : 0;
        };
        int matches = 0;
        for (Cell c : {a, b})
            for (int d = 0; d <= 4; ++d) {
                const int x = c.x + StepX(d), y = c.y + StepY(d);
                const int v = value(x, y);
                // v is 0 for a cell off the board, so the timer array is read only with valid
                // indices. Blocks with a running timer do not count.
                if (v == 0 || g_board.timer[x][y] != 0) continue;
                if (value(x - 1, y) + value(x, y - 1) + value(x + 1, y) + value(x, y + 1) == v)
                    ++matches;
            }
        return matches;
    }

    // Fills plan_ with the best swap, or with a random short one if no match is worth it. On false
    // the caller must clear plan_, which may already hold an unreachable target.
    bool MakePlan(Cell from) {
        // Every block against every other floor cell: matches count most;
        // moving a vacancy far (which refills it with a new block) and long
        // walks count against.
        std::vector<Cell> floor;
        for (int x = 0; x < kCols; ++x)
            for (int y = 0; y < kRows; ++y)
                if (g_board.terrain[x][y] == Floor) floor.push_back({x, y});
        if (floor.size() < 2) return false;
        // Starting at 0 rules out swaps with a negative score: a single match can be so far away
        // that stirring the board nearby is preferred.
        int best = 0, ties = 0, bestMatches = 0;
        Cell bestA{}, bestB{};
        for (Cell a : floor) {
            const int va = g_board.content[a.x][a.y];
            if (!IsNumberBlock(va) || g_board.timer[a.x][a.y] != 0) continue;
            for (Cell b : floor) {
                const int d = std::abs(a.x - b.x) + std::abs(a.y - b.y);
                if (d == 0 || g_board.timer[b.x][b.y] != 0) continue;
                const int m = MatchesAfterSwap(a, b);
                if (m == 0) continue;
                // One match two cells apart with a walk of five scores 40 - 2 - 5 = 33. If the
                // other cell is a vacancy, the same swap drops to 3.
                const int score = 40 * m - d -
                                  (g_board.content[b.x][b.y] == Vacancy && d >= 2 ? 30 : 0) -
                                  (std::abs(from.x - a.x) + std::abs(from.y - a.y));
                // Picks evenly among equal scores without storing them: the n-th one found
                // replaces the choice with a chance of 1 in n. A better score starts the count
                // again at 1, and this must happen before best is overwritten.
                if (score > best || (score == best && dice_.Below(++ties) == 0)) {
                    if (score > best) ties = 1;
                    best = score;
                    bestMatches = m;
                    bestA = a;
                    bestB = b;
                }
            }
        }
        ++(bestMatches > 0 ? matchingSwaps : stirringSwaps);
        if (bestMatches == 0) {
            // Nothing matches: move a cell near the player a little way
            // to stir the board.
            std::vector<Cell> near, around;
            for (Cell c : floor)
                if (std::abs(c.x - from.x) + std::abs(c.y - from.y) <= 4) near.push_back(c);
            // The player's own cell is at distance 0, so it is in near itself whenever it is
            // floor.
            bestA = near[size_t(dice_.Below(int(near.size())))];
            // Distance 0 is left out so that the two cells of the swap differ.
            for (Cell c : floor) {
                const int d = std::abs(c.x - bestA.x) + std::abs(c.y - bestA.y);
                if (d >= 1 && d <= 3) around.push_back(c);
            }
            if (around.empty()) return false;
            bestB = around[size_t(dice_.Below(int(around.size())))];
        }
        plan_ = Plan{};
        plan_.phase = 1;
        plan_.pick = bestA;
        plan_.drop = bestB;
        plan_.path = PathBetween(from, bestA);
        plan_.colour = kColourBits[dice_.Below(3)];
        // Standing on the pick cell also gives an empty path, so this case is told apart from a
        // cell that cannot be reached.
        return from.x == bestA.x && from.y == bestA.y ? true : !plan_.path.empty();
    }

    // Towards the centre of the next cell of the path; true once there.
    bool Steer(uint16_t& mask) {
        const Player& p = g_player;
        while (!plan_.path.empty()) {
            const Cell next = plan_.path.front();
            // The player's position is a centre, so the goal is the middle of the cell: cell 9
            // lies at 32 * 9 + 16 = 304.
            const int32_t cx = 32 * next.x + 16, cy = 32 * next.y + 16;
            if (p.x == cx && p.y == cy) {
                plan_.path.erase(plan_.path.begin());
                continue;
            }
            // One direction at a time, x before y. Only when both agree exactly does the cell
            // count as reached, which keeps the player in the middle of the lane at corners.
            if (p.x != cx)
                mask |= p.x < cx ? Bit(Right) : Bit(Left);
            else
                mask |= p.y < cy ? Bit(Down) : Bit(Up);
            return false;
        }
        return true;
    }

    // Runs one swap as a chain of phases: walk to the block, hold a colour button to take it, walk
    // on with the button down, let go, rest. Each tick performs one phase and returns its buttons.
    uint16_t Swapper() {
        const Player& p = g_player;
        // A stun ends the plan at once. The colour button may now only be the answer, and the
        // board can look different when the player is free again.
        if (p.state == Stunned) {
            plan_ = Plan{};
            return AnswerStun(97);
        }
        if (p.state == Dying) return 0;
        Plan& plan = plan_;
        ++plan.ticks;
        if (p.x == plan.lastX && p.y == plan.lastY)
            ++plan.still;
        else
            plan.still = 0;
        plan.lastX = p.x;
        plan.lastY = p.y;
        // Only the walking phases 1 and 3 can get stuck; in 2 and 4 the player stands still on
        // purpose. After the reset the phase is 0, so a new plan is begun in this very tick.
        if (plan.phase != 0 && plan.phase != 2 && plan.phase != 4 &&
            (plan.still > 40 || plan.ticks > 900))
            plan = Plan{};  // stuck behind something, or lost: think again

        uint16_t mask = 0;
        switch (plan.phase) {
            case 0: {
                Cell here{};
                PixelToTile(p.x, p.y, here.x, here.y);
                // Plans are made only from the exact centre of a cell. At x = 310 the remainder is
                // 22, so the player first walks back to 304. The phase stays 0 meanwhile, and the
                // one-cell path is thrown away after each tick.
                if (p.x % 32 != 16 || p.y % 32 != 16) {
                    // Back to the middle of a cell first.
                    plan.path = {here};
                    Steer(mask);
                    plan.path.clear();
                    return mask;
                }
                if (!MakePlan(here)) plan = Plan{};
                return 0;
            }
            case 1:
                // On arrival the mask is empty, so the player stops for one tick before the colour
                // button goes down.
                if (Steer(mask)) {
                    plan.phase = 2;
                    plan.holdTicks = 0;
                }
                return mask;
            case 2:
                // Held for four ticks, the cell under the player is taken.
                if (++plan.holdTicks >= 5) {
                    Cell here{};
                    PixelToTile(p.x, p.y, here.x, here.y);
                    // The way is searched only now, because the board may have changed since the
                    // plan was made. If the drop cell has become unreachable the path is empty,
                    // and the next tick lets the block go where the player stands.
                    plan.path = PathBetween(here, plan.drop);
                    plan.phase = 3;
                }
                return plan.colour;
            case 3:
                if (Steer(mask)) {
                    plan.phase = 4;
                    ++drops;
                    // Waits 22 to 41 ticks before the next plan, with an occasional step in a
                    // random direction.
                    plan.rest = 22 + dice_.Below(20);
                    return 0;  // letting go drops it
                }
                // The colour stays pressed all the way, as releasing it would drop the block
                // early.
                return uint16_t(mask | plan.colour);
            case 4:
                if (--plan.rest <= 0) plan = Plan{};
                return dice_.Chance(10) ? kDirBits[1 + dice_.Below(4)] : 0;
        }
        return 0;
    }

    Dice dice_;
    std::vector<int> rounds_;
    int64_t games_ = 0;
    int target_ = 1;
    int overshoot_ = 0, overshootTicks_ = 0;
    int32_t lastScene_ = -1;
    Style style_ = Style::Idle;
    bool waitOut_ = false;
    int gameOverPress_ = 60;
    int burstLeft_ = 0;
    bool frantic_ = false;
    uint16_t burstMask_ = 0;
    Plan plan_;
};

// ---------------------------------------------------------------- run

[[noreturn]] void Usage(const std::string& what) {
    // Also used when setting up or writing a file fails. The exit code 2 keeps these cases apart
    // from 1, which stands for a broken rule or rounds never played.
    std::fprintf(stderr, "torvalune-soak: %s\n", what.c_str());
    std::exit(2);
}

// The whole text must be a decimal number: for 12x the end pointer stops at the x. A leading minus
// is refused separately because strtoull would accept it and wrap the value round.
bool ParseNumber(const char* text, uint64_t& out) {
    if (!*text) return false;
    char* end = nullptr;
    // strtoull reports an overflow through errno but does not clear it on success, so an old value
    // would look like an error.
    errno = 0;
    out = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0' && text[0] != '-';
}

std::string FileText(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Numbers for the closing summary. They take no part in the checks, except that roundsPlayed
// decides about --require-all-rounds. That array is indexed by the round itself, so entry 0 is
// unused.
struct Tally {
    int64_t ticks = 0, games = 0, gameOvers = 0, clears = 0, timeOuts = 0, deaths = 0;
    int64_t scenes[6] = {};
    int64_t styleTicks[4] = {};
    std::array<bool, 100> roundsPlayed{};
    int maxEnemies = 0, maxShots = 0, maxEffects = 0, maxChain = 0;
    int32_t bestScore = 0;
};

}  // namespace

int main(int argc, char** argv) {
    uint64_t ticks = 2'000'000, seed = 1, shard = 0, shards = 1, drawEvery = 16;
    bool requireAll = false, quiet = false;
    int forcedStyle = -1;
    std::string record;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument and moves i past it, so that the loop does not read the
        // value as an option.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) Usage(arg + ": missing value");
            return argv[++i];
        };
        if (arg == "--ticks") {
            if (!ParseNumber(value(), ticks) || ticks == 0) Usage("--ticks: a positive number");
        } else if (arg == "--seed") {
            // The game's generator is seeded with 32 bits, hence the limit.
            if (!ParseNumber(value(), seed) || seed > UINT32_MAX)
                Usage("--seed: a number 0..4294967295");
        } else if (arg == "--shard") {
            // With 1/4 the run gets rounds 2, 6, 10 and so on up to 98. The bound of 99 ensures
            // that no shard is left without a round.
            const std::string v = value();
            const size_t slash = v.find('/');
            if (slash == std::string::npos || !ParseNumber(v.substr(0, slash).c_str(), shard) ||
                !ParseNumber(v.substr(slash + 1).c_str(), shards) || shards == 0 || shards > 99 ||
                shard >= shards)
                Usage("--shard: K/N with 0 <= K < N <= 99");
        } else if (arg == "--draw-every") {
            if (!ParseNumber(value(), drawEvery) || drawEvery == 0)
                Usage("--draw-every: a positive number");
        } else if (arg == "--require-all-rounds") {
            requireAll = true;
        } else if (arg == "--record") {
            record = value();
        } else if (arg == "--style") {
            const std::string v = value();
            for (int k = 0; k < 4; ++k)
                if (v == kStyleNames[k]) forcedStyle = k;
            if (forcedStyle < 0) Usage("--style: mash, swapper, turtle or idle");
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            Usage("unknown argument \"" + arg + "\"");
        }
    }
    // Both paths are fixed before the chdir below. Relative ones would end up in the temporary
    // directory, which is removed at the end of a completed run.
    if (!record.empty()) record = fs::absolute(record).string();
    const std::string dumpPath = fs::absolute("soak-failure.json").string();

    std::vector<int> rounds;
    for (int r = 1; r <= 99; ++r)
        if (uint64_t(r - 1) % shards == shard) rounds.push_back(r);
    // Spread the rounds over the run rather than climbing through them.
    Dice shuffle{seed * 977 + shard};
    // A Fisher-Yates shuffle: the last open place is swapped with a random one from the places up
    // to and including it. It has dice of its own, so the order depends on seed and shard alone.
    for (size_t i = rounds.size(); i > 1; --i)
        std::swap(rounds[i - 1], rounds[size_t(shuffle.Below(int(i)))]);

    // The high score lives in the working directory: a private one, with a
    // score already there for the first tick to read.
    char dir[] = "/tmp/torvalune-soak-XXXXXX";
    // mkdtemp writes the final name into dir, which is used again for the removal at the end.
    if (!mkdtemp(dir) || chdir(dir) != 0) Usage("cannot make a working directory");
    const int32_t startHigh = 500;
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the game reads it.
    std::ofstream("high_score.txt") << startHigh;

    SetSystemEcho(false);
    InitAudio();
    InitInput();
    if (!InitVideo()) Usage("the sprite sheet could not be loaded");
    // Gives each shard its own game. This is the number a replay needs, so the failure message
    // prints it beside the seed from the command line.
    const uint32_t gameSeed = uint32_t(seed + shard * 7919);
    Srand(gameSeed);
    DefineAssets();
    ClearSoundRequests();

    Driver driver(seed * 0x100000001b3ull + shard, rounds);
    driver.forcedStyle = forcedStyle;
    Tally tally;
    std::FILE* recordFile = record.empty() ? nullptr : std::fopen(record.c_str(), "w");
    if (!record.empty() && !recordFile) Usage(record + ": cannot write");
    // The run of equal ticks being collected for the recording. A count of 0 means nothing has
    // been collected, so flush writes no line for it.
    ScriptStep step{0, 0};
    // Writes one line for the run: the number of ticks and the buttons held, such as "12 Right A",
    // or just the number when none are pressed.
    auto flush = [&]() {
        if (recordFile && step.count > 0) {
            std::fprintf(recordFile, "%d", step.count);
            static const char* const names[16] = {nullptr, "Left",  "Up",    "Right", "Down",
                                                  "A",     "B",     "C",     nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, "Start"};
            for (int b = 0; b < 16; ++b)
                if (((step.mask >> b) & 1) && names[b]) std::fprintf(recordFile, " %s", names[b]);
            std::fputc('\n', recordFile);
        }
    };

    int32_t lastScore = 0, lastHigh = 0, lastScene = Boot, lastStep = 0, clearedRound = 0;
    for (uint64_t t = 1; t <= ticks; ++t) {
        const uint16_t mask = driver.Next();
        if (recordFile) {
            // Equal ticks are merged into one line. The limit keeps the count from overflowing in
            // a very long run with the same buttons.
            if (mask == step.mask && step.count < INT32_MAX) {
                ++step.count;
            } else {
                flush();
                step = ScriptStep{1, mask};
            }
        }
        // A script for this single tick. The span only points at it, so one has to stay alive
        // until GameTick has returned.
        const ScriptStep one{1, mask};
        SetInputScript(std::span<const ScriptStep>(&one, 1));
        const int32_t wasScene = g_scene.scene;
        const bool draw = t % drawEvery == 0;
        // With the flags down the drawing code skips its work while the rules run as usual. They
        // are lowered for the length of GameTick only.
        g_bBackBufferReady = g_bSheetReady = draw;
        GameTick();
        g_bBackBufferReady = g_bSheetReady = true;

        CheckBoard();
        CheckActors();
        CheckCounters();
        for (const SoundRequest& r : SoundRequests())
            EXPECT_WORLD(r.slot >= 1 && r.slot <= 16, "sound slot %d requested", r.slot);
        // Emptied after every tick, so that each request is checked once and the list does not
        // grow over the run.
        ClearSoundRequests();

        const int32_t scene = g_scene.scene;
        if (t == 1)
            EXPECT_WORLD(g_game.highScore == startHigh, "high score %d read at start",
                         g_game.highScore);
        // A game starts when the title's Start is taken: the score goes to 0.
        const bool gameStart =
            scene == Title && g_scene.step == 1 && !(lastScene == Title && lastStep == 1);
        // True only in the tick in which the title enters step 1. This is where the score may
        // fall, so the comparison with lastScore is left out on the title.
        if (gameStart) {
            EXPECT_WORLD(g_game.score == 0 && g_game.lives == 3,
                         "game starts with %d points, %d lives", g_game.score, g_game.lives);
            EXPECT_WORLD(g_game.round == driver.targetRound(), "started round %d, selected %d",
                         g_game.round, driver.targetRound());
            ++tally.games;
        } else if (scene != Title) {
            EXPECT_WORLD(g_game.score >= lastScore, "score fell from %d to %d", lastScore,
                         g_game.score);
        }
        // The first tick is exempt, as it takes the 500 from the file. After that a change must be
        // a rise to the current score, and the file must hold the new value by the end of the same
        // tick.
        if (g_game.highScore != lastHigh && t > 1) {
            EXPECT_WORLD(g_game.highScore > lastHigh && g_game.highScore == g_game.score,
                         "high score went from %d to %d with a score of %d", lastHigh,
                         g_game.highScore, g_game.score);
            EXPECT_WORLD(FileText("high_score.txt") == std::to_string(g_game.highScore),
                         "high score file holds \"%s\", not %d", FileText("high_score.txt").c_str(),
                         g_game.highScore);
            EXPECT_WORLD(access("high_score.txt.tmp", F_OK) != 0,
                         "a temporary high-score file is left");
        }
        if (scene == Play && wasScene != Play) {
            tally.roundsPlayed[size_t(g_game.round)] = true;
            // The round goes up by one after a clear and stays at 99 when the last one has been
            // cleared.
            if (wasScene == Clear)
                EXPECT_WORLD(g_game.round == std::min(clearedRound + 1, 99),
                             "round %d after clearing %d", g_game.round, clearedRound);
        }
        if (scene == Failed && wasScene == Play)
            g_game.timeLeft == 0 ? ++tally.timeOuts : ++tally.deaths;
        if (scene == Clear && wasScene == Play) {
            ++tally.clears;
            clearedRound = g_game.round;
        }
        // Counted on entering step 3 only, as the screen stays in that step for many ticks.
        if (scene == Failed && g_scene.step == 3 && lastStep != 3) ++tally.gameOvers;

        ++tally.ticks;
        // An invalid scene is counted in entry 0, so that it cannot index past the array.
        // CheckCounters has noted it already, but the run stops only further down.
        ++tally.scenes[scene >= 0 && scene <= 5 ? scene : 0];
        if (scene == Play) {
            ++tally.styleTicks[int(driver.style())];
            int enemies = 0, shots = 0, effects = 0;
            for (const Enemy& e : g_enemies) enemies += e.species != 0;
            for (const Shot& s : g_shots) shots += s.kind != 0;
            for (const Effect& e : g_effects) effects += e.kind != 0;
            tally.maxEnemies = std::max(tally.maxEnemies, enemies);
            tally.maxShots = std::max(tally.maxShots, shots);
            tally.maxEffects = std::max(tally.maxEffects, effects);
            for (int x = 0; x < kCols; ++x)
                for (int y = 0; y < kRows; ++y)
                    tally.maxChain = std::max(tally.maxChain, g_board.chain[x][y]);
        }
        tally.bestScore = std::max(tally.bestScore, g_game.score);

        // The last run of buttons is written first, so that the recording includes the tick that
        // failed.
        if (!g_failure.empty()) {
            flush();
            if (recordFile) std::fclose(recordFile);
            std::fprintf(stderr, "torvalune-soak: tick %llu: %s\n",
                         static_cast<unsigned long long>(t), g_failure.c_str());
            std::fprintf(stderr,
                         "torvalune-soak: scene %d step %d, round %d, style %s; again with: "
                         "torvalune-soak --seed %llu --shard %llu/%llu --ticks %llu --record FILE\n"
                         "  (then torvalune-replay --seed %u --input FILE)\n",
                         scene, g_scene.step, g_game.round, kStyleNames[int(driver.style())],
                         static_cast<unsigned long long>(seed),
                         static_cast<unsigned long long>(shard),
                         static_cast<unsigned long long>(shards),
                         static_cast<unsigned long long>(t), gameSeed);
            // Uses the absolute path made earlier, as the current directory is the temporary one
            // by now.
            if (std::FILE* dump = std::fopen(dumpPath.c_str(), "w")) {
                WriteDumpLine(dump, int64_t(t));
                std::fclose(dump);
                std::fprintf(stderr, "torvalune-soak: the world after that tick is in %s\n",
                             dumpPath.c_str());
            }
            return 1;
        }
        if (!quiet && t % 1'000'000 == 0)
            std::fprintf(stderr, "torvalune-soak: %llu ticks, %lld games\n",
                         static_cast<unsigned long long>(t), static_cast<long long>(tally.games));
        // Kept for the next tick, whose checks compare against them to find changes of score, high
        // score, scene and step.
        lastScore = g_game.score;
        lastHigh = g_game.highScore;
        lastScene = scene;
        lastStep = g_scene.step;
    }
    flush();
    // Buffered output may reach the disk only at this point, so a full disk can show up as a
    // failing fclose.
    if (recordFile && std::fclose(recordFile) != 0) Usage(record + ": writing failed");

    ReleaseVideo();
    ReleaseInput();
    ReleaseAudio();
    std::error_code ec;
    // Leaves the directory before deleting it. The error code version of remove_all does not
    // throw, so failing to tidy up does not spoil a finished run.
    chdir("/");
    fs::remove_all(dir, ec);

    int played = 0;
    std::string missing;
    // Looks only at the rounds of this shard, so --require-all-rounds can be given to each of the
    // N processes.
    for (int r : rounds) {
        if (tally.roundsPlayed[size_t(r)])
            ++played;
        else
            missing += " " + std::to_string(r);
    }
    std::printf(
        "soak %llu/%llu seed %llu: %lld ticks (title %lld, play %lld, failed %lld, clear %lld), "
        "%lld games, %d/%zu rounds played, %lld rounds cleared, %lld deaths, %lld time-outs, "
        "%lld game overs; play ticks mash %lld, swapper %lld, turtle %lld, idle %lld; "
        "%lld swaps made (%lld planned to match, %lld to stir); "
        "at most %d enemies, %d shots, %d effects; deepest chain %d; best score %d\n",
        static_cast<unsigned long long>(shard), static_cast<unsigned long long>(shards),
        static_cast<unsigned long long>(seed), static_cast<long long>(tally.ticks),
        static_cast<long long>(tally.scenes[Title]), static_cast<long long>(tally.scenes[Play]),
        static_cast<long long>(tally.scenes[Failed]), static_cast<long long>(tally.scenes[Clear]),
        static_cast<long long>(tally.games), played, rounds.size(),
        static_cast<long long>(tally.clears), static_cast<long long>(tally.deaths),
        static_cast<long long>(tally.timeOuts), static_cast<long long>(tally.gameOvers),
        static_cast<long long>(tally.styleTicks[0]), static_cast<long long>(tally.styleTicks[1]),
        static_cast<long long>(tally.styleTicks[2]), static_cast<long long>(tally.styleTicks[3]),
        static_cast<long long>(driver.drops), static_cast<long long>(driver.matchingSwaps),
        static_cast<long long>(driver.stirringSwaps), tally.maxEnemies, tally.maxShots,
        tally.maxEffects, tally.maxChain, tally.bestScore);
    if (requireAll && played < int(rounds.size())) {
        std::fprintf(stderr, "torvalune-soak: rounds never played:%s (more --ticks?)\n",
                     missing.c_str());
        return 1;
    }
    return 0;
}
