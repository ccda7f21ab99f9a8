// The Preferences window: a modal dialog over the main window, like the
// about box, whose every change applies at once; OK saves them, Cancel puts
// back what was there when it opened.
#include "desktop/preferences_gtk.h"

#include <SDL.h>
#include <glib/gi18n-lib.h>

#include <string>

#include "audio/sound.h"
#include "desktop/controller_sdl.h"
#include "desktop/keyboard_gtk.h"
#include "desktop/playback_sdlmixer.h"
#include "desktop/settings.h"
#include "desktop/shell_flags.h"
#include "desktop/window_gtk.h"
#include "platform/display.h"
#include "platform/playback.h"

namespace {

// One row of the Keys and Pad pages. The name is kept untranslated, marked with N_ for the message
// catalogue, and goes through _() where it is shown.
struct GameButton {
    Button button;
    const char* name;
};
// The index in this table is the row number used across the window: in the label and button
// arrays, in g_keyCapture and g_padCapture, and as the data of the Change buttons' signals. The
// mnemonic letters L, U, R, D, A, B, C and S are thereby taken on both pages, so another label
// there needs a letter of its own.
constexpr GameButton kGameButtons[] = {
    {Left, N_("_Left")},
    {Up, N_("_Up")},
    {Right, N_("_Right")},
    {Down, N_("_Down")},
    {ButtonA, N_("_A: red shield")},
    {ButtonB, N_("_B: blue shield")},
    {ButtonC, N_("_C: yellow shield")},
    {Start, N_("_Start")},
};
constexpr int kGameButtonCount = sizeof kGameButtons / sizeof kGameButtons[0];

// Indexed by control number, in the order of SDL's SDL_GameControllerButton, so an entry cannot be
// moved or left out without misnaming those after it. PadControlLabel does the lookup and the
// translation.
constexpr const char* kPadControlNames[kPadControls] = {
    N_("A"),
    N_("B"),
    N_("X"),
    N_("Y"),
    N_("Back"),
    N_("Guide"),
    N_("Start"),
    N_("Left stick press"),
    N_("Right stick press"),
    N_("Left shoulder"),
    N_("Right shoulder"),
    N_("D-pad up"),
    N_("D-pad down"),
    N_("D-pad left"),
    N_("D-pad right"),
    N_("Misc"),
    N_("Paddle 1"),
    N_("Paddle 2"),
    N_("Paddle 3"),
    N_("Paddle 4"),
    N_("Touchpad"),
};

// Everything the window can change, as it was when it opened.
struct Snapshot {
    DesktopSettings settings;
    // Taken from the live window rather than from settings, because this window writes
    // settings.fullScreen only when OK is pressed.
    bool fullScreen;
    KeyBinding keys[kMaxKeyBindings];
    // Only the first keyCount entries of keys are filled; padCount does the same for pad.
    int keyCount;
    PadBinding pad[kMaxPadBindings];
    int padCount;
    PadAxes axes;
};
// Filled by TakeSnapshot when the window opens and read by PutBack on Cancel.
Snapshot g_before;

// Non-null exactly while the window is open: it guards against a second one, and OnDestroyed
// clears it. The message box and the file chooser use it as their parent.
GtkWidget* g_dialog = nullptr;
// These widgets belong to the dialog and go with it. The pointers are not cleared then, so they
// may be used only while g_dialog is set; the page builders fill them anew at the next opening.
GtkWidget* g_keyLabels[kGameButtonCount];
GtkWidget* g_keyButtons[kGameButtonCount];
GtkWidget* g_padLabels[kGameButtonCount];
GtkWidget* g_padButtons[kGameButtonCount];
GtkWidget* g_keyStatus = nullptr;
GtkWidget* g_padStatus = nullptr;
GtkWidget* g_padName = nullptr;
GtkWidget* g_soundfontCombo = nullptr;
// The button waiting for its new key or pad button, or -1.
int g_keyCapture = -1;
int g_padCapture = -1;
// The GLib source id of the polling timer, 0 when none runs. It must be 0 once the source is gone,
// or StopPadCapture would remove an id that no longer exists.
guint g_padTimer = 0;
bool g_padReleased = false;  // every pad button let go since the capture began

// A button's name without its mnemonic ("_A: red shield", "開始(_S)").
std::string Plain(const char* name) {
    // The mnemonic is part of the translated text, so the translation comes first and the
    // stripping after it.
    std::string text = _(name);
    const size_t open = text.find("(_");
    // The form with the letter in brackets loses its four bytes whole: "開始(_S)" becomes "開始". The
    // size test keeps the look at the closing bracket inside the string.
    if (open != std::string::npos && open + 4 <= text.size() && text[open + 3] == ')')
        text.erase(open, 4);
    // The other form loses just the underscore: "_A: red shield" becomes "A: red shield".
    const size_t mark = text.find('_');
    if (mark != std::string::npos) text.erase(mark, 1);
    return text;
}

std::string Joined(const std::string& a, const std::string& b) {
    return a.empty() ? b : a + ", " + b;
}

// A button may have several keys; they are listed in the order of the binding table, with commas
// between them. PadText does the same for the pad.
std::string KeysText(Button button) {
    std::string text;
    for (int i = 0; i < g_keyBindingCount; ++i)
        if (g_keyBindings[i].button == button)
            text = Joined(text, KeyLabel(g_keyBindings[i].keyval));
    return text.empty() ? _("(none)") : text;
}

std::string PadText(Button button) {
    std::string text;
    for (int i = 0; i < g_padBindingCount; ++i)
        if (g_padBindings[i].button == button)
            text = Joined(text, PadControlLabel(g_padBindings[i].control));
    return text.empty() ? _("(none)") : text;
}

// Rewrites every row of both pages from the binding tables and the two capture variables, so a
// handler changes those first and then calls this. Both pages must have been built by then.
void ShowBindings() {
    for (int i = 0; i < kGameButtonCount; ++i) {
        gtk_label_set_text(GTK_LABEL(g_keyLabels[i]), KeysText(kGameButtons[i].button).c_str());
        gtk_label_set_text(GTK_LABEL(g_padLabels[i]), PadText(kGameButtons[i].button).c_str());
        gtk_button_set_label(GTK_BUTTON(g_keyButtons[i]),
                             g_keyCapture == i ? _("Press a key ...") : _("Change ..."));
        gtk_button_set_label(GTK_BUTTON(g_padButtons[i]),
                             g_padCapture == i ? _("Press a pad button ...") : _("Change ..."));
    }
    const char* name = PadName();
    // Both branches give a newly allocated string, so the one g_free below fits either.
    gchar* text = name ? g_strdup_printf(_("Pad: %s"), name) : g_strdup(_("No pad is plugged in"));
    gtk_label_set_text(GTK_LABEL(g_padName), text);
    g_free(text);
}

// Waits in a nested main loop until the player answers, so other handlers and timers can run
// before it returns. Closing the box or pressing Esc gives a response other than YES and counts as
// no.
bool Confirm(const char* question) {
    // The question is passed through "%s" so that a percent sign in a key's name or a translation
    // is not read as a format.
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(g_dialog), GTK_DIALOG_MODAL,
                                            GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question);
    gtk_dialog_add_buttons(GTK_DIALOG(box), _("_No"), GTK_RESPONSE_NO, _("_Swap"), GTK_RESPONSE_YES,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_YES);
    gtk_window_set_title(GTK_WINDOW(box), _("Swap the keys?"));
    const bool yes = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_YES;
    gtk_widget_destroy(box);
    return yes;
}

// The button's keys become just this one. A key another button has is
// swapped on the player's word: that button gets this one's former keys.
void BindKey(int row, unsigned keyval) {
    const Button button = kGameButtons[row].button;
    // A row of kGameButtons, not a Button. It stays -1 when the key is free or is already this
    // button's own, and then nothing is asked.
    int other = -1;
    for (int i = 0; i < g_keyBindingCount; ++i)
        if (g_keyBindings[i].keyval == keyval && g_keyBindings[i].button != button)
            for (int r = 0; r < kGameButtonCount; ++r)
                if (kGameButtons[r].button == g_keyBindings[i].button) other = r;
    if (other >= 0) {
        gchar* question =
            g_strdup_printf(_("%s is the key of %s. Swap the keys of the two?"),
                            KeyLabel(keyval).c_str(), Plain(kGameButtons[other].name).c_str());
        const bool swap = Confirm(question);
        g_free(question);
        // Nothing has been changed up to here, so a refusal leaves the bindings as they were.
        if (!swap) return;
    }
    KeyBinding kept[kMaxKeyBindings];
    int n = 0;
    // Without a swap this is the button itself, which turns the renaming in the loop into a no-op
    // and lets the line after it drop the old keys.
    const Button otherButton = other >= 0 ? kGameButtons[other].button : button;
    // Example: Left has J, Up has K and M, and K is chosen for Left. J passes to Up, K's old entry
    // is dropped, M stays with Up, and K is added for Left below. If the chosen key had been free,
    // J would have been dropped instead.
    for (int i = 0; i < g_keyBindingCount; ++i) {
        KeyBinding b = g_keyBindings[i];
        if (b.keyval == keyval) continue;
        if (b.button == button) b.button = otherButton;
        if (b.button == button) continue;  // no swap: the old keys go
        kept[n++] = b;
    }
    // The new binding goes in after the loop, which would otherwise drop it for having the chosen
    // key.
    kept[n++] = {keyval, button};
    for (int i = 0; i < n; ++i) g_keyBindings[i] = kept[i];
    g_keyBindingCount = n;
}

// As BindKey for the pad; Start shares the colours' buttons by default, so
// only a button of another colour or direction is taken.
void BindPad(int row, int control) {
    const Button button = kGameButtons[row].button;
    int other = -1;
    for (int i = 0; i < g_padBindingCount; ++i) {
        const PadBinding& b = g_padBindings[i];
        // Start is left out on both sides: a control it shares with another button does not count
        // as taken, whether Start is the one being bound or the one that has it.
        if (b.control != control || b.button == button || b.button == Start || button == Start)
            continue;
        for (int r = 0; r < kGameButtonCount; ++r)
            if (kGameButtons[r].button == b.button) other = r;
    }
    if (other >= 0) {
        gchar* question = g_strdup_printf(
            _("%s is the pad button of %s. Swap the buttons of the two?"),
            PadControlLabel(control).c_str(), Plain(kGameButtons[other].name).c_str());
        const bool swap = Confirm(question);
        g_free(question);
        if (!swap) return;
    }
    PadBinding kept[kMaxPadBindings];
    int n = 0;
    const Button otherButton = other >= 0 ? kGameButtons[other].button : button;
    for (int i = 0; i < g_padBindingCount; ++i) {
        PadBinding b = g_padBindings[i];
        // Only the entries of the two buttons concerned are dropped, so a Start binding on the
        // same control survives. Example: control 0 is ButtonA's and Start's, control 1 is
        // ButtonB's, and 0 is chosen for ButtonB. After the swap 0 is ButtonB's and still Start's,
        // and 1 is ButtonA's.
        if (b.control == control && (b.button == button || b.button == otherButton)) continue;
        if (b.button == button) b.button = otherButton;
        if (b.button == button) continue;
        kept[n++] = b;
    }
    // The cast relies on control being a valid, non-negative number; OnPadTimer turns away the
    // negative value that means nothing is pressed.
    kept[n++] = {static_cast<uint8_t>(control), button};
    for (int i = 0; i < n; ++i) g_padBindings[i] = kept[i];
    g_padBindingCount = n;
}

void SetStatus(GtkWidget* label, const char* text) { gtk_label_set_text(GTK_LABEL(label), text); }

gboolean OnDialogKey(GtkWidget*, GdkEventKey* e, gpointer) {
    // With no capture waiting, the key goes on to GTK, so Tab, Enter, Esc and the mnemonics work
    // as usual.
    if (g_keyCapture < 0) return FALSE;
    const int row = g_keyCapture;
    // One press ends the capture whatever comes of it. After a refused key the player has to press
    // Change again.
    g_keyCapture = -1;
    // By its place, as the game reads it.
    const unsigned keyval = PositionKeyval(e->keyval, e->hardware_keycode);
    // A key pressed with Ctrl or Alt held is refused along with the shell's own keys, and the
    // bindings stay as they are.
    if (IsShellKey(keyval) || (e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) {
        gchar* text = g_strdup_printf(_("%s is the game's own key; it cannot be bound"),
                                      KeyLabel(keyval).c_str());
        SetStatus(g_keyStatus, text);
        g_free(text);
    } else {
        SetStatus(g_keyStatus, "");
        BindKey(row, keyval);
    }
    ShowBindings();
    return TRUE;  // the key is taken, Esc included
}

// Only one row can wait for a key: a second Change button takes the capture over, and ShowBindings
// gives the first its usual label back.
void OnChangeKey(GtkButton*, gpointer row) {
    g_keyCapture = GPOINTER_TO_INT(row);
    SetStatus(g_keyStatus, "");
    ShowBindings();
}

// Does nothing harmful when no capture is running, so the handlers call it without asking first.
void StopPadCapture() {
    if (g_padTimer) g_source_remove(g_padTimer);
    g_padTimer = 0;
    g_padCapture = -1;
}

// The pad is polled from a timer while a capture runs. A button counts only after one poll has
// found nothing pressed, so one still held down when Change was clicked is not taken as the
// answer.
gboolean OnPadTimer(gpointer) {
    const int control = PadControlPressed();
    if (control < 0) {
        g_padReleased = true;
        ShowBindings();  // a pad plugged in or pulled out shows
        return G_SOURCE_CONTINUE;
    }
    if (!g_padReleased || g_padCapture < 0) return G_SOURCE_CONTINUE;
    const int row = g_padCapture;
    // Both are cleared before BindPad, which may ask its question in a nested main loop. If the
    // window is closed or the capture stopped meanwhile, StopPadCapture then finds no timer to
    // remove; the source ends by this function's return value.
    g_padTimer = 0;
    g_padCapture = -1;
    BindPad(row, control);
    ShowBindings();
    return G_SOURCE_REMOVE;
}

void OnChangePad(GtkButton*, gpointer row) {
    // Ends a capture of another row first, so that two timers never run at once.
    StopPadCapture();
    if (!PadName()) {
        SetStatus(g_padStatus, _("No pad is plugged in"));
        return;
    }
    SetStatus(g_padStatus, "");
    g_padCapture = GPOINTER_TO_INT(row);
    g_padReleased = false;
    // Every 20 ms, about fifty looks a second.
    g_padTimer = g_timeout_add(20, OnPadTimer, nullptr);
    ShowBindings();
}

void OnKeysDefault(GtkButton*, gpointer) {
    // A waiting capture is dropped, or the next key press would change the defaults just restored.
    // Cancel still brings back the bindings from before, as they are in the snapshot.
    g_keyCapture = -1;
    SetDefaultKeyBindings();
    ShowBindings();
}

GtkWidget* g_stickCombo = nullptr;
GtkWidget* g_deadZone = nullptr;

// Setting the two widgets fires OnStick and OnDeadZone, which write the shown values back to
// g_padAxes. For values the widgets can show that changes nothing; a dead zone above 95 would come
// back as 95.
void ShowPadAxes() {
    gtk_combo_box_set_active(GTK_COMBO_BOX(g_stickCombo),
                             g_padAxes.horizontal == SDL_CONTROLLER_AXIS_RIGHTX ? 1 : 0);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(g_deadZone), g_padAxes.deadZone);
}

void OnPadDefault(GtkButton*, gpointer) {
    StopPadCapture();
    SetDefaultPadBindings();
    ShowPadAxes();
    ShowBindings();
}

// --- The pages ------------------------------------------------------------

GtkWidget* Page(GtkWidget* notebook, const char* title) {
    // The notebook takes the grid over; the pointer returned is for filling it, not for freeing
    // it.
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
    // (The rows' letters take the mnemonics; Ctrl+Page Down turns the pages.)
    gtk_notebook_append_page(GTK_NOTEBOOK(notebook), grid, gtk_label_new(title));
    return grid;
}

GtkWidget* Caption(const char* text, GtkWidget* target) {
    // The underlined letter with Alt acts on the target rather than on the label, so a target has
    // to exist before its caption is made.
    GtkWidget* label = gtk_label_new_with_mnemonic(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    if (target) gtk_label_set_mnemonic_widget(GTK_LABEL(label), target);
    return label;
}

void OnFullScreen(GtkToggleButton* check, gpointer) {
    const bool wanted = gtk_toggle_button_get_active(check);
    // Nothing to do when the window is already in the wanted mode; toggling then would leave it.
    if (wanted == !g_bWindowed) return;
    // A failed switch ends in the destruction of the main window, which takes this dialog with it.
    if (!ToggleScreenMode()) gtk_widget_destroy(g_hWnd);
}

void OnScale(GtkSpinButton* spin, gpointer) {
    SetWindowScale(gtk_spin_button_get_value_as_int(spin));
}

void OnScaleMode(GtkComboBox* combo, gpointer) {
    // The 1 is the place of the sharp entry in the list that ScreenPage fills; the order there and
    // the test here must agree.
    g_settings.scaleMode =
        gtk_combo_box_get_active(combo) == 1 ? ScaleMode::Sharp : ScaleMode::Whole;
    if (GtkWidget* picture = PictureWidget()) gtk_widget_queue_draw(picture);
}

void OnHideCursor(GtkToggleButton* check, gpointer) {
    g_settings.hideCursor = gtk_toggle_button_get_active(check);
    RefreshCursor();
}

void ScreenPage(GtkWidget* notebook) {
    GtkWidget* grid = Page(notebook, _("Screen"));
    GtkWidget* full = gtk_check_button_new_with_mnemonic(_("_Full screen"));
    // On this page each widget gets its present value before its signal is connected, so opening
    // the window does not run the handlers and apply anything.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(full), !g_bWindowed);
    g_signal_connect(full, "toggled", G_CALLBACK(OnFullScreen), nullptr);
    gtk_grid_attach(GTK_GRID(grid), full, 0, 0, 2, 1);

    // The upper limit 8 is also kMaxWindowScale in desktop/options.h, the limit of --scale. The
    // two are separate numbers and have to be changed together.
    GtkWidget* scale = gtk_spin_button_new_with_range(1, 8, 1);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(scale), g_settings.scale);
    g_signal_connect(scale, "value-changed", G_CALLBACK(OnScale), nullptr);
    gtk_grid_attach(GTK_GRID(grid), Caption(_("Window _scale (times 640 x 480)"), scale), 0, 1, 1,
                    1);
    gtk_grid_attach(GTK_GRID(grid), scale, 1, 1, 1, 1);

    GtkWidget* mode = gtk_combo_box_text_new();
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(mode), _("Whole factor, black around it"));
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(mode), _("Sharp fit, as large as fits"));
    // The comparison serves as the index: false is entry 0, the whole factor, and true is entry 1,
    // the sharp fit.
    gtk_combo_box_set_active(GTK_COMBO_BOX(mode), g_settings.scaleMode == ScaleMode::Sharp);
    g_signal_connect(mode, "changed", G_CALLBACK(OnScaleMode), nullptr);
    gtk_grid_attach(GTK_GRID(grid), Caption(_("Pic_ture"), mode), 0, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), mode, 1, 2, 1, 1);

    GtkWidget* cursor = gtk_check_button_new_with_mnemonic(_("_Hide the pointer over the picture"));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(cursor), g_settings.hideCursor);
    g_signal_connect(cursor, "toggled", G_CALLBACK(OnHideCursor), nullptr);
    gtk_grid_attach(GTK_GRID(grid), cursor, 0, 3, 2, 1);
}

// One row per game button: its name, what it is bound to, a Change button.
void BindingRows(GtkWidget* grid, GtkWidget** labels, GtkWidget** buttons, GCallback change) {
    // Rows count from 0 of the grid given. The labels and buttons stay empty until ShowBindings
    // fills them.
    for (int i = 0; i < kGameButtonCount; ++i) {
        buttons[i] = gtk_button_new_with_label("");
        // Alt and the name's letter changes it.
        GtkWidget* name = Caption(_(kGameButtons[i].name), buttons[i]);
        labels[i] = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(labels[i]), 0.0f);
        gtk_widget_set_hexpand(labels[i], TRUE);
        // The callback gets the row number, not the Button value; OnChangeKey and OnChangePad
        // unpack it with GPOINTER_TO_INT.
        g_signal_connect(buttons[i], "clicked", change, GINT_TO_POINTER(i));
        gtk_grid_attach(GTK_GRID(grid), name, 0, i, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), labels[i], 1, i, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), buttons[i], 2, i, 1, 1);
    }
}

GtkWidget* StatusLabel() {
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    return label;
}

void KeysPage(GtkWidget* notebook) {
    GtkWidget* grid = Page(notebook, _("Keys"));
    BindingRows(grid, g_keyLabels, g_keyButtons, G_CALLBACK(OnChangeKey));
    g_keyStatus = StatusLabel();
    // The eight binding rows take grid rows 0 to 7, so the status line is row 8 and the reset
    // button row 9.
    gtk_grid_attach(GTK_GRID(grid), g_keyStatus, 0, kGameButtonCount, 3, 1);
    GtkWidget* reset = gtk_button_new_with_mnemonic(_("Restore the de_fault keys"));
    g_signal_connect(reset, "clicked", G_CALLBACK(OnKeysDefault), nullptr);
    gtk_grid_attach(GTK_GRID(grid), reset, 0, kGameButtonCount + 1, 3, 1);
}

void OnStick(GtkComboBox* combo, gpointer) {
    const bool right = gtk_combo_box_get_active(combo) == 1;
    // Both axes change together, so the two directions are read from the same stick.
    g_padAxes.horizontal = right ? SDL_CONTROLLER_AXIS_RIGHTX : SDL_CONTROLLER_AXIS_LEFTX;
    g_padAxes.vertical = right ? SDL_CONTROLLER_AXIS_RIGHTY : SDL_CONTROLLER_AXIS_LEFTY;
}

void OnDeadZone(GtkSpinButton* spin, gpointer) {
    g_padAxes.deadZone = gtk_spin_button_get_value_as_int(spin);
}

void PadPage(GtkWidget* notebook) {
    GtkWidget* grid = Page(notebook, _("Pad"));
    g_padName = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(g_padName), 0.0f);
    gtk_grid_attach(GTK_GRID(grid), g_padName, 0, 0, 3, 1);
    // BindingRows starts at row 0, which the pad's name has on this page, so the rows get a grid
    // of their own.
    GtkWidget* rows = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(rows), 6);
    gtk_grid_set_column_spacing(GTK_GRID(rows), 12);
    BindingRows(rows, g_padLabels, g_padButtons, G_CALLBACK(OnChangePad));
    gtk_grid_attach(GTK_GRID(grid), rows, 0, 1, 3, 1);

    g_stickCombo = gtk_combo_box_text_new();
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(g_stickCombo), _("Left stick"));
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(g_stickCombo), _("Right stick"));
    g_signal_connect(g_stickCombo, "changed", G_CALLBACK(OnStick), nullptr);
    gtk_grid_attach(GTK_GRID(grid), Caption(_("_Walk with"), g_stickCombo), 0, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), g_stickCombo, 1, 2, 2, 1);

    g_deadZone = gtk_spin_button_new_with_range(0, 95, 5);
    g_signal_connect(g_deadZone, "value-changed", G_CALLBACK(OnDeadZone), nullptr);
    gtk_grid_attach(GTK_GRID(grid),
                    Caption(_("Dead _zone (part of the stick's travel, percent)"), g_deadZone), 0,
                    3, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), g_deadZone, 1, 3, 2, 1);
    // Unlike on the Screen page, the handlers are connected already. Both widgets must exist by
    // now, since this fills the two of them.
    ShowPadAxes();

    g_padStatus = StatusLabel();
    gtk_grid_attach(GTK_GRID(grid), g_padStatus, 0, 4, 3, 1);
    GtkWidget* reset = gtk_button_new_with_mnemonic(_("R_estore the default pad buttons"));
    g_signal_connect(reset, "clicked", G_CALLBACK(OnPadDefault), nullptr);
    gtk_grid_attach(GTK_GRID(grid), reset, 0, 5, 3, 1);
}

void OnMusicVolume(GtkRange* range, gpointer) {
    // Adding a half makes the cast round instead of cut: 54.99 becomes 55, not 54.
    g_settings.musicVolume = static_cast<int>(gtk_range_get_value(range) + 0.5);
    SetMusicVolume(g_settings.musicVolume);
}

void OnEffectsVolume(GtkRange* range, gpointer) {
    g_settings.effectsVolume = static_cast<int>(gtk_range_get_value(range) + 0.5);
    SetEffectsVolume(g_settings.effectsVolume);
    // Heard at once: the shield's sound at the new level, each change its
    // own (the game, held, starts no tick of sound).
    BeginAudioTick();
    PlaySound(SndShield);
}

void ApplyMute() {
    if (g_settings.mute)
        MuteAudio();
    else
        UnmuteAudio();
}

void OnMute(GtkToggleButton* check, gpointer) {
    g_settings.mute = gtk_toggle_button_get_active(check);
    ApplyMute();
}

// The soundfont list: the usual places' first, then the player's own file.
constexpr int kMaxFonts = 16;
// Pointers into the fixed list of places that FoundSoundfonts walks; they are not owned here and
// must not be freed.
const char* g_fonts[kMaxFonts];
int g_fontCount = 0;
// Set while FillSoundfonts rebuilds the list, because emptying it and choosing the active row fire
// "changed", which OnSoundfont would take for the player's choice.
bool g_fillingFonts = false;

// Each row's id says what it does: the empty id stands for the usual places, a path for that font,
// and "\n", which is no file's full path, for the file chooser.
void FillSoundfonts() {
    g_fillingFonts = true;
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(g_soundfontCombo);
    gtk_combo_box_text_remove_all(combo);
    gtk_combo_box_text_append(combo, "", _("The first found"));
    g_fontCount = FoundSoundfonts(g_fonts, kMaxFonts);
    for (int i = 0; i < g_fontCount; ++i) gtk_combo_box_text_append(combo, g_fonts[i], g_fonts[i]);
    const std::string& chosen = g_settings.soundfont;
    bool listed = chosen.empty();
    // Compared as text, so a chosen file that is a link to a listed font still gets its own row.
    for (int i = 0; i < g_fontCount; ++i) listed = listed || chosen == g_fonts[i];
    if (!listed) gtk_combo_box_text_append(combo, chosen.c_str(), chosen.c_str());
    gtk_combo_box_text_append(combo, "\n", _("Another file ..."));
    // The setting and the ids share one form, so an empty setting selects the first row. The lines
    // above make sure a row with the chosen id exists.
    gtk_combo_box_set_active_id(GTK_COMBO_BOX(combo), chosen.c_str());
    g_fillingFonts = false;
}

void UseSoundfont(const std::string& path) {
    // Choosing the same font again would reload it and start the tune from the top.
    if (path == g_settings.soundfont) return;
    g_settings.soundfont = path;
    // The result is not used: it is also false when there is no sound device, which says nothing
    // about the path. The setting keeps the path either way.
    ChooseSoundfont(path.c_str());
}

void OnSoundfont(GtkComboBox* combo, gpointer) {
    if (g_fillingFonts) return;
    const char* id = gtk_combo_box_get_active_id(combo);
    if (!id) return;
    if (std::string(id) != "\n") {
        UseSoundfont(id);
        return;
    }
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        _("A soundfont for the tunes"), GTK_WINDOW(g_dialog), GTK_FILE_CHOOSER_ACTION_OPEN,
        _("_Cancel"), GTK_RESPONSE_CANCEL, _("_Open"), GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, _("Soundfonts (.sf2, .sf3)"));
    gtk_file_filter_add_pattern(filter, "*.sf2");
    gtk_file_filter_add_pattern(filter, "*.sf3");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        // The name is null when the chosen file has no local path; then the font stays as it was.
        if (file) UseSoundfont(file);
        g_free(file);
    }
    gtk_widget_destroy(chooser);
    // Needed after a cancel too: it moves the list from "Another file ..." back to the font in
    // use. After a choice it adds the new file's row.
    FillSoundfonts();
}

GtkWidget* VolumeScale(int value, GCallback changed) {
    GtkWidget* scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 5);
    gtk_scale_set_digits(GTK_SCALE(scale), 0);
    gtk_scale_set_value_pos(GTK_SCALE(scale), GTK_POS_RIGHT);
    // Set before the handler is connected, or opening the window would already play the effects'
    // test sound.
    gtk_range_set_value(GTK_RANGE(scale), value);
    gtk_widget_set_hexpand(scale, TRUE);
    gtk_widget_set_size_request(scale, 240, -1);
    g_signal_connect(scale, "value-changed", changed, nullptr);
    return scale;
}

void SoundPage(GtkWidget* notebook) {
    GtkWidget* grid = Page(notebook, _("Sound"));
    GtkWidget* music = VolumeScale(g_settings.musicVolume, G_CALLBACK(OnMusicVolume));
    gtk_widget_set_name(music, "music_volume");
    gtk_grid_attach(GTK_GRID(grid), Caption(_("_Music volume (%)"), music), 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), music, 1, 0, 1, 1);
    GtkWidget* effects = VolumeScale(g_settings.effectsVolume, G_CALLBACK(OnEffectsVolume));
    gtk_widget_set_name(effects, "effects_volume");
    gtk_grid_attach(GTK_GRID(grid), Caption(_("_Effects volume (%)"), effects), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), effects, 1, 1, 1, 1);
    GtkWidget* mute = gtk_check_button_new_with_mnemonic(_("Mute: no _sound at all"));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(mute), g_settings.mute);
    g_signal_connect(mute, "toggled", G_CALLBACK(OnMute), nullptr);
    gtk_grid_attach(GTK_GRID(grid), mute, 0, 2, 2, 1);
    g_soundfontCombo = gtk_combo_box_text_new();
    FillSoundfonts();
    g_signal_connect(g_soundfontCombo, "changed", G_CALLBACK(OnSoundfont), nullptr);
    gtk_grid_attach(GTK_GRID(grid), Caption(_("Soundfont for the _tunes"), g_soundfontCombo), 0, 3,
                    1, 1);
    gtk_grid_attach(GTK_GRID(grid), g_soundfontCombo, 1, 3, 1, 1);
}

// --- Opening and closing ---------------------------------------------------

void TakeSnapshot() {
    // A full copy, the soundfont's path included, so later changes to g_settings do not reach it.
    g_before.settings = g_settings;
    g_before.fullScreen = !g_bWindowed;
    for (int i = 0; i < g_keyBindingCount; ++i) g_before.keys[i] = g_keyBindings[i];
    g_before.keyCount = g_keyBindingCount;
    for (int i = 0; i < g_padBindingCount; ++i) g_before.pad[i] = g_padBindings[i];
    g_before.padCount = g_padBindingCount;
    g_before.axes = g_padAxes;
}

// Cancel: everything back as it was, at once.
void PutBack() {
    const Snapshot& b = g_before;
    for (int i = 0; i < b.keyCount; ++i) g_keyBindings[i] = b.keys[i];
    g_keyBindingCount = b.keyCount;
    for (int i = 0; i < b.padCount; ++i) g_padBindings[i] = b.pad[i];
    g_padBindingCount = b.padCount;
    g_padAxes = b.axes;
    // Remembered before the settings are overwritten, so that the font is reloaded only if it was
    // changed; a reload interrupts the tune.
    const std::string font = g_settings.soundfont;
    g_settings = b.settings;
    if (font != b.settings.soundfont) ChooseSoundfont(b.settings.soundfont.c_str());
    SetMusicVolume(g_settings.musicVolume);
    SetEffectsVolume(g_settings.effectsVolume);
    SetWindowScale(g_settings.scale);
    RefreshCursor();
    if (GtkWidget* picture = PictureWidget()) gtk_widget_queue_draw(picture);
    // Toggles only when the window's mode differs from the snapshot's. It stands last because a
    // failure brings down the main window.
    if (b.fullScreen != !g_bWindowed && !ToggleScreenMode()) gtk_widget_destroy(g_hWnd);
}

void OnResponse(GtkDialog* dialog, gint response, gpointer) {
    // Captures end before anything else: the error box below runs a main loop in which the timer
    // could still bind a button.
    StopPadCapture();
    g_keyCapture = -1;
    // Any other response counts as Cancel, including Esc and the window's close button.
    if (response == GTK_RESPONSE_OK) {
        g_settings.fullScreen = !g_bWindowed;
        // Null means saved; otherwise it is the reason, untranslated. After a failure the window
        // still closes and the changes stay in force for this run, as PutBack is not called.
        if (const char* why = SaveSettingsNow()) {
            GtkWidget* box =
                gtk_message_dialog_new(GTK_WINDOW(dialog), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                       GTK_BUTTONS_NONE, "%s", _("The settings cannot be saved."));
            gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s: %s",
                                                     SettingsPath().c_str(), _(why));
            gtk_dialog_add_button(GTK_DIALOG(box), "OK", GTK_RESPONSE_OK);
            gtk_dialog_run(GTK_DIALOG(box));
            gtk_widget_destroy(box);
        }
    } else {
        PutBack();
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void OnDestroyed(GtkWidget*, gpointer) {
    // Repeated here because the window can also go with its parent, with no response. A timer left
    // running would write to labels that no longer exist.
    StopPadCapture();
    g_dialog = nullptr;
    ClearKeyboard();
    // The game's own rule again: silent while it stands still.
    if (!g_bActive || g_settings.mute) MuteAudio();
}

}  // namespace

std::string PadControlLabel(int control) {
    // Also guards the table lookup against a number out of range, which gives "?" instead.
    if (control < 0 || control >= kPadControls) return "?";
    return _(kPadControlNames[control]);
}

// Returns as soon as the window is shown. The rest happens in the signal handlers, up to
// OnDestroyed; a call while it is open does nothing.
void ShowPreferences() {
    if (g_dialog || !g_hWnd) return;
    ClearKeyboard();
    // Must come before the pages are built, since filling the Pad page already writes to
    // g_padAxes.
    TakeSnapshot();
    g_keyCapture = g_padCapture = -1;
    g_dialog = gtk_dialog_new_with_buttons(
        _("Preferences"), GTK_WINDOW(g_hWnd),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), _("Cancel"),
        GTK_RESPONSE_CANCEL, _("_OK"), GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(g_dialog), GTK_RESPONSE_OK);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(g_dialog), TRUE);
    GtkWidget* notebook = gtk_notebook_new();
    ScreenPage(notebook);
    KeysPage(notebook);
    PadPage(notebook);
    SoundPage(notebook);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(g_dialog))), notebook);
    // Only after KeysPage and PadPage, whose labels and buttons it fills.
    ShowBindings();
    // Runs before the dialog's own key handling, so that a capture can take Esc or Enter before
    // they close the window.
    g_signal_connect(g_dialog, "key-press-event", G_CALLBACK(OnDialogKey), nullptr);
    g_signal_connect(g_dialog, "response", G_CALLBACK(OnResponse), nullptr);
    g_signal_connect(g_dialog, "destroy", G_CALLBACK(OnDestroyed), nullptr);
    gtk_widget_show_all(g_dialog);
    // Heard while it is open, though the game stands still.
    if (!g_settings.mute) UnmuteAudio();
}

bool PreferencesAreOpen() { return g_dialog != nullptr; }
