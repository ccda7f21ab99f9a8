// The screen-blank inhibit against stand-ins for the desktop's services on a
// private session bus (run under dbus-run-session): first the freedesktop
// screen saver alone, then the desktop portal, which is preferred.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/idle_inhibit.h"
#include "desktop/shell_flags.h"
#include "world/world.h"

SceneState g_scene;
uint8_t g_bActive = 1;  // the window's, which this check stands in for
static bool g_padOpen = false;
bool ControllerIsOpen() { return g_padOpen; }

namespace {

constexpr char kServices[] = R"(<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="u" direction="out"/></method>
    <method name="UnInhibit"><arg type="u" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.portal.Inhibit">
    <method name="Inhibit"><arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
  </interface>
</node>)";
constexpr char kRequestPath[] = "/org/freedesktop/portal/desktop/request/1/t1";

std::string g_calls;  // what the stand-ins were asked, in order
int g_failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s (calls: %s)\n", what, g_calls.c_str());
        ++g_failures;
    }
}

void OnCall(GDBusConnection*, const gchar*, const gchar* path, const gchar* iface,
            const gchar* method, GVariant* params, GDBusMethodInvocation* call, gpointer) {
    std::string name = std::string(iface) + "." + method;
    if (name == "org.freedesktop.ScreenSaver.Inhibit") {
        const gchar *app = nullptr, *reason = nullptr;
        g_variant_get(params, "(&s&s)", &app, &reason);
        g_calls += std::string("ScreenSaver.Inhibit(") + app + ") ";
        g_dbus_method_invocation_return_value(call, g_variant_new("(u)", 42u));
    } else if (name == "org.freedesktop.ScreenSaver.UnInhibit") {
        guint32 cookie = 0;
        g_variant_get(params, "(u)", &cookie);
        g_calls += "ScreenSaver.UnInhibit(" + std::to_string(cookie) + ") ";
        g_dbus_method_invocation_return_value(call, nullptr);
    } else if (name == "org.freedesktop.portal.Inhibit.Inhibit") {
        guint32 flags = 0;
        g_variant_get(params, "(&su@a{sv})", nullptr, &flags, nullptr);
        g_calls += "Portal.Inhibit(" + std::to_string(flags) + ") ";
        g_dbus_method_invocation_return_value(call, g_variant_new("(o)", kRequestPath));
    } else if (name == "org.freedesktop.portal.Request.Close") {
        g_calls += std::string("Request.Close(") + path + ") ";
        g_dbus_method_invocation_return_value(call, nullptr);
    }
}

// Runs the game's side (the frame loop's event handling) until the calls
// seen end with `want`, or 5 s pass.
bool Await(const std::string& want) {
    const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (g_get_monotonic_time() < end) {
        if (g_calls.size() >= want.size() &&
            g_calls.compare(g_calls.size() - want.size(), want.size(), want) == 0)
            return true;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return false;
}

void Settle(int ms) {
    const gint64 end = g_get_monotonic_time() + ms * 1000;
    while (g_get_monotonic_time() < end) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
}

void Tick(int32_t scene, bool pad) {
    g_scene.scene = scene;
    g_padOpen = pad;
    UpdateIdleInhibit();
}

// The stand-in services live on a connection of their own, as another
// process's would; both connections are served by this one thread's loop.
GDBusConnection* g_service = nullptr;
GDBusNodeInfo* g_node = nullptr;

const GDBusInterfaceVTable kVTable = {OnCall, nullptr, nullptr, {}};

void OwnScreenSaver() {
    g_dbus_connection_register_object(g_service, "/org/freedesktop/ScreenSaver",
                                      g_node->interfaces[0], &kVTable, nullptr, nullptr, nullptr);
    GVariant* r = g_dbus_connection_call_sync(
        g_service, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.ScreenSaver", 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (r) g_variant_unref(r);
}

void OwnPortal() {
    g_dbus_connection_register_object(g_service, "/org/freedesktop/portal/desktop",
                                      g_node->interfaces[1], &kVTable, nullptr, nullptr, nullptr);
    g_dbus_connection_register_object(g_service, kRequestPath, g_node->interfaces[2], &kVTable,
                                      nullptr, nullptr, nullptr);
    GVariant* r = g_dbus_connection_call_sync(
        g_service, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (r) g_variant_unref(r);
}

}  // namespace

int main() {
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
        std::puts("SKIP: no private session bus (run under dbus-run-session)");
        return 77;
    }
    g_node = g_dbus_node_info_new_for_xml(kServices, nullptr);
    g_service = g_dbus_connection_new_for_address_sync(
        g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!g_service) {
        std::puts("FAIL: cannot reach the private session bus");
        return 1;
    }
    OwnScreenSaver();

    // The keyboard alone, or a pad outside a round: nothing is asked.
    Tick(Title, true);
    Tick(Play, false);
    Settle(300);
    Check(g_calls.empty(), "no request without a pad in play");

    // No portal here: the screen saver is asked, and released with its cookie.
    Tick(Play, true);
    Check(Await("ScreenSaver.Inhibit(torvalune) "),
          "a pad round inhibits through the screen saver");
    Tick(Failed, true);
    Check(Await("ScreenSaver.UnInhibit(42) "), "leaving play releases the cookie");

    // Losing focus releases too; the window coming back asks again.
    Tick(Play, true);
    Check(Await("ScreenSaver.Inhibit(torvalune) "), "the next pad round asks again");
    g_bActive = 0;
    Tick(Play, true);
    Check(Await("ScreenSaver.UnInhibit(42) "), "an inactive window releases");
    g_bActive = 1;

    // With the portal there, it is preferred, and its request is closed.
    OwnPortal();
    g_calls.clear();
    Tick(Play, true);
    Check(Await("Portal.Inhibit(8) "), "the portal is asked for the idle inhibit");
    Tick(Play, false);
    Check(Await(std::string("Request.Close(") + kRequestPath + ") "),
          "the portal request is closed");
    Settle(200);
    Check(g_calls == std::string("Portal.Inhibit(8) Request.Close(") + kRequestPath + ") ",
          "nothing else is asked");

    if (g_failures) return 1;
    std::puts("idle inhibit: ok");
    return 0;
}
