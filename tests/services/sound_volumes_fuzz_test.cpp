// Damaged sound\volumes.xml: each mutant of our sample table is read by a sound system
// that then plays the sounds it names and changes the volumes. No crash, hang or
// sanitizer report, and every volume the buffers get lies within their range.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "services/sound_sample.h"
#include "services/sound_system.h"
#include "tests/services/sound_fixtures.h"
#include "tests/support/fuzz.h"

namespace {

using soundtest::Fixtures;
using soundtest::SoundSystemFixture;
using testsupport::ForEachMutant;
using testsupport::SampleFile;
using testsupport::Seed;

class SoundVolumesFuzz : public SoundSystemFixture {};

TEST_F(SoundVolumesFuzz, VolumeTables) {
    const Seed seed = SampleFile("sound\\volumes.xml");
    // Every sound the sample table lists, and one it does not.
    std::vector<std::string> names = {"unlisted.ogg"};
    const std::regex listed("file=\"([^\"]+)\"");
    for (std::sregex_iterator m(seed.bytes.begin(), seed.bytes.end(), listed), end; m != end; ++m)
        names.push_back((*m)[1]);
    ASSERT_GT(names.size(), 5u);
    for (const std::string& name : names) AddSound(name, Fixtures().monoBeep);
    ForEachMutant({seed}, 300, [&](const Seed&, const std::string& bytes) {
        SetVolumesXml(bytes);
        Start();
        for (const std::string& name : names) {
            CSoundSample* s = sound->GetSample(name.c_str());
            ASSERT_NE(s, nullptr) << name;
            EXPECT_TRUE(std::isfinite(s->Factor()) && s->Factor() >= 0) << name << " factor " << s->Factor();
            for (int effects : {100, 37}) {
                s->Play(0, 1.0);
                sound->SetVolumes(62, effects);
                const long volume = s->Buffer()->GetVolume();
                EXPECT_GE(volume, kAttenuationSilent) << name;
                EXPECT_LE(volume, kAttenuationFull) << name;
            }
        }
        sound->Shutdown();
        sound.reset();
    });
}

}  // namespace
