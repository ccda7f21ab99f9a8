// Input in the page: keys by their physical position (KeyboardEvent.code),
// one pad through the Gamepad API, the touch controls page.js draws, or a
// button script in test mode.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "input/buttons.h"
#include "platform/input.h"
#include "web/web.h"

namespace {

constexpr int kKeys = static_cast<int>(Key::Count);

bool g_held[kKeys];
// A key pressed and let go between two ticks still counts for one.
bool g_tapped[kKeys];
// The touch controls, by button flag, under the same rule.
bool g_touchHeld[kButtonCount];
bool g_touchTapped[kButtonCount];
bool g_useScript = false;
ScriptCursor g_script;

struct CodeKey {
    const char* code;
    Key key;
};
constexpr CodeKey kCodes[] = {
    {"Space", Key::Space},    {"Enter", Key::Enter},    {"NumpadEnter", Key::Enter},
    {"ArrowUp", Key::Up},     {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right},
    {"ArrowDown", Key::Down}, {"KeyZ", Key::Z},         {"KeyX", Key::X},
    {"KeyC", Key::C},
};

int KeyIndex(const char* code) {
    for (const CodeKey& c : kCodes)
        if (std::strcmp(c.code, code) == 0) return static_cast<int>(c.key);
    return -1;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    const int k = KeyIndex(e->code);
    if (k < 0) return EM_FALSE;  // the browser's own keys keep working
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        // A held key's repeats are no new presses: counted as taps, the last
        // one would hold the button a tick past the release.
        if (!g_held[k] && !e->repeat) g_tapped[k] = true;
        g_held[k] = true;
    } else {
        g_held[k] = false;
    }
    return EM_TRUE;  // no scrolling by arrows or Space
}

// The standard pad layout's buttons in the order of the controller reading
// (the desktop's: A, B, X, Y, Back, Guide, Start, shoulders, sticks).
constexpr int kReadingOrder[] = {0, 1, 2, 3, 8, 16, 9, 4, 5, 10, 11};
constexpr int kPadUp = 12, kPadDown = 13, kPadLeft = 14, kPadRight = 15;

int32_t ScaleAxis(double v) {
    if (v < -1) v = -1;
    if (v > 1) v = 1;
    return static_cast<int32_t>(v * 1000);
}

void ReadPad(const EmscriptenGamepadEvent& pad, ControllerReading& r) {
    if (pad.numAxes > 0) r.x = ScaleAxis(pad.axis[0]);
    if (pad.numAxes > 1) r.y = ScaleAxis(pad.axis[1]);
    auto down = [&pad](int b) { return b < pad.numButtons && pad.digitalButton[b]; };
    if (std::strcmp(pad.mapping, "standard") == 0) {
        int i = 0;
        for (int b : kReadingOrder) r.buttons[i++] = down(b);
        if (down(kPadLeft)) r.x = -1000;
        if (down(kPadRight)) r.x = 1000;
        if (down(kPadUp)) r.y = -1000;
        if (down(kPadDown)) r.y = 1000;
        return;
    }
    // A pad the browser knows no layout of: its raw buttons.
    const int n = pad.numButtons < 32 ? pad.numButtons : 32;
    for (int b = 0; b < n; ++b) r.buttons[b] = down(b);
}

// The first pad connected now: browsers show a pad only once it is used.
void ApplyPads() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i) {
        EmscriptenGamepadEvent pad;
        if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected)
            continue;
        ControllerReading reading{};
        ReadPad(pad, reading);
        ApplyController(reading);
        return;
    }
}

}  // namespace

// A touch control went down or up (page.js, Module._WebTouchButton).
extern "C" EMSCRIPTEN_KEEPALIVE void WebTouchButton(int button, int down) {
    if (button < 0 || button >= kButtonCount) return;
    if (down && !g_touchHeld[button]) g_touchTapped[button] = true;
    g_touchHeld[button] = down != 0;
}

void UseInputScript(std::span<const ScriptStep> steps) {
    g_script = ScriptCursor{steps};
    g_useScript = true;
}

void ForgetKeys() {
    for (int k = 0; k < kKeys; ++k) g_held[k] = g_tapped[k] = false;
    for (int b = 0; b < kButtonCount; ++b) g_touchHeld[b] = g_touchTapped[b] = false;
}

void DropTaps() {
    for (int k = 0; k < kKeys; ++k) g_tapped[k] = false;
    for (int b = 0; b < kButtonCount; ++b) g_touchTapped[b] = false;
}

bool InitInput() {
    // In the bubbling phase, so that a message box on the page keeps its keys.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    // Pads come and go while the page runs; each poll takes the first.
    return false;
}

void PollInput() {
    ClearButtons();
    if (g_useScript) {
        const uint16_t mask = g_script.Take();
        for (int b = 0; b < kButtonCount; ++b)
            if (mask & (1u << b)) g_buttons[b] = 1;
        return;
    }
    bool held[kKeys];
    for (int k = 0; k < kKeys; ++k) {
        held[k] = g_held[k] || g_tapped[k];
        g_tapped[k] = false;
    }
    ApplyKeyboard(held);
    for (int b = 0; b < kButtonCount; ++b) {
        if (g_touchHeld[b] || g_touchTapped[b]) g_buttons[b] = 1;
        g_touchTapped[b] = false;
    }
    ApplyPads();
}
