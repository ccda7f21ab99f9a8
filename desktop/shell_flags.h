// The desktop's two flags, read by the frame loop, the display and the idle
// inhibit. Kept apart from the window header so that files without GTK can
// see them.
#pragma once

#include <cstdint>

// The frame loop ticks the game only while this is set; the window's
// activation changes clear and set it. Starts at 1 (window_gtk.cpp).
extern uint8_t g_bActive;
// 1 while the program shows its window, 0 in full screen. Starts at 1
// (display_gtk.cpp).
extern uint8_t g_bWindowed;
