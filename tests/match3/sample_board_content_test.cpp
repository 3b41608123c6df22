// The match-3 board on the built sample content: every picture, effect description,
// scene and sound the board looks up when a level starts is there, and the board's
// dialogs load with the elements, pictures, fonts and values the board addresses.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/kiln.h"
#include "framework/effects/particle_system.h"
#include "framework/bitmap_font.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "game/profile_manager.h"
#include "match3/m3.h"
#include "platform/system.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/match3/m3_content_env.h"
#include "tests/support/content_check.h"

namespace {

class SampleBoardContent : public m3play::ContentBoardTest {
protected:
    void SetUp() override {
        ContentBoardTest::SetUp();
        if (HasFatalFailure()) return;
        StartProfiles();
    }
    static void ExpectNoErrorBoxes() {
        for (const auto& box : platform::testing::MessageBoxes()) ADD_FAILURE() << box.caption << ": " << box.text;
    }
};

TEST_F(SampleBoardContent, EveryAssetTheBoardLoadsIsThere) {
    testsupport::ContentRecorder recorder;
    CM3 board;
    board.Init(nullptr);
    board.InitLevel(1);
    ASSERT_TRUE(board.Level().loaded);

    const CM3Assets& assets = board.Assets();
    ASSERT_FALSE(assets.PictureNames().empty());
    for (const std::string& name : assets.PictureNames()) EXPECT_NE(assets.Picture(name), nullptr) << name;
    ASSERT_FALSE(assets.EffectNames().empty());
    for (const std::string& name : assets.EffectNames()) {
        const bool beam = name.size() > 4 && name.compare(name.size() - 4, 4, ".psb") == 0;
        EXPECT_TRUE(beam ? assets.Beam(name) != nullptr : assets.Particles(name) != nullptr) << name;
    }
    // Scenes are looked up by name as well; each one the board asked for must parse.
    int scenes = 0;
    for (const auto& load : recorder.Loads())
        if (load.name.size() > 4 && load.name.compare(load.name.size() - 4, 4, ".scn") == 0) {
            ++scenes;
            EXPECT_NE(assets.Scene(load.name), nullptr) << load.name;
        }
    EXPECT_GT(scenes, 0);
    EXPECT_NE(assets.lightning.texture, nullptr) << "particles\\red.lfx and its texture";
    EXPECT_NE(assets.textFont, nullptr);
    EXPECT_NE(assets.usernameFont, nullptr);
    EXPECT_NE(assets.goalField, nullptr);
    // No sound system runs here: the sound files are asked for by name, as it would.
    ASSERT_EQ(assets.SoundNames().size(), size_t(kM3SoundCount));
    for (const std::string& name : assets.SoundNames()) {
        uint32_t size = 0;
        void* data = engine->Resource_Load(("sound\\" + name + ".ogg").c_str(), &size);
        EXPECT_NE(data, nullptr) << name;
        EXPECT_GT(size, 0u) << name;
        engine->Resource_Free(data);
    }
    testsupport::ExpectNoContentMisses(recorder);
    ExpectNoErrorBoxes();
}

// Each dialog of the board, loaded as the board loads it: the elements it writes
// into, shows, hides or crops are there, every button has its picture, every text
// its font, and the level-complete dialog its two transfer timings.
// The effects the board fires once come to an end: a hit's explosion (the cell counts
// as exploding, and the board as busy, until they have stopped), a coin's dust blown
// off, a drop's pour into its mould, a held coin let go.
TEST_F(SampleBoardContent, TheEffectsFiredOnceComeToAnEnd) {
    CM3 board;
    board.Init(nullptr);
    board.InitLevel(1);
    ASSERT_TRUE(board.Level().loaded);
    for (const char* name :
         {"particles\\bonus_explosion1-1.psi", "particles\\bonus_explosion1-2.psi", "particles\\bonus_explosion2-1.psi",
          "particles\\bonus_explosion2-2.psi", "particles\\bomb_mech_explosion.psi", "particles\\bomb_mech_explosion2.psi",
          "particles\\coin_from_dusty.psi", "particles\\coin_from_shape1.psi", "particles\\coin_from_shape2.psi",
          "particles\\from_zhuk.psi"}) {
        SCOPED_TRACE(name);
        const CParticleSystemInfo* info = board.Assets().Particles(name);
        ASSERT_NE(info, nullptr);
        CParticleSystem effect;
        effect.Init(info);
        effect.FireAt(100, 100);
        for (int frame = 0; frame < 60 * 10 && !effect.IsStopped(); ++frame) effect.Update(1.0f / 60);
        EXPECT_TRUE(effect.IsStopped()) << "still running after ten seconds";
    }
}

TEST_F(SampleBoardContent, TheBoardsDialogsHaveTheirElements) {
    struct Needs {
        const char* file;
        std::set<int> texts, buttons, pictures;
    } needs[] = {
        {"dialogs\\m3_game.xml", {8, 15}, {1, 2, 4, 87}, {16, 17, 88}},
        {"dialogs\\m3_game_limits.xml", {8, 14, 15}, {1, 2, 4, 87}, {10, 11, 12, 13, 16, 17, 88}},
        {"dialogs\\m3_game_nolim_nocolor.xml", {8, 15}, {1, 2, 4, 87}, {16, 17, 88}},
        {"dialogs\\m3_menu.xml", {}, {1, 2, 3, 4, 6}, {}},
        {"dialogs\\level_complete.xml", {12, 13, 34, 35, 131, 132}, {1, 2}, {38}},
        {"dialogs\\level_failed.xml", {10, 11}, {1, 2}, {}},
        {"dialogs\\confirm_replay.xml", {}, {1, 2}, {}},
        {"dialogs\\skip_m3.xml", {}, {1, 2}, {}},
        {"Hints\\through_the_wall.xml", {4}, {}, {3}},
        {"Hints\\permanent_bomb.xml", {4}, {}, {3}},
        {"Hints\\xml17.xml", {4}, {}, {3}},
        {"Hints\\positioning.xml", {11}, {}, {1, 2, 3, 4, 5, 6}},
    };
    testsupport::ContentRecorder recorder;
    for (const Needs& n : needs) {
        SCOPED_TRACE(n.file);
        CPicturesSet set(nullptr, 0);
        ASSERT_TRUE(set.Load(n.file));
        for (int id : n.texts) {
            const CPictureElement* e = set.FindElement(id);
            ASSERT_NE(e, nullptr) << "text " << id;
            EXPECT_EQ(e->kind, PictureElement_Text) << id;
            EXPECT_NE(set.GetElementObject<CBitmapFont>(id), nullptr) << "the font of text " << id;
        }
        for (int id : n.buttons) {
            const CPictureElement* e = set.FindElement(id);
            ASSERT_NE(e, nullptr) << "button " << id;
            EXPECT_EQ(e->kind, PictureElement_Button) << id;
            EXPECT_NE(e->Picture(), nullptr) << id;
        }
        for (int id : n.pictures) {
            const CPictureElement* e = set.FindElement(id);
            ASSERT_NE(e, nullptr) << "picture " << id;
            EXPECT_NE(e->Picture(), nullptr) << id;
        }
    }

    // The positioning bubble's holes are cut at canvas points: its darkening is a
    // picture of the whole canvas, drawn from the corner.
    CPicturesSet positioning(nullptr, 0);
    ASSERT_TRUE(positioning.Load("Hints\\positioning.xml"));
    const CPictureElement* dark = positioning.FindElement(1);
    ASSERT_TRUE(dark && dark->Picture());
    double w = 0, h = 0;
    dark->Picture()->GetSize(&w, &h);
    EXPECT_EQ(w, 1366);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(dark->x, 0);
    EXPECT_EQ(dark->y, 0);

    // The templates the board formats, each with the conversions it passes.
    CPicturesSet complete(nullptr, 0);
    ASSERT_TRUE(complete.Load("dialogs\\level_complete.xml"));
    EXPECT_GT(complete.GetCustomValue("transfer_down_delay"), 0.0);
    EXPECT_GT(complete.GetCustomValue("pause_after_transfer_down"), 0.0) << "the transfer finishes after this pause";
    const struct {
        int id;
        const char* conversions;
    } templates[] = {{34, "d"}, {35, "d"}, {131, "dddd"}, {132, "dd"}};
    for (const auto& t : templates) {
        const std::string text = complete.GetElementText(t.id) ? complete.GetElementText(t.id) : "";
        std::string found;
        for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
            size_t k = at + 1;
            while (k < text.size() && (std::isdigit(uint8_t(text[k])))) ++k;
            if (k < text.size()) found += text[k];
        }
        EXPECT_EQ(found, t.conversions) << "template " << t.id << ": \"" << text << "\"";
    }
    EXPECT_EQ(complete.GetElementAlpha(131), 0.0) << "templates stay hidden";
    EXPECT_EQ(complete.GetElementAlpha(132), 0.0);
    CPicturesSet failed(nullptr, 0);
    ASSERT_TRUE(failed.Load("dialogs\\level_failed.xml"));
    EXPECT_EQ(failed.GetElementAlpha(10), 0.0) << "the board shows the text of its mode";
    EXPECT_EQ(failed.GetElementAlpha(11), 0.0);

    testsupport::ExpectNoContentMisses(recorder);
    ExpectNoErrorBoxes();
}

struct Box {
    double x0, y0, x1, y1;
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Contains(const Box& o) const { return x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1; }
};

// Where an element draws, as far as its picture or text box tells; false for kinds
// without a place of their own.
bool PlaceOf(const CPictureElement& e, Box* box) {
    if (const CPictureElement::Text* t = e.As<CPictureElement::Text>()) {
        if (!t->font || !t->text) return false;
        const double w = t->font->GetTextWidth(t->text, e.scale), h = t->font->GetLineHeight(e.scale);
        const bool boxed = t->x2 > kPictureCoordGiven;
        *box = boxed ? Box{e.x, e.y, t->x2, t->y2 > kPictureCoordGiven ? t->y2 : e.y + h}
                     : Box{e.x, e.y, e.x + w, e.y + h};
        return true;
    }
    const CTextureRegion* picture = e.Picture();
    if (!picture) return false;
    double w = 0, h = 0;
    picture->GetSize(&w, &h);
    *box = {e.x, e.y, e.x + w * e.scale, e.y + h * e.scale};
    return true;
}

// Calls fn with each sample level's board as loaded in plain mode and in timed mode
// (a limit mode loads the other HUD file).
template <class Fn>
void ForEachLoadedHud(Fn fn) {
    ASSERT_NE(g_profileManager->Active(), nullptr);
    for (int timed = 0; timed <= 1; ++timed)
        for (int ordinal = 1; ordinal <= 8; ++ordinal) {
            SCOPED_TRACE(testing::Message() << (timed ? "timed" : "plain") << ", level " << ordinal);
            g_profileManager->Active()->TimedMode = timed;
            CM3 board;
            board.Init(nullptr);
            board.InitLevel(ordinal);
            if (board.Level().loaded && board.Screen().hud) fn(board);
        }
}

// The HUD keeps the top middle free for the goal indicators the board lays out
// there, for one goal and for two, in plain mode and in a limit mode (where they
// move left): no HUD element but the plate behind them overlaps one.
TEST_F(SampleBoardContent, TheHudLeavesTheGoalIndicatorsTheirRoom) {
    std::set<int> goalCounts;
    ForEachLoadedHud([&](CM3& board) {
        goalCounts.insert(board.Level().goalCount);
        std::vector<Box> goals;
        std::vector<const CPictureElement*> others;
        for (const CPictureElement& e : board.Screen().hud->Elements()) {
            Box b;
            if (!PlaceOf(e, &b)) continue;
            if ((e.id >= 200 && e.id <= 203) || (e.id >= 300 && e.id <= 303))
                goals.push_back(b);
            else
                others.push_back(&e);
        }
        ASSERT_EQ(goals.size(), size_t(4 * board.Level().goalCount));
        for (const CPictureElement* e : others) {
            Box b;
            PlaceOf(*e, &b);
            for (const Box& g : goals)
                if (!b.Contains(g))
                    EXPECT_FALSE(b.Overlaps(g)) << "element " << e->id << " at " << b.x0 << "," << b.y0 << "-" << b.x1
                                                << "," << b.y1 << " covers a goal indicator at " << g.x0 << ","
                                                << g.y0 << "-" << g.x1 << "," << g.y1;
        }
    });
    EXPECT_TRUE(goalCounts.count(1) && goalCounts.count(2)) << "the sample levels have one goal and two";
}

// When the HUD shifts out (a dialog opens, the board is hidden, the level ends) every
// element it shows leaves the screen at the top, within the set's slide time.
TEST_F(SampleBoardContent, TheHudShiftsOutOfSight) {
    ForEachLoadedHud([&](CM3& board) {
        for (const CPictureElement& e : board.Screen().hud->Elements()) {
            Box b;
            if (!PlaceOf(e, &b)) continue;
            EXPECT_LE(b.y1 + e.shiftY, 0.0) << "element " << e.id << " stays in sight, bottom at " << b.y1;
            EXPECT_LE(e.shiftTime2, 1.0) << "element " << e.id;
        }
    });
}

// Every text of the board's dialogs reads at 18 pixels or more, and a line given a
// box of its own fits across it.
TEST_F(SampleBoardContent, TheDialogTextsAreLargeEnoughAndFitTheirBoxes) {
    for (const char* file :
         {"dialogs\\m3_game.xml", "dialogs\\m3_game_limits.xml", "dialogs\\m3_game_nolim_nocolor.xml",
          "dialogs\\m3_menu.xml", "dialogs\\level_complete.xml", "dialogs\\level_failed.xml",
          "dialogs\\confirm_replay.xml", "dialogs\\skip_m3.xml", "Hints\\through_the_wall.xml",
          "Hints\\permanent_bomb.xml", "Hints\\xml17.xml", "Hints\\positioning.xml"}) {
        SCOPED_TRACE(file);
        CPicturesSet set(nullptr, 0);
        ASSERT_TRUE(set.Load(file));
        for (const CPictureElement& e : set.Elements()) {
            const CPictureElement::Text* t = e.As<CPictureElement::Text>();
            if (!t || !t->font || !t->text) continue;
            EXPECT_GE(t->font->GetLineHeight(e.scale), 18.0) << "text " << e.id;
            if (t->wrap || t->x2 <= kPictureCoordGiven) continue;
            EXPECT_LE(t->font->GetTextWidth(t->text, e.scale), t->x2 - e.x)
                << "text " << e.id << ": \"" << t->text << "\"";
        }
    }
}

}  // namespace
