#include "desktop/options.h"

#include <glib.h>
#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>

#include <cstdio>

#ifndef TORVALUNE_VERSION
#define TORVALUNE_VERSION "unknown"
#endif

DesktopOptions g_options;

int ParseDesktopOptions(int* argc, char*** argv) {
    gboolean version = FALSE;
    gboolean noSound = FALSE;
    // Each feature that takes an option adds its entry here.
    const GOptionEntry entries[] = {
        {"version", 0, 0, G_OPTION_ARG_NONE, &version, N_("Show the program's version and exit"),
         nullptr},
        {"no-sound", 0, 0, G_OPTION_ARG_NONE, &noSound,
         N_("Play without sound (SDL's silent audio driver), as where there is no sound device"),
         nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    GOptionContext* context = g_option_context_new(nullptr);
    g_option_context_set_translation_domain(context, GETTEXT_PACKAGE);
    g_option_context_set_summary(context, N_("The number-block arcade puzzle game."));
    g_option_context_add_main_entries(context, entries, nullptr);
    // GTK's own options (--display and the like) stay available.
    g_option_context_add_group(context, gtk_get_option_group(FALSE));
    GError* error = nullptr;
    const bool parsed = g_option_context_parse(context, argc, argv, &error);
    g_option_context_free(context);
    if (!parsed) {
        std::fprintf(stderr, _("torvalune: %s (see torvalune --help)\n"), error->message);
        g_error_free(error);
        return 2;
    }
    if (*argc > 1) {
        std::fprintf(stderr, _("torvalune: unexpected argument \"%s\" (see torvalune --help)\n"),
                     (*argv)[1]);
        return 2;
    }
    g_options.showVersion = version;
    g_options.noSound = noSound;
    if (version) {
        std::printf("torvalune %s\n", TORVALUNE_VERSION);
        return 0;
    }
    return -1;
}
