/*
 * Gathers keyboard and controller state into one flag array; the Apply functions only set flags,
 * so the sources combine in either order once ClearButtons has run.
 */
#include "input/buttons.h"

#include <cstring>

uint8_t g_buttons[kButtonCount];

int IsButtonDown(int32_t button) {
    if (button < 0 || button >= kButtonCount) return 0;
    return g_buttons[button] ? 1 : 0;
}

void ClearButtons() { std::memset(g_buttons, 0, sizeof g_buttons); }

void ApplyKeyboard(const bool (&held)[static_cast<int>(Key::Count)]) {
    for (const KeyButton& k : kDefaultKeyMap)
        if (held[static_cast<int>(k.key)]) g_buttons[k.button] = 1;
}

void ApplyController(const ControllerReading& r) {
    if (r.x < -500) g_buttons[Left] = 1;
    if (r.x > 500) g_buttons[Right] = 1;
    if (r.y < -500) g_buttons[Up] = 1;
    if (r.y > 500) g_buttons[Down] = 1;
    // Buttons 0 to 2 count twice: pressing button 1 sets both Start and ButtonB.
    for (int i = 0; i <= 8; ++i)
        if (r.buttons[i]) g_buttons[Start] = 1;
    if (r.buttons[0]) g_buttons[ButtonA] = 1;
    if (r.buttons[1]) g_buttons[ButtonB] = 1;
    if (r.buttons[2]) g_buttons[ButtonC] = 1;
}
