/*
 * Tests the scene parser, the choice of what to draw and the mapping of texture coordinates,
 * without an engine or a device. SceneFile describes a small valid scene; a test changes some
 * fields, turns it into bytes and hands them to Parse. PlanRender then gives the draws of a frame
 * as plain data, so tracks, opacity and matrices can be compared directly. Textures are needed
 * only by the last test, where PackTextures stands in for the texture cache and BindTextures must
 * follow Parse.
 */
#include "framework/scene2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/framework/scene_file_writer.h"

namespace {

using scenetest::SceneFile;
using scenetest::Translation;

// Finds every name, at a texture-pack rectangle, and counts releases.
class PackTextures : public CScene::CTextureManager {
public:
    explicit PackTextures(int* releases, bool find = true) : releases_(releases), find_(find) {}
    bool LoadTexture(const char* name, int, SceneTexture* t) override {
        if (!find_ || std::string(name) == "missing.png") return false;
        // An arbitrary handle, which the test later looks for in the planned draw.
        t->texture = 77;
        // The rectangle has different bounds in u and v, so swapping the two would be noticed.
        t->left = 0.25f;
        t->top = 0.5f;
        t->right = 0.75f;
        t->bottom = 1.0f;
        return true;
    }
    void ReleaseTexture(SceneTexture*) override { ++*releases_; }

private:
    // The counter lives in the test, because releases are read after the scene and this manager
    // are gone.
    int* releases_;
    bool find_;
};

// Uses a new scene for each file, so nothing from an earlier parse can affect the result. Parsing
// needs no texture manager.
bool Parses(const SceneFile& file, int version = 2, int frameFlag = 0) {
    CScene2D scene;
    const std::vector<uint8_t> bytes = file.Bytes();
    return scene.Parse(bytes.data(), bytes.size(), version, frameFlag);
}

TEST(Scene2DFile, SmallestValidFileLoads) {
    const SceneFile file;
    const std::vector<uint8_t> bytes = file.Bytes();
    // Some of the cases below depend on the file being this small, for instance a name length of
    // 400 that must run past its end.
    EXPECT_EQ(bytes.size(), 364u);
    CScene2D scene;
    ASSERT_TRUE(scene.Parse(bytes.data(), bytes.size(), 2, 0));
    EXPECT_EQ(scene.FrameCount(), 1u);
    EXPECT_EQ(scene.DrawMode(), 0u);
    ASSERT_EQ(scene.Slots().size(), 1u);
    EXPECT_EQ(scene.Slots()[0].name, "quad.png");
    ASSERT_EQ(scene.Meshes().size(), 1u);
    // Two triangles of three indices make the quad.
    EXPECT_EQ(scene.Meshes()[0].indices.size(), 6u);
    ASSERT_EQ(scene.Tracks().size(), 1u);
}

TEST(Scene2DFile, EveryBoundIsRefused) {
    // Each row changes one thing in a valid file, so a refusal can only come from that. Counts can
    // be set apart from the data they describe. The "more than bytes" rows stay below the general
    // limit of 24000 on purpose: 1000 opacity values pass that test, and only a check against the
    // bytes left can refuse them.
    struct Case {
        const char* what;
        std::function<void(SceneFile&)> change;
    } cases[] = {
        {"draw mode 3", [](SceneFile& f) { f.mode = 3; }},
        {"no textures", [](SceneFile& f) { f.textureCount = 0; }},
        {"24001 textures", [](SceneFile& f) { f.textureCount = 24001; }},
        {"no opacity values", [](SceneFile& f) { f.textures[0].valueCount = 0; }},
        {"24001 opacity values", [](SceneFile& f) { f.textures[0].valueCount = 24001; }},
        {"more opacity values than bytes", [](SceneFile& f) { f.textures[0].valueCount = 1000; }},
        {"name of 513 bytes", [](SceneFile& f) { f.textures[0].name.assign(513, 'a'); }},
        {"name longer than the file", [](SceneFile& f) { f.textures[0].nameLength = 400; }},
        {"no meshes", [](SceneFile& f) { f.meshCount = 0; }},
        {"24001 meshes", [](SceneFile& f) { f.meshCount = 24001; }},
        {"no vertices", [](SceneFile& f) { f.meshes[0].vertexCount = 0; }},
        {"24001 vertices", [](SceneFile& f) { f.meshes[0].vertexCount = 24001; }},
        {"more vertices than bytes", [](SceneFile& f) { f.meshes[0].vertexCount = 100; }},
        {"no indices", [](SceneFile& f) { f.meshes[0].indexCount = 0; }},
        {"24001 indices", [](SceneFile& f) { f.meshes[0].indexCount = 24001; }},
        {"triangle index past the vertices", [](SceneFile& f) { f.meshes[0].indices[4] = 4; }},
        {"texture index = texture count", [](SceneFile& f) { f.meshes[0].texture = 1; }},
        {"no tracks", [](SceneFile& f) { f.trackCount = 0; }},
        {"24001 tracks", [](SceneFile& f) { f.trackCount = 24001; }},
        {"no matrices", [](SceneFile& f) { f.tracks[0].matrixCount = 0; }},
        {"24001 matrices", [](SceneFile& f) { f.tracks[0].matrixCount = 24001; }},
        {"mesh index = mesh count", [](SceneFile& f) { f.tracks[0].mesh = 1; }},
    };
    for (const Case& c : cases) {
        SceneFile file;
        c.change(file);
        EXPECT_FALSE(Parses(file)) << c.what;
    }
    // The limits themselves are allowed.
    SceneFile longest;
    // One byte more is refused above, so the limit lies exactly between 512 and 513.
    longest.textures[0].name.assign(512, 'a');
    EXPECT_TRUE(Parses(longest)) << "512-byte name";
    SceneFile unnamed;
    unnamed.textures[0].name.clear();
    EXPECT_TRUE(Parses(unnamed)) << "empty name";
}

TEST(Scene2DFile, EveryTruncationIsRefused) {
    SceneFile file;
    // A second texture and a second track, with several values each, make the cuts fall inside
    // repeated parts too and not only between them.
    file.textures.push_back({{0.5, 0.25}, "b.png"});
    file.meshes[0].texture = 1;
    file.tracks.push_back({{platform::gfx::MatrixIdentity(), Translation(1, 2)}, 0});
    const std::vector<uint8_t> bytes = file.Bytes();
    // One scene takes all the failed parses and then the complete file, so a failure must not
    // leave it unable to load again.
    CScene2D scene;
    // The vector keeps the whole file, so the size argument alone tells the parser where to stop.
    // The last cut lacks a single byte.
    for (size_t size = 0; size < bytes.size(); ++size)
        ASSERT_FALSE(scene.Parse(bytes.data(), size, 2, 0)) << "cut at " << size << " of " << bytes.size();
    EXPECT_TRUE(scene.Parse(bytes.data(), bytes.size(), 2, 0));
}

TEST(Scene2DFile, FrameCountZeroAndOldVersions) {
    SceneFile empty;
    empty.frames = 0;
    CScene2D scene;
    std::vector<uint8_t> bytes = empty.Bytes();
    ASSERT_TRUE(scene.Parse(bytes.data(), bytes.size(), 2, 0)) << "F = 0 is a valid file";
    EXPECT_EQ(scene.FrameCount(), 0u);

    // Version 1: no draw mode; the frame count is the longest track, or the track count
    // when the frame flag is 1; the mode is the frame flag.
    SceneFile old;
    old.hasMode = false;
    // Neither expected count is 99, so a parser that used this field for version 1 would be
    // caught.
    old.frames = 99;
    // The tracks hold 1, 5 and 1 matrices: the longest gives 5 frames, their number gives 3.
    old.tracks = {{{platform::gfx::MatrixIdentity()}, 0}, {std::vector<SceneMatrix>(5, platform::gfx::MatrixIdentity()), 0}, {{platform::gfx::MatrixIdentity()}, 0}};
    bytes = old.Bytes();
    ASSERT_TRUE(scene.Parse(bytes.data(), bytes.size(), 1, 0));
    EXPECT_EQ(scene.FrameCount(), 5u);
    EXPECT_EQ(scene.DrawMode(), 0u);
    // Parsing into the same scene again replaces the frame count and mode of the load before.
    ASSERT_TRUE(scene.Parse(bytes.data(), bytes.size(), 1, 1));
    EXPECT_EQ(scene.FrameCount(), 3u);
    EXPECT_EQ(scene.DrawMode(), 1u);
}

// A scene with F frames, M meshes and K tracks (track i uses mesh i % M).
CScene2D* MakeScene(CScene2D& scene, uint32_t mode, uint32_t frames, size_t meshes, size_t tracks) {
    SceneFile file;
    file.mode = mode;
    file.frames = frames;
    file.meshes.assign(meshes, SceneFile::Mesh{});
    file.tracks.clear();
    // Each track has a single matrix that moves it by its own index, so track 2 sits at x = 2.
    for (size_t i = 0; i < tracks; ++i) file.tracks.push_back({{Translation(float(i), 0)}, uint32_t(i % meshes)});
    const std::vector<uint8_t> bytes = file.Bytes();
    EXPECT_TRUE(scene.Parse(bytes.data(), bytes.size(), 2, 0));
    return &scene;
}

// Reduces the planned draws to their track indices, in drawing order. The plan works on a scene
// whose textures have not been bound.
std::vector<size_t> TracksDrawn(const CScene2D& scene, int frame) {
    std::vector<size_t> out;
    for (const SceneDraw& d : scene.PlanRender(frame, 1, 0, 0, 0, false, 1)) out.push_back(d.track);
    return out;
}

TEST(Scene2DRender, DrawModesChooseTracksInsideTheFile) {
    // Mode 2 starts at the frame and steps by the frame count through the meshes: frame 1 of 3
    // with 6 meshes gives 1 and 4. With only 4 tracks, 4 is out of range and is left out. Zero
    // frames would be a step of zero, so nothing is drawn. In mode 1 a frame can be within the
    // frame count and still have no track, as 5 of 9 with 3 tracks.
    struct Case {
        const char* what;
        uint32_t mode, frames;
        size_t meshes, tracks;
        int frame;
        std::vector<size_t> drawn;
    } cases[] = {
        {"mode 0 draws all", 0, 3, 2, 3, 1, {0, 1, 2}},
        {"mode 1 draws the frame's track", 1, 3, 1, 3, 2, {2}},
        {"mode 1 past the tracks draws none", 1, 9, 1, 3, 5, {}},
        {"mode 1 negative frame draws none", 1, 3, 1, 3, -1, {}},
        {"mode 2: 6 meshes, 3 frames, frame 1", 2, 3, 6, 6, 1, {1, 4}},
        {"mode 2 with fewer tracks than meshes", 2, 3, 6, 4, 1, {1}},
        {"mode 2 with no frames draws none", 2, 0, 6, 6, 0, {}},
    };
    for (const Case& c : cases) {
        CScene2D scene;
        MakeScene(scene, c.mode, c.frames, c.meshes, c.tracks);
        EXPECT_EQ(TracksDrawn(scene, c.frame), c.drawn) << c.what;
    }
}

TEST(Scene2DRender, OpacityAndMatricesHoldTheirLastValueAndStayInRange) {
    SceneFile file;
    // More frames than any track or opacity list has values, so later frames have to reuse the
    // last one.
    file.frames = 8;
    file.textures = {{{0.2, 0.5}, "a.png"}, {{1.0}, "b.png"}, {{1.7, -0.3, std::nan("")}, "c.png"}};
    file.meshes.assign(3, SceneFile::Mesh{});
    // Mesh, texture and track share one index, so draws[i] shows the opacity of texture i.
    for (uint32_t i = 0; i < 3; ++i) file.meshes[i].texture = i;
    file.tracks = {{{Translation(1, 0), Translation(2, 0)}, 0}, {{platform::gfx::MatrixIdentity()}, 1}, {{platform::gfx::MatrixIdentity()}, 2}};
    const std::vector<uint8_t> bytes = file.Bytes();
    CScene2D scene;
    ASSERT_TRUE(scene.Parse(bytes.data(), bytes.size(), 2, 0));
    // The values are clamped when the file is parsed, not at each draw. NaN needs a rule of its
    // own because it fails every comparison and would slip through a plain clamp.
    EXPECT_EQ(scene.Slots()[2].opacity, (std::vector<double>{1.0, 0.0, 0.0})) << "clamped to 0..1, NaN to 0";

    // The factor holds the rounded alpha in its top byte. Frame 5 uses opacity 0.5, and 0.5 * 255
    // = 127.5 gives 128; frame 0 at half alpha is 0.2 * 0.5 * 255 = 25.5, which gives 26. Full
    // opacity and full transparency both leave the factor at 0, so textureAlphaOnly is what tells
    // them apart.
    struct Case {
        const char* what;
        int frame;
        float alpha;
        size_t track;
        bool alphaOnly;
        uint32_t factor;
    } cases[] = {
        {"frame 5 uses the second of two values", 5, 1.0f, 0, false, 128u << 24},
        {"frame 0, half alpha", 0, 0.5f, 0, false, 26u << 24},
        {"opacity 1 at alpha 1: texture alpha alone", 3, 1.0f, 1, true, 0},
        {"alpha above 1 is clamped", 0, 3.0f, 1, true, 0},
        {"opacity above 1 was clamped", 0, 1.0f, 2, true, 0},
        {"negative alpha gives 0", 0, -1.0f, 1, false, 0},
    };
    for (const Case& c : cases) {
        const std::vector<SceneDraw> draws = scene.PlanRender(c.frame, c.alpha, 0, 0, 0, false, 1);
        ASSERT_EQ(draws.size(), 3u);
        const SceneDraw& d = draws[c.track];
        EXPECT_EQ(d.textureAlphaOnly, c.alphaOnly) << c.what;
        EXPECT_EQ(d.textureFactor, c.factor) << c.what;
    }
    // Row 3 of the matrix holds the translation, so m[3][0] is the x offset. The track has two
    // matrices and frame 5 takes the second, which moves by 2.
    EXPECT_EQ(scene.PlanRender(5, 1, 0, 0, 0, false, 1)[0].world.m[3][0], 2.0f) << "last matrix held";
    EXPECT_EQ(scene.PlanRender(0, 1, 0, 0, 0, false, 1)[0].world.m[3][0], 1.0f);
    EXPECT_EQ(scene.PlanRender(-3, 1, 0, 0, 0, false, 1)[0].world.m[3][0], 1.0f) << "negative frame reads frame 0";
    EXPECT_EQ(scene.PlanRender(0, 1, 0, 0, 0, false, 1)[0].triangleCount, 2u);
}

// Where a scene point lands on the canvas.
void Place(const SceneMatrix& view, float px, float py, float* x, float* y) {
    *x = px * view.m[0][0] + py * view.m[1][0] + view.m[3][0];
    *y = px * view.m[0][1] + py * view.m[1][1] + view.m[3][1];
}

TEST(Scene2DRender, ViewPlacesFlipsTurnsClockwiseScalesAndMirrors) {
    CScene2D scene;
    MakeScene(scene, 0, 1, 1, 1);
    const float pi = 3.14159265f;
    // Drawn at (100, 50), the point (10, 20) lands at x = 100 + 10 and y = 50 - 20. A clockwise
    // quarter turn takes a point on the right to below the draw point, so (10, 0) becomes (100,
    // 60). The last row fixes the order: mirroring comes first and turns -10 into 10, then the
    // turn takes it down to 60; without the mirroring it would end at 40.
    struct Case {
        const char* what;
        float angle, scale;
        bool mirror;
        float px, py;  // scene point
        float x, y;    // canvas point, drawn at (100, 50)
    } cases[] = {
        {"plain: y up", 0, 1, false, 10, 20, 110, 30},
        {"scaled", 0, 2, false, 10, 20, 120, 10},
        {"mirrored", 0, 1, true, 10, 20, 90, 30},
        {"quarter turn clockwise", pi / 2, 1, false, 10, 0, 100, 60},
        {"scaled quarter turn, clockwise too", pi / 2, 2, false, 10, 0, 100, 70},
        {"mirrored quarter turn, clockwise", pi / 2, 1, true, -10, 0, 100, 60},
    };
    for (const Case& c : cases) {
        const SceneDraw d = scene.PlanRender(0, 1, 100, 50, c.angle, c.mirror, c.scale).at(0);
        float x, y;
        Place(d.view, c.px, c.py, &x, &y);
        // The tolerance is needed because the cosine of a float quarter turn is not exactly zero.
        EXPECT_NEAR(x, c.x, 1e-3) << c.what;
        EXPECT_NEAR(y, c.y, 1e-3) << c.what;
    }
}

TEST(Scene2DTextures, CoordinatesAreMappedIntoTheRegionAndReleased) {
    int releases = 0;
    {
        // The scene owns the texture manager. It lives in a block of its own so that its
        // destruction, and with it the release, happens before the count is checked.
        CScene2D scene(std::make_unique<PackTextures>(&releases));
        MakeScene(scene, 0, 1, 1, 1);
        ASSERT_TRUE(scene.BindTextures());
        // The file's 0..1 range is stretched over the rectangle: u = 0.25 + 1 * 0.5 = 0.75 and v =
        // 0.5 + 1 * 0.5 = 1.
        const SceneVertex& v = scene.Meshes()[0].mapped[2];  // u 1, v 1
        EXPECT_FLOAT_EQ(v.u, 0.75f);
        EXPECT_FLOAT_EQ(v.v, 1.0f);
        const SceneVertex& w = scene.Meshes()[0].mapped[0];  // u 0, v 0
        EXPECT_FLOAT_EQ(w.u, 0.25f);
        EXPECT_FLOAT_EQ(w.v, 0.5f);
        EXPECT_EQ(scene.PlanRender(0, 1, 0, 0, 0, false, 1)[0].texture, 77u);
    }
    EXPECT_EQ(releases, 1) << "the scene gives its texture back";

    SceneFile file;
    // The first texture is still found; one that is missing is enough to make the whole bind fail,
    // although the file itself parses.
    file.textures.push_back({{1.0}, "missing.png"});
    const std::vector<uint8_t> bytes = file.Bytes();
    CScene2D scene(std::make_unique<PackTextures>(&releases));
    ASSERT_TRUE(scene.Parse(bytes.data(), bytes.size(), 2, 0));
    EXPECT_FALSE(scene.BindTextures()) << "a missing texture fails the load";
}

}  // namespace
