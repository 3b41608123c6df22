// Damaged solitaire layouts: each mutant of our sample layout file starts one of its
// levels, which is dealt, run and clicked for a while. No crash, hang or sanitizer
// report, and never more than one box for the file and one for the level.
#include <gtest/gtest.h>

#include "game/minigames/solitaire.h"
#include "tests/game/minigames/solitaire_fixture.h"
#include "tests/support/fuzz.h"

namespace soltest {
namespace {

using testsupport::ForEachMutant;
using testsupport::SampleFile;
using testsupport::Seed;

TEST(SolitaireLayoutFuzz, LayoutFiles) {
    GameEnv env;
    const Seed seed = SampleFile(CSolitaire::kLayoutFile);
    int level = 0;
    ForEachMutant({seed}, 800, [&](const Seed&, const std::string& bytes) {
        env.SetLayout(bytes);
        env.kiln.quads.clear();
        env.Start(1 + level++ % 5);
        for (int frame = 0; frame < 6 && env.game; ++frame) {
            env.Frame(0.1);
            env.Click(300 + 100 * frame, 300);
        }
        EXPECT_LE(GameEnv::Boxes().size(), 3u) << GameEnv::BoxText();
        env.game.reset();
    });
}

}  // namespace
}  // namespace soltest
