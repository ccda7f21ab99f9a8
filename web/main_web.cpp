// Process entry of the browser page: the desktop's start-up order, then a
// frame loop that the browser's animation frames drive, since a page may
// not block. The page's address may ask for a test run:
//   ?seed=N         seed N instead of the clock
//   &script=URL     buttons from that script (the replay tool's format);
//                   the ticks wait for the first key press, which also
//                   lets the page's sound start
//   &frames=LIST    after these ticks keep the canvas's pixels ("1,5,9")
//   &stop=N         run no tick after tick N (page.js may move it on)
//   &turbo=N        N ticks an animation frame, unpaced
//   ?watch=URL      plays that recording instead of the player's buttons
// page.js reads the address and fetches the script or the recording before
// the program runs. Every game played is recorded and handed to page.js.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/recording.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/playback.h"
#include "platform/system.h"
#include "web/pace.h"
#include "web/web.h"
#include "world/random.h"
#include "world/state_hash.h"
#include "world/world.h"

int64_t g_webTick = 0;

// Imported from JavaScript; they stay outside any namespace.
EM_JS(double, WebOption, (const char* name), { return Module.tv.option(UTF8ToString(name)); });
EM_JS(char*, WebScriptText, (),
      { return Module.tv.scriptText ? allocateUTF8(Module.tv.scriptText) : 0; });
EM_JS(int, WebWantsFrame, (double tick), { return Module.tv.wantsFrame(tick) ? 1 : 0; });
EM_JS(void, WebKeepFrame, (double tick), { Module.tv.keepFrame(tick); });
EM_JS(int, WebPageActive, (), { return Module.tv.pageActive() ? 1 : 0; });
EM_JS(int, WebHeld, (), { return Module.tv.held() ? 1 : 0; });
EM_JS(void, WebFrameDone, (double tick, double tickMs), { Module.tv.frameDone(tick, tickMs); });
EM_JS(void, WebTickButtons, (int mask), { Module.tv.buttons = mask; });
EM_JS(char*, WebWatchText, (),
      { return typeof Module.tv.watchText == "string" ? allocateUTF8(Module.tv.watchText) : 0; });
EM_JS(void, WebWatchStarted, (), { Module.tv.watchStarted(); });
EM_JS(void, WebWatchEnded, (double tick, const char* why),
      { Module.tv.watchEnded(tick, UTF8ToString(why)); });
EM_JS(void, WebWatchRefused, (const char* why), { Module.tv.watchRefused(UTF8ToString(why)); });
EM_JS(void, WebUtcDate, (char* out, int size),
      { stringToUTF8(new Date().toISOString().slice(0, 19) + "Z", out, size); });
EM_JS(void, WebRecordingBegin, (), { Module.tv.recordings.begin(); });
EM_JS(void, WebRecordingPut, (const char* data, size_t size),
      { Module.tv.recordings.put(UTF8ToString(data, size)); });
EM_JS(void, WebRecordingEnd, (int score, int best, double ticks),
      { Module.tv.recordings.end(score, !!best, ticks); });

namespace {

struct TestRun {
    bool scripted = false;
    int64_t stopAfter = -1;
    int32_t turbo = 0;
};

constexpr char kProgram[] = "torvalune 2.0 (web page)";

TestRun g_test;
std::vector<ScriptStep> g_scriptSteps;

// Every game is recorded; a watched recording plays instead.
bool g_recording = false;
bool g_watching = false;
bool g_watchBegun = false;
bool g_watchDone = false;
RecordingInfo g_watchInfo;
int64_t g_watchEnd = 0;
TickPace g_pace{};
double g_lastFrameMs = -1;
bool g_active = true;
// The time spent in the game's ticks, for the benchmark (bench/web_bench.js).
double g_tickMs = 0;

void FollowActivation() {
    const bool active = WebPageActive() != 0;
    if (active == g_active) return;
    g_active = active;
    if (active) {
        // Taps made while paused are not carried into play.
        DropTaps();
        UnmuteAudio();
    } else {
        MuteAudio();
    }
}

bool SinkToPage(void*, const char* data, size_t size) {
    WebRecordingPut(data, size);
    return true;
}

void KeepGame(const RecordedGame& game) {
    char date[32];
    WebUtcDate(date, sizeof date);
    WebRecordingBegin();
    WriteRecording(game, date, kProgram, SinkToPage, nullptr);
    WebRecordingEnd(game.score, game.newHighScore ? 1 : 0, static_cast<double>(game.ticks));
}

void FinishWatching() {
    g_watchDone = true;
    char why[80] = "";
    RecordingMatches(g_watchInfo, g_webTick, g_game.score, WorldHash(), why, sizeof why);
    WebWatchEnded(static_cast<double>(g_webTick), why);
}

// One tick of the game, recorded or watched.
void Tick() {
    ++g_webTick;
    const double began = emscripten_get_now();
    GameTick();
    g_tickMs += emscripten_get_now() - began;
    WebTickButtons(ButtonMask());
    if (g_recording && RecorderTick()) KeepGame(LastRecordedGame());
    if (g_watching && g_webTick == g_watchEnd) FinishWatching();
}

// The run's games before the watched one, unseen and unheard, once the
// player has started the page (so that the watched game's sound plays).
void RunUpToWatchedGame() {
    g_watchBegun = true;
    MuteAudio();
    while (g_webTick < g_watchInfo.gameStart - 1 && g_webTick < g_watchEnd) Tick();
    if (g_active) UnmuteAudio();
    WebWatchStarted();
}

bool TickAllowed() {
    if (g_test.stopAfter >= 0 && g_webTick >= g_test.stopAfter) return false;
    return !g_watchDone;
}

bool g_looping = false;

// Ticks whose time has come, then the picture; like the desktop's loop, no
// tick runs while the page is inactive or a modal box is open. Then the
// loop stops until the page wakes it (WebWake), so that a paused page costs
// the browser no frames.
EM_BOOL Frame(double nowMs, void*) {
    const double elapsed = g_lastFrameMs < 0 ? 0 : nowMs - g_lastFrameMs;
    g_lastFrameMs = nowMs;
    FollowActivation();
    g_test.stopAfter = static_cast<int64_t>(WebOption("stop"));
    const bool standing = !g_active || WebHeld();
    if (standing) {
        if (WebHeld()) ForgetKeys();
        PaceReset(g_pace);
    } else {
        if (g_watching && !g_watchBegun) RunUpToWatchedGame();
        PaceFrame(g_pace, elapsed);
        int32_t unpaced = g_test.turbo;
        while (unpaced > 0 || (g_test.turbo == 0 && PaceTickDue(g_pace))) {
            if (!TickAllowed()) break;
            Tick();
            PaceTickRan(g_pace, TakeSleptMs());
            --unpaced;
            if (WebWantsFrame(static_cast<double>(g_webTick))) {
                PaintCanvasWhole();
                WebKeepFrame(static_cast<double>(g_webTick));
                break;
            }
        }
    }
    PaintCanvas();
    WebFrameDone(static_cast<double>(g_webTick), g_tickMs);
    if (standing) g_looping = false;
    return standing ? EM_FALSE : EM_TRUE;
}

void StartLoop() {
    if (g_looping) return;
    g_looping = true;
    g_lastFrameMs = -1;
    emscripten_request_animation_frame_loop(Frame, nullptr);
}

// A recording to watch: its seed, high score and buttons.
bool ReadWatchedRecording() {
    char* text = WebWatchText();
    if (!text) return false;
    std::string error;
    g_watching = ParseRecording(text, g_watchInfo, g_scriptSteps, error);
    std::free(text);
    if (!g_watching) {
        WebWatchRefused(error.c_str());
        return false;
    }
    UseInputScript(g_scriptSteps);
    UseRecordedHighScore(true, g_watchInfo.highScore);
    g_watchEnd = ScriptLength(g_scriptSteps);
    return true;
}

void ReadTestRun() {
    if (ReadWatchedRecording()) {
        g_test.scripted = true;
    } else if (char* text = WebScriptText()) {
        std::string error;
        if (ParseButtonScript(text, g_scriptSteps, error)) {
            UseInputScript(g_scriptSteps);
            g_test.scripted = true;
        } else {
            DebugOutput(("torvalune: the button script: " + error).c_str());
        }
        std::free(text);
    }
    const double turbo = WebOption("turbo");
    g_test.turbo = turbo > 0 ? static_cast<int32_t>(turbo) : 0;
}

}  // namespace

// The page's activation changed: mute or unmute at once, since a page in
// the background gets no animation frames to notice it by.
extern "C" EMSCRIPTEN_KEEPALIVE void WebActivationChanged() {
    FollowActivation();
    StartLoop();
}

// The page started, went on or closed a message box: the loop runs again.
extern "C" EMSCRIPTEN_KEEPALIVE void WebWake() { StartLoop(); }

// The page is going away (closed, reloaded, left): a game under way is kept
// as it stands, as the desktop keeps one when its window closes.
extern "C" EMSCRIPTEN_KEEPALIVE void WebPageHidden() {
    if (g_recording && RecorderEndRun()) KeepGame(LastRecordedGame());
    g_recording = false;
}

int main() {
    ReadTestRun();
    if (!InitAudio()) return 0;
    InitInput();
    if (!InitVideo()) return 0;
    const double given = WebOption("seed");
    const uint32_t seed = g_watching   ? g_watchInfo.seed
                          : given >= 0 ? static_cast<uint32_t>(given)
                                       : static_cast<uint32_t>(std::time(nullptr));
    Srand(seed);
    DefineAssets();
    g_recording = !g_watching;
    if (g_recording) RecorderBegin(seed);
    StartLoop();
    return 0;
}
