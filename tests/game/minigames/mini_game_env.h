// The environment in which a mini-game runs in the tests with no window: a fake
// engine whose generator draws as the engine's does, a resource manager, one profile,
// recorded error boxes, on request a sound system on the capture backend whose sounds
// the tests hear, and an owner that reads the game's results and deletes it when it
// reports. Frames, clicks and button presses reach the game and its picture sets as
// the main menu and the window hand them on. Each game's fixture derives from it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "game/profile_manager.h"
#include "platform/audio/audio_device.h"
#include "platform/system.h"
#include "services/sound_system.h"
#include "tests/services/sound_recorder.h"
#include "tests/support/random_kiln.h"
#include "tools/sound/ogg_encode.h"

namespace minigametest {

// Game is the mini-game's class, kReport the code it reports its end with.
template <typename Game, int kReport>
class MiniGameEnv {
public:
    struct Owner : CMessage {
        void OnMessage(int code, CPicturesSet* sender) override {
            if (sender || code != kReport) return;
            ++reports;
            skipped = env->game->IsSkipped();
            completed = env->game->IsCompleted();
            env->game.reset();
        }
        MiniGameEnv* env = nullptr;
        int reports = 0;
        bool skipped = false;
        bool completed = false;
    };

    MiniGameEnv() : scope_(kiln) {
        platform::testing::SetMessageBoxesRecordedOnly(true);
        platform::testing::MessageBoxes().clear();
        kiln.ints[State_ScreenWidth] = kCanvasWidth;
        kiln.ints[State_ScreenHeight] = kCanvasHeight;
        kiln.Random_Seed(4321);
        g_resourceManager = new CResourceManager;
        g_profileManager = new CProfileManager;
        g_profileManager->AddProfile("Tester", 0);
        g_profileManager->SetActiveProfile(0);
        owner.env = this;
    }
    ~MiniGameEnv() {
        game.reset();
        if (sound_) {
            g_soundSystem = nullptr;
            sound_->Shutdown();
            sound_.reset();
            platform::audio::testing::SetDefaultBackend("");
        }
        delete g_profileManager;
        g_profileManager = nullptr;
        delete g_resourceManager;
        g_resourceManager = nullptr;
    }
    MiniGameEnv(const MiniGameEnv&) = delete;
    MiniGameEnv& operator=(const MiniGameEnv&) = delete;

    // A sound system on the capture backend, a short beep for each of the sounds
    // (names under "sound\"); `heard` writes down what is played. No music track
    // exists, so no music thread runs.
    void WithSound(const std::vector<std::string>& names) {
        platform::audio::testing::SetDefaultBackend("capture");
        static const std::vector<uint8_t> beep =
            oggtool::EncodeOgg(1, 22050, oggtool::Tone(1, 22050, 0.05, 880, 8000));
        for (const std::string& name : names) kiln.AddFile("sound\\" + name, std::string(beep.begin(), beep.end()));
        sound_ = std::make_unique<CSoundSystem>();
        EXPECT_TRUE(sound_->Init());
        g_soundSystem = sound_.get();
        heard = std::make_unique<soundtest::Recorder>();
    }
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
        UpdateSets(dt);
    }
    static void UpdateSets(double dt) {
        const std::vector<CPicturesSet*> sets = CPicturesSet::LiveSets();
        for (CPicturesSet* s : sets)
            if (Alive(s)) s->Update(float(dt), true);
    }
    static bool Alive(CPicturesSet* s) {
        const auto& live = CPicturesSet::LiveSets();
        return std::find(live.begin(), live.end(), s) != live.end();
    }
    // A press and release at a canvas point: every set sees it (only the topmost
    // acts), then the game, as the menu forwards it.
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

    static std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& b : platform::testing::MessageBoxes()) out.push_back(b.caption + ": " + b.text);
        return out;
    }
    static std::string BoxText() {
        std::string s;
        for (const std::string& b : Boxes()) s += "\n  " + b;
        return s;
    }

    testsupport::RandomKiln kiln;
    Owner owner;
    std::unique_ptr<Game> game;
    std::unique_ptr<soundtest::Recorder> heard;

private:
    FakeKiln::Scope scope_;
    std::unique_ptr<CSoundSystem> sound_;
};

}  // namespace minigametest
