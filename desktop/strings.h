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
