// The board's sounds and music, heard in order by a listener on a real sound system
// (the capture backend, a short beep for every sample the board loads): the sound of
// a match and the landing of every figure that falls after it, nothing for a swap
// that goes back, the level start, the ten-second warning, the fanfare and the coin
// ticks of a won level.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "services/sound_system.h"
#include "tests/match3/m3_flow_fixture.h"
#include "tests/services/sound_recorder.h"
#include "tools/sound/ogg_encode.h"

namespace {

using m3test::FlowFixture;
using soundtest::Recorder;

class SoundTest : public FlowFixture {
protected:
    SoundTest() {
        platform::audio::testing::SetDefaultBackend("capture");
        static const std::vector<uint8_t> beep =
            oggtool::EncodeOgg(1, 22050, oggtool::Tone(1, 22050, 0.05, 880, 8000));
        CM3Assets names;
        names.LoadSounds();
        for (const std::string& name : names.SoundNames())
            env.kiln.AddFile("sound\\" + name + ".ogg", std::string(beep.begin(), beep.end()));
        sound_ = std::make_unique<CSoundSystem>();
        EXPECT_TRUE(sound_->Init());
        g_soundSystem = sound_.get();
    }
    ~SoundTest() override {
        env.board.reset();  // its samples belong to the sound system
        g_soundSystem = nullptr;
        sound_->Shutdown();
        sound_.reset();
        platform::audio::testing::SetDefaultBackend("");
    }
    void Swap(int c1, int r1, int c2, int r2) {
        ASSERT_TRUE(env.board->CanSwap(c1, r1, c2, r2));
        env.board->DoSwap(c1, r1, c2, r2);
    }
    void Answer(CPicturesSet* set, int code) {
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(RunUntil([&] { return set->FadeValue() == 1.0; }, 2.0));
        env.board->OnMessage(code, set);
    }

    // Every cell holds a figure that has landed, and nothing is dying or flying.
    static bool AtRest(const CM3& board) {
        if (!board.Effects().dyingItems.empty() || !board.Effects().flyingObjects.empty()) return false;
        for (const CM3Cell* cell : board.Cells())
            if (cell && (!cell->item || cell->incomingItem || cell->item->falling || cell->item->landed)) return false;
        return true;
    }

    Recorder recorder;

private:
    std::unique_ptr<CSoundSystem> sound_;
};

// One swap makes a run of three, four or five in row 0 beside a tile; the figures
// above the board fall into the emptied cells, each landing with its drop (the
// colours that fall in are the seeded generator's), and a run of four or five
// leaves its bonus.
TEST_F(SoundTest, AMatchPlaysItsSoundAndEveryFigureThatLandsItsDrop) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        const char* heard;
    } cases[] = {
        {"three", {"aabC", "bcac"}, "collapse3a item_drop x3"},
        // Four and five leave a bonus in the swapped cell: one figure fewer falls in.
        {"four", {"aabaC", "bcacb"}, "collapse3a bonus_appears item_drop x3"},
        {"five", {"aabaaC", "bcacbc"}, "collapse3a bonus_appears item_drop x4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CM3& board = Start(c.rows);
        ASSERT_TRUE(RunUntilInput());
        recorder.Take();
        Swap(2, 0, 2, 1);
        Run(0.1);
        ASSERT_TRUE(RunUntil([&] { return AtRest(board); }));
        EXPECT_EQ(recorder.Take(), c.heard);
    }
}

TEST_F(SoundTest, ASwapThatGoesBackIsSilent) {
    CM3& board = Start({"abC", "bac"});
    ASSERT_TRUE(RunUntilInput());
    recorder.Take();
    Swap(0, 0, 1, 0);
    Run(1.0);
    EXPECT_EQ(board.Turn().movesMade, 0);
    EXPECT_EQ(recorder.Take(), "");
}

// The figures drop in at half the level's first second; the game music starts when
// the second is over, and again at the start of a restarted level.
TEST_F(SoundTest, TheLevelStartDropsTheFiguresAndThenStartsTheGameMusic) {
    CM3& board = Start({"abC", "bac"});
    Run(0.45);
    EXPECT_EQ(recorder.Take(), "");
    Run(0.1);
    EXPECT_EQ(recorder.Take(), "drop_figures");
    ASSERT_TRUE(RunUntilInput());
    EXPECT_EQ(recorder.Take(), "music:2/1500");
    Answer(board.Screen().hud.get(), 1);
    Answer(board.Screen().menu.get(), 2);  // restart
    ASSERT_TRUE(RunUntil([&] { return board.Screen().restarted; }));
    ASSERT_TRUE(RunUntilInput());
    EXPECT_EQ(recorder.Take(), "drop_figures2 drop_figures music:2/1500");
}

// Timed: the warning plays once when fewer than ten seconds are left; the failed
// level stops the music, and leaving stops the warning before the figures fly off.
TEST_F(SoundTest, TheTenSecondWarningPlaysOnceAndTheFlyOffStopsIt) {
    SetMode(1);
    CM3& board = Start({"aaB#C", "cca#b"}, "TimeLimit=\"12\"");
    ASSERT_TRUE(RunUntilInput());
    Swap(2, 0, 2, 1);
    Run(1.5);
    recorder.Take();
    ASSERT_TRUE(RunUntil([&] { return board.Screen().levelFailed != nullptr; }, 20.0));
    EXPECT_EQ(recorder.Take(), "click_timed music:-1/1500");
    Answer(board.Screen().levelFailed.get(), 2);  // leave
    EXPECT_EQ(recorder.Take(), "stop:click_timed drop_figures2");
}

// A won level: the fanfare as the music fades, one tick for every coin counted up,
// one for every coin counted down into the purse, then the figures fly off.
TEST_F(SoundTest, AWonLevelPlaysTheFanfareAndTicksEveryCoinUpAndDown) {
    SetLevelComplete("Coins: %d", "%d to go", "", "", 0.2);
    CM3& board = Start({"aaB", "cca"});
    board.ForTesting().level.file.coinsToCollect = 2;
    ASSERT_TRUE(RunUntilInput());
    recorder.Take();
    Swap(2, 0, 2, 1);
    ASSERT_TRUE(RunUntil([&] { return board.Screen().levelComplete != nullptr; }));
    EXPECT_EQ(recorder.Take(), "tile_collected collapse3a item_drop x3 LevelCompleteFanfares music:-1/1500");
    Run(1.0);
    EXPECT_EQ(recorder.Take(), "level_complete_transfer x2");
    Answer(board.Screen().levelComplete.get(), 1);
    ASSERT_TRUE(RunUntil([&] { return board.Screen().leaving; }));
    EXPECT_EQ(recorder.Take(), "level_complete_transfer x2 drop_figures2");
}

}  // namespace
