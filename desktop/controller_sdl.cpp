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

// Reading positions 0..8 are the buttons that give Start; 0, 1 and 2 also
// give ButtonA, ButtonB and ButtonC.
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
constexpr int kReadingButtons = sizeof(ControllerReading{}.buttons);

// Buttons (by reading position) and D-pad or hat directions that went down
// since the last poll: a press and release inside one tick still counts.
bool g_tappedButtons[kReadingButtons];
bool g_tappedLeft, g_tappedRight, g_tappedUp, g_tappedDown;
Uint8 g_hatValue = SDL_HAT_CENTERED;  // the raw pad's first hat, as its events left it

void ClearTaps() {
    for (bool& b : g_tappedButtons) b = false;
    g_tappedLeft = g_tappedRight = g_tappedUp = g_tappedDown = false;
}

void TapControllerButton(int sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: g_tappedLeft = true; return;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: g_tappedRight = true; return;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: g_tappedUp = true; return;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: g_tappedDown = true; return;
        default: break;
    }
    int i = 0;
    for (SDL_GameControllerButton b : kButtonOrder) {
        if (b == sdlButton) g_tappedButtons[i] = true;
        ++i;
    }
}

// Only the open device's own presses: a known pad's as controller events,
// a raw pad's as joystick events.
void NoteTap(const SDL_Event& e) {
    if (g_pController) {
        if (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.which == g_instance)
            TapControllerButton(e.cbutton.button);
        return;
    }
    if (!g_pJoystick) return;
    if (e.type == SDL_JOYBUTTONDOWN && e.jbutton.which == g_instance &&
        e.jbutton.button < kReadingButtons)
        g_tappedButtons[e.jbutton.button] = true;
    if (e.type == SDL_JOYHATMOTION && e.jhat.which == g_instance && e.jhat.hat == 0) {
        // Only the directions newly pressed: one held on is no tap.
        const Uint8 pressed = e.jhat.value & ~g_hatValue;
        g_hatValue = e.jhat.value;
        if (pressed & SDL_HAT_LEFT) g_tappedLeft = true;
        if (pressed & SDL_HAT_RIGHT) g_tappedRight = true;
        if (pressed & SDL_HAT_UP) g_tappedUp = true;
        if (pressed & SDL_HAT_DOWN) g_tappedDown = true;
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

// The D-pad (or a raw pad's first hat) moves as the stick does.
void ApplyPad(ControllerReading& r, bool left, bool right, bool up, bool down) {
    if (left) r.x = -1000;
    if (right) r.x = 1000;
    if (up) r.y = -1000;
    if (down) r.y = 1000;
}

void ApplyTaps(ControllerReading& r) {
    for (int i = 0; i < kReadingButtons; ++i)
        if (g_tappedButtons[i]) r.buttons[i] = true;
    ApplyPad(r, g_tappedLeft, g_tappedRight, g_tappedUp, g_tappedDown);
    ClearTaps();
}

void ReadController(ControllerReading& r) {
    if (g_pController) {
        SDL_GameController* c = g_pController;
        r.x = ScaleAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
        r.y = ScaleAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        int i = 0;
        for (SDL_GameControllerButton b : kButtonOrder)
            r.buttons[i++] = SDL_GameControllerGetButton(c, b) != 0;
        ApplyPad(r, SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                 SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
                 SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP),
                 SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
        return;
    }
    // A pad without a known layout: its raw buttons, first two axes and
    // first hat.
    SDL_Joystick* j = g_pJoystick;
    const int axes = SDL_JoystickNumAxes(j);
    if (axes > 0) r.x = ScaleAxis(SDL_JoystickGetAxis(j, 0));
    if (axes > 1) r.y = ScaleAxis(SDL_JoystickGetAxis(j, 1));
    int buttons = SDL_JoystickNumButtons(j);
    if (buttons > kReadingButtons) buttons = kReadingButtons;
    for (int i = 0; i < buttons; ++i) r.buttons[i] = SDL_JoystickGetButton(j, i) != 0;
    if (SDL_JoystickNumHats(j) > 0) {
        const Uint8 hat = SDL_JoystickGetHat(j, 0);
        ApplyPad(r, hat & SDL_HAT_LEFT, hat & SDL_HAT_RIGHT, hat & SDL_HAT_UP, hat & SDL_HAT_DOWN);
    }
}

}  // namespace

int32_t ScaleAxis(int16_t raw) {
    return static_cast<int32_t>((static_cast<int64_t>(raw) + 32768) * 2000 / 65535) - 1000;
}

bool ControllerIsOpen() { return g_pJoystick != nullptr; }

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
    ControllerReading reading{};
    ReadController(reading);
    ApplyTaps(reading);
    ApplyController(reading);
}

void ReleaseInput() {
    CloseDevice();
    if (g_bSdlUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_bSdlUp = false;
}
