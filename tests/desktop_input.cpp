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

// Goes through the button numbers in ascending order, so the result is sorted and expected lists
// have to be written the same way: Left before ButtonA, ButtonA before Start. The tests call
// PollInput first, because a poll stands for one tick and brings the held state up to date.
std::vector<int> HeldButtons() {
    std::vector<int> held;
    for (int b = 0; b < kButtonCount; ++b)
        if (IsButtonDown(b)) held.push_back(b);
    return held;
}

// Gives EXPECT_EQ a real vector to compare with: a bare braced list has no type the macro's
// templates could deduce, so even the empty case is written Buttons({}).
std::vector<int> Buttons(std::initializer_list<int> list) { return std::vector<int>(list); }

// The raw value whose scaled axis is exactly `target`.
int16_t RawFor(int32_t target) {
    // The counter is an int because an int16_t could never pass 32767 and the loop would not end.
    // Counting upwards finds the lowest raw value for the target, so RawFor(501) lies directly
    // above the last raw value that scales to 500.
    for (int raw = -32768; raw <= 32767; ++raw)
        if (ScaleAxis(static_cast<int16_t>(raw)) == target) return static_cast<int16_t>(raw);
    // ADD_FAILURE marks the test as failed and carries on, which a function returning a value
    // needs; the ASSERT macros return without one.
    ADD_FAILURE() << "no raw value scales to " << target;
    return 0;
}

// US-board hardware key codes (evdev + 8).
constexpr unsigned kCodeSpace = 65, kCodeReturn = 36, kCodeKpEnter = 104, kCodeZ = 52, kCodeX = 53,
                   kCodeC = 54, kCodeA = 38, kCodeEsc = 9, kCodeF1 = 67, kCodeLeft = 113,
                   kCodeRight = 114, kCodeUp = 111, kCodeDown = 116;

// The key value is what the layout makes of a key, the key code is its place on the board. They
// are kept apart so that a case can combine them freely: Cyrillic_ya at kCodeZ must act as Z,
// while a Latin w at the same place must not.
struct KeyPress {
    unsigned keyval, keycode;
};

// Runs a table of key combinations through press, hold and release, then the sequences in which
// press and release do not match neatly. Bindings and keyboard state are global, so both are reset
// first, whatever an earlier test left behind.
TEST(DesktopKeyboard, KeysSetTheirButtonsAndClearingReleasesAll) {
    SetDefaultKeyBindings();
    ClearKeyboard();
    struct Case {
        std::vector<KeyPress> keys;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{{GDK_KEY_space, kCodeSpace}}, {ButtonA}},
        {{{GDK_KEY_space, kCodeSpace}, {GDK_KEY_z, kCodeZ}}, {ButtonA}},
        {{{GDK_KEY_Z, kCodeZ}}, {ButtonA}},
        {{{GDK_KEY_x, kCodeX}}, {ButtonB}},
        {{{GDK_KEY_c, kCodeC}}, {ButtonC}},
        {{{GDK_KEY_Return, kCodeReturn}}, {Start}},
        {{{GDK_KEY_KP_Enter, kCodeKpEnter}}, {Start}},
        {{{GDK_KEY_Left, kCodeLeft}, {GDK_KEY_Right, kCodeRight}}, {Left, Right}},
        {{{GDK_KEY_Up, kCodeUp}, {GDK_KEY_Down, kCodeDown}}, {Up, Down}},
        {{{GDK_KEY_a, kCodeA}, {GDK_KEY_Escape, kCodeEsc}, {GDK_KEY_F1, kCodeF1}}, {}},
        // A Cyrillic layout: the keys where Z, X and C lie.
        {{{GDK_KEY_Cyrillic_ya, kCodeZ}}, {ButtonA}},
        {{{GDK_KEY_Cyrillic_CHE, kCodeX}}, {ButtonB}},
        {{{GDK_KEY_Cyrillic_es, kCodeC}}, {ButtonC}},
        {{{GDK_KEY_Cyrillic_ef, kCodeA}}, {}},
        // AZERTY: the layout's own Latin letters count, not the US places.
        {{{GDK_KEY_w, kCodeZ}}, {}},
        {{{GDK_KEY_z, 25}}, {ButtonA}},
    };
    for (const Case& c : cases) {
        // All keys of a case go down before the poll, so they are seen together. Space with Z must
        // give ButtonA once, and Left with Right must give both directions.
        for (const KeyPress& k : c.keys) KeyboardEvent(k.keyval, k.keycode, true);
        PollInput();
        EXPECT_EQ(HeldButtons(), c.expected) << "first key " << c.keys[0].keyval;
        // The second poll tells a held key from a tap: a tap would be gone by now.
        PollInput();
        EXPECT_EQ(HeldButtons(), c.expected) << "still held, first key " << c.keys[0].keyval;
        for (const KeyPress& k : c.keys) KeyboardEvent(k.keyval, k.keycode, false);
        PollInput();
        EXPECT_EQ(HeldButtons(), Buttons({})) << "released, first key " << c.keys[0].keyval;
    }

    // Pressed with Shift, released without it; pressed in one layout,
    // released in another.
    KeyboardEvent(GDK_KEY_X, kCodeX, true);
    // The key value differs from that of the press, X against x, and the key code is the same. If
    // the release were not matched to its press, ButtonB would stay held for good.
    KeyboardEvent(GDK_KEY_x, kCodeX, false);
    KeyboardEvent(GDK_KEY_z, kCodeZ, true);
    KeyboardEvent(GDK_KEY_Cyrillic_ya, kCodeZ, false);
    // Two polls, because a press and release between ticks still shows as a tap in the first one.
    // What remains after the second would be a stuck key.
    PollInput();
    PollInput();
    EXPECT_EQ(HeldButtons(), Buttons({}));

    // Space and Z both give ButtonA: letting go of one leaves it held.
    KeyboardEvent(GDK_KEY_space, kCodeSpace, true);
    KeyboardEvent(GDK_KEY_z, kCodeZ, true);
    KeyboardEvent(GDK_KEY_z, kCodeZ, false);
    // Again the second poll is the one that counts: by then the tap of Z has run out, and ButtonA
    // can come from the held space bar alone.
    PollInput();
    PollInput();
    EXPECT_EQ(HeldButtons(), Buttons({ButtonA}));
    KeyboardEvent(GDK_KEY_space, kCodeSpace, false);

    // Focus lost or a menu opened: nothing stays held, whatever comes back.
    KeyboardEvent(GDK_KEY_Right, kCodeRight, true);
    KeyboardEvent(GDK_KEY_space, kCodeSpace, true);
    // No release is sent for Right or space, and neither press has been polled yet. Clearing
    // therefore has to drop the keys held and the taps still waiting, or the next poll would
    // report them.
    ClearKeyboard();
    PollInput();
    EXPECT_EQ(HeldButtons(), Buttons({}));
}

// Checks the rule that a press is seen by at least one poll, however short it was, and the three
// cases in which a release must leave nothing behind.
TEST(DesktopKeyboard, ATapBetweenTwoTicksHoldsForOneTick) {
    SetDefaultKeyBindings();
    ClearKeyboard();
    // Released before the tick: seen once, then gone.
    KeyboardEvent(GDK_KEY_x, kCodeX, true);
    // At the poll the key is already up again, so the press has to be remembered until then for
    // ButtonB to appear at all.
    KeyboardEvent(GDK_KEY_x, kCodeX, false);
    PollInput();
    EXPECT_EQ(HeldButtons(), Buttons({ButtonB}));
    PollInput();
    EXPECT_EQ(HeldButtons(), Buttons({}));
    // A key held over a tick and released before the next is not seen
    // there, as before.
    KeyboardEvent(GDK_KEY_Left, kCodeLeft, true);
    PollInput();
    // The poll before has already reported Left, so this release leaves nothing to make up for.
    KeyboardEvent(GDK_KEY_Left, kCodeLeft, false);
    PollInput();
    EXPECT_EQ(HeldButtons(), Buttons({}));
    // A held key repeats its press; the release ends it at once all the same.
    KeyboardEvent(GDK_KEY_Right, kCodeRight, true);
    PollInput();
    // The repeated press comes after Right was polled. Taken for a new press, it would count as a
    // tap together with the release below, and Right would last one tick too long.
    KeyboardEvent(GDK_KEY_Right, kCodeRight, true);
    KeyboardEvent(GDK_KEY_Right, kCodeRight, false);
    PollInput();
    EXPECT_EQ(HeldButtons(), Buttons({}));
    // Taps made during a pause are not carried into play.
    KeyboardEvent(GDK_KEY_c, kCodeC, true);
    KeyboardEvent(GDK_KEY_c, kCodeC, false);
    // Without this call the poll would report ButtonC for one tick, just as it reported ButtonB
    // for the tap at the top of this test.
    DropKeyboardTaps();
    PollInput();
    EXPECT_EQ(HeldButtons(), Buttons({}));
}

TEST(DesktopKeyboard, BindingsReplaceTheDefaults) {
    // Setting the count to zero empties the table, and each entry added raises it again. The same
    // key is entered twice on purpose: one key may hold several buttons, here Left and ButtonA.
    g_keyBindingCount = 0;
    g_keyBindings[g_keyBindingCount++] = {GDK_KEY_a, ButtonA};
    g_keyBindings[g_keyBindingCount++] = {GDK_KEY_a, Left};
    ClearKeyboard();
    KeyboardEvent(GDK_KEY_a, kCodeA, true);
    KeyboardEvent(GDK_KEY_z, kCodeZ, true);
    PollInput();
    EXPECT_EQ(HeldButtons(), Buttons({Left, ButtonA}));
    ClearKeyboard();
    // The table is global and outlives the test, so the defaults are put back for whatever runs
    // next.
    SetDefaultKeyBindings();
}

TEST(DesktopController, AxisScalingCoversTheRangeMonotonically) {
    EXPECT_EQ(ScaleAxis(-32768), -1000);
    EXPECT_EQ(ScaleAxis(0), 0);
    EXPECT_EQ(ScaleAxis(32767), 1000);
    // Starts at the lowest result, so the first comparison is -1000 with -1000.
    int32_t previous = -1000;
    for (int raw = -32768; raw <= 32767; ++raw) {
        const int32_t v = ScaleAxis(static_cast<int16_t>(raw));
        ASSERT_GE(v, previous) << raw;
        // Steps of at most 1 from -1000 to 1000 mean that no whole value is left out. RawFor
        // depends on this to find a raw value for any target in that range.
        ASSERT_LE(v - previous, 1) << raw;
        previous = v;
    }
}

// Starts the input module with no pad present, lets each test attach one virtual pad of the kind
// it needs, and takes everything down again. The pad is reached in two ways: the module opens it
// during PollInput, while With and some tests open a handle of their own to move its controls.
class DesktopPad : public ::testing::Test {
protected:
    void SetUp() override {
        ClearKeyboard();
        // A machine with a real pad would have it taken first.
        if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        // SDL can count joysticks only while its joystick subsystem runs, so it is started just
        // for this question. After a skip the test body does not run, but TearDown still does.
        const int attached = SDL_NumJoysticks();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        if (attached > 0) GTEST_SKIP() << "a real game controller is attached";
        // With no pad attached InitInput has to return false, so a controller found open later is
        // the one the test attached.
        EXPECT_FALSE(InitInput());
        EXPECT_FALSE(ControllerIsOpen());
    }
    void TearDown() override {
        // The index is -1 when no pad was attached or the test has detached it itself. Detaching
        // comes before ReleaseInput because SDL needs its joystick subsystem running for it.
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        ReleaseInput();
    }

    // A pad SDL knows the layout of: raw button i is controller button i,
    // axes 0/1 the left stick.
    void AttachKnownPad() {
        // SDL_zero clears the optional fields and callbacks that are not set here, and SDL checks
        // the version before it accepts the description. The game controller type is what gives
        // the pad a known layout.
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        // This is a device index, negative on failure. Events carry the instance ID instead, which
        // the tests look up from this index.
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index_, 0) << SDL_GetError();
        // The poll is what makes the module notice the new pad and open it; before that
        // ControllerIsOpen would still be false.
        PollInput();
        ASSERT_TRUE(ControllerIsOpen());
    }

    // A pad without a known layout: raw buttons, two axes, one hat.
    void AttachRawPad() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_ARCADE_PAD, 2, 12, 1);
        ASSERT_GE(index_, 0) << SDL_GetError();
        // If SDL knew a layout for this pad, the module could read it as a controller and the
        // tests of raw buttons would prove nothing.
        ASSERT_FALSE(SDL_IsGameController(index_));
        PollInput();
        ASSERT_TRUE(ControllerIsOpen());
    }

    // The buttons held while one control of the pad is set, then released.
    std::vector<int> With(void (*set)(SDL_Joystick*, int, int), int which, int value) {
        // SDL counts the opens of a joystick, so closing this handle below leaves the module's own
        // one open.
        SDL_Joystick* pad = SDL_JoystickOpen(index_);
        set(pad, which, value);
        PollInput();
        // Copied before the control goes back to 0, which is the resting state of all three kinds:
        // axis centred, button up, hat centred. The poll that follows takes in the release, so the
        // next case starts with the pad at rest.
        const std::vector<int> held = HeldButtons();
        set(pad, which, 0);
        PollInput();
        SDL_JoystickClose(pad);
        return held;
    }
    // The three setters share one signature and are static, so that With and the case tables can
    // take any of them as a plain function pointer.
    static void SetAxis(SDL_Joystick* j, int axis, int v) {
        SDL_JoystickSetVirtualAxis(j, axis, static_cast<Sint16>(v));
    }
    static void SetButton(SDL_Joystick* j, int button, int v) {
        SDL_JoystickSetVirtualButton(j, button, static_cast<Uint8>(v));
    }
    static void SetHat(SDL_Joystick* j, int hat, int v) {
        SDL_JoystickSetVirtualHat(j, hat, static_cast<Uint8>(v));
    }

    // SDL's device index of the virtual pad, or -1 for none. A test that detaches the pad sets it
    // back to -1, so that TearDown does not detach it a second time.
    int index_ = -1;
};

TEST_F(DesktopPad, StickThresholdsAreStrict) {
    AttachKnownPad();
    struct Case {
        int axis;
        int32_t value;
        std::vector<int> expected;
    };
    // Values are on the scaled range of -1000 to 1000, and RawFor turns them into what SDL is fed.
    // Exactly 500 is not enough and 501 is; negative means left on axis 0 and up on axis 1.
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
    // The table's order is not SDL's numbering: the shoulder buttons, 9 and 10 in SDL, give Start,
    // while the stick buttons, 7 and 8, give nothing. A reading by SDL's plain numbers would fail
    // here.
    for (const Case& c : cases)
        EXPECT_EQ(With(SetButton, c.button, 1), c.expected)
            << SDL_GameControllerGetStringForButton(c.button);
}

TEST_F(DesktopPad, PadAndKeyboardAddUp) {
    AttachKnownPad();
    // X stays down throughout With, so its poll has to merge ButtonB from the keyboard with
    // ButtonA and Start from the pad.
    KeyboardEvent(GDK_KEY_x, kCodeX, true);
    EXPECT_EQ(With(SetButton, SDL_CONTROLLER_BUTTON_A, 1), Buttons({ButtonA, ButtonB, Start}));
    KeyboardEvent(GDK_KEY_x, kCodeX, false);
}

TEST_F(DesktopPad, UnknownPadWorksThroughRawButtonsAxesAndHat) {
    AttachRawPad();
    for (int b = 0; b <= 9; ++b) {
        std::vector<int> expected;
        // Counts on ButtonA, ButtonB and ButtonC having consecutive numbers. Raw button 2 gives
        // ButtonC and Start, 8 gives Start alone and 9 gives nothing.
        if (b <= 2) expected.push_back(ButtonA + b);
        if (b <= 8) expected.push_back(Start);
        EXPECT_EQ(With(SetButton, b, 1), expected) << "raw button " << b;
    }
    EXPECT_EQ(With(SetAxis, 0, RawFor(501)), Buttons({Right}));
    EXPECT_EQ(With(SetAxis, 1, RawFor(-501)), Buttons({Up}));
    EXPECT_EQ(With(SetAxis, 1, RawFor(500)), Buttons({}));
    // SDL_HAT_LEFTDOWN has the bits of two directions set, so a single hat value must hold two
    // buttons.
    EXPECT_EQ(With(SetHat, 0, SDL_HAT_LEFTDOWN), Buttons({Left, Down}));
}

// Pressed and released between two polls: the state shows nothing, only
// the events tell.
TEST_F(DesktopPad, ATapBetweenTwoPollsHoldsForOnePoll) {
    struct Case {
        bool known;
        Uint32 type;
        int which;  // button, or the hat's value
        std::vector<int> expected;
    };
    const Case cases[] = {
        {true, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B, {ButtonB, Start}},
        {true, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP, {Up}},
        {false, SDL_JOYBUTTONDOWN, 2, {ButtonC, Start}},
        {false, SDL_JOYHATMOTION, SDL_HAT_RIGHT, {Right}},
    };
    for (const Case& c : cases) {
        if (c.known)
            AttachKnownPad();
        else
            AttachRawPad();
        // Looked up anew in each case, since SDL gives every attached pad a new instance ID and
        // the events must name the one now open.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index_);
        SDL_Event down{}, up{};
        down.type = c.type;
        // SDL numbers each button-up event directly after its button-down event, hence the + 1. A
        // hat has one event type for both, and its release is told by the centred value.
        up.type = c.type == SDL_JOYHATMOTION ? c.type : c.type + 1;
        if (c.type == SDL_CONTROLLERBUTTONDOWN) {
            down.cbutton.which = up.cbutton.which = id;
            down.cbutton.button = up.cbutton.button = static_cast<Uint8>(c.which);
        } else if (c.type == SDL_JOYBUTTONDOWN) {
            down.jbutton.which = up.jbutton.which = id;
            down.jbutton.button = up.jbutton.button = static_cast<Uint8>(c.which);
        } else {
            down.jhat.which = up.jhat.which = id;
            down.jhat.value = static_cast<Uint8>(c.which);
            up.jhat.value = SDL_HAT_CENTERED;
        }
        // Only the events are queued and the virtual pad itself is never touched, so its state
        // reads as released at the poll. SDL_PushEvent returns 1 when the event was queued and 0
        // when it was filtered out.
        ASSERT_EQ(SDL_PushEvent(&down), 1);
        ASSERT_EQ(SDL_PushEvent(&up), 1);
        PollInput();
        EXPECT_EQ(HeldButtons(), c.expected) << "event " << c.type << " " << c.which;
        PollInput();
        EXPECT_EQ(HeldButtons(), Buttons({})) << "event " << c.type << " " << c.which;
        // The next case may attach the other kind of pad. The poll after detaching lets the module
        // drop this one first.
        SDL_JoystickDetachVirtual(index_);
        index_ = -1;
        PollInput();
    }
}

// Pressed and released while the game stood still (paused, a menu or a box
// open): dropped when play resumes, while a button still held counts.
TEST_F(DesktopPad, PressesWhileStandingStillAreNoTaps) {
    AttachKnownPad();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index_);
    SDL_Event down{}, up{};
    down.type = SDL_CONTROLLERBUTTONDOWN;
    up.type = SDL_CONTROLLERBUTTONUP;
    down.cbutton.which = up.cbutton.which = id;
    down.cbutton.button = up.cbutton.button = SDL_CONTROLLER_BUTTON_B;
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    ASSERT_EQ(SDL_PushEvent(&up), 1);
    SDL_Joystick* pad = SDL_JoystickOpen(index_);
    // A is set in the pad's state while B exists only as queued events. Dropping the taps must
    // therefore remove B and still leave A to be found by the poll.
    SetButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    DropControllerTaps();
    PollInput();
    EXPECT_EQ(HeldButtons(), Buttons({ButtonA, Start}));
    SetButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    PollInput();
    SDL_JoystickClose(pad);
    EXPECT_EQ(HeldButtons(), Buttons({}));
}

TEST_F(DesktopPad, ReboundButtonsTheOtherStickAndADeadZoneAreWhatCounts) {
    AttachKnownPad();
    g_padBindingCount = 0;
    g_padBindings[g_padBindingCount++] = {SDL_CONTROLLER_BUTTON_Y, ButtonA};
    g_padBindings[g_padBindingCount++] = {SDL_CONTROLLER_BUTTON_DPAD_UP, Down};
    g_padBindings[g_padBindingCount++] = {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Start};
    // A dead zone of 20 corresponds to 200 on the scaled range of 1000, and it is strict like the
    // default: 201 counts, 200 does not. The left stick must be ignored now, even at its full
    // 1000.
    g_padAxes = {SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, 20};
    struct Case {
        void (*set)(SDL_Joystick*, int, int);
        int which, value;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {SetButton, SDL_CONTROLLER_BUTTON_Y, 1, {ButtonA}},
        {SetButton, SDL_CONTROLLER_BUTTON_A, 1, {}},
        {SetButton, SDL_CONTROLLER_BUTTON_DPAD_UP, 1, {Down}},
        {SetButton, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1, {}},
        {SetButton, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1, {Start}},
        {SetAxis, SDL_CONTROLLER_AXIS_RIGHTX, RawFor(201), {Right}},
        {SetAxis, SDL_CONTROLLER_AXIS_RIGHTX, RawFor(200), {}},
        {SetAxis, SDL_CONTROLLER_AXIS_RIGHTY, RawFor(-201), {Up}},
        {SetAxis, SDL_CONTROLLER_AXIS_LEFTX, RawFor(1000), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(With(c.set, c.which, c.value), c.expected) << c.which << " at " << c.value;
    // The preferences' rebinding: the control held now.
    EXPECT_EQ(PadControlPressed(), -1);
    SDL_Joystick* pad = SDL_JoystickOpen(index_);
    // No PollInput comes between this and the check, so PadControlPressed has to fetch the pad's
    // new state by itself.
    SetButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
    EXPECT_EQ(PadControlPressed(), SDL_CONTROLLER_BUTTON_B);
    SetButton(pad, SDL_CONTROLLER_BUTTON_B, 0);
    SDL_JoystickClose(pad);
    // The pad bindings are global and outlive the fixture, so the defaults must be back before
    // another test runs.
    SetDefaultPadBindings();
}

TEST_F(DesktopPad, UnpluggedPadIsDroppedAndAReplugIsTaken) {
    AttachKnownPad();
    ASSERT_EQ(SDL_JoystickDetachVirtual(index_), 0);
    index_ = -1;
    // The module learns of the unplugging in this poll, and must close the pad without leaving a
    // button held.
    PollInput();
    EXPECT_FALSE(ControllerIsOpen());
    EXPECT_EQ(HeldButtons(), Buttons({}));

    AttachKnownPad();
    // An open controller is not proof enough: the button shows that input from the second pad
    // really arrives.
    EXPECT_EQ(With(SetButton, SDL_CONTROLLER_BUTTON_B, 1), Buttons({ButtonB, Start}));
}

}  // namespace
