/*
 * Loads the player's settings from a GLib key file at start-up and writes the window's scale and
 * mode back at the end. LoadSettings puts the defaults in place first, then parses into a local
 * copy that replaces g_settings only if the whole file is accepted. The key bindings go into the
 * keyboard's own table instead. g_loaded and g_bFileUsable carry the outcome to SaveSettings, so
 * LoadSettings has to run before it.
 */
#include "desktop/settings.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>

#include "desktop/keyboard_gtk.h"
#include "desktop/options.h"
#include "platform/system.h"

DesktopSettings g_settings;

namespace {

constexpr const char* kWindowGroup = "Window";
constexpr const char* kSoundGroup = "Sound";
constexpr const char* kKeysGroup = "Keys";

struct ButtonName {
    Button button;
    const char* name;
};
// These names are the keys under [Keys], for reading and writing alike; changing one orphans that
// entry in files players already have.
constexpr ButtonName kButtonNames[] = {
    {Left, "Left"}, {Up, "Up"},     {Right, "Right"}, {Down, "Down"},
    {ButtonA, "A"}, {ButtonB, "B"}, {ButtonC, "C"},   {Start, "Start"},
};

// Read as it was: written over only when it was missing or made sense.
DesktopSettings g_loaded;
// Cleared when the file exists but cannot be loaded or is refused, and not set again during the
// run, so SaveSettings then returns at once.
bool g_bFileUsable = true;

void Report(const std::string& path, const char* why) {
    ReportFailure(GameText("settings not used (the defaults are, and the file is left as it is)"),
                  path.c_str(), why);
}

// The bindings of the [Keys] group into the keyboard's table; false, with
// the reason, on a key name GDK does not know or too many keys.
bool ReadBindings(GKeyFile* file, std::string& why) {
    if (!g_key_file_has_group(file, kKeysGroup)) return true;
    KeyBinding read[kMaxKeyBindings];
    int count = 0;
    for (const ButtonName& b : kButtonNames) {
        gsize n = 0;
        gchar** names = g_key_file_get_string_list(file, kKeysGroup, b.name, &n, nullptr);
        // The defaults are copied from the live table, which is why new bindings gather in read
        // and replace it only after the loop. With just A given, the other seven buttons keep
        // their keys.
        if (!names) {
            // Not given: that button keeps its default keys.
            for (int i = 0; i < g_keyBindingCount; ++i)
                if (g_keyBindings[i].button == b.button && count < kMaxKeyBindings)
                    read[count++] = g_keyBindings[i];
            continue;
        }
        for (gsize i = 0; i < n; ++i) {
            // g_strstrip trims in place, so spaces around a name are accepted and the message
            // below shows the trimmed name.
            const unsigned keyval = gdk_keyval_from_name(g_strstrip(names[i]));
            if (keyval == GDK_KEY_VoidSymbol || keyval == 0) {
                // The message copies the name, so it must be built before the list is freed.
                why =
                    std::string("no key is called \"") + names[i] + "\" (in [Keys] " + b.name + ")";
                g_strfreev(names);
                return false;
            }
            if (count == kMaxKeyBindings) {
                why = "too many keys in [Keys]";
                g_strfreev(names);
                return false;
            }
            // Lower case makes "Z" and "z" the same binding.
            read[count++] = {gdk_keyval_to_lower(keyval), b.button};
        }
        g_strfreev(names);
    }
    for (int i = 0; i < count; ++i) g_keyBindings[i] = read[i];
    g_keyBindingCount = count;
    return true;
}

// A missing key or group counts as success and leaves out as the caller set it; only a value that
// does not parse, such as Mute=maybe, returns false with why filled.
bool ReadBool(GKeyFile* file, const char* group, const char* key, bool& out, std::string& why) {
    GError* error = nullptr;
    const gboolean v = g_key_file_get_boolean(file, group, key, &error);
    if (!error) {
        out = v;
        return true;
    }
    const bool missing = error->code == G_KEY_FILE_ERROR_KEY_NOT_FOUND ||
                         error->code == G_KEY_FILE_ERROR_GROUP_NOT_FOUND;
    if (!missing) why = error->message;
    g_error_free(error);
    return missing;
}

bool ReadSettings(GKeyFile* file, DesktopSettings& s, std::string& why) {
    GError* error = nullptr;
    // GLib returns 0 on failure too, so the error, not the value, tells a missing Scale from
    // Scale=0. The first keeps the default of 1; the second is refused, not clamped.
    const gint scale = g_key_file_get_integer(file, kWindowGroup, "Scale", &error);
    if (!error) {
        if (scale < 1 || scale > kMaxWindowScale) {
            why = "Scale=" + std::to_string(scale) + " is not a whole number from 1 to " +
                  std::to_string(kMaxWindowScale);
            return false;
        }
        s.scale = scale;
    } else {
        const bool missing = error->code == G_KEY_FILE_ERROR_KEY_NOT_FOUND ||
                             error->code == G_KEY_FILE_ERROR_GROUP_NOT_FOUND;
        if (!missing) why = error->message;
        g_error_free(error);
        if (!missing) return false;
    }
    // ReadBindings comes last because it changes the shared table directly; a bad value before it
    // stops the chain with the table untouched.
    return ReadBool(file, kWindowGroup, "FullScreen", s.fullScreen, why) &&
           ReadBool(file, kSoundGroup, "Mute", s.mute, why) && ReadBindings(file, why);
}

void WriteBindings(GKeyFile* file) {
    for (const ButtonName& b : kButtonNames) {
        const gchar* names[kMaxKeyBindings];
        gsize n = 0;
        for (int i = 0; i < g_keyBindingCount; ++i)
            if (g_keyBindings[i].button == b.button)
                if (const gchar* name = gdk_keyval_name(g_keyBindings[i].keyval)) names[n++] = name;
        g_key_file_set_string_list(file, kKeysGroup, b.name, names, n);
    }
}

}  // namespace

std::string SettingsPath() {
    gchar* path = g_build_filename(g_get_user_config_dir(), "torvalune", "settings.ini", nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

void LoadSettings() {
    SetDefaultKeyBindings();
    g_settings = DesktopSettings{};
    g_loaded = g_settings;
    const std::string path = SettingsPath();
    GKeyFile* file = g_key_file_new();
    GError* error = nullptr;
    if (!g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, &error)) {
        // A missing file is the normal first run: nothing is reported, and SaveSettings may still
        // create it.
        const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        if (!missing) {
            Report(path, error->message);
            g_bFileUsable = false;
        }
        g_error_free(error);
        g_key_file_free(file);
        return;
    }
    DesktopSettings read;
    std::string why;
    if (ReadSettings(file, read, why)) {
        g_settings = read;
        g_loaded = read;
    } else {
        SetDefaultKeyBindings();
        Report(path, why.c_str());
        g_bFileUsable = false;
    }
    g_key_file_free(file);
}

void SaveSettings(int scale, bool fullScreen) {
    if (!g_bFileUsable) return;
    const std::string path = SettingsPath();
    const bool exists = g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
    if (exists && scale == g_loaded.scale && fullScreen == g_loaded.fullScreen) return;
    // Without a file, a window left at scale 1 and not full screen creates none.
    if (!exists && scale == DesktopSettings{}.scale && fullScreen == DesktopSettings{}.fullScreen)
        return;
    GKeyFile* file = g_key_file_new();
    // The file is loaded afresh with its comments, so that saving changes two values and keeps the
    // player's other entries.
    if (exists &&
        !g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) {
        g_key_file_free(file);
        return;
    }
    g_key_file_set_integer(file, kWindowGroup, "Scale", scale);
    g_key_file_set_boolean(file, kWindowGroup, "FullScreen", fullScreen);
    if (!exists) {
        g_key_file_set_boolean(file, kSoundGroup, "Mute", g_settings.mute);
        WriteBindings(file);
    }
    gchar* dir = g_path_get_dirname(path.c_str());
    GError* error = nullptr;
    // If the directory cannot be made, the save is not tried and error stays null; the reason then
    // comes from errno.
    if (g_mkdir_with_parents(dir, 0700) != 0 ||
        !g_key_file_save_to_file(file, path.c_str(), &error)) {
        ReportFailure(GameText("cannot save the settings"), path.c_str(),
                      error ? error->message : g_strerror(errno));
    }
    if (error) g_error_free(error);
    g_free(dir);
    g_key_file_free(file);
    g_loaded.scale = scale;
    g_loaded.fullScreen = fullScreen;
}
