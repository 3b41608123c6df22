// The hint manager's checkpoints on a small level: when a checkpoint is due, what the
// hint button shows, which targets it follows, the holes and arrows of its bubble,
// and what a damaged checkpoints file still gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/hint.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "match3/items/bottle_item.h"
#include "match3/items/drop_item.h"
#include "match3/items/iron_box_item.h"
#include "match3/items/stump_item.h"
#include "match3/items/toggle_button_item.h"
#include "match3/m3_creatures.h"
#include "match3/m3_hint_manager.h"
#include "tests/match3/m3_flow_fixture.h"

namespace {

using m3test::DialogFile;
using m3test::TextElement;

// These must match the fname of the checkpoints letter for letter, because Shown() is compared
// with them as text.
constexpr const char* kBubble = "Hints\\a.xml";
constexpr const char* kOther = "Hints\\b.xml";

// Plays level 1 from files held by the test environment. The constructor adds those that stay the
// same; StartWith writes the checkpoints and the level anew, so one test can start the level many
// times in a loop. The other helpers then move the hint clock, the move counter and the bubble.
class HintManagerTest : public m3test::FlowFixture {
protected:
    HintManagerTest() {
        // The tests look up elements 87 and 88 without a null check, so each hud dialog needs
        // both. The same text goes under three names, so it does not matter which of them a level
        // opens. Texture 88 starts at alpha 0, which lets a blink be seen as a rise of its alpha.
        const std::string hud =
            DialogFile(TextElement(8) + TextElement(14) + TextElement(15) +
                       "<Button id=\"87\" fname=\"dialogs\\bar.png\" x=\"0\" y=\"0\"/>"
                       "<Texture id=\"88\" fname=\"dialogs\\bar.png\" x=\"0\" y=\"0\" alpha=\"0\"/>");
        for (const char* f : {"dialogs\\m3_game.xml", "dialogs\\m3_game_limits.xml", "dialogs\\m3_game_nolim_nocolor.xml"})
            env.kiln.AddFile(f, hud);
        env.kiln.AddPicture("Hints\\dark.png", 1366, 768);
        for (const char* f : {"graph\\m3\\hint_arrow_s.png", "graph\\m3\\hint_arrow_l.png", "graph\\m3\\hint_arrow_a.png"})
            env.kiln.AddPicture(f, 64, 64);
        // A bubble file has just texture 5 and text 4. The iron box test counts the arrows by
        // leaving out these two ids, so a new element with a picture here would need leaving out
        // there too.
        for (const char* f : {kBubble, kOther})
            env.kiln.AddFile(f, DialogFile("<Texture id=\"5\" fname=\"Hints\\dark.png\" x=\"0\" y=\"0\"/>" + TextElement(4)));
    }
    // Level 1 with these Checkpoint elements; random figures, tiles in the last row.
    // The board is ready for the player once its figures have flown in, about two
    // seconds on the hint clock: the checkpoints here wait for at least three.
    // A cell of the level whose attributes replace its random figure (a '.' or '*' of
    // the rows).
    struct LevelCell {
        int column, row;
        // Goes into the level file as raw XML right after the cell's num, so it brings its own
        // quotes and writes a "<" inside a value as &lt;.
        std::string attributes;
    };
    // Both files have to be in place before StartOrdinal, which starts the level from them. The
    // returned board is the one the helpers reach through env.board; after another StartWith take
    // the new reference instead of keeping the old one.
    CM3& StartWith(const std::string& checkpoints, const std::vector<std::string>& rows = kRows,
                   const std::vector<LevelCell>& cells = {}) {
        // Level 2 stands first and its checkpoint names b.xml, so a reader that took the first
        // Level element instead of the one for level 1 would show kOther.
        env.kiln.AddFile("Hints\\checkpoints.xml",
                         "<Checkpoints><Level xml=\"2\"><Checkpoint fname=\"Hints\\b.xml\"/></Level>"
                         "<Level xml=\"1\">" + checkpoints + "</Level></Checkpoints>");
        std::string level = m3test::LevelFile(rows);
        for (const LevelCell& c : cells) {
            const std::string figure = "<Cell num=\"" + std::to_string(c.column) + "\" AnyItem=\"1\"";
            // Column numbers repeat in each row, so the search for the cell begins at its own Line
            // element. The quote after the number keeps column 1 from matching 12, and AnyItem is
            // part of the text looked for because it is what the attributes replace.
            const size_t at = level.find(figure, level.find("<Line num=\"" + std::to_string(c.row) + "\">"));
            EXPECT_NE(at, std::string::npos) << c.column << "," << c.row;
            // After a failed search the level is left as it was: replace at npos would throw and
            // hide the message above.
            if (at != std::string::npos)
                level.replace(at, figure.size(), "<Cell num=\"" + std::to_string(c.column) + "\" " + c.attributes);
        }
        env.kiln.AddFile("level\\001.xml", level);
        CM3& b = StartOrdinal(1);
        // The boxes the environment has gathered go into the failure's text, so a level that does
        // not load tells why.
        EXPECT_TRUE(b.Level().loaded) << ::testing::PrintToString(m3test::BoardEnv::Boxes());
        EXPECT_TRUE(RunUntilInput());
        return b;
    }
    CM3HintManager& Hints() { return env.board->Hints(); }
    // The screen owns the bubble, and the pointer is null when none is open. Ask again after
    // frames have run or the bubble was closed instead of keeping it.
    const CHint* Bubble() const { return env.board->Screen().tutorialHint.get(); }
    // No bubble reads as "", the same value a step or case uses to expect none, so one comparison
    // covers both.
    std::string Shown() const { return Bubble() ? Bubble()->FileName() : std::string(); }
    // The player closes the bubble (its fade-out report).
    void CloseBubble() {
        // With no bubble open nothing is sent, so a loop can call this after each case whether or
        // not one was shown.
        if (Bubble()) env.board->OnMessage(screen_report::kHintClosed, nullptr);
    }
    // Frames until the hint clock reads t, or until a bubble opens (the clock then
    // stands still).
    void RunTo(double t) { EXPECT_TRUE(RunUntil([&] { return Hints().HintClock() >= t || Bubble(); }, 200.0)); }
    // Writes the turn's counter itself: the board stays as it is, and n is the total since the
    // start, not a number of moves to add.
    void SetMoves(int n) { env.board->ForTesting().turn.movesMade = n; }
    bool ButtonActive() { return env.board->Screen().hud->FindElement(87)->active; }
    double BlinkAlpha() { return env.board->Screen().hud->FindElement(88)->alpha; }
    // This is a setting of the profile, not of the level, so it outlasts a StartWith. The tests
    // that need hints off set it before the level starts.
    void HintsOff(bool off) { g_profileManager->SetHintsEnabled(!off); }

    // Being static lets it serve as StartWith's default argument, which a non-static member could
    // not.
    static inline const std::vector<std::string> kRows = {".....", ".....", ".....", ".....", "*****"};
};

// --- when a checkpoint shows ---

struct Step {
    // What value means depends on the step: for Wait a reading of the hint clock, for Moves the
    // total of moves made. Press and Close do not use it.
    enum What { Wait, Moves, Press, Close } what;
    double value = 0;
    std::string shown;   // the bubble open after the step ("" none)
    // Unlike this one, shown has no "not looked at" value: a step that leaves it out demands that
    // no bubble is open.
    int available = -1;  // the hint button after the step (-1 not looked at)
};

// Each case is a fresh start of the level followed by its steps in order, so a later step builds
// on the clock, the moves and the bubbles of those before it.
struct TriggerCase {
    const char* name;
    std::string checkpoints;
    bool hintsOff;
    std::vector<Step> steps;
};

// RunTo also stops when a bubble opens. A Wait that expects "" therefore proves that nothing came
// up on the whole way to its time: after the first case's bubble is closed, {Wait, 100, ""} shows
// that it does not return at any moment up to 100. As the clock stands still under a bubble, the
// time one stays open does not count towards the next trigger.
TEST_F(HintManagerTest, CheckpointsShowByTheirTriggersRepeatsDependenciesAndTheHintButton) {
    // A time trigger alone needs MovesFromStart 0: the move trigger's default is 1000.
    const std::string a = "fname=\"Hints\\a.xml\"", b = "fname=\"Hints\\b.xml\"", t = "MovesFromStart=\"0\" ";
    // With TimeFromStart 3 and RepeatingPeriod 4 the second showing is due at 7: nothing at 6.5,
    // the bubble by 7.5. With MovesFromStart 1 and MovesRepeatingPeriod 2 it comes at move 3, not
    // at 2. A checkpoint that waits for another counts from the moment that one is disabled: the
    // first goes at 3, so the second, with its own 3 seconds, is due at 6, between the looks at
    // 5.5 and 6.5. A press of the button leaves the triggers alone: the one set for 10 still fires
    // after a press at 3.
    const std::vector<TriggerCase> cases = {
        {"time trigger", "<Checkpoint TimeFromStart=\"5\" " + t + a + "/>", false,
         {{Step::Wait, 4, "", 1}, {Step::Wait, 5.5, kBubble}, {Step::Close}, {Step::Wait, 100, "", 1}}},
        {"move trigger", "<Checkpoint MovesFromStart=\"3\" " + a + "/>", false,
         {{Step::Wait, 3}, {Step::Moves, 2, "", 1}, {Step::Moves, 3, kBubble}}},
        {"the default waits 1000 moves for the button", "<Checkpoint " + a + "/>", false,
         {{Step::Wait, 30, "", 1},
          {Step::Moves, 999, "", 1},
          {Step::Press, 0, kBubble},
          {Step::Close, 0, "", 1},
          {Step::Moves, 1000, kBubble}}},
        {"a request keeps the triggers", "<Checkpoint TimeFromStart=\"10\" RepeatingPeriod=\"100\" " + t + a + "/>",
         false,
         {{Step::Wait, 3}, {Step::Press, 0, kBubble}, {Step::Close, 0, "", 1}, {Step::Wait, 11, kBubble},
          {Step::Close}, {Step::Wait, 30, "", 1}}},
        {"time repeat", "<Checkpoint TimeFromStart=\"3\" RepeatingPeriod=\"4\" " + t + a + "/>", false,
         {{Step::Wait, 3.5, kBubble}, {Step::Close}, {Step::Wait, 6.5, "", 1}, {Step::Wait, 7.5, kBubble}}},
        {"move repeat", "<Checkpoint MovesFromStart=\"1\" MovesRepeatingPeriod=\"2\" " + a + "/>", false,
         {{Step::Moves, 1, kBubble}, {Step::Close}, {Step::Moves, 2, "", 1}, {Step::Moves, 3, kBubble}}},
        {"checkpoint 2 starts when 1 is disabled",
         "<Checkpoint TimeFromStart=\"3\" MovesRepeatingPeriod=\"0\" " + t + a +
             "/><Checkpoint TimeFromStart=\"3\" MovesRepeatingPeriod=\"0\" " + t + b + "/>",
         false,
         {{Step::Wait, 3.5, kBubble}, {Step::Close}, {Step::Wait, 5.5, "", 1}, {Step::Wait, 6.5, kOther}}},
        {"a later checkpoint waits for the one before",
         "<Checkpoint Num=\"2\" TimeFromStart=\"50\" " + t + a + "/><Checkpoint Num=\"3\" TimeFromStart=\"3\" " + t +
             b + "/>",
         false, {{Step::Wait, 10, "", 1}}},
        {"NumToStart names the one waited for",
         "<Checkpoint Num=\"2\" TimeFromStart=\"50\" " + t + a +
             "/><Checkpoint Num=\"3\" NumToStart=\"7\" TimeFromStart=\"3\" " + t + b + "/>",
         false, {{Step::Wait, 3.5, kOther}}},
        {"hints off: no bubble by itself, the button shows it", "<Checkpoint TimeFromStart=\"3\" " + t + a + "/>", true,
         {{Step::Wait, 10, "", 1}, {Step::Press, 0, kBubble}}},
        {"hints off: a checkpoint without triggers goes",
         "<Checkpoint TimeFromStart=\"0\" " + t + a + "/>", true, {{Step::Wait, 3, "", 0}}},
        {"no file: the next checkpoint shows in its frame",
         "<Checkpoint TimeFromStart=\"3\" MovesRepeatingPeriod=\"0\" " + t +
             "/><Checkpoint NumToStart=\"9\" TimeFromStart=\"3\" " + t + b + "/>",
         false, {{Step::Wait, 3.5, kOther}}},
    };
    for (const TriggerCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        CProfile* p = g_profileManager->Active();
        // Set before StartWith, so the level begins with the setting. The case of a checkpoint
        // without triggers relies on this: it is expected to be gone with hints off.
        p->EnabledHints = tc.hintsOff ? 0 : 1;
        StartWith(tc.checkpoints);
        for (size_t i = 0; i < tc.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            const Step& s = tc.steps[i];
            switch (s.what) {
                // A reading, not a length of time: Wait 4 followed by Wait 5.5 runs one and a half
                // seconds.
                case Step::Wait: RunTo(s.value); break;
                case Step::Moves:
                    SetMoves(int(s.value));
                    // The manager notices the new count in its update, so some frames must pass
                    // before the checks.
                    Run(0.1);
                    break;
                case Step::Press:
                    // The press arrives as a message that carries the button's own id, 87,
                    // together with the hud.
                    env.board->OnMessage(87, env.board->Screen().hud.get());
                    Run(0.1);
                    break;
                case Step::Close:
                    CloseBubble();
                    Run(0.1);
                    break;
            }
            EXPECT_EQ(Shown(), s.shown);
            if (s.available >= 0) {
                // The manager's answer and the state of the button on the hud are checked side by
                // side, so neither can change without the other.
                EXPECT_EQ(Hints().HintAvailable(), s.available == 1);
                EXPECT_EQ(ButtonActive(), s.available == 1);
            }
        }
        // Hints are on again once the case is over. The checks in the loop are EXPECTs, so a
        // failed one does not skip this line.
        p->EnabledHints = 1;
    }
}

TEST_F(HintManagerTest, WithHintsOffTheDueCheckpointBlinksTheButtonFiveTimesOverThreeSeconds) {
    HintsOff(true);
    StartWith("<Checkpoint TimeFromStart=\"4\" MovesFromStart=\"0\" fname=\"Hints\\a.xml\"/>");
    // Stops just short of the trigger at 4, so that the first lit frame falls inside the loop that
    // counts.
    RunTo(3.9);
    int blinks = 0;
    double lastOn = 0, firstOn = -1;
    bool was = false;
    // Eight seconds reach well past the three the blinks take, so a sixth one would still be
    // counted. Here t is the time since the loop began, not the hint clock.
    for (double t = 0; t < 8.0; t += 1.0 / 60) {
        Frame();
        const bool on = BlinkAlpha() > 0.5;
        // Just the step from dark to lit counts, so a blink that stays lit over many frames is one
        // blink.
        if (on && !was) {
            ++blinks;
            if (firstOn < 0) firstOn = t;
        }
        if (on) lastOn = t;
        was = on;
    }
    EXPECT_EQ(blinks, 5);
    // Measured from the first lit frame to the last one, with 0.4 seconds allowed over the three.
    EXPECT_LT(lastOn - firstOn, 3.4);
    EXPECT_TRUE(ButtonActive()) << "the button stays active after the blinks";
    // The blinks stand in for the bubble: with hints off the due checkpoint does not open one by
    // itself.
    EXPECT_EQ(Shown(), "");
}

// --- targets ---

TEST_F(HintManagerTest, TargetsDecideWhetherACheckpointCanBeUsed) {
    // shown and disabled are separate expectations because both can be false: an OnChange target
    // that has not changed yet neither shows its checkpoint nor gives it up.
    struct Case {
        const char* name;
        std::string targets;
        const char* attributes;
        int removeColumn;  // a new item takes the place of the one in this column of row 1 (-1 none)
        bool shown, disabled;
    };
    // The hole is at (4, 0), the "#" of the first row given to StartWith below. In the two cases
    // with x="1-2" the item of column 1 is replaced and that of column 2 stays. With NeedAll="1"
    // the one left is enough and the bubble shows; without the attribute a single lost target
    // disables the checkpoint. Keep this sense in mind when writing a checkpoint, as the tests
    // further down depend on it.
    const std::vector<Case> cases = {
        {"an item that is there", "<Item x=\"1\" y=\"1\"/>", "", -1, true, false},
        {"an item that has gone, no OnChange", "<Item x=\"1\" y=\"1\"/>", "", 1, false, true},
        {"OnChange waits for the item to change", "<Item x=\"1\" y=\"1\" OnChange=\"1\"/>", "", -1, false, false},
        {"OnChange: the item changed", "<Item x=\"1\" y=\"1\" OnChange=\"1\"/>", "", 1, true, false},
        {"NeedAll: one of two is enough", "<Item x=\"1-2\" y=\"1\"/>", "NeedAll=\"1\"", 1, true, false},
        {"without NeedAll both must be there", "<Item x=\"1-2\" y=\"1\"/>", "", 1, false, true},
        {"a cell not yet hit", "<Cell x=\"3\" y=\"1\"/>", "", -1, true, false},
        {"a target on a hole finds nothing", "<Item x=\"4\" y=\"0\"/>", "", -1, false, true},
        {"a mask alone", "<Mask x=\"3\" y=\"3\"/>", "", -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(std::string("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" ") + c.attributes + " fname=\"Hints\\a.xml\">" +
                      c.targets + "</Checkpoint>",
                  {"....#", ".....", ".....", ".....", "*****"});
        if (c.removeColumn >= 0) {
            CM3Cell* cell = env.board->GetCell(c.removeColumn, 1);
            // The new figure gets the old one's colour, so the cell looks as before and just the
            // identity of its item tells the two apart. That is what a target follows.
            const int colour = Colour(c.removeColumn, 1);
            cell->item = CM3StandartItem::Create(*env.board, colour);
            cell->item->PlaceIn(*cell);
        }
        // Half a second past the trigger at 3, so a checkpoint that can be used has had its bubble
        // opened by now.
        RunTo(3.5);
        EXPECT_EQ(Shown() == kBubble, c.shown);
        EXPECT_EQ(Hints().Checkpoints()[0].disabled, c.disabled);
    }
}

TEST_F(HintManagerTest, ACellTargetThatWasHitCannotBeUsed) {
    StartWith("<Checkpoint TimeFromStart=\"5\" MovesFromStart=\"0\" fname=\"Hints\\a.xml\"><Cell x=\"2\" y=\"2\"/></Checkpoint>");
    // The checkpoint is usable up to here, so that it is disabled later comes from the hit and not
    // from a target never found.
    EXPECT_TRUE(Hints().HintAvailable());
    // Marked by hand while the trigger at 5 is still to come; the mark alone must be enough.
    env.board->GetCell(2, 2)->hitMark = true;
    RunTo(5.5);
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(Hints().Checkpoints()[0].disabled);
}

// The trigger at 30 is never reached here, so whether the checkpoint can be used depends on the
// creature alone.
TEST_F(HintManagerTest, ACreatureTargetFollowsItsCreatureUntilItHasGone) {
    env.kiln.AddFile("Hints\\checkpoints.xml",
                     "<C><Level xml=\"1\"><Checkpoint TimeFromStart=\"30\" MovesFromStart=\"0\" fname=\"Hints\\a.xml\"><Zhuks/></Checkpoint>"
                     "</Level></C>");
    std::string level = m3test::LevelFile(kRows);
    const std::string cell = "<Cell num=\"2\" AnyItem=\"1\"/>";
    // The first match in the text lies in the first row, so the creature stands at (2, 0). The
    // text looked for must agree with what LevelFile writes for a random figure.
    level.replace(level.find(cell), cell.size(), "<Cell num=\"2\" AnyItem=\"1\" Zhuk=\"1\"/>");
    env.kiln.AddFile("level\\001.xml", level);
    CM3& b = StartOrdinal(1);
    ASSERT_EQ(Hints().Checkpoints().size(), 1u);
    // The Zhuks element gives no coordinates and still yields a target, which follows a creature
    // by its identity.
    const CM3HintTarget& t = Hints().Checkpoints()[0].targets.at(0);
    EXPECT_TRUE(t.creature);
    EXPECT_GT(t.followedId, 0);
    int c = 0, r = 0;
    // The fourth argument asks for a creature's identity; the lookups of items in the other tests
    // pass false.
    EXPECT_TRUE(Hints().FindTrackedCell(t.followedId, &c, &r, true, t));
    // Column and row are packed into one number, here and below: 20 is (2, 0). This stays
    // unambiguous while the rows are below 10, as on these small levels.
    EXPECT_EQ(c * 10 + r, 2 * 10 + 0);
    Run(3.0);
    EXPECT_TRUE(Hints().HintAvailable());
    // An empty creature takes its place in the cell, so nothing on the board carries the followed
    // identity any more.
    b.GetCell(2, 0)->creature = CM3Creature{};
    Run(0.5);
    EXPECT_TRUE(Hints().Checkpoints()[0].disabled) << "its creature has gone: cannot use";
}

// --- only once ---

TEST_F(HintManagerTest, OnlyOnceCheckpointsStayShownInTheProfileAndOnlyOneDigitNumbersCount) {
    // The three form a chain: 12 waits for 9, and 1 waits for 12. MovesRepeatingPeriod 0 takes 9
    // and 12 out after their showing, which lets the next in the chain start.
    const std::string xml = "<Checkpoint Num=\"9\" OnlyOnce=\"1\" TimeFromStart=\"3\" MovesFromStart=\"0\" MovesRepeatingPeriod=\"0\" fname=\"Hints\\a.xml\"/>"
                            "<Checkpoint Num=\"12\" NumToStart=\"9\" OnlyOnce=\"1\" TimeFromStart=\"3\" MovesFromStart=\"0\" MovesRepeatingPeriod=\"0\" fname=\"Hints\\b.xml\"/>"
                            "<Checkpoint Num=\"1\" NumToStart=\"12\" TimeFromStart=\"1\" MovesFromStart=\"0\" fname=\"Hints\\a.xml\"/>";
    StartWith(xml);
    EXPECT_EQ(Hints().Checkpoints()[1].onlyOnce, 0) << "12 cannot be kept as one digit";
    RunTo(3.5);
    EXPECT_EQ(Shown(), kBubble);
    // The argument is the number of the level. Its history gains 9 as soon as the bubble is shown,
    // before it is closed.
    EXPECT_EQ(g_profileManager->GetOnceCheckpoint(1), 9);
    CloseBubble();
    // The next play of the level: 9 is in the history, 12 shows first, and neither 1
    // nor 2 are taken for digits of 12.
    StartWith(xml);
    RunTo(3.5);
    // Already kept in the profile, 9 is disabled in this play, so 12 does not wait for it and is
    // up by 3.5.
    EXPECT_TRUE(Hints().Checkpoints()[0].disabled);
    EXPECT_EQ(Shown(), kOther);
    // Showing 12 has added nothing: the history is still the single digit 9.
    EXPECT_EQ(g_profileManager->GetOnceCheckpoint(1), 9);
    CloseBubble();
    // Number 1 starts once 12 is disabled and has a trigger of one second, so it is due at about
    // 4, before this reading.
    RunTo(5.0);
    EXPECT_EQ(Shown(), kBubble) << "checkpoint 1 after 12";
    // With hints off an only-once checkpoint never shows.
    HintsOff(true);
    // Entry 0 belongs to level 1. With its history emptied, what disables 9 below can only be that
    // hints are off.
    g_profileManager->Active()->OnceCheckpoint[0] = 0;
    StartWith(xml);
    RunTo(3.5);
    EXPECT_TRUE(Hints().Checkpoints()[0].disabled);
}

// --- the bubble ---

TEST_F(HintManagerTest, TheShownBubbleHasHolesAroundItsTargetsArrowsAlongAPathAndItsMode) {
    StartWith("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" HintMask=\"5\" HelpPageAfterHint=\"3\" fname=\"Hints\\a.xml\">"
              "<Item x=\"0\" y=\"1\"/><Mask x=\"4\" y=\"4\"/></Checkpoint>");
    RunTo(3.5);
    // An ASSERT, since the next line goes through the bubble's pointer, which is null when none is
    // open.
    ASSERT_EQ(Shown(), kBubble);
    EXPECT_EQ(Bubble()->Mode(), 1) << "TranslateMouseOverHint is on by default";
    const auto& h = Hints().Highlights();
    ASSERT_EQ(h.size(), 2u);
    double x, y;
    env.board->CellToScreen(0, 1, &x, &y);
    EXPECT_EQ(h[0].left, int(x) - 9);
    EXPECT_EQ(h[0].top, int(y) - 9);
    // A hole is 84 wide and high and begins 9 before the cell's corner. With the corner at 100 it
    // runs from 91 to 175: 9 beyond a cell of 64 on the left and 11 on the right.
    EXPECT_EQ(h[0].right, int(x) - 9 + 64 + 20);
    EXPECT_EQ(h[0].bottom, int(y) - 9 + 64 + 20);
    // A piece of 0 means a hole without an arrow; the iron box test has the ones with arrows.
    EXPECT_EQ(h[0].arrowPiece, 0);
    env.board->CellToScreen(4, 4, &x, &y);
    // A Mask target, which follows nothing on the board, gets its hole by the same offset as an
    // item.
    EXPECT_EQ(h[1].left, int(x) - 9);
    CloseBubble();
    // The page is left for the screen to open; it is looked at after the close report has been
    // handled.
    EXPECT_EQ(env.board->Screen().pendingHelpPage, 3) << "the bubble's help page comes next";

    // The level is started again with the attribute set to 0, and without any targets: the bubble
    // shows all the same.
    StartWith("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" TranslateMouseOverHint=\"0\" fname=\"Hints\\a.xml\"/>");
    RunTo(3.5);
    ASSERT_EQ(Shown(), kBubble);
    EXPECT_EQ(Bubble()->Mode(), 0);
}

TEST_F(HintManagerTest, AnIronBoxTargetGetsItsPathAndArrowsToItsCell) {
    struct Case {
        int toX, toY;
        std::vector<std::pair<int, int>> pieces;  // piece, direction of each hole after the box's own
    };
    // The box stands at (1, 2). A way of n cells gives n + 1 holes: piece 1 first, piece 3 last
    // and piece 2 for those between. To (3, 2) that is 1, 2, 3; to the neighbour (0, 2) just 1 and
    // 3. The directions are 0 left, 1 right, 2 up and 3 down, rows growing downwards.
    const std::vector<Case> cases = {
        {3, 2, {{1, 1}, {2, 1}, {3, 1}}},
        {0, 2, {{1, 0}, {3, 0}}},
        {1, 4, {{1, 3}, {2, 3}, {3, 3}}},
        {1, 0, {{1, 2}, {2, 2}, {3, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.toX << "," << c.toY);
        StartWith("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" HintMask=\"5\" fname=\"Hints\\a.xml\"><Item x=\"1\" y=\"2\" ToX=\"" +
                  std::to_string(c.toX) + "\" ToY=\"" + std::to_string(c.toY) + "\" FromX=\"1\"/></Checkpoint>");
        // The box the level would hold; the targets are resolved again for it.
        CM3Cell* cell = env.board->GetCell(1, 2);
        auto box = std::make_unique<CM3MovingObjectItem>(*env.board);
        // PlaceIn goes through the pointer, so it has to come before the move into the cell, which
        // leaves box null.
        box->PlaceIn(*cell);
        cell->item = std::move(box);
        // Must come after the box is in its cell. Until then the target still follows the figure
        // that stood there and has now gone, and the box has not been given its way; the four
        // checks below show that this call hands it over.
        Hints().ResolveTargets();
        const auto* placed = static_cast<const CM3MovingObjectItem*>(cell->item.get());
        EXPECT_EQ(placed->toColumn, c.toX);
        EXPECT_EQ(placed->toRow, c.toY);
        EXPECT_EQ(placed->fromColumn, 1);
        // The element has no FromY, so the row stays at -1, which stands for no demand.
        EXPECT_EQ(placed->fromRow, -1);
        RunTo(3.5);
        ASSERT_EQ(Shown(), kBubble);
        const auto& h = Hints().Highlights();
        // The box's own hole comes first, hence the one extra and the i + 1 below.
        ASSERT_EQ(h.size(), c.pieces.size() + 1);
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(h[i + 1].arrowPiece, c.pieces[i].first) << i;
            EXPECT_EQ(h[i + 1].direction, c.pieces[i].second) << i;
        }
        // Arrows in the bubble at the holes' cell corners.
        int arrows = 0;
        // Texture 5 and text 4 belong to the bubble's file; whatever else has a picture was added
        // as an arrow.
        for (const CPictureElement& e : Bubble()->Set()->Elements())
            if (e.id != 5 && e.id != 4 && e.Picture()) ++arrows;
        EXPECT_EQ(arrows, int(c.pieces.size()));
    }
}

TEST_F(HintManagerTest, AnIronBoxOnItsToCellOrAwayFromItsFromCellIsNotFound) {
    // The level has no checkpoints of its own: the lookup is called directly with targets made by
    // hand, so only its rules about places are tested.
    StartWith("");
    CM3Cell* cell = env.board->GetCell(2, 2);
    auto box = std::make_unique<CM3MovingObjectItem>(*env.board);
    box->PlaceIn(*cell);
    cell->item = std::move(box);
    struct Case {
        int toX, toY, fromX, fromY;
        bool found;
    };
    // The box rests at (2, 2) throughout. A to cell of (2, 2) is refused because it is already
    // there. FromX 1 and FromY 3 are refused because it stands in column 2 and row 2, while from
    // (2, 2) agrees. A -1 leaves that column or row open.
    for (const Case& c : std::vector<Case>{{4, 2, -1, -1, true}, {2, 2, -1, -1, false}, {4, 2, 1, -1, false},
                                           {4, 2, 2, 2, true}, {4, 2, -1, 3, false}}) {
        CM3HintTarget t;
        t.trackedItem = true;
        t.toColumn = c.toX, t.toRow = c.toY, t.fromColumn = c.fromX, t.fromRow = c.fromY;
        int col = 0, row = 0;
        EXPECT_EQ(Hints().FindTrackedCell(cell->item->identity, &col, &row, false, t), c.found)
            << c.toX << "," << c.toY << " from " << c.fromX << "," << c.fromY;
        // The place is given even when the answer is false, so a caller can tell an item standing
        // in the wrong place from one that has gone.
        EXPECT_EQ(col, 2);
    }
    int col = 0, row = 0;
    // Identity -1 stands for no item. The column comes back as -1 although it went in as 0, so the
    // lookup writes its outputs on failure too.
    EXPECT_FALSE(Hints().FindTrackedCell(-1, &col, &row, false, CM3HintTarget{}));
    EXPECT_EQ(col, -1);
}

// A followed item is where the scan (columns outer, rows inner, a cell's item before
// its incoming item) first meets its identity, in a frame's update as in a lookup
// outside it; only that first cell is asked whether the item stands where wanted.
TEST_F(HintManagerTest, AFollowedItemIsTheFirstOneWithItsIdentityInTheBoardsScan) {
    // The trigger at 100 is far off, so the single update below looks at the targets without
    // opening a bubble.
    StartWith("<Checkpoint TimeFromStart=\"100\" MovesFromStart=\"0\"><Item x=\"0-3\" y=\"0-3\"/>"
              "<Item x=\"4\" y=\"3\" ToX=\"4\" ToY=\"0\"/></Checkpoint>");
    CM3& b = *env.board;
    auto identity = [&](int c, int r) { return b.GetCell(c, r)->item->identity; };
    // Gives a cell a second item on its way in, carrying an identity of the test's choice, so that
    // two places can hold the same one.
    auto incoming = [&](int c, int r, int id) {
        auto item = CM3StandartItem::Create(b, 0);
        item->PlaceIn(*b.GetCell(c, r));
        item->identity = id;
        b.GetCell(c, r)->incomingItem = std::move(item);
    };
    struct Expected {
        int column, row;   // the target's cell
        int atC, atR;      // where it is found (-1 nowhere)
        // Not the same as having a place: the target of the box has the place (4, 0) and is still
        // not found.
        bool found;
    };
    // (3,1)'s item also comes in at (1,2), earlier in the scan; (2,3)'s at (2,0), an
    // earlier row of its column; (0,3)'s is also given to (1,0)'s item, later (and
    // (1,0)'s own is gone), (1,1)'s item gets a new identity; (3,3)'s identity is also
    // (3,3)'s incoming item, after the cell's own.
    const int id31 = identity(3, 1), id23 = identity(2, 3), id03 = identity(0, 3), id33 = identity(3, 3);
    // The identities are read before the board is changed, as the lines below give the same
    // numbers to other items.
    const int id43 = identity(4, 3);
    incoming(1, 2, id31);
    incoming(2, 0, id23);
    b.GetCell(1, 0)->item->identity = id03;
    // A number away from the next one to be handed out, so no target on the board follows it and
    // the old identity of (1, 1) is nowhere.
    b.GetCell(1, 1)->item->identity = CM3Item::NextIdentity() + 1000;
    incoming(3, 3, id33);
    // The box target's item: first met as an iron box at rest on its to cell, so it
    // is not found, though the figure at (4,3) still has that identity.
    auto box = std::make_unique<CM3MovingObjectItem>(b);
    box->PlaceIn(*b.GetCell(4, 0));
    box->identity = id43;
    b.GetCell(4, 0)->item = std::move(box);
    // For example, the item of (3, 1) is met first at (1, 2), as column 1 is scanned before column
    // 3. The one of (2, 3) is met at (2, 0), a smaller row of the same column. (0, 3) keeps its
    // own place, because its double at (1, 0) comes later.
    const std::vector<Expected> expected = {
        {3, 1, 1, 2, true}, {2, 3, 2, 0, true}, {0, 3, 0, 3, true}, {1, 1, -1, -1, false},
        {3, 3, 3, 3, true}, {1, 0, -1, -1, false}, {4, 3, 4, 0, false}, {2, 2, 2, 2, true},
    };
    Hints().Update(1.0 / 60);  // the checkpoint is looked at, not due
    const CM3Checkpoint& cp = Hints().Checkpoints().at(0);
    // Four columns by four rows from the first element, and one more from the second.
    ASSERT_EQ(cp.targets.size(), 17u);
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << "target " << e.column << "," << e.row);
        // column and row stay what the file said and so name the target; currentColumn and
        // currentRow are where its item is now.
        const auto t = std::find_if(cp.targets.begin(), cp.targets.end(),
                                    [&](const CM3HintTarget& x) { return x.column == e.column && x.row == e.row; });
        ASSERT_NE(t, cp.targets.end());
        EXPECT_EQ(t->found, e.found);
        // Nowhere is -1 and -1, which packs to -11 and cannot be taken for a cell.
        EXPECT_EQ(t->currentColumn * 10 + t->currentRow, e.atC * 10 + e.atR);
    }
    // Every target the same outside the update.
    for (const CM3HintTarget& t : cp.targets) {
        int c = 0, r = 0;
        EXPECT_EQ(Hints().FindTrackedCell(t.followedId, &c, &r, false, t), t.found) << t.column << "," << t.row;
        EXPECT_EQ(c * 10 + r, t.currentColumn * 10 + t.currentRow) << t.column << "," << t.row;
    }
    EXPECT_TRUE(cp.disabled) << "a target not found: cannot use";
}

// The checkpoints keep their targets from what changed on the board between their
// looks: each change below comes after the checkpoints have been looked at, and the
// next look must see the board as a look over all of it would.
TEST_F(HintManagerTest, ChangesBetweenLooksAreSeenAtTheNextLook) {
    struct Step {
        // A std::function and not a plain pointer, because many of the changes capture the helpers
        // below.
        std::function<void(CM3&)> change;
        int checkpoint, column, row;  // the target looked at
        bool found;
        int atC, atR;  // where it is found (-1 nowhere)
        bool disabled;
    };
    struct Case {
        const char* name;
        std::string checkpoints;
        std::vector<Step> steps;
    };
    // With NeedAll="1" losing one of the sixteen targets does not disable the checkpoint, so it
    // goes on being looked at and further steps can follow.
    const std::string kept = "<Checkpoint TimeFromStart=\"100\" MovesFromStart=\"0\" NeedAll=\"1\"><Item x=\"0-3\" y=\"0-3\"/></Checkpoint>";
    // Swapping the owning pointers takes each item's identity along to its new cell. The items are
    // not told about it: PlaceIn is not called.
    auto moveItem = [](CM3& b, int c, int r, int toC, int toR) { std::swap(b.GetCell(c, r)->item, b.GetCell(toC, toR)->item); };
    auto incoming = [](CM3& b, int c, int r, int id) {
        auto item = CM3StandartItem::Create(b, 0);
        item->PlaceIn(*b.GetCell(c, r));
        item->identity = id;
        b.GetCell(c, r)->incomingItem = std::move(item);
    };
    auto boxWithIdentityOf = [](CM3& b, int c, int r) {
        CM3Cell* cell = b.GetCell(c, r);
        auto box = std::make_unique<CM3MovingObjectItem>(b);
        box->PlaceIn(*cell);
        // The box takes over the identity of the figure it replaces, so the target goes on
        // following it. This has to be read before the next line, which destroys that figure.
        box->identity = cell->item->identity;
        cell->item = std::move(box);
    };
    // The cast is not checked, so this is for cells where boxWithIdentityOf has put a box.
    auto box = [](CM3& b, int c, int r) { return static_cast<CM3MovingObjectItem*>(b.GetCell(c, r)->item.get()); };
    auto walking = [](CM3& b, bool on) {
        // (4, 0) is not among the cells that the targets of these cases name, so the creature
        // changes nothing but whether there is a look.
        CM3Creature& creature = b.GetCell(4, 0)->creature;
        creature.present = on;
        creature.state = on ? M3Creature_Walking : M3Creature_None;
    };
    // Filled in by the first step of its case, as each start of the level makes new items. It is
    // captured by reference and so has to live as long as the cases.
    int id22 = 0;
    // Each step builds on the board the one before has left. In the last case the second
    // checkpoint waits for the first, so the item moved to (4, 4) is not reported: its target
    // stays at -1. Hitting (0, 0) disables the first checkpoint; the second starts, and its target
    // is found at (4, 4) in the same update. Without a fresh look at that moment it would start
    // from what was true before the move.
    const std::vector<Case> cases = {
        {"an item moved to a cell nobody follows", kept,
         {{[&](CM3& b) { moveItem(b, 1, 1, 4, 4); }, 0, 1, 1, true, 4, 4, false},
          {[&](CM3& b) { moveItem(b, 4, 4, 0, 4); }, 0, 1, 1, true, 0, 4, false}}},
        {"an item gone", kept, {{[](CM3& b) { b.GetCell(1, 1)->item.reset(); }, 0, 1, 1, false, -1, -1, false}}},
        {"an identity met earlier in the scan, then given up there", kept,
         {{[&](CM3& b) {
               // The same identity then stands at (0, 0), (0, 4) and (2, 2), and the scan meets
               // them in that order. As the steps take away the first and then the second, the
               // target falls back to (0, 4) and at last to its own cell.
               id22 = b.GetCell(2, 2)->item->identity;
               incoming(b, 0, 4, id22);
               incoming(b, 0, 0, id22);
           },
           0, 2, 2, true, 0, 0, false},
          {[](CM3& b) { b.GetCell(0, 0)->incomingItem.reset(); }, 0, 2, 2, true, 0, 4, false},
          {[](CM3& b) { b.GetCell(0, 4)->incomingItem.reset(); }, 0, 2, 2, true, 2, 2, false}}},
        {"an identity renewed in place", kept,
         {{[](CM3& b) { b.GetCell(1, 2)->item->identity = CM3Item::NextIdentity() + 1000; }, 0, 1, 2, false, -1, -1,
           false}}},
        {"an iron box at rest on its to cell, then moving, then at rest again",
         "<Checkpoint TimeFromStart=\"100\" MovesFromStart=\"0\" NeedAll=\"1\"><Item x=\"1\" y=\"1\"/>"
         "<Item x=\"2\" y=\"2\" ToX=\"2\" ToY=\"2\"/></Checkpoint>",
         {{[&](CM3& b) { boxWithIdentityOf(b, 2, 2); }, 0, 2, 2, false, 2, 2, false},
          {[&](CM3& b) { box(b, 2, 2)->moving = true; }, 0, 2, 2, true, 2, 2, false},
          {[&](CM3& b) { box(b, 2, 2)->moving = false; }, 0, 2, 2, false, 2, 2, false}}},
        {"a followed item gone without NeedAll",
         "<Checkpoint TimeFromStart=\"100\" MovesFromStart=\"0\"><Item x=\"1-2\" y=\"1\"/></Checkpoint>",
         {{[](CM3& b) { b.GetCell(2, 1)->item.reset(); }, 0, 2, 1, false, -1, -1, true}}},
        {"a cell hit",
         "<Checkpoint TimeFromStart=\"100\" MovesFromStart=\"0\"><Cell x=\"0-3\" y=\"2\"/></Checkpoint>",
         {{[](CM3& b) { b.GetCell(3, 2)->hitMark = true; }, 0, 3, 2, false, -1, -1, true}}},
        {"nothing is looked at while a creature walks; then what changed meanwhile is",
         "<Checkpoint TimeFromStart=\"100\" MovesFromStart=\"0\"><Item x=\"1-2\" y=\"1\"/></Checkpoint>",
         {{[&](CM3& b) {
               // The walk begins in the same change that removes the item, so the update does not
               // look and the target still reads found at (2, 1). The loss shows once the walk is
               // over.
               walking(b, true);
               b.GetCell(2, 1)->item.reset();
           },
           0, 2, 1, true, 2, 1, false},
          {[&](CM3& b) { walking(b, false); }, 0, 2, 1, false, -1, -1, true}}},
        {"a checkpoint waiting for another takes in the board as it is when it starts",
         "<Checkpoint TimeFromStart=\"100\" MovesFromStart=\"0\"><Cell x=\"0\" y=\"0\"/></Checkpoint>"
         "<Checkpoint TimeFromStart=\"100\" MovesFromStart=\"0\" NeedAll=\"1\"><Item x=\"1-2\" y=\"1\"/></Checkpoint>",
         {{[&](CM3& b) { moveItem(b, 1, 1, 4, 4); }, 1, 1, 1, false, -1, -1, false},
          {[](CM3& b) { b.GetCell(0, 0)->hitMark = true; }, 1, 1, 1, true, 4, 4, false},
          {[](CM3& b) { b.GetCell(2, 1)->item.reset(); }, 1, 2, 1, false, -1, -1, false},
          {[&](CM3& b) { moveItem(b, 4, 4, 3, 4); }, 1, 1, 1, true, 3, 4, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CM3& b = StartWith(c.checkpoints);
        Hints().Update(1.0 / 60);  // every checkpoint not waiting for another has been looked at
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            const Step& s = c.steps[i];
            s.change(b);
            // One update is one look. With the trigger at 100 none of these updates opens a
            // bubble.
            Hints().Update(1.0 / 60);
            const CM3Checkpoint& cp = Hints().Checkpoints().at(size_t(s.checkpoint));
            const auto t = std::find_if(cp.targets.begin(), cp.targets.end(),
                                        [&](const CM3HintTarget& x) { return x.column == s.column && x.row == s.row; });
            ASSERT_NE(t, cp.targets.end());
            EXPECT_EQ(t->found, s.found);
            EXPECT_EQ(t->currentColumn * 10 + t->currentRow, s.atC * 10 + s.atR);
            EXPECT_EQ(cp.disabled, s.disabled);
            // A disabled checkpoint is no longer looked at, so its targets may be out of date and
            // are not compared with the board.
            if (cp.disabled || i + 1 < c.steps.size()) continue;
            // At the end every target of a checkpoint still looked at is where a look
            // over the whole board finds it.
            for (const CM3HintTarget& x : cp.targets) {
                // Targets that follow no item, such as a Cell, have no identity to look up.
                if (!x.trackedItem) continue;
                int col = 0, row = 0;
                EXPECT_EQ(Hints().FindTrackedCell(x.followedId, &col, &row, false, x), x.found) << x.column << "," << x.row;
                EXPECT_EQ(col * 10 + row, x.currentColumn * 10 + x.currentRow) << x.column << "," << x.row;
            }
        }
    }
}

// Once the checkpoints that follow items are disabled the board's items are no longer
// looked at, but a walking creature still holds the others.
TEST_F(HintManagerTest, AWalkingCreatureHoldsTheCheckpointsAfterTheOnesThatFollowItemsHaveGone) {
    CM3& b = StartWith("<Checkpoint TimeFromStart=\"100\" MovesFromStart=\"0\"><Item x=\"1\" y=\"1\"/></Checkpoint>"
                       "<Checkpoint TimeFromStart=\"100\" MovesFromStart=\"0\"/>");
    // With its only target gone the first checkpoint is disabled in the next update, and the
    // second, which has no targets, takes its turn.
    b.GetCell(1, 1)->item.reset();
    Hints().Update(1.0 / 60);
    ASSERT_TRUE(Hints().Checkpoints()[0].disabled);
    EXPECT_TRUE(Hints().HintAvailable()) << "the second one waits for its time";
    CM3Creature& creature = b.GetCell(4, 0)->creature;
    creature.present = true;
    creature.state = M3Creature_Walking;
    Hints().Update(1.0 / 60);
    EXPECT_FALSE(Hints().HintAvailable()) << "not looked at while a creature walks";
    // The creature is still present; just its state has changed. It is the walking that holds the
    // checkpoints, not a creature being on the board.
    creature.state = M3Creature_Awake;
    Hints().Update(1.0 / 60);
    EXPECT_TRUE(Hints().HintAvailable());
}

TEST_F(HintManagerTest, AStumpWhoseColourNoLongerFallsLightsTheFiguresOfThatColour) {
    StartWith("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" HintMask=\"5\" fname=\"Hints\\a.xml\"><Item x=\"0\" y=\"0\"/></Checkpoint>");
    CM3Cell* cell = env.board->GetCell(0, 0);
    auto stump = std::make_unique<CM3StumpItem>(*env.board);
    stump->PlaceIn(*cell);
    stump->mode = CM3StumpItem::kTopLeft;
    // neededItem is one above the number of the colour, so 2 stands for palette entry 1, whose
    // chance is set to 0 below.
    stump->neededItem = 2;  // colour 1
    cell->item = std::move(stump);
    // The stump is a new item in the cell, so the target has to be bound to it before the
    // checkpoint comes due.
    Hints().ResolveTargets();
    env.board->ForTesting().level.file.palette[1].chance = 0.0;
    int colourOne = 0;
    // Counted after the stump has taken (0, 0), so the figure that stood there is not included,
    // whatever its colour was.
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r) colourOne += Colour(c, r) == 1;
    RunTo(3.5);
    ASSERT_EQ(Shown(), kBubble);
    // The figures are random and so is the expected size: with four of colour 1 on the board it is
    // five.
    EXPECT_EQ(int(Hints().Highlights().size()), 1 + colourOne) << "the stump and every figure of its colour";
}

TEST_F(HintManagerTest, ABottleLightsTheDropsOfItsColumn) {
    StartWith("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" HintMask=\"5\" fname=\"Hints\\a.xml\"><Item x=\"0\" y=\"2\"/></Checkpoint>");
    // The item is told its cell while the pointer still holds it; the cell then becomes its owner,
    // and the figure that was there is destroyed.
    auto put = [&](int c, int r, std::unique_ptr<CM3Item> item) {
        CM3Cell* cell = env.board->GetCell(c, r);
        item->PlaceIn(*cell);
        cell->item = std::move(item);
    };
    auto lower = std::make_unique<CM3BottleItem>(*env.board);
    // The bottle takes two cells, the upper half at (0, 2) and this one below it at (0, 3). The
    // target names the upper one.
    lower->top = false;
    put(0, 3, std::move(lower));
    put(0, 2, std::make_unique<CM3BottleItem>(*env.board));
    put(0, 0, std::make_unique<CM3KapljaItem>(*env.board));  // a figure between keeps it from pouring
    // A drop in the next column, as high up as the other, which must stay dark.
    put(1, 0, std::make_unique<CM3KapljaItem>(*env.board));
    Hints().ResolveTargets();
    RunTo(3.5);
    ASSERT_EQ(Shown(), kBubble);
    EXPECT_EQ(Hints().Highlights().size(), 2u) << "the bottle and the drop above it, not the one beside";
}

// The holes of the bubble shown, as column * 10 + row of their cells.
std::vector<int> HoleCells(const CM3& board, const std::vector<CM3Highlight>& highlights) {
    // Undoes the reckoning of a hole: 9 is added back to its left and top, the corner of cell (0,
    // 0) is taken off, and the rest is divided by the cell's size. With cells of 64, a hole that
    // begins 119 right of that corner gives (119 + 9) / 64 = 2, column 2. The order of the holes
    // is kept.
    std::vector<int> holes;
    double x0, y0;
    board.CellToScreen(0, 0, &x0, &y0);
    for (const CM3Highlight& h : highlights)
        holes.push_back((h.left + 9 - int(x0)) / board.CellWidth() * 10 + (h.top + 9 - int(y0)) / board.CellHeight());
    return holes;
}

TEST_F(HintManagerTest, ATargetInACellBlockedByAToggleButtonLeadsToTheButtonAndTheCellsThatPressIt) {
    // The blocked figure at (3, 3); a button at (1, 1) lights right, below, above and
    // left of it, then itself.
    const std::string blocks = "ToggleButton=\"1\" ToggleParam=\"Blocked=&lt;x=3 y=3";
    struct Case {
        const char* name;
        std::vector<LevelCell> cells;
        const char* target;
        std::vector<int> holes;  // column * 10 + row
    };
    // 21 is the cell right of the button, 12 the one below, 10 above, 1 is (0, 1) to the left, and
    // 11 the button. A wall on the right takes away 21 and a blocked cell above takes away 10; at
    // (0, 0) the places above and left are off the board, which leaves 10, 1 and 0. With two
    // buttons each gives its five in turn, so 21, which lies between them, appears twice.
    const std::vector<Case> cases = {
        {"a button", {{1, 1, blocks + ">\""}}, "x=\"3\" y=\"3\"", {21, 12, 10, 1, 11}},
        {"a wall on its right, the cell above it blocked too",
         {{1, 1, blocks + " x=1 y=0>\" RightWall=\"1\""}}, "x=\"3\" y=\"3\"", {12, 1, 11}},
        {"a button in the corner (0, 0)", {{0, 0, blocks + ">\""}}, "x=\"3\" y=\"3\"", {10, 1, 0}},
        {"two buttons, one only opening the cell",
         {{1, 1, blocks + ">\""}, {3, 1, "ToggleButton=\"2\" ToggleParam=\"Unblocked=&lt;x=3 y=3>\""}},
         "x=\"3\" y=\"3\"", {21, 12, 10, 1, 11, 41, 32, 30, 21, 31}},
        {"an invisible button has gone: nowhere to lead", {{1, 1, blocks + "> Invisible\""}}, "x=\"3\" y=\"3\"", {}},
        {"IgnoreBlock", {{1, 1, blocks + ">\""}}, "x=\"3\" y=\"3\" IgnoreBlock=\"1\"", {}},
        {"IgnoreBlockedForHighlight lights the cell too", {{1, 1, blocks + ">\""}},
         "x=\"3\" y=\"3\" IgnoreBlockedForHighlight=\"1\"", {33, 21, 12, 10, 1, 11}},
        {"a target on the button itself", {{1, 1, blocks + ">\""}}, "x=\"1\" y=\"1\"", {21, 12, 10, 1, 11}},
        {"DisableMask on the button", {{1, 1, blocks + ">\""}}, "x=\"1\" y=\"1\" DisableMask=\"1\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(std::string("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" HintMask=\"5\" fname=\"Hints\\a.xml\">"
                              "<Item ") + c.target + "/></Checkpoint>",
                  kRows, c.cells);
        // Makes sure the button's parameter was taken from the level; with (3, 3) open the cases
        // would not test what they say.
        ASSERT_TRUE(env.board->GetCell(3, 3)->blocked);
        RunTo(3.5);
        ASSERT_EQ(Shown(), kBubble);
        // An empty list means a bubble without holes, not a missing one: that it is shown was
        // asserted just above.
        EXPECT_EQ(HoleCells(*env.board, Hints().Highlights()), c.holes);
        CloseBubble();
    }
}

TEST_F(HintManagerTest, ACheckpointWaitingForAToggleButtonToChangeShowsOnceItIsPressed) {
    struct Case {
        const char* target;
        bool pressed, shown;
    };
    const std::vector<Case> cases = {
        {"OnChange=\"1\"", false, false},
        {"OnChange=\"1\"", true, true},
        // The button keeps its identity through its presses.
        {"OnChange=\"1\" NotChangeItemId=\"1\"", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.pressed ? ", pressed" : ""));
        StartWith(std::string("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" fname=\"Hints\\a.xml\">"
                              "<Item x=\"1\" y=\"1\" ") + c.target + "/></Checkpoint>",
                  kRows, {{1, 1, "ToggleButton=\"1\" ToggleParam=\"Blocked=&lt;x=3 y=3>\""}});
        CM3ToggleButtonItem* button = m3_toggles::ToggleButtonIn(env.board->GetCell(1, 1));
        ASSERT_NE(button, nullptr);
        // Set by hand in place of a click; the frames of RunTo below then carry it out.
        if (c.pressed) button->pressed = true;
        RunTo(3.5);
        // Shows that the press took effect: the cell is open exactly when the button was pressed.
        EXPECT_EQ(env.board->GetCell(3, 3)->blocked, !c.pressed);
        // In the last case the button was pressed, yet with NotChangeItemId="1" its unchanged
        // identity means no change, so the checkpoint goes on waiting.
        EXPECT_EQ(Shown() == kBubble, c.shown);
        EXPECT_FALSE(Hints().Checkpoints()[0].disabled) << "waiting for the change, it is not given up";
        CloseBubble();
    }
}

TEST_F(HintManagerTest, AFlaskLightsEveryRowItCovers) {
    // A flask of four rows on (4, 0) over holes it fills: its rows, then its own cell.
    StartWith("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" HintMask=\"5\" fname=\"Hints\\a.xml\"><Item x=\"4\" y=\"0\"/></Checkpoint>",
              {".....", "....#", "....#", "....#", "*****"}, {{4, 0, "Kolba=\"4\" KolbaParams=\"left,1 Items=12\""}});
    // Checks that the attributes made a flask; a plain figure left there would give a single hole
    // and a less clear failure.
    ASSERT_EQ(CM3Cell::GetItemKind(env.board->GetCell(4, 0)), M3Kind_Kolba);
    RunTo(3.5);
    ASSERT_EQ(Shown(), kBubble);
    // 40 stands twice: once as the first of the four rows and once more at the end as the target's
    // own cell.
    EXPECT_EQ(HoleCells(*env.board, Hints().Highlights()), (std::vector<int>{40, 41, 42, 43, 40}));
}

TEST_F(HintManagerTest, APowerUpTargetPlacesABlinkingMarkerInsteadOfABubble) {
    StartWith("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" HintMask=\"5\" fname=\"Hints\\a.xml\">"
              "<ItemPowerUpDestructible x=\"2\" y=\"3\" PowerUp=\"Rocket\"/></Checkpoint>");
    RunTo(3.5);
    EXPECT_EQ(Shown(), "");
    const auto& markers = Hints().Markers();
    // Markers can stay in the list when they are not in use, so the active ones are counted
    // instead of taking its size.
    const auto active = std::count_if(markers.begin(), markers.end(), [](const CM3HintMarker& m) { return m.active; });
    ASSERT_EQ(active, 1);
    EXPECT_TRUE(markers[0].rocket);
    EXPECT_EQ(markers[0].column * 10 + markers[0].row, 23);
    // 13 / 4 is 3.25 seconds; the 0.2 on top leaves room for the frame in which the marker is
    // switched off.
    Run(13.0 / 4 + 0.2);
    EXPECT_FALSE(Hints().Markers()[0].active) << "it blinks for 13 / 4 s";
}

// --- the checkpoints file ---

TEST_F(HintManagerTest, WhatADamagedCheckpointsFileStillGives) {
    struct Case {
        const char* name;
        std::string file;  // "" no file at all
        size_t checkpoints;
        // The factor is 100 here because this board is used to its edge: columns reach 20, and
        // 1902 reads as column 19, row 2.
        std::vector<int> targetCells;  // column * 100 + row of the first checkpoint's targets
    };
    const std::string long120(120, 'x');
    // A range is put in order and then cut to the board: "3-1" gives columns 1, 2 and 3, and
    // "19-99999999999" gives 19 and 20, the last column. Items wholly outside give no target, but
    // their checkpoint stays. An element of an unknown name inside a checkpoint still counts as a
    // target, here (1, 1), while unknown ones beside a Level or a Checkpoint are passed over.
    const std::vector<Case> cases = {
        {"no file", "", 0, {}},
        {"not XML", "<Checkpoints><Level xml=\"1\"><Checkpoint", 0, {}},
        {"another level only", "<C><Level xml=\"5\"><Checkpoint/></Level></C>", 0, {}},
        {"bad numbers keep their defaults",
         "<C><Level xml=\"1\"><Checkpoint Num=\"abc\" TimeFromStart=\"x\" MovesFromStart=\"\"/></Level></C>", 1, {}},
        {"reversed range", "<C><Level xml=\"1\"><Checkpoint><Item x=\"3-1\" y=\"2\"/></Checkpoint></Level></C>", 1,
         {102, 202, 302}},
        {"oversized range cut to the board",
         "<C><Level xml=\"1\"><Checkpoint><Cell x=\"19-99999999999\" y=\"2\"/></Checkpoint></Level></C>", 1,
         {1902, 2002}},
        {"outside the board", "<C><Level xml=\"1\"><Checkpoint><Item x=\"30\" y=\"2\"/><Item x=\"1\" y=\"12\"/>"
                              "</Checkpoint></Level></C>", 1, {}},
        {"other elements", "<C><Stuff/><Level xml=\"1\"><Note/><Checkpoint><Other x=\"1\" y=\"1\"/></Checkpoint>"
                           "</Level></C>", 1, {101}},
        {"a long file name", "<C><Level xml=\"1\"><Checkpoint fname=\"" + long120 + "\"/></Level></C>", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files outlive a case, so the one from the case before must go, or "no file" would
        // read it if the order were changed.
        env.kiln.files.erase("Hints\\checkpoints.xml");
        if (!c.file.empty()) env.kiln.AddFile("Hints\\checkpoints.xml", c.file);
        // Start and not StartWith, which would write a checkpoints file of its own over the one
        // under test.
        CM3& b = Start(kRows);
        ASSERT_TRUE(b.Level().loaded);
        ASSERT_EQ(Hints().Checkpoints().size(), c.checkpoints);
        if (c.checkpoints) {
            const CM3Checkpoint& cp = Hints().Checkpoints()[0];
            std::vector<int> cells;
            for (const CM3HintTarget& t : cp.targets) cells.push_back(t.column * 100 + t.row);
            EXPECT_EQ(cells, c.targetCells);
            // The name given is 120 long; what is kept must be no longer than 99.
            EXPECT_LE(cp.hintFile.size(), 99u);
            // The case is picked by its name, so a change to that text in the table must be made
            // here too, or these four checks no longer run.
            if (std::string(c.name) == "bad numbers keep their defaults") {
                EXPECT_EQ(cp.number, 1);
                EXPECT_EQ(cp.timeTrigger, 0);
                // The attribute was there but empty, and it counts as if it were missing: the
                // default of 1000 stays, not 0.
                EXPECT_EQ(cp.movesTrigger, 1000);
                EXPECT_EQ(cp.translateMouseOverHint, 1);
            }
        }
        // The level plays.
        EXPECT_TRUE(RunUntilInput());
    }
}

}  // namespace
