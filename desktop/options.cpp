/*
 * Turns the command line into g_options, which main consults during start-up. GLib writes each
 * option into a local variable; the values are then checked one by one and against each other, and
 * only a command line that passes them all is copied into g_options, so a refused one leaves it
 * untouched. The result steers main: -1 lets the start-up go on, while 0 or more ends the program
 * with that exit status. Options that were not given keep marker values, by which main can tell to
 * leave the player's settings in force.
 */
#include "desktop/options.h"

#include <glib.h>
#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "desktop/settings.h"

#ifndef TORVALUNE_VERSION
#define TORVALUNE_VERSION "unknown"
#endif

DesktopOptions g_options;

int ParseDesktopOptions(int* argc, char*** argv) {
    gboolean version = FALSE;
    gboolean noSound = FALSE;
    gboolean fullScreen = FALSE;
    gboolean window = FALSE;
    // Beyond any number a player types, so that --scale -1 or --speed 0 is
    // seen and refused rather than taken for no option.
    constexpr gint kUnset = G_MININT;
    gint scale = kUnset;
    gchar* scaleMode = nullptr;
    gchar* record = nullptr;
    gboolean noRecord = FALSE;
    gchar* watch = nullptr;
    gint speed = kUnset;
    // Each feature that takes an option adds its entry here.
    const GOptionEntry entries[] = {
        {"version", 0, 0, G_OPTION_ARG_NONE, &version, N_("Show the program's version and exit"),
         nullptr},
        {"no-sound", 0, 0, G_OPTION_ARG_NONE, &noSound,
         N_("Play without sound (SDL's silent audio driver), as where there is no sound device"),
         nullptr},
        {"fullscreen", 0, 0, G_OPTION_ARG_NONE, &fullScreen, N_("Start in full screen"), nullptr},
        {"window", 0, 0, G_OPTION_ARG_NONE, &window, N_("Start in a window"), nullptr},
        {"scale", 0, 0, G_OPTION_ARG_INT, &scale,
         N_("Start the window at N times the picture's size"), "N"},
        {"scale-mode", 0, 0, G_OPTION_ARG_STRING, &scaleMode,
         N_("Show the picture at the largest whole factor that fits (whole) or as large as "
            "fits, kept sharp (sharp)"),
         "whole|sharp"},
        {"record", 0, 0, G_OPTION_ARG_FILENAME, &record,
         N_("Also write the recording of each game to FILE"), "FILE"},
        {"no-record", 0, 0, G_OPTION_ARG_NONE, &noRecord, N_("Keep no recordings of the games"),
         nullptr},
        {"watch", 0, 0, G_OPTION_ARG_FILENAME, &watch, N_("Play the recording FILE in the window"),
         "FILE"},
        {"speed", 0, 0, G_OPTION_ARG_INT, &speed, N_("With --watch: N ticks a frame, 1 to 8"), "N"},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    GOptionContext* context = g_option_context_new(nullptr);
    // N_ only marks the texts for the catalogue; the summary is looked up in this domain when the
    // help is printed.
    g_option_context_set_translation_domain(context, GETTEXT_PACKAGE);
    g_option_context_set_summary(context, N_("The number-block arcade puzzle game."));
    g_option_context_add_main_entries(context, entries, nullptr);
    // GTK's own options (--display and the like) stay available.
    g_option_context_add_group(context, gtk_get_option_group(FALSE));
    GError* error = nullptr;
    // Parsing takes the options it knows out of argc and argv. The FALSE given to GTK's group
    // keeps it from opening the display here, so --version also works where there is none; main
    // opens it later.
    const bool parsed = g_option_context_parse(context, argc, argv, &error);
    g_option_context_free(context);
    if (!parsed) {
        std::fprintf(stderr, _("torvalune: %s (see torvalune --help)\n"), error->message);
        g_error_free(error);
        return 2;
    }
    // Only the program's name may be left by now.
    if (*argc > 1) {
        std::fprintf(stderr, _("torvalune: unexpected argument \"%s\" (see torvalune --help)\n"),
                     (*argv)[1]);
        return 2;
    }
    if (fullScreen && window) {
        std::fprintf(stderr, "%s", _("torvalune: --fullscreen and --window exclude each other\n"));
        return 2;
    }
    if (scale != kUnset && (scale < 1 || scale > kMaxWindowScale)) {
        std::fprintf(stderr, _("torvalune: --scale takes a whole number from 1 to %d\n"),
                     kMaxWindowScale);
        return 2;
    }
    // Stays -1 without --scale-mode; an unknown word leaves it at -1 too and is refused.
    int mode = -1;
    if (scaleMode) {
        if (g_strcmp0(scaleMode, "whole") == 0) mode = static_cast<int>(ScaleMode::Whole);
        if (g_strcmp0(scaleMode, "sharp") == 0) mode = static_cast<int>(ScaleMode::Sharp);
        g_free(scaleMode);
        if (mode < 0) {
            std::fprintf(stderr, "%s", _("torvalune: --scale-mode takes whole or sharp\n"));
            return 2;
        }
    }
    // A later check replaces an earlier one's message: --speed 9 without --watch first sets the
    // --watch message, then reports the range 1 to 8.
    const char* conflict = nullptr;
    if (record && noRecord) conflict = _("--record and --no-record exclude each other");
    if (watch && (record || noRecord))
        conflict = _("--watch records nothing: no --record or --no-record");
    if (speed != kUnset && !watch) conflict = _("--speed goes with --watch");
    if (speed != kUnset && (speed < 1 || speed > 8))
        conflict = _("--speed takes a whole number from 1 to 8");
    if (conflict) {
        std::fprintf(stderr, _("torvalune: %s (see torvalune --help)\n"), conflict);
        return 2;
    }
    g_options.showVersion = version;
    g_options.noSound = noSound;
    // Three states: 1 full screen, 0 window, -1 neither given, where main takes the saved setting.
    // Scale can use 0 for that, as 1 is the least accepted.
    g_options.fullScreen = fullScreen ? 1 : window ? 0 : -1;
    g_options.scale = scale == kUnset ? 0 : scale;
    g_options.scaleMode = mode;
    // The path strings stay allocated, since g_options keeps the pointers; null means not given.
    g_options.recordPath = record;
    g_options.noRecord = noRecord;
    g_options.watchPath = watch;
    g_options.speed = speed == kUnset ? 1 : speed;
    // Comes after the checks, so --version beside a refused option still returns 2.
    if (version) {
        std::printf("torvalune %s\n", TORVALUNE_VERSION);
        return 0;
    }
    return -1;
}
