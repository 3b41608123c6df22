/*
 * Tests the resource manager's caching, holder counts and freeing against a fake engine, so no
 * graphics device is needed. Tests fill the fake kiln with pictures and files by name, and its
 * counters of loads, frees and buffers still out show what the manager did. The first successful
 * get loads a texture, later gets add holders, and the last release or the manager's destruction
 * frees it. Pack regions share one atlas texture, which stays loaded until the manager goes.
 */
#include "framework/resource_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/texture_region.h"
#include "tests/support/fake_kiln.h"

namespace {

// Each test starts with an empty manager on its own fake engine.
class ResourceManagerTest : public ::testing::Test {
protected:
    ResourceManagerTest() : scope(kiln) {}
    void SetUp() override { manager = std::make_unique<CResourceManager>(); }

    // The order of these members matters: they are destroyed from the bottom up, so the manager
    // can still give its textures and buffers back to the kiln.
    FakeKiln kiln;
    FakeKiln::Scope scope;
    std::unique_ptr<CResourceManager> manager;
};

TEST_F(ResourceManagerTest, ASecondGetOfALoadedNameDoesNotLoadAgainWhateverItsCase) {
    kiln.AddPicture("graph\\Cursor.png", 42, 55);
    CTextureRegion* first = manager->GetTexture("graph\\Cursor.png");
    ASSERT_NE(first, nullptr);
    for (const char* name : {"graph\\Cursor.png", "GRAPH\\cursor.PNG", "graph\\cursor.png"})
        EXPECT_EQ(manager->GetTexture(name), first) << name;
    // The load is counted under the spelling of the first request; the other spellings were
    // answered from the cache.
    EXPECT_EQ(kiln.textureLoads["graph\\Cursor.png"], 1);
    EXPECT_EQ(manager->TextureCount(), 1u);

    double w = 0, h = 0;
    first->GetSize(&w, &h);
    EXPECT_EQ(w, 42) << "drawn at the image size, not the surface size";
    EXPECT_EQ(h, 55);
}

TEST_F(ResourceManagerTest, AFailedLoadKeepsNothingAndTriesAgain) {
    EXPECT_EQ(manager->GetTexture("graph\\missing.png"), nullptr);
    EXPECT_EQ(manager->GetTexture("graph\\missing.png"), nullptr);
    // Two requests make two loads: a failure is not remembered, so a file that turns up later can
    // still be found.
    EXPECT_EQ(kiln.textureLoads["graph\\missing.png"], 2);
    EXPECT_EQ(manager->TextureCount(), 0u);
    EXPECT_EQ(manager->GetTexture(nullptr), nullptr);
}

TEST(ResourceNames, ListsIgnoreAsciiCaseExceptTheExactOnesAndTheFirstMatchWins) {
    struct Entry {
        std::string name;
        int id;
    };
    // The same three entries go into both lists, so each row below shows only the effect of the
    // compare mode.
    CResourceList<Entry> textures(NameCompare::IgnoreAsciiCase), fonts(NameCompare::Exact);
    for (auto* list : {&textures, &fonts}) {
        list->Append(std::make_unique<Entry>(Entry{"Title", 1}));
        list->Append(std::make_unique<Entry>(Entry{"title", 2}));
        // Entry 3 repeats the name of entry 1 exactly and is added later, so neither list may
        // return it.
        list->Append(std::make_unique<Entry>(Entry{"Title", 3}));
    }
    struct Case {
        const char* name;
        int texture;  // id found in the case-blind list, 0 none
        int font;     // id found in the exact list
    } cases[] = {
        {"Title", 1, 1}, {"title", 1, 2}, {"TITLE", 1, 0}, {"Titl", 0, 0}, {"Title ", 0, 0},
        // Only ASCII letters fold: bytes above 127 compare as they are.
        {"\xC4Title", 0, 0},
    };
    // For "title" the case-blind list stops at entry 1, while the exact list passes over "Title"
    // and gives entry 2. A shorter name or a trailing space matches nothing in either list.
    for (const Case& c : cases) {
        const Entry* t = textures.Find(c.name);
        const Entry* f = fonts.Find(c.name);
        EXPECT_EQ(t ? t->id : 0, c.texture) << "case-blind list, name '" << c.name << "'";
        EXPECT_EQ(f ? f->id : 0, c.font) << "exact list, name '" << c.name << "'";
    }
    CResourceList<Entry> upper(NameCompare::IgnoreAsciiCase);
    // In Latin-1 these two bytes are the upper and lower case of one letter, so a locale-aware
    // comparison could match them.
    upper.Append(std::make_unique<Entry>(Entry{"\xC4", 1}));
    EXPECT_EQ(upper.Find("\xE4"), nullptr) << "no folding beyond ASCII";
}

TEST_F(ResourceManagerTest, TwoHoldersOfOneTextureReleaseOneTheOtherStillDraws) {
    kiln.AddPicture("graph\\back.png", 100, 50);
    CTextureRegion* a = manager->GetTexture("graph\\back.png");
    CTextureRegion* b = manager->GetTexture("graph\\BACK.png");
    ASSERT_EQ(a, b);
    // Both spellings reached the same region, and each get counted as a holder of its own.
    EXPECT_EQ(manager->HoldersOf(a), 2);

    manager->ReleaseTexture(a);
    // The other holder's pointer is still a live region on a live texture.
    b->Render(10, 10, 1, 1, 0, false);
    // One quad shows that the draw really reached the engine; the next check is that its texture
    // has not been freed.
    ASSERT_EQ(kiln.quads.size(), 1u);
    EXPECT_TRUE(kiln.Alive(kiln.quads[0].tex));
    EXPECT_EQ(kiln.textureFrees["graph\\back.png"], 0);

    manager->ReleaseTexture(b);
    EXPECT_EQ(kiln.textureFrees["graph\\back.png"], 1) << "the last holder frees it";
    EXPECT_EQ(manager->TextureCount(), 0u);
    manager->ReleaseTexture(b);  // no longer listed: ignored
    EXPECT_EQ(kiln.textureFrees["graph\\back.png"], 1);

    CTextureRegion* again = manager->GetTexture("graph\\back.png");
    ASSERT_NE(again, nullptr);
    // The cached entry went with the last holder, so this get is a new load and not a hit.
    EXPECT_EQ(kiln.textureLoads["graph\\back.png"], 2) << "after the last release the image loads again";
    again->Render(0, 0, 1, 1, 0, false);
    EXPECT_TRUE(kiln.Alive(kiln.quads.back().tex));
}

TEST_F(ResourceManagerTest, ReleasingAnUnknownRegionDoesNothing) {
    kiln.AddPicture("a.png", 8, 8);
    CTextureRegion* a = manager->GetTexture("a.png");
    // A region that the manager never handed out. Releasing it, or null, must not lower the count
    // of a real one.
    CTextureRegion stranger;
    manager->ReleaseTexture(&stranger);
    manager->ReleaseTexture(nullptr);
    EXPECT_EQ(manager->HoldersOf(a), 1);
    EXPECT_EQ(kiln.LiveTextures(), 1);
}

// Used by several tests. The middle element has no h and cannot become a region, while the two
// around it are complete. One name is in mixed case so that lookups can differ from it.
constexpr const char* kPack =
    "<texpack file=\"graph\\atlas.png\">\n"
    "  <texture name=\"btn_ok\" x=\"0\" y=\"0\" w=\"64\" h=\"32\"/>\n"
    "  <texture name=\"broken\" x=\"64\" y=\"0\" w=\"10\"/>\n"
    "  <texture name=\"Btn_Cancel\" x=\"100\" y=\"40\" w=\"60\" h=\"30\"/>\n"
    "</texpack>\n";

TEST_F(ResourceManagerTest, PackRegionCoordinatesDivideByTheSurfaceSize) {
    // A 300x200 image on a 512x256 surface.
    kiln.AddPicture("graph\\atlas.png", 300, 200);
    kiln.AddFile("graph\\ui.xml", kPack);
    // False does not mean that nothing was loaded: the complete elements are kept, so a caller
    // cannot take the result as a sign of an empty cache.
    EXPECT_FALSE(manager->LoadTexPack("graph\\ui.xml")) << "one texture element is incomplete";
    EXPECT_EQ(manager->TextureCount(), 3u) << "the atlas and the two complete regions";
    EXPECT_EQ(kiln.textureLoads["graph\\atlas.png"], 1);

    CTextureRegion* cancel = manager->GetTexture("btn_cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->keep);
    double w = 0, h = 0;
    cancel->GetSize(&w, &h);
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 30);
    cancel->Render(0, 0, 1, 1, 0, false);
    ASSERT_EQ(kiln.quads.size(), 1u);
    // Corner 0 is the top left and corner 2 the bottom right. The right edge is (100 + 60) / 512 =
    // 0.3125; over the image width of 300 it would be 0.533.
    const GfxQuad& q = kiln.quads[0];
    EXPECT_FLOAT_EQ(q.v[0].tx, 100.0f / 512) << "left";
    EXPECT_FLOAT_EQ(q.v[0].ty, 40.0f / 256) << "top";
    EXPECT_FLOAT_EQ(q.v[2].tx, 160.0f / 512) << "right";
    EXPECT_FLOAT_EQ(q.v[2].ty, 70.0f / 256) << "bottom";
    EXPECT_EQ(manager->GetTexture("broken"), nullptr);
    // A name that is not listed falls through to loading an image of that name, which fails here.
    EXPECT_EQ(kiln.textureLoads["broken"], 1) << "not a region: tried as a file";
}

TEST_F(ResourceManagerTest, ReleasingAPackRegionRemovesThatNameOnly) {
    kiln.AddPicture("graph\\atlas.png", 256, 256);
    kiln.AddFile("graph\\ui.xml", kPack);
    // The result is not checked because this pack gives false on account of its incomplete
    // element.
    manager->LoadTexPack("graph\\ui.xml");
    CTextureRegion* ok = manager->GetTexture("btn_ok");
    CTextureRegion* cancel = manager->GetTexture("Btn_Cancel");
    CTextureRegion* atlas = manager->GetTexture("graph\\atlas.png");
    ASSERT_TRUE(ok && cancel && atlas);

    // One get and one release are enough to drop the region: having been loaded by the pack does
    // not count as a further holder.
    manager->ReleaseTexture(ok);
    EXPECT_EQ(manager->GetTexture("btn_ok"), nullptr) << "the name is gone";
    EXPECT_EQ(kiln.textureFrees["graph\\atlas.png"], 0) << "a region never frees its atlas";
    cancel->Render(0, 0, 1, 1, 0, false);
    EXPECT_TRUE(kiln.Alive(kiln.quads.back().tex));

    // A holder releasing the atlas it asked for by the file name does not pull the
    // picture from under the pack's regions.
    manager->ReleaseTexture(atlas);
    cancel->Render(0, 0, 1, 1, 0, false);
    EXPECT_TRUE(kiln.Alive(kiln.quads.back().tex));
    // The same pointer comes back, so the atlas stayed listed although its only outside holder had
    // released it.
    EXPECT_EQ(manager->GetTexture("graph\\atlas.png"), atlas);

    // Destroyed here and not in the fixture, so that the free can still be counted.
    manager.reset();
    EXPECT_EQ(kiln.textureFrees["graph\\atlas.png"], 1) << "the manager frees the atlas once";
}

TEST_F(ResourceManagerTest, BadPacksGiveFalseAndKeepNothing) {
    kiln.AddPicture("graph\\atlas.png", 64, 64);
    // Each row breaks the pack in a different place. The atlas picture itself exists, so only the
    // row that names another file fails for want of an image.
    struct Case {
        const char* what;
        const char* text;  // null: no such file
    } cases[] = {
        {"no file", nullptr},
        {"not XML", "<texpack file=\"graph\\atlas.png\"><texture"},
        {"no texpack element", "<pack file=\"graph\\atlas.png\"/>"},
        {"no file attribute", "<texpack><texture name=\"a\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></texpack>"},
        {"atlas missing", "<texpack file=\"graph\\none.png\"/>"},
        {"truncated", "<texpack file=\"graph\\atl"},
    };
    for (const Case& c : cases) {
        // The rows share one file name, so the null row has to take away whatever might be stored
        // under it.
        if (c.text) kiln.AddFile("p.xml", c.text);
        else kiln.files.erase("p.xml");
        EXPECT_FALSE(manager->LoadTexPack("p.xml")) << c.what;
        // Checked after each row, so an atlas left behind by a half-read pack is reported against
        // the row that caused it.
        EXPECT_EQ(manager->TextureCount(), 0u) << c.what;
    }
    EXPECT_EQ(kiln.buffersOut, 0) << "every engine buffer is returned";
}

TEST_F(ResourceManagerTest, DestructionFreesEveryEngineTextureAndBufferOnce) {
    kiln.AddPicture("a.png", 10, 10);
    kiln.AddPicture("graph\\atlas.png", 128, 128);
    kiln.AddFile("graph\\ui.xml", kPack);
    kiln.AddFile("music\\menu.ogg", "OggS...");
    manager->GetTexture("a.png");
    // A second holder of a.png that is never released: the destructor must free the texture once,
    // not once per holder.
    manager->GetTexture("A.png");
    manager->LoadTexPack("graph\\ui.xml");
    manager->GetTexture("btn_ok");
    ASSERT_NE(manager->GetBytes("music\\menu.ogg"), nullptr);
    // The one buffer still out belongs to the cached music; the pack's XML buffer has already gone
    // back.
    EXPECT_EQ(kiln.buffersOut, 1);
    manager.reset();
    EXPECT_EQ(kiln.LiveTextures(), 0);
    EXPECT_EQ(kiln.textureFrees["a.png"], 1);
    EXPECT_EQ(kiln.textureFrees["graph\\atlas.png"], 1);
    EXPECT_EQ(kiln.buffersOut, 0);
}

TEST_F(ResourceManagerTest, BytesAreCachedByNameAndNoLoadLoadsNothing) {
    // The length is given because the text has a zero byte inside; without it the string would end
    // after "abc".
    kiln.AddFile("music\\Menu.ogg", std::string("abc\0def", 7));
    EXPECT_EQ(manager->GetBytes("music\\Menu.ogg", true), nullptr);
    EXPECT_EQ(kiln.resourceLoads, 0) << "noLoad never loads";
    CResourceManager::Bytes* b = manager->GetBytes("music\\Menu.ogg");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size, 7u);
    EXPECT_EQ(std::memcmp(b->data, "abc\0def", 7), 0);
    // With noLoad set, a cached entry is still returned, and in any letter case; the flag only
    // rules out loading.
    EXPECT_EQ(manager->GetBytes("MUSIC\\menu.ogg", true), b);
    EXPECT_EQ(manager->GetBytes("music\\menu.ogg"), b);
    // Three gets found the data after the request with noLoad had failed, and only the first of
    // them had to load it.
    EXPECT_EQ(kiln.resourceLoads, 1);
    EXPECT_EQ(manager->GetBytes("music\\none.ogg"), nullptr);
}

TEST(ResourceManagerText, LoadTextFileNeedsNoManagerAndEndsInANul) {
    // The function is static, so an engine in scope is all it needs.
    FakeKiln kiln;
    FakeKiln::Scope scope(kiln);
    // An empty file must give an empty string and not null. The last row has a zero byte inside,
    // so the bytes are compared by length and not as C strings.
    struct Case {
        std::string bytes;
    } cases[] = {{""}, {"<String en=\"a\"/>"}, {std::string("x\0y", 3)}};
    for (const Case& c : cases) {
        kiln.AddFile("strings.xml", c.bytes);
        char* text = CResourceManager::LoadTextFile("strings.xml");
        ASSERT_NE(text, nullptr) << c.bytes.size();
        EXPECT_EQ(std::memcmp(text, c.bytes.data(), c.bytes.size()), 0);
        EXPECT_EQ(text[c.bytes.size()], '\0');
        // The caller owns the text and releases it with free, not delete.
        std::free(text);
    }
    EXPECT_EQ(CResourceManager::LoadTextFile("none.xml"), nullptr);
    EXPECT_EQ(kiln.buffersOut, 0) << "the engine buffer is freed on every path";
}

}  // namespace
