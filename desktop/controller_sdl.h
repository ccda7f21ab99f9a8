// The desktop's game controller, read through SDL2's game-controller API
// by controller_sdl.cpp (which also implements platform/input.h).
#pragma once

#include <cstdint>

#include "input/buttons.h"

struct ScriptCursor;

// Start-up, after audio and before video. The shell ignores the result:
// without a controller the game runs on the keyboard.
bool InitInput();
// Window destruction, after video. Safe to call more than once.
void ReleaseInput();

// A stick axis from SDL's -32768..32767 onto the game's -1000..1000,
// linear over the whole range (0 stays 0). Used by PollInput.
int32_t ScaleAxis(int16_t raw);

// Play resumes after a pause, a menu or a modal box: the presses made
// meanwhile, still waiting in SDL's queue, are not booked as taps (as the
// keyboard's are not); a button held now still counts.
void DropControllerTaps();

// Whether a pad is open now: the first attached one, taken at start-up or
// when one is plugged in later. For tests.
bool ControllerIsOpen();

// The pad's controls by SDL's game-controller button numbers (a pad
// without a known layout: raw button i is the i-th of A B X Y Back Guide
// Start LB RB LS RS ..., its first hat the D-pad) bound to the game's
// buttons, as the keys are; the stick's two axes, and the share of their
// travel (percent) that counts as no push. The defaults are the game's own
// pad: the first nine buttons start, A B X are the colours, the D-pad and
// the left stick walk past half way.
struct PadBinding {
    uint8_t control;  // SDL_GameControllerButton
    Button button;
};
constexpr int kMaxPadBindings = 64;
extern PadBinding g_padBindings[kMaxPadBindings];
extern int g_padBindingCount;
struct PadAxes {
    uint8_t horizontal = 0;  // SDL_GameControllerAxis: left stick X
    uint8_t vertical = 1;
    int deadZone = 50;  // percent; the push must go beyond it
};
extern PadAxes g_padAxes;
void SetDefaultPadBindings();

// One reading of the pad, as ApplyPad maps it.
constexpr int kPadControls = 21;  // SDL_CONTROLLER_BUTTON_MAX
constexpr int kPadAxes = 6;       // SDL_CONTROLLER_AXIS_MAX
struct PadState {
    bool held[kPadControls];
    int32_t axes[kPadAxes];  // -1000..1000
};
// ORs the buttons the pad's state gives into g_buttons. Used by PollInput.
void ApplyPad(const PadState& state);

// The open pad's name, or null without one.
const char* PadName();
// The preferences' rebinding, while the game is held: a pad control held
// now (-1: none).
int PadControlPressed();

// Watching a recording: while set, PollInput takes each tick's buttons
// from this script instead of the keyboard and the pad.
extern ScriptCursor* g_pWatchedScript;
