/*
 * Keeps the buttons of a run as counted steps in the one global recorder, tells from the scene
 * where a game starts and ends, and turns a finished game into text and back. RecorderBegin must
 * come before the first RecorderTick. A game's end is frozen into the recorder's last game, while
 * the seed, the starting high score and the steps stay in the recorder, so WriteRecording needs
 * both. ParseRecording goes over the text twice: once as a button script, which skips comments,
 * then line by line for the values kept in those comments.
 */
#include "game/recording.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "world/state_hash.h"
#include "world/world.h"

namespace {

// --- Reading ---------------------------------------------------------------

bool ParseInteger(std::string_view text, int64_t low, int64_t high, int64_t& out) {
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        i = 1;
    }
    // Refuses an empty text and a lone minus sign.
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        // Testing after each digit keeps v at 2^40 or less before the next multiplication by ten,
        // so a long row of digits cannot overflow. 2^40 itself still passes, which the tick counts
        // need as their upper limit.
        if (v > (int64_t{1} << 40)) return false;
    }
    if (negative) v = -v;
    if (v < low || v > high) return false;
    out = v;
    return true;
}

// Takes exactly the form WriteRecording prints with %08x: eight digits, lower case, leading zeros
// kept. Eight digits of four bits fill the 32 bits, so the shift loses nothing.
bool ParseHash(std::string_view text, uint32_t& out) {
    if (text.size() != 8) return false;
    uint32_t v = 0;
    for (char c : text) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The carriage return is dropped at the end only, so a file with CRLF line ends reads the
    // same.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The values index both kFields and the seen flags of ParseRecording, so the order here and in
// kFields must stay the same.
enum Field { Seed, HighScore, GameStart, Score, Ticks, Hash, FieldCount };
struct FieldName {
    std::string_view name;
    // False for a line that must stand before the first buttons, true for one that must stand
    // after the last.
    bool footer;
};
constexpr FieldName kFields[FieldCount] = {{"seed", false},       {"high-score", false},
                                           {"game-start", false}, {"score", true},
                                           {"ticks", true},       {"hash", true}};

// --- Recording -------------------------------------------------------------

constexpr int kStepCapacity = 1 << 20;

struct Recorder {
    ScriptStep steps[kStepCapacity];
    int32_t stepCount;
    // The sum of the counts in steps; ticks are numbered from 1.
    int64_t ticks;
    uint32_t seed;
    int32_t highScoreAtStart;
    int64_t gameStart;
    bool gameUnderWay;
    int32_t highScoreAtGameStart;
    int32_t lastScene;
    // Once set it stays set until RecorderBegin.
    bool full;
    RecordedGame last;
};
Recorder g_recorder;

// Takes the score and the hash from the live world, so it must run before anything changes the
// world after the game's last tick.
void EndGame() {
    Recorder& r = g_recorder;
    r.last = {r.gameStart, r.ticks, g_game.score, WorldHash(),
              g_game.highScore > r.highScoreAtGameStart};
    r.gameUnderWay = false;
}

// --- Writing ---------------------------------------------------------------

struct Writer {
    RecordingSink sink;
    void* context;
    char buffer[4096];
    size_t used;
    bool ok;

    void Flush() {
        // After a failed write ok stays false: the sink is not called again and later text is
        // dropped.
        if (ok && used > 0) ok = sink(context, buffer, used);
        used = 0;
    }
    void Put(const char* text, size_t n) {
        // Flushing makes room but does not split the text, so one piece must fit in the buffer,
        // 4096 bytes.
        if (used + n > sizeof buffer) Flush();
        std::memcpy(buffer + used, text, n);
        used += n;
    }
    void Line(const char* format, auto... values) {
        char line[160];
        const int n = std::snprintf(line, sizeof line, format, values...);
        // snprintf returns the length the whole text would have had, so a longer one is held to
        // the 159 characters that are in line.
        if (n > 0)
            Put(line, n < static_cast<int>(sizeof line) ? static_cast<size_t>(n) : sizeof line - 1);
    }
};

}  // namespace

bool LooksLikeRecording(std::string_view text) {
    // The size less one leaves out the ending zero. A text shorter than the magic gives a shorter
    // piece and so compares unequal.
    return text.substr(0, sizeof kRecordingMagic - 1) == kRecordingMagic;
}

bool ParseRecording(std::string_view text, RecordingInfo& info, std::vector<ScriptStep>& steps,
                    std::string& error) {
    if (!LooksLikeRecording(text)) {
        error = "line 1: not a recording (it begins \"# torvalune recording 1\")";
        return false;
    }
    // The button lines are a button script; comments are invisible to it.
    if (!ParseButtonScript(text, steps, error)) return false;
    info = {};
    // The game-start line is the only one that may be missing; the game then counts from the run's
    // first tick.
    info.gameStart = 1;
    bool seen[FieldCount] = {};
    int lineNo = 0;
    bool buttonsSeen = false, footerSeen = false;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (!text.empty()) {
        ++lineNo;
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // The last line may lack its newline: the rest is then taken whole and text becomes empty,
        // which ends the loop.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (lineNo == 1) {
            int64_t version = 0;
            if (!LooksLikeRecording(line) ||
                !ParseInteger(Trim(line.substr(sizeof kRecordingMagic - 1)), 1, INT32_MAX, version))
                return fail("not a recording (it begins \"# torvalune recording 1\")");
            if (version != kRecordingVersion)
                return fail("recording version " + std::to_string(version) +
                            " is not one this program reads (it reads version " +
                            std::to_string(kRecordingVersion) + ")");
            continue;
        }
        const size_t hash = line.find('#');
        // What stands before the # counts as buttons, and is looked at before the comment. A seed
        // line sharing its line with buttons is therefore refused as coming after them.
        if (!Trim(line.substr(0, hash == std::string_view::npos ? line.size() : hash)).empty()) {
            if (footerSeen) return fail("buttons after the game's end");
            buttonsSeen = true;
        }
        if (hash == std::string_view::npos) continue;
        const std::string_view comment = Trim(line.substr(hash + 1));
        const size_t colon = comment.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = Trim(comment.substr(0, colon));
        const std::string_view value = Trim(comment.substr(colon + 1));
        int field = -1;
        for (int f = 0; f < FieldCount; ++f)
            if (kFields[f].name == key) field = f;
        if (field < 0) continue;  // unknown lines are for people, or later versions
        const std::string name(key);
        if (seen[field]) return fail("a second \"" + name + "\" line");
        if (!kFields[field].footer && buttonsSeen)
            return fail("\"" + name + "\" after the buttons");
        seen[field] = true;
        footerSeen |= kFields[field].footer;
        int64_t v = 0;
        const std::string shown = "\"" + std::string(value) + "\"";
        switch (field) {
            case Seed:
                if (!ParseInteger(value, 0, UINT32_MAX, v))
                    return fail("seed " + shown + " is not a number 0..4294967295");
                info.seed = static_cast<uint32_t>(v);
                break;
            case HighScore:
            case Score:
                // The range is checked in 64 bits first, so the cast below cannot change the
                // value.
                if (!ParseInteger(value, INT32_MIN, INT32_MAX, v))
                    return fail(name + " " + shown + " is not a 32-bit integer");
                (field == Score ? info.score : info.highScore) = static_cast<int32_t>(v);
                break;
            case GameStart:
            case Ticks:
                if (!ParseInteger(value, 1, int64_t{1} << 40, v))
                    return fail(name + " " + shown + " is not a positive tick count");
                (field == Ticks ? info.ticks : info.gameStart) = v;
                break;
            case Hash:
                if (!ParseHash(value, info.hash))
                    return fail("hash " + shown + " is not 8 lower-case hex digits");
                break;
            default: break;
        }
    }
    // Runs after the last line, so the message carries no line number.
    for (int f = 0; f < FieldCount; ++f)
        if (!seen[f] && f != GameStart)
            return fail("the file ends without its \"# " + std::string(kFields[f].name) +
                        ":\" line");
    if (info.gameStart > info.ticks) return fail("the game starts after the recording's end");
    return true;
}

bool RecordingMatches(const RecordingInfo& info, int64_t ticks, int32_t score, uint32_t hash,
                      char* why, size_t size) {
    // On a match why is left untouched, so the caller may read it only after false.
    if (ticks != info.ticks)
        std::snprintf(why, size, "the ticks differ (recorded %lld)",
                      static_cast<long long>(info.ticks));
    else if (score != info.score)
        std::snprintf(why, size, "the score differs (recorded %d)", info.score);
    else if (hash != info.hash)
        std::snprintf(why, size, "the hash differs (recorded %08x)", info.hash);
    else
        return true;
    return false;
}

void RecorderBegin(uint32_t seed) {
    Recorder& r = g_recorder;
    // The old steps stay in memory; a count of zero is enough to make them unreachable.
    r.stepCount = 0;
    r.ticks = 0;
    r.seed = seed;
    r.highScoreAtStart = 0;
    r.gameStart = 1;
    r.gameUnderWay = false;
    r.highScoreAtGameStart = 0;
    r.lastScene = g_scene.scene;
    r.full = false;
    r.last = {};
}

bool RecorderTick() {
    Recorder& r = g_recorder;
    if (r.full) return false;
    const uint16_t mask = ButtonMask();
    // Equal buttons on successive ticks only raise the count: three ticks of one mask become a
    // single step of count 3. A count at INT32_MAX opens a new step instead of overflowing.
    if (r.stepCount > 0 && r.steps[r.stepCount - 1].mask == mask &&
        r.steps[r.stepCount - 1].count < INT32_MAX) {
        ++r.steps[r.stepCount - 1].count;
    } else if (r.stepCount < kStepCapacity) {
        r.steps[r.stepCount++] = {1, mask};
    } else {
        r.full = true;
        // With a tick lost the game cannot be replayed, so RecorderEndRun must not keep it. A game
        // that ended earlier stays in last.
        r.gameUnderWay = false;
        return false;
    }
    ++r.ticks;
    // The high score is read after the first tick because the boot scene loads it during that
    // tick.
    if (r.ticks == 1) r.highScoreAtStart = g_game.highScore;

    const int32_t scene = g_scene.scene;
    bool ended = false;
    if (scene == Title && r.lastScene != Title) {
        // Back at the title (or there for the first time): a game ended
        // here if one was played, and the next one's title begins.
        if (r.gameUnderWay) {
            // The tick that went back to the title is already counted and belongs to the ended
            // game. If that is tick 900, the game has 900 ticks and the next one starts at 901.
            EndGame();
            ended = true;
        }
        r.gameStart = r.ticks + 1;
    } else if (!r.gameUnderWay && scene != Boot && (scene != Title || g_scene.step != 0)) {
        // Start was taken: the title's reveal, then play.
        r.gameUnderWay = true;
        // Taken before a game over can raise it, so that EndGame can tell whether this game did.
        r.highScoreAtGameStart = g_game.highScore;
    }
    r.lastScene = scene;
    return ended;
}

// EndGame clears gameUnderWay, so a second call returns false and leaves the kept game as it was.
bool RecorderEndRun() {
    if (!g_recorder.gameUnderWay || g_recorder.full) return false;
    EndGame();
    return true;
}

// Refers to the recorder's own record: the next game's end or a RecorderBegin changes it under the
// caller.
const RecordedGame& LastRecordedGame() { return g_recorder.last; }
bool RecorderFull() { return g_recorder.full; }

bool WriteRecording(const RecordedGame& game, const char* date, const char* program,
                    RecordingSink sink, void* context) {
    // Static, so the buffer is off the stack, but two recordings cannot be written at once. The
    // fields are set anew on each call.
    static Writer w;
    w.sink = sink;
    w.context = context;
    w.used = 0;
    w.ok = true;
    const Recorder& r = g_recorder;
    w.Line("%s%d\n", kRecordingMagic, kRecordingVersion);
    // These two values come from the recorder, not from game, so the recording must be written
    // before the next RecorderBegin.
    w.Line("# seed: %u\n", r.seed);
    w.Line("# high-score: %d\n", r.highScoreAtStart);
    w.Line("# game-start: %lld\n", static_cast<long long>(game.start));
    // ParseRecording has no field for this line or the next and passes over both.
    w.Line("# recorded: %s\n", date);
    w.Line("# program: %s\n", program);
    // The buffer may have run on past the game's end: only its ticks.
    int64_t left = game.ticks;
    for (int32_t i = 0; i < r.stepCount && left > 0; ++i) {
        ScriptStep step = r.steps[i];
        // Cuts the step in which the game ended. With counts 300, 500, 400 and a game of 900
        // ticks, the steps written are 300, 500 and 100. step is a copy, so the recorder keeps the
        // full count.
        if (step.count > left) step.count = static_cast<int32_t>(left);
        left -= step.count;
        char line[kScriptLineMax];
        w.Put(line, static_cast<size_t>(FormatScriptLine(step, line)));
    }
    w.Line("# score: %d\n", game.score);
    w.Line("# ticks: %lld\n", static_cast<long long>(game.ticks));
    w.Line("# hash: %08x\n", game.hash);
    // Sends what is still in the buffer; only after this does ok speak for the whole recording.
    w.Flush();
    return w.ok;
}
