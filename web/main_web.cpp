// Process entry of the browser page: the desktop's start-up order, then a
// frame loop that the browser's animation frames drive, since a page may
// not block. The page's address may ask for a test run:
//   ?seed=N         seed N instead of the clock
//   &script=URL     buttons from that script (the replay tool's format);
//                   the ticks wait for the first key press, which also
//                   lets the page's sound start
//   &frames=LIST    after these ticks keep the canvas's pixels ("1,5,9")
//   &stop=N         run no tick after tick N
//   &turbo=N        N ticks an animation frame, unpaced
// page.js reads the address and fetches the script before the program runs.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/playback.h"
#include "platform/system.h"
#include "web/pace.h"
#include "web/web.h"
#include "world/random.h"

int64_t g_webTick = 0;

// Imported from JavaScript; they stay outside any namespace.
EM_JS(double, WebOption, (const char* name), { return Module.tv.option(UTF8ToString(name)); });
EM_JS(char*, WebScriptText, (),
      { return Module.tv.scriptText ? allocateUTF8(Module.tv.scriptText) : 0; });
EM_JS(int, WebWantsFrame, (double tick), { return Module.tv.wantsFrame(tick) ? 1 : 0; });
EM_JS(void, WebKeepFrame, (double tick), { Module.tv.keepFrame(tick); });
EM_JS(int, WebPageActive, (), { return Module.tv.pageActive() ? 1 : 0; });
EM_JS(int, WebHeld, (), { return Module.tv.held() ? 1 : 0; });
EM_JS(void, WebFrameDone, (double tick), { Module.tv.frameDone(tick); });

namespace {

struct TestRun {
    bool scripted = false;
    int64_t stopAfter = -1;
    int32_t turbo = 0;
};

TestRun g_test;
std::vector<ScriptStep> g_scriptSteps;
TickPace g_pace{};
double g_lastFrameMs = -1;
bool g_active = true;

void FollowActivation() {
    const bool active = WebPageActive() != 0;
    if (active == g_active) return;
    g_active = active;
    if (active)
        UnmuteAudio();
    else
        MuteAudio();
}

// Ticks whose time has come, then the picture; like the desktop's loop, no
// tick runs while the page is inactive or a modal box is open.
EM_BOOL Frame(double nowMs, void*) {
    const double elapsed = g_lastFrameMs < 0 ? 0 : nowMs - g_lastFrameMs;
    g_lastFrameMs = nowMs;
    FollowActivation();
    if (!g_active || WebHeld()) {
        if (WebHeld()) ForgetKeys();
        PaceReset(g_pace);
    } else {
        PaceFrame(g_pace, elapsed);
        int32_t unpaced = g_test.turbo;
        while (unpaced > 0 || (g_test.turbo == 0 && PaceTickDue(g_pace))) {
            if (g_test.stopAfter >= 0 && g_webTick >= g_test.stopAfter) break;
            ++g_webTick;
            GameTick();
            PaceTickRan(g_pace, TakeSleptMs());
            --unpaced;
            if (WebWantsFrame(static_cast<double>(g_webTick))) {
                PaintCanvas();
                WebKeepFrame(static_cast<double>(g_webTick));
                break;
            }
        }
    }
    PaintCanvas();
    WebFrameDone(static_cast<double>(g_webTick));
    return EM_TRUE;
}

void ReadTestRun() {
    if (char* text = WebScriptText()) {
        std::string error;
        if (ParseButtonScript(text, g_scriptSteps, error)) {
            UseInputScript(g_scriptSteps);
            g_test.scripted = true;
        } else {
            DebugOutput(("torvalune: the button script: " + error).c_str());
        }
        std::free(text);
    }
    g_test.stopAfter = static_cast<int64_t>(WebOption("stop"));
    const double turbo = WebOption("turbo");
    g_test.turbo = turbo > 0 ? static_cast<int32_t>(turbo) : 0;
}

}  // namespace

// The page's activation changed: mute or unmute at once, since a page in
// the background gets no animation frames to notice it by.
extern "C" EMSCRIPTEN_KEEPALIVE void WebActivationChanged() { FollowActivation(); }

int main() {
    ReadTestRun();
    if (!InitAudio()) return 0;
    InitInput();
    if (!InitVideo()) return 0;
    const double seed = WebOption("seed");
    Srand(seed >= 0 ? static_cast<uint32_t>(seed) : static_cast<uint32_t>(std::time(nullptr)));
    DefineAssets();
    emscripten_request_animation_frame_loop(Frame, nullptr);
    return 0;
}
