// The Preferences window: the screen, the keys, the pad and the sound, shown
// and changed at once, saved to the settings file by OK, put back by Cancel.
#pragma once

#include <string>

// The File menu's Preferences command (Ctrl+comma): opens the modal window
// over the main window and returns at once; the frame loop runs no pass
// while it is open, but the sound plays on so that its volumes are heard.
void ShowPreferences();
bool PreferencesAreOpen();

// A pad control (SDL_GameControllerButton) by its name for the player, as
// the preferences and the Controls box show it.
std::string PadControlLabel(int control);
