// The real program on our sample content plays a seeded solitaire of the level list:
// a player who has seen the intro stands at the solitaire's row, presses "Play", and
// a searching player (trying moves on copies of the live table) wins it with mouse
// events at the turned cards, the aside button and the stock; the completion
// dialog's button ends it, the profile counts the solitaire and moves on to the next
// row. Every name loaded on the way must be in our content, and no error box may
// appear. A snapshot in mid-game is the picture in the README (docs/solitaire.png).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "game/main_menu.h"
#include "game/minigames/solitaire.h"
#include "game/program_entry.h"
#include "tests/game/menu_run.h"
#include "tests/game/minigames/solitaire_player.h"

namespace {

using menutest::MenuRun;

constexpr uint32_t kFrameMs = 120;
constexpr int kMaxFrames = 6000;
constexpr int kMaxMoves = 150;
constexpr int kMovesBeforeShot = 6;
// The seeded solitaire the run plays.
constexpr int kSolitaire = 4;

class SolitaireRun : public MenuRun {
protected:
    // One frame of the player, from the first frame the solitaire exists until it is
    // gone (or a bound is reached): the player moves once the table is at rest and the
    // hand is free.
    uint32_t Frame(bool handBusy) {
        ++frames;
        CSolitaire* game = g_solitaire;
        if (game) {
            sawGame = true;
            level = game->LevelNumber();
        }
        if ((sawGame && !game) || frames > kMaxFrames || moves > kMaxMoves) return 0;
        if (handBusy) {
            quiet_ = 0;
        } else if (game && game->IsWon()) {
            won = true;
            CPicturesSet* dialog = game->CompletionDialog();
            const CPictureElement* close = dialog ? dialog->FindElement(CMiniGame::kCompleteCloseId) : nullptr;
            if (!closed && close && dialog->FadeValue() >= 1.0) {
                HandClick((close->tx1 + close->tx2) / 2, (close->ty1 + close->ty2) / 2);
                closed = true;
            }
        } else if (game && !game->IsOver()) {
            const CSolitaireTable& t = game->Table();
            CPicturesSet* main = game->MainDialog();
            const bool ready = !t.AnyMoving() && game->Lock() <= 0 && !game->Bubble() && main &&
                               main->FadeValue() >= 1.0 && !main->ShiftRunning();
            quiet_ = ready ? quiet_ + 1 : 0;
            if (quiet_ >= 2) {
                if (moves == kMovesBeforeShot && !shotTaken) {
                    g_engine->System_Snapshot(shot.c_str());
                    shotTaken = true;
                }
                quiet_ = 0;
                QueueMove(*game);
            }
        }
        return kFrameMs;
    }

    // The middle of a card, in its own turned axes.
    void ClickCard(const CSolitaireTableCard& c) {
        const double cs = std::cos(c.angle), sn = std::sin(c.angle);
        HandClick(int(std::lround(c.x + cs * 50 - sn * 75)), int(std::lround(c.y + sn * 50 + cs * 75)));
    }
    void QueueMove(CSolitaire& game) {
        const CSolitaireTable& t = game.Table();
        const soltest::Choice c = player_.Choose(t);
        switch (c.kind) {
        case soltest::Choice::Take:
            ClickCard(t.cards[size_t(c.card)]);
            if (t.cards[size_t(c.card)].angle != 0) ++turnedCardsClicked;
            break;
        case soltest::Choice::Aside: {
            const CPictureElement* button = game.MainDialog()->FindElement(CSolitaire::kAsideButtonId);
            if (!button) return;
            HandClick((button->tx1 + button->tx2) / 2, (button->ty1 + button->ty2) / 2);
            ClickCard(t.cards[size_t(c.card)]);
            ++asides;
            break;
        }
        case soltest::Choice::Draw: {
            const int w = t.WaitingCard();
            if (w >= 0) ClickCard(t.cards[size_t(w)]);
            else HandClick(t.StockTopX() + 50, CSolitaireTable::kRowY + 75);
            ++draws;
            break;
        }
        case soltest::Choice::None: return;
        }
        ++moves;
    }

    int frames = 0, moves = 0, level = 0, draws = 0, asides = 0, turnedCardsClicked = 0;
    bool sawGame = false, won = false, closed = false, shotTaken = false;
    std::string shot;

private:
    soltest::SolitairePlayer player_;
    int quiet_ = 0;
};

TEST_F(SolitaireRun, PlayStartsTheSeededSolitaireOfTheRowAndASearchingPlayerWinsItByMouse) {
    const int row = menutest::RowOfLevel("Solitaire", kSolitaire);
    ASSERT_GT(row, 0) << "the built level list has solitaire " << kSolitaire;
    testsupport::ScratchFolder scratch;
    shot = (scratch / "solitaire.bmp").string();
    testsupport::ContentRecorder recorder;
    // Each click is sent in one frame, to keep the frames of the run few.
    EXPECT_EQ(PlayFromRow(row, [this](bool handBusy) { return Frame(handBusy); }, 3), 0);

    EXPECT_TRUE(sawGame) << "\"Play\" starts the solitaire of the row";
    EXPECT_EQ(level, kSolitaire);
    EXPECT_TRUE(won) << "not won after " << moves << " moves and " << frames << " frames";
    EXPECT_TRUE(closed) << "the completion dialog was closed";
    EXPECT_GT(draws, 0) << "the stock was used";
    EXPECT_GT(turnedCardsClicked, 0) << "turned cards were hit";
    EXPECT_GT(asides, 0) << "a card was put aside by the button";
    EXPECT_GT(moves, 20);
    const std::string profiles = ReadUserFile("Profiles.dat");
    EXPECT_NE(profiles.find(" SolitaireCompleted=\"1\""), std::string::npos) << profiles;
    EXPECT_NE(profiles.find(" level=\"" + std::to_string(row + 1) + "\""), std::string::npos) << profiles;
    testsupport::ExpectNoContentMisses(recorder);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();

    // The snapshot holds the table in play: a 1366x768 picture (24 bits, rows padded to
    // four bytes) with the cards' cream faces and red and dark inks on the table, and
    // the card row below it.
    ASSERT_TRUE(shotTaken);
    const std::string bmp = testsupport::ReadFileBytes(shot);
    constexpr size_t kRowBytes = (1366 * 3 + 3) / 4 * 4;
    ASSERT_GE(bmp.size(), 54 + kRowBytes * 768);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    int samples = 0, cream = 0, red = 0;
    for (int y = 20; y < 680; y += 3)
        for (int x = 200; x < 1166; x += 3) {
            const size_t p = 54 + size_t(767 - y) * kRowBytes + size_t(x) * 3;
            const uint8_t b = uint8_t(bmp[p]), g = uint8_t(bmp[p + 1]), r = uint8_t(bmp[p + 2]);
            ++samples;
            if (r > 230 && g > 225 && b > 200) ++cream;
            if (r > 150 && g < 80 && b < 90) ++red;
        }
    EXPECT_GE(cream * 10, samples) << "card faces cover a tenth of the play area: " << cream << " of " << samples;
    EXPECT_GT(red, 50) << "red inks read on the faces";
    // QM7_SOLITAIRE_SHOT names where to keep the snapshot (for the README's picture).
    if (const char* out = std::getenv("QM7_SOLITAIRE_SHOT"))
        std::filesystem::copy_file(shot, out, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
