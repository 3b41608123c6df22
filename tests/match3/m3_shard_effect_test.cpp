// The shard effect: its random numbers in their order, pieces flying out from the
// cell's centre, the fade between 0.4 and 0.6 s, at most ten pieces, an empty list,
// and the board's shard list (the chain, ice and wall breaks that start one, the
// frame step that deletes a finished one, drawing on layer 30 only).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tests/match3/m3_test_env.h"

using m3test::BoardEnv;
using m3test::BuildBoard;

namespace {

// The seeded engine, keeping every range it is asked for.
class RecordingKiln : public testsupport::RandomKiln {
public:
    int Random_Int(int min, int max) override {
        calls.push_back("I" + std::to_string(min) + "," + std::to_string(max));
        return RandomKiln::Random_Int(min, max);
    }
    float Random_Float(float min, float max) override {
        char text[48];
        std::snprintf(text, sizeof text, "F%g,%g", min, max);
        calls.push_back(text);
        return RandomKiln::Random_Float(min, max);
    }
    std::vector<std::string> calls;
};

class ShardEffect : public ::testing::Test {
protected:
    ShardEffect() : scope_(kiln) {
        for (int i = 1; i <= 12; ++i) kiln.AddPicture(Name(i), 16, 16);
        kiln.AddPicture("graph\\m3\\item_eff\\chain\\1.png", 20, 20);
        kiln.AddPicture("graph\\m3\\item_eff\\chain\\2.png", 20, 20);
        kiln.AddPicture("graph\\m3\\item_eff\\FIG_spec_ICE_01_01.png", 20, 20);
        kiln.AddPicture("graph\\m3\\item_eff\\walls\\boards\\ver\\1.png", 20, 20);
        kiln.AddPicture("graph\\m3\\item_eff\\walls\\stones\\hor\\1.png", 20, 20);
        board.ForTesting().assets.LoadGraphics();
        for (int i = 1; i <= 12; ++i) {
            CTextureRegion* picture = g_resourceManager->GetTexture(Name(i).c_str());
            held_.push_back(picture);
            twelve_.push_back({picture, double(4 * i), double(4 * i - 8)});
        }
    }
    // The textures go back to the engine that made them.
    ~ShardEffect() override {
        for (CTextureRegion* picture : held_) g_resourceManager->ReleaseTexture(picture);
        env.board.reset();
    }
    static std::string Name(int i) { return "graph\\m3\\test_piece" + std::to_string(i) + ".png"; }
    CM3ShardPieces First(int n) const { return CM3ShardPieces(twelve_.begin(), twelve_.begin() + n); }
    void Frames(CShardEffect& effect, double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 100) effect.Update(1.0 / 100);
    }

    RecordingKiln kiln;
    BoardEnv env;  // a second engine scope, replaced by the recording one below
    CM3& board = env.NewBoard();
    std::vector<CTextureRegion*> held_;
    CM3ShardPieces twelve_;

private:
    FakeKiln::Scope scope_;
};

TEST_F(ShardEffect, EachPieceDrawsItsNumbersInOrderAndFliesOutFromTheCellCentre) {
    kiln.calls.clear();
    CShardEffect effect;
    effect.Init(100, 200, First(2), 64, 64);
    const std::vector<std::string> perPiece = {"F5,7", "I0,1", "F100,150", "F80,100", "F0,0.2"};
    std::vector<std::string> expected = perPiece;
    expected.insert(expected.end(), perPiece.begin(), perPiece.end());
    EXPECT_EQ(kiln.calls, expected);
    ASSERT_EQ(effect.pieceCount, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const CShardEffect::Piece& p = effect.pieces[size_t(i)];
        EXPECT_EQ(p.x, 100 + twelve_[size_t(i)].dx);
        EXPECT_EQ(p.y, 200 + twelve_[size_t(i)].dy);
        // From the cell centre (132, 232) to the piece's centre, half its width in:
        // the speed and the second speed (its acceleration) both take that direction.
        const double direction = std::atan2(p.y + 8 - 232, p.x + 8 - 132);
        EXPECT_GE(std::fabs(p.spin), 5.0);
        EXPECT_LE(std::fabs(p.spin), 7.0);
        const double speed = std::hypot(p.velocityX, p.velocityY);
        EXPECT_NEAR(p.velocityX, std::cos(direction) * speed, 1e-9);
        EXPECT_NEAR(p.velocityY, std::sin(direction) * speed, 1e-9);
        EXPECT_GE(speed, 100.0);
        EXPECT_LE(speed, 150.0);
        const double secondSpeed = std::hypot(p.accelerationX, p.accelerationY);
        EXPECT_NEAR(p.accelerationX, std::cos(direction) * secondSpeed, 1e-9);
        EXPECT_NEAR(p.accelerationY, std::sin(direction) * secondSpeed, 1e-9);
        EXPECT_GE(secondSpeed, 80.0);
        EXPECT_LE(secondSpeed, 100.0);
        EXPECT_GE(p.fadeStart, 0.2);
        EXPECT_LE(p.fadeStart, 0.4);
        EXPECT_DOUBLE_EQ(p.fadeEnd, p.fadeStart + 0.2);
    }
    // A piece up and to the left of the centre moves up and left, and gravity turns
    // it down.
    CShardEffect::Piece before = effect.pieces[0];
    effect.Update(0.01);
    EXPECT_LT(effect.pieces[0].x, before.x);
    EXPECT_LT(effect.pieces[0].y, before.y);
    Frames(effect, 0.5);
    EXPECT_GT(effect.pieces[0].velocityY, 0.0);
}

TEST_F(ShardEffect, EveryPieceFadesOutBetweenFourAndSixTenthsOfASecond) {
    struct Case {
        double age;
        bool allOpaque, allGone;
    };
    const Case cases[] = {{0.0, true, false}, {0.2, true, false}, {0.39, false, false}, {0.61, false, true}};
    for (int seed = 1; seed <= 20; ++seed)
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", age " << k.age);
            kiln.Random_Seed(seed);
            CShardEffect effect;
            effect.Init(0, 0, First(10), 64, 64);
            Frames(effect, k.age);
            for (int i = 0; i < effect.pieceCount; ++i) {
                const double a = effect.AlphaOf(effect.pieces[size_t(i)]);
                if (k.allOpaque) EXPECT_EQ(a, 1.0);
                else if (k.allGone) EXPECT_EQ(a, 0.0);
                else EXPECT_GT(a, 0.0);
            }
            EXPECT_EQ(effect.finished, k.allGone) << "finished once the last piece has faded";
        }
}

TEST_F(ShardEffect, ListsTakeTenPiecesAtMostAndEndAtAPieceWithoutPicture) {
    struct Case {
        const char* what;
        CM3ShardPieces pieces;
        int started;
    };
    CM3ShardPieces gap = First(5);
    gap[3].picture = nullptr;
    const Case cases[] = {
        {"twelve", First(12), 10},
        {"three", First(3), 3},
        {"ended by a missing picture", gap, 3},
        {"empty", {}, 0},
        {"first piece missing", {{nullptr, 0, 0}}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CShardEffect effect;
        effect.Init(0, 0, k.pieces, 64, 64);
        EXPECT_EQ(effect.pieceCount, k.started);
        EXPECT_EQ(effect.finished, k.started == 0) << "an effect without pieces is over at once";
        kiln.quads.clear();
        effect.Render();
        EXPECT_EQ(kiln.quads.size(), size_t(k.started));
    }
}

// A board of two cells with a boards wall and a stones wall between them.
class BoardShards : public ShardEffect {
protected:
    BoardShards() {
        BuildBoard(board, {"AbA", "-s "});
        board.ForTesting().level.loaded = true;
        board.ForTesting().screen.levelStartState = 0;
        for (CM3Cell* cell : board.Cells()) board.CellToScreen(cell->column, cell->row, &cell->x, &cell->y);
    }
    const std::list<std::unique_ptr<CShardEffect>>& Shards() { return board.Effects().shards; }
};

TEST_F(BoardShards, ChainsIceAndBreakableWallsStartTheirPiecesAtTheirCells) {
    CM3Cell* left = board.GetCell(0, 0);
    CM3Cell* right = board.GetCell(1, 0);
    left->ReleaseChain();
    ASSERT_EQ(Shards().size(), 1u);
    EXPECT_EQ(Shards().back()->pieceCount, 2);
    EXPECT_EQ(Shards().back()->pieces[0].x, left->x + 39);

    right->iced = right->iceHit = true;
    right->Update(0.01);
    ASSERT_EQ(Shards().size(), 2u);
    EXPECT_EQ(Shards().back()->pieces[0].x, right->x + 54);

    // A hit on the left cell breaks its right edge (boards) and its bottom edge
    // (stones): the right edge's pieces start half a cell to the right.
    board.BreakCellWalls(0, 0);
    ASSERT_EQ(Shards().size(), 4u);
    auto it = std::next(Shards().begin(), 2);
    EXPECT_EQ((*it)->pieces[0].x, left->x + board.CellWidth() / 2 + 14);
    EXPECT_EQ((*std::next(it))->pieces[0].y, left->y + board.CellHeight() / 2 + 14);
    // A broken edge breaks once.
    board.BreakCellWalls(0, 0);
    EXPECT_EQ(Shards().size(), 4u);
}

TEST_F(BoardShards, TheFrameDeletesFinishedShardsAndDrawsThemOnLayerThirtyOnly) {
    board.GetCell(0, 0)->ReleaseChain();
    board.GetCell(1, 0)->ReleaseChain();
    ASSERT_EQ(Shards().size(), 2u);
    board.Update(0.3);
    EXPECT_EQ(Shards().size(), 2u);
    kiln.quads.clear();
    board.ForTesting().assets.chain = nullptr;  // only the shards draw chain pieces
    board.Render();
    size_t pieces = 0;
    for (const GfxQuad& q : kiln.quads)
        if (q.tex && kiln.textures.at(q.tex).name.find("chain\\") != std::string::npos) ++pieces;
    EXPECT_EQ(pieces, 4u);
    for (int i = 0; i < 4; ++i) board.Update(0.1);
    EXPECT_TRUE(Shards().empty());
    board.GetCell(0, 0)->ReleaseChain();
    board.ClearLevel();
    EXPECT_TRUE(Shards().empty());
}

}  // namespace
