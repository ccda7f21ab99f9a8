// The Help menu's list of controls: a modal message box over the main
// window, which, like the about box, holds the frame loop while it is open.
#include <glib/gi18n-lib.h>

#include <string>

#include "desktop/keyboard_gtk.h"
#include "desktop/settings.h"
#include "desktop/strings.h"
#include "desktop/window_gtk.h"

namespace {

GtkWidget* g_controlsBox = nullptr;

void OnControlsDestroyed(GtkWidget*, gpointer) { g_controlsBox = nullptr; }

}  // namespace

void ShowControlsBox() {
    if (g_controlsBox || !g_hWnd) return;
    ClearKeyboard();
    const std::string path = SettingsPath();
    g_controlsBox = gtk_message_dialog_new(GTK_WINDOW(g_hWnd), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                           GTK_BUTTONS_OK, _(kTextControls), path.c_str());
    gtk_window_set_title(GTK_WINDOW(g_controlsBox), _(kTextControlsTitle));
    g_signal_connect(g_controlsBox, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    g_signal_connect(g_controlsBox, "destroy", G_CALLBACK(OnControlsDestroyed), nullptr);
    gtk_widget_show_all(g_controlsBox);
}

bool ControlsBoxIsOpen() { return g_controlsBox != nullptr; }
