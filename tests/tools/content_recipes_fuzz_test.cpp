// Damaged recipes of the content build: each mutant of our own fonts, sounds and
// effects recipes is read as the build reads them. It is taken or refused with a
// message; no crash, hang or sanitizer report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/fuzz.h"
#include "tools/content/content_build.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ForEachMutant;
using testsupport::Seed;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ContentRecipesFuzz, FontsSoundsAndEffectsRecipes) {
    const fs::path sources = fs::path(KILN_CONTENT_SOURCES) / "recipes";
    std::vector<Seed> seeds;
    for (const char* name : {"fonts.xml", "sounds.xml", "effects.xml"}) seeds.push_back({name, Read(sources / name)});
    testsupport::FuzzFolder folder("recipes");
    const fs::path recipes = fs::path(folder.Path()) / "data" / "recipes";
    fs::create_directories(recipes);
    auto writeAll = [&] {
        for (const Seed& s : seeds) std::ofstream(recipes / s.name, std::ios::binary | std::ios::trunc) << s.bytes;
    };
    content::BuildOptions options;
    options.dataFolder = (fs::path(folder.Path()) / "data").string();
    options.outFolder = (fs::path(folder.Path()) / "out").string();
    options.fontFolder = KILN_FONT_FOLDER;
    writeAll();
    std::string error;
    ASSERT_TRUE(content::ReadRecipes(options, &error)) << error;
    ForEachMutant(seeds, 2000, [&](const Seed& seed, const std::string& bytes) {
        writeAll();
        std::ofstream(recipes / seed.name, std::ios::binary | std::ios::trunc) << bytes;
        std::string message;
        if (!content::ReadRecipes(options, &message)) EXPECT_FALSE(message.empty()) << "refused without a word";
    });
}

}  // namespace
