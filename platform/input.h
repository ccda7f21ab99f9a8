// Input seam. Implemented once per platform: controller_sdl.cpp with the
// window's keyboard for the desktop, input_web.cpp for the page,
// input_headless.cpp for tests and the replay tool. Game code never reads a
// device directly.
#pragma once

// First step of every GameTick: clears g_buttons and sets the flags of
// everything held now (keyboard as of the events already taken, controller),
// and of a button pressed and let go since the last call.
void PollInput();
