// The help pages and the other-games page inside the real program on our sample
// content, driven by mouse events: page turns with the shared buttons on page 11 and
// page 10, a set above the help blocking it, and links opened only as web addresses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/pictures/pictures_set.h"
#include "game/help.h"
#include "game/hint.h"
#include "game/main_menu.h"
#include "game/program_entry.h"
#include "services/game_settings.h"
#include "tests/game/menu_run.h"

namespace {

using menutest::MenuRun;
namespace at = menutest::at;

// Swallows the hint's reports, because this test deletes the hint itself at a chosen moment.
struct NullOwner : CMessage {
    void OnMessage(int, CPicturesSet*) override {}
};

class HelpRun : public MenuRun {
protected:
    void SetUp() override {
        MenuRun::SetUp();
        WriteProfiles("<profile name=\"Ann\" InitStatus=\"0\"/>");
    }
    // Called before ProgramMain(), so it only lays down timed steps; the menu and the help exist
    // once the program runs them.
    void OpenOtherGames() {
        Wait(1.3);
        Click(at::kMenuX, at::kGamesY);
        Wait(0.6);
    }
    // Gives 0 when the menu or the help is missing, so a help that failed to open shows up as a
    // wrong page number in the recorded list.
    int Page() const { return g_mainMenu && g_mainMenu->Help() ? g_mainMenu->Help()->Page() : 0; }
};

TEST_F(HelpRun, PreviousFromPageElevenTurnsToTenWhoseNextAndCloseWork) {
    std::vector<int> pages;
    std::string pageTitle;
    // These start at the opposite of the expected values, so a step that never ran fails its
    // check.
    double nextAlphaOn11 = 1, nextAlphaOn10 = 0;
    bool blocked = false, gone = false;
    // Declared before the hint, so that it outlives the hint that was given its address.
    NullOwner owner;
    std::unique_ptr<CHint> hint;
    OpenOtherGames();
    Do([&] {
        pages.push_back(Page());
        nextAlphaOn11 = g_mainMenu->Help()->Interface()->GetElementAlpha(CHelp::kNextId);
        // A hint bubble opened above the help takes the clicks from both of its sets.
        hint = std::make_unique<CHint>();
        hint->Create(&owner, "Hints\\for_bigger_challenge.xml", 0);
    });
    Wait(0.5);
    // HintTest shows a mode 0 hint ignoring a click at 0.6 s. This one comes about 0.5 s after
    // opening, so it should neither close the hint nor reach the help.
    Click(at::kPreviousX, at::kHelpButtonsY);
    Wait(0.5);
    Do([&] {
        // The page number alone could miss a turn that has just begun; a fade value of 1.0 shows
        // that the page has not started to fade out.
        blocked = g_mainMenu->Help()->Page() == CHelp::kOtherGamesPage &&
                  g_mainMenu->Help()->PageSet()->FadeValue() == 1.0;
        // With the hint gone, the same click on the same spot must now turn the page.
        hint.reset();
    });
    Click(at::kPreviousX, at::kHelpButtonsY);
    Wait(0.8);
    Do([&] {
        pages.push_back(Page());
        const char* title = g_mainMenu->Help()->PageSet()->GetElementText(10);
        pageTitle = title ? title : "";
        nextAlphaOn10 = g_mainMenu->Help()->Interface()->GetElementAlpha(CHelp::kNextId);
    });
    Click(at::kNextX, at::kHelpButtonsY);
    Wait(0.8);
    Do([&] { pages.push_back(Page()); });
    // Back to page 10 once more, so that the close button is tried there and not on page 11.
    Click(at::kPreviousX, at::kHelpButtonsY);
    Wait(0.8);
    Click(at::kCloseX, at::kHelpButtonsY);
    Wait(0.6);
    Do([&] { gone = g_mainMenu->Help() == nullptr; });
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_TRUE(blocked) << "an open hint blocks the help";
    EXPECT_EQ(pages, (std::vector<int>{11, 10, 11}));
    EXPECT_EQ(nextAlphaOn11, 0.0) << "page 11 has no next button";
    EXPECT_EQ(nextAlphaOn10, 1.0);
    EXPECT_EQ(pageTitle, "Mahjong") << "page 10 is helps\\10.xml";
    EXPECT_TRUE(gone) << "close reports 1031 and the menu deletes the help";
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
}

// Titles of links.txt name icons of our content (helps\<title>.png) where they can.
TEST_F(HelpRun, TheOtherGamesPageOpensOnlyWebLinksThroughTheLauncher) {
    testsupport::ScratchFolder scratch;
    // Line order decides the slot, counted from 0: the first two links are not web addresses, slot
    // 2 has no icon, and slot 4 is the title that counts as installed. Five lines leave the sixth
    // slot empty.
    scratch.Write("links.txt",
                  "btn_close file:///etc/passwd\n"
                  "btn_next /usr/bin/xterm\n"
                  "missing_icon https://example.org/b\n"
                  "../dialogs/btn_ok http://example.org/c\n"
                  "title_slot http://example.org/a\n");
    // This folder is what makes "title_slot" count as installed; its name matches the one given to
    // ScanSiblingTitles().
    std::filesystem::create_directories(scratch / "SlotFolder");
    std::vector<std::vector<std::string>> launched;
    // Records the command instead of starting a browser. It holds a reference to a local list, so
    // it is taken out again after the run.
    platform::testing::SetLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    // Filled while the help is open and checked after the program has ended. The initial values
    // would all fail the checks.
    struct Seen {
        std::vector<std::string> links;
        double installedAlpha = 0, hiddenAlpha = 1;
        bool missingHasNoPicture = false;
    } seen;
    Do([&] {
        static const std::vector<SiblingTitle> titles = {{"title_slot", "SlotFolder"}};
        // Has to run before the page opens, because the page shows what this scan found.
        g_settings->ScanSiblingTitles(titles, scratch.Path(), (scratch / "links.txt").string());
    });
    OpenOtherGames();
    Do([&] {
        CHelp* help = g_mainMenu->Help();
        for (int k = 0; k < CHelp::kTitleSlots; ++k) seen.links.push_back(help->Link(k));
        seen.installedAlpha = help->PageSet()->GetElementAlpha(CHelp::kFirstTitleId + 4);
        seen.hiddenAlpha = help->PageSet()->GetElementAlpha(CHelp::kFirstTitleId + 5);
        CPictureElement* e = help->PageSet()->FindElement(CHelp::kFirstHighlightId + 2);
        // The test for the element itself keeps a slot that is absent from passing as one without
        // a picture.
        seen.missingHasNoPicture = e && e->Picture() == nullptr;
    });
    // Hovering over every slot, the one without an icon included.
    for (int k = 0; k < CHelp::kTitleSlots; ++k) Move(at::SlotX(k), at::SlotY(k));
    // Six clicks, but three launches are expected: slots 0 and 1 are turned down for their links
    // and slot 5 has none. The missing icon of slot 2 does not stop its link.
    for (int k = 0; k < CHelp::kTitleSlots; ++k) Click(at::SlotX(k), at::SlotY(k));
    Wait(0.1);
    Quit();
    EXPECT_EQ(ProgramMain(), 0);
    platform::testing::SetLauncher(nullptr);

    EXPECT_EQ(seen.links, (std::vector<std::string>{"file:///etc/passwd", "/usr/bin/xterm", "https://example.org/b",
                                                     "http://example.org/c", "http://example.org/a", ""}));
    EXPECT_DOUBLE_EQ(seen.installedAlpha, 0.3) << "an installed title is dimmed";
    EXPECT_DOUBLE_EQ(seen.hiddenAlpha, 0.0) << "a slot without a title is hidden";
    EXPECT_TRUE(seen.missingHasNoPicture);
    // ASSERT ends the test here on a wrong count, before the indexing below could run past the
    // list.
    ASSERT_EQ(launched.size(), 3u) << "only the http and https links are opened";
    EXPECT_EQ(launched[0].back(), "https://example.org/b");
    EXPECT_EQ(launched[1].back(), "http://example.org/c");
    EXPECT_EQ(launched[2].back(), "http://example.org/a");
    ASSERT_EQ(platform::testing::MessageBoxes().size(), 1u) << Boxes();
    EXPECT_EQ(platform::testing::MessageBoxes()[0].caption, CHelp::kMissingIconCaption);
    EXPECT_EQ(platform::testing::MessageBoxes()[0].text, "helps\\missing_icon.png");
}

}  // namespace
