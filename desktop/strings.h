// The program's string table: the texts the shell loads by number at
// start-up (window title 103, window class 109).
#pragma once

#include <glib/gi18n-lib.h>

#include <cstring>

constexpr int kStringTitle = 103;
constexpr int kStringWindowClass = 109;

struct StringEntry {
    int id;
    const char* text;
};

constexpr StringEntry kStringTable[] = {
    {kStringTitle, "torvalune"},
    {kStringWindowClass, "torvalune"},
};

// Copies string `id` into buffer (at most size - 1 bytes, always
// terminated) and returns its length; 0 and an empty buffer for an unknown
// id. Called by start-up for the title and the class name.
inline int LoadStringEntry(int id, char* buffer, int size) {
    if (size <= 0) return 0;
    buffer[0] = '\0';
    for (const StringEntry& e : kStringTable) {
        if (e.id != id) continue;
        int n = static_cast<int>(std::strlen(e.text));
        if (n > size - 1) n = size - 1;
        std::memcpy(buffer, e.text, static_cast<size_t>(n));
        buffer[n] = '\0';
        return n;
    }
    return 0;
}

// The desktop's own texts beyond the table above, in English, marked for
// translation (N_) and translated where they are shown (_).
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
