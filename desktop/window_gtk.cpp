// The main window: its creation, its menu and the handling of its events
// (destruction, activation, keys, menu commands, mouse moves).
#include "desktop/window_gtk.h"

#include <cstdint>
#include <span>

#include "desktop/controller_sdl.h"
#include "desktop/keyboard_gtk.h"
#include "desktop/options.h"
#include "desktop/playback_sdlmixer.h"
#include "desktop/preferences_gtk.h"
#include "desktop/settings.h"
#include "desktop/strings.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/playback.h"
#include "video/video.h"
#include "world/world.h"

// The embedded GResource bundle (menu.ui and the icons), generated at build
// time.
std::span<const uint8_t> DesktopResources();

GtkWidget* g_hWnd = nullptr;
int g_windowScale = 1;
uint8_t g_bActive = 1;
bool g_bQuitPosted = false;

namespace {

constexpr const char* kResourcePath = "/torvalune/";

GtkWidget* g_layout = nullptr;   // vertical box: menu bar (windowed), picture
GtkWidget* g_overlay = nullptr;  // holds g_layout; the menu bar in full screen
GtkWidget* g_menuBar = nullptr;
GtkWidget* g_picture = nullptr;
GtkWidget* g_subMenus[3] = {};
bool g_bMenuAttached = true;
bool g_bMenuInOverlay = false;
bool g_bMinimised = false;
bool g_bFocused = true;
bool g_bPaused = false;
int g_platformCursorCount = 0;
constexpr unsigned kShellKeycodes = 256;
bool g_shellKeyDown[kShellKeycodes];

GdkPixbuf* LoadIcon(const char* name) {
    char path[64];
    g_snprintf(path, sizeof path, "%s%s", kResourcePath, name);
    return gdk_pixbuf_new_from_resource(path, nullptr);
}

// The game ticks while the window has the focus, is not minimised and is
// not paused; otherwise it stands still, muted, under the pause overlay.
void ApplyActivity() {
    const uint8_t active = g_bFocused && !g_bMinimised && !g_bPaused ? 1 : 0;
    if (active == g_bActive) return;
    g_bActive = active;
    if (active) {
        DropKeyboardTaps();
        DropControllerTaps();
        if (!g_settings.mute) UnmuteAudio();
    } else if (!PreferencesAreOpen()) {
        // (The preferences' volumes are heard while the game is held.)
        MuteAudio();
    }
    if (g_picture) gtk_widget_queue_draw(g_picture);
}

// The key releases now go elsewhere; nothing may stay held.
void ForgetKeys() {
    ClearKeyboard();
    for (bool& k : g_shellKeyDown) k = false;
}

void LoseFocus() {
    g_bFocused = false;
    ForgetKeys();
    ApplyActivity();
}

int MenuBarHeight() {
    int natural = 0;
    if (g_menuBar && g_bMenuAttached) gtk_widget_get_preferred_height(g_menuBar, nullptr, &natural);
    return natural;
}

// The largest scale up to `wanted` whose window fits the monitor's work area.
int FittingScale(int wanted) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return wanted;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int scale = wanted;
    while (scale > 1 &&
           (kScreenW * scale > area.width || kScreenH * scale + MenuBarHeight() > area.height))
        --scale;
    return scale;
}

// The whole factor, in logical pixels, that the window shows the picture at.
int CurrentScale() {
    if (!g_picture || !gtk_widget_get_realized(g_picture)) return g_windowScale;
    const PicturePlacement p = PlacePicture(gtk_widget_get_allocated_width(g_picture),
                                            gtk_widget_get_allocated_height(g_picture),
                                            gtk_widget_get_scale_factor(g_picture));
    const int scale = static_cast<int>(p.scale);
    return scale < 1 ? 1 : scale > kMaxWindowScale ? kMaxWindowScale : scale;
}

// The menu's commands, each its own handler as GtkBuilder connects them.
void ScreenModeCommand() {
    if (!ToggleScreenMode()) gtk_widget_destroy(g_hWnd);
}

void OnCommandExit(GtkMenuItem*, gpointer) { gtk_widget_destroy(g_hWnd); }
void OnCommandAbout(GtkMenuItem*, gpointer) { ShowAboutBox(); }
void OnCommandControls(GtkMenuItem*, gpointer) { ShowControlsBox(); }
void OnCommandPreferences(GtkMenuItem*, gpointer) { ShowPreferences(); }
void OnCommandScreenMode(GtkMenuItem*, gpointer) { ScreenModeCommand(); }
// The open menu takes the keyboard, so the game would never see releases.
void OnMenuShown(GtkWidget*, gpointer) { ForgetKeys(); }

void OnDestroy(GtkWidget*, gpointer) {
    g_bQuitPosted = true;
    g_settings.fullScreen = !g_bWindowed;
    SaveSettings();
    ReleaseVideo();
    ReleaseInput();
    ReleaseAudio();
    g_hWnd = nullptr;
    g_picture = nullptr;
    g_menuBar = nullptr;
    g_layout = nullptr;
    g_overlay = nullptr;
    for (GtkWidget*& m : g_subMenus) m = nullptr;
}

// Alt combinations, Alt itself and F10 belong to the menu bar, as system
// keys do; every other key is the game's.
bool IsMenuKey(const GdkEventKey* e) {
    if (e->state & GDK_MOD1_MASK) return true;
    switch (e->keyval) {
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R:
        case GDK_KEY_Meta_L:
        case GDK_KEY_Meta_R:
        case GDK_KEY_F10: return true;
        default: return false;
    }
}

bool IsAltEnter(const GdkEventKey* e) {
    return (e->state & GDK_MOD1_MASK) &&
           (e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter);
}

// A key held down repeats its press; the toggles take only the first.
bool FirstPress(unsigned code) {
    if (code >= kShellKeycodes) return true;
    if (g_shellKeyDown[code]) return false;
    g_shellKeyDown[code] = true;
    return true;
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* e, gpointer) {
    // Alt+Enter, the full-screen key players try first: the shell's, not
    // the game's Start.
    if (IsAltEnter(e)) {
        if (FirstPress(e->hardware_keycode)) ScreenModeCommand();
        return TRUE;
    }
    KeyboardEvent(e->keyval, e->hardware_keycode, true);
    if (IsMenuKey(e)) return FALSE;
    if ((e->state & GDK_CONTROL_MASK) && e->keyval == GDK_KEY_comma) {
        ShowPreferences();
        return TRUE;
    }
    // A request like the close box's, handled on a later pass.
    if (e->keyval == GDK_KEY_Escape) gtk_window_close(GTK_WINDOW(g_hWnd));
    const unsigned code = e->hardware_keycode;
    if (!FirstPress(code)) return TRUE;
    if (e->keyval == GDK_KEY_F11) ScreenModeCommand();
    // P by its place on the board, like the game's letter keys.
    if (e->keyval == GDK_KEY_Pause || PositionKeyval(e->keyval, code) == GDK_KEY_p) {
        g_bPaused = !g_bPaused;
        ApplyActivity();
    }
    return TRUE;
}

gboolean OnKeyRelease(GtkWidget*, GdkEventKey* e, gpointer) {
    KeyboardEvent(e->keyval, e->hardware_keycode, false);
    if (e->hardware_keycode < kShellKeycodes) g_shellKeyDown[e->hardware_keycode] = false;
    return IsMenuKey(e) ? FALSE : TRUE;
}

gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer) {
    LoseFocus();
    return FALSE;
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer) {
    g_bFocused = true;
    ApplyActivity();
    return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* e, gpointer) {
    if (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
        g_bMinimised = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        if (g_bMinimised) {
            LoseFocus();
        } else {
            // The focus may have come back before the window was restored.
            g_bFocused = gtk_window_is_active(GTK_WINDOW(g_hWnd));
            ApplyActivity();
        }
    }
    return FALSE;
}

// A window the player resized to another whole factor: that scale is the
// one chosen now. Read as it happens, since by the window's destruction the
// picture is gone; never in full screen or maximised, which are no size.
void OnPictureAllocated(GtkWidget*, GdkRectangle*, gpointer) {
    GdkWindow* window = g_hWnd ? gtk_widget_get_window(g_hWnd) : nullptr;
    constexpr int kNoSize =
        GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_TILED;
    if (!g_bWindowed || !window || (gdk_window_get_state(window) & kNoSize)) return;
    const int scale = CurrentScale();
    if (scale == g_windowScale) return;
    g_windowScale = scale;
    g_settings.scale = scale;
}

gboolean OnPictureMotion(GtkWidget*, GdkEventMotion* e, gpointer) {
    AutoHideMenu(PictureRowAt(e->y));
    return FALSE;
}

// Full screen: a covered menu bar lies over the picture's top rows and takes
// the pointer there; entering it counts as a move too, since a pointer that
// jumps onto it may bring no motion event.
void MenuBarPointer(GtkWidget* bar, double barX, double barY) {
    int x = 0, y = 0;
    if (g_picture && gtk_widget_translate_coordinates(bar, g_picture, static_cast<int>(barX),
                                                      static_cast<int>(barY), &x, &y))
        AutoHideMenu(PictureRowAt(y));
}

gboolean OnMenuBarMotion(GtkWidget* bar, GdkEventMotion* e, gpointer) {
    MenuBarPointer(bar, e->x, e->y);
    return FALSE;
}

// GTK 3 on Wayland, when a menu opens by its key and the pointer is over
// none of the program's windows, makes up crossings into the bar at its
// corner: the bar would take them for the pointer on its first title and
// open that menu in place of the key's. A real crossing has the pointer
// over one of the program's windows.
bool CrossingIsMadeUp(GtkWidget* bar, const GdkEventCrossing* e) {
    if (e->type != GDK_ENTER_NOTIFY || e->mode != GDK_CROSSING_NORMAL) return false;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(bar));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    return pointer && !gdk_device_get_window_at_position(pointer, nullptr, nullptr);
}

gboolean OnMenuBarCrossing(GtkWidget* bar, GdkEventCrossing* e, gpointer) {
    if (CrossingIsMadeUp(bar, e)) return TRUE;
    MenuBarPointer(bar, e->x, e->y);
    return FALSE;
}

// A pointer that jumps from the menu bar onto the picture may bring no
// motion event there; entering the picture counts as a move.
gboolean OnPictureEnter(GtkWidget*, GdkEventCrossing* e, gpointer) {
    AutoHideMenu(PictureRowAt(e->y));
    return FALSE;
}

// Full screen: the menu bar lies over the top of the picture, as wide as it.
gboolean OnOverlayChildPosition(GtkOverlay*, GtkWidget* child, GdkRectangle* out, gpointer) {
    if (child != g_menuBar || !g_picture) return FALSE;
    GtkAllocation area;
    gtk_widget_get_allocation(g_picture, &area);
    const PicturePlacement p =
        ShownPlacement(area.width, area.height, gtk_widget_get_scale_factor(g_picture));
    int natural = 0;
    gtk_widget_get_preferred_height(child, nullptr, &natural);
    out->x = area.x + static_cast<int>(p.x);
    out->y = area.y + static_cast<int>(p.y);
    out->width = static_cast<int>(kScreenW * p.scale);
    out->height = natural;
    return TRUE;
}

void ApplyCursor() {
    if (!g_hWnd) return;
    GdkWindow* w = gtk_widget_get_window(g_hWnd);
    if (!w) return;
    // The player's choice hides it over the picture only, never the menu.
    if (GdkWindow* picture = g_picture ? gtk_widget_get_window(g_picture) : nullptr) {
        GdkCursor* blank =
            g_settings.hideCursor
                ? gdk_cursor_new_for_display(gdk_window_get_display(picture), GDK_BLANK_CURSOR)
                : nullptr;
        gdk_window_set_cursor(picture, blank);
        if (blank) g_object_unref(blank);
    }
    if (g_platformCursorCount < 0) {
        GdkCursor* blank = gdk_cursor_new_for_display(gdk_window_get_display(w), GDK_BLANK_CURSOR);
        gdk_window_set_cursor(w, blank);
        g_object_unref(blank);
    } else {
        gdk_window_set_cursor(w, nullptr);
    }
}

// Moves the menu bar between its windowed place above the picture and the
// overlay over the picture.
void PlaceMenuBar(bool inOverlay) {
    if (g_bMenuInOverlay == inOverlay) return;
    g_object_ref(g_menuBar);
    gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(g_menuBar)), g_menuBar);
    if (inOverlay) {
        gtk_overlay_add_overlay(GTK_OVERLAY(g_overlay), g_menuBar);
    } else {
        gtk_box_pack_start(GTK_BOX(g_layout), g_menuBar, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(g_layout), g_menuBar, 0);
    }
    g_object_unref(g_menuBar);
    g_bMenuInOverlay = inOverlay;
}

}  // namespace

void RegisterProgram(const char* name) {
    g_set_prgname(name);
    gdk_set_program_class(name);
    const std::span<const uint8_t> data = DesktopResources();
    GBytes* bytes = g_bytes_new_static(data.data(), data.size());
    GResource* resource = g_resource_new_from_data(bytes, nullptr);
    g_bytes_unref(bytes);
    if (resource) g_resources_register(resource);

    // Large icon 107 (32 x 32), small icon 108 (16 x 16); a build without
    // the pictures simply has none.
    GList* icons = nullptr;
    if (GdkPixbuf* large = LoadIcon("icon107-32.png")) icons = g_list_append(icons, large);
    if (GdkPixbuf* small = LoadIcon("icon108-16.png")) icons = g_list_append(icons, small);
    if (icons) {
        gtk_window_set_default_icon_list(icons);
        g_list_free_full(icons, g_object_unref);
    }
}

bool CreateMainWindow(const char* title) {
    GtkBuilder* builder = gtk_builder_new();
    if (!gtk_builder_add_from_resource(builder, "/torvalune/menu.ui", nullptr)) {
        g_object_unref(builder);
        return false;
    }
    gtk_builder_add_callback_symbol(builder, "OnCommandExit", G_CALLBACK(OnCommandExit));
    gtk_builder_add_callback_symbol(builder, "OnCommandAbout", G_CALLBACK(OnCommandAbout));
    gtk_builder_add_callback_symbol(builder, "OnCommandControls", G_CALLBACK(OnCommandControls));
    gtk_builder_add_callback_symbol(builder, "OnCommandPreferences",
                                    G_CALLBACK(OnCommandPreferences));
    gtk_builder_add_callback_symbol(builder, "OnCommandScreenMode",
                                    G_CALLBACK(OnCommandScreenMode));
    gtk_builder_add_callback_symbol(builder, "OnMenuShown", G_CALLBACK(OnMenuShown));
    gtk_builder_connect_signals(builder, nullptr);
    g_menuBar = GTK_WIDGET(gtk_builder_get_object(builder, "menu_bar"));
    // Over the picture in full screen the bar needs its own background.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "menubar { background-color: @theme_bg_color; }", -1,
                                    nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(g_menuBar), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    const char* subMenuIds[] = {"file_menu", "help_menu", "screen_menu"};
    for (int i = 0; i < 3; ++i)
        g_subMenus[i] = GTK_WIDGET(gtk_builder_get_object(builder, subMenuIds[i]));

    g_hWnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(g_hWnd), title);
    // Ctrl+comma, GNOME's key for the preferences, shown in the menu; the
    // key handler takes it, since a hidden menu bar's items take no keys.
    GtkWidget* preferences = GTK_WIDGET(gtk_builder_get_object(builder, "command_preferences"));
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(preferences))),
                              GDK_KEY_comma, GDK_CONTROL_MASK);

    g_overlay = gtk_overlay_new();
    g_layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_picture = gtk_drawing_area_new();
    gtk_widget_set_size_request(g_picture, kScreenW, kScreenH);
    gtk_widget_set_hexpand(g_picture, TRUE);
    gtk_widget_set_vexpand(g_picture, TRUE);
    gtk_widget_add_events(g_picture, GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK);

    gtk_box_pack_start(GTK_BOX(g_layout), g_menuBar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(g_layout), g_picture, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(g_overlay), g_layout);
    gtk_container_add(GTK_CONTAINER(g_hWnd), g_overlay);
    g_object_unref(builder);  // the window now holds the menu bar

    g_signal_connect(g_hWnd, "destroy", G_CALLBACK(OnDestroy), nullptr);
    g_signal_connect(g_hWnd, "key-press-event", G_CALLBACK(OnKeyPress), nullptr);
    g_signal_connect(g_hWnd, "key-release-event", G_CALLBACK(OnKeyRelease), nullptr);
    g_signal_connect(g_hWnd, "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
    g_signal_connect(g_hWnd, "focus-out-event", G_CALLBACK(OnFocusOut), nullptr);
    g_signal_connect(g_hWnd, "window-state-event", G_CALLBACK(OnWindowState), nullptr);
    g_signal_connect(g_picture, "draw", G_CALLBACK(DrawPicture), nullptr);
    g_signal_connect(g_picture, "size-allocate", G_CALLBACK(OnPictureAllocated), nullptr);
    g_signal_connect(g_picture, "motion-notify-event", G_CALLBACK(OnPictureMotion), nullptr);
    g_signal_connect(g_picture, "enter-notify-event", G_CALLBACK(OnPictureEnter), nullptr);
    // Entering and leaving the bar: the crossing's place is where the
    // pointer is now, on the bar or off it.
    gtk_widget_add_events(g_menuBar,
                          GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(g_menuBar, "motion-notify-event", G_CALLBACK(OnMenuBarMotion), nullptr);
    g_signal_connect(g_menuBar, "enter-notify-event", G_CALLBACK(OnMenuBarCrossing), nullptr);
    g_signal_connect(g_menuBar, "leave-notify-event", G_CALLBACK(OnMenuBarCrossing), nullptr);
    g_signal_connect(g_overlay, "get-child-position", G_CALLBACK(OnOverlayChildPosition), nullptr);

    // The picture area at the window's scale; it can be resized down to 1 x.
    g_windowScale = FittingScale(g_windowScale);
    gtk_window_set_default_size(GTK_WINDOW(g_hWnd), kScreenW * g_windowScale,
                                kScreenH * g_windowScale + MenuBarHeight());
    gtk_widget_show_all(g_hWnd);
    return true;
}

bool ShellIsModal() {
    if (AboutBoxIsOpen() || ControlsBoxIsOpen() || PreferencesAreOpen()) return true;
    for (GtkWidget* m : g_subMenus)
        if (m && gtk_widget_get_mapped(m)) return true;
    return false;
}

GtkWidget* PictureWidget() { return g_picture; }

char g_shellNotice[128];

void SetShellNotice(const char* text) {
    g_strlcpy(g_shellNotice, text ? text : "", sizeof g_shellNotice);
    if (g_picture) gtk_widget_queue_draw(g_picture);
}

bool ShellOverlayShown() { return !g_bActive || g_shellNotice[0] != '\0'; }

void DrawShellOverlay(cairo_t* cr, double x, double y, double scale) {
    if (!ShellOverlayShown()) return;
    const bool notice = g_shellNotice[0] != '\0';
    cairo_save(cr);
    cairo_rectangle(cr, x, y, kScreenW * scale, kScreenH * scale);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, notice ? 1.0 : 0.5);
    cairo_paint(cr);
    // Pango, not cairo's own text: it falls back to a font that has the
    // translation's characters (the Japanese word) when Sans has not.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_font_description_set_absolute_size(font, (notice ? 20 : 48) * scale * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, notice ? g_shellNotice : _(kTextPaused), -1);
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    cairo_move_to(cr, x + (kScreenW * scale - ink.width) / 2 - ink.x,
                  y + (kScreenH * scale - ink.height) / 2 - ink.y);
    cairo_set_source_rgb(cr, 1, 1, 1);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
}

GtkWidget* GetMenu() { return g_menuBar && g_bMenuAttached ? g_menuBar : nullptr; }

void SetMenu(GtkWidget* menu) {
    if (!g_menuBar) return;
    g_bMenuAttached = menu != nullptr;
    gtk_widget_set_visible(g_menuBar, g_bMenuAttached);
}

bool SetWindowFullScreen(bool fullScreen) {
    if (!g_hWnd || !gtk_widget_get_window(g_hWnd)) return false;
    GtkWindow* window = GTK_WINDOW(g_hWnd);
    if (fullScreen) {
        g_windowScale = CurrentScale();
        PlaceMenuBar(true);
        gtk_window_fullscreen(window);
    } else {
        gtk_window_unfullscreen(window);
        PlaceMenuBar(false);
        // The auto-hide may have detached the bar; the window always has it.
        SetMenu(g_menuBar);
        gtk_widget_set_opacity(g_menuBar, 1.0);
        // Back to the window's scale: menu bar (when attached) + the picture.
        gtk_window_resize(window, kScreenW * g_windowScale,
                          kScreenH * g_windowScale + MenuBarHeight());
    }
    return true;
}

void SetWindowScale(int scale) {
    g_settings.scale = scale;
    if (!g_hWnd) return;
    g_windowScale = FittingScale(scale);
    if (g_bWindowed)
        gtk_window_resize(GTK_WINDOW(g_hWnd), kScreenW * g_windowScale,
                          kScreenH * g_windowScale + MenuBarHeight());
}

void RefreshCursor() { ApplyCursor(); }

int ShowCursor(bool show) {
    g_platformCursorCount += show ? 1 : -1;
    ApplyCursor();
    return g_platformCursorCount;
}
