// A fixture for picture-set tests: a fake engine whose textures can be locked, a
// resource manager, an empty string table, one loaded font ("main") and an owner
// that records what the sets report.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/bitmap_font.h"
#include "framework/pictures/message.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "services/string_table.h"
#include "tests/support/fake_kiln.h"

namespace picturestest {

// FakeKiln whose textures lock to a pixel buffer of the surface size, filled with
// opaque white, so that holes cut into pictures can be seen.
class LockableKiln : public FakeKiln {
public:
    uint32_t* Texture_Lock(TextureHandle tex, bool, int, int, int, int) override {
        auto it = textures.find(tex);
        if (it == textures.end()) return nullptr;
        auto& pixels = this->pixels[tex];
        if (pixels.empty()) pixels.assign(size_t(it->second.size.surfaceW) * it->second.size.surfaceH, 0xFFFFFFFFu);
        return pixels.data();
    }
    void Texture_Unlock(TextureHandle) override {}
    uint32_t Pixel(TextureHandle tex, int x, int y) {
        auto& p = pixels[tex];
        if (p.empty()) return 0xFFFFFFFFu;
        return p[size_t(y) * size_t(textures[tex].size.surfaceW) + size_t(x)];
    }
    std::map<TextureHandle, std::vector<uint32_t>> pixels;
};

struct RecordingOwner : CMessage {
    void OnMessage(int code, CPicturesSet* sender) override {
        codes.push_back(code);
        senders.push_back(sender);
        if (then) then(code, sender);
    }
    std::vector<int> codes;
    std::vector<CPicturesSet*> senders;
    std::function<void(int, CPicturesSet*)> then;
};

// One glyph table record per code: x, y, w, h as little-endian u16.
inline std::string GlyphTable(int w, int h) {
    std::string t(CBitmapFont::kGlyphTableSize, '\0');
    for (int code = 'a'; code <= 'z'; ++code) {
        const size_t at = size_t(code - CBitmapFont::kFirstGlyphCode) * 8;
        const int v[4] = {(code - 'a') * w, 0, w, h};
        for (int i = 0; i < 4; ++i) {
            t[at + 2 * i] = char(v[i] & 0xFF);
            t[at + 2 * i + 1] = char((v[i] >> 8) & 0xFF);
        }
    }
    return t;
}

class PicturesTest : public ::testing::Test {
protected:
    static constexpr int kGlyphW = 10, kGlyphH = 20;

    PicturesTest() : scope(kiln) {
        kiln.ints[State_ScreenWidth] = kCanvasWidth;
        kiln.ints[State_ScreenHeight] = kCanvasHeight;
        kiln.AddPicture("fonts\\main.png", 512, 32);
        kiln.AddFile("fonts\\main.fnt", GlyphTable(kGlyphW, kGlyphH));
        kiln.AddFile("fonts\\fonts.xml", "<font name=\"main\" tex=\"main.png\" fnt=\"main.fnt\"/>");
        manager = std::make_unique<CResourceManager>();
        savedManager = g_resourceManager;
        savedStrings = g_stringTable;
        g_resourceManager = manager.get();
        g_stringTable = &strings;
        manager->LoadFonts();
        font = manager->FindFont("main");
    }
    ~PicturesTest() override {
        sets.clear();
        g_resourceManager = savedManager;
        g_stringTable = savedStrings;
    }

    CPicturesSet& NewSet(int z = 0) {
        sets.push_back(std::make_unique<CPicturesSet>(&owner, z));
        return *sets.back();
    }
    // Fades a set fully in at once and lets the fade code go by.
    static void Show(CPicturesSet& set) {
        set.FadeIn(0);
        set.Update(0, true);
    }
    CTextureRegion* Picture(const char* name, int w, int h) {
        kiln.AddPicture(name, w, h);
        return manager->GetTexture(name);
    }

    LockableKiln kiln;
    FakeKiln::Scope scope;
    std::unique_ptr<CResourceManager> manager;
    CResourceManager* savedManager = nullptr;
    CStringTable strings;
    CStringTable* savedStrings = nullptr;
    CBitmapFont* font = nullptr;
    RecordingOwner owner;
    std::vector<std::unique_ptr<CPicturesSet>> sets;
};

}  // namespace picturestest
