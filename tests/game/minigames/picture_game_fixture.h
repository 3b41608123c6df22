// Fixture of the hidden-object and find-the-difference tests: the game runs with no
// window on a fake engine whose generator draws as the engine's does and whose
// textures hold alpha masks the tests draw; a resource manager, one profile, recorded
// error boxes, the sounds heard on a capture sound system, and an owner that deletes
// the game when it reports.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "game/hint.h"
#include "game/minigames/picture_game.h"
#include "game/profile_manager.h"
#include "platform/audio/audio_device.h"
#include "platform/system.h"
#include "services/sound_system.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/framework/pictures/pictures_fixture.h"
#include "tests/services/sound_recorder.h"
#include "tests/support/random_kiln.h"
#include "tools/sound/ogg_encode.h"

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

template <typename Game>
class GameEnv {
public:
    static constexpr int kButtonW = 60, kButtonH = 40;
    // Skip and hint buttons, the charge bar, the coin and counter texts, the back
    // picture elements and the cleared effects' places, at our sample dialog's places.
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

    struct Owner : CMessage {
        void OnMessage(int code, CPicturesSet* sender) override {
            if (sender || code != Game::kReportOver) return;
            ++reports;
            skipped = env->game->IsSkipped();
            completed = env->game->IsCompleted();
            env->game.reset();
        }
        GameEnv* env = nullptr;
        int reports = 0;
        bool skipped = false;
        bool completed = false;
    };

    GameEnv() : scope_(kiln) {
        platform::testing::SetMessageBoxesRecordedOnly(true);
        platform::testing::MessageBoxes().clear();
        kiln.ints[State_ScreenWidth] = kCanvasWidth;
        kiln.ints[State_ScreenHeight] = kCanvasHeight;
        kiln.Random_Seed(4321);
        kiln.AddPicture("btn.png", kButtonW, kButtonH);
        kiln.AddPicture("back_slot.png", 16, 16);
        kiln.AddFile(Game::kMainFile, kMainDialog);
        for (const char* f : {CMiniGame::kCompleteDialogFile, CMiniGame::kSkipDialogFile})
            kiln.AddFile(f, kYesNoDialog);
        g_resourceManager = new CResourceManager;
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
        g_profileManager = new CProfileManager;
        g_profileManager->AddProfile("Tester", 0);
        g_profileManager->SetActiveProfile(0);
        owner.env = this;
        WithSound();
    }
    ~GameEnv() {
        game.reset();
        g_soundSystem = nullptr;
        if (sound_) sound_->Shutdown();
        sound_.reset();
        platform::audio::testing::SetDefaultBackend("");
        delete g_profileManager;
        g_profileManager = nullptr;
        delete g_resourceManager;
        g_resourceManager = nullptr;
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
    void SetHints(bool on) { g_profileManager->SetHintsEnabled(on); }

    Game& Start(int level) {
        game = std::make_unique<Game>();
        game->Start(&owner, level);
        return *game;
    }

    // Frames of dt: the game, then every picture set (as the window updates them),
    // until the time is up or the game is gone.
    void Frames(double seconds, double dt = 1.0 / 60) {
        for (double t = 0; t < seconds - 1e-9 && game; t += dt) Frame(dt);
    }
    void Frame(double dt = 1.0 / 60) {
        if (game) game->Update(float(dt));
        const std::vector<CPicturesSet*> sets = CPicturesSet::LiveSets();
        for (CPicturesSet* s : sets)
            if (Alive(s)) s->Update(float(dt), true);
    }
    static bool Alive(CPicturesSet* s) {
        const auto& live = CPicturesSet::LiveSets();
        return std::find(live.begin(), live.end(), s) != live.end();
    }
    // A press and release at a canvas point: every set sees it (only the topmost acts),
    // then the game, as the menu forwards it.
    void Click(double x, double y) {
        const std::vector<CPicturesSet*> sets = CPicturesSet::LiveSets();
        for (CPicturesSet* s : sets)
            if (Alive(s)) s->OnLButtonDown(x, y);
        if (game) game->OnMouseClick(x, y);
        for (CPicturesSet* s : CPicturesSet::LiveSets()) s->OnLButtonUp(x, y);
    }
    // Clicks the middle of a button of a set.
    void Press(CPicturesSet* set, int id) {
        ASSERT_NE(set, nullptr);
        const CPictureElement* e = set->FindElement(id);
        ASSERT_NE(e, nullptr) << "no element " << id;
        Click((e->tx1 + e->tx2) / 2.0 + set->OffsetX(), (e->ty1 + e->ty2) / 2.0 + set->OffsetY());
    }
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
        Frames(0.5);
    }

    std::string Heard(const char* prefix = "") { return heard->Take(prefix); }
    static std::string BoxText() {
        std::string s;
        for (const auto& b : platform::testing::MessageBoxes()) s += "\n  " + b.caption + ": " + b.text;
        return s;
    }

    RandomKiln kiln;
    Owner owner;
    std::unique_ptr<Game> game;
    std::unique_ptr<soundtest::Recorder> heard;

private:
    // A sound system on the capture backend, a short beep for every sound the game
    // and its bubbles play; `heard` writes down what is played. No music track
    // exists, so no music thread runs.
    void WithSound() {
        platform::audio::testing::SetDefaultBackend("capture");
        static const std::vector<uint8_t> beep =
            oggtool::EncodeOgg(1, 22050, oggtool::Tone(1, 22050, 0.05, 880, 8000));
        std::vector<std::string> names(std::begin(CPictureGame::kSoundFiles), std::end(CPictureGame::kSoundFiles));
        names.push_back("hint_appears.ogg");
        for (const std::string& name : names) kiln.AddFile("sound\\" + name, std::string(beep.begin(), beep.end()));
        sound_ = std::make_unique<CSoundSystem>();
        EXPECT_TRUE(sound_->Init());
        g_soundSystem = sound_.get();
        heard = std::make_unique<soundtest::Recorder>();
    }

    FakeKiln::Scope scope_;
    std::unique_ptr<CSoundSystem> sound_;
};

}  // namespace picturetest
