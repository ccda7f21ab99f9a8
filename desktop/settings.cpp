/*
 * Loads the player's settings over the defaults at start-up and later writes back what has
 * changed. ParseSettings goes through the text line by line and comments out what GLib refuses,
 * then the readers put the usable values into g_settings and the key and pad tables. Remember
 * copies the result, and a save compares against that copy, reads the file afresh and sets only
 * what differs. g_fileState, settled by LoadSettings, decides which saves may write, so loading
 * has to come before the first save.
 */
#include "desktop/settings.h"

#include <fcntl.h>
#include <gdk/gdk.h>
#include <glib.h>
#include <glib/gi18n-lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "desktop/controller_sdl.h"
#include "desktop/keyboard_gtk.h"
#include "desktop/options.h"
#include "platform/system.h"
#include "posix/file_read.h"
#include "posix/file_save.h"

DesktopSettings g_settings;

namespace {

// SettingsPath ends in this name, and WriteSettingsFile saves under it in the directory of the
// path it is given, so the two have to agree.
constexpr char kFileName[] = "settings.ini";
// A settings file is a few hundred bytes; a file this large is none.
constexpr uint64_t kMaxSettingsBytes = uint64_t{1} << 20;
// Of what the player wrote, only so much is quoted back in a report.
constexpr size_t kQuotedBytes = 40;

constexpr const char* kWindowGroup = "Window";
constexpr const char* kSoundGroup = "Sound";
constexpr const char* kKeysGroup = "Keys";
constexpr const char* kPadGroup = "Pad";

struct ButtonName {
    Button button;
    const char* name;
};
// The names are the setting names in both [Keys] and [Pad], matched with their case. The order
// here is also the order in which ReadBindingGroup leaves a table it has read.
constexpr ButtonName kButtonNames[] = {
    {Left, "Left"}, {Up, "Up"},     {Right, "Right"}, {Down, "Down"},
    {ButtonA, "A"}, {ButtonB, "B"}, {ButtonC, "C"},   {Start, "Start"},
};

struct ScaleModeName {
    ScaleMode mode;
    const char* name;
};
// The first entry is what ScaleModeText falls back on for a mode not listed.
constexpr ScaleModeName kScaleModeNames[] = {{ScaleMode::Whole, "whole"},
                                             {ScaleMode::Sharp, "sharp"}};

// What the file held when it was read, so that only what changed since is
// written, and whether it may be written at all.
enum class FileState : uint8_t {
    Missing,     // written whole once something differs from the defaults
    Read,        // every line made sense
    BadLines,    // left for the player to mend; only an explicit save writes it
    Unreadable,  // never written: what it holds is not known
};
// Set by LoadSettings, and to Read again by a save that succeeded.
FileState g_fileState = FileState::Missing;
// From here to g_loadedAxes is one copy of the state as last read or written. Remember fills it as
// a whole; if only a part were refreshed, Changed and WriteChanges would compare against a mix of
// two moments.
DesktopSettings g_loaded;
KeyBinding g_loadedBindings[kMaxKeyBindings];
int g_loadedBindingCount = 0;
PadBinding g_loadedPad[kMaxPadBindings];
int g_loadedPadCount = 0;
PadAxes g_loadedAxes;

// Where a setting stands in the file, for the reports.
struct SettingLine {
    std::string group, key;
    // Counted from 1, so that LineOf can return 0 for a setting that is not in the file.
    int line;
};

// A settings file as GLib's key file, every line that made no sense turned
// into a comment, so that a save keeps what the player wrote.
struct SettingsText {
    // Owned, and freed by the destructor. Pass the struct by reference: a copy would free the same
    // key file twice.
    GKeyFile* file = nullptr;
    std::vector<SettingLine> lines;
    int badLines = 0;
    std::string path;
    bool report = false;  // on stderr, at start-up; a save reads quietly
    ~SettingsText() {
        if (file) g_key_file_free(file);
    }
};

// At most kQuotedBytes of text, cut on a character's start.
std::string Quoted(const char* text) {
    const size_t n = std::strlen(text);
    if (n <= kQuotedBytes) return text;
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to the byte
    // that starts it. With a two-byte character at 39 and 40, text[40] is a continuation, cut
    // becomes 39 and the whole character is left out.
    size_t cut = kQuotedBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text, cut) + "...";
}

void ReportBadLine(SettingsText& t, int line, const std::string& why) {
    // Counted even when nothing is reported, since a quiet save decides by this number whether it
    // may write.
    ++t.badLines;
    if (!t.report) return;
    gchar* reason = g_strdup_printf(_("line %d: %s"), line, why.c_str());
    ReportFailure(GameText("a setting skipped (the file is left as it is)"), t.path.c_str(),
                  reason);
    g_free(reason);
}

// Searches from the end of the list. ReadBindingGroup relies on the 0 for a missing key to tell a
// button not given from one given with an empty list.
int LineOf(const SettingsText& t, const char* group, const char* key) {
    // The last of a repeated key is the one that counts, as in GLib.
    for (auto it = t.lines.rbegin(); it != t.lines.rend(); ++it)
        if (it->group == group && it->key == key) return it->line;
    return 0;
}

// GLib's own judgement of one line, as the start of a file: the key file it
// makes, or null.
GKeyFile* ParseAlone(const std::string& text) {
    // The caller frees the key file returned. A setting needs a group line put before it, because
    // GLib refuses a setting that stands outside any group.
    GKeyFile* file = g_key_file_new();
    if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
        return file;
    g_key_file_free(file);
    return nullptr;
}

// Reads the file's lines one by one, so that a line GLib would refuse the
// whole file for is reported and skipped alone.
bool ParseSettings(const char* data, size_t size, SettingsText& t) {
    // The text GLib gets in the end: each line of the file in its place, the refused ones with a #
    // in front. No line is dropped, so a save can write them all back.
    std::string kept;
    kept.reserve(size + 64);
    std::string group;
    bool inGroup = false;
    int number = 0;
    // In the 16 bytes of "[Window]\nScale=3" the first line has length 8 and at moves to 9; the
    // second has no newline, so its length is 16 - 9 = 7 and the loop ends at the break. A file
    // that ends in a newline stops at at == size, without an extra empty line.
    for (size_t at = 0; at < size;) {
        const char* end = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
        const size_t length = end ? static_cast<size_t>(end - (data + at)) : size - at;
        const std::string_view line(data + at, length);
        at += length + 1;
        ++number;
        size_t first = 0;
        while (first < line.size() && g_ascii_isspace(line[first])) ++first;
        // A blank line has no first character and gets '\0', which the next test treats like a
        // comment.
        const char lead = first < line.size() ? line[first] : '\0';
        std::string why;
        if (lead == '\0' || lead == '#') {
            // A comment is the player's own business, whatever its bytes.
        } else if (!g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr)) {
            why = _("not valid UTF-8");
        } else if (lead == '[') {
            // Cleared before the line is judged. The settings under a refused group line are then
            // reported and commented out too; otherwise, with that line now a comment, GLib would
            // count them to the group above.
            inGroup = false;
            if (GKeyFile* alone = ParseAlone(std::string(line) + "\n")) {
                gchar* name = g_key_file_get_start_group(alone);
                group = name ? name : "";
                inGroup = name != nullptr;
                g_free(name);
                g_key_file_free(alone);
            }
            if (!inGroup) why = _("not a [group] line");
        } else if (!inGroup) {
            why = _("a setting outside any [group]");
        } else if (GKeyFile* alone = ParseAlone("[g]\n" + std::string(line) + "\n")) {
            // The key is taken from GLib rather than cut out here, so that "Scale = 3" is listed
            // as "Scale", the spelling the readers look up.
            gchar** keys = g_key_file_get_keys(alone, "g", nullptr, nullptr);
            if (keys && keys[0]) t.lines.push_back({group, keys[0], number});
            g_strfreev(keys);
            g_key_file_free(alone);
        } else {
            why = _("not a setting (Name=value)");
        }
        if (!why.empty()) {
            ReportBadLine(t, number, why);
            kept += '#';
        }
        kept.append(line);
        kept += '\n';
        if (!end) break;
    }
    t.file = g_key_file_new();
    GError* error = nullptr;
    // Lines that pass alone do not bind GLib to accept the whole. On a refusal LoadSettings marks
    // the file Unreadable, and WriteSettingsFile returns a reason without writing.
    if (g_key_file_load_from_data(t.file, kept.data(), kept.size(), G_KEY_FILE_KEEP_COMMENTS,
                                  &error))
        return true;
    if (t.report)
        ReportFailure(
            GameText("settings not used (the defaults are, and the file is left as it is)"),
            t.path.c_str(), error->message);
    g_error_free(error);
    return false;
}

// A value the player wrote, quoted, for a report.
std::string QuotedValue(GKeyFile* file, const char* group, const char* key) {
    // The raw value, not the unescaped string, so that the report shows what stands in the file.
    gchar* raw = g_key_file_get_value(file, group, key, nullptr);
    std::string quoted = Quoted(raw ? raw : "");
    g_free(raw);
    return quoted;
}

// "[group] key=value is not ...": the report of a value that cannot be used.
void ReportValue(SettingsText& t, const char* group, const char* key, const char* format,
                 auto... more) {
    // format has to take three %s first, for group, key and quoted value, and then whatever more
    // holds, such as the two %d of ReadInt. A translation has to keep that order.
    gchar* why =
        g_strdup_printf(format, group, key, QuotedValue(t.file, group, key).c_str(), more...);
    ReportBadLine(t, LineOf(t, group, key), why);
    g_free(why);
}

// The value is refused, not clamped: MusicVolume=120 with the range 0 to 100 is reported and out
// keeps the default it came with. The has_key test comes first so that a setting simply not given
// is no error.
void ReadInt(SettingsText& t, const char* group, const char* key, int low, int high, int& out) {
    if (!g_key_file_has_key(t.file, group, key, nullptr)) return;
    GError* error = nullptr;
    const gint value = g_key_file_get_integer(t.file, group, key, &error);
    if (!error && value >= low && value <= high) {
        out = value;
        return;
    }
    if (error) g_error_free(error);
    ReportValue(t, group, key, _("[%s] %s=%s is not a whole number from %d to %d"), low, high);
}

// Takes the text unchecked and without a report; a missing key leaves out as it was.
void ReadString(SettingsText& t, const char* group, const char* key, std::string& out) {
    gchar* value = g_key_file_get_string(t.file, group, key, nullptr);
    if (value) out = value;
    g_free(value);
}

// What the [Keys] and [Pad] readers say in their own words.
struct BindingTexts {
    const char* group;
    const char* tooMany;
    const char* noneFormat;    // the button's name in %s
    const char* notAList;      // nullptr: said as noneFormat
    const char* defaultsUsed;  // appended to the reason
};

// Reads a group of "button = list of names" lines into a binding table that
// holds the defaults on entry. parse makes a name a binding or returns why it
// cannot (to be g_free'd). A button whose line cannot be used keeps its
// default bindings; a button not given keeps them too.
template <typename Binding, int kMax, typename Parse>
void ReadBindingGroup(SettingsText& t, const BindingTexts& texts, Binding (&table)[kMax],
                      int& tableCount, Parse parse) {
    if (!g_key_file_has_group(t.file, texts.group)) return;
    // Built apart from table, which still has to supply the defaults of the buttons not given.
    // With only A in the file, read gets the defaults of Left to Down, then the names given for A,
    // then the defaults of B to Start.
    Binding read[kMax];
    int count = 0;
    for (const ButtonName& b : kButtonNames) {
        const int line = LineOf(t, texts.group, b.name);
        gsize n = 0;
        gchar** names =
            line ? g_key_file_get_string_list(t.file, texts.group, b.name, &n, nullptr) : nullptr;
        Binding given[kMax];
        int found = 0;
        std::string why;
        // Stops at the first name that cannot be used, because a line is taken whole or not at
        // all.
        for (gsize i = 0; names && i < n && why.empty(); ++i) {
            Binding one{};
            gchar* text = parse(g_strstrip(names[i]), b.name, b.button, one);
            // Room is measured over the buttons already read plus this line's names, which keeps
            // both given and read within kMax. A reason from parse comes first.
            if (!text && count + found == kMax) text = g_strdup(texts.tooMany);
            if (text)
                why = text;
            else
                given[found++] = one;
            g_free(text);
        }
        // No names means either that GLib gave no list (null) or that the list is empty, as in
        // "A=". The loop above did not run in either case, so why is still empty here.
        if (line && (!names || n == 0)) {
            if (!names && texts.notAList) {
                why = texts.notAList;
            } else {
                gchar* text = g_strdup_printf(texts.noneFormat, b.name);
                why = text;
                g_free(text);
            }
        }
        g_strfreev(names);
        if (!why.empty()) {
            ReportBadLine(t, line, why + texts.defaultsUsed);
            // Drops the good names that stood before the bad one, so that the button goes on to
            // its defaults below.
            found = 0;
        }
        if (line && found > 0) {
            for (int i = 0; i < found; ++i) read[count++] = given[i];
            continue;
        }
        // Defaults are copied only while there is room, since the lines read before may have used
        // up the table.
        for (int i = 0; i < tableCount; ++i)
            if (table[i].button == b.button && count < kMax) read[count++] = table[i];
    }
    for (int i = 0; i < count; ++i) table[i] = read[i];
    tableCount = count;
}

void ReadAxis(SettingsText& t, const char* key, uint8_t& out) {
    gchar* value = g_key_file_get_string(t.file, kPadGroup, key, nullptr);
    if (!value) return;
    // The range test relies on SDL numbering the four stick axes in a row: the triggers come after
    // them and the invalid axis is -1, so both fall outside.
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(g_strstrip(value));
    g_free(value);
    if (axis >= SDL_CONTROLLER_AXIS_LEFTX && axis <= SDL_CONTROLLER_AXIS_RIGHTY)
        out = static_cast<uint8_t>(axis);
    else
        ReportValue(t, kPadGroup, key,
                    _("[%s] %s=%s is no stick axis (leftx, lefty, rightx, righty)"));
}

// The [Pad] group's bindings into the pad's table.
void ReadPadBindings(SettingsText& t) {
    // ReadBindingGroup takes what the table holds as the defaults, so they have to be in place
    // first.
    SetDefaultPadBindings();
    const BindingTexts texts = {kPadGroup, _("too many buttons in [Pad]"),
                                _("[Pad] %s has no button"), nullptr,
                                _("; its default buttons are used")};
    ReadBindingGroup(
        t, texts, g_padBindings, g_padBindingCount,
        [](const char* name, const char* buttonName, Button button, PadBinding& out) {
            // SDL's invalid button is -1 and would turn into 255 in the uint8_t below, so it is
            // turned away before the cast.
            const SDL_GameControllerButton control = SDL_GameControllerGetButtonFromString(name);
            if (control == SDL_CONTROLLER_BUTTON_INVALID)
                return g_strdup_printf(_("no pad button is called \"%s\" (in [Pad] %s)"),
                                       Quoted(name).c_str(), buttonName);
            out = {static_cast<uint8_t>(control), button};
            return static_cast<gchar*>(nullptr);
        });
    ReadAxis(t, "Horizontal", g_padAxes.horizontal);
    ReadAxis(t, "Vertical", g_padAxes.vertical);
    ReadInt(t, kPadGroup, "DeadZone", 0, 95, g_padAxes.deadZone);
}

void ReadBool(SettingsText& t, const char* group, const char* key, bool& out) {
    if (!g_key_file_has_key(t.file, group, key, nullptr)) return;
    GError* error = nullptr;
    const gboolean v = g_key_file_get_boolean(t.file, group, key, &error);
    if (!error) {
        out = v;
        return;
    }
    g_error_free(error);
    ReportValue(t, group, key, _("[%s] %s=%s is neither true nor false"));
}

void ReadScaleMode(SettingsText& t, ScaleMode& out) {
    if (!g_key_file_has_key(t.file, kWindowGroup, "ScaleMode", nullptr)) return;
    gchar* value = g_key_file_get_string(t.file, kWindowGroup, "ScaleMode", nullptr);
    bool known = false;
    // g_strstrip trims in place, so calling it again in the next round changes nothing. A value
    // GLib could not give stays unknown and is reported.
    for (const ScaleModeName& m : kScaleModeNames)
        if (value && std::strcmp(g_strstrip(value), m.name) == 0) {
            out = m.mode;
            known = true;
        }
    g_free(value);
    if (!known)
        ReportValue(t, kWindowGroup, "ScaleMode", _("[%s] %s=%s is neither whole nor sharp"));
}

// The bindings of the [Keys] group into the keyboard's table.
void ReadBindings(SettingsText& t) {
    SetDefaultKeyBindings();
    const BindingTexts texts = {kKeysGroup, _("too many keys in [Keys]"), _("[Keys] %s has no key"),
                                _("not a list of key names"), _("; its default keys are used")};
    ReadBindingGroup(t, texts, g_keyBindings, g_keyBindingCount,
                     [](const char* name, const char* buttonName, Button button, KeyBinding& out) {
                         // Lower case makes "A" and "a" the same key: keyval 65 becomes 97. GDK
                         // answers an unknown name with VoidSymbol.
                         const unsigned keyval = gdk_keyval_to_lower(gdk_keyval_from_name(name));
                         if (keyval == GDK_KEY_VoidSymbol || keyval == 0)
                             return g_strdup_printf(_("no key is called \"%s\" (in [Keys] %s)"),
                                                    Quoted(name).c_str(), buttonName);
                         // A key the shell uses itself is refused, and with it the whole line, so
                         // the button keeps its default keys.
                         if (IsShellKey(keyval))
                             return g_strdup_printf(_("%s is the game's own key (in [Keys] %s)"),
                                                    name, buttonName);
                         out = {keyval, button};
                         return static_cast<gchar*>(nullptr);
                     });
}

// s comes in holding the defaults, and each reader changes it only for a value it accepts. Values
// refused here add to t.badLines just as refused lines do.
void ReadSettings(SettingsText& t, DesktopSettings& s) {
    ReadInt(t, kWindowGroup, "Scale", 1, kMaxWindowScale, s.scale);
    ReadBool(t, kWindowGroup, "FullScreen", s.fullScreen);
    ReadScaleMode(t, s.scaleMode);
    ReadBool(t, kWindowGroup, "HideCursor", s.hideCursor);
    ReadBool(t, kSoundGroup, "Mute", s.mute);
    ReadInt(t, kSoundGroup, "MusicVolume", 0, 100, s.musicVolume);
    ReadInt(t, kSoundGroup, "EffectsVolume", 0, 100, s.effectsVolume);
    ReadString(t, kSoundGroup, "Soundfont", s.soundfont);
    ReadBindings(t);
    ReadPadBindings(t);
}

const char* ScaleModeText(ScaleMode mode) {
    for (const ScaleModeName& m : kScaleModeNames)
        if (m.mode == mode) return m.name;
    return kScaleModeNames[0].name;
}

// Compares place by place, so the same bindings in another order count as a change.
bool BindingsChanged() {
    if (g_keyBindingCount != g_loadedBindingCount) return true;
    for (int i = 0; i < g_keyBindingCount; ++i)
        if (g_keyBindings[i].keyval != g_loadedBindings[i].keyval ||
            g_keyBindings[i].button != g_loadedBindings[i].button)
            return true;
    return false;
}

bool PadChanged() {
    if (g_padBindingCount != g_loadedPadCount || g_padAxes.horizontal != g_loadedAxes.horizontal ||
        g_padAxes.vertical != g_loadedAxes.vertical || g_padAxes.deadZone != g_loadedAxes.deadZone)
        return true;
    for (int i = 0; i < g_padBindingCount; ++i)
        if (g_padBindings[i].control != g_loadedPad[i].control ||
            g_padBindings[i].button != g_loadedPad[i].button)
            return true;
    return false;
}

// Writes a line for each button, not only for those that changed, since the bindings are compared
// as one table. The names belong to SDL and are not freed; the array is large enough as long as
// g_padBindingCount stays within kMaxPadBindings.
void WritePad(GKeyFile* file) {
    for (const ButtonName& b : kButtonNames) {
        const gchar* names[kMaxPadBindings];
        gsize n = 0;
        for (int i = 0; i < g_padBindingCount; ++i)
            if (g_padBindings[i].button == b.button)
                if (const char* name = SDL_GameControllerGetStringForButton(
                        static_cast<SDL_GameControllerButton>(g_padBindings[i].control)))
                    names[n++] = name;
        g_key_file_set_string_list(file, kPadGroup, b.name, names, n);
    }
    const auto axis = [](uint8_t a) {
        return SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(a));
    };
    g_key_file_set_string(file, kPadGroup, "Horizontal", axis(g_padAxes.horizontal));
    g_key_file_set_string(file, kPadGroup, "Vertical", axis(g_padAxes.vertical));
    g_key_file_set_integer(file, kPadGroup, "DeadZone", g_padAxes.deadZone);
}

// Works as WritePad does, with names that belong to GDK.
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

// Sets in the file what differs from what was read (everything, for a new
// file).
void WriteChanges(GKeyFile* file, bool whole) {
    // file holds what is on disk now, so a line the player edited during the game survives unless
    // the same setting was changed in the game as well. A new file in which only the music volume
    // differs gets Scale, FullScreen, Mute, MusicVolume and [Keys], but no HideCursor and no
    // [Pad].
    const DesktopSettings& s = g_settings;
    if (whole || s.scale != g_loaded.scale)
        g_key_file_set_integer(file, kWindowGroup, "Scale", s.scale);
    if (whole || s.fullScreen != g_loaded.fullScreen)
        g_key_file_set_boolean(file, kWindowGroup, "FullScreen", s.fullScreen);
    // Only a player who chose the sharp picture has the line.
    if (s.scaleMode != g_loaded.scaleMode || (whole && s.scaleMode != ScaleMode::Whole))
        g_key_file_set_string(file, kWindowGroup, "ScaleMode", ScaleModeText(s.scaleMode));
    if (s.hideCursor != g_loaded.hideCursor)
        g_key_file_set_boolean(file, kWindowGroup, "HideCursor", s.hideCursor);
    if (whole || s.mute != g_loaded.mute) g_key_file_set_boolean(file, kSoundGroup, "Mute", s.mute);
    if (s.musicVolume != g_loaded.musicVolume)
        g_key_file_set_integer(file, kSoundGroup, "MusicVolume", s.musicVolume);
    if (s.effectsVolume != g_loaded.effectsVolume)
        g_key_file_set_integer(file, kSoundGroup, "EffectsVolume", s.effectsVolume);
    if (s.soundfont != g_loaded.soundfont)
        g_key_file_set_string(file, kSoundGroup, "Soundfont", s.soundfont.c_str());
    if (whole || BindingsChanged()) WriteBindings(file);
    // Only a player who changed the pad has the group.
    if (PadChanged()) WritePad(file);
}

// Has to cover each setting WriteChanges can write: a change this misses would not start a save by
// itself.
bool Changed() {
    const DesktopSettings& s = g_settings;
    const DesktopSettings& l = g_loaded;
    return s.scale != l.scale || s.fullScreen != l.fullScreen || s.scaleMode != l.scaleMode ||
           s.mute != l.mute || s.hideCursor != l.hideCursor || s.musicVolume != l.musicVolume ||
           s.effectsVolume != l.effectsVolume || s.soundfont != l.soundfont || BindingsChanged() ||
           PadChanged();
}

// Called on each way out of LoadSettings and after a successful write, so that the next comparison
// starts from what was last read or written.
void Remember() {
    g_loaded = g_settings;
    for (int i = 0; i < g_keyBindingCount; ++i) g_loadedBindings[i] = g_keyBindings[i];
    g_loadedBindingCount = g_keyBindingCount;
    for (int i = 0; i < g_padBindingCount; ++i) g_loadedPad[i] = g_padBindings[i];
    g_loadedPadCount = g_padBindingCount;
    g_loadedAxes = g_padAxes;
}

// Carries the text through the void* context, since the writer below captures nothing.
struct Bytes {
    const gchar* data;
    gsize size;
};

// Writes the changes into the file as it is now. Null when written (or
// when there was nothing to write), else why not.
const char* WriteSettingsFile(const std::string& path, bool asked, char (&reason)[160]) {
    // asked is true for a save the player called for. The path's directory is made if need be,
    // open to its owner only, and the file is then saved relative to dirFd.
    gchar* dir = g_path_get_dirname(path.c_str());
    const bool made = g_mkdir_with_parents(dir, 0700) == 0;
    const int dirFd = made ? ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    g_free(dir);
    if (dirFd < 0) return SaveErrorReason(errno);
    SettingsText t;
    t.path = path;
    uint8_t* data = nullptr;
    // Read again rather than kept from start-up, because the file may have been changed, mended or
    // deleted since.
    const FileRead r = ReadWholeFile(path.c_str(), kMaxSettingsBytes, &data);
    const bool whole = r.error == FileError::Missing;
    const char* why = nullptr;
    if (whole) {
        t.file = g_key_file_new();
    } else if (r.error != FileError::None) {
        why = FileErrorReason(r, reason, sizeof reason);
    } else if (!ParseSettings(reinterpret_cast<const char*>(data), r.size, t)) {
        why = GameText("not a settings file");
    }
    // The parsed key file has its own copy of the text, so the bytes are no longer needed.
    std::free(data);
    // The player's lines that make no sense stay until the player says so.
    if (!why && t.badLines > 0 && !asked) {
        ::close(dirFd);
        // Reached when lines went bad after the file was loaded, as SaveSettings stops earlier for
        // those found at the start. Null keeps this quiet; Remember is not called, so the change
        // still counts as unsaved and a later save tries again.
        return nullptr;
    }
    if (!why) {
        // A save asked for goes on with the bad lines commented out by ParseSettings, and they are
        // written that way.
        WriteChanges(t.file, whole);
        Bytes bytes;
        bytes.data = g_key_file_to_data(t.file, &bytes.size, nullptr);
        const FileContentWriter write = [](void* context, int fd) {
            const Bytes& b = *static_cast<const Bytes*>(context);
            return WriteAllBytes(fd, b.data, b.size);
        };
        why = SaveFileSafely(dirFd, kFileName, true, write, &bytes);
        g_free(const_cast<gchar*>(bytes.data));
        if (!why) {
            // Only after success: a failed write leaves the old copy, so the same changes are
            // tried again next time. The state Read lets SaveSettings write again after bad lines.
            Remember();
            g_fileState = FileState::Read;
        }
    }
    ::close(dirFd);
    return why;
}

}  // namespace

// The user's configuration directory is the XDG one, ~/.config unless the environment names
// another.
std::string SettingsPath() {
    gchar* path = g_build_filename(g_get_user_config_dir(), "torvalune", kFileName, nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

// The defaults go in first, so that each way out leaves usable settings, whether the file is
// missing, refused or only partly good.
void LoadSettings() {
    SetDefaultKeyBindings();
    SetDefaultPadBindings();
    g_settings = DesktopSettings{};
    g_fileState = FileState::Missing;
    const std::string path = SettingsPath();
    uint8_t* data = nullptr;
    const FileRead r = ReadWholeFile(path.c_str(), kMaxSettingsBytes, &data);
    if (r.error != FileError::None) {
        // A missing file is the ordinary first start: it is not reported, and the state stays
        // Missing so that a later save may create it.
        if (r.error != FileError::Missing) {
            ReportFileError(
                GameText("settings not used (the defaults are, and the file is left as it is)"),
                path.c_str(), r);
            g_fileState = FileState::Unreadable;
        }
        Remember();
        return;
    }
    SettingsText t;
    t.path = path;
    // Has to be set before ParseSettings, which already reports the lines it refuses.
    t.report = true;
    const bool parsed = ParseSettings(reinterpret_cast<const char*>(data), r.size, t);
    std::free(data);
    if (!parsed) {
        g_fileState = FileState::Unreadable;
        Remember();
        return;
    }
    ReadSettings(t, g_settings);
    // Judged only after ReadSettings, because badLines counts both the lines refused in parsing
    // and the values refused in reading. A file whose one flaw is a volume of 120 is BadLines too.
    g_fileState = t.badLines > 0 ? FileState::BadLines : FileState::Read;
    Remember();
}

// The save nobody asked for: it gives way to a file with bad lines or unknown content and reports
// only a write that failed.
void SaveSettings() {
    if (g_fileState == FileState::Unreadable || g_fileState == FileState::BadLines) return;
    // A missing file stays missing while everything is as by default.
    if (!Changed()) return;
    const std::string path = SettingsPath();
    char reason[160];
    if (const char* why = WriteSettingsFile(path, false, reason))
        ReportFailure(GameText("cannot save the settings"), path.c_str(), why);
}

// The save the player asked for. Null means written or nothing to write; otherwise the reason is
// both reported and returned.
const char* SaveSettingsNow() {
    // Static because the text returned may lie in this buffer; it holds until the next call.
    static char reason[160];
    const std::string path = SettingsPath();
    const char* why = nullptr;
    // An unreadable file is refused even here. One with bad lines is written even when no setting
    // changed, which turns the lines ParseSettings refused into comments.
    if (g_fileState == FileState::Unreadable)
        why = GameText("the file could not be read, so it is not written over");
    else if (Changed() || g_fileState == FileState::BadLines)
        why = WriteSettingsFile(path, true, reason);
    if (why) ReportFailure(GameText("cannot save the settings"), path.c_str(), why);
    return why;
}
