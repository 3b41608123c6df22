// The resource manager over the real engine and GL device: pictures loaded from
// loose files, drawn and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "platform/gfx/image.h"
#include "tests/engine/graphics_fixture.h"

namespace fs = std::filesystem;

namespace {

// Colours are 0xAARRGGBB with full alpha.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

// Gives each test its own folder on disk, a running 256x128 engine and a new manager, and puts the
// globals back afterwards.
class ResourcePixelTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        const char* base = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(base, nullptr);
        // The test's name is part of the path, so tests do not see each other's pictures; what an
        // earlier run left there is deleted next.
        folder = fs::path(base) / "resource-pixels" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder / "graph");
        // Names such as graph\tile.png are looked up from this folder, so it must be set before a
        // test asks for its first resource.
        platform::testing::SetProgramFolder(folder.string() + "/");
        gfxtest::GfxSetup setup;
        setup.width = 256;
        setup.height = 128;
        Start(setup);
        // The previous engine pointer is kept so that TearDown can restore it.
        saved = g_engine;
        g_engine = engine;
        manager = std::make_unique<CResourceManager>();
    }
    void TearDown() override {
        // The manager goes first, while g_engine still points to the engine that its textures came
        // from.
        manager.reset();
        g_engine = saved;
        platform::testing::SetProgramFolder("");
        gfxtest::GraphicsTest::TearDown();
    }

    // Fills the image row by row from color(x, y). The file holds BMP data even under a .png name,
    // so the tests rely on the loader going by content and not by extension.
    void Picture(const std::string& name, int w, int h, std::function<uint32_t(int, int)> color) {
        std::vector<uint32_t> argb(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) argb[size_t(y) * size_t(w) + size_t(x)] = color(x, y);
        ASSERT_TRUE(platform::gfx::WriteBmp((folder / name).string(), argb.data(), w, h));
    }
    void File(const std::string& name, const std::string& text) {
        // Binary mode and an explicit size write the bytes unchanged, zero bytes included, which
        // the scene files need.
        FILE* f = std::fopen((folder / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Draws the region at (x, y) over black and reads the frame back.
    gfxtest::Frame DrawAt(const CTextureRegion* region, double x, double y) {
        // This is EXPECT and not ASSERT because a fatal assertion can only be used in a function
        // that returns void.
        EXPECT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBlack);
        region->Render(x, y, 1, 1, 0, false);
        engine->Gfx_EndScene();
        return Grab();
    }
    // Every pixel strictly inside the rectangle has the colour; a pixel just outside
    // it is black.
    void ExpectBox(const gfxtest::Frame& f, int x0, int y0, int x1, int y1, uint32_t color, const char* what) {
        // The right and bottom bounds are exclusive and a one-pixel rim is left out. For the box
        // 10,10 to 50,30 this checks x 11..48 and y 11..28.
        for (int y = y0 + 1; y < y1 - 1; ++y)
            for (int x = x0 + 1; x < x1 - 1; ++x)
                ASSERT_TRUE(gfxtest::Near(f.At(x, y), color))
                    << what << ": pixel " << x << "," << y << " is " << gfxtest::Hex(f.At(x, y));
        // Only the right and bottom sides are probed, for that box at (51, 12) and (12, 31).
        EXPECT_TRUE(gfxtest::Near(f.At(x1 + 1, y0 + 2), kBlack)) << what;
        EXPECT_TRUE(gfxtest::Near(f.At(x0 + 2, y1 + 1), kBlack)) << what;
    }

    fs::path folder;
    Kiln* saved = nullptr;
    std::unique_ptr<CResourceManager> manager;
};

TEST_F(ResourcePixelTest, TheSecondHolderStillDrawsAfterTheFirstReleased) {
    Picture("graph/tile.png", 40, 20, [](int, int) { return kGreen; });
    // The file on disk is graph/tile.png, so this load also needs the backslash and the capital T
    // to be resolved.
    CTextureRegion* first = manager->GetTexture("graph\\Tile.png");
    CTextureRegion* second = manager->GetTexture("graph\\tile.png");
    ASSERT_NE(first, nullptr) << engine->System_GetErrorMessage();
    ASSERT_EQ(first, second);
    manager->ReleaseTexture(first);
    // The first release has lowered the count from two to one, so the shared region must still
    // have its texture.
    ExpectBox(DrawAt(second, 10, 10), 10, 10, 50, 30, kGreen, "the picture of the remaining holder");

    manager->ReleaseTexture(second);
    EXPECT_EQ(manager->TextureCount(), 0u);
    CTextureRegion* again = manager->GetTexture("graph\\tile.png");
    ASSERT_NE(again, nullptr) << "loaded again after the last release";
    ExpectBox(DrawAt(again, 100, 50), 100, 50, 140, 70, kGreen, "the picture loaded again");
}

TEST_F(ResourcePixelTest, PackRegionsSampleTheirRectangleOfTheAtlasSurface) {
    // A 300x200 atlas sits on a 512x256 surface: coordinates over the image size
    // would sample blue from beside the rectangles.
    Picture("graph/atlas.png", 300, 200, [](int x, int y) {
        // Green lies inside the picture with blue all round it, so wrong coordinates show up as
        // blue. Divided by the image width, its left edge would land at 100 / 300 * 512, about
        // 171, already past its right edge at 160.
        if (x < 64 && y < 32) return kRed;
        if (x >= 100 && x < 160 && y >= 40 && y < 70) return kGreen;
        return kBlue;
    });
    File("graph/ui.xml",
         "<texpack file=\"graph\\atlas.png\">"
         "<texture name=\"red\" x=\"0\" y=\"0\" w=\"64\" h=\"32\"/>"
         "<texture name=\"green\" x=\"100\" y=\"40\" w=\"60\" h=\"30\"/>"
         "</texpack>");
    ASSERT_TRUE(manager->LoadTexPack("graph\\ui.xml"));
    // The pack spells the name in lower case; the lookup ignores case.
    CTextureRegion* green = manager->GetTexture("GREEN");
    CTextureRegion* red = manager->GetTexture("red");
    ASSERT_TRUE(green && red);
    ExpectBox(DrawAt(green, 20, 30), 20, 30, 80, 60, kGreen, "region green");

    manager->ReleaseTexture(green);
    EXPECT_EQ(manager->GetTexture("green"), nullptr);
    // Both regions share one atlas, so dropping green must leave the surface in place for red. At
    // (5, 5) the 64x32 region ends at (69, 37).
    ExpectBox(DrawAt(red, 5, 5), 5, 5, 69, 37, kRed, "the other region after one was released");
}

}  // namespace

#include "tests/framework/scene_file_writer.h"

namespace {

// Scenes are shared by name and counted per holder; their pictures come from
// graph\scene_tex\ through the texture cache, and go with the last holder.
TEST_F(ResourcePixelTest, ScenesAreSharedPerHolderAndReleaseTheirPictures) {
    fs::create_directories(folder / "graph" / "scene_tex");
    Picture("graph/scene_tex/quad.png", 8, 8, [](int, int) { return kRed; });
    scenetest::SceneFile file;
    const std::vector<uint8_t> bytes = file.Bytes();
    // The string is built from iterators, not from a C string, so zero bytes in the scene data do
    // not cut it short.
    File("door.scn", std::string(bytes.begin(), bytes.end()));
    scenetest::SceneFile empty;
    // A file with zero frames still parses; it is the manager that turns such a scene down.
    empty.frames = 0;
    const std::vector<uint8_t> none = empty.Bytes();
    File("empty.scn", std::string(none.begin(), none.end()));

    g_resourceManager = manager.get();  // scene textures come through the global manager
    CScene2D* first = manager->GetScene("door.scn");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->GetScene("DOOR.SCN"), first) << "names ignore case";
    ASSERT_EQ(first->Slots().size(), 1u);
    CTextureRegion* picture = first->Slots()[0].texture.region;
    ASSERT_NE(picture, nullptr);
    // The scene has two holders by now but its picture only one: the texture is taken once, when
    // the scene loads, and not on each GetScene.
    EXPECT_EQ(manager->HoldersOf(picture), 1);

    EXPECT_EQ(manager->GetScene("missing.scn"), nullptr);
    EXPECT_EQ(manager->GetScene("empty.scn"), nullptr) << "a scene without frames is not kept";
    // Asking again gives the same answer, so the refused scene did not stay in the cache after the
    // first try.
    EXPECT_EQ(manager->GetScene("empty.scn"), nullptr);

    manager->ReleaseScene(first);
    EXPECT_EQ(manager->HoldersOf(picture), 1) << "one holder of the scene is left";
    manager->ReleaseScene(first);
    // From here on picture no longer points to a listed region and must not be used.
    EXPECT_EQ(manager->TextureCount(), 0u) << "the last holder took the picture with it";
    CScene2D* again = manager->GetScene("door.scn");
    ASSERT_NE(again, nullptr) << "loaded afresh";
    manager->ReleaseScene(again);
    // Cleared before TearDown destroys the manager, so the global does not keep pointing to a
    // deleted object.
    g_resourceManager = nullptr;
}

}  // namespace
