// The names the end-to-end tests (tests/desktop_e2e.py, tests/wayland_e2e.py,
// tests/fault/) read or call through gdb in the running program, kept under
// these names for them; anything else of the program may be renamed freely. Besides these:
// the world records of world/world.h (g_game, g_scene, g_player,
// g_enemies, g_shots), g_bActive (shell_flags.h), the core's PlaySound,
// StopSound and SetupRound, SleepMs (where the tests stop the main thread
// before they call into the program), and SDL's own API.
#pragma once

#include <atomic>
#include <cstdint>

struct _SDL_Joystick;

// playback_sdlmixer.cpp: the sound device is open (AudioIsUp).
extern bool g_deviceUp;
// playback_sdlmixer.cpp: the sound is muted. The tests read its one byte,
// *(char*)&g_muted, naming nothing of the library's.
extern std::atomic<bool> g_muted;
// recordings.cpp: watching, the percentage of the earlier games' skip on
// the screen, -1 before any.
extern int g_skipShown;
// recordings.cpp: the ticks of the run so far (a watched recording's tick).
extern int64_t g_ticks;
// display_gtk.cpp: GTK's frame clock paints the picture (neither X11's
// direct paint nor Wayland's own surface).
extern bool g_bFrameClockPaints;
// controls_gtk.cpp: the Help menu's Controls text as it would show now.
const char* ControlsTextNow();
// controller_sdl.cpp: the open pad, for SDL's virtual-joystick calls; null
// without one.
extern _SDL_Joystick* g_pJoystick;
