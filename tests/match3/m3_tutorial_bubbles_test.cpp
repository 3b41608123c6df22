// The board's one-shot tutorial bubbles: what opens each, what keeps it closed, the
// profile's once-flags (through Profiles.dat), the positioning bubble's panel and hole,
// and the swap that closes a bubble of mode 1.
#include "match3/m3_tutorial_bubbles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/pictures/pictures_set.h"
#include "framework/texture_region.h"
#include "game/hint.h"
#include "game/screen_reports.h"
#include "match3/items/bonus_item.h"
#include "tests/match3/m3_flow_fixture.h"

using m3test::FlowFixture;

namespace {

// A wall stands right of (1, 1), so (1, 1) and (2, 1) never swap; (2, 0) and (2, 1)
// swap into "aaa"; (0, 0) and (1, 0) swap without a match. The tile at (2, 2) keeps
// the level going.
const std::vector<std::string> kRows = {"aab", "cca", "abC"};

constexpr const char* kDark = "Hints\\dark.png";
constexpr uint32_t kDarkPixel = 0xA0101830;
// The positioning bubble's elements: the darkening (the whole canvas), the panel, the
// four pointers and the text, all hidden but the darkening and the panel.
const char* const kPositioningXml =
    "<ElementsList fadein=\"0.2\" fadeout=\"0.2\">"
    "<Texture id=\"1\" fname=\"Hints\\dark.png\" x=\"0\" y=\"0\"/>"
    "<Texture id=\"2\" fname=\"dialogs\\bar.png\" x=\"500\" y=\"500\"/>"
    "<Texture id=\"3\" fname=\"dialogs\\bar.png\" x=\"0\" y=\"0\" rel_id=\"2\" alpha=\"0\"/>"
    "<Texture id=\"4\" fname=\"dialogs\\bar.png\" x=\"0\" y=\"0\" rel_id=\"2\" alpha=\"0\"/>"
    "<Texture id=\"5\" fname=\"dialogs\\bar.png\" x=\"0\" y=\"0\" rel_id=\"2\" alpha=\"0\"/>"
    "<Texture id=\"6\" fname=\"dialogs\\bar.png\" x=\"0\" y=\"0\" rel_id=\"2\" alpha=\"0\"/>"
    "<Text id=\"11\" font=\"main\" x=\"10\" y=\"10\" rel_id=\"2\" alpha=\"0\" txt=\"shuffles\"/>"
    "</ElementsList>";

class BubblesTest : public FlowFixture {
protected:
    BubblesTest() {
        std::string level = m3test::LevelFile(kRows);
        const size_t line = level.find("<Line num=\"1\">");
        const size_t cell = level.find("<Cell num=\"1\"", line);
        level.insert(cell + std::string("<Cell num=\"1\"").size(), " RightWall=\"1\"");
        env.kiln.AddFile("level\\001.xml", level);
        for (const char* f : {m3_bubbles::kPermanentBombFile, m3_bubbles::kToggleButtonFile,
                              m3_bubbles::kThroughWallFile})
            env.kiln.AddFile(f, m3test::DialogFile(m3test::TextElement(4)));
        env.kiln.AddFile(m3_bubbles::kPositioningFile, kPositioningXml);
        env.kiln.AddPicture(kDark, 1366, 768, 1366, 768);
        env.kiln.SetPixels(kDark, std::vector<uint32_t>(size_t(1366) * 768, kDarkPixel));
    }
    CM3& Ready() {
        CM3& board = StartOrdinal(1);
        EXPECT_TRUE(RunUntilInput());
        return board;
    }
    // The two ways a player tries the swap through the wall: a press on each cell,
    // or a drag from one toward the other.
    void SwapThroughTheWall(bool drag) {
        if (drag) {
            Press(1, 1);
            double x, y;
            CellCentre(1, 1, &x, &y);
            env.board->OnMouseMove(x + 20, y);
            env.board->OnMouseUp(x + 20, y);
        } else {
            Click(1, 1);
            Click(2, 1);
        }
    }
    // A new session: the board gone, the profiles read back from Profiles.dat.
    void NextSession() {
        env.board.reset();
        delete g_profileManager;
        g_profileManager = new CProfileManager;
        g_profileManager->LoadLevelList();
        g_profileManager->Load();
        ASSERT_NE(g_profileManager->Active(), nullptr);
    }
    // The board's level file with the cell (0, 2) given these attributes in place of
    // its figure.
    static std::string LevelWithCell02(const std::string& attributes) {
        std::string level = m3test::LevelFile(kRows);
        const std::string figure = "<Line num=\"2\"><Cell num=\"0\" Item=\"1\"/>";
        level.replace(level.find(figure), figure.size(), "<Line num=\"2\"><Cell num=\"0\" " + attributes + "/>");
        return level;
    }
    const CHint* Bubble() const { return env.board->Screen().tutorialHint.get(); }
    std::string BubbleFile() const { return Bubble() ? Bubble()->FileName() : "none"; }
    // A player's click on the open bubble, once it has been shown for a second, and
    // the frames of its fade.
    void CloseBubbleByClick() {
        Run(1.1);
        ASSERT_TRUE(Bubble());
        Bubble()->Set()->OnLButtonDown(683, 384);
        Bubble()->Set()->OnLButtonUp(683, 384);
        ASSERT_TRUE(RunUntil([this] { return !Bubble(); }, 2.0));
    }
    // The darkening's pixel at a canvas point in the open bubble.
    uint32_t DarkAt(int x, int y) {
        CTextureRegion* dark = Bubble()->Set()->GetElementObject<CTextureRegion>(m3_bubbles::kDarkeningElement);
        if (!dark) return 1;
        const uint32_t* pixels = env.kiln.Texture_Lock(dark->Texture(), true, 0, 0, 0, 0);
        const uint32_t p = pixels[size_t(y) * 1366 + size_t(x)];
        env.kiln.Texture_Unlock(dark->Texture());
        return p;
    }
};

// The three bubbles the game's events open, each only when a bubble may open and
// the profile has not seen it; each marks the profile with its own flag, and the
// through-wall one counts, only when it opens.
TEST_F(BubblesTest, EachBubbleOpensOnlyWhenNothingKeepsItClosed) {
    struct Opener {
        const char* file;
        void (*show)(CM3&);
        int flag;
        bool counts;
    };
    const Opener openers[] = {
        {m3_bubbles::kPermanentBombFile, m3_bubbles::ShowPermanentBombHint, m3_bubbles::kPermanentBombFlag, false},
        {m3_bubbles::kToggleButtonFile, m3_bubbles::ShowHintXml17, m3_bubbles::kToggleButtonFlag, false},
        {m3_bubbles::kThroughWallFile, m3_bubbles::ShowThroughWallHint, m3_bubbles::kThroughWallFlag, true},
    };
    using Block = std::function<void(CM3&)>;
    const std::vector<std::pair<const char*, Block>> blockers = {
        {"nothing", [](CM3&) {}},
        {"hints off", [](CM3&) { g_profileManager->SetHintsEnabled(false); }},
        {"another bubble", [](CM3& b) { b.OpenTutorialHint("Hints\\other.xml", 0); }},
        {"help", [](CM3& b) { b.OnMessage(4, b.Screen().hud.get()); }},
        {"skip offer", [](CM3& b) { b.ForTesting().screen.skipOffer = std::make_unique<CPicturesSet>(&b, 0); }},
        {"leaving", [](CM3& b) { b.ForTesting().screen.leaving = true; }},
        {"shown before", [](CM3&) {}},
    };
    for (const Opener& o : openers)
        for (const auto& [name, block] : blockers) {
            SCOPED_TRACE(std::string(o.file) + ", " + name);
            g_profileManager->SetHintsEnabled(true);
            for (const Opener& other : openers) g_profileManager->ClearHintShown(other.flag);
            const bool shownBefore = std::string(name) == "shown before";
            // The through-wall bubble's flag is asked when a press arms its offer (below).
            if (shownBefore && o.counts) continue;
            if (shownBefore) g_profileManager->SetHintShown(o.flag);
            CM3& board = Ready();
            block(board);
            const std::string before = BubbleFile();
            o.show(board);
            const bool opens = std::string(name) == "nothing";
            EXPECT_EQ(BubbleFile(), opens ? o.file : before);
            if (opens) EXPECT_EQ(Bubble()->Mode(), 0);
            EXPECT_EQ(board.Selection().throughWallHintsShown, opens && o.counts ? 1 : 0);
            for (const Opener& other : openers)
                EXPECT_EQ(g_profileManager->IsHintShown(other.flag), &other == &o && (opens || shownBefore))
                    << other.file;
        }
}

// A player's click on a recoverable bomb or a toggle button opens its bubble in the
// level that brings that item in, once per profile (kept in Profiles.dat); the click
// does nothing else there. Other items, other levels and hints off open nothing.
TEST_F(BubblesTest, AClickOnABombOrButtonExplainsItOnceInItsOwnLevel) {
    constexpr const char* kBomb = "Bonus=\"8\"";
    constexpr const char* kStaticBomb = "Bonus=\"6\"";
    constexpr const char* kButton = "ToggleButton=\"1\" ToggleParam=\"Blocked=&lt;x=1 y=2>\"";
    struct Case {
        const char* what;
        int level;
        const char* item;
        bool hintsOff;
        const char* opens;
        int flag;
    } cases[] = {
        {"recoverable bomb", m3_bubbles::kPermanentBombLevel, kBomb, false, m3_bubbles::kPermanentBombFile,
         m3_bubbles::kPermanentBombFlag},
        {"toggle button", m3_bubbles::kToggleButtonLevel, kButton, false, m3_bubbles::kToggleButtonFile,
         m3_bubbles::kToggleButtonFlag},
        {"recoverable bomb, hints off", m3_bubbles::kPermanentBombLevel, kBomb, true, nullptr, 0},
        {"toggle button, hints off", m3_bubbles::kToggleButtonLevel, kButton, true, nullptr, 0},
        {"static bomb", m3_bubbles::kPermanentBombLevel, kStaticBomb, false, nullptr, 0},
        {"recoverable bomb, another level", 2, kBomb, false, nullptr, 0},
        {"recoverable bomb, the buttons' level", m3_bubbles::kToggleButtonLevel, kBomb, false, nullptr, 0},
        {"toggle button, another level", 2, kButton, false, nullptr, 0},
        {"toggle button, the bomb's level", m3_bubbles::kPermanentBombLevel, kButton, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The item stands at (0, 2) of the wall board, in the level's own file.
        char name[32];
        std::snprintf(name, sizeof name, "level\\%03d.xml", c.level);
        env.kiln.AddFile(name, LevelWithCell02(c.item));
        env.SetLevelList({c.level});
        g_profileManager->SetHintsEnabled(!c.hintsOff);
        for (const int flag : {m3_bubbles::kPermanentBombFlag, m3_bubbles::kToggleButtonFlag})
            g_profileManager->ClearHintShown(flag);

        CM3& board = Ready();
        ASSERT_EQ(board.Level().file.fileNumber, c.level);
        Click(0, 2);
        EXPECT_EQ(BubbleFile(), c.opens ? c.opens : "none");
        for (const int flag : {m3_bubbles::kPermanentBombFlag, m3_bubbles::kToggleButtonFlag})
            EXPECT_EQ(g_profileManager->IsHintShown(flag), c.opens && flag == c.flag) << flag;
        if (!c.opens) continue;
        EXPECT_FALSE(board.TakesInput()) << "the bubble holds the board until it is clicked away";
        CloseBubbleByClick();
        Click(0, 2);
        EXPECT_EQ(BubbleFile(), "none") << "not again in the same level";

        // Saved and read back, the flag keeps it closed when the level is played again.
        ASSERT_TRUE(g_profileManager->Save());
        NextSession();
        Ready();
        Click(0, 2);
        EXPECT_EQ(BubbleFile(), "none") << "not again for this player";
    }
}

// A player who tries to swap through a wall, by two presses or by a drag, sees the
// bubble once: not with hints off, not once the profile has shown it.
TEST_F(BubblesTest, ASwapTriedThroughAWallOpensItsBubbleForANewPlayer) {
    struct Case {
        const char* what;
        bool drag, hintsOff, shownBefore;
        bool opens;
    } cases[] = {
        {"presses", false, false, false, true},
        {"drag", true, false, false, true},
        {"hints off", false, true, false, false},
        {"drag, hints off", true, true, false, false},
        {"shown before", false, false, true, false},
        {"drag, shown before", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_profileManager->SetHintsEnabled(!c.hintsOff);
        if (c.shownBefore) g_profileManager->SetHintShown(m3_bubbles::kThroughWallFlag);
        else g_profileManager->ClearHintShown(m3_bubbles::kThroughWallFlag);
        CM3& board = Ready();
        SwapThroughTheWall(c.drag);
        EXPECT_EQ(board.Turn().movesMade, 0);
        EXPECT_EQ(BubbleFile(), c.opens ? m3_bubbles::kThroughWallFile : "none");
        EXPECT_EQ(board.Selection().throughWallHintsShown, c.opens ? 1 : 0);
        EXPECT_EQ(g_profileManager->IsHintShown(m3_bubbles::kThroughWallFlag), c.opens || c.shownBefore);
        if (c.opens) EXPECT_FALSE(board.TakesInput()) << "the bubble holds the board until it is clicked away";
    }
}

// The flag that the bubble sets is the profile's: saved in Profiles.dat and read
// back, it keeps the bubble closed in the next session.
TEST_F(BubblesTest, TheThroughWallBubbleOpensOncePerProfileAcrossSessions) {
    CM3& board = Ready();
    SwapThroughTheWall(false);
    ASSERT_EQ(BubbleFile(), m3_bubbles::kThroughWallFile);
    CloseBubbleByClick();
    EXPECT_TRUE(board.TakesInput());
    SwapThroughTheWall(true);
    EXPECT_EQ(BubbleFile(), "none") << "not again in the same level";
    ASSERT_TRUE(g_profileManager->Save());
    EXPECT_NE(ReadProfiles().find("<hintstatus num=\"8\""), std::string::npos) << ReadProfiles();

    NextSession();
    EXPECT_TRUE(g_profileManager->IsHintShown(m3_bubbles::kThroughWallFlag));
    Ready();
    SwapThroughTheWall(false);
    SwapThroughTheWall(true);
    EXPECT_EQ(BubbleFile(), "none");

    // Another player of the same file has not seen it.
    g_profileManager->AddProfile("Newcomer", 0);
    g_profileManager->SetActiveProfile(1);
    Ready();
    SwapThroughTheWall(true);
    EXPECT_EQ(BubbleFile(), m3_bubbles::kThroughWallFile);
}

// A dice that appears in place of a figure points at itself through the darkening
// once it has come to rest, for the profile's first dice only; a dynamite appearing
// the same way, or a dice that the level placed, opens nothing.
TEST_F(BubblesTest, TheFirstDiceToAppearPointsAtItsCellOnceItRests) {
    struct Case {
        const char* what;
        int type;
        bool opens;
    } cases[] = {{"dice", m3_bubbles::kReshuffleBonus, true}, {"dynamite", 1, false}};
    auto appear = [this](int c, int r, int type) {
        CM3Cell* cell = env.board->GetCell(c, r);
        cell->pendingBonus = type;
        cell->item->dying = true;
        return RunUntil([&] { return Bubble() != nullptr; }, 2.0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_profileManager->ClearHintShown(m3_bubbles::kPositioningFlag);
        CM3& board = Ready();
        EXPECT_EQ(appear(0, 2, c.type), c.opens);
        ASSERT_EQ(m3_bonuses::BonusType(board.GetCell(0, 2)->item.get()), c.type);
        EXPECT_EQ(g_profileManager->IsHintShown(m3_bubbles::kPositioningFlag), c.opens);
        if (!c.opens) continue;
        EXPECT_EQ(BubbleFile(), m3_bubbles::kPositioningFile);
        double x, y;
        board.CellToScreen(0, 2, &x, &y);
        const m3_bubbles::PanelPlace place = m3_bubbles::PlacePositioningPanel(x, y);
        double panelX = 0, panelY = 0;
        Bubble()->Set()->GetElementPos(m3_bubbles::kPanelElement, &panelX, &panelY);
        EXPECT_EQ(panelX, place.x);
        EXPECT_EQ(panelY, place.y);
        EXPECT_EQ(DarkAt(int(x) + 5, int(y) + 5), 0u) << "the hole over the dice";
        CloseBubbleByClick();
        EXPECT_FALSE(appear(1, 2, c.type)) << "the next dice opens nothing";
    }

    g_profileManager->ClearHintShown(m3_bubbles::kPositioningFlag);
    env.kiln.AddFile("level\\001.xml", LevelWithCell02("Bonus=\"5\""));
    Ready();
    Run(2.0);
    EXPECT_EQ(BubbleFile(), "none") << "a dice of the level never appeared";
    EXPECT_FALSE(g_profileManager->IsHintShown(m3_bubbles::kPositioningFlag));
}

// An accepted swap closes a bubble of mode 1 (it fades out and reports 532), also
// one opened in the same frame, before it was ever drawn; a swap that is refused, by
// a wall or for want of a match, leaves it, and bubbles of the other modes wait for
// their own close.
TEST_F(BubblesTest, OnlyAnAcceptedSwapClosesABubbleOfModeOne) {
    struct Case {
        int mode;
        const char* swap;
        double shownFor;
        bool closes;
    } cases[] = {
        {1, "accepted", 0.5, true}, {1, "accepted", 0, true}, {1, "no match", 0.5, false},
        {1, "wall", 0.5, false},    {0, "accepted", 0.5, false}, {2, "accepted", 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.swap + " after " + std::to_string(c.shownFor));
        CM3& board = Ready();
        board.OpenTutorialHint("Hints\\script.xml", c.mode);
        Run(c.shownFor);
        ASSERT_TRUE(Bubble());
        const std::string swap = c.swap;
        if (swap == "accepted") board.DoSwap(2, 0, 2, 1);
        else if (swap == "no match") board.DoSwap(0, 0, 1, 0);
        else SwapThroughTheWall(true);
        EXPECT_EQ(board.Turn().movesMade, swap == "accepted" ? 1 : 0);
        Run(0.5);
        EXPECT_EQ(Bubble() == nullptr, c.closes);
    }
}

// The panel goes right of points left of the canvas centre and below points above
// y 380, else left and above; a point on either line takes the right or lower side.
TEST_F(BubblesTest, ThePositioningPanelSitsBesideThePointByItsQuadrant) {
    struct Case {
        int x, y;
        double panelX, panelY;
        int pointer;
    } cases[] = {
        {300, 200, 280, 260, 5},  {300, 500, 280, 320, 3},  {900, 200, 550, 260, 6},
        {900, 500, 550, 320, 4},  {682, 379, 662, 439, 5},  {683, 379, 333, 439, 6},
        {682, 380, 662, 200, 3},  {683, 380, 333, 200, 4},
    };
    CM3& board = Ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        m3_bubbles::ShowPositioningHint(board, c.x, c.y, m3_bubbles::kReshuffleTextElement, false);
        ASSERT_EQ(BubbleFile(), m3_bubbles::kPositioningFile);
        CPicturesSet* set = Bubble()->Set();
        double x = 0, y = 0;
        ASSERT_TRUE(set->GetElementPos(m3_bubbles::kPanelElement, &x, &y));
        EXPECT_EQ(x, c.panelX);
        EXPECT_EQ(y, c.panelY);
        for (int pointer = 3; pointer <= 6; ++pointer)
            EXPECT_EQ(set->GetElementAlpha(pointer), pointer == c.pointer ? 1.0 : 0.0) << pointer;
        EXPECT_EQ(set->GetElementAlpha(m3_bubbles::kReshuffleTextElement), 1.0);
        EXPECT_EQ(set->GetElementAlpha(m3_bubbles::kDarkeningElement), 0.0) << "no hole: no darkening";
    }
}

// The hole in the darkening runs from 9 pixels before the cell's corner to 10 past
// its far edges; it belongs to that bubble alone, so the next one is dark there again.
TEST_F(BubblesTest, ThePositioningHoleOpensTheCellAndGoesWithItsBubble) {
    CM3& board = Ready();
    m3_bubbles::ShowPositioningHint(board, 400, 300, m3_bubbles::kReshuffleTextElement, true);
    ASSERT_EQ(BubbleFile(), m3_bubbles::kPositioningFile);
    EXPECT_EQ(Bubble()->Set()->GetElementAlpha(m3_bubbles::kDarkeningElement), 1.0);
    const int far = 400 + 10 + board.CellWidth();  // first column past the hole
    for (const auto& [x, y] : {std::pair{391, 291}, std::pair{far - 1, 300 + 10 + board.CellHeight() - 1},
                               std::pair{432, 332}})
        EXPECT_EQ(DarkAt(x, y), 0u) << x << "," << y;
    for (const auto& [x, y] : {std::pair{390, 300}, std::pair{400, 290}, std::pair{far, 300},
                               std::pair{400, 300 + 10 + board.CellHeight()}})
        EXPECT_EQ(DarkAt(x, y), kDarkPixel) << x << "," << y;

    m3_bubbles::ShowPositioningHint(board, 900, 500, m3_bubbles::kReshuffleTextElement, true);
    EXPECT_EQ(DarkAt(432, 332), kDarkPixel) << "the first bubble's hole went with it";
    EXPECT_EQ(DarkAt(932, 532), 0u);
}

// A bonus at rest opens the positioning bubble once per profile: only a reshuffle
// bonus, with hints on, no other bubble open and the board staying.
TEST_F(BubblesTest, TheFirstReshuffleBonusAtRestPointsAtItselfOnce) {
    struct Case {
        const char* what;
        int bonusType;
        std::function<void(CM3&)> before;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"reshuffle bonus", m3_bubbles::kReshuffleBonus, [](CM3&) {}, true},
        {"another bonus", 3, [](CM3&) {}, false},
        {"hints off", m3_bubbles::kReshuffleBonus, [](CM3&) { g_profileManager->SetHintsEnabled(false); }, false},
        {"shown before", m3_bubbles::kReshuffleBonus,
         [](CM3&) { g_profileManager->SetHintShown(m3_bubbles::kPositioningFlag); }, false},
        {"bubble open", m3_bubbles::kReshuffleBonus, [](CM3& b) { b.OpenTutorialHint("Hints\\other.xml", 0); },
         false},
        {"leaving", m3_bubbles::kReshuffleBonus, [](CM3& b) { b.ForTesting().screen.leaving = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_profileManager->SetHintsEnabled(true);
        g_profileManager->ClearHintShown(m3_bubbles::kPositioningFlag);
        CM3& board = Ready();
        c.before(board);
        const bool shownBefore = g_profileManager->IsHintShown(m3_bubbles::kPositioningFlag);
        const std::string bubbleBefore = BubbleFile();
        m3_bubbles::ShowPositioningHintOnce(board, 300.9, 200.6, c.bonusType);
        EXPECT_EQ(BubbleFile(), c.opens ? m3_bubbles::kPositioningFile : bubbleBefore);
        EXPECT_EQ(g_profileManager->IsHintShown(m3_bubbles::kPositioningFlag), c.opens || shownBefore);
        if (!c.opens) continue;
        double x = 0, y = 0;
        Bubble()->Set()->GetElementPos(m3_bubbles::kPanelElement, &x, &y);
        EXPECT_EQ(x, 280) << "the corner in whole pixels";
        EXPECT_EQ(y, 260);
        EXPECT_EQ(DarkAt(300, 200), 0u) << "with its hole";
        CloseBubbleByClick();
        m3_bubbles::ShowPositioningHintOnce(board, 600, 200, c.bonusType);
        EXPECT_EQ(BubbleFile(), "none") << "once per profile";
    }
}

}  // namespace
