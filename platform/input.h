// Input seam. Implemented once per platform: controller_sdl.cpp with the
// window's keyboard for the desktop, input_web.cpp for the page,
// input_headless.cpp for tests and the replay tool. Game code never reads a
// device directly.
#pragma once

// Start-up, after audio and before video. The shell ignores the result:
// without a controller the game runs on the keyboard.
bool InitInput();

// First step of every GameTick: clears g_buttons and sets the flags of
// everything held now (keyboard as of the events already taken, controller).
void PollInput();

// Window destruction, after video. Safe to call more than once.
void ReleaseInput();
