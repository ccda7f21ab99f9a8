// The 16 button flags the game reads each tick, and the mapping of the
// keyboard and the controller onto them. The sources themselves are read by
// the platform's PollInput (platform/input.h).
#pragma once

#include <cstdint>

enum Button : int32_t {
    Left = 1,
    Up = 2,
    Right = 3,
    Down = 4,
    ButtonA = 5,
    ButtonB = 6,
    ButtonC = 7,
    Start = 13,
};

constexpr int kButtonCount = 16;
extern uint8_t g_buttons[kButtonCount];

// 1 when 0 <= button <= 15 and its flag is set in this tick, else 0.
int IsButtonDown(int32_t button);

// Clears all 16 flags: the first step of every PollInput.
void ClearButtons();

// Keys the game knows, independent of any window system's key codes.
enum class Key : uint8_t { Space, Enter, Up, Left, Right, Down, Z, X, C, Count };

// The default key map of every host: which key gives which button. A host
// finds the keys its own way (the desktop by key value, with the keypad's
// too; the page by the key's place).
struct KeyButton {
    Key key;
    Button button;
};
constexpr KeyButton kDefaultKeyMap[] = {
    {Key::Space, ButtonA}, {Key::Z, ButtonA},   {Key::X, ButtonB},
    {Key::C, ButtonC},     {Key::Enter, Start}, {Key::Up, Up},
    {Key::Left, Left},     {Key::Right, Right}, {Key::Down, Down},
};

// ORs the held keys into the flags by the default key map.
void ApplyKeyboard(const bool (&held)[static_cast<int>(Key::Count)]);

// ORs one controller reading into the flags: axes -1000..1000 with strict
// +-500 thresholds; buttons 0..8 give Start, 0/1/2 also ButtonA/B/C.
struct ControllerReading {
    int32_t x;
    int32_t y;
    bool buttons[32];
};
void ApplyController(const ControllerReading& reading);
