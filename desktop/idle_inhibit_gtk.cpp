// The screen-blank inhibit over the session bus: the desktop portal (GNOME,
// KDE and sandboxes), or else the freedesktop screen saver. Calls are
// asynchronous, answered from the frame loop's event handling; a desktop
// drops the inhibit by itself when the program ends.
#include "desktop/idle_inhibit.h"

#include <gio/gio.h>
#include <glib/gi18n.h>

#include "desktop/controller_sdl.h"
#include "desktop/shell_flags.h"
#include "world/world.h"

namespace {

constexpr const char* kReason = N_("Playing with a game controller");
constexpr guint32 kPortalIdleFlag = 8;

enum class Held { None, Portal, ScreenSaver };

GDBusConnection* g_bus = nullptr;
bool g_busAsked = false;
bool g_wanted = false;
bool g_busy = false;  // a call is on its way; its answer decides the rest
Held g_held = Held::None;
gchar* g_portalRequest = nullptr;
guint32 g_cookie = 0;

void Settle();

void OnReleased(GObject* source, GAsyncResult* result, gpointer) {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (reply) g_variant_unref(reply);
    g_busy = false;
    Settle();
}

void Release() {
    g_busy = true;
    if (g_held == Held::Portal) {
        g_dbus_connection_call(g_bus, "org.freedesktop.portal.Desktop", g_portalRequest,
                               "org.freedesktop.portal.Request", "Close", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnReleased, nullptr);
        g_free(g_portalRequest);
        g_portalRequest = nullptr;
    } else {
        g_dbus_connection_call(g_bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                               "org.freedesktop.ScreenSaver", "UnInhibit",
                               g_variant_new("(u)", g_cookie), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                               nullptr, OnReleased, nullptr);
    }
    g_held = Held::None;
}

void OnScreenSaverInhibited(GObject* source, GAsyncResult* result, gpointer) {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    g_busy = false;
    if (reply) {
        g_variant_get(reply, "(u)", &g_cookie);
        g_variant_unref(reply);
        g_held = Held::ScreenSaver;
    } else {
        // Neither service is there: stop asking for this run.
        g_wanted = false;
        g_clear_object(&g_bus);
        return;
    }
    Settle();
}

void OnPortalInhibited(GObject* source, GAsyncResult* result, gpointer) {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (!reply) {
        g_dbus_connection_call(g_bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                               "org.freedesktop.ScreenSaver", "Inhibit",
                               g_variant_new("(ss)", "torvalune", _(kReason)),
                               G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                               OnScreenSaverInhibited, nullptr);
        return;
    }
    g_variant_get(reply, "(o)", &g_portalRequest);
    g_variant_unref(reply);
    g_held = Held::Portal;
    g_busy = false;
    Settle();
}

void Inhibit() {
    g_busy = true;
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(_(kReason)));
    g_dbus_connection_call(g_bus, "org.freedesktop.portal.Desktop",
                           "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit",
                           "Inhibit", g_variant_new("(sua{sv})", "", kPortalIdleFlag, &options),
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           OnPortalInhibited, nullptr);
}

// Brings what is held in line with what is wanted, one call at a time.
void Settle() {
    if (g_busy || !g_bus) return;
    if (g_wanted && g_held == Held::None) Inhibit();
    if (!g_wanted && g_held != Held::None) Release();
}

void OnBus(GObject*, GAsyncResult* result, gpointer) {
    g_bus = g_bus_get_finish(result, nullptr);
    Settle();
}

}  // namespace

void UpdateIdleInhibit() {
    const bool wanted = g_bActive && g_scene.scene == Play && ControllerIsOpen();
    if (wanted == g_wanted) return;
    g_wanted = wanted;
    // The bus is first looked for when a pad round begins, so a game played
    // on the keyboard never touches it.
    if (wanted && !g_busAsked) {
        g_busAsked = true;
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, OnBus, nullptr);
        return;
    }
    Settle();
}
