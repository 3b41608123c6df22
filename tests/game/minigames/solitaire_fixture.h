// Fixtures of the solitaire tests: tables built by hand from card codes, levels of
// the layout file written as records, and the mini-game environment
// (mini_game_env.h) with the solitaire's pictures, dialogs and sounds.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_archive.h"
#include "framework/crt_random.h"
#include "game/minigames/solitaire.h"
#include "game/screen_reports.h"
#include "tests/game/minigames/mini_game_env.h"
#include "tests/support/content_check.h"
#include "tests/support/random_kiln.h"

namespace soltest {

using testsupport::RandomKiln;

inline CSolitaireValue Value(const char* code) {
    CSolitaireValue v;
    if (std::string(code) == "JOKER") return {0, kSolitaireJokerRank};
    EXPECT_TRUE(CSolitaire::ParseCardCode(code, &v.suit, &v.rank)) << code;
    return v;
}

// A table card: its code, top-left, angle in degrees and the indices of the cards
// lying on it.
struct TableCardAt {
    const char* code;
    int x = 0, y = 0;
    std::vector<int> under = {};  // indices of cards that lie on this one
    double degrees = 0;
    bool hidden = false;
};

// A table in play: the cards (num = index + 1), the open card on the waste and the
// stock, listed in the order it is drawn.
inline CSolitaireTable MakeTable(const std::vector<TableCardAt>& cards, const char* open,
                                 const std::vector<const char*>& stock) {
    CSolitaireTable t;
    for (size_t i = 0; i < cards.size(); ++i) {
        CSolitaireTableCard c;
        const CSolitaireValue v = Value(cards[i].code);
        c.suit = v.suit;
        c.rank = v.rank;
        c.state = SolitaireCard_Table;
        c.num = int(i) + 1;
        c.x = cards[i].x;
        c.y = cards[i].y;
        c.angle = cards[i].degrees * 3.14159265358979 / 180;
        c.hidden = cards[i].hidden;
        for (int j : cards[i].under) c.blockers.push_back(j + 1);
        t.cards.push_back(c);
    }
    for (auto it = stock.rbegin(); it != stock.rend(); ++it) t.pack.push_back(Value(*it));
    const int h = (3 * int(t.pack.size()) + 204) / 2;
    t.wasteX = 778 - h;
    t.stockX = 878 - h;
    CSolitaireTableCard o;
    const CSolitaireValue v = Value(open);
    o.suit = v.suit;
    o.rank = v.rank;
    o.state = SolitaireCard_Waste;
    o.x = t.wasteX;
    o.y = CSolitaireTable::kRowY;
    t.cards.push_back(o);
    t.open = int(t.cards.size()) - 1;
    t.waste.push_back(t.open);
    t.easy = true;
    return t;
}

inline std::string Code(const CSolitaireValue& c) {
    if (c.rank == kSolitaireJokerRank) return "JOKER";
    static const char* const kSuits = "CDHS";
    static const char* const kRanks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    if (c.suit < 0 || c.suit > 3 || c.rank < 0 || c.rank > 12) return "?";
    return std::string(1, kSuits[c.suit]) + kRanks[c.rank];
}
inline std::string Code(const CSolitaireTableCard& c) { return Code(CSolitaireValue{c.suit, c.rank}); }

// A layout card of a level.
inline CSolitaireCard LayoutCard(int num, int x, int y, std::vector<int> blockers = {}, const char* val = nullptr) {
    CSolitaireCard c;
    c.num = num;
    c.x = x;
    c.y = y;
    c.blockers = std::move(blockers);
    if (val) {
        c.fixedValue = CSolitaire::ParseCardCode(val, &c.fixedSuit, &c.fixedRank);
        c.code = val;
    }
    return c;
}

// Moves every running move on in frames of dt until none is left (bounded).
inline int SettleMoves(CSolitaireTable& t, double dt = 1.0 / 60) {
    int frames = 0;
    while (t.AnyMoving() && frames < 1000) {
        t.Advance(dt);
        ++frames;
    }
    return frames;
}

// The game with its owner on a fake engine, for the life of a test. The layout file,
// dialogs and pictures are in the fake engine's memory; set the layout before
// starting.
class GameEnv : public minigametest::MiniGameEnv<CSolitaire, screen_report::kSolitaireOver> {
public:
    // The main dialog: skip, undo, aside and help buttons and the aside indicator, at
    // the places of our sample dialog.
    static constexpr const char* kMainDialog =
        "<ElementsList fadein=\"0.2\" fadeout=\"0.2\">"
        "<Button id=\"3\" fname=\"btn.png\" x=\"1180\" y=\"20\"/>"
        "<Button id=\"6\" fname=\"btn.png\" x=\"1260\" y=\"20\"/>"
        "<Button id=\"5\" fname=\"btn.png\" x=\"250\" y=\"600\"/>"
        "<Button id=\"4\" fname=\"btn.png\" x=\"1160\" y=\"705\"/>"
        "<Texture id=\"13\" fname=\"btn.png\" x=\"250\" y=\"560\"/>"
        "</ElementsList>";
    static constexpr const char* kYesNoDialog =
        "<ElementsList fadein=\"0.2\" fadeout=\"0.2\">"
        "<Button id=\"1\" fname=\"btn.png\" x=\"500\" y=\"400\"/>"
        "<Button id=\"2\" fname=\"btn.png\" x=\"700\" y=\"400\"/>"
        "</ElementsList>";
    static constexpr int kButtonW = 60, kButtonH = 40;

    GameEnv() {
        CrtSrand(1);
        kiln.AddPicture("btn.png", kButtonW, kButtonH);
        for (const char* name : {"graph\\Cards\\cards_back.png", "graph\\Cards\\cards_shadow.png",
                                 "graph\\Cards\\cards_face.png", "graph\\Cards\\cards_face_blocked.png",
                                 "graph\\Cards\\cards_glow.png", "graph\\Cards\\card_JOKER.png"})
            kiln.AddPicture(name, 100, 150);
        for (int suit = 0; suit < 4; ++suit)
            for (int rank = 0; rank < 13; ++rank) kiln.AddPicture(CSolitaire::CardPictureName(suit, rank), 100, 150);
        kiln.AddFile(CSolitaire::kMainFile, kMainDialog);
        // The oops lesson's bubble closes only through the undo area.
        kiln.AddFile("Hints\\solit_oops.xml",
                     "<ElementsList><Touch id=\"1000\" x=\"1140\" y=\"702\" width=\"170\" height=\"60\"/>"
                     "</ElementsList>");
        for (const char* f : {CSolitaire::kCompleteDialogFile, CSolitaire::kNoMoreCardsFile, CSolitaire::kSkipDialogFile})
            kiln.AddFile(f, kYesNoDialog);
    }

    // Every sound the game and its bubbles play, heard (see MiniGameEnv::WithSound).
    void WithSound() {
        std::vector<std::string> names(std::begin(CSolitaire::kSoundFiles), std::end(CSolitaire::kSoundFiles));
        names.push_back("hint_appears.ogg");
        names.push_back("mouse_click.ogg");
        MiniGameEnv::WithSound(names);
    }

    void SetLayout(const std::string& xml) { kiln.AddFile(CSolitaire::kLayoutFile, xml); }
    // Copies files of the built sample content (data.bin beside the built program)
    // into the fake engine; false for a name the content lacks.
    bool UseBuiltFile(const std::string& name) {
        CDataArchive archive;
        if (!archive.OpenFile(testsupport::BuiltProgramFolder() + "data.bin")) return false;
        uint32_t size = 0;
        void* bytes = archive.Read(name.c_str(), &size);
        if (!bytes) return false;
        kiln.AddFile(name, std::string(static_cast<const char*>(bytes), size));
        std::free(bytes);
        return true;
    }
    // Starts level `level` of the layout, then plays the hand-built table instead of
    // its deal, once the main dialog has come in.
    CSolitaire& StartOn(const CSolitaireTable& table, int level = 2) {
        Start(level);
        game->LayTableForTesting(table);
        Frames(1.2);
        return *game;
    }

    // Clicks the middle of a table card (in its own, turned axes).
    void ClickCard(int card) {
        const CSolitaireTableCard& c = game->Table().cards[size_t(card)];
        const double cs = std::cos(c.angle), sn = std::sin(c.angle);
        Click(c.x + cs * 50 - sn * 75, c.y + sn * 50 + cs * 75);
    }
    void ClickStock() {
        const CSolitaireTable& t = game->Table();
        const int w = t.WaitingCard();
        if (w >= 0) Click(t.cards[size_t(w)].x + 50, t.cards[size_t(w)].y + 75);
        else Click(t.StockTopX() + 50, CSolitaireTable::kRowY + 75);
    }
    // Lets every move end and the 0.3 s lock pass.
    void Settle() {
        for (int i = 0; i < 600 && game && (game->Table().AnyMoving() || game->Lock() > 0); ++i) Frame();
    }
};

}  // namespace soltest
