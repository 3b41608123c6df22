/*
 * Checks how problems met while loading a file are gathered and shown. While a gathering object
 * lives, reported problems go to the innermost one and no box appears; when it is destroyed or
 * told to show, it puts them into a single box. Without one, a report becomes a box at once. The
 * tests read the recorded boxes instead of opening real ones.
 */
#include "framework/load_problems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::BoxIcon;

class LoadProblemsTest : public ::testing::Test {
protected:
    LoadProblemsTest() {
        platform::testing::SetMessageBoxesRecordedOnly(true);
        // The record outlives a single test, so each one starts by emptying it.
        Boxes().clear();
    }
    static std::vector<platform::testing::RecordedBox>& Boxes() { return platform::testing::MessageBoxes(); }
};

TEST_F(LoadProblemsTest, OneBoxPerFileWithTheFirstTenAndHowManyMore) {
    struct Case {
        const char* what;
        int problems;
        // The gathered box takes the most serious icon among its problems: Warning with Error
        // gives Error, Warning with Information gives Warning.
        BoxIcon icons[2];  // alternating
        size_t boxes;
        BoxIcon icon;
    };
    const Case cases[] = {
        {"none", 0, {BoxIcon::Error, BoxIcon::Error}, 0, BoxIcon::Error},
        {"one", 1, {BoxIcon::Warning, BoxIcon::Warning}, 1, BoxIcon::Warning},
        {"ten", 10, {BoxIcon::Error, BoxIcon::Error}, 1, BoxIcon::Error},
        {"six cells written two hundred times", 1194, {BoxIcon::Warning, BoxIcon::Error}, 1, BoxIcon::Error},
        {"warnings only", 3, {BoxIcon::Warning, BoxIcon::Information}, 1, BoxIcon::Warning},
    };
    for (const Case& c : cases) {
        Boxes().clear();
        {
            // The inner block sets the moment of showing: its end destroys the object, and only
            // then may the box be there.
            CLoadProblems problems("level\\007.xml");
            for (int i = 0; i < c.problems; ++i)
                ReportLoadProblem("Not valid cell for QR", "cell " + std::to_string(i), c.icons[i % 2]);
            EXPECT_TRUE(Boxes().empty()) << c.what << ": nothing is shown while the file loads";
            EXPECT_EQ(problems.Count(), size_t(c.problems));
        }
        ASSERT_EQ(Boxes().size(), c.boxes) << c.what;
        if (c.boxes == 0) continue;
        const auto& box = Boxes()[0];
        EXPECT_EQ(box.icon, c.icon) << c.what;
        if (c.problems == 1) {
            EXPECT_EQ(box.caption, "Not valid cell for QR") << "a problem alone is shown as it would be";
            EXPECT_EQ(box.text, "cell 0");
            continue;
        }
        EXPECT_NE(box.caption.find("level\\007.xml"), std::string::npos) << c.what;
        EXPECT_NE(box.text.find(std::to_string(c.problems) + " problems"), std::string::npos) << box.text;
        std::vector<std::string> lines;
        // Splits the text at line breaks. A missing break counts as the end of the text, and at
        // may equal the size, so an empty last line would be noticed too.
        for (size_t at = 0; at <= box.text.size();) {
            const size_t end = std::min(box.text.find('\n', at), box.text.size());
            lines.push_back(box.text.substr(at, end - at));
            at = end + 1;
        }
        const size_t listed = std::min<size_t>(size_t(c.problems), CLoadProblems::kListed);
        // For 1194 problems this makes twelve lines: the heading, ten problems and "... and 1184
        // more." With exactly ten the last line is absent.
        std::vector<std::string> expected = {"level\\007.xml: " + std::to_string(c.problems) + " problems."};
        for (size_t i = 0; i < listed; ++i) expected.push_back("Not valid cell for QR: cell " + std::to_string(i));
        if (size_t(c.problems) > listed) expected.push_back("... and " + std::to_string(c.problems - int(listed)) + " more.");
        EXPECT_EQ(lines, expected) << c.what;
    }
}

// Each line brings its own leading break, so the result can be appended straight to a heading, and
// an empty list adds nothing. The closing count is what remains after ten: 11 gives 1 and 3000
// gives 2990.
TEST(ListedProblems, TheFirstTenOnLinesOfTheirOwnThenHowManyMore) {
    auto lines = [](size_t n) {
        std::vector<std::string> v;
        for (size_t i = 1; i <= n; ++i) v.push_back("p" + std::to_string(i));
        return v;
    };
    struct Case {
        size_t problems;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, "\np1"},
        {10, "\np1\np2\np3\np4\np5\np6\np7\np8\np9\np10"},
        {11, "\np1\np2\np3\np4\np5\np6\np7\np8\np9\np10\n... and 1 more."},
        {3000, "\np1\np2\np3\np4\np5\np6\np7\np8\np9\np10\n... and 2990 more."},
    };
    for (const Case& c : cases) EXPECT_EQ(ListedProblems(lines(c.problems)), c.text) << c.problems;
}

TEST_F(LoadProblemsTest, OutsideAGatheringAProblemIsShownAtOnce) {
    ReportLoadProblem("Cannot find item", "figure9");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Cannot find item");
    EXPECT_EQ(Boxes()[0].text, "figure9");
    EXPECT_EQ(CLoadProblems::Current(), nullptr);
}

TEST_F(LoadProblemsTest, AFileLoadedWhileAnotherLoadsGathersForItself) {
    {
        CLoadProblems level("level\\001.xml");
        ReportLoadProblem("Cannot find item", "a");
        {
            CLoadProblems hud("dialogs\\m3_game.xml");
            ReportLoadProblem("Cannot find texture", "b");
            ReportLoadProblem("Cannot find texture", "c");
            // The inner gathering takes over for as long as it lives, so "b" and "c" do not count
            // for the level.
            EXPECT_EQ(CLoadProblems::Current(), &hud);
        }
        ASSERT_EQ(Boxes().size(), 1u) << "the inner file's box comes when it is done";
        EXPECT_NE(Boxes()[0].caption.find("m3_game.xml"), std::string::npos);
        ReportLoadProblem("Cannot find item", "d");
        // These are "a" and "d": once the inner gathering has ended, reports go to the outer one
        // again.
        EXPECT_EQ(level.Count(), 2u);
    }
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_NE(Boxes()[1].caption.find("001.xml"), std::string::npos);
    EXPECT_EQ(CLoadProblems::Current(), nullptr);

    // Gatherings that end out of order still leave the right one current.
    auto first = std::make_unique<CLoadProblems>("a.xml");
    auto second = std::make_unique<CLoadProblems>("b.xml");
    // The older one ends first here. The newer must stay current, and when it ends in turn the
    // result must be null and not the object already destroyed. Neither has a problem, so no box
    // appears.
    first.reset();
    EXPECT_EQ(CLoadProblems::Current(), second.get());
    second.reset();
    EXPECT_EQ(CLoadProblems::Current(), nullptr);
}

TEST_F(LoadProblemsTest, ShowingMidWayStartsAnew) {
    CLoadProblems problems("reslist.xml");
    ReportLoadProblem("Cannot find particle", "a.psi");
    // Showing empties the list but leaves the gathering active, so problems already shown are not
    // repeated by a later call.
    problems.Show();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(problems.Count(), 0u);
    problems.Show();
    EXPECT_EQ(Boxes().size(), 1u) << "nothing new, no box";
}

}  // namespace
