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
// The Help menu's list of controls: a line for each game button with its
// keys and pad buttons as bound now, then the program's own keys.
constexpr const char* kTextControlsTitle = N_("Controls");
// "<keys> (pad: <pad buttons>): <what it does>"
constexpr const char* kTextControlLine = N_("%s (pad: %s): %s");
constexpr const char* kTextControlsShell =
    N_("P or Pause: pause and go on\n"
       "F11, Alt+Enter, or Alt+S then F: window or full screen\n"
       "Ctrl+comma: preferences, where the keys and pad buttons are changed\n"
       "Esc: quit\n\n"
       "The keys are named as the keyboard's layout has them; they are found by "
       "their place, so a layout without Latin letters plays as well.");
