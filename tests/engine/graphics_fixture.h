// An engine with a real GL device on the offscreen video driver, and helpers to
// draw quads and read the back buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/game_hooks.h"
#include "engine/kiln.h"
#include "engine/kiln_impl.h"
#include "platform/gfx/device.h"
#include "platform/system.h"
#include "platform/window.h"

namespace gfxtest {

// Tests also fill this by position, as in GfxSetup{true, 1366, 768, true}, so new fields belong at
// the end.
struct GfxSetup {
    bool windowed = true;
    int width = 64;
    int height = 64;
    bool widescreen = false;
    bool zbuffer = false;
    bool ztest = true;
    int bpp = 32;
    int fps = 0;
};

// Pixels are stored row by row from the top-left corner. At does not check its arguments against
// the size.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// True when red, green and blue each lie within tol of the expectation.
inline bool Near(uint32_t actual, uint32_t expected, int tol = 2) {
    // Shift 24 is left out, so alpha is ignored: 0x00424140 is near 0xFF404040 with the default
    // tolerance.
    for (int shift : {16, 8, 0})
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tol) return false;
    return true;
}

inline std::string Hex(uint32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", c);
    return buf;
}

// How many pixels two frames of one size differ in; the first of them, as "x,y: a's
// for b's", into first.
inline int Differences(const Frame& a, const Frame& b, std::string* first) {
    // Only a's size bounds the loops, so b must not be smaller. When the frames are equal, first
    // is left as it was.
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.At(x, y) != b.At(x, y) && differing++ == 0)
                *first = std::to_string(x) + "," + std::to_string(y) + ": " + Hex(a.At(x, y)) + " for " +
                         Hex(b.At(x, y));
    return differing;
}

// Corners run clockwise from the top left, all at depth 0.5 and in one colour. The default
// coordinates span the whole texture; the tests pass 0 as tex for plain colour.
inline GfxQuad Quad(float x, float y, float w, float h, uint32_t color, TextureHandle tex, uint32_t blend,
                    float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f) {
    GfxQuad q{};
    q.v[0] = GfxVertex{x, y, 0.5f, color, u0, v0};
    q.v[1] = GfxVertex{x + w, y, 0.5f, color, u1, v0};
    q.v[2] = GfxVertex{x + w, y + h, 0.5f, color, u1, v1};
    q.v[3] = GfxVertex{x, y + h, 0.5f, color, u0, v1};
    q.tex = tex;
    q.blend = blend;
    return q;
}

class GraphicsTest : public ::testing::Test {
protected:
    // Not done in SetUp, so that a test can first set the desktop size or force failures that the
    // start must meet. It returns void because the ASSERT macros need that.
    void Start(const GfxSetup& s = GfxSetup{}) {
        engine = KilnCreate(KILN_VERSION);
        ASSERT_NE(engine, nullptr);
        engine->System_SetStateBool(State_Windowed, s.windowed);
        engine->System_SetStateBool(State_ShowSplash, false);
        engine->System_SetStateBool(State_UseSound, false);
        engine->System_SetStateBool(State_Widescreen, s.widescreen);
        engine->System_SetStateBool(State_ZBuffer, s.zbuffer);
        engine->System_SetStateBool(State_ZTest, s.ztest);
        engine->System_SetStateInt(State_ScreenWidth, s.width);
        engine->System_SetStateInt(State_ScreenHeight, s.height);
        engine->System_SetStateInt(State_ScreenBpp, s.bpp);
        engine->System_SetStateInt(State_Fps, s.fps);
        ASSERT_TRUE(engine->System_Initiate()) << engine->System_GetErrorMessage();
        impl = Kiln_Impl::Instance();
        ASSERT_NE(impl->device, nullptr);
    }

    // A test that has released the engine itself must set it to null, or it would be released
    // twice. The forced states and hooks below are not part of the engine object and would
    // otherwise carry over into the next test.
    void TearDown() override {
        if (engine) {
            engine->System_Shutdown();
            engine->Release();
        }
        platform::gfx::testing::ForceDeviceState(platform::gfx::testing::ForcedState::None);
        platform::gfx::testing::UseRealModeList();
        platform::gfx::testing::SetBackBufferCopied(false);
        platform::testing::SetDesktopSize(1920, 1080);
        platform::testing::SetFullscreenIgnored(false);
        Kiln_SetGameHooks(KilnGameHooks{});
    }

    // Needs a successful Start, which sets impl. The engine keeps ownership of the device.
    GfxDevice* Device() { return impl->device.get(); }

    Frame Grab() {
        Frame f;
        EXPECT_TRUE(Device()->ReadBackBuffer(&f.pixels, &f.width, &f.height));
        return f;
    }

    // A texture of w × h texels of one colour.
    TextureHandle Solid(uint32_t argb, int w = 4, int h = 4) {
        TextureHandle t = engine->Texture_Create(w, h);
        EXPECT_NE(t, 0u);
        uint32_t* p = engine->Texture_Lock(t, false, 0, 0, 0, 0);
        EXPECT_NE(p, nullptr);
        if (!p) return t;
        // The size is asked of the engine and not taken from w and h, so the fill covers the
        // texture as it was really made, even if that is larger than requested.
        const int tw = engine->Texture_GetWidth(t, false), th = engine->Texture_GetHeight(t, false);
        for (int i = 0; i < tw * th; ++i) p[i] = argb;
        engine->Texture_Unlock(t);
        return t;
    }

    void Draw(const GfxQuad& q) { engine->Gfx_RenderQuad(&q); }

    Kiln* engine = nullptr;
    Kiln_Impl* impl = nullptr;
};

}  // namespace gfxtest
