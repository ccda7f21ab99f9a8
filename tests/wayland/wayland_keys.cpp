// Presses keys by their place on the board in a Wayland session, with a
// keymap of the given XKB layout(s): what a player with that keyboard does,
// which wtype (a keymap made of the symbols it types) cannot. Moves a
// pointer of its own too, where the compositor has virtual pointers.
//
// usage: torvalune-wayland-keys LAYOUT      e.g. "ru" or "ru,us"
// Prints "ready", then reads lines from stdin: "down CODE", "up CODE",
// "tap CODE" (down and up in one message), CODE an evdev key code; and
// "move X Y WIDTH HEIGHT" (the pointer to X, Y of a layout that size) and
// "click" (the left button pressed and let go).
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

constexpr uint32_t kLeftButton = 0x110;  // BTN_LEFT

wl_seat* g_seat = nullptr;
zwp_virtual_keyboard_manager_v1* g_manager = nullptr;
zwlr_virtual_pointer_manager_v1* g_pointers = nullptr;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

uint32_t NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// A virtual keyboard's keys leave the modifiers to its client: they are
// sent after each key, as a keyboard's own would change them.
void Key(zwp_virtual_keyboard_v1* keyboard, xkb_state* state, unsigned code, bool down) {
    zwp_virtual_keyboard_v1_key(
        keyboard, NowMs(), code,
        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(state, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(
        keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
}

int Fail(const char* what) {
    std::fprintf(stderr, "torvalune-wayland-keys: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: torvalune-wayland-keys LAYOUT");
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", argv[1], "", ""};
    xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!keymap) return Fail("the layout cannot be compiled");
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = std::strlen(text) + 1;

    wl_display* display = wl_display_connect(nullptr);
    if (!display) return Fail("no Wayland display");
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, nullptr);
    wl_display_roundtrip(display);
    if (!g_seat || !g_manager) return Fail("the compositor has no seat or no virtual keyboards");
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g_manager, g_seat);
    zwlr_virtual_pointer_v1* pointer =
        g_pointers ? zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_pointers, g_seat)
                   : nullptr;

    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return Fail("no keymap file");
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return Fail("no keymap file");
    std::memcpy(map, text, size);
    munmap(map, size);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(size));
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);

    xkb_state* state = xkb_state_new(keymap);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        char verb[16];
        unsigned code = 0, y = 0, width = 0, height = 0;
        if (std::sscanf(line, "move %u %u %u %u", &code, &y, &width, &height) == 4) {
            if (!pointer) return Fail("the compositor has no virtual pointers");
            zwlr_virtual_pointer_v1_motion_absolute(pointer, NowMs(), code, y, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_roundtrip(display);
            continue;
        }
        if (std::strncmp(line, "click", 5) == 0) {
            if (!pointer) return Fail("the compositor has no virtual pointers");
            for (const uint32_t state :
                 {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
                zwlr_virtual_pointer_v1_button(pointer, NowMs(), kLeftButton, state);
                zwlr_virtual_pointer_v1_frame(pointer);
                wl_display_roundtrip(display);
            }
            continue;
        }
        if (std::sscanf(line, "%15s %u", verb, &code) != 2) return Fail("a line it cannot read");
        const bool tap = std::strcmp(verb, "tap") == 0;
        if (tap || std::strcmp(verb, "down") == 0) Key(keyboard, state, code, true);
        if (tap || std::strcmp(verb, "up") == 0) Key(keyboard, state, code, false);
        wl_display_roundtrip(display);
    }
    if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    close(fd);
    std::free(text);
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return 0;
}
