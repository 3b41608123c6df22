/*
 * Checks how window messages become input events and how the engine reports keys, buttons and the
 * wheel to a frame. The first tests hand single messages straight to the window procedure through
 * Send and look at the one event that comes out. The later ones script events on the driver's
 * clock and let System_Start deliver them, mostly through RunFor. The two routes differ in one way
 * that matters: Send runs no frames, so key marks and the last key stay until a test clears them.
 */
#include <vector>

#include "platform/window.h"
#include "tests/engine/engine_fixture.h"

namespace {

using platform::Message;
using platform::Msg;
using testsupport::ButtonEvent;
using testsupport::KeyEvent;
using testsupport::MotionEvent;
using testsupport::WheelEvent;

// Opens the engine for each test, since both helpers need its window: Send addresses messages to
// it and RunFor needs it for System_Start.
class InputTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Initiate();
    }

    // Runs the loop until the scripted events are in, collecting every event.
    std::vector<InputEvent> RunFor(uint32_t ms) {
        std::vector<InputEvent> events;
        // The end is counted from the time already elapsed, while driver.At takes times on the
        // driver's own scale.
        const uint32_t end = driver.Elapsed() + ms;
        // The function refers to events and end, which are locals here. A test that runs the loop
        // again after RunFor must give onFrame a new function first.
        onFrame = [&] {
            InputEvent e;
            while (k->Input_GetEvent(&e)) events.push_back(e);
            // Each frame moves the clock itself, so the end time is reached and the loop stops.
            // The queue is emptied before this, so events that came in for the last frame are
            // collected too.
            driver.clock.Advance(1);
            return driver.Elapsed() >= end;
        };
        k->System_Start();
        return events;
    }

    // Delivers one message without the main loop and takes one event from the queue. If a message
    // made more than one event, the rest would stay queued and a later Send would return them.
    InputEvent Send(Message m) {
        m.window = k->System_GetStateHwnd(State_Hwnd);
        Kiln_Impl::WindowProc(m.window, m);
        InputEvent e{};
        // The type -1 stays if no event was queued, so a missing event fails a type check instead
        // of passing as a zeroed one.
        e.type = -1;
        k->Input_GetEvent(&e);
        return e;
    }
};

// Fills only the common fields. Repeat and wheel values are set by the caller on the returned
// message, and the window is filled in by Send.
Message Make(Msg type, int vk = 0, int x = 0, int y = 0) {
    Message m;
    m.type = type;
    m.vk = vk;
    m.x = x;
    m.y = y;
    return m;
}

// Each window message and the event it becomes (no modifiers held).
TEST_F(InputTest, MessagesBecomeEvents) {
    // The values in expected stand in the order type, key, flags, character, wheel, x, y.
    struct Case {
        const char* name;
        Message m;
        InputEvent expected;
    };
    Message repeat = Make(Msg::KeyDown, 'B');
    repeat.wasDown = true;
    // Wheel messages carry a screen point.
    int sx = 10, sy = 20;
    // Turns client point (10, 20) into its screen point in place. The wheel rows then expect 10,
    // 20 again, which shows that the engine converts back.
    platform::ClientToScreen(k->System_GetStateHwnd(State_Hwnd), &sx, &sy);
    Message wheelDown = Make(Msg::MouseWheel, 0, sx, sy);
    // One notch is 120 units and only whole notches count: -120 gives -1, 360 gives 3, and 60
    // gives an event whose wheel value is 0.
    wheelDown.wheelDelta = -120;
    Message wheelHalf = Make(Msg::MouseWheel, 0, sx, sy);
    wheelHalf.wheelDelta = 60;
    Message wheelUp = Make(Msg::MouseWheel, 0, sx, sy);
    wheelUp.wheelDelta = 360;
    // The window is 1366 by 768, so positions are clamped to 0..1365 and 0..767: the point (5000,
    // 900) becomes (1365, 767). Letter keys are sent as capitals and give a small character when
    // no modifier is held.
    const Case cases[] = {
        {"key down", Make(Msg::KeyDown, 'A'), {1, 'A', 0, 'a', 0, 0, 0}},
        {"key repeat", repeat, {1, 'B', InputFlag_Repeat, 'b', 0, 0, 0}},
        {"key up", Make(Msg::KeyUp, 'A'), {2, 'A', 0, 'a', 0, 0, 0}},
        {"enter", Make(Msg::KeyDown, 13), {1, 13, 0, 13, 0, 0, 0}},
        {"escape", Make(Msg::KeyDown, 27), {1, 27, 0, 27, 0, 0, 0}},
        {"backspace", Make(Msg::KeyDown, 8), {1, 8, 0, 8, 0, 0, 0}},
        {"tab", Make(Msg::KeyDown, 9), {1, 9, 0, 9, 0, 0, 0}},
        {"arrow has no character", Make(Msg::KeyDown, 37), {1, 37, 0, 0, 0, 0, 0}},
        {"alt key", Make(Msg::SysKeyDown, 'X'), {1, 'X', 0, 'x', 0, 0, 0}},
        {"move", Make(Msg::MouseMove, 0, 100, 200), {5, 0, 0, 0, 0, 100, 200}},
        {"move clamped low", Make(Msg::MouseMove, 0, -30, -2), {5, 0, 0, 0, 0, 0, 0}},
        {"move clamped high", Make(Msg::MouseMove, 0, 5000, 900), {5, 0, 0, 0, 0, 1365, 767}},
        {"left down", Make(Msg::LButtonDown, 0, 7, 8), {3, 1, 0, 0, 0, 7, 8}},
        {"right double click", Make(Msg::RButtonDblClk, 0, 7, 8), {3, 2, InputFlag_Repeat, 0, 0, 7, 8}},
        {"middle down", Make(Msg::MButtonDown, 0, 1, 2), {3, 4, 0, 0, 0, 1, 2}},
        {"wheel -120", wheelDown, {6, 0, 0, 0, -1, 10, 20}},
        {"wheel 60", wheelHalf, {6, 0, 0, 0, 0, 10, 20}},
        {"wheel 360", wheelUp, {6, 0, 0, 0, 3, 10, 20}},
    };
    for (const Case& c : cases) {
        InputEvent e = Send(c.m);
        EXPECT_EQ(e.type, c.expected.type) << c.name;
        EXPECT_EQ(e.key, c.expected.key) << c.name;
        // The lock flags are masked out so that the table holds whatever state the lock keys are
        // in.
        EXPECT_EQ(e.flags & ~(InputFlag_NumLock | InputFlag_CapsLock | InputFlag_ScrollLock), c.expected.flags)
            << c.name;
        EXPECT_EQ(e.character, c.expected.character) << c.name;
        EXPECT_EQ(e.wheel, c.expected.wheel) << c.name;
        EXPECT_FLOAT_EQ(e.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(e.y, c.expected.y) << c.name;
    }
}

// Follows one drag from press to release. The press captures the mouse and the release gives it
// up; in between, x 2000 becomes 1365 and y -50 becomes 0.
TEST_F(InputTest, ButtonUpTakesTheStoredPositionAndMovesTheCursorThere) {
    Send(Make(Msg::MouseMove, 0, 300, 400));
    Send(Make(Msg::LButtonDown, 0, 300, 400));
    EXPECT_TRUE(impl()->captured);
    // Dragged outside while captured: clamped into the window.
    InputEvent moved = Send(Make(Msg::MouseMove, 0, 2000, -50));
    EXPECT_FLOAT_EQ(moved.x, 1365);
    EXPECT_FLOAT_EQ(moved.y, 0);
    InputEvent up = Send(Make(Msg::LButtonUp, 0, 2000, -50));
    EXPECT_EQ(up.type, InputEvent_MouseUp);
    EXPECT_FLOAT_EQ(up.x, 1365);
    EXPECT_FLOAT_EQ(up.y, 0);
    EXPECT_FALSE(impl()->captured);
    int sx = 0, sy = 0;
    // The cursor is read as a screen point, so it has to be converted before it can be compared
    // with the clamped client position.
    platform::GetCursorPos(&sx, &sy);
    platform::ScreenToClient(k->System_GetStateHwnd(State_Hwnd), &sx, &sy);
    EXPECT_EQ(sx, 1365);
    EXPECT_EQ(sy, 0);
}

// The order of the messages matters here, because each check builds on marks left by the earlier
// ones.
TEST_F(InputTest, FrameKeyFlagsAndLastKey) {
    Message first = Make(Msg::KeyDown, 'Q');
    Message again = first;
    again.wasDown = true;
    Send(first);
    EXPECT_TRUE(k->Input_KeyDown('Q'));
    // Wipes the mark of the first press by hand. Without this the next check would see that old
    // mark and could not tell whether the repeat had set a new one.
    impl()->keyFlags['Q'] = 0;
    Send(again);
    EXPECT_FALSE(k->Input_KeyDown('Q')) << "a repeat does not mark the key pressed again";
    Send(Make(Msg::KeyUp, 'Q'));
    EXPECT_TRUE(k->Input_KeyUp('Q'));
    Send(Make(Msg::RButtonDown, 0, 5, 5));
    // Mouse buttons share the key numbers of the keyboard, the right button being 2, so they also
    // count as the last key.
    EXPECT_EQ(k->Input_GetKey(), 2);
    EXPECT_TRUE(k->Input_KeyDown(2));
    // Key numbers run from 0 to 255. The values tried lie just below, just above and far beyond
    // that range, and must give false or "?" instead of reading outside the key tables.
    for (int bad : {-1, 256, 100000}) {
        EXPECT_FALSE(k->Input_KeyDown(bad)) << bad;
        EXPECT_FALSE(k->Input_KeyUp(bad)) << bad;
        EXPECT_FALSE(k->Input_GetKeyState(bad)) << bad;
        EXPECT_STREQ(k->Input_GetKeyName(bad), "?") << bad;
    }
    // Stands in for the end of a frame: the release mark of Q and the last key must be gone
    // afterwards.
    impl()->_ClearQueue();
    EXPECT_FALSE(k->Input_KeyUp('Q'));
    EXPECT_EQ(k->Input_GetKey(), 0);
    EXPECT_EQ(k->Input_GetMouseWheel(), 0);
}

TEST_F(InputTest, KeyNames) {
    struct Case {
        int key;
        const char* name;
    };
    // Digits and letters use their ASCII codes, 48 to 57 and 65 to 90. Key 108 sits among the
    // named number pad keys without a name, and 0 and 255 are the unnamed ends of the range.
    for (auto c : std::initializer_list<Case>{{1, "Left Mouse Button"}, {4, "Middle Mouse Button"}, {8, "Backspace"},
                                              {13, "Enter"}, {27, "Escape"}, {32, "Space"}, {40, "Down Arrow"},
                                              {46, "Delete"}, {48, "0"}, {57, "9"}, {65, "A"}, {90, "Z"},
                                              {93, "Application"}, {96, "NumPad 0"}, {105, "NumPad 9"},
                                              {108, "?"}, {111, "Divide"}, {112, "F1"}, {123, "F12"},
                                              {145, "Scroll Lock"}, {186, "Semicolon"}, {192, "Grave"},
                                              {219, "Left bracket"}, {222, "Apostrophe"}, {0, "?"}, {255, "?"}})
        EXPECT_STREQ(k->Input_GetKeyName(c.key), c.name) << c.key;
}

// The rest goes through the window system's queue and the main loop, as a player's input would.

TEST_F(InputTest, HeldKeyRepeatsAndModifiersReachTheFlags) {
    // All eight events are due at time 0 and arrive in script order, so events[i] belongs to the
    // i-th line below. The last argument of the third line marks it as a repeat.
    driver.At(0, KeyEvent(true, Key_Shift, platform::testing::kModShift));
    driver.At(0, KeyEvent(true, 'A', platform::testing::kModShift));
    driver.At(0, KeyEvent(true, 'A', platform::testing::kModShift, true));
    driver.At(0, KeyEvent(true, '1', platform::testing::kModShift));
    driver.At(0, KeyEvent(false, Key_Shift));
    driver.At(0, KeyEvent(true, Key_Ctrl, platform::testing::kModCtrl));
    driver.At(0, KeyEvent(true, 'C', platform::testing::kModCtrl));
    driver.At(0, KeyEvent(false, Key_Ctrl));
    auto events = RunFor(10);
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[1].key, 'A');
    EXPECT_EQ(events[1].character, 'A');
    EXPECT_EQ(events[1].flags & (InputFlag_Shift | InputFlag_Repeat), InputFlag_Shift);
    EXPECT_EQ(events[2].flags & (InputFlag_Shift | InputFlag_Repeat), InputFlag_Shift | InputFlag_Repeat);
    EXPECT_EQ(events[3].character, '!');
    EXPECT_EQ(events[6].key, 'C');
    // Ctrl with a letter gives its place in the alphabet as a control character, so C gives 3.
    EXPECT_EQ(events[6].character, 3) << "Ctrl+C";
    EXPECT_TRUE(events[6].flags & InputFlag_Ctrl);
}

TEST_F(InputTest, AltEnterArrivesAndAltF4ClosesWithoutAnEvent) {
    driver.At(0, KeyEvent(true, Key_Alt, platform::testing::kModAlt));
    driver.At(0, KeyEvent(true, Key_Enter, platform::testing::kModAlt));
    // Comes 5 ms later, so Alt and Enter are taken by earlier frames. The close must end the loop
    // long before the 1000 ms are over.
    driver.At(5, KeyEvent(true, Key_F4, platform::testing::kModAlt));
    auto events = RunFor(1000);
    ASSERT_EQ(events.size(), 2u) << "the loop ended with the close";
    EXPECT_EQ(events[1].type, InputEvent_KeyDown);
    EXPECT_EQ(events[1].key, 13);
    EXPECT_TRUE(events[1].flags & InputFlag_Alt);
    EXPECT_EQ(platform::testing::CurrentWindow(), nullptr);
}

// The last argument of ButtonEvent is the click count. Only the press with count 2 gets the repeat
// flag; its release, also sent with count 2, does not.
TEST_F(InputTest, DoubleClickIsDownUpDownWithRepeatUp) {
    driver.At(0, MotionEvent(50, 60));
    driver.At(1, ButtonEvent(true, Key_LeftButton, 50, 60, 1));
    driver.At(2, ButtonEvent(false, Key_LeftButton, 50, 60, 1));
    driver.At(3, ButtonEvent(true, Key_LeftButton, 50, 60, 2));
    driver.At(4, ButtonEvent(false, Key_LeftButton, 50, 60, 2));
    auto events = RunFor(10);
    std::vector<std::pair<int, int>> seen;
    // Keeps only the repeat bit, so other flags cannot upset the comparison.
    for (auto& e : events) seen.push_back({e.type, e.flags & InputFlag_Repeat});
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                        {5, 0}, {3, 0}, {4, 0}, {3, InputFlag_Repeat}, {4, 0}}));
}

TEST_F(InputTest, WheelSumsItsNotchesForTheFrame) {
    driver.At(0, MotionEvent(70, 80));
    driver.At(0, WheelEvent(-1));
    driver.At(0, WheelEvent(3));
    int sum = 0;
    std::vector<InputEvent> wheels;
    // RunFor does not fit here, because the sum has to be read inside the frame that received the
    // notches. The function ends the loop at once, so both wheel events must arrive before the
    // first frame.
    onFrame = [&] {
        InputEvent e;
        while (k->Input_GetEvent(&e))
            if (e.type == InputEvent_MouseWheel) wheels.push_back(e);
        sum = k->Input_GetMouseWheel();
        return true;
    };
    k->System_Start();
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].wheel, -1);
    EXPECT_EQ(wheels[1].wheel, 3);
    // The wheel events are scripted without a position and take the one from the motion before
    // them.
    EXPECT_FLOAT_EQ(wheels[0].x, 70);
    EXPECT_FLOAT_EQ(wheels[0].y, 80);
    // The notches are added with their signs: -1 + 3 = 2.
    EXPECT_EQ(sum, 2);
}

// The K presses carry no modifier, so their case comes from the lock alone. The first press of
// Caps Lock turns it on for events[2], the second turns it off for events[5].
TEST_F(InputTest, CapsLockTogglesItsFlag) {
    driver.At(0, KeyEvent(true, Key_CapsLock));
    driver.At(0, KeyEvent(false, Key_CapsLock));
    driver.At(0, KeyEvent(true, 'K'));
    driver.At(0, KeyEvent(true, Key_CapsLock));
    driver.At(0, KeyEvent(false, Key_CapsLock));
    driver.At(0, KeyEvent(true, 'K'));
    auto events = RunFor(10);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_TRUE(events[2].flags & InputFlag_CapsLock);
    EXPECT_EQ(events[2].character, 'K');
    EXPECT_FALSE(events[5].flags & InputFlag_CapsLock);
    EXPECT_EQ(events[5].character, 'k');
}

}  // namespace
