/*
 * Covers the engine's life outside the running loop: opening and closing the window, what
 * System_Start demands, and the release of the engine. It also checks two services, the message
 * box for a full screen failure and the opening of web links. Hooks and launchers that a test
 * installs are taken out again before its assertions that can return early.
 */
#include "engine/game_hooks.h"
#include "platform/system.h"
#include "platform/window.h"
#include "tests/engine/engine_fixture.h"

namespace {

TEST_F(EngineTest, InitiateOpensTheWindowAndShutdownClosesIt) {
    Initiate();
    platform::Window* w = k->System_GetStateHwnd(State_Hwnd);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(platform::testing::CurrentWindow(), w);
    int width = 0, height = 0;
    platform::GetClientSize(w, &width, &height);
    EXPECT_EQ(width, 1366);
    EXPECT_EQ(height, 768);
    // From here on w points to a closed window and must not be used; the engine's own handle has
    // to read null.
    k->System_Shutdown();
    EXPECT_EQ(k->System_GetStateHwnd(State_Hwnd), nullptr);
    EXPECT_EQ(platform::testing::CurrentWindow(), nullptr);
    // A failed start shuts down, then the program shuts down again: harmless.
    k->System_Shutdown();
    EXPECT_EQ(platform::testing::CurrentWindow(), nullptr);
}

TEST_F(EngineTest, FullScreenIsTheDefault) {
    // Set before Initiate, so that the window is opened in this mode.
    k->System_SetStateBool(State_Windowed, false);
    Initiate();
    EXPECT_FALSE(k->System_IsWindowed());
    EXPECT_TRUE(platform::IsFullscreen(k->System_GetStateHwnd(State_Hwnd)));
}

// The two demands are checked one after the other: the missing window is reported first, and only
// with a window open does the missing frame function show.
TEST_F(EngineTest, StartNeedsAWindowAndAFrameFunction) {
    EXPECT_FALSE(k->System_Start());
    EXPECT_STREQ(k->System_GetErrorMessage(), "System_Start: System_Initiate wasn't called");
    Initiate();
    k->System_SetStateFunc(State_FrameFunc, nullptr);
    EXPECT_FALSE(k->System_Start());
    EXPECT_STREQ(k->System_GetErrorMessage(), "System_Start: No frame function defined");
}

TEST_F(EngineTest, ReleaseAtZeroShutsDownAnOpenWindow) {
    Initiate();
    k->Release();
    // The engine is gone after this Release, so the fixture must not keep its pointer.
    k = nullptr;
    EXPECT_EQ(platform::testing::CurrentWindow(), nullptr);
    EXPECT_EQ(Kiln_Impl::Instance(), nullptr);
}

TEST_F(EngineTest, FullscreenFailureBoxIsTranslated) {
    KilnGameHooks hooks;
    // Gives different words for the caption's key and for any other key, so the checks below would
    // notice caption and text being swapped.
    hooks.translate = [](const char* key) -> const char* {
        return std::string(key) == "Problem launching" ? "Startproblem" : "Fenster";
    };
    Kiln_SetGameHooks(hooks);
    k->System_ShowFullscreenFailure();
    // Puts the empty hooks back before the first ASSERT, which would leave the test at once and
    // let the translation reach later tests.
    Kiln_SetGameHooks(KilnGameHooks{});
    auto& boxes = platform::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Startproblem");
    EXPECT_EQ(boxes[0].text, "Fenster");
    EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Warning);
}

TEST_F(EngineTest, LaunchOpensOnlyWebLinksWithoutAShell) {
    std::vector<std::vector<std::string>> launched;
    platform::testing::SetLauncher([&](const std::vector<std::string>& args) {
        launched.push_back(args);
        return true;
    });
    struct Case {
        const char* url;
        bool opened;
    };
    // Only http and https links are opened, whatever the case of their letters. A line break makes
    // even an https link fail, while shell characters such as $( ) pass through as plain text.
    for (auto c : std::initializer_list<Case>{{"https://example.org/games", true},
                                              {"HTTP://example.org", true},
                                              {"file:///etc/passwd", false},
                                              {"/usr/bin/xterm", false},
                                              {"javascript:alert(1)", false},
                                              {"https://a.org/$(reboot)", true},
                                              {"https://a.org/\nrm", false},
                                              {"", false}})
        EXPECT_EQ(k->System_Launch(c.url), c.opened) << c.url;
    EXPECT_FALSE(k->System_Launch(nullptr));
    // The launcher refers to the local list, so it is removed before an ASSERT can end the test.
    platform::testing::SetLauncher(nullptr);
    // Three rows expect true, so a count of 3 also shows that no refused link reached the
    // launcher.
    ASSERT_EQ(launched.size(), 3u);
    // The link is one argument of xdg-open, never shell text.
    EXPECT_EQ(launched[2], (std::vector<std::string>{"xdg-open", "https://a.org/$(reboot)"}));
}

}  // namespace
