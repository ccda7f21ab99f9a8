// The desktop's game controller, read through SDL2's game-controller API
// by controller_sdl.cpp (which also implements platform/input.h).
#pragma once

#include <cstdint>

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

// Watching a recording: while set, PollInput takes each tick's buttons
// from this script instead of the keyboard and the pad.
extern ScriptCursor* g_pWatchedScript;
