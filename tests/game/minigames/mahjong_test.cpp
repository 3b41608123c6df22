// The mahjong game without a window: clicks at the tiles' faces and the answers of
// its dialogs posted as the picture sets would post them, frames of 1/60 s, and a
// stand-in owner that deletes the game when it reports, as the main menu does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "game/help.h"
#include "game/hint.h"
#include "game/minigames/mahjong.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "platform/system.h"
#include "tests/game/minigames/mahjong_player.h"
#include "tests/support/random_kiln.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using mhjtest::FaceCentre;

constexpr double kFrame = 1.0 / 60;

// A row of four tiles (0..3: the ends free, the middle two locked at their sides)
// and a stack of two (4 under 5), for the game numbers 1 and 2.
const char* kTestLayout =
    "<common><block x=\"0\" y=\"0\" h=\"0\"/><block x=\"2\" y=\"0\" h=\"0\"/><block x=\"4\" y=\"0\" h=\"0\"/>"
    "<block x=\"6\" y=\"0\" h=\"0\"/><block x=\"10\" y=\"0\" h=\"0\"/><block x=\"10\" y=\"0\" h=\"1\"/></common>";

// The owner: deletes the game in its report, after reading its flags.
class Owner : public CMessage {
public:
    // A message with a sender is ignored; only one without a sender counts as the game's report.
    // The flags are copied before the reset because they die with the game. The reset destroys the
    // game while its own call is still running, so a report has to be the last thing the game does
    // with its members.
    void OnMessage(int code, CPicturesSet* sender) override {
        if (sender) return;
        ++reports;
        lastCode = code;
        if (game) {
            skipped = game->IsSkipped();
            completed = game->IsCompleted();
        }
        game.reset();
    }
    // Null once the game has reported. Frame and Run test it before they touch the game, and a
    // test that may have run past the report has to do the same.
    std::unique_ptr<CMhj> game;
    // The count runs on over several games of one fixture, so a test that starts more than one
    // sets it back to 0 itself.
    int reports = 0, lastCode = 0;
    bool skipped = false, completed = false;
};

// Each test gets its own scratch profile, random seed and layout. The usual course is Start,
// Settle, then clicks and posted messages with Run between them to let slides, fades and locks
// pass.
class MhjGame : public ::testing::Test {
protected:
    // The scope is initialised after the kiln it refers to, because members are built in the order
    // of their declaration, not in the order of this list. The fixed seed makes the deals repeat
    // from run to run.
    MhjGame() : scope_(kiln) {
        kiln.Random_Seed(11);
        // With recording only, a message box cannot hold up the run, and the board test below can
        // count the boxes. The list is emptied so that a test sees only its own.
        platform::testing::SetMessageBoxesRecordedOnly(true);
        platform::testing::MessageBoxes().clear();
        // The path is set before the profile manager is created, so the manager starts out with
        // the scratch file and not with a player's profiles.
        CProfileManager::SetProfilesPathForTesting((scratch / "Profiles.dat").string());
        g_resourceManager = new CResourceManager;
        g_profileManager = new CProfileManager;
        g_profileManager->AddProfile("Ann", 0);
        g_profileManager->SetActiveProfile(0);
        // The default layout is in place before any Start. A test that needs another pyramid
        // registers it under the same name before it starts its game.
        kiln.AddFile(CMhjBoard::kLayoutFile, kTestLayout);
    }
    ~MhjGame() override {
        // The game goes first, while the resource and profile managers still exist. Left to the
        // owner's own destructor it would outlive both, since members are destroyed only after
        // this body has run.
        owner.game.reset();
        delete g_profileManager;
        g_profileManager = nullptr;
        delete g_resourceManager;
        g_resourceManager = nullptr;
        CProfileManager::SetProfilesPathForTesting("");
    }

    // Starts the game and gives the tiles these symbols (list order).
    CMhj& Start(int number, const std::vector<int>& symbols = {}) {
        // The new game is built before the assignment destroys the old one, so in a test that
        // starts games in a loop two of them exist for a moment.
        owner.game = std::make_unique<CMhj>();
        owner.game->Start(&owner, number);
        // The symbols are laid over the finished deal, so only the faces change and the positions
        // stay. Tiles beyond the end of the list keep what they were dealt, and surplus symbols
        // are ignored. With {7, 8, 9, 7, 9, 8} the pairs are 0 and 3, 1 and 5, 2 and 4.
        for (size_t i = 0; i < symbols.size() && i < Tiles().size(); ++i) Tile(i).symbol = symbols[i];
        return *owner.game;
    }
    // Dereferences the pointer without a test, so it must not be called after the game has
    // reported.
    CMhj& Game() { return *owner.game; }
    const std::vector<std::unique_ptr<CMhjTile>>& Tiles() { return Game().Board().Tiles(); }
    CMhjTile& Tile(size_t i) { return *Tiles()[i]; }

    // One frame: the picture sets (their fades and slides report to their owners),
    // then the game, while it lives.
    void Frame(double dt = kFrame) {
        // A copy, because an update can make an owner delete or create sets and so change the live
        // list during the loop. A set created on the way gets its first update in the next frame.
        const std::vector<CPicturesSet*> sets = CPicturesSet::LiveSets();
        for (CPicturesSet* s : sets) {
            const auto& live = CPicturesSet::LiveSets();
            // An earlier update may have deleted this set. Its pointer is only compared with the
            // live list here, and is followed only if it is still found there.
            if (std::find(live.begin(), live.end(), s) != live.end()) s->Update(float(dt), true);
        }
        // Tested after the sets, because a report set off by one of their updates may already have
        // deleted the game.
        if (owner.game) owner.game->Update(float(dt));
    }
    void Run(double seconds) {
        // The half rounds to the nearest whole frame, so that a quotient just below a whole number
        // does not lose one: 0.3 s gives 18 frames and 0.05 s gives 3. The loop ends early when
        // the game has reported, so a generous time does no harm.
        for (int i = 0, n = int(seconds / kFrame + 0.5); i < n && owner.game; ++i) Frame();
    }
    void Click(const CMhjTile& t) {
        double x, y;
        FaceCentre(t, &x, &y);
        Game().OnMouseClick(x, y);
    }
    // The buttons of the main dialog answer with that dialog as the sender. Answers from the skip,
    // completion and no-more-moves dialogs are sent by the tests with those dialogs instead.
    void Post(int code) { Game().OnMessage(code, Game().MainDialog()); }
    // Past the fly-in and the click lock, with no bubble.
    void Settle() { Run(4.2); }

    testsupport::ScratchFolder scratch;
    testsupport::RandomKiln kiln;
    Owner owner;

private:
    // Declared last so that it is destroyed first, while the kiln it was made from is still there.
    FakeKiln::Scope scope_;
};

// ---------------------------------------------------------------- moves

TEST_F(MhjGame, ClicksSelectDeselectAndMoveTheSelection) {
    Start(2, {7, 8, 9, 7, 9, 8});
    Settle();
    Click(Tile(0));
    EXPECT_EQ(Game().Selection(), &Tile(0));
    Click(Tile(0));
    EXPECT_EQ(Game().Selection(), nullptr) << "a click on the selection deselects it";
    Click(Tile(0));
    // Tile 5 lies on top of the stack and is free. It carries 8 against the selected 7, so no pair
    // is made.
    Click(Tile(5));
    EXPECT_EQ(Game().Selection(), &Tile(5)) << "a free tile that does not match takes the selection";
    EXPECT_EQ(Game().Move().kind, CMhj::Move_None);
}

TEST_F(MhjGame, AMatchSlidesAwayAndIsRemovedAfterAnEighthOfASecond) {
    Start(2, {7, 8, 9, 7, 9, 8});
    Settle();
    Click(Tile(0));
    Click(Tile(3));
    // Matched tiles are only marked at first. Their state stays on the board until the slide is
    // over, which is why the state is checked again further down.
    EXPECT_TRUE(Tile(0).removing && Tile(3).removing);
    EXPECT_EQ(Tile(0).direction, -1) << "no left neighbour: it slides left";
    EXPECT_EQ(Tile(3).direction, 1) << "a left neighbour: it slides right";
    EXPECT_EQ(Game().Selection(), nullptr);
    EXPECT_EQ(Game().Move().kind, CMhj::Move_Pair);
    EXPECT_LT(Game().StuckClock(), 0) << "a match switches the stuck clock off";
    // Seven frames are 0.117 s, just short of the 0.125 s of the slide; the eighth brings it to
    // 0.133 s and the tiles are removed.
    for (int i = 0; i < 7; ++i) Frame();
    EXPECT_EQ(Tile(0).state, MhjTile_OnBoard) << "still sliding after 7/60 s";
    Frame();
    EXPECT_EQ(Tile(0).state, MhjTile_Removed);
    EXPECT_EQ(Tile(3).state, MhjTile_Removed);
    EXPECT_FALSE(Tile(1).IsBlocked()) << "its neighbour is free now";
}

TEST_F(MhjGame, ALockedTileShakesWhenItsSidesAreTakenButNotWhenCovered) {
    Start(2, {7, 8, 9, 7, 9, 8});
    Settle();
    // Tile 1 stands between 0 and 2 with nothing on top, so it is its sides that lock it.
    Click(Tile(1));
    EXPECT_TRUE(Tile(1).flashing);
    EXPECT_EQ(Game().Selection(), nullptr);
    // Tile 4's lower left corner, which the tile on it leaves uncovered.
    Game().OnMouseClick(Tile(4).sx + 22, Tile(4).sy + 80);
    EXPECT_FALSE(Tile(4).flashing);
    EXPECT_EQ(Game().Selection(), nullptr);
    EXPECT_EQ(Game().Hint(), nullptr) << "no lesson outside the first mahjong";
    Run(1.0);
    EXPECT_FALSE(Tile(1).flashing) << "the shake ends after a second";
}

TEST_F(MhjGame, TheSlotTakesTheSelectionAndUndoPutsItBack) {
    Start(2, {7, 8, 9, 7, 9, 8});
    Settle();
    const double sx = Tile(0).sx, sy = Tile(0).sy;
    // Posted before any click, to show that the slot button does nothing without a selection.
    Post(CMhj::kSlotId);
    EXPECT_EQ(Game().SlotTile(), nullptr) << "nothing selected, nothing parked";
    Click(Tile(0));
    Post(CMhj::kSlotId);
    ASSERT_EQ(Game().SlotTile(), &Tile(0));
    EXPECT_EQ(Tile(0).state, MhjTile_InSlot);
    EXPECT_EQ(Tile(0).h, kMhjSlotLevel);
    EXPECT_EQ(Tile(0).sx, CMhj::kSlotX);
    EXPECT_EQ(Tile(0).sy, CMhj::kSlotY);
    // Parking empties the tile's cell as well as changing its state and level. That is what frees
    // tile 1 on its left side, and undo has to fill the cell again to lock it.
    EXPECT_EQ(Game().Board().Cell(0, 0, 0), nullptr);
    EXPECT_EQ(Game().Selection(), nullptr);
    EXPECT_EQ(Game().Move().kind, CMhj::Move_ToSlot);
    EXPECT_FALSE(Tile(1).IsBlocked()) << "the slot tile blocks nobody";
    Click(Tile(1));
    EXPECT_EQ(Game().Selection(), nullptr) << "the click just after parking is locked out";
    Frame();
    Post(CMhj::kUndoId);
    EXPECT_EQ(Game().SlotTile(), nullptr);
    EXPECT_EQ(Tile(0).state, MhjTile_OnBoard);
    EXPECT_EQ(Tile(0).h, 0);
    EXPECT_EQ(Tile(0).sx, sx);
    EXPECT_EQ(Tile(0).sy, sy);
    EXPECT_EQ(Game().Board().Cell(0, 0, 0), &Tile(0));
    EXPECT_EQ(Game().Move().kind, CMhj::Move_None) << "one step of undo";
    EXPECT_TRUE(Tile(1).IsBlocked());
}

TEST_F(MhjGame, TheSlotTileSwapsSymbolsWithAFreeTileAndUndoSwapsThemBack) {
    Start(2, {7, 8, 9, 7, 9, 8});
    Settle();
    Click(Tile(0));
    Post(CMhj::kSlotId);
    Run(0.05);  // past the click lock
    struct Case {
        const char* name;
        bool slotFirst;
    };
    // Tile 0 holds 7 and tile 5 holds 8, which do not match, so the two clicks swap instead of
    // taking a pair. The undo at the end of a round restores both symbols and leaves tile 0 in the
    // slot, so the second round starts from the same board.
    for (const Case& c : {Case{"slot tile first", true}, Case{"board tile first", false}}) {
        SCOPED_TRACE(c.name);
        Click(c.slotFirst ? Tile(0) : Tile(5));
        Click(c.slotFirst ? Tile(5) : Tile(0));
        EXPECT_EQ(Tile(0).symbol, 8);
        EXPECT_EQ(Tile(5).symbol, 7);
        EXPECT_EQ(Game().Move().kind, CMhj::Move_Swap);
        EXPECT_EQ(Game().Selection(), nullptr);
        Post(CMhj::kUndoId);
        EXPECT_EQ(Tile(0).symbol, 7);
        EXPECT_EQ(Tile(5).symbol, 8);
    }
}

TEST_F(MhjGame, UndoOfAPairBringsBothBackAndTheSlotTileIntoTheSlot) {
    Start(2, {7, 8, 9, 7, 9, 8});
    Settle();
    Click(Tile(0));
    Post(CMhj::kSlotId);
    Run(0.05);
    Click(Tile(3));
    Click(Tile(0));
    EXPECT_EQ(Game().SlotTile(), nullptr) << "the slot tile was matched";
    // Eighteen frames, well past the eight of the slide, so this undo meets a finished removal.
    // The second undo below comes after a single frame.
    Run(0.3);
    ASSERT_EQ(Tile(0).state, MhjTile_Removed);
    Post(CMhj::kUndoId);
    EXPECT_EQ(Game().SlotTile(), &Tile(0));
    EXPECT_EQ(Tile(0).state, MhjTile_InSlot);
    EXPECT_EQ(Tile(3).state, MhjTile_OnBoard);
    // Undone while still sliding: the pair stays.
    Click(Tile(3));
    Click(Tile(0));
    Frame();
    Post(CMhj::kUndoId);
    // Long enough for the slide to have ended had it gone on, so this also shows that the removal
    // does not come late.
    Run(0.3);
    EXPECT_EQ(Tile(3).state, MhjTile_OnBoard);
    EXPECT_FALSE(Tile(3).removing);
}

TEST_F(MhjGame, TheHintWorksOnlyAtFullChargeAndRechargesInFiveSeconds) {
    Start(2, {7, 8, 9, 7, 9, 8});
    Settle();
    // A selection is made first so that the check below can see the hint clear it.
    Click(Tile(0));
    Post(CMhj::kHintId);
    EXPECT_EQ(Game().HintState(), 1);
    EXPECT_EQ(Game().Selection(), nullptr) << "the hint clears the selection";
    Frame();
    EXPECT_LT(Game().Charge(), 0.01) << "used";
    Run(0.6);
    // The state goes round 1, 2, 3, 0: 1 right after the button, 2 once the arrows stand, 3 after
    // the click that sends them away, and 0 when they have gone.
    EXPECT_EQ(Game().HintState(), 2);
    EXPECT_EQ(Game().Board().PairA(), &Tile(3));
    EXPECT_EQ(Game().Board().PairB(), &Tile(0));
    Game().OnMouseClick(5, 5);
    EXPECT_EQ(Game().HintState(), 3) << "a click sends the arrows away";
    Run(0.6);
    EXPECT_EQ(Game().HintState(), 0);
    Post(CMhj::kHintId);
    EXPECT_EQ(Game().HintState(), 0) << "not charged";
    // It charges once the arrows have gone.
    Run(4.8);
    EXPECT_LT(Game().Charge(), 1.0);
    Post(CMhj::kHintId);
    EXPECT_EQ(Game().HintState(), 0) << "not charged yet";
    // The 4.8 s, with what the arrows left over of the 0.6 s before, stay short of the five
    // seconds; these 0.3 s carry the charge past them.
    Run(0.3);
    EXPECT_EQ(Game().Charge(), 1.0);
    Post(CMhj::kHintId);
    EXPECT_EQ(Game().HintState(), 1);
}

TEST_F(MhjGame, WithNoPairAndAnEmptySlotTheHintShowsAFreeTileAndTheSlot) {
    // The free tiles are 0, 3 and 5 with the symbols 4, 7 and 9, and no two of them match, so
    // parking a tile is the only kind of move.
    Start(2, {4, 5, 6, 7, 8, 9});
    Settle();
    Post(CMhj::kHintId);
    EXPECT_EQ(Game().HintState(), 1);
    EXPECT_EQ(Game().Board().PairA(), nullptr);
    EXPECT_NE(Game().Board().Single(), nullptr);
    EXPECT_TRUE(Game().Board().Single()->IsPlayable());
}

// ---------------------------------------------------------------- ends

TEST_F(MhjGame, ClearingThePyramidWinsAndClosesAfterTheCompletionDialog) {
    Start(2, {7, 8, 9, 7, 9, 8});
    Settle();
    // The order matters. At first only 0, 3 and 5 are free; taking 0 and 3 opens a side of both 1
    // and 2, and taking 5 with 1 uncovers 4 for the last pair. The 0.2 s after each pair lets its
    // slide finish before the next click.
    for (auto [a, b] : {std::pair{0, 3}, std::pair{1, 5}, std::pair{2, 4}}) {
        Click(Tile(size_t(a)));
        Click(Tile(size_t(b)));
        Run(0.2);
    }
    ASSERT_TRUE(owner.game);
    EXPECT_TRUE(Game().IsOver());
    EXPECT_TRUE(Game().IsWon());
    EXPECT_TRUE(Game().IsCompleted());
    ASSERT_NE(Game().CompletionDialog(), nullptr);
    Post(CMhj::kHelpId);
    Post(CMhj::kSkipId);
    EXPECT_EQ(Game().Help(), nullptr) << "the buttons are ignored once the game is over";
    EXPECT_EQ(Game().SkipDialog(), nullptr);
    Game().OnMessage(CMiniGame::kCompleteCloseId, Game().CompletionDialog());
    // An upper limit: the run stops at the frame in which the owner deletes the game.
    Run(3.0);
    EXPECT_EQ(owner.reports, 1);
    EXPECT_EQ(owner.lastCode, CMhj::kReportOver);
    EXPECT_TRUE(owner.completed);
    EXPECT_FALSE(owner.skipped);
}

TEST_F(MhjGame, StuckShowsTheNoMoreMovesDialogAfterTwoSecondsAndANewDealStartsAgain) {
    Start(2, {4, 5, 6, 7, 8, 9});
    Settle();
    // Before this the empty slot still offers a move. With tile 0 parked the playable tiles are 0,
    // 1, 3 and 5 with 4, 5, 7 and 9, so there is neither a pair nor a place to park, and one frame
    // is enough to end the game.
    Click(Tile(0));
    Post(CMhj::kSlotId);
    Frame();
    EXPECT_TRUE(Game().IsOver());
    EXPECT_FALSE(Game().IsWon());
    // Together with the frame above this is 1.92 s, just under the two seconds; the next 0.2 s
    // take it to 2.12 s.
    Run(1.9);
    EXPECT_EQ(Game().NoMoreMovesDialog(), nullptr);
    Run(0.2);
    ASSERT_NE(Game().NoMoreMovesDialog(), nullptr);
    Game().OnMessage(CMhj::kNewDealId, Game().NoMoreMovesDialog());
    Run(0.6);
    EXPECT_EQ(Game().NoMoreMovesDialog(), nullptr);
    EXPECT_TRUE(Game().IsNewDealRunning());
    Run(1.1);
    EXPECT_FALSE(Game().IsNewDealRunning());
    EXPECT_FALSE(Game().IsOver());
    EXPECT_TRUE(Game().IsIntroRunning()) << "the tiles fly in anew";
    EXPECT_EQ(Game().SlotTile(), nullptr);
    EXPECT_EQ(Tiles().size(), 6u);
    EXPECT_EQ(Tile(0).state, MhjTile_OnBoard) << "a fresh deal of the same layout";
    EXPECT_EQ(Tile(0).h, 0);
    // Longer than the two seconds after which a stuck game opens its dialog, so an end carried
    // over from the old deal would show here.
    Run(3.0);
    EXPECT_EQ(Game().NoMoreMovesDialog(), nullptr) << "the dialog is not opened again";
    EXPECT_EQ(owner.reports, 0);
}

TEST_F(MhjGame, GivingUpClosesWithoutTheCompletedFlag) {
    Start(2, {4, 5, 6, 7, 8, 9});
    Settle();
    Click(Tile(0));
    Post(CMhj::kSlotId);
    Run(2.2);
    ASSERT_NE(Game().NoMoreMovesDialog(), nullptr);
    Game().OnMessage(CMhj::kGiveUpId, Game().NoMoreMovesDialog());
    Run(0.6);
    // Closing takes time. The game has to be alive still for the checks that follow, and it
    // reports only in the next run.
    ASSERT_TRUE(owner.game);
    EXPECT_TRUE(Game().IsClosing());
    EXPECT_EQ(Game().NoMoreMovesDialog(), nullptr) << "not opened again while closing";
    Run(1.5);
    EXPECT_EQ(owner.reports, 1);
    EXPECT_FALSE(owner.completed);
    EXPECT_FALSE(owner.skipped);
}

TEST_F(MhjGame, SkippingAsksFirstAndClosesWithTheSkippedFlag) {
    Start(2, {7, 8, 9, 7, 9, 8});
    Settle();
    Post(CMhj::kSkipId);
    ASSERT_NE(Game().SkipDialog(), nullptr);
    Run(0.6);  // a dialog takes answers once it has faded in
    Click(Tile(0));
    EXPECT_EQ(Game().Selection(), nullptr) << "tiles wait while the skip dialog is open";
    Game().OnMessage(CMiniGame::kSkipNoId, Game().SkipDialog());
    Run(0.5);
    EXPECT_EQ(Game().SkipDialog(), nullptr);
    EXPECT_FALSE(Game().IsClosing());
    // The dialog is opened a second time, so refusing once does not use up the chance to skip.
    Post(CMhj::kSkipId);
    Run(0.6);
    Game().OnMessage(CMiniGame::kSkipYesId, Game().SkipDialog());
    EXPECT_TRUE(Game().IsClosing());
    Run(2.0);
    EXPECT_EQ(owner.reports, 1);
    EXPECT_TRUE(owner.skipped);
    EXPECT_FALSE(owner.completed);
}

// A board that cannot be played is not won: its box, then the report at the first
// frame, with no completed flag.
TEST_F(MhjGame, ABoardThatCannotBePlayedEndsAtOnceWithoutWinning) {
    struct Case {
        const char* name;
        std::string layout;
        bool file;
    };
    for (const Case& c : {Case{"no file", "", false}, Case{"no layout for the level", "<layout level=\"9\"/>", true},
                          Case{"odd count", "<common><block x=\"0\" y=\"0\" h=\"0\"/></common>", true}}) {
        SCOPED_TRACE(c.name);
        // The fixture has already registered its own layout, which would otherwise be read in the
        // case without a file.
        kiln.files.erase(CMhjBoard::kLayoutFile);
        if (c.file) kiln.AddFile(CMhjBoard::kLayoutFile, c.layout);
        platform::testing::MessageBoxes().clear();
        owner.reports = 0;
        Start(2);
        EXPECT_EQ(platform::testing::MessageBoxes().size(), 1u);
        // Start has shown the box but has not reported yet, so the game can still be asked here.
        // The report comes with the first frame and deletes it.
        EXPECT_FALSE(Game().IsPlayable());
        Frame();
        EXPECT_EQ(owner.reports, 1);
        EXPECT_FALSE(owner.completed);
        EXPECT_FALSE(owner.skipped);
    }
}

// ---------------------------------------------------------------- the first mahjong's lessons

TEST_F(MhjGame, TheFirstMahjongOpensItsLessonsAtTheirMoments) {
    struct Case {
        const char* name;
        std::vector<int> symbols;
        const char* firstBubble;  // right after the start
    };
    // The free tiles 0, 3 and 5 decide the case. In the first they carry 0, 2 and 11, and the
    // leaves 0 and 2 match although they differ; in the second 4, 7 and 9 give no pair; in the
    // third 0 and 3 both carry 7.
    for (const Case& c : {Case{"two different leaves are the only pair", {0, 8, 9, 2, 10, 11}, CMhj::kLeavesHint},
                          Case{"no pair at all", {4, 5, 6, 7, 8, 9}, CMhj::kUseSlotHint},
                          Case{"an ordinary pair", {7, 8, 9, 7, 9, 8}, nullptr}}) {
        SCOPED_TRACE(c.name);
        Start(1, c.symbols);
        Frame();
        if (c.firstBubble) {
            ASSERT_NE(Game().Hint(), nullptr);
            EXPECT_EQ(Game().Hint()->FileName(), c.firstBubble);
        } else {
            EXPECT_EQ(Game().Hint(), nullptr);
        }
        // This compares pointers, not text, and works because the table holds the very same
        // constant.
        if (c.firstBubble == CMhj::kLeavesHint) {
            EXPECT_EQ(Game().HintState(), 1) << "the arrows show the pair";
            EXPECT_EQ(Game().Charge(), 2.0) << "a free hint: the charge stays";
            EXPECT_TRUE(g_profileManager->IsHintShown(CMhj::kLeavesHintFlag));
            Run(0.6);
            // Both the bubble and the arrows have to be sent away, the one by its closing message
            // and the other by a click, before the charge can be checked.
            Game().OnMessage(screen_report::kHintClosed, nullptr);
            Game().OnMouseClick(5, 5);
            Run(0.6);
            EXPECT_EQ(Game().Charge(), 1.0) << "still charged after the free hint";
        }
        if (!c.firstBubble) {
            Run(4.0);
            ASSERT_NE(Game().Hint(), nullptr) << "after the fly-in";
            EXPECT_EQ(Game().Hint()->FileName(), std::string(CMhj::kFindPairsHint));
        }
    }
}

TEST_F(MhjGame, ALockedTileInTheFirstMahjongExplainsItselfBesideTheTile) {
    Start(1, {7, 8, 9, 7, 9, 8});
    Run(4.1);
    Game().OnMessage(screen_report::kHintClosed, nullptr);  // the opening lesson closed
    Frame();
    Click(Tile(1));
    ASSERT_NE(Game().Hint(), nullptr);
    EXPECT_EQ(Game().Hint()->FileName(), std::string(CMhj::kTileLockedHint));
    EXPECT_EQ(Game().Hint()->Set()->OffsetX(), Tile(1).sx + 30);
    EXPECT_EQ(Game().Hint()->Set()->OffsetY(), Tile(1).sy - 30);
}

TEST_F(MhjGame, TheStuckBubbleComesAfterTenSecondsWithoutAMatchInTheFirstMahjong) {
    struct Case {
        const char* name;
        bool match;
        bool bubble;
    };
    for (const Case& c : {Case{"no match yet", false, true}, Case{"a pair taken", true, false}}) {
        SCOPED_TRACE(c.name);
        Start(1, {7, 8, 9, 7, 9, 8});
        Run(4.1);
        Game().OnMessage(screen_report::kHintClosed, nullptr);
        if (c.match) {
            Click(Tile(0));
            Click(Tile(3));
        }
        // The 9.8 s stop short of the ten seconds, and the 0.4 s below pass them at 10.2 s. A
        // match switches the stuck clock off, so no bubble comes in the second case.
        Run(9.8);
        EXPECT_EQ(Game().Hint(), nullptr);
        Run(0.4);
        EXPECT_EQ(Game().Hint() != nullptr, c.bubble);
        if (c.bubble) {
            EXPECT_EQ(Game().Hint()->FileName(), std::string(CMhj::kStuckHint));
            EXPECT_EQ(Game().Hint()->Set()->OffsetX(), 342);
            EXPECT_EQ(Game().Hint()->Set()->OffsetY(), -80);
        }
    }
}

// ---------------------------------------------------------------- hover

TEST_F(MhjGame, TheTileUnderAnIdleMouseIsFoundTopFirstAndFades) {
    Start(2, {7, 8, 9, 7, 9, 8});
    Settle();
    Click(Tile(0));
    Click(Tile(3));
    Frame();  // 0 and 3 slide away
    struct Case {
        const char* name;
        double dx, dy;  // from tile 4's corner
        int tile;       // list index, -1 none
    };
    for (const Case& c : {Case{"the face centre: the tile on top", 57, 44, 5},
                          Case{"the corner the top tile leaves free", 30, 78, 4},
                          Case{"just outside the hover box", 28, 50, -1},
                          Case{"far away", -300, 300, -1}}) {
        SCOPED_TRACE(c.name);
        const CMhjTile* found = Game().FindHoveredTile(Tile(4).sx + c.dx, Tile(4).sy + c.dy);
        EXPECT_EQ(found, c.tile < 0 ? nullptr : &Tile(size_t(c.tile)));
    }
    double x, y;
    FaceCentre(Tile(0), &x, &y);
    EXPECT_EQ(Game().FindHoveredTile(x, y), nullptr) << "a tile sliding away is not hovered";

    FaceCentre(Tile(5), &x, &y);
    Game().OnMouseMove(x, y);
    // The mouse has to rest for a while before the tile is picked up. The state then goes from 1
    // to 2 and stays there until the mouse moves; a move of 3 pixels is enough to start the
    // fade-out.
    Run(1.05);
    EXPECT_EQ(Game().HoverState(), 1);
    EXPECT_EQ(Game().HoveredTile(), &Tile(5));
    Run(0.6);
    EXPECT_EQ(Game().HoverState(), 2);
    Game().OnMouseMove(x + 3, y);
    EXPECT_EQ(Game().HoverState(), 3);
    Run(0.6);
    EXPECT_EQ(Game().HoverState(), 0);
}

// ---------------------------------------------------------------- drawing

// The tiles are drawn level by level, each level along the diagonals from its top
// right corner; before its fly-in starts a tile is not drawn.
TEST_F(MhjGame, TilesAreDrawnLevelByLevelAlongDiagonalsFromTheTopRight) {
    kiln.AddFile(CMhjBoard::kLayoutFile,
                 "<common><block x=\"0\" y=\"0\" h=\"0\"/><block x=\"2\" y=\"0\" h=\"0\"/><block x=\"0\" y=\"2\" h=\"0\"/>"
                 "<block x=\"2\" y=\"2\" h=\"0\"/><block x=\"1\" y=\"1\" h=\"1\"/><block x=\"6\" y=\"6\" h=\"0\"/></common>");
    kiln.AddPicture("graph\\pyramid\\Symbols\\MAHJONG_block_shadow_free_01.png", 224, 208);
    Start(2);
    kiln.quads.clear();
    Game().Render();
    EXPECT_TRUE(kiln.quads.empty()) << "nothing has started to fly in";
    Settle();
    kiln.quads.clear();
    Game().Render();
    std::vector<std::pair<int, int>> order;  // (column, level) of the drawn bodies
    // A quad counts as a tile's body when its first corner lies within half a pixel of the tile's
    // corner; the others are passed over. The column and row are packed into one number, so 66
    // stands for (6,6), which is unique while the rows stay below 10.
    for (const GfxQuad& q : kiln.quads)
        for (const auto& t : Tiles())
            if (std::abs(q.v[0].x - t->sx) < 0.5 && std::abs(q.v[0].y - t->sy) < 0.5)
                order.push_back({t->x * 10 + t->y, t->h});
    // Diagonal 4: (2,0); 6: (6,6), (2,2), (0,0); 8: (0,2); then the level above.
    const std::vector<std::pair<int, int>> expected = {{20, 0}, {66, 0}, {22, 0}, {0, 0}, {2, 0}, {11, 1}};
    // The diagonals in the expected list are 6 - x + y: (2,0) gives 4, (2,2) gives 6 and (0,2)
    // gives 8. Within one, the larger x comes first. The tile at (1,1) is also on 6 but comes
    // last, since its level is the higher one.
    EXPECT_EQ(order, expected);
}

// ---------------------------------------------------------------- a searching player

fs::path SampleLayout() {
    // Climbs four steps from this source file, through minigames, game and tests, to the root of
    // the tree, so the result does not depend on the working directory as long as the compiler
    // recorded a path that can still be found.
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "data" / "graph" / "pyramid" /
           "Layout.xml";
}

// The player clears every sample pyramid by clicks and the slot button alone.
TEST_F(MhjGame, ASearchingPlayerClearsEverySamplePyramid) {
    const std::string layout = testsupport::ReadFileBytes(SampleLayout());
    kiln.AddFile(CMhjBoard::kLayoutFile, layout);
    for (int number : {1, 2})
        for (int seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE("mahjong " + std::to_string(number) + ", seed " + std::to_string(seed));
            // The lessons of the first mahjong are switched off, so that no bubble opens among the
            // planned clicks.
            g_profileManager->SetHintsEnabled(false);
            // Seeded before Start, so that each seed stands for one deal that can be played again
            // when its trace shows up in a failure.
            kiln.Random_Seed(seed);
            owner.reports = 0;
            Start(number);
            Settle();
            // The slot is empty after a fresh start, hence the null. The planner works on the
            // game's own tiles and puts them back before it returns, so no frame may run during
            // the search.
            mhjtest::Planner planner(Game().Board(), nullptr);
            const std::vector<mhjtest::Move> plan = planner.Plan();
            // An empty plan means either that no way was found or that the node budget ran out;
            // the two are not told apart.
            ASSERT_FALSE(plan.empty()) << "no plan found";
            for (const mhjtest::Move& m : plan) {
                // The indexes stay good for the whole plan, because removed tiles keep their place
                // in the list. Each move must begin with nothing selected, which holds since both
                // a match and parking clear the selection.
                Click(Tile(size_t(m.a)));
                if (m.kind == mhjtest::Move::ToSlot) {
                    ASSERT_EQ(Game().Selection(), &Tile(size_t(m.a)));
                    Post(CMhj::kSlotId);
                    ASSERT_EQ(Game().SlotTile(), &Tile(size_t(m.a)));
                } else {
                    Click(Tile(size_t(m.b)));
                    ASSERT_TRUE(Tile(size_t(m.a)).removing && Tile(size_t(m.b)).removing);
                }
                // Nine frames: past the eight of a slide and past the short click lock after
                // parking, so the board agrees with the plan before the next move.
                Run(0.15);
                ASSERT_TRUE(owner.game);
            }
            Run(0.1);
            ASSERT_TRUE(owner.game);
            EXPECT_TRUE(Game().IsWon());
            EXPECT_TRUE(Game().IsCompleted());
        }
}

}  // namespace
