// Fixture of the hidden-object and find-the-difference tests: the mini-game
// environment (mini_game_env.h) whose textures hold alpha masks the tests draw, with
// the games' dialogs, effects and sounds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/hint.h"
#include "game/minigames/ftd.h"
#include "game/minigames/hog.h"
#include "game/screen_reports.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/framework/pictures/pictures_fixture.h"
#include "tests/game/minigames/mini_game_env.h"

namespace picturetest {

using testsupport::RandomKiln;

// A mask of w x h (its surface the next powers of two): transparent, with opaque
// rectangles {x, y, w, h}.
struct Mask {
    int w = 32, h = 32;
    std::vector<std::array<int, 4>> opaque;
};

// A 32 x 32 picture opaque only at its 3 x 3 middle (14..16).
inline Mask Dot() { return {32, 32, {{14, 14, 3, 3}}}; }
// A 40 x 40 picture opaque everywhere.
inline Mask Solid(int w = 40, int h = 40) { return {w, h, {{0, 0, w, h}}}; }

// The picture game with its owner on a fake engine (mini_game_env.h): our sample
// dialog's elements, the shared dialogs, fonts, short-lived effects and every sound.
template <typename Game, int kReport>
class GameEnv : public minigametest::MiniGameEnv<Game, kReport> {
public:
    using Base = minigametest::MiniGameEnv<Game, kReport>;
    using Base::kiln;
    using Base::game;
    using Base::heard;
    using Base::Frame;
    static constexpr int kButtonW = 60, kButtonH = 40;
    // Skip and hint buttons, the charge bar and its sparks, the coin and counter
    // texts and the back picture elements, at our sample dialog's places.
    static constexpr const char* kMainDialog =
        "<ElementsList fadein=\"0.2\" fadeout=\"0.2\">"
        "<Texture id=\"100\" fname=\"back_slot.png\" x=\"0\" y=\"0\"/>"
        "<Texture id=\"101\" fname=\"back_slot.png\" x=\"683\" y=\"0\"/>"
        "<Button id=\"3\" fname=\"btn.png\" x=\"1200\" y=\"724\"/>"
        "<Button id=\"4\" fname=\"btn.png\" x=\"1060\" y=\"724\"/>"
        "<Texture id=\"5\" fname=\"btn.png\" x=\"1147\" y=\"700\"/>"
        "<Ps id=\"8\" fname=\"particles\\spark.psi\" x=\"1147\" y=\"724\"/>"
        "<Text id=\"38\" font=\"main\" x=\"10\" y=\"10\" txt=\"x\"/>"
        "<Text id=\"39\" font=\"main\" x=\"10\" y=\"40\" txt=\"x\"/>"
        "</ElementsList>";
    static constexpr const char* kYesNoDialog =
        "<ElementsList fadein=\"0.2\" fadeout=\"0.2\">"
        "<Button id=\"1\" fname=\"btn.png\" x=\"500\" y=\"400\"/>"
        "<Button id=\"2\" fname=\"btn.png\" x=\"700\" y=\"400\"/>"
        "</ElementsList>";
    static constexpr const char* kBubble = "<ElementsList fadein=\"0.2\" fadeout=\"0.2\"/>";

    GameEnv() {
        kiln.AddPicture("btn.png", kButtonW, kButtonH);
        kiln.AddPicture("back_slot.png", 16, 16);
        kiln.AddFile(Game::kMainFile, kMainDialog);
        for (const char* f : {CMiniGame::kCompleteDialogFile, CMiniGame::kSkipDialogFile}) kiln.AddFile(f, kYesNoDialog);
        kiln.AddPicture("fonts\\main.png", 512, 32);
        kiln.AddFile("fonts\\main.fnt", picturestest::GlyphTable(10, 20));
        kiln.AddFile("fonts\\fonts.xml", "<font name=\"main\" tex=\"main.png\" fnt=\"main.fnt\"/>");
        g_resourceManager->LoadFonts();
        // The effects: short-lived, so that the hint's trail finishes.
        kiln.AddPicture("particles\\dot.png", 16, 16);
        Attributes ps = PsiAttributes();
        ps["ParticleLifeMin"] = ps["ParticleLifeMax"] = "0.1";
        ps["OriginYAmplitude"] = "3";
        for (const char* f : {CPictureGame::kTrailParticlesFile, "particles\\spark.psi"}) kiln.AddFile(f, EffectXml("ps", ps));
        Attributes psb = PsbAttributes();
        psb["Lifetime"] = "0.2";
        for (const char* f : {CPictureGame::kOpenBeamFile, CPictureGame::kHintFinishFile}) kiln.AddFile(f, EffectXml("ps", psb));
        std::vector<std::string> sounds(std::begin(CPictureGame::kSoundFiles), std::end(CPictureGame::kSoundFiles));
        sounds.push_back("hint_appears.ogg");
        Base::WithSound(sounds);
    }

    // A picture of the game's folder and level ("hog\1\cup.png") with its alpha mask.
    void AddMask(const std::string& name, const Mask& m) {
        kiln.AddPicture(name, m.w, m.h);
        const int sw = FakeKiln::PowerOfTwo(m.w), sh = FakeKiln::PowerOfTwo(m.h);
        std::vector<uint32_t> px(size_t(sw) * size_t(sh), 0x00FFFFFF);
        for (const auto& r : m.opaque)
            for (int y = r[1]; y < r[1] + r[3]; ++y)
                for (int x = r[0]; x < r[0] + r[2]; ++x) px[size_t(y) * size_t(sw) + size_t(x)] = 0xFF336699;
        kiln.SetPixels(name, std::move(px));
    }
    void SetLayout(const std::string& xml) { kiln.AddFile(Game::kLayoutFile, xml); }
    void AddBubble(const char* file) { kiln.AddFile(file, kBubble); }

    // Frames until the main dialog is fully shown and has slid in, so that its
    // buttons take clicks.
    void Settle(double dt = 1.0 / 64) {
        for (int i = 0; i < 400 && game; ++i) {
            CPicturesSet* m = game->MainDialog();
            if (m && m->FadeValue() >= 1 && !m->ShiftRunning() && game->IntroClock() < 0) return;
            Frame(dt);
        }
    }
    // Closes an open bubble (past its minimum time) and lets it fade.
    void CloseBubble() {
        ASSERT_NE(game->Bubble(), nullptr);
        game->Bubble()->Close();
        Base::Frames(0.5);
    }
    std::string Heard(const char* prefix = "") { return heard->Take(prefix); }
};

using HogEnv = GameEnv<CHog, screen_report::kHogOver>;
using FtdEnv = GameEnv<CFtd, screen_report::kFtdOver>;

}  // namespace picturetest
