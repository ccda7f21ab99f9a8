// The about box: a modal dialog laid out in dialog units, which follow the
// dialog's own font.
#include <glib/gi18n-lib.h>

#include <cstdint>

#include "desktop/keyboard_gtk.h"
#include "desktop/window_gtk.h"

namespace {

// ShowAboutBox builds a GTK window over the main one, places its controls at fixed positions and
// shows it without waiting for it to close. MeasureBaseUnits turns the dialog's font into pixel
// factors, and Put uses them to convert each DialogRect. g_aboutBox holds the one open box: OK and
// Escape both destroy it through CloseAboutBox, and the destroy handler clears the pointer so that
// a new box can be opened.
struct DialogRect {
    int x, y, w, h;
};

// Dialog 103 and its controls, in dialog units.
constexpr DialogRect kFrame = {22, 17, 230, 38};
constexpr DialogRect kVersionText = {50, 10, 119, 8};
constexpr DialogRect kSecondText = {49, 20, 119, 8};
constexpr DialogRect kOkButton = {195, 6, 30, 11};
constexpr DialogRect kIcon = {15, 14, 20, 20};

// N_ only marks the text for translation; _() looks it up when the box is built.
constexpr const char* kCaption = N_("About");
constexpr const char* kVersionLine = N_("torvalune ver.2.0");
constexpr const char* kSecondLine = N_("Linux desktop edition");

GtkWidget* g_aboutBox = nullptr;

// Horizontal units are a quarter of the font's average character width,
// vertical ones an eighth of its height.
struct BaseUnits {
    int x, y;
    // Adding half the divisor rounds to the nearest pixel: 50 units at x = 7 give 352 / 4 = 88.
    int ToX(int dlu) const { return (dlu * x + 2) / 4; }
    int ToY(int dlu) const { return (dlu * y + 4) / 8; }
};

BaseUnits MeasureBaseUnits(GtkWidget* dialog) {
    PangoLayout* layout = gtk_widget_create_pango_layout(
        dialog, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    // The sample has 52 letters, so width / 26 is twice the average, and adding 1 before halving
    // rounds it: 390 pixels give 15, then 8.
    BaseUnits units{(width / 26 + 1) / 2, height};
    if (units.x < 1) units.x = 1;
    if (units.y < 1) units.y = 1;
    return units;
}

void Put(GtkWidget* fixed, GtkWidget* child, const DialogRect& r, const BaseUnits& u) {
    // A size request is a minimum, so GTK may make a control larger than its rectangle if its
    // content needs it.
    gtk_widget_set_size_request(child, u.ToX(r.w), u.ToY(r.h));
    gtk_fixed_put(GTK_FIXED(fixed), child, u.ToX(r.x), u.ToY(r.y));
}

GtkWidget* StaticText(const char* text) {
    GtkWidget* label = gtk_label_new(nullptr);
    // Plain text: no mnemonic or markup processing.
    gtk_label_set_text(GTK_LABEL(label), text);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    return label;
}

void CloseAboutBox() {
    if (g_aboutBox) gtk_widget_destroy(g_aboutBox);
}

gboolean OnAboutKey(GtkWidget*, GdkEventKey* e, gpointer) {
    // FALSE passes other keys on, so Enter can still reach the default button.
    if (e->keyval != GDK_KEY_Escape) return FALSE;
    CloseAboutBox();  // Cancel: closes only the about box
    return TRUE;
}

// Runs however the box goes, also when the window manager closes it or it is destroyed with its
// parent.
void OnAboutDestroyed(GtkWidget*, gpointer) { g_aboutBox = nullptr; }

// A frame with a caption and a system menu: no minimise or maximise box.
void OnAboutRealize(GtkWidget* dialog, gpointer) {
    // The GdkWindow exists only once the dialog is realized, so these hints wait for that signal.
    GdkWindow* w = gtk_widget_get_window(dialog);
    gdk_window_set_decorations(
        w, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
    gdk_window_set_functions(w, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
}

}  // namespace

void ShowAboutBox() {
    if (g_aboutBox || !g_hWnd) return;
    // Once the dialog has the focus, the main window would miss the release of a key held now.
    ClearKeyboard();

    GtkWidget* dialog = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_aboutBox = dialog;
    gtk_window_set_title(GTK_WINDOW(dialog), _(kCaption));
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(g_hWnd));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), TRUE);

    const BaseUnits units = MeasureBaseUnits(dialog);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, units.ToX(kFrame.w), units.ToY(kFrame.h));
    gtk_container_add(GTK_CONTAINER(dialog), fixed);

    Put(fixed, StaticText(_(kVersionLine)), kVersionText, units);
    Put(fixed, StaticText(_(kSecondLine)), kSecondText, units);

    GdkPixbuf* icon = gdk_pixbuf_new_from_resource("/torvalune/icon107-32.png", nullptr);
    if (icon) {
        GtkWidget* image = gtk_image_new_from_pixbuf(icon);
        // The image holds its own reference to the pixbuf.
        g_object_unref(icon);
        gtk_widget_set_halign(image, GTK_ALIGN_START);
        gtk_widget_set_valign(image, GTK_ALIGN_START);
        Put(fixed, image, kIcon, units);
    }

    GtkWidget* ok = gtk_button_new_with_label("OK");
    Put(fixed, ok, kOkButton, units);
    // gtk_widget_grab_default below needs this flag.
    gtk_widget_set_can_default(ok, TRUE);
    g_signal_connect_swapped(ok, "clicked", G_CALLBACK(CloseAboutBox), nullptr);

    g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnAboutKey), nullptr);
    g_signal_connect(dialog, "destroy", G_CALLBACK(OnAboutDestroyed), nullptr);
    g_signal_connect(dialog, "realize", G_CALLBACK(OnAboutRealize), nullptr);

    // At (22, 17) units from the top-left of the owner's picture area.
    if (GtkWidget* picture = PictureWidget()) {
        // Without a realized picture widget the dialog is not moved, and its place is left to the
        // window manager.
        if (GdkWindow* w = gtk_widget_get_window(picture)) {
            int ox = 0, oy = 0;
            gdk_window_get_origin(w, &ox, &oy);
            gtk_window_move(GTK_WINDOW(dialog), ox + units.ToX(kFrame.x), oy + units.ToY(kFrame.y));
        }
    }

    gtk_widget_show_all(dialog);
    gtk_widget_grab_default(ok);
    gtk_widget_grab_focus(ok);
}

bool AboutBoxIsOpen() { return g_aboutBox != nullptr; }
