// The desktop's input module: the keyboard snapshot fed by GDK key values
// and the game pad through SDL2, driven with SDL's virtual joysticks. Needs
// no display.
#include <SDL.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "desktop/controller_sdl.h"
#include "desktop/keyboard_gtk.h"
#include "input/buttons.h"
#include "platform/input.h"

namespace {

std::vector<int> HeldButtons() {
    std::vector<int> held;
    for (int b = 0; b < kButtonCount; ++b)
        if (IsButtonDown(b)) held.push_back(b);
    return held;
}

std::vector<int> Buttons(std::initializer_list<int> list) { return std::vector<int>(list); }

// The raw value whose scaled axis is exactly `target`.
int16_t RawFor(int32_t target) {
    for (int raw = -32768; raw <= 32767; ++raw)
        if (ScaleAxis(static_cast<int16_t>(raw)) == target) return static_cast<int16_t>(raw);
    ADD_FAILURE() << "no raw value scales to " << target;
    return 0;
}

TEST(DesktopKeyboard, KeysSetTheirButtonsAndClearingReleasesAll) {
    ClearKeyboard();
    struct Case {
        std::vector<unsigned> keys;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{GDK_KEY_space}, {ButtonA}},
        {{GDK_KEY_space, GDK_KEY_z}, {ButtonA}},
        {{GDK_KEY_Z}, {ButtonA}},
        {{GDK_KEY_x}, {ButtonB}},
        {{GDK_KEY_c}, {ButtonC}},
        {{GDK_KEY_Return}, {Start}},
        {{GDK_KEY_KP_Enter}, {Start}},
        {{GDK_KEY_Left, GDK_KEY_Right}, {Left, Right}},
        {{GDK_KEY_Up, GDK_KEY_Down}, {Up, Down}},
        {{GDK_KEY_a, GDK_KEY_Escape, GDK_KEY_F1}, {}},
    };
    for (const Case& c : cases) {
        for (unsigned k : c.keys) KeyboardEvent(k, true);
        PollInput();
        EXPECT_EQ(HeldButtons(), c.expected) << "first key " << c.keys[0];
        for (unsigned k : c.keys) KeyboardEvent(k, false);
        PollInput();
        EXPECT_EQ(HeldButtons(), Buttons({})) << "released, first key " << c.keys[0];
    }

    // Pressed with Shift, released without it.
    KeyboardEvent(GDK_KEY_X, true);
    KeyboardEvent(GDK_KEY_x, false);
    PollInput();
    EXPECT_EQ(HeldButtons(), Buttons({}));

    // Focus lost or a menu opened: nothing stays held, whatever comes back.
    KeyboardEvent(GDK_KEY_Right, true);
    KeyboardEvent(GDK_KEY_space, true);
    ClearKeyboard();
    PollInput();
    EXPECT_EQ(HeldButtons(), Buttons({}));
}

TEST(DesktopController, AxisScalingCoversTheRangeMonotonically) {
    EXPECT_EQ(ScaleAxis(-32768), -1000);
    EXPECT_EQ(ScaleAxis(0), 0);
    EXPECT_EQ(ScaleAxis(32767), 1000);
    int32_t previous = -1000;
    for (int raw = -32768; raw <= 32767; ++raw) {
        const int32_t v = ScaleAxis(static_cast<int16_t>(raw));
        ASSERT_GE(v, previous) << raw;
        ASSERT_LE(v - previous, 1) << raw;
        previous = v;
    }
}

class DesktopPad : public ::testing::Test {
protected:
    void SetUp() override {
        ClearKeyboard();
        // A machine with a real pad would have it taken first.
        if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        const int attached = SDL_NumJoysticks();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        if (attached > 0) GTEST_SKIP() << "a real game controller is attached";
        EXPECT_FALSE(InitInput());
        EXPECT_FALSE(ControllerIsOpen());
    }
    void TearDown() override {
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        ReleaseInput();
    }

    // A pad SDL knows the layout of: raw button i is controller button i,
    // axes 0/1 the left stick.
    void AttachKnownPad() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index_, 0) << SDL_GetError();
        PollInput();
        ASSERT_TRUE(ControllerIsOpen());
    }

    // A pad without a known layout: raw buttons, two axes, one hat.
    void AttachRawPad() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_ARCADE_PAD, 2, 12, 1);
        ASSERT_GE(index_, 0) << SDL_GetError();
        ASSERT_FALSE(SDL_IsGameController(index_));
        PollInput();
        ASSERT_TRUE(ControllerIsOpen());
    }

    // The buttons held while one control of the pad is set, then released.
    std::vector<int> With(void (*set)(SDL_Joystick*, int, int), int which, int value) {
        SDL_Joystick* pad = SDL_JoystickOpen(index_);
        set(pad, which, value);
        PollInput();
        const std::vector<int> held = HeldButtons();
        set(pad, which, 0);
        PollInput();
        SDL_JoystickClose(pad);
        return held;
    }
    static void SetAxis(SDL_Joystick* j, int axis, int v) {
        SDL_JoystickSetVirtualAxis(j, axis, static_cast<Sint16>(v));
    }
    static void SetButton(SDL_Joystick* j, int button, int v) {
        SDL_JoystickSetVirtualButton(j, button, static_cast<Uint8>(v));
    }
    static void SetHat(SDL_Joystick* j, int hat, int v) {
        SDL_JoystickSetVirtualHat(j, hat, static_cast<Uint8>(v));
    }

    int index_ = -1;
};

TEST_F(DesktopPad, StickThresholdsAreStrict) {
    AttachKnownPad();
    struct Case {
        int axis;
        int32_t value;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, -500, {}},   {0, -501, {Left}}, {0, 500, {}},     {0, 501, {Right}},  {1, -500, {}},
        {1, -501, {Up}}, {1, 500, {}},      {1, 501, {Down}}, {0, -1000, {Left}}, {1, 1000, {Down}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(With(SetAxis, c.axis, RawFor(c.value)), c.expected)
            << "axis " << c.axis << " at " << c.value;
}

TEST_F(DesktopPad, FirstNineButtonsStartAndTheFirstThreeAreColours) {
    AttachKnownPad();
    struct Case {
        SDL_GameControllerButton button;
        std::vector<int> expected;
    };
    // Reading positions 0..9 in order.
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, {ButtonA, Start}},
        {SDL_CONTROLLER_BUTTON_B, {ButtonB, Start}},
        {SDL_CONTROLLER_BUTTON_X, {ButtonC, Start}},
        {SDL_CONTROLLER_BUTTON_Y, {Start}},
        {SDL_CONTROLLER_BUTTON_BACK, {Start}},
        {SDL_CONTROLLER_BUTTON_GUIDE, {Start}},
        {SDL_CONTROLLER_BUTTON_START, {Start}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {Start}},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {Start}},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, {}},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, {}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {Left}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {Right}},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, {Up}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {Down}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(With(SetButton, c.button, 1), c.expected)
            << SDL_GameControllerGetStringForButton(c.button);
}

TEST_F(DesktopPad, PadAndKeyboardAddUp) {
    AttachKnownPad();
    KeyboardEvent(GDK_KEY_x, true);
    EXPECT_EQ(With(SetButton, SDL_CONTROLLER_BUTTON_A, 1), Buttons({ButtonA, ButtonB, Start}));
    KeyboardEvent(GDK_KEY_x, false);
}

TEST_F(DesktopPad, UnknownPadWorksThroughRawButtonsAxesAndHat) {
    AttachRawPad();
    for (int b = 0; b <= 9; ++b) {
        std::vector<int> expected;
        if (b <= 2) expected.push_back(ButtonA + b);
        if (b <= 8) expected.push_back(Start);
        EXPECT_EQ(With(SetButton, b, 1), expected) << "raw button " << b;
    }
    EXPECT_EQ(With(SetAxis, 0, RawFor(501)), Buttons({Right}));
    EXPECT_EQ(With(SetAxis, 1, RawFor(-501)), Buttons({Up}));
    EXPECT_EQ(With(SetAxis, 1, RawFor(500)), Buttons({}));
    EXPECT_EQ(With(SetHat, 0, SDL_HAT_LEFTDOWN), Buttons({Left, Down}));
}

TEST_F(DesktopPad, UnpluggedPadIsDroppedAndAReplugIsTaken) {
    AttachKnownPad();
    ASSERT_EQ(SDL_JoystickDetachVirtual(index_), 0);
    index_ = -1;
    PollInput();
    EXPECT_FALSE(ControllerIsOpen());
    EXPECT_EQ(HeldButtons(), Buttons({}));

    AttachKnownPad();
    EXPECT_EQ(With(SetButton, SDL_CONTROLLER_BUTTON_B, 1), Buttons({ButtonB, Start}));
}

}  // namespace
