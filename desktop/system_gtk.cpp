// Message boxes and failure reports of the desktop program.
#include <gtk/gtk.h>

#include <cstdio>

#include "desktop/keyboard_gtk.h"
#include "desktop/messages.h"
#include "desktop/system_desktop.h"
#include "platform/system.h"

void ShowMessageBox(const char* text, const char* caption, const char* details) {
    text = Translated(text);
    caption = Translated(caption);
    details = Translated(details);
    if (!gdk_display_get_default()) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        if (details) std::fprintf(stderr, "%s\n", details);
        return;
    }
    // The box takes the keyboard; no key may stay held behind it.
    ClearKeyboard();
    // No owner window, an OK button, blocking until it is closed.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                            GTK_BUTTONS_NONE, "%s", text);
    // "OK" in every language, as the about box has it (GTK's own would read
    // "OK(O)" in Japanese).
    gtk_dialog_add_button(GTK_DIALOG(box), "OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    if (details) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", details);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

void ReportFailure(const char* what, const char* path, const char* reason) {
    std::fprintf(stderr, "torvalune: %s: %s: %s\n", Translated(what), path, Translated(reason));
}
