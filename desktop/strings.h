// The desktop's texts.
#pragma once

#include <glib/gi18n-lib.h>

// The window's title, and the program's name and class for the window
// system (the desktop entry's StartupWMClass).
constexpr char kProgramName[] = "torvalune";

// The shell's own texts, in English, marked for translation (N_) and
// translated where they are shown (_).
constexpr const char* kTextPaused = N_("PAUSED");
// Over the held picture while --watch runs the recording's earlier games.
constexpr const char* kTextSkipping = N_("Running the recording up to its game: %d%%");
// The Help menu's list of controls; %s is the settings file.
constexpr const char* kTextControlsTitle = N_("Controls");
constexpr const char* kTextControls =
    N_("Arrow keys, stick or D-pad: walk; on the title, Up and Down choose the first round\n"
       "Space or Z, pad button A: red shield; hold it to pick up a cell, let go elsewhere "
       "to swap\n"
       "X, pad button B: blue shield, and pick up\n"
       "C, pad button X: yellow shield, and pick up\n"
       "Enter, any of the pad's first nine buttons: start\n"
       "P or Pause: pause and go on\n"
       "F11, Alt+Enter, or Alt+S then F: window or full screen\n"
       "Esc: quit\n\n"
       "Z, X and C are those letters of a Latin layout; on a layout without Latin "
       "letters, the keys at their places. "
       "The keys can be changed in %s.");
