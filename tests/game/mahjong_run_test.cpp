// The real program on our sample content plays the first mahjong of the level list:
// a player who stands at its row presses "Play", closes the lessons that pop up by
// clicking, and clears the pyramid with mouse events alone (tile faces and the slot
// button), following the searching player's plan and making a move again when a
// lesson that opened took its clicks; then the completion dialog's OK
// closes the game, the menu counts it and moves the profile on. Every name loaded on
// the way must be in our content, and no error box may appear.
// A snapshot of the pyramid in mid-game is the picture in the README
// (docs/mahjong.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "game/hint.h"
#include "game/main_menu.h"
#include "game/minigames/mahjong.h"
#include "game/program_entry.h"
#include "tests/game/menu_run.h"
#include "tests/game/minigames/mahjong_player.h"

namespace {

using menutest::MenuRun;
namespace at = menutest::at;

// One frame of the player's loop. A pair clicked in a frame has slid away by its end.
constexpr uint32_t kFrameMs = 190;
constexpr int kMaxFrames = 4000;
// The snapshot is taken once this many moves are made, with a tile selected.
constexpr size_t kMovesBeforeShot = 3;

class MahjongRun : public MenuRun {
protected:
    // One frame of the player (PlayEachFrame), from the first frame the game exists
    // until it is gone (or a bound is reached). Every click it queues in a frame (at
    // most two) reaches the game in the coming frame.
    uint32_t Frame(bool handBusy) {
        ++frames;
        CMhj* game = g_mainMenu ? dynamic_cast<CMhj*>(g_mainMenu->MiniGame()) : nullptr;
        if (game && !sawGame) {
            sawGame = true;
            number = game->Number();
        }
        if (game && game->IsWon()) won = true;
        // A few frames at the menu after the game, so that the report's saves are done.
        if ((sawGame && !game && ++after > 5) || frames > kMaxFrames) return 0;
        if (game && wait_ > 0) {
            --wait_;
        } else if (game && !handBusy) {
            Act(*game);
        }
        return kFrameMs;
    }
    static constexpr int kEventsPerFrame = 6;

    void ClickAt(double x, double y) { HandClick(int(x), int(y)); }
    void ClickElement(CPicturesSet* set, int id) {
        const CPictureElement* e = set ? set->FindElement(id) : nullptr;
        if (e) ClickAt((e->tx1 + e->tx2) / 2.0 + set->OffsetX(), (e->ty1 + e->ty2) / 2.0 + set->OffsetY());
    }

    // What the player does this frame.
    void Act(CMhj& game) {
        if (game.IsIntroRunning() || game.MainDialog()->ShiftRunning()) return;
        // A lesson: read it, then click anywhere to close it.
        if (CHint* hint = game.Hint()) {
            if (hint->Set() && hint->Set()->Age() > CHint::kMinShownSeconds && hint->Set()->FadeValue() >= 1.0) {
                lessons.insert(hint->FileName());
                ClickAt(683, 740);
                wait_ = 2;
            }
            return;
        }
        // The clicks of the last move have reached the game by now. The plan goes on
        // once the game shows the move made: clicks that meet a lesson opening in
        // their frame (the leaves lesson, when the one pair left is two different
        // leaves) are the lesson's, and the move is made again once it is closed.
        if (sent && next < plan.size()) {
            sent = false;
            if (Made(game, plan[next])) ++next;
            else ++retries;
        }
        if (CPicturesSet* done = game.CompletionDialog()) {
            if (done->FadeValue() >= 1.0 && !closed) {
                ClickElement(done, CMiniGame::kCompleteCloseId);
                closed = true;
            }
            return;
        }
        if (game.IsOver() || game.IsClosing()) return;
        if (!planned) {
            // The player's first move parks the last free tile of the list in the
            // slot, to see what the slot does; the plan starts from there.
            CMhjTile* park = nullptr;
            for (const auto& t : game.Board().Tiles())
                if (t->IsPlayable()) park = t.get();
            if (park && !game.SlotTile()) {
                double x, y;
                if (game.Selection() != park) {
                    mhjtest::FaceCentre(*park, &x, &y);
                    ClickAt(x, y);
                } else {
                    ClickElement(game.MainDialog(), CMhj::kSlotId);
                    ++slotMoves;
                }
                wait_ = 1;
                return;
            }
            mhjtest::Planner planner(game.Board(), game.SlotTile());
            plan = planner.Plan();
            planned = true;
            if (plan.empty()) return;
        }
        if (next >= plan.size()) return;
        const mhjtest::Move& m = plan[next];
        CMhjTile& a = *game.Board().Tiles()[size_t(m.a)];
        CMhjTile* b = m.kind == mhjtest::Move::Pair ? game.Board().Tiles()[size_t(m.b)].get() : nullptr;
        // The tiles of the move are free once the last pair has gone.
        if (!a.IsPlayable() || a.removing || (b && (!b->IsPlayable() || b->removing))) return;
        double x, y;
        if (game.Selection() && game.Selection() != &a) {
            mhjtest::FaceCentre(*game.Selection(), &x, &y);
            ClickAt(x, y);
            wait_ = 1;
            return;
        }
        // A pair is two clicks in one frame; a tile for the slot, and the pair of the
        // snapshot, is selected first and seen selected.
        if (m.kind == mhjtest::Move::ToSlot || next == kMovesBeforeShot) {
            if (game.Selection() != &a) {
                mhjtest::FaceCentre(a, &x, &y);
                ClickAt(x, y);
                wait_ = 1;
                return;
            }
            if (next == kMovesBeforeShot && !shotTaken) {
                g_engine->System_Snapshot(shot.c_str());
                shotTaken = true;
            }
        } else if (game.Selection() != &a) {
            mhjtest::FaceCentre(a, &x, &y);
            ClickAt(x, y);
        }
        if (b) {
            mhjtest::FaceCentre(*b, &x, &y);
            ClickAt(x, y);
        } else {
            ClickElement(game.MainDialog(), CMhj::kSlotId);
            ++slotMoves;
        }
        // The clicks reach the game in the coming frame; the frame after shows what
        // they did.
        sent = true;
        wait_ = 1;
    }
    // The game shows the move made: the pair sliding away or gone, the tile in the slot.
    static bool Made(CMhj& game, const mhjtest::Move& m) {
        const auto gone = [&](int i) {
            const CMhjTile& t = *game.Board().Tiles()[size_t(i)];
            return t.removing || t.state == MhjTile_Removed;
        };
        if (m.kind == mhjtest::Move::ToSlot) return game.SlotTile() == game.Board().Tiles()[size_t(m.a)].get();
        return gone(m.a) && gone(m.b);
    }

    int frames = 0, after = 0, number = 0, slotMoves = 0, retries = 0;
    bool sawGame = false, won = false, closed = false, planned = false, shotTaken = false;
    bool sent = false;  // the clicks of plan[next] are on their way
    std::vector<mhjtest::Move> plan;
    size_t next = 0;
    std::set<std::string> lessons;
    std::string shot;

private:
    int wait_ = 0;
};

TEST_F(MahjongRun, APlayerAtTheFirstMahjongClearsItByMouseAndTheMenuCountsIt) {
    const int row = menutest::RowOfLevel("Mahjong", 1);
    ASSERT_GT(row, 0) << "the built level list has mahjong 1";
    testsupport::ScratchFolder scratch;
    shot = (scratch / "mahjong.bmp").string();
    testsupport::ContentRecorder recorder;
    EXPECT_EQ(PlayFromRow(row, [this](bool handBusy) { return Frame(handBusy); }, kEventsPerFrame), 0);

    EXPECT_TRUE(sawGame) << "\"Play\" starts the mahjong of the row";
    EXPECT_EQ(number, 1);
    EXPECT_FALSE(plan.empty()) << "the player found no way to clear the pyramid";
    EXPECT_EQ(next, plan.size()) << "moves made (" << retries << " made again)";
    EXPECT_GE(slotMoves, 1) << "the slot button was used";
    EXPECT_TRUE(won) << "not cleared after " << frames << " frames";
    EXPECT_TRUE(closed) << "the completion dialog's OK";
    EXPECT_TRUE(lessons.count(CMhj::kFindPairsHint)) << "the first mahjong's opening lesson";
    const std::string profiles = ReadUserFile("Profiles.dat");
    EXPECT_NE(profiles.find("MahjongCompleted=\"1\""), std::string::npos) << profiles;
    EXPECT_NE(profiles.find(" level=\"" + std::to_string(row + 1) + "\""), std::string::npos) << profiles;
    testsupport::ExpectNoContentMisses(recorder);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();

    // The snapshot holds the pyramid: a 1366x768 picture whose middle shows the tiles'
    // cream faces and many colours of their symbols.
    ASSERT_TRUE(shotTaken);
    const std::string bmp = testsupport::ReadFileBytes(shot);
    constexpr size_t kRowBytes = (1366 * 3 + 3) / 4 * 4;
    ASSERT_GE(bmp.size(), 54 + kRowBytes * 768);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    std::set<uint32_t> colours;
    int samples = 0, cream = 0;
    for (int y = 200; y < 480; y += 3)
        for (int x = 300; x < 1060; x += 3) {
            const size_t at = 54 + size_t(767 - y) * kRowBytes + size_t(x) * 3;
            const int b = uint8_t(bmp[at]), g = uint8_t(bmp[at + 1]), r = uint8_t(bmp[at + 2]);
            colours.insert(uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16);
            ++samples;
            // A face, cream in the light or shaded deeper down: light, warm, grey-ish.
            if (r > 130 && g > 125 && b > 110 && std::abs(r - g) < 25 && r - b >= 5 && r - b <= 60) ++cream;
        }
    EXPECT_GE(colours.size(), 200u) << "the pyramid's middle is nearly one colour";
    EXPECT_GE(cream * 5, samples) << "only " << cream << " of " << samples << " points show a tile's face";
    // QM7_MAHJONG_SHOT names where to keep the snapshot (for the README's picture).
    if (const char* out = std::getenv("QM7_MAHJONG_SHOT"))
        std::filesystem::copy_file(shot, out, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
