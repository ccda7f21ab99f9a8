// The program's command line, read with GLib's option parser before
// anything else starts. With no options the program starts exactly as it
// always has.
#pragma once

// The highest --scale; the window is also kept within the monitor.
constexpr int kMaxWindowScale = 8;

struct DesktopOptions {
    bool showVersion = false;
    bool noSound = false;  // SDL's silent audio driver
    // --fullscreen (1) or --window (0); -1: as the settings say.
    int fullScreen = -1;
    // --scale N: the window's picture at N x; 0: as the settings say.
    int scale = 0;
    // --scale-mode whole|sharp: the picture's ScaleMode (desktop/settings.h);
    // -1: as the settings say.
    int scaleMode = -1;
    // Recordings: every game is kept unless noRecord; recordPath also gets
    // each one. watchPath plays a recording instead, speed ticks a frame.
    const char* recordPath = nullptr;
    bool noRecord = false;
    const char* watchPath = nullptr;
    int speed = 1;
};

extern DesktopOptions g_options;

// Parses and removes the options it knows from argc/argv into g_options.
// Returns -1 to go on starting, or the exit status when the program is done
// (0 after --help or --version, 2 after a bad command line, with its line on
// stderr).
int ParseDesktopOptions(int* argc, char*** argv);
