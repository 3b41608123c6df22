// The sample levels of the built content: each one in the level list starts with no
// error box, a board with goals (tiles its colours can remove, or coins) and no ready
// match and at least one move, on the sample board definition; the figures draw; the
// coin levels hold the coins and helpers they are made for; and the board pieces,
// drawn at half size, cover their cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "game/hint.h"
#include "game/profile_manager.h"
#include "match3/items/bonus_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/m3_item.h"
#include "match3/m3.h"
#include "match3/m3_tutorial_bubbles.h"
#include "platform/system.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/match3/m3_content_env.h"
#include "tests/support/content_check.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000;

class SampleLevels : public m3play::ContentBoardTest {
protected:
    void SetUp() override {
        ContentBoardTest::SetUp();
        if (HasFatalFailure()) return;
        StartProfiles();
    }
};

TEST_F(SampleLevels, EveryListedLevelStartsPlayable) {
    int ordinals = 0;
    for (int row = 1; row <= g_profileManager->GetLevelCount(); ++row)
        if (g_profileManager->GetLevelRow(row)->kind == LevelKind_M3) ++ordinals;
    ASSERT_GE(ordinals, 1);
    for (int ordinal = 1; ordinal <= ordinals; ++ordinal) {
        SCOPED_TRACE(testing::Message() << "match-3 level " << ordinal);
        platform::testing::MessageBoxes().clear();
        CM3 board;
        board.Init(nullptr);
        board.InitLevel(ordinal);
        for (const auto& box : platform::testing::MessageBoxes()) ADD_FAILURE() << box.caption << ": " << box.text;
        ASSERT_TRUE(board.Level().loaded);
        EXPECT_EQ(board.CellWidth(), 64);
        EXPECT_TRUE(board.BoardPictures().sets[0].present && board.BoardPictures().sets[1].present);
        EXPECT_NE(board.BoardPictures().tilesBack, nullptr);
        EXPECT_NE(board.BoardPictures().straightBorder, nullptr);
        EXPECT_NE(board.BoardPictures().borderCorner, nullptr);
        EXPECT_GE(board.Level().file.paletteCount, 3);
        // Both limits are given: the profile's timed and moves-limit modes use them.
        EXPECT_GT(board.Level().file.timeLimit, 0);
        EXPECT_GT(board.Level().file.movesLimit, 0);
        for (int p = 0; p < board.Level().file.paletteCount; ++p) {
            const CTextureRegion* picture = board.Level().file.palette[p].picture;
            ASSERT_NE(picture, nullptr);
            double w, h;
            picture->GetSize(&w, &h);
            EXPECT_GT(w, 1.5 * board.CellWidth()) << "figures are made at twice the cell and drawn at half size";
        }
        ASSERT_TRUE(board.Level().goalCount >= 1 || board.Level().file.coinsToCollect >= 1)
            << "a level without tiles or coins to collect would be won at once";
        for (int g = 0; g < board.Level().goalCount; ++g) {
            EXPECT_GE(board.Level().goalPaletteEntries[g], 0)
                << "some colour removes goal tile " << board.Level().goalTiles[g];
            EXPECT_NE(board.Assets().tilePictures[board.Level().goalTiles[g] - 1], nullptr);
        }
        CM3Snapshot snap;
        board.TakeSnapshot(&snap);
        EXPECT_EQ(board.FindMatches(snap, nullptr), 0);
        EXPECT_GE(board.CountPossibleMoves(), 1);
        if (ordinal > 1) continue;

        // The first level stays small and gentle: three colours on at most 6 x 6 cells.
        int cellCount = 0;
        for (CM3Cell* cell : board.Cells()) cellCount += cell != nullptr;
        EXPECT_LE(cellCount, 36);
        EXPECT_EQ(board.Level().file.paletteCount, 3);

        // The first level's figures draw on their cells once they have flown in.
        for (int i = 0; i < 300; ++i) board.Update(0.01);
        ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBlack);
        for (CM3Cell* cell : board.Cells())
            if (cell && cell->item) cell->item->Render(14);
        engine->Gfx_EndScene();
        const gfxtest::Frame f = Grab();
        for (CM3Cell* cell : board.Cells())
            if (cell && cell->item) {
                const uint32_t centre = f.At(int(cell->x) + 32, int(cell->y) + 32);
                EXPECT_FALSE(gfxtest::Near(centre, kBlack))
                    << "cell " << cell->column << "," << cell->row << " is " << gfxtest::Hex(centre);
            }
        EXPECT_TRUE(gfxtest::Near(f.At(int(board.OriginX()) - 30, int(board.OriginY()) + 100), kBlack));
    }
}

// Each coin level starts with the coin types it is made for, every coin but a right
// half to collect, and the keys, drops, creature and bomb that its covers need.
TEST_F(SampleLevels, TheCoinLevelsHoldTheirCoinsAndWhatOpensThem) {
    struct Case {
        int file;
        std::vector<int> coinTypes;  // the types on the board at the start, each at least once
        int keys, drops, creatures, bombs;
    };
    const Case cases[] = {
        {33, {M3Coin_Plain, M3Coin_Dusty}, 0, 0, 0, 0},
        {34, {M3Coin_Locked, M3Coin_Plain}, 2, 0, 0, 0},
        {35, {M3Coin_Shape, M3Coin_Dusty}, 0, 3, 0, 0},
        {36, {M3Coin_LeftHalf, M3Coin_RightHalf, M3Coin_HeldByCreature}, 0, 0, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "level file " << k.file);
        const int ordinal = OrdinalOfFile(k.file);
        ASSERT_GT(ordinal, 0) << "not in the level list";
        platform::testing::MessageBoxes().clear();
        CM3& b = StartLevel(ordinal);
        ASSERT_TRUE(b.Level().loaded) << Boxes();
        EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
        std::vector<int> types;
        int toCollect = 0, keys = 0, drops = 0, creatures = 0, bombs = 0;
        for (const CM3Cell* cell : b.Cells()) {
            if (const int type = m3_coins::CoinType(cell->item.get())) {
                types.push_back(type);
                toCollect += type != M3Coin_RightHalf;
            }
            keys += CM3Cell::GetItemKind(cell) == M3Kind_Key;
            drops += CM3Cell::GetItemKind(cell) == M3Kind_Kaplja;
            bombs += CM3Cell::GetItemKind(cell) == M3Kind_BombBombButton;
            creatures += cell->creature.Here();
        }
        for (int type : k.coinTypes)
            EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << "no coin of type " << type;
        EXPECT_EQ(b.Level().file.coinsToCollect, toCollect);
        EXPECT_EQ(keys, k.keys);
        EXPECT_EQ(drops, k.drops);
        EXPECT_EQ(creatures, k.creatures);
        EXPECT_EQ(bombs, k.bombs);
    }
}

// The levels whose clicks explain a recoverable bomb or a toggle button are in the
// level list and hold one; a new player's click on it opens its bubble, with its text.
TEST_F(SampleLevels, TheLevelsThatExplainABombOrAButtonHoldOne) {
    struct Case {
        int file;
        const char* bubble;
        bool (*holds)(const CM3Cell*);
    } cases[] = {
        {m3_bubbles::kPermanentBombLevel, m3_bubbles::kPermanentBombFile,
         [](const CM3Cell* cell) { return m3_bonuses::BonusType(cell->item.get()) == CM3BonusItem::kRecoverable; }},
        {m3_bubbles::kToggleButtonLevel, m3_bubbles::kToggleButtonFile,
         [](const CM3Cell* cell) { return CM3Cell::GetItemKind(cell) == M3Kind_ToggleButton; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "level file " << k.file);
        const int ordinal = OrdinalOfFile(k.file);
        ASSERT_GT(ordinal, 0) << "not in the level list";
        CM3& b = StartLevel(ordinal);
        ASSERT_TRUE(b.Level().loaded) << Boxes();
        for (int i = 0; i < 600 && !b.TakesInput(); ++i) b.Update(0.01);
        ASSERT_TRUE(b.TakesInput());
        // The level's own bubble at its start, if any, has been closed.
        if (const CHint* start = b.Screen().tutorialHint.get()) b.OnMessage(start->ReportCode(), nullptr);
        ASSERT_EQ(b.Screen().tutorialHint, nullptr);
        const CM3Cell* item = nullptr;
        for (const CM3Cell* cell : b.Cells())
            if (!item && k.holds(cell)) item = cell;
        ASSERT_NE(item, nullptr) << "the level holds none";
        double x, y;
        b.CellToScreen(item->column, item->row, &x, &y);
        b.OnMouseDown(x + b.CellWidth() / 2.0, y + b.CellHeight() / 2.0);
        const CHint* bubble = b.Screen().tutorialHint.get();
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->FileName(), k.bubble);
        ASSERT_NE(bubble->Set(), nullptr);
        const char* text = bubble->Set()->GetElementText(4);
        EXPECT_TRUE(text && *text) << "the bubble says what the item does";
    }
}

// The board draws its cell, tile, frame-straight and wall pictures at half their size:
// the sample content makes them at twice the cell, or the board shows gaps between
// its cells and a broken frame.
TEST_F(SampleLevels, TheBoardPiecesDrawnAtHalfSizeCoverTheirCells) {
    CM3& b = StartLevel(1);
    ASSERT_TRUE(b.Level().loaded) << Boxes();
    const CM3BoardPictures& p = b.BoardPictures();
    struct Piece {
        const char* what;
        const CTextureRegion* picture;
        bool lengthIsHeight;
    };
    const Piece pieces[] = {
        {"tile set 1", p.sets[0].tile, false},     {"tile set 2", p.sets[1].tile, false},
        {"tiles back", p.tilesBack, false},        {"yellow tile", b.Assets().tilePictures[0], false},
        {"green tile", b.Assets().tilePictures[1], false}, {"straight border", p.straightBorder, false},
        {"short left", p.straightShortL, false},   {"short right", p.straightShortR, false},
        {"short both", p.straightShortLR, false},  {"wall", p.wall, true},
        {"stones", p.stones, true},                {"boards", p.boards, true},
    };
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(piece.what);
        ASSERT_NE(piece.picture, nullptr);
        double w = 0, h = 0;
        piece.picture->GetSize(&w, &h);
        const double shown = (piece.lengthIsHeight ? h : w) / 2;
        EXPECT_GE(shown, b.CellWidth() - 4) << "shows " << shown << " pixels across a cell of " << b.CellWidth();
    }
}

}  // namespace
