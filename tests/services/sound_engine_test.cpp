// The sound system over the real engine: effects come through Kiln::Resource_Load from
// loose files under the program folder.
#include <gtest/gtest.h>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "platform/audio/audio_device.h"
#include "platform/system.h"
#include "services/sound_system.h"
#include "tests/services/sound_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(SoundSystemOnTheEngine, EffectsLoadFromLooseFilesWhateverTheirCaseOnDisk) {
    testsupport::ScratchFolder dir;
    const auto& ogg = soundtest::Fixtures().monoBeep;
    // The file is Beep.ogg on disk but is asked for as beep.ogg, so on a case-sensitive file
    // system an exact lookup would miss it.
    dir.Write("sound/Beep.ogg", std::string(ogg.begin(), ogg.end()));
    dir.Write("sound/broken.ogg", "OggS but not really");
    platform::testing::SetProgramFolder(dir.Path());
    platform::audio::testing::SetDefaultBackend("capture");
    g_engine = KilnCreate(KILN_VERSION);
    ASSERT_NE(g_engine, nullptr);
    {
        // The inner block destroys the sound system before the engine that it loads through is
        // released.
        CSoundSystem sound;
        ASSERT_TRUE(sound.Init());
        CSoundSample* beep = sound.GetSample("beep.ogg");
        ASSERT_NE(beep, nullptr);
        // Decode returns 16-bit samples and Size counts bytes, hence the factor of two.
        EXPECT_EQ(beep->Buffer()->Size(), soundtest::Decode(ogg).size() * 2);
        // Getting the same pointer shows that the other spelling finds the sample already held and
        // makes no second one.
        EXPECT_EQ(sound.GetSample("BEEP.OGG"), beep);
        EXPECT_EQ(sound.GetSample("broken.ogg"), nullptr);
        EXPECT_EQ(sound.GetSample("absent.ogg"), nullptr);
        beep->Play(0, 1.0);
        EXPECT_TRUE(beep->IsPlaying());
        sound.Shutdown();
    }
    g_engine->Release();
    // Cleared so that a later test cannot reach the released engine through the global.
    g_engine = nullptr;
    platform::audio::testing::SetDefaultBackend("");
    platform::testing::SetProgramFolder("");
}

}  // namespace
