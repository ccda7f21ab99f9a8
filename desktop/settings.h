// The player's settings, kept between runs in a GLib key file
// ($XDG_CONFIG_HOME/torvalune/settings.ini): the window's scale, full screen
// at start, the keys of the game's buttons and mute. A missing file means
// the defaults, which are the program's behaviour without any settings.
#pragma once

#include <string>

struct DesktopSettings {
    int scale = 1;  // the window's picture at this many times 640 x 480
    bool fullScreen = false;
    bool mute = false;  // no sound at all, whatever the focus
};

extern DesktopSettings g_settings;

// The file's path (in the user's configuration directory).
std::string SettingsPath();
// Start-up, before the window: reads the file into g_settings and the key
// bindings. A file that cannot be read or makes no sense is reported on
// stderr with its path, the defaults are used, and the file is left as it
// is: SaveSettings will not write over it.
void LoadSettings();
// Window destruction: remembers the window's scale and mode when they
// differ from what the file holds (a missing file is then written whole,
// with the defaults for the rest).
void SaveSettings(int scale, bool fullScreen);
