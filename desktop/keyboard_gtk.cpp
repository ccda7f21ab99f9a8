#include "desktop/keyboard_gtk.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>

#include <iterator>

KeyBinding g_keyBindings[kMaxKeyBindings];
int g_keyBindingCount = 0;

namespace {

constexpr unsigned kKeycodes = 256;
// The buttons of each key held now, by hardware key code: the release
// comes with the same code whatever the layout or Shift did meanwhile.
uint16_t g_heldByKeycode[kKeycodes];
bool g_down[kKeycodes];
// Buttons whose key went down since the last read.
uint16_t g_tapped = 0;

// The key values of each of the game's keys (Key order): the main one, then
// the keypad's, bound by the default key map (kDefaultKeyMap).
constexpr unsigned kKeyvals[][2] = {
    {GDK_KEY_space, GDK_KEY_KP_Space},
    {GDK_KEY_Return, GDK_KEY_KP_Enter},
    {GDK_KEY_Up, GDK_KEY_KP_Up},
    {GDK_KEY_Left, GDK_KEY_KP_Left},
    {GDK_KEY_Right, GDK_KEY_KP_Right},
    {GDK_KEY_Down, GDK_KEY_KP_Down},
    {GDK_KEY_z, 0},
    {GDK_KEY_x, 0},
    {GDK_KEY_c, 0},
};
static_assert(std::size(kKeyvals) == static_cast<size_t>(Key::Count));

// X and Wayland key codes are the kernel's evdev codes + 8. The letters and
// digits of a US board, for keyboards with no Latin layout at all.
constexpr unsigned kEvdevOffset = 8;
constexpr char kEvdevLetters[] =
    "\0\0001234567890\0\0\0\0qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";

bool IsLatin(unsigned keyval) { return keyval > 0x20 && keyval < 0x100; }

unsigned FirstLatinKeyval(unsigned keycode) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return 0;
    GdkKeymapKey* keys = nullptr;
    guint* keyvals = nullptr;
    int n = 0;
    if (!gdk_keymap_get_entries_for_keycode(gdk_keymap_get_for_display(display), keycode, &keys,
                                            &keyvals, &n))
        return 0;
    unsigned found = 0;
    int group = -1;
    for (int i = 0; i < n; ++i)
        if (keys[i].level == 0 && IsLatin(keyvals[i]) && (group < 0 || keys[i].group < group)) {
            found = keyvals[i];
            group = keys[i].group;
        }
    g_free(keys);
    g_free(keyvals);
    return found;
}

uint16_t ButtonsOf(unsigned keyval) {
    uint16_t mask = 0;
    for (int i = 0; i < g_keyBindingCount; ++i)
        if (g_keyBindings[i].keyval == keyval)
            mask |= static_cast<uint16_t>(1u << g_keyBindings[i].button);
    return mask;
}

}  // namespace

void SetDefaultKeyBindings() {
    g_keyBindingCount = 0;
    for (const KeyButton& k : kDefaultKeyMap)
        for (const unsigned keyval : kKeyvals[static_cast<int>(k.key)])
            if (keyval) g_keyBindings[g_keyBindingCount++] = {keyval, k.button};
}

bool IsShellKey(unsigned keyval) {
    switch (gdk_keyval_to_lower(keyval)) {
        case GDK_KEY_Escape:
        case GDK_KEY_p:
        case GDK_KEY_Pause:
        case GDK_KEY_F11:
        case GDK_KEY_F10:
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R:
        case GDK_KEY_Meta_L:
        case GDK_KEY_Meta_R: return true;
        default: return false;
    }
}

unsigned PositionKeyval(unsigned keyval, unsigned keycode) {
    keyval = gdk_keyval_to_lower(keyval);
    // Latin-1 characters and keys that are no character at all keep their
    // meaning; only letters of other scripts are looked up by place.
    if (gdk_keyval_to_unicode(keyval) < 0x100) return keyval;
    if (const unsigned latin = FirstLatinKeyval(keycode)) return gdk_keyval_to_lower(latin);
    const unsigned evdev = keycode - kEvdevOffset;
    if (keycode >= kEvdevOffset && evdev < sizeof kEvdevLetters - 1 && kEvdevLetters[evdev])
        return static_cast<unsigned char>(kEvdevLetters[evdev]);
    return keyval;
}

std::string KeyLabel(unsigned keyval) {
    struct Named {
        unsigned keyval;
        const char* name;
    };
    static const Named kNames[] = {
        {GDK_KEY_space, N_("Space")},         {GDK_KEY_KP_Space, N_("Keypad Space")},
        {GDK_KEY_Return, N_("Enter")},        {GDK_KEY_KP_Enter, N_("Keypad Enter")},
        {GDK_KEY_Left, N_("Left arrow")},     {GDK_KEY_Right, N_("Right arrow")},
        {GDK_KEY_Up, N_("Up arrow")},         {GDK_KEY_Down, N_("Down arrow")},
        {GDK_KEY_KP_Left, N_("Keypad Left")}, {GDK_KEY_KP_Right, N_("Keypad Right")},
        {GDK_KEY_KP_Up, N_("Keypad Up")},     {GDK_KEY_KP_Down, N_("Keypad Down")},
    };
    for (const Named& n : kNames)
        if (n.keyval == keyval) return _(n.name);
    if (IsLatin(keyval)) {
        // The key at that place: where some layout of the keyboard bears
        // the letter, else where a US board has it.
        unsigned keycode = 0;
        GdkDisplay* display = gdk_display_get_default();
        GdkKeymap* keymap = display ? gdk_keymap_get_for_display(display) : nullptr;
        GdkKeymapKey* keys = nullptr;
        int n = 0;
        if (keymap && gdk_keymap_get_entries_for_keyval(keymap, keyval, &keys, &n) && n > 0)
            keycode = keys[0].keycode;
        g_free(keys);
        for (unsigned i = 0; !keycode && i < sizeof kEvdevLetters - 1; ++i)
            if (static_cast<unsigned char>(kEvdevLetters[i]) == keyval) keycode = i + kEvdevOffset;
        unsigned shown = keyval;
        if (keymap && keycode) {
            const GdkKeymapKey first = {keycode, 0, 0};
            if (const unsigned own = gdk_keymap_lookup_key(keymap, &first)) shown = own;
        }
        const gunichar c = g_unichar_toupper(gdk_keyval_to_unicode(shown));
        if (c > 0x20) {
            char text[8] = {};
            g_unichar_to_utf8(c, text);
            return text;
        }
    }
    gchar* label = gtk_accelerator_get_label(keyval, static_cast<GdkModifierType>(0));
    std::string text = label ? label : "?";
    g_free(label);
    return text;
}

void KeyboardEvent(unsigned keyval, unsigned keycode, bool down) {
    if (keycode >= kKeycodes) return;
    if (!down) {
        g_heldByKeycode[keycode] = 0;
        g_down[keycode] = false;
        return;
    }
    if (g_keyBindingCount == 0) SetDefaultKeyBindings();
    const uint16_t buttons = ButtonsOf(PositionKeyval(keyval, keycode));
    g_heldByKeycode[keycode] = buttons;
    // A held key's repeats are no new presses: counted as taps, the last
    // one would hold the button a tick past the release.
    if (!g_down[keycode]) g_tapped |= buttons;
    g_down[keycode] = true;
}

void ClearKeyboard() {
    for (uint16_t& h : g_heldByKeycode) h = 0;
    for (bool& d : g_down) d = false;
    g_tapped = 0;
}

void DropKeyboardTaps() { g_tapped = 0; }

void ReadKeyboard() {
    uint16_t held = g_tapped;
    for (const uint16_t h : g_heldByKeycode) held |= h;
    g_tapped = 0;
    for (int b = 0; b < kButtonCount; ++b)
        if (held & (1u << b)) g_buttons[b] = 1;
}
