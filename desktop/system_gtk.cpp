// Message boxes of the desktop program.
#include <gtk/gtk.h>

#include <cstdio>

#include "desktop/keyboard_gtk.h"
#include "platform/system.h"

void ShowMessageBox(const char* text, const char* caption) {
    if (!gdk_display_get_default()) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return;
    }
    // The box takes the keyboard; no key may stay held behind it.
    ClearKeyboard();
    // No owner window, an OK button, blocking until it is closed.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                            GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}
