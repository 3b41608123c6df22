// Damaged layouts of the hidden-object and find-the-difference games: each mutant of
// our sample layout file starts one of its levels over our sample pictures, which is
// then run, clicked at the pictures' places and asked for a hint. No crash, hang or
// sanitizer report, and never more than a box for the file and one for the level.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/minigames/picture_game_fixture.h"
#include "tests/support/fuzz.h"

namespace picturetest {
namespace {

using testsupport::ForEachMutant;
using testsupport::SampleFile;
using testsupport::SampleNames;
using testsupport::Seed;

// The pictures of the game's folder ("hog\1\cup.png"), opaque masks of our size.
template <typename Env>
void AddSamplePictures(Env& env, const std::string& folder) {
    for (const std::string& name : SampleNames()) {
        if (name.compare(0, folder.size() + 1, folder + "\\") != 0 || name.size() < 4) continue;
        const std::string ext = name.substr(name.size() - 4);
        if (ext == ".jpg") env.kiln.AddPicture(name, 1366, 768);
        else if (ext == ".png") env.AddMask(name, Solid(48, 40));
    }
}

// The sample layout itself starts every level with its pictures and no box.
template <typename Env>
void ExpectSampleStarts(Env& env, const std::string& bytes, int levels) {
    env.SetLayout(bytes);
    for (int level = 1; level <= levels; ++level) {
        auto& game = env.Start(level);
        EXPECT_FALSE(game.Failed()) << Env::BoxText();
        EXPECT_GE(game.Pictures().size(), 5u) << "level " << level;
        EXPECT_TRUE(Env::Boxes().empty()) << Env::BoxText();
        env.game.reset();
    }
}

// Starts level 1 + n % levels of the game from the layout and plays it for a while.
template <typename Env>
void PlayMutant(Env& env, const std::string& bytes, int n, int levels) {
    env.SetLayout(bytes);
    env.kiln.quads.clear();
    auto& game = env.Start(1 + n % levels);
    const int pictures = int(game.Pictures().size());
    for (int frame = 0; frame < 12 && env.game; ++frame) {
        env.Frame(0.1);
        if (pictures > 0) {
            const CPicturePiece& p = env.game->Pictures()[size_t(frame % pictures)];
            env.Click(p.x + p.w / 2.0, p.y + p.h / 2.0);
        }
        env.Click(1200 + 30, 724 + 20);  // the hint button
    }
    EXPECT_LE(Env::Boxes().size(), 2u) << Env::BoxText();
    env.game.reset();
}

TEST(PictureLayoutFuzz, HiddenObjectLayouts) {
    HogEnv env;
    AddSamplePictures(env, "hog");
    env.AddBubble(CHog::kClickToItemHint);
    const Seed seed = SampleFile(CHog::kLayoutFile);
    ExpectSampleStarts(env, seed.bytes, 2);
    int n = 0;
    ForEachMutant({seed}, 800, [&](const Seed&, const std::string& bytes) { PlayMutant(env, bytes, n++, 2); });
}

TEST(PictureLayoutFuzz, FindTheDifferenceLayouts) {
    FtdEnv env;
    AddSamplePictures(env, "ftd");
    const Seed seed = SampleFile(CFtd::kLayoutFile);
    ExpectSampleStarts(env, seed.bytes, 1);
    int n = 0;
    ForEachMutant({seed}, 800, [&](const Seed&, const std::string& bytes) { PlayMutant(env, bytes, n++, 1); });
}

}  // namespace
}  // namespace picturetest
