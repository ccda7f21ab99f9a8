// The desktop's keyboard: the main window's key events keep it, PollInput
// reads it. Keys are bound to buttons by GDK key value; letter keys are a
// Latin layout's own, and found by their place on a layout without Latin
// letters, so any layout plays.
#pragma once

#include <cstdint>
#include <string>

#include "input/buttons.h"

// Which key value gives which button. The settings file may replace the
// defaults (Space/Z ButtonA, X ButtonB, C ButtonC, Enter Start, the arrows).
struct KeyBinding {
    unsigned keyval;  // lower case
    Button button;
};
constexpr int kMaxKeyBindings = 64;
extern KeyBinding g_keyBindings[kMaxKeyBindings];
extern int g_keyBindingCount;
void SetDefaultKeyBindings();
// A key the program keeps for itself (Esc, P by its place, Pause, F11, the
// menu bar's Alt and F10): never bound to a button.
bool IsShellKey(unsigned keyval);

// The key value an event stands for, lower case: the layout's own when it
// is a Latin one (so Dvorak and AZERTY keep their letters) or no character
// at all (arrows, Enter); otherwise the letter the key bears in the first
// Latin layout the keyboard has, or else on a US board (evdev key codes).
unsigned PositionKeyval(unsigned keyval, unsigned keycode);

// A bound key by the name the player's own layout gives it: the letter the
// key at that place bears in the keyboard's first layout (so Z reads Я on a
// Russian board), or the key's name (Space, Enter, Left arrow), translated.
std::string KeyLabel(unsigned keyval);

// The main window's key-press and key-release handlers, for every key:
// the event's key value and hardware key code.
void KeyboardEvent(unsigned keyval, unsigned keycode, bool down);
// Focus leaves the window, a menu or a dialog opens: the releases would go
// elsewhere, so every key counts as up from here on.
void ClearKeyboard();
// Play resumes after a pause: taps made while paused are not carried in.
void DropKeyboardTaps();
// PollInput: sets the flag of every button whose key is held now or was
// pressed since the last read, so a tap shorter than a tick is still seen.
void ReadKeyboard();
