// The Help menu's list of controls as they are bound now: a modal message
// box over the main window, which, like the about box, holds the frame loop
// while it is open.
#include <glib/gi18n-lib.h>

#include <SDL.h>

#include <string>

#include "desktop/controller_sdl.h"
#include "desktop/e2e_names.h"
#include "desktop/keyboard_gtk.h"
#include "desktop/preferences_gtk.h"
#include "desktop/strings.h"
#include "desktop/window_gtk.h"

namespace {

// Builds the controls list afresh from the key and pad binding tables on each request, so a
// rebinding shows the next time the box opens. ShowControlsBox puts that text in a dialog, and
// g_controlsBox serves as both its handle and the open flag, set there and cleared by the destroy
// handler.
GtkWidget* g_controlsBox = nullptr;

void OnControlsDestroyed(GtkWidget*, gpointer) { g_controlsBox = nullptr; }

struct Control {
    Button button;
    const char* does;
};
// N_ only marks these strings for translation; ControlsText looks them up with _() when it builds
// each line.
constexpr Control kControls[] = {
    {Left, N_("walk left")},
    {Up, N_("walk up; on the title, a later first round")},
    {Right, N_("walk right")},
    {Down, N_("walk down; on the title, an earlier first round")},
    {ButtonA, N_("red shield; hold it to pick up a cell, let go elsewhere to swap")},
    {ButtonB, N_("blue shield, and pick up")},
    {ButtonC, N_("yellow shield, and pick up")},
    {Start, N_("start")},
};

std::string Joined(std::string list, const std::string& more) {
    return list.empty() ? more : list + ", " + more;
}

// What each game button is bound to now, keys and pad, then the shell's keys.
std::string ControlsText() {
    std::string text;
    for (const Control& c : kControls) {
        std::string keys, pad;
        for (int i = 0; i < g_keyBindingCount; ++i)
            if (g_keyBindings[i].button == c.button)
                keys = Joined(keys, KeyLabel(g_keyBindings[i].keyval));
        for (int i = 0; i < g_padBindingCount; ++i)
            if (g_padBindings[i].button == c.button)
                pad = Joined(pad, PadControlLabel(g_padBindings[i].control));
        // The range test needs the four directions to be consecutive in Button, from Left to Down.
        // The stick's name follows the D-pad's, as in "name, left stick".
        if (c.button >= Left && c.button <= Down)
            pad = Joined(pad, g_padAxes.horizontal == SDL_CONTROLLER_AXIS_RIGHTX ? _("right stick")
                                                                                 : _("left stick"));
        gchar* line =
            g_strdup_printf(_(kTextControlLine), keys.empty() ? _("(none)") : keys.c_str(),
                            pad.empty() ? _("(none)") : pad.c_str(), _(c.does));
        text += line;
        text += "\n";
        g_free(line);
    }
    return text + _(kTextControlsShell);
}

}  // namespace

// The pointer is valid until the next call, which rewrites the static string.
const char* ControlsTextNow() {
    static std::string text;
    text = ControlsText();
    return text.c_str();
}

void ShowControlsBox() {
    if (g_controlsBox || !g_hWnd) return;
    ClearKeyboard();
    // The "%s" keeps a percent sign in a label from being read as a format.
    g_controlsBox = gtk_message_dialog_new(GTK_WINDOW(g_hWnd), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                           GTK_BUTTONS_OK, "%s", ControlsText().c_str());
    gtk_window_set_title(GTK_WINDOW(g_controlsBox), _(kTextControlsTitle));
    // Any response destroys the box, which in turn runs OnControlsDestroyed; without that reset
    // the guard above would refuse to open it again.
    g_signal_connect(g_controlsBox, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    g_signal_connect(g_controlsBox, "destroy", G_CALLBACK(OnControlsDestroyed), nullptr);
    gtk_widget_show_all(g_controlsBox);
}

bool ControlsBoxIsOpen() { return g_controlsBox != nullptr; }
