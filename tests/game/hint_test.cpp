/*
 * Opens hint bubbles in their different modes and checks which click closes them and which code
 * they report. Time passes only when a test steps the hint's picture set by hand, so fades and the
 * initial period without clicks are exact. A closing hint fades out first and then reports to its
 * owner, whose callback deletes it; the helpers therefore check that the hint still exists.
 */
#include "game/hint.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/pictures/pictures_set.h"
#include "tests/framework/pictures/pictures_fixture.h"

namespace picturestest {
namespace {

class HintTest : public PicturesTest {
protected:
    HintTest() {
        kiln.AddPicture("graph\\ok.png", 40, 20);
        kiln.AddFile("Hints\\with_button.xml",
                     "<ElementsList fadein=\"0.2\" fadeout=\"0.2\"><Button id=\"1000\" fname=\"graph\\ok.png\" x=\"600\" "
                     "y=\"400\"/></ElementsList>");
        kiln.AddFile("Hints\\plain.xml", "<ElementsList><Ghost id=\"5\"/></ElementsList>");
        // The hint owner deletes the hint when it reports, as every screen does.
        owner.then = [this](int code, CPicturesSet* sender) {
            // A hint reports with a null sender, which tells its report from the messages of
            // ordinary sets; those must not delete it.
            if (!sender) hint.reset();
        };
    }
    // Runs frames of 0.1 s until the hint is gone or the time is up.
    void Frames(double seconds) {
        // The small margin absorbs rounding: ten steps of 0.1 add up to slightly less than 1, so
        // without it Frames(1) would run an eleventh frame.
        for (double t = 0; t < seconds - 1e-9 && hint; t += 0.1) hint->Set()->Update(0.1f, true);
    }
    void Click(double x, double y) {
        if (hint) hint->Set()->OnLButtonDown(x, y);
    }

    std::unique_ptr<CHint> hint = std::make_unique<CHint>();
};

TEST_F(HintTest, EachModeOpensClosesByItsControlAndReportsItsCode) {
    struct Case {
        const char* what;
        const char* file;
        int mode;
        double x, y;      // where the closing click lands
        double missX, missY;  // a click that must not close it (-1: none)
        int code;
    };
    // Modes 0, 1 and 2 report 531, 532 and 533. Mode 7 falls back to 531 but still closes only by
    // the file's button. Without a button, or without a file, a click elsewhere closes the hint.
    const Case cases[] = {
        {"mode 0 closes anywhere", "Hints\\plain.xml", 0, 5, 5, -1, -1, 531},
        {"mode 1 closes by its button", "Hints\\with_button.xml", 1, 610, 410, 5, 5, 532},
        {"mode 2 closes by its button", "Hints\\with_button.xml", 2, 610, 410, 5, 5, 533},
        {"another mode reports as mode 0", "Hints\\with_button.xml", 7, 610, 410, 5, 5, 531},
        {"mode 1 without a button gets the close area", "Hints\\plain.xml", 1, 5, 5, -1, -1, 532},
        {"mode 2 with a missing file gets it too", "Hints\\none.xml", 2, 1300, 700, -1, -1, 533},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner.codes.clear();
        hint = std::make_unique<CHint>();
        hint->Create(&owner, c.file, c.mode);
        EXPECT_EQ(hint->FileName(), c.file);
        EXPECT_TRUE(hint->Set()->IsTopmost());
        EXPECT_EQ(hint->Set()->z, CHint::kSetZ);
        // Long enough to finish the fade-in and to pass the first second, in which clicks are
        // ignored.
        Frames(1.2);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->Set()->FadeValue(), 1.0);
        if (c.missX >= 0) {
            Click(c.missX, c.missY);
            // The file's fade-out takes 0.2 s, so a click that had wrongly counted would have
            // closed the hint by now.
            Frames(1);
            ASSERT_TRUE(hint) << "only the file's control closes it";
            EXPECT_EQ(hint->Set()->FadeValue(), 1.0);
        }
        Click(c.x, c.y);
        Frames(1);
        EXPECT_FALSE(hint) << "reported and deleted";
        ASSERT_EQ(owner.codes.size(), 1u);
        EXPECT_EQ(owner.codes[0], c.code);
        EXPECT_EQ(owner.senders[0], nullptr);
    }
}

// The first click falls at 0.6 s and is checked at 0.9 s, the second falls at 1.2 s and is checked
// at 1.3 s. Close() is then called on a new hint at 0.1 s, within the period that blocks clicks.
TEST_F(HintTest, ClicksInTheFirstSecondAreIgnoredAndCloseWorksAtAnyTime) {
    hint->Create(&owner, "Hints\\plain.xml", 0);
    Frames(0.6);
    Click(5, 5);
    Frames(0.3);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->Set()->FadeValue(), 1.0) << "a click at 0.6 s does nothing";
    Frames(0.3);
    Click(5, 5);
    Frames(0.1);
    ASSERT_TRUE(hint);
    EXPECT_LT(hint->Set()->FadeValue(), 1.0) << "a click at 1.2 s starts the fade-out";
    Frames(1);
    EXPECT_FALSE(hint);
    EXPECT_EQ(owner.codes, std::vector<int>{531});

    owner.codes.clear();
    hint = std::make_unique<CHint>();
    hint->Create(&owner, "Hints\\with_button.xml", 2);
    Frames(0.1);
    hint->Close();
    Frames(1);
    EXPECT_FALSE(hint);
    EXPECT_EQ(owner.codes, std::vector<int>{533});
}

TEST_F(HintTest, WhileAHintIsOpenTheSetsBelowItTakeNoClicks) {
    CPicturesSet& below = NewSet();
    below.AddTouch(1, 0, 0, 100, 100);
    Show(below);
    // Drops whatever came in while the lower set was shown, so that the list holds only what
    // follows the opening of the hint.
    owner.codes.clear();
    hint->Create(&owner, "Hints\\with_button.xml", 1);
    Frames(1.2);
    // The point lies inside the 100 by 100 touch area, so only the open hint can keep the set from
    // reporting it.
    below.OnLButtonDown(50, 50);
    EXPECT_TRUE(owner.codes.empty());
    hint->OnMessage(CHint::kCloseId, &below);  // not its own set: ignored
    EXPECT_EQ(hint->Set()->FadeValue(), 1.0);
}

}  // namespace
}  // namespace picturestest
