#include "desktop/keyboard_gtk.h"

#include <gdk/gdkkeysyms.h>

#include <optional>

namespace {

bool g_held[static_cast<int>(Key::Count)];

std::optional<Key> GameKey(unsigned keyval) {
    switch (keyval) {
        case GDK_KEY_space:
        case GDK_KEY_KP_Space: return Key::Space;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter: return Key::Enter;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up: return Key::Up;
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left: return Key::Left;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right: return Key::Right;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down: return Key::Down;
        // Shift and Caps Lock give the capitals; a release may come with
        // the other case than its press.
        case GDK_KEY_z:
        case GDK_KEY_Z: return Key::Z;
        case GDK_KEY_x:
        case GDK_KEY_X: return Key::X;
        case GDK_KEY_c:
        case GDK_KEY_C: return Key::C;
        default: return std::nullopt;
    }
}

}  // namespace

void KeyboardEvent(unsigned keyval, bool down) {
    if (const std::optional<Key> k = GameKey(keyval)) g_held[static_cast<int>(*k)] = down;
}

void ClearKeyboard() {
    for (bool& h : g_held) h = false;
}

void ReadKeyboard(bool (&held)[static_cast<int>(Key::Count)]) {
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) held[i] = g_held[i];
}
