// Input on the desktop: the window's keyboard snapshot and one game pad
// through SDL2. There is no SDL window, so PollInput pumps SDL itself.
#include "desktop/controller_sdl.h"

#include <SDL.h>

#include "desktop/e2e_names.h"
#include "desktop/keyboard_gtk.h"
#include "input/button_script.h"
#include "input/buttons.h"
#include "platform/input.h"

namespace {

bool g_bSdlUp = false;
SDL_GameController* g_pController = nullptr;  // a pad SDL knows the layout of
}  // namespace
SDL_Joystick* g_pJoystick = nullptr;  // the open device, known or not (e2e_names.h)
namespace {
SDL_JoystickID g_instance = -1;

// The buttons of a pad SDL knows the layout of, in the order a pad without
// a known layout numbers its raw buttons: raw button i stands for the i-th.
constexpr SDL_GameControllerButton kButtonOrder[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_PADDLE1,
    SDL_CONTROLLER_BUTTON_PADDLE2,
    SDL_CONTROLLER_BUTTON_PADDLE3,
    SDL_CONTROLLER_BUTTON_PADDLE4,
    SDL_CONTROLLER_BUTTON_TOUCHPAD,
};
static_assert(kPadControls == SDL_CONTROLLER_BUTTON_MAX && kPadAxes == SDL_CONTROLLER_AXIS_MAX);
constexpr int kRawButtons = sizeof kButtonOrder / sizeof kButtonOrder[0];

// The game's own pad: the first nine buttons start, the first three are the
// colours, the D-pad walks.
constexpr PadBinding kDefaultPadBindings[] = {
    {SDL_CONTROLLER_BUTTON_A, ButtonA},
    {SDL_CONTROLLER_BUTTON_B, ButtonB},
    {SDL_CONTROLLER_BUTTON_X, ButtonC},
    {SDL_CONTROLLER_BUTTON_A, Start},
    {SDL_CONTROLLER_BUTTON_B, Start},
    {SDL_CONTROLLER_BUTTON_X, Start},
    {SDL_CONTROLLER_BUTTON_Y, Start},
    {SDL_CONTROLLER_BUTTON_BACK, Start},
    {SDL_CONTROLLER_BUTTON_GUIDE, Start},
    {SDL_CONTROLLER_BUTTON_START, Start},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Start},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Start},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Left},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Right},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, Up},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Down},
};

// Pad buttons that went down since the last poll: a press and release
// inside one tick still counts.
bool g_tapped[SDL_CONTROLLER_BUTTON_MAX];
Uint8 g_hatValue = SDL_HAT_CENTERED;  // the raw pad's first hat, as its events left it

void ClearTaps() {
    for (bool& b : g_tapped) b = false;
}

// Only the open device's own presses: a known pad's as controller events,
// a raw pad's as joystick events.
void NoteTap(const SDL_Event& e) {
    if (g_pController) {
        if (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.which == g_instance &&
            e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
            g_tapped[e.cbutton.button] = true;
        return;
    }
    if (!g_pJoystick) return;
    if (e.type == SDL_JOYBUTTONDOWN && e.jbutton.which == g_instance &&
        e.jbutton.button < kRawButtons)
        g_tapped[kButtonOrder[e.jbutton.button]] = true;
    if (e.type == SDL_JOYHATMOTION && e.jhat.which == g_instance && e.jhat.hat == 0) {
        // Only the directions newly pressed: one held on is no tap.
        const Uint8 pressed = e.jhat.value & ~g_hatValue;
        g_hatValue = e.jhat.value;
        if (pressed & SDL_HAT_LEFT) g_tapped[SDL_CONTROLLER_BUTTON_DPAD_LEFT] = true;
        if (pressed & SDL_HAT_RIGHT) g_tapped[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] = true;
        if (pressed & SDL_HAT_UP) g_tapped[SDL_CONTROLLER_BUTTON_DPAD_UP] = true;
        if (pressed & SDL_HAT_DOWN) g_tapped[SDL_CONTROLLER_BUTTON_DPAD_DOWN] = true;
    }
}

void CloseDevice() {
    ClearTaps();
    g_hatValue = SDL_HAT_CENTERED;
    if (g_pController)
        SDL_GameControllerClose(g_pController);
    else if (g_pJoystick)
        SDL_JoystickClose(g_pJoystick);
    g_pController = nullptr;
    g_pJoystick = nullptr;
    g_instance = -1;
}

bool OpenDevice(int index) {
    if (SDL_IsGameController(index)) {
        g_pController = SDL_GameControllerOpen(index);
        if (!g_pController) return false;
        g_pJoystick = SDL_GameControllerGetJoystick(g_pController);
    } else {
        g_pJoystick = SDL_JoystickOpen(index);
        if (!g_pJoystick) return false;
    }
    g_instance = SDL_JoystickInstanceID(g_pJoystick);
    return true;
}

bool OpenFirstAttached() {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        if (OpenDevice(i)) return true;
    return false;
}

// Takes the joystick and controller events off SDL's queue (the state is
// read directly) and follows pads being unplugged and plugged in.
void FollowDevices() {
    SDL_Event events[32];
    bool changed = false;
    int n;
    while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_FINGERDOWN - 1)) >
           0) {
        for (int i = 0; i < n; ++i) {
            const SDL_Event& e = events[i];
            NoteTap(e);
            if (e.type == SDL_JOYDEVICEADDED) changed = true;
            if (e.type == SDL_JOYDEVICEREMOVED) {
                if (e.jdevice.which == g_instance) CloseDevice();
                changed = true;
            }
        }
    }
    if (g_pJoystick && !SDL_JoystickGetAttached(g_pJoystick)) {
        CloseDevice();
        changed = true;
    }
    if (changed && !g_pJoystick) OpenFirstAttached();
}

// The open pad as it is now: each button held, each axis on the game's
// scale. A raw pad's buttons and hat stand for the known layout's.
void ReadPad(PadState& s) {
    if (g_pController) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            s.held[b] = SDL_GameControllerGetButton(g_pController,
                                                    static_cast<SDL_GameControllerButton>(b)) != 0;
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            s.axes[a] = ScaleAxis(
                SDL_GameControllerGetAxis(g_pController, static_cast<SDL_GameControllerAxis>(a)));
        return;
    }
    SDL_Joystick* j = g_pJoystick;
    int axes = SDL_JoystickNumAxes(j);
    if (axes > SDL_CONTROLLER_AXIS_MAX) axes = SDL_CONTROLLER_AXIS_MAX;
    for (int a = 0; a < axes; ++a) s.axes[a] = ScaleAxis(SDL_JoystickGetAxis(j, a));
    int buttons = SDL_JoystickNumButtons(j);
    if (buttons > kRawButtons) buttons = kRawButtons;
    for (int i = 0; i < buttons; ++i) s.held[kButtonOrder[i]] = SDL_JoystickGetButton(j, i) != 0;
    if (SDL_JoystickNumHats(j) > 0) {
        const Uint8 hat = SDL_JoystickGetHat(j, 0);
        s.held[SDL_CONTROLLER_BUTTON_DPAD_LEFT] = hat & SDL_HAT_LEFT;
        s.held[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] = hat & SDL_HAT_RIGHT;
        s.held[SDL_CONTROLLER_BUTTON_DPAD_UP] = hat & SDL_HAT_UP;
        s.held[SDL_CONTROLLER_BUTTON_DPAD_DOWN] = hat & SDL_HAT_DOWN;
    }
}

}  // namespace

int32_t ScaleAxis(int16_t raw) {
    return static_cast<int32_t>((static_cast<int64_t>(raw) + 32768) * 2000 / 65535) - 1000;
}

bool ControllerIsOpen() { return g_pJoystick != nullptr; }

PadBinding g_padBindings[kMaxPadBindings];
int g_padBindingCount = 0;
PadAxes g_padAxes;

void SetDefaultPadBindings() {
    g_padBindingCount = 0;
    for (const PadBinding& b : kDefaultPadBindings) g_padBindings[g_padBindingCount++] = b;
    g_padAxes = PadAxes{};
}

void ApplyPad(const PadState& s) {
    if (g_padBindingCount == 0) SetDefaultPadBindings();
    // A control bound to a direction is the stick pushed all the way.
    int32_t x = s.axes[g_padAxes.horizontal];
    int32_t y = s.axes[g_padAxes.vertical];
    for (int i = 0; i < g_padBindingCount; ++i) {
        const PadBinding& b = g_padBindings[i];
        if (!s.held[b.control]) continue;
        switch (b.button) {
            case Left: x = -1000; break;
            case Up: y = -1000; break;
            default: break;
        }
    }
    for (int i = 0; i < g_padBindingCount; ++i) {
        const PadBinding& b = g_padBindings[i];
        if (!s.held[b.control]) continue;
        switch (b.button) {
            case Left:
            case Up: break;
            case Right: x = 1000; break;
            case Down: y = 1000; break;
            default: g_buttons[b.button] = 1; break;
        }
    }
    const int32_t dead = 10 * g_padAxes.deadZone;
    if (x < -dead) g_buttons[Left] = 1;
    if (x > dead) g_buttons[Right] = 1;
    if (y < -dead) g_buttons[Up] = 1;
    if (y > dead) g_buttons[Down] = 1;
}

const char* PadName() {
    if (g_pController) return SDL_GameControllerName(g_pController);
    return g_pJoystick ? SDL_JoystickName(g_pJoystick) : nullptr;
}

int PadControlPressed() {
    if (!g_bSdlUp) return -1;
    SDL_PumpEvents();
    FollowDevices();
    if (!g_pJoystick) return -1;
    PadState s{};
    ReadPad(s);
    ClearTaps();
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (s.held[b]) return b;
    return -1;
}

bool InitInput() {
    // Buttons by position, not by the label printed on some pads.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // The focused window is GTK's, which SDL does not know of.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        ReleaseInput();
        return false;
    }
    // SDL stays up without a pad, so one plugged in later is taken.
    g_bSdlUp = true;
    return OpenFirstAttached();
}

void DropControllerTaps() {
    if (!g_bSdlUp) return;
    SDL_PumpEvents();
    FollowDevices();  // the queue read, the devices followed
    ClearTaps();
}

ScriptCursor* g_pWatchedScript = nullptr;

void PollInput() {
    if (g_pWatchedScript) {
        ClearButtons();
        const uint16_t mask = g_pWatchedScript->Take();
        for (int b = 0; b < kButtonCount; ++b)
            if (mask & (1u << b)) g_buttons[b] = 1;
        return;
    }
    ClearButtons();
    ReadKeyboard();
    if (!g_bSdlUp) return;
    SDL_PumpEvents();
    FollowDevices();
    if (!g_pJoystick) return;
    PadState state{};
    ReadPad(state);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        state.held[b] = state.held[b] || g_tapped[b];
    ClearTaps();
    ApplyPad(state);
}

void ReleaseInput() {
    CloseDevice();
    if (g_bSdlUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_bSdlUp = false;
}
