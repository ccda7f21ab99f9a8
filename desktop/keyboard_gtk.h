// The desktop's keyboard snapshot: the main window's key events keep it,
// PollInput reads it. Key codes are GDK key values.
#pragma once

#include "input/buttons.h"

// The main window's key-press and key-release handlers, for every key.
void KeyboardEvent(unsigned keyval, bool down);
// Focus leaves the window, a menu or a dialog opens: the releases would go
// elsewhere, so every key counts as up from here on.
void ClearKeyboard();
// PollInput: the game keys held as of the events already taken.
void ReadKeyboard(bool (&held)[static_cast<int>(Key::Count)]);
