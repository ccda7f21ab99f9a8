// The player's settings, kept between runs in a GLib key file
// ($XDG_CONFIG_HOME/torvalune/settings.ini): the window's scale and how the
// picture fills it, full screen at start, the keys of the game's buttons and
// mute. A missing file means the defaults, which are the program's
// behaviour without any settings.
#pragma once

#include <cstdint>
#include <string>

// How the picture fills the window or the screen: the largest whole factor
// that fits, black around it (the program's own way), or as large as fits
// with every picture pixel kept sharp.
enum class ScaleMode : uint8_t { Whole, Sharp };

struct DesktopSettings {
    // The window's picture at this many times 640 x 480, as the player chose
    // it (by option, in the file or by resizing): a smaller screen shows less
    // but does not change the choice.
    int scale = 1;
    bool fullScreen = false;
    // Read by the display at each paint; --scale-mode or [Window] ScaleMode.
    ScaleMode scaleMode = ScaleMode::Whole;
    bool mute = false;  // no sound at all, whatever the focus
    // The pointer hidden over the picture in the window too (full screen
    // always hides it).
    bool hideCursor = false;
    int musicVolume = 100;  // percent; 100 is the program's own level
    int effectsVolume = 100;
    // The tunes' soundfont; empty: the first found in the usual places
    // (SDL_SOUNDFONTS, when set, comes first).
    std::string soundfont;
};

extern DesktopSettings g_settings;

// The file's path (in the user's configuration directory).
std::string SettingsPath();
// Start-up, before the window: reads the file into g_settings and the key
// bindings. A file that cannot be read (missing aside) is reported on
// stderr with its path, the defaults are used and SaveSettings never writes
// over it. A line that makes no sense is reported with its number and
// skipped, the rest is used, and the file is left for the player to mend:
// the exit's save leaves it alone.
void LoadSettings();
// Window destruction: remembers what differs from the file (the window's
// scale and mode above all); a missing file is then written whole, with the
// defaults for the rest. Saved the game's safe way: a link, a read-only or
// an irregular file in its place is kept, and reported.
void SaveSettings();
// The preferences' OK: writes everything that differs from the file now,
// a file with lines that made no sense too: a line that is no setting is
// kept as a comment, a value that made no sense gives way to the one chosen.
// Null when saved, else why not (also reported on stderr).
const char* SaveSettingsNow();
