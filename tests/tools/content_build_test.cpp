/*
 * Runs the whole content build on a small source tree made anew for each test, then checks the
 * files it leaves or the message it fails with. The fixture starts the tree with a valid effects
 * recipe; each test adds font and sound recipes through Write and then calls Build, which fills in
 * the folders and passes back the build's result. The three tests cover a good build, a table of
 * faulty recipes, and output folders that overlap the sources.
 */
#include "tools/content/content_build.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The broken cases swap out one recipe at a time and keep the valid ones for the rest, so a
// failure comes from the piece swapped in.
const char* kFonts = "<font name=\"a\" tex=\"a.png\" fnt=\"a.fnt\" face=\"DejaVuSans.ttf\" size=\"12\"/>\n";
// The doubled backslash is one backslash in the recipe. The build takes it as a folder separator:
// the result is looked for at sound/x.ogg.
const char* kSounds = "<effect file=\"sound\\x.ogg\" kind=\"click\" length=\"0.05\"/>\n";
const char* kEffects =
    "<particles file=\"particles\\p.psi\" look=\"burst\" color=\"F2A541\"/>\n"
    "<beam file=\"particles\\b.psb\" look=\"rays\"/>\n"
    "<scene file=\"s\\a.scn\" texture=\"t.png\" motion=\"bob\" frames=\"4\"/>\n";

class ContentBuild : public ::testing::Test {
protected:
    // The effects recipe is written here because two of the tests supply only fonts and sounds.
    void SetUp() override {
        scratch_ = std::make_unique<testsupport::ScratchFolder>();
        root_ = *scratch_ / "";
        fs::create_directories(root_ / "data" / "recipes");
        Write("recipes/effects.xml", kEffects);
    }

    // Makes the parent folders first, since a stream does not create them. An existing file is
    // replaced, which lets one test rewrite a recipe many times. The temporary stream closes at
    // the end of its statement, so the text is on disk before Build reads it.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root_ / "data" / rel).parent_path());
        std::ofstream(root_ / "data" / rel, std::ios::binary) << text;
    }
    // An empty out stands for the usual "out" folder beside the data; only the refusal test passes
    // another.
    bool Build(std::string* error, const fs::path& out = {}) {
        content::BuildOptions o;
        o.dataFolder = (root_ / "data").string();
        o.outFolder = (out.empty() ? root_ / "out" : out).string();
        o.fontFolder = KILN_FONT_FOLDER;
        return content::BuildContent(o, error);
    }
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    fs::path root_;
};

// Hand-written files keep their place; the recipes and READMEs stay out; the made
// files appear under their resource names; stale output is gone.
TEST_F(ContentBuild, LaysOutHandWrittenAndMadeFilesUnderTheirNames) {
    Write("recipes/fonts.xml", kFonts);
    Write("recipes/sounds.xml", kSounds);
    Write("strings.xml", "<String en=\"a\" tr=\"b\"/>");
    Write("dialogs/x.txt", "<window w=\"1\" h=\"1\" id=\"1\"/>");
    Write("README", "notes");
    // Planted before the build, so its absence afterwards shows that the folder was emptied and
    // not just written over.
    fs::create_directories(root_ / "out");
    std::ofstream(root_ / "out" / "stale.txt") << "old";
    std::string error;
    ASSERT_TRUE(Build(&error)) << error;
    const fs::path out = root_ / "out";
    // No recipe above names the two graph pictures: the build adds them by itself.
    for (const char* present : {"strings.xml", "dialogs/x.txt", "fonts/fonts.xml", "fonts/a.png", "fonts/a.fnt",
                                "sound/x.ogg", "graph/cursor.png", "graph/iface/IFACE_side_pattern_01.png",
                                "particles/p.psi", "particles/b.psb", "s/a.scn"})
        EXPECT_TRUE(fs::exists(out / present)) << present;
    for (const char* absent : {"README", "recipes", "stale.txt"}) EXPECT_FALSE(fs::exists(out / absent)) << absent;
    // 256 glyph records of four 16-bit numbers each: 256 * 8 = 2048 bytes.
    EXPECT_EQ(fs::file_size(out / "fonts/a.fnt"), 2048u);
}

// Broken recipes fail with a message that points at the problem; nothing crashes.
TEST_F(ContentBuild, BrokenRecipesFailWithAMessage) {
    // effects stands last because it has a default: rows that break a font or sound recipe leave
    // it out and get the valid one.
    struct Case {
        const char* what;
        const char* fonts;
        const char* sounds;
        const char* expect;  // a part of the message
        const char* effects = kEffects;
    };
    const Case cases[] = {
        {"font recipe that is not XML", "<font name=\"a\"", kSounds, "fonts.xml"},
        {"font without tex", "<font name=\"a\" fnt=\"a.fnt\" face=\"DejaVuSans.ttf\"/>", kSounds, "\"tex\""},
        {"first font of a texture without face", "<font name=\"a\" tex=\"a.png\" fnt=\"a.fnt\"/>", kSounds, "\"face\""},
        {"face file missing", "<font name=\"a\" tex=\"a.png\" fnt=\"a.fnt\" face=\"Nope.ttf\"/>", kSounds, "Nope.ttf"},
        {"no font at all", "<other/>", kSounds, "no font"},
        {"sound kind unknown", kFonts, "<effect file=\"sound\\y.ogg\" kind=\"boom\"/>", "boom"},
        {"music without style", kFonts, "<music file=\"music\\m.ogg\"/>", "\"style\""},
        {"effect without file", kFonts, "<effect kind=\"click\"/>", "\"file\""},
        {"font size not a number", "<font name=\"a\" tex=\"a.png\" fnt=\"a.fnt\" face=\"DejaVuSans.ttf\" size=\"big\"/>",
         kSounds, "\"size\""},
        {"outline that would take for ever", "<font name=\"a\" tex=\"a.png\" fnt=\"a.fnt\" face=\"DejaVuSans.ttf\" outline=\"1e9\"/>",
         kSounds, "\"outline\""},
        {"effect an hour long", kFonts, "<effect file=\"sound\\y.ogg\" kind=\"click\" length=\"3600\"/>", "\"length\""},
        {"sound written outside the content", kFonts, "<effect file=\"..\\..\\x.ogg\" kind=\"click\"/>", "not a name"},
        {"font texture at an absolute path", "<font name=\"a\" tex=\"/tmp/a.png\" fnt=\"a.fnt\" face=\"DejaVuSans.ttf\"/>",
         kSounds, "not a name"},
        {"negative tempo", kFonts, "<music file=\"music\\m.ogg\" style=\"calm\" tempo=\"-5\"/>", "\"tempo\""},
        {"particle look unknown", kFonts, kSounds, "sparks", "<particles file=\"p.psi\" look=\"sparks\"/>"},
        {"colour not RRGGBB", kFonts, kSounds, "\"color\"", "<beam file=\"b.psb\" look=\"rays\" color=\"red\"/>"},
        {"scene motion unknown", kFonts, kSounds, "spin", "<scene file=\"a.scn\" texture=\"t.png\" motion=\"spin\"/>"},
        {"scene without texture", kFonts, kSounds, "\"texture\"", "<scene file=\"a.scn\" motion=\"bob\"/>"},
        {"scene rig unknown", kFonts, kSounds, "spider", "<scene file=\"a.scn\" rig=\"spider\" motion=\"walk\"/>"},
        {"rig motion a quad's", kFonts, kSounds, "sway_x", "<scene file=\"a.scn\" rig=\"beetle\" motion=\"sway_x\"/>"},
        {"effects recipe that is not XML", kFonts, kSounds, "effects.xml", "<particles file="},
    };
    // All three recipes are rewritten on every pass, or the fault of one row would still be there
    // in the next and could fail the build in its place.
    for (const Case& c : cases) {
        Write("recipes/fonts.xml", c.fonts);
        Write("recipes/sounds.xml", c.sounds);
        Write("recipes/effects.xml", c.effects);
        std::string error;
        EXPECT_FALSE(Build(&error)) << c.what;
        // An empty message fails here too, as no row expects an empty text.
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.what << ": " << error;
    }
}

// The output folder is emptied first, so one that holds the sources is refused.
TEST_F(ContentBuild, RefusesAnOutputFolderThatHoldsTheSources) {
    Write("recipes/fonts.xml", kFonts);
    Write("recipes/sounds.xml", kSounds);
    // The sources themselves, a folder above them and a folder inside them. The recipes are valid,
    // so the choice of folder is what makes the build fail.
    for (const fs::path& out : {root_ / "data", root_, root_ / "data" / "inside"}) {
        std::string error;
        EXPECT_FALSE(Build(&error, out)) << out;
        // A build that emptied the folder before refusing it would return false as well; the
        // surviving recipe shows that the check comes first.
        EXPECT_TRUE(fs::exists(root_ / "data" / "recipes" / "fonts.xml")) << out;
    }
}

}  // namespace
