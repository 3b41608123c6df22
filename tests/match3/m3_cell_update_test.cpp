// The cell's frame step: the end of a matched or hit item, the explosion after a hit,
// broken walls, freezing and ice, pending figures, fire and the cell's clocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "framework/effects/beam_system.h"
#include "framework/effects/particle_system.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/match3/m3_test_env.h"

using m3test::BoardEnv;
using m3test::BuildBoard;

namespace {

// What a cell may hold when one of its states is set: its quick looks differ for
// each.
struct Holder {
    // The name goes into the failure trace, so a failing pair of holder and case can be told apart
    // among the many boards that the loops build.
    const char* what;
    // Changes a cell that has already had one settling frame. It may replace or drop the item, so
    // a reference to the old item must not be kept across the call.
    std::function<void(CM3Cell&)> put;
};
// The tests that use this table run their whole case list once per entry, giving 5 x 8 = 40 boards
// for the effects and 5 x 20 = 100 for the single states. The first entry changes nothing and so
// serves as the plain quiet cell. A new entry must leave the cell's own states alone, or it would
// hide which state caused a step.
const Holder kHolders[] = {
    {"a figure standing at its corner", [](CM3Cell&) {}},
    {"no item", [](CM3Cell& c) { c.item.reset(); }},
    {"a figure that takes its step", [](CM3Cell& c) { c.item->countdown = 0.5; }},
    {"a dying figure", [](CM3Cell& c) { c.item->dying = true; }},
    {"an item of another kind",
     [](CM3Cell& c) {
         // The item is built from the board and a kind alone, so PlaceIn is what ties it to this
         // cell.
         c.item = std::make_unique<m3test::KindItem>(c.Board(), M3Kind_Stone);
         c.item->PlaceIn(c);
     }},
};

// Drives the cells directly and does not run the board's own frame step. Board-wide values such as
// the quiet time and the list of dying items therefore keep what a test or a cell's step gave
// them, and that lets the tests check them exactly.
class CellUpdateTest : public ::testing::Test {
protected:
    // Must stay above the board reference: members are initialised in the order of declaration,
    // and the reference comes from a call on this object.
    BoardEnv env;
    CM3& board = env.NewBoard();

    // Every cell's frame step, rows outer, with the busy flag cleared first.
    void Frame(double dt) {
        // The cells' steps raise this flag again while something holds the board. Clearing it here
        // makes the value after a frame speak for that frame alone; otherwise a cell that has
        // finished would still seem to keep the board busy.
        board.ForTesting().turn.busy = false;
        // With this order a change that one cell makes to its right or lower neighbour is there
        // before that neighbour's step in the same frame, while a left or upper neighbour has had
        // its step already.
        for (int r = 0; r < kBoardRows; ++r)
            for (int c = 0; c < kBoardColumns; ++c)
                if (CM3Cell* cell = board.GetCell(c, r)) cell->Update(dt);
    }
    void Run(double seconds, double dt = 1.0 / 60) {
        // The count of frames is rounded to the nearest whole number, so 0.1 s at 1/60 gives 6
        // frames even if the division comes out just under 6, and 0.12 s (7.2 frames) gives 7.
        // Times in the tests are therefore exact only to half a frame.
        for (int i = 0, n = int(seconds / dt + 0.5); i < n; ++i) Frame(dt);
    }
    // An effect description of particles living `life` seconds, emitting for `emit`
    // seconds (-1: until stopped).
    void AddEffect(const char* name, const char* emit, const char* life) {
        // Starts from a full set of attributes and overrides just the times. An effect with a
        // finite emission is over after about emit + life seconds: 0.3 and 0.1 give 0.4 s. With -1
        // it lasts until something stops it, and then for one more particle life.
        Attributes a = PsiAttributes();
        a["Lifetime"] = emit;
        a["ParticleLifeMin"] = a["ParticleLifeMax"] = life;
        env.kiln.AddPicture("particles\\dot.png", 16, 16);
        env.kiln.AddFile(name, EffectXml("ps", a));
    }
};

TEST_F(CellUpdateTest, AHitItemDies01SecondAfterItsHitDelayWhateverTheFrameTime) {
    // The source is where the hit comes from, and its distance to the middle cell sets the delay.
    // The corners give 0.141 s and the side cells 0.1 s. The frame times include 0.021, which
    // divides neither the delay nor the dying time evenly.
    struct Case {
        int sourceColumn, sourceRow;
        double dt;
    } cases[] = {
        {0, 0, 1.0 / 60}, {1, 0, 1.0 / 60}, {0, 0, 1.0 / 144}, {0, 2, 1.0 / 30}, {2, 2, 0.021}, {2, 1, 1.0 / 60},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "source (" << k.sourceColumn << ", " << k.sourceRow << "), dt " << k.dt);
        BuildBoard(board, {"a b c", "d e f", "g h i"});
        CM3Cell* cell = board.GetCell(1, 1);
        CM3Cell::Hit(cell, k.sourceColumn, k.sourceRow, true);
        ASSERT_TRUE(cell->item && cell->item->dying);
        const double delay = cell->hitDelay;
        // The delay is the straight distance in cells times 0.1 s, so from (0, 0) to (1, 1) it is
        // 1.414 x 0.1 = 0.1414 s.
        EXPECT_NEAR(delay, std::hypot(k.sourceColumn - 1.0, k.sourceRow - 1.0) * 0.1, 1e-9);
        double gone = -1;
        // The 200 frames are just a stop for an item that fails to go: even at 1/144 they cover
        // 1.39 s, while the longest case needs about 0.24 s.
        for (int i = 1; i <= 200 && gone < 0; ++i) {
            Frame(k.dt);
            if (!cell->item) gone = i * k.dt;
        }
        ASSERT_GT(gone, 0) << "the item finished dying";
        // The delay and the dying time each end on a whole frame, so each may run over by up to
        // one frame. That is why the tolerance is two frames and grows with the frame time.
        EXPECT_NEAR(gone, delay + 0.1, 2 * k.dt);
        EXPECT_EQ(cell->hitDelay, 0.0);
        ASSERT_EQ(board.Effects().dyingItems.size(), 1u);
        // The finished item was handed to this list, not destroyed. Emptying it lets the next case
        // expect exactly one entry again.
        board.ForTesting().effects.dyingItems.clear();
    }
}

TEST_F(CellUpdateTest, TheEndOfTheHitDelayShakesTheOpenNeighbours) {
    BuildBoard(board, {"a b c", "d e|f", "g h i"});
    CM3Cell* cell = board.GetCell(1, 1);
    // The four neighbours of the middle cell now differ: left and upper are open, the right one is
    // behind the wall in the layout text, and the lower one is blocked.
    board.GetCell(1, 2)->blocked = true;
    CM3Cell::Hit(cell, 0, 0, true);
    // The cast is unchecked, so this may be asked only about cells that hold a figure; an empty
    // cell would give a null pointer.
    auto shaking = [&](int c, int r) { return static_cast<CM3StandartItem*>(board.GetCell(c, r)->item.get())->shake; };
    // The delay from the corner is 0.1414 s. Six frames reach 0.1 s, short of it, and the three
    // after them reach 0.15 s, just past it, so the shake must start within those three.
    Run(0.1);
    EXPECT_FALSE(shaking(0, 1)) << "not before the delay ends";
    Run(0.05);
    EXPECT_TRUE(shaking(0, 1));
    EXPECT_TRUE(shaking(1, 0));
    EXPECT_FALSE(shaking(2, 1)) << "behind a wall";
    EXPECT_FALSE(shaking(1, 2)) << "a blocked cell";
    EXPECT_FALSE(shaking(0, 0)) << "a diagonal neighbour";
    EXPECT_TRUE(cell->explosion);
    // The quiet time is set by hand to a value that no cell step would produce, so the zero after
    // one frame can come only from the running explosion.
    board.ForTesting().turn.quietTime = 1.0;
    Frame(1.0 / 60);
    EXPECT_EQ(board.Turn().quietTime, 0.0) << "the explosion keeps the board from being quiet";
    Run(0.5);
    EXPECT_FALSE(cell->explosion) << "it ends with its time";
    // The same value now has to survive a frame. This also shows that a cell's step does not
    // advance the quiet time itself.
    board.ForTesting().turn.quietTime = 1.0;
    Frame(1.0 / 60);
    EXPECT_EQ(board.Turn().quietTime, 1.0);
}

TEST_F(CellUpdateTest, ABrokenWallIsGoneAThirtiethOfASecondLater) {
    for (double dt : {1.0 / 60, 1.0 / 120, 1.0 / 30, 1.0 / 45}) {
        SCOPED_TRACE(testing::Message() << "dt " << dt);
        BuildBoard(board, {"abb", "-b"});
        CM3Cell* cell = board.GetCell(0, 0);
        cell->rightEdge.hit = 1.0;
        cell->bottomEdge.hit = 1.0;
        // The frames needed to cover 1/30 s, rounded up: 2 at 1/60, 4 at 1/120, 1 at 1/30, and 2
        // at 1/45 (1.5 rounded up). The small subtraction keeps a quotient that lands a hair above
        // a whole number from asking for one frame too many.
        const int frames = int(std::ceil((1.0 / 30) / dt - 1e-9));
        for (int i = 1; i < frames; ++i) Frame(dt);
        EXPECT_TRUE(CM3Cell::HasRightWall(cell)) << "still fading";
        // At 1/30 the loop above runs no frame, so the wall has not begun to fade and there is
        // nothing to compare.
        if (frames > 1) EXPECT_LT(CM3Cell::GetRightWallAnim(cell), 1.0);
        Frame(dt);
        EXPECT_FALSE(CM3Cell::HasRightWall(cell));
        EXPECT_FALSE(CM3Cell::HasBottomWall(cell));
        EXPECT_EQ(CM3Cell::GetRightWallType(cell), M3Wall_None);
        // Many more frames pass over the removed wall, to show that a later step does not bring it
        // back.
        Run(0.5, dt);
        EXPECT_FALSE(CM3Cell::HasRightWall(cell)) << "and stays gone";
    }
    // An intact wall is left alone.
    BuildBoard(board, {"abb"});
    Run(0.5);
    EXPECT_TRUE(CM3Cell::HasRightWall(board.GetCell(0, 0)));
}

TEST_F(CellUpdateTest, AFrozenCellIcesAfterASecondAndKeepsTheBoardBusyUntilTheFirstMove) {
    BuildBoard(board, {"a b"});
    CM3Cell* cell = board.GetCell(0, 0);
    cell->frozen = true;
    // Freezing takes 1 s. 54 frames reach 0.9 s, still before the end, and the 9 that follow reach
    // 1.05 s. No ice effect has been loaded here, so the ice forms without a further wait.
    Run(0.9);
    EXPECT_TRUE(board.Turn().busy);
    EXPECT_FALSE(cell->iced);
    Run(0.15);
    EXPECT_TRUE(cell->iced);
    EXPECT_FALSE(cell->frozen);
    EXPECT_FALSE(board.Turn().busy);
    EXPECT_FALSE(board.IsCellSelectable(0, 0));

    BuildBoard(board, {"a b"});
    board.GetCell(0, 0)->frozen = true;
    // With one move counted, the same freezing no longer raises the busy flag. The 0.5 s run stops
    // halfway through, so the flag is down because of the move and not because the freezing is
    // over.
    board.ForTesting().turn.movesMade = 1;
    Run(0.5);
    EXPECT_FALSE(board.Turn().busy) << "after the first move freezing does not hold the board";
}

TEST_F(CellUpdateTest, IceFormsWhenItsEffectHasEndedAndBreaksOnAHit) {
    AddEffect("particles\\freeze_spawn.psi", "0.3", "0.1");
    // The effect's description has to be in place before the graphics are loaded, so that loading
    // can find it. The other tests that need an effect keep the same order.
    board.ForTesting().assets.LoadGraphics();
    BuildBoard(board, {"a b"});
    CM3Cell* cell = board.GetCell(0, 0);
    cell->frozen = true;
    // The freezing ends at about 1.0 s and starts the effect, which lasts about 0.4 s. At 1.1 s it
    // is still playing, and by 1.6 s it is over, so the ice must have formed between the two
    // checks.
    Run(1.1);
    EXPECT_NE(cell->iceParticles, nullptr);
    EXPECT_FALSE(cell->iced) << "the ice waits for its effect";
    Run(0.5);
    EXPECT_TRUE(cell->iced);
    EXPECT_EQ(cell->iceParticles, nullptr);

    cell->iceHit = true;
    // One frame takes the delay from 0.05 to about 0.033, so the ice holds. The six frames after
    // it use up the rest and the ice breaks.
    cell->hitDelay = 0.05;
    Frame(1.0 / 60);
    EXPECT_TRUE(cell->iced) << "a hit breaks the ice once its delay has run out";
    Run(0.1);
    EXPECT_FALSE(cell->iced);
    // Breaking the ice leaves the hit flag set, so code that reads the flag later can't take it to
    // mean that ice is still there.
    EXPECT_TRUE(cell->iceHit);
}

TEST_F(CellUpdateTest, AMatchedItemLeavesAFigureAnEmptyCellOrWaits) {
    BuildBoard(board, {"a b"});
    CM3Cell* pending = board.GetCell(0, 0);
    CM3Cell* plain = board.GetCell(1, 0);
    // Both items are set dying by hand, without a hit, so there is no hit delay and the 0.1 s of
    // dying starts with the first frame. The left cell has a figure pending and a bonus lock to be
    // released; the right one has neither.
    pending->pendingFigure = true;
    pending->locks[M3Lock_Bonus] = true;
    pending->item->dying = true;
    plain->item->dying = true;
    plain->item->swapping = true;  // a swapping item waits
    Run(0.1);
    EXPECT_NE(pending->item, nullptr);
    Frame(1.0 / 60);
    ASSERT_NE(pending->item, nullptr);
    auto* figure = static_cast<CM3StandartItem*>(pending->item.get());
    EXPECT_EQ(figure->kind, M3Kind_Standart);
    EXPECT_FALSE(figure->dying);
    EXPECT_EQ(figure->colour, 0);
    // Exactly 0.5 means that the new figure has not been stepped yet: it appears in the frame that
    // ends the old item and begins to count down in the next one.
    EXPECT_EQ(figure->countdown, 0.5);
    EXPECT_TRUE(figure->appearing);
    EXPECT_EQ(figure->column, 0);
    EXPECT_FALSE(pending->pendingFigure);
    EXPECT_FALSE(pending->locks[M3Lock_Bonus]);
    // A cell that gets a figure at once is not held shut, unlike the cell left empty below.
    EXPECT_EQ(pending->blockTime, 0.0);
    EXPECT_NE(plain->item, nullptr) << "still swapping";

    plain->item->swapping = false;
    // The dying time does not run while the item swaps. Had it run, the item would have gone in
    // the first of these seven frames and the block time, which lasts about 0.1 s, would be used
    // up by the last. Finding more than 0.05 left shows that the item went near the end.
    Run(0.1);
    Frame(1.0 / 60);
    EXPECT_EQ(plain->item, nullptr);
    EXPECT_GT(plain->blockTime, 0.05);
    Run(0.1);
    EXPECT_EQ(plain->blockTime, 0.0);
    // Both old items are handed over, the one replaced by a figure as well as the one that left
    // its cell empty.
    EXPECT_EQ(board.Effects().dyingItems.size(), 2u);
}

TEST_F(CellUpdateTest, FlashPulseLockClockAndBlockerFollowTheirRates) {
    BuildBoard(board, {"a"});
    CM3Cell* cell = board.GetCell(0, 0);
    cell->flashState = 1;
    cell->pulseState = 1;
    cell->lockClock = 0.01;
    cell->locks[M3Lock_Bonus] = true;
    cell->blocked = true;
    // Seven frames, 0.1167 s. The blocker fades in at 6 per second, so it stands at 0.7, while the
    // flash needs 0.1 s to rise and has just turned to falling.
    Run(0.1 + 1.0 / 60);
    EXPECT_EQ(cell->flashValue, 1.0);
    EXPECT_EQ(cell->flashState, -1) << "the flash falls after 0.1 s";
    EXPECT_NEAR(cell->blockerFade, 0.7, 1e-9);
    Run(0.2);
    EXPECT_EQ(cell->pulseState, 2) << "the pulse rises in 0.2 s";
    // Now 40 frames, or 0.667 s, have passed in all. The lock clock has covered the way from 0.01
    // to 1.1 in that time, so it runs faster than real seconds. On reaching its end it releases
    // the lock and returns to zero.
    Run(0.35);
    EXPECT_EQ(cell->pulseState, 0);
    EXPECT_FALSE(cell->locks[M3Lock_Bonus]) << "the lock clock reached 1.1";
    EXPECT_EQ(cell->lockClock, 0.0);
    EXPECT_EQ(cell->blockerFade, 1.0);
    Run(1.0);
    EXPECT_EQ(cell->flashState, 0);
    EXPECT_EQ(cell->flashValue, 0.0);
    cell->blocked = false;
    Run(0.1);
    EXPECT_NEAR(cell->blockerFade, 0.4, 1e-9) << "unblocked, it fades out at the same rate";
    // The step would take the fade from 0.4 to -0.2, and the exact zero shows that it is held at
    // the bottom.
    Run(0.1);
    EXPECT_EQ(cell->blockerFade, 0.0);
}

TEST_F(CellUpdateTest, TilesGlowUnderFiguresThatRemoveThemAndFadeWhenRemoved) {
    BuildBoard(board, {"a b ."});
    // Makes colour 0, the figure "a", remove tiles numbered 2; the figure "b" beside it lacks that
    // number.
    board.ForTesting().level.file.palette[0].removeTiles[0] = 2;
    for (int c = 0; c < 3; ++c) {
        CM3Cell* cell = board.GetCell(c, 0);
        cell->SetTile(true);
        cell->SetTileNumber(2);
        // Starting halfway leaves room to move both ways, so the three cells can rise, fall and
        // stay.
        cell->tileGlow = 0.5;
    }
    // The glow moves by 2 per second. Half a second would carry 0.5 to 1.5 or to -0.5, so the ends
    // 1.0 and 0.0 also show the limits at both sides.
    Run(0.5);
    EXPECT_EQ(board.GetCell(0, 0)->tileGlow, 1.0);
    EXPECT_EQ(board.GetCell(1, 0)->tileGlow, 0.0);
    EXPECT_EQ(board.GetCell(2, 0)->tileGlow, 0.5) << "no figure, no change";
    CM3Cell* removed = board.GetCell(0, 0);
    removed->SetTile(false);
    // SetTile(false) alone is not relied on to start the fade; the test gives it the full value.
    // It falls by 2 per second: 0.25 s leaves 0.5, and the next half second ends at the lower
    // limit.
    removed->tileFade = 1.0;
    Run(0.25);
    EXPECT_NEAR(removed->tileFade, 0.5, 1e-9);
    Run(0.5);
    EXPECT_EQ(removed->tileFade, 0.0);
}

// A figure removes the tiles whose numbers its palette entry lists, whatever the
// number; a figure without an entry removes none. A glow that is out starts only
// under a figure that removes its tile.
TEST_F(CellUpdateTest, ATileGlowsOnlyUnderAFigureWhoseEntryListsItsNumber) {
    // Each case gets its own cell in a single row, so one run steps them together. Adding a case
    // means adding a figure to the layout text too, because the cells are used without a null
    // check.
    struct Case {
        int colour, tileNumber;
        bool glows;
        double start;
    } cases[] = {{0, 2, true, 0.5},   {0, 63, true, 0.5},   {0, 70, true, 0.5},  {0, -3, true, 0.5},
                 {0, 5, false, 0.5},  {0, 64, false, 0.5},  {1, 2, false, 0.5},  {1, 7, true, 0.5},
                 {11, 2, false, 0.5}, {-1, 2, false, 0.5},  {0, 2, true, 0.0},   {0, 70, true, 0.0},
                 {1, 7, true, 0.0},   {0, 5, false, 0.0},   {1, 2, false, 0.0},  {-1, 70, false, 0.0},
                 // (Numbers that a listed number outside 0..63 does not stand for.)
                 {0, 0, false, 0.0},  {0, 6, false, 0.0},   {0, 61, false, 0.0}};
    BuildBoard(board, {"a a a a a a a a a a a a a a a a a a a"});
    auto& palette = board.ForTesting().level.file.palette;
    // The listed 70, -3 and 128 would turn into 6, 61 and 0 if a number were cut down to the range
    // 0..63. Tiles 6, 61 and 0 are in the cases and must stay dark, while 70 and -3 themselves
    // must glow. All ten places are filled, so no earlier number is left in the list.
    palette[0].removeTiles = {2, 63, 70, -3, 128, 9, 9, 9, 9, 9};
    palette[1].removeTiles = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    for (int c = 0; c < int(std::size(cases)); ++c) {
        CM3Cell* cell = board.GetCell(c, 0);
        static_cast<CM3StandartItem*>(cell->item.get())->colour = cases[c].colour;
        cell->SetTile(true);
        cell->SetTileNumber(cases[c].tileNumber);
        cell->tileGlow = cases[c].start;
    }
    Run(0.1);
    for (int c = 0; c < int(std::size(cases)); ++c) {
        const Case& k = cases[c];
        SCOPED_TRACE(testing::Message() << "colour " << k.colour << ", tile " << k.tileNumber << ", from " << k.start);
        // In 0.1 s the glow changes by 0.2: 0.5 becomes 0.7 or 0.3, and 0.0 becomes 0.2 or is held
        // at 0.0.
        EXPECT_NEAR(board.GetCell(c, 0)->tileGlow, std::max(0.0, k.start + (k.glows ? 0.2 : -0.2)), 1e-9);
    }
}

// A lying tile keeps its fade and glows only under a figure that removes it; a
// removed tile fades out and keeps its glow, whatever stands on it.
TEST_F(CellUpdateTest, OnlyARemovedTileFadesAndOnlyALyingOneGlows) {
    // Expected values follow from a change of 0.2 in the 0.1 s run. A lying tile 2 at glow 0.5
    // goes to 0.7 with its fade untouched; a removed tile at fade 0.1 stops at 0.0 with its glow
    // untouched.
    struct Case {
        bool lies;
        int tileNumber;
        double fade, glow;
        double fadeAfter, glowAfter;
    } cases[] = {{true, 2, 1.0, 0.0, 1.0, 0.2},  {true, 2, 0.5, 0.5, 0.5, 0.7},  {true, 3, 1.0, 0.0, 1.0, 0.0},
                 {true, 3, 0.5, 0.5, 0.5, 0.3},  {false, 2, 1.0, 0.0, 0.8, 0.0}, {false, 2, 0.5, 0.5, 0.3, 0.5},
                 {false, 3, 0.1, 0.5, 0.0, 0.5}, {false, 3, 0.0, 0.0, 0.0, 0.0}};
    BuildBoard(board, {"a a a a a a a a"});
    board.ForTesting().level.file.palette[0].removeTiles[0] = 2;
    for (int c = 0; c < int(std::size(cases)); ++c) {
        CM3Cell* cell = board.GetCell(c, 0);
        cell->SetTile(cases[c].lies);
        cell->SetTileNumber(cases[c].tileNumber);
        cell->tileFade = cases[c].fade;
        cell->tileGlow = cases[c].glow;
    }
    Run(0.1);
    for (int c = 0; c < int(std::size(cases)); ++c) {
        const Case& k = cases[c];
        SCOPED_TRACE(testing::Message() << (k.lies ? "lying" : "removed") << " tile " << k.tileNumber << ", fade "
                                        << k.fade << ", glow " << k.glow);
        EXPECT_NEAR(board.GetCell(c, 0)->tileFade, k.fadeAfter, 1e-9);
        EXPECT_NEAR(board.GetCell(c, 0)->tileGlow, k.glowAfter, 1e-9);
    }
}

// The cell's effects run out and go however quiet the rest of the cell is, whatever
// it holds.
TEST_F(CellUpdateTest, EveryEffectOfACellPlaysOutAndGoesWhateverItsItem) {
    AddEffect("particles\\toggle_button_ps1.psi", "0.05", "0.05");
    board.ForTesting().assets.LoadGraphics();
    struct Case {
        const char* what;
        // Returns the cell's own pointer by reference, so the test can fill the slot and later see
        // the cell empty it. The written-out return type is needed, since a lambda would otherwise
        // return by value and a unique_ptr can't be copied.
        std::function<std::unique_ptr<CParticleSystem>&(CM3Cell&)> slot;
    } cases[] = {
        {"spare", [](CM3Cell& c) -> std::unique_ptr<CParticleSystem>& { return c.spareEffect; }},
        {"tile", [](CM3Cell& c) -> std::unique_ptr<CParticleSystem>& { return c.tileParticles; }},
        {"ice", [](CM3Cell& c) -> std::unique_ptr<CParticleSystem>& { return c.iceParticles; }},
        {"bomb button 0", [](CM3Cell& c) -> std::unique_ptr<CParticleSystem>& { return c.bombButtonEffects[0]; }},
        {"bomb button 1", [](CM3Cell& c) -> std::unique_ptr<CParticleSystem>& { return c.bombButtonEffects[1]; }},
        {"bomb button 2", [](CM3Cell& c) -> std::unique_ptr<CParticleSystem>& { return c.bombButtonEffects[2]; }},
        {"fire 0", [](CM3Cell& c) -> std::unique_ptr<CParticleSystem>& { return c.fireEffects[0]; }},
        {"fire 1", [](CM3Cell& c) -> std::unique_ptr<CParticleSystem>& { return c.fireEffects[1]; }},
    };
    for (const Holder& holder : kHolders)
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(holder.what) + ", " + k.what);
            BuildBoard(board, {"a b"});
            CM3Cell* cell = board.GetCell(1, 0);
            // Lets the figure reach its corner first, so that the holder's change is made to a
            // settled cell.
            Frame(1.0 / 60);
            holder.put(*cell);
            std::unique_ptr<CParticleSystem>& slot = k.slot(*cell);
            // The slot takes ownership of the effect. No matching state is set, such as a burning
            // fire for the fire slots, so the effect must be stepped on account of its pointer
            // alone.
            slot = board.FireAtCellCentre(*cell, "particles\\toggle_button_ps1.psi");
            ASSERT_NE(slot, nullptr);
            // The effect is over after about 0.1 s, so this leaves ample time for the cell to
            // notice the end and drop it.
            Run(0.5);
            EXPECT_EQ(slot, nullptr);
        }
}

TEST_F(CellUpdateTest, HoverHighlightIsForToggleButtonsOnly) {
    BuildBoard(board, {"a ."});
    CM3Cell* button = board.GetCell(1, 0);
    // The second cell was laid out empty and receives the button here.
    button->item = std::make_unique<m3test::KindItem>(board, M3Kind_ToggleButton);
    CM3Cell* figure = board.GetCell(0, 0);
    figure->SetHoverHighlight(true);
    EXPECT_FALSE(figure->hoverHighlight);
    button->SetHoverHighlight(true);
    EXPECT_TRUE(button->hoverHighlight);
    EXPECT_EQ(button->highlightClock, 0.5);
    Run(0.25);
    EXPECT_NEAR(button->highlightClock, 0.25, 1e-9);
    // The call comes halfway through the countdown. If it set the clock again, the value would be
    // 0.5 and a repeated call for the same cell would keep the highlight from running down.
    button->SetHoverHighlight(true);
    EXPECT_NEAR(button->highlightClock, 0.25, 1e-9) << "a second call does not restart it";
    button->SetHoverHighlight(false);
    EXPECT_FALSE(button->hoverHighlight);
    EXPECT_EQ(button->highlightClock, 0.0);
}

TEST_F(CellUpdateTest, FireBurnsItsMovesThenGoesOut) {
    // Both fire effects emit without end, so they can't finish by themselves. Their going at the
    // end of the test has to come from the fire being put out.
    AddEffect("particles\\cells_on_fire_1.psi", "-1", "0.1");
    AddEffect("particles\\cells_on_fire_2.psi", "-1", "0.1");
    board.ForTesting().assets.LoadGraphics();
    BuildBoard(board, {"a"});
    CM3Cell* cell = board.GetCell(0, 0);
    cell->fireIgniteCountdown = 0.2;
    cell->fireMovesToBurn = 3;
    Run(0.1);
    EXPECT_EQ(cell->fireState, 0);
    // Seven more frames bring the total to 13, or 0.217 s, just past the countdown of 0.2.
    // Lighting copies the moves to burn into the moves left.
    Run(0.12);
    EXPECT_EQ(cell->fireState, 1);
    EXPECT_EQ(cell->fireMovesLeft, 3);
    ASSERT_NE(cell->fireEffects[0], nullptr);
    ASSERT_NE(cell->fireEffects[1], nullptr);
    // Two seconds without a move leave the fire burning: its life is counted in moves, and the
    // frame step does not use them up.
    Run(2.0);
    EXPECT_EQ(cell->fireState, 1) << "it burns while moves are left";
    cell->fireMovesLeft = 0;
    Frame(1.0 / 60);
    EXPECT_EQ(cell->fireState, 2) << "going out";
    // State 2 lasts until the particles already in the air have gone, 0.1 s here, and then the
    // state and both effects are cleared together.
    Run(0.5);
    EXPECT_EQ(cell->fireState, 0);
    EXPECT_EQ(cell->fireEffects[0], nullptr);
    EXPECT_EQ(cell->fireEffects[1], nullptr);
}

// Whatever one state alone is set in a cell, its step runs in the same frame,
// whatever the cell holds: the quick looks at a quiet cell and at one whose item
// takes its step see every state of both lists of steps.
TEST_F(CellUpdateTest, AnyOneStateSetInACellIsSteppedThatFrameWhateverItsItem) {
    AddEffect("particles\\disable_fire1.psi", "-1", "0.1");
    board.ForTesting().assets.LoadGraphics();
    struct Case {
        const char* what;
        std::function<void(CM3Cell&)> set;
        // Tells after one frame of 1/60 s whether the state was stepped. Timers meant to end
        // within that frame are set to 0.01, which is below 0.0167; the others need only have
        // moved from the value they were given.
        std::function<bool(const CM3Cell&)> stepped;
    } cases[] = {
        {"blocked", [](CM3Cell& c) { c.blocked = true; }, [](const CM3Cell& c) { return c.blockerFade > 0.0; }},
        {"blocker fade", [](CM3Cell& c) { c.blockerFade = 0.5; }, [](const CM3Cell& c) { return c.blockerFade < 0.5; }},
        {"pulse", [](CM3Cell& c) { c.pulseState = 1; }, [](const CM3Cell& c) { return c.pulseValue > 0.0; }},
        {"flash", [](CM3Cell& c) { c.flashState = 1; }, [](const CM3Cell& c) { return c.flashValue > 0.0; }},
        {"lock clock", [](CM3Cell& c) { c.lockClock = 0.5; }, [](const CM3Cell& c) { return c.lockClock > 0.5; }},
        {"block time", [](CM3Cell& c) { c.blockTime = 0.05; }, [](const CM3Cell& c) { return c.blockTime < 0.05; }},
        {"hit delay", [](CM3Cell& c) { c.hitDelay = 0.05; }, [](const CM3Cell& c) { return c.hitDelay < 0.05; }},
        {"explosion",
         [](CM3Cell& c) {
             c.explosion = true;
             c.explosionTime = 0.01;
         },
         [](const CM3Cell& c) { return !c.explosion; }},
        {"ignite countdown", [](CM3Cell& c) { c.fireIgniteCountdown = 0.5; },
         [](const CM3Cell& c) { return c.fireIgniteCountdown < 0.5; }},
        {"fire going out", [](CM3Cell& c) { c.fireState = 2; }, [](const CM3Cell& c) { return c.fireState == 0; }},
        {"frozen", [](CM3Cell& c) { c.frozen = true; }, [](const CM3Cell& c) { return c.freezeClock > 0.0; }},
        {"hit ice",
         [](CM3Cell& c) {
             // No hit delay is set, so the ice breaks in the very first frame.
             c.iced = true;
             c.iceHit = true;
         },
         [](const CM3Cell& c) { return !c.iced; }},
        {"bomb button",
         [](CM3Cell& c) {
             c.bombButton = true;
             c.bombButtonTimer = 0.01;
         },
         [](const CM3Cell& c) { return !c.bombButton; }},
        {"cannon mark", [](CM3Cell& c) { c.cannonMark = true; }, [](const CM3Cell& c) { return !c.cannonMark; }},
        {"fog cleared",
         [](CM3Cell& c) {
             c.fog = true;
             c.coverHit = true;
         },
         [](const CM3Cell& c) { return c.fogClearTime != 0.0; }},
        {"creature",
         [](CM3Cell& c) {
             c.creature.present = true;
             c.creature.state = M3Creature_Appearing;
         },
         [](const CM3Cell& c) { return c.creature.progress > 0.0; }},
        {"disable fire", [](CM3Cell& c) { c.desc.DisableFire = 1; },
         [](const CM3Cell& c) { return c.disableFireEffects[0] != nullptr; }},
        {"broken wall",
         [](CM3Cell& c) {
             // The fade falls by 30 per second, so one frame takes off 0.5 and the remaining 0.01
             // is gone at once.
             c.bottomEdge = {true, M3Wall_Stones, 0.01};
         },
         [](const CM3Cell& c) { return !c.bottomEdge.present; }},
        {"removed tile's fade",
         [](CM3Cell& c) {
             c.SetTile(false);
             c.tileFade = 0.5;
         },
         [](const CM3Cell& c) { return c.tileFade < 0.5; }},
        {"incoming item",
         [](CM3Cell& c) {
             // This item is separate from the one that the holder arranged, so the cell must step
             // it even when it has no item of its own or holds a dying one.
             c.incomingItem = CM3StandartItem::Create(c.Board(), 1);
             c.incomingItem->PlaceIn(c);
             c.incomingItem->countdown = 0.5;
         },
         [](const CM3Cell& c) { return c.incomingItem->countdown < 0.5; }},
    };
    for (const Holder& holder : kHolders)
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(holder.what) + ", " + k.what);
            BuildBoard(board, {"a b"});
            CM3Cell* cell = board.GetCell(0, 0);
            // A lying tile at full fade is a quiet one. It gives the removed tile's case something
            // to change and sets no step going in the others.
            cell->SetTile(true);
            cell->SetTileNumber(5);
            cell->tileFade = 1.0;
            Frame(1.0 / 60);
            ASSERT_EQ(board.GetCell(0, 0)->item->x, board.OriginX()) << "the figure stands at its corner";
            // The holder comes first, so the state under test is the last thing changed before the
            // frame that is checked.
            holder.put(*cell);
            k.set(*cell);
            Frame(1.0 / 60);
            EXPECT_TRUE(k.stepped(*cell));
        }
}

// An item whose own step sets a state of its cell, the cell's item or the one coming
// into it, has that state stepped in the same frame, after it.
TEST_F(CellUpdateTest, AStateThatAnItemsStepSetsIsSteppedAfterItInTheSameFrame) {
    // An item that does nothing in its step but set a state of the cell. It keeps a reference to
    // that cell, which outlives it because the cell owns the item.
    class Setting : public m3test::KindItem {
    public:
        Setting(CM3& board, CM3Cell& cell, std::function<void(CM3Cell&)> set)
            : KindItem(board, M3Kind_Stone), cell_(cell), set_(std::move(set)) {}
        void Update(double) override { set_(cell_); }

    private:
        CM3Cell& cell_;
        std::function<void(CM3Cell&)> set_;
    };
    struct Case {
        // The block time is checked most strictly: 0.5 less one frame of 0.1 must be 0.4, which
        // shows that it was stepped once, after the item set it. Stepped before, it would still
        // read 0.5.
        const char* what;
        bool incoming;
        std::function<void(CM3Cell&)> set;
        std::function<bool(const CM3Cell&)> stepped;
    } cases[] = {
        {"the block time", false, [](CM3Cell& c) { c.blockTime = 0.5; },
         [](const CM3Cell& c) { return std::abs(c.blockTime - 0.4) < 1e-12; }},
        {"the hit delay", false, [](CM3Cell& c) { c.hitDelay = 0.5; }, [](const CM3Cell& c) { return c.hitDelay < 0.5; }},
        {"the hit delay", true, [](CM3Cell& c) { c.hitDelay = 0.5; }, [](const CM3Cell& c) { return c.hitDelay < 0.5; }},
        {"the ignite countdown", true, [](CM3Cell& c) { c.fireIgniteCountdown = 0.5; },
         [](const CM3Cell& c) { return c.fireIgniteCountdown < 0.5; }},
        {"a broken wall", true, [](CM3Cell& c) { c.bottomEdge = {true, M3Wall_Stones, 0.5}; },
         [](const CM3Cell& c) { return c.bottomEdge.hit < 0.5; }},
        {"the freezing", true, [](CM3Cell& c) { c.frozen = true; }, [](const CM3Cell& c) { return c.freezeClock > 0.0; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.incoming ? "the incoming item sets " : "the item sets ") + k.what);
        BuildBoard(board, {"a"});
        CM3Cell* cell = board.GetCell(0, 0);
        Frame(1.0 / 60);
        if (k.incoming) {
            // The cell's own item goes away, so the incoming item's step is the one that can set
            // the state.
            cell->item.reset();
            cell->incomingItem = std::make_unique<Setting>(board, *cell, k.set);
        } else {
            cell->item = std::make_unique<Setting>(board, *cell, k.set);
        }
        Frame(0.1);
        EXPECT_TRUE(k.stepped(*cell));
    }
}

// The cell step snaps a standing figure to the corner that the board gives its place,
// whatever the board's origin and cell size, inside the board and outside it.
TEST_F(CellUpdateTest, AStandingFigureIsSnappedToTheCornerTheBoardGivesItsPlace) {
    // The figure carries its own column and row, so it can be given a place far from the cell that
    // holds it, such as column -1. The origin near 1e9 makes rounding visible.
    struct Case {
        double originX, originY;
        int width, height;
        int column, row;  // the figure's place
    } cases[] = {{0, 0, 64, 64, 0, 0},          {112.5, -37.25, 64, 64, 20, 10}, {-3.1, 7.7, 50, 70, 7, 3},
                 {300.3, 100.1, 48, 52, 1, 9}, {10, 20, 64, 64, 21, 4},          {10, 20, 64, 64, -1, 11},
                 {1e9 + 0.1, -1e-7, 17, 93, 12, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << k.originX << ", " << k.originY << ", size " << k.width << "x"
                                        << k.height << ", place " << k.column << ", " << k.row);
        BuildBoard(board, {"a"});
        CM3Grid& grid = board.ForTesting().grid;
        grid.originX = k.originX;
        grid.originY = k.originY;
        grid.cellWidth = k.width;
        grid.cellHeight = k.height;
        CM3Item* figure = board.GetCell(0, 0)->item.get();
        // Place and target are changed together, so the figure counts as standing there and has no
        // way to go.
        figure->column = figure->targetColumn = k.column;
        figure->row = figure->targetRow = k.row;
        Frame(1.0 / 60);
        double x = 0, y = 0;
        board.CellToScreen(k.column, k.row, &x, &y);
        // The comparison is exact on purpose: the snap has to round just as CellToScreen does, or
        // a figure would shift slightly between the two.
        EXPECT_EQ(figure->x, x);
        EXPECT_EQ(figure->y, y);
    }
}

// The cell step's snap takes a figure only while no state of its own or of the
// common step is set: any one of them leaves it where it is, for its Update. The
// item's and the figure's other flags, which lie beside those, do not count.
TEST_F(CellUpdateTest, AFigureWithAnyOneStateSetIsNotSnapped) {
    struct Case {
        const char* what;
        std::function<void(CM3StandartItem&)> set;
        // What SnapIfStanding must return: true when it has put the figure on its corner, false
        // when it has left it alone. A countdown blocks the snap by being non-zero, so -0.25
        // counts as much as 0.25.
        bool snapped;
    } cases[] = {
        {"nothing", [](CM3StandartItem&) {}, true},
        {"chained", [](CM3StandartItem& f) { f.chained = true; }, false},
        {"swapping", [](CM3StandartItem& f) { f.swapping = true; }, false},
        {"appearing", [](CM3StandartItem& f) { f.appearing = true; }, false},
        {"falling", [](CM3StandartItem& f) { f.falling = true; }, false},
        {"landed", [](CM3StandartItem& f) { f.landed = true; }, false},
        {"on the dying list", [](CM3StandartItem& f) { f.onDyingList = true; }, false},
        {"countdown", [](CM3StandartItem& f) { f.countdown = 0.25; }, false},
        {"countdown below zero", [](CM3StandartItem& f) { f.countdown = -0.25; }, false},
        {"sparkle", [](CM3StandartItem& f) { f.sparkle = std::make_unique<CBeamSystem>(); }, false},
        {"fly-in", [](CM3StandartItem& f) { f.flyIn = true; }, false},
        {"fly-off", [](CM3StandartItem& f) { f.flyOff = true; }, false},
        {"shake", [](CM3StandartItem& f) { f.shake = true; }, false},
        {"old figure", [](CM3StandartItem& f) { f.hasOld = true; }, false},
        {"highlight", [](CM3StandartItem& f) { f.highlight = true; }, false},
        {"dying (the cell ends it)", [](CM3StandartItem& f) { f.dying = true; }, true},
        {"swap returning", [](CM3StandartItem& f) { f.swapReturning = true; }, true},
        {"swap completes", [](CM3StandartItem& f) { f.swapCompletes = true; }, true},
        {"new item", [](CM3StandartItem& f) { f.newItem = true; }, true},
        {"arrived", [](CM3StandartItem& f) { f.arrived = true; }, true},
        {"an old figure itself", [](CM3StandartItem& f) { f.isOld = true; }, true},
        {"key refused", [](CM3StandartItem& f) { f.keyRefused = true; }, true},
        {"half size", [](CM3StandartItem& f) { f.halfSize = true; }, true},
        {"every other flag",
         [](CM3StandartItem& f) {
             // Setting these flags together also covers swapMatch and deathFinished, which have no
             // case of their own.
             f.swapReturning = f.swapCompletes = f.swapMatch = f.deathFinished = f.arrived = f.newItem = true;
             f.isOld = f.keyRefused = f.halfSize = true;
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BuildBoard(board, {"a b", "c d"});
        auto& figure = static_cast<CM3StandartItem&>(*board.GetCell(1, 1)->item);
        // Moves the figure off its corner by an amount that is exact in binary, so a snap and an
        // untouched position can't be confused.
        figure.x += 5.5;
        figure.y -= 3.25;
        const double x = figure.x, y = figure.y;
        k.set(figure);
        EXPECT_EQ(figure.SnapIfStanding(), k.snapped);
        double cornerX = 0, cornerY = 0;
        board.CellToScreen(1, 1, &cornerX, &cornerY);
        EXPECT_EQ(figure.x, k.snapped ? cornerX : x);
        EXPECT_EQ(figure.y, k.snapped ? cornerY : y);
    }
}

// In the cell's frame step a figure with a state set takes its own step, dying or
// not, and one without is snapped to its corner, dying or not.
TEST_F(CellUpdateTest, AFigureWithAStateTakesItsStepAndOneWithoutIsSnappedDyingOrNot) {
    struct Case {
        const char* what;
        std::function<void(CM3StandartItem&)> set;
        // Left null for the cases in which the figure must be snapped instead of stepped.
        std::function<bool(const CM3StandartItem&)> stepped;
    } cases[] = {
        {"countdown", [](CM3StandartItem& f) { f.countdown = 0.5; },
         [](const CM3StandartItem& f) { return f.countdown < 0.5; }},
        {"highlight", [](CM3StandartItem& f) { f.highlight = true; },
         [](const CM3StandartItem& f) { return f.highlightPhase > 0.0; }},
        {"dying, with a countdown",
         [](CM3StandartItem& f) {
             f.dying = true;
             f.countdown = 0.5;
         },
         [](const CM3StandartItem& f) { return f.countdown < 0.5; }},
        {"nothing", [](CM3StandartItem&) {}, nullptr},
        {"dying", [](CM3StandartItem& f) { f.dying = true; }, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BuildBoard(board, {"a b"});
        auto& figure = static_cast<CM3StandartItem&>(*board.GetCell(1, 0)->item);
        figure.x += 5.5;
        k.set(figure);
        Frame(1.0 / 60);
        // Guards the reference used below: if the cell had replaced or dropped the item, the
        // reference would point to a freed figure. A dying figure is still there, because one
        // frame is far shorter than its 0.1 s.
        ASSERT_EQ(board.GetCell(1, 0)->item.get(), &figure);
        double cornerX = 0, cornerY = 0;
        board.CellToScreen(1, 0, &cornerX, &cornerY);
        if (k.stepped) {
            EXPECT_TRUE(k.stepped(figure));
        } else {
            EXPECT_EQ(figure.x, cornerX);
            EXPECT_EQ(figure.y, cornerY);
        }
    }
}

}  // namespace
