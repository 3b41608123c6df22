/*
 * Exercises the engine's typed state getters and setters through the fixture's pointer k. Most
 * tests set a state and read it back with the getter of the same type, turning to impl() or the
 * platform window for effects no getter shows. What a test sets before Initiate() is startup
 * configuration, and what it sets afterwards is a change on an engine that already has a window.
 * StateDefaults depends on nothing but the fixture having touched the states.
 */
#include <cstring>
#include <string>

#include "platform/window.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Only the address matters here: GetterQuirks stores it and compares the pointer it reads back.
bool Callback() { return false; }

TEST_F(EngineTest, StateDefaults) {
    struct BoolCase {
        int state;
        bool expected;
    };
    // Windowed was set by the fixture; every other one is the engine's default.
    for (auto c : std::initializer_list<BoolCase>{{State_ZBuffer, false},
                                                  {State_TextureFilter, true},
                                                  {State_DontSuspend, false},
                                                  {State_HideMouse, true}})
        EXPECT_EQ(k->System_GetStateBool(c.state), c.expected) << "state " << c.state;
    struct IntCase {
        int state;
        int expected;
    };
    for (auto c : std::initializer_list<IntCase>{{State_ScreenBpp, 32},
                                                 {State_SampleRate, 44100},
                                                 {State_FxVolume, 100},
                                                 {State_MusVolume, 100},
                                                 {State_StreamVolume, 100},
                                                 {State_Fps, 0},
                                                 {State_PowerStatus, -2}})
        EXPECT_EQ(k->System_GetStateInt(c.state), c.expected) << "state " << c.state;
    // The title has default text, while the unset file names read as null and not as an empty
    // string.
    EXPECT_STREQ(k->System_GetStateString(State_Title), "Kiln");
    EXPECT_EQ(k->System_GetStateString(State_IniFile), nullptr);
    EXPECT_EQ(k->System_GetStateString(State_LogFile), nullptr);
    // Null because this test never calls Initiate().
    EXPECT_EQ(k->System_GetStateHwnd(State_Hwnd), nullptr);
}

// The getters answer only their own codes: letterboxing and the depth test are
// set but never read back as bools, and the restore callback is never handed out.
TEST_F(EngineTest, GetterQuirks) {
    // Both are set to true first, so a false read back means the getter ignores the code, not that
    // false was stored.
    k->System_SetStateBool(State_Widescreen, true);
    k->System_SetStateBool(State_ZTest, true);
    EXPECT_FALSE(k->System_GetStateBool(State_Widescreen));
    EXPECT_FALSE(k->System_GetStateBool(State_ZTest));

    for (int s : {State_FrameFunc, State_RenderFunc, State_FocusLostFunc, State_FocusGainFunc,
                  State_GfxRestoreFunc, State_ExitFunc})
        k->System_SetStateFunc(s, Callback);
    // The restore callback was stored with the others but is left out of this loop, since it is
    // expected to read as null below.
    for (int s : {State_FrameFunc, State_RenderFunc, State_FocusLostFunc, State_FocusGainFunc, State_ExitFunc})
        EXPECT_EQ(k->System_GetStateFunc(s), &Callback) << "state " << s;
    EXPECT_EQ(k->System_GetStateFunc(State_GfxRestoreFunc), nullptr);

    // A code of another kind does nothing and reads as nothing.
    k->System_SetStateInt(State_Windowed, 0);
    // The fixture's true must survive the 0 written through the int setter.
    EXPECT_TRUE(k->System_GetStateBool(State_Windowed));
    EXPECT_EQ(k->System_GetStateInt(State_Title), 0);
    EXPECT_FALSE(k->System_GetStateBool(State_ScreenWidth));
    EXPECT_EQ(k->System_GetStateString(State_Windowed), nullptr);
}

// The period is 1000 / fps with the fraction dropped: 60 gives 16, 3 gives 333 and 2000 gives 0.
// Zero and negative rates also give 0, yet the state itself reads back exactly as it was set.
TEST_F(EngineTest, FrameRateGivesTheFixedPeriod) {
    struct Case {
        int fps;
        int period;
    };
    for (auto c : std::initializer_list<Case>{{0, 0}, {-1, 0}, {-5, 0}, {60, 16}, {50, 20}, {1000, 1}, {3, 333}, {2000, 0}}) {
        k->System_SetStateInt(State_Fps, c.fps);
        EXPECT_EQ(k->System_GetStateInt(State_Fps), c.fps);
        EXPECT_EQ(impl()->fixedDelta, c.period) << "fps " << c.fps;
    }
}

TEST_F(EngineTest, DeviceStatesFreezeOnceTheWindowExists) {
    // Set away from the default of false, so that the attempt to clear it after Initiate() would
    // show.
    k->System_SetStateBool(State_ZBuffer, true);
    k->System_SetStateInt(State_ScreenBpp, 16);
    Initiate();
    // The device sets the colour depth of the back buffer it made (32 on a 32-bit
    // desktop); from then on the state no longer takes values.
    const int bpp = k->System_GetStateInt(State_ScreenBpp);
    k->System_SetStateBool(State_ZBuffer, false);
    k->System_SetStateBool(State_ZTest, false);
    // Writes whichever depth is not in use (16 when bpp is 32), so an accepted write could not go
    // unnoticed.
    k->System_SetStateInt(State_ScreenBpp, bpp == 32 ? 16 : 32);
    // The engine's own window serves as a non-null value; the parent must still read as null.
    k->System_SetStateHwnd(State_HwndParent, k->System_GetStateHwnd(State_Hwnd));
    EXPECT_TRUE(k->System_GetStateBool(State_ZBuffer));
    // Read from impl() because the bool getter does not answer for State_ZTest.
    EXPECT_TRUE(impl()->zTest);
    EXPECT_EQ(k->System_GetStateInt(State_ScreenBpp), bpp);
    EXPECT_EQ(k->System_GetStateHwnd(State_HwndParent), nullptr);
    // Any-time states still change.
    k->System_SetStateInt(State_ScreenWidth, 1024);
    EXPECT_EQ(k->System_GetStateInt(State_ScreenWidth), 1024);
}

TEST_F(EngineTest, FileNamesAreMadeAbsoluteAndNullClears) {
    k->System_SetStateString(State_LogFile, "Quillmere7.log");
    // Plain joining works because the folder returned for a null name already ends in a backslash.
    std::string expected = std::string(k->Resource_MakePath(nullptr)) + "Quillmere7.log";
    EXPECT_EQ(k->System_GetStateString(State_LogFile), expected);
    // A leading slash counts as absolute: the slashes are turned round, but no folder is put in
    // front.
    k->System_SetStateString(State_IniFile, "/etc/x.ini");
    EXPECT_STREQ(k->System_GetStateString(State_IniFile), "\\etc\\x.ini");
    k->System_SetStateString(State_LogFile, nullptr);
    EXPECT_EQ(k->System_GetStateString(State_LogFile), nullptr);
}

TEST_F(EngineTest, TitleIsUtf8BeforeAndAfterTheWindowExists) {
    const char* first = "Quillm\xC3\xA8re";  // Quillmère
    // Holds two three-byte UTF-8 sequences, so a conversion through a single-byte code page would
    // damage it.
    const char* second = "\xE6\xB8\xAF \xE2\x80\x94 7";
    k->System_SetStateString(State_Title, first);
    Initiate();
    platform::Window* w = k->System_GetStateHwnd(State_Hwnd);
    ASSERT_NE(w, nullptr);
    // Asks the platform window and not the engine, which shows that the title set before the
    // window existed reached it intact.
    EXPECT_EQ(platform::testing::WindowTitle(w), first);
    k->System_SetStateString(State_Title, second);
    EXPECT_EQ(platform::testing::WindowTitle(w), second);
    EXPECT_STREQ(k->System_GetStateString(State_Title), second);
}

TEST_F(EngineTest, OverlongTitleIsCutTo255Bytes) {
    // Plain ASCII, so the cut cannot fall inside a multi-byte character; this test says nothing
    // about that case.
    std::string longTitle(400, 'x');
    k->System_SetStateString(State_Title, longTitle.c_str());
    EXPECT_EQ(std::strlen(k->System_GetStateString(State_Title)), 255u);
}

TEST_F(EngineTest, ApplicationFolderEndsInABackslash) {
    std::string folder = k->Resource_MakePath(nullptr);
    // Stops here when empty, because back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_EQ(folder.find('/'), std::string::npos);
}

}  // namespace
