// FakeKiln: an engine without a window for the game's services and framework.
//
// Files live in memory under their exact names; pictures are listed with an image
// and a surface size and become texture handles on Texture_Load. Loads, frees and
// drawn quads are counted, and drawing or freeing a texture that is no longer alive
// is reported as a test failure. Install it with FakeKiln::Scope, which points
// g_engine at it for the scope's life.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "tests/support/null_kiln.h"

// Tests fill the public maps and settings, run the game code through the overridden engine calls,
// then read the counters, the quads and the texture table. A texture handle leads to an entry of
// its own, which copies the listed picture's size at loading and its pixels at the first lock, so
// later changes to the listing do not reach it.
class FakeKiln : public NullKiln {
public:
    struct Picture {
        int imageW = 0, imageH = 0;
        int surfaceW = 0, surfaceH = 0;
    };
    struct Texture {
        std::string name;
        Picture size;
        // Freeing only clears this and leaves the entry in the table, so that a later draw or free
        // of the same handle can be told from a valid one.
        bool alive = true;
        std::vector<uint32_t> pixels;  // surface-sized, made at the first lock
    };

    // Points g_engine at the fake for its life.
    class Scope {
    public:
        // The engine pointer found here is put back at the end, so scopes may nest as long as they
        // end in reverse order. The fake must outlive its scope.
        explicit Scope(FakeKiln& kiln) : saved_(g_engine) { g_engine = &kiln; }
        ~Scope() { g_engine = saved_; }

    private:
        Kiln* saved_;
    };

    // --- content ---
    void AddFile(const std::string& name, const std::string& bytes) { files[name] = bytes; }
    void AddPicture(const std::string& name, int w, int h, int surfaceW = 0, int surfaceH = 0) {
        // A surface side left at 0 is rounded up from the image: 100x60 gets a surface of 128x64.
        pictures[name] = {w, h, surfaceW ? surfaceW : PowerOfTwo(w), surfaceH ? surfaceH : PowerOfTwo(h)};
    }
    // The ARGB pixels of a listed picture's surface, row by row (surfaceW a row);
    // Texture_Lock hands out the texture's own copy, all transparent without them.
    void SetPixels(const std::string& name, std::vector<uint32_t> surface) { pixelsOf[name] = std::move(surface); }
    // The smallest power of two not below v: 100 gives 128, 64 stays 64, and 1 or less gives 1.
    static int PowerOfTwo(int v) {
        int p = 1;
        while (p < v) p <<= 1;
        return p;
    }

    // --- resources ---
    void* Resource_Load(const char* name, uint32_t* size) override {
        // Counted before the lookup, so loads of absent names count too.
        ++resourceLoads;
        auto it = files.find(name ? name : "");
        if (it == files.end()) return nullptr;
        // The spare byte keeps an empty file from asking for malloc(0), which may return null and
        // would look like a missing file. It is not written, so the content's end is known by the
        // size alone.
        void* data = std::malloc(it->second.size() + 1);
        std::memcpy(data, it->second.data(), it->second.size());
        if (size) *size = uint32_t(it->second.size());
        // Resource_Free takes it down again, so a value above 0 at the end of a test means buffers
        // not given back.
        ++buffersOut;
        return data;
    }
    void Resource_Free(void* data) override {
        if (!data) return;
        --buffersOut;
        std::free(data);
    }
    char* Resource_MakePath(const char* filename) override {
        // The result points into one shared buffer and holds only until the next call.
        makePathBuffer = programFolder + (filename ? filename : "");
        return makePathBuffer.data();
    }

    // --- states ---
    void System_SetStateBool(int state, bool value) override { bools[state] = value; }
    // Looks before indexing, because operator[] would add an entry for a state that was never set.
    // Such a state reads as false.
    bool System_GetStateBool(int state) override { return bools.count(state) ? bools[state] : false; }
    void System_SetStateInt(int state, int value) override { ints[state] = value; }
    int System_GetStateInt(int state) override { return ints.count(state) ? ints[state] : 0; }
    bool System_IsWindowed() override { return System_GetStateBool(State_Windowed); }
    void System_ShowFullscreenFailure() override { ++fullscreenFailures; }

    // --- input ---
    bool Input_IsMouseOver() override { return mouseOver; }
    void Input_GetMousePos(float* x, float* y) override {
        *x = mouseX;
        *y = mouseY;
    }
    // Scales first, then takes off the offset, which is therefore in game units: with scale 0.5
    // and offset 10, a window x of 100 becomes 40.
    void Gfx_WindowToGame(float* x, float* y) override {
        *x = *x * windowToGameScale - windowToGameOffsetX;
        *y = *y * windowToGameScale - windowToGameOffsetY;
    }

    // --- graphics ---
    int Gfx_GetLetterboxMargin() override { return letterboxMargin; }
    void Gfx_RenderQuad(const GfxQuad* quad) override {
        // A quad with texture 0 is plain colour and needs no check. One with a dead texture fails
        // the test but is still recorded.
        if (quad->tex) {
            auto it = textures.find(quad->tex);
            if (it == textures.end() || !it->second.alive)
                ADD_FAILURE() << "drawing texture " << quad->tex << ", which is not alive";
        }
        quads.push_back(*quad);
    }
    TextureHandle Texture_Load(const char* filename, uint32_t size, bool mipmap) override {
        const std::string name = filename ? filename : "";
        // Counted by name even when the picture is not listed, so a test can see failed attempts
        // as well.
        ++textureLoads[name];
        auto it = pictures.find(name);
        if (it == pictures.end()) return 0;
        // Handles start at 1, as 0 means failure, and are not used twice, so a stale handle cannot
        // pass for a newer texture. Loading the same name again makes a second texture.
        const TextureHandle h = nextHandle++;
        textures[h] = {name, it->second, true, {}};
        return h;
    }
    void Texture_Free(TextureHandle tex) override {
        auto it = textures.find(tex);
        if (it == textures.end() || !it->second.alive) {
            ADD_FAILURE() << "freeing texture " << tex << ", which is not alive";
            return;
        }
        // Reached only by a valid free, so textureFrees can be set against textureLoads name by
        // name.
        it->second.alive = false;
        ++textureFrees[it->second.name];
    }
    int Texture_GetWidth(TextureHandle tex, bool imageSize) override {
        // Sizes are still answered for a freed texture; only an unknown handle gives 0.
        auto it = textures.find(tex);
        if (it == textures.end()) return 0;
        return imageSize ? it->second.size.imageW : it->second.size.surfaceW;
    }
    int Texture_GetHeight(TextureHandle tex, bool imageSize) override {
        auto it = textures.find(tex);
        if (it == textures.end()) return 0;
        return imageSize ? it->second.size.imageH : it->second.size.surfaceH;
    }
    // The rectangle and readOnly play no part: the caller gets the surface's first pixel, with
    // surfaceW pixels to a row. What is written stays for the next lock.
    uint32_t* Texture_Lock(TextureHandle tex, bool readOnly, int left, int top, int width, int height) override {
        ++locks;
        auto it = textures.find(tex);
        if (failLocks || it == textures.end() || !it->second.alive) return nullptr;
        Texture& t = it->second;
        if (t.pixels.empty()) {
            auto px = pixelsOf.find(t.name);
            if (px != pixelsOf.end()) t.pixels = px->second;
            // Brings the copy to the exact surface size: missing pixels become transparent,
            // surplus ones are cut off.
            t.pixels.resize(size_t(t.size.surfaceW) * size_t(t.size.surfaceH), 0);
        }
        ++lockedNow;
        return t.pixels.data();
    }
    void Texture_Unlock(TextureHandle tex) override {
        // Does not look at the handle and stops at 0, so lockedNow tells how many locks are open,
        // not which.
        if (lockedNow > 0) --lockedNow;
    }
    bool Gfx_BeginDeviceAccess(GfxDevice** device, GfxVertexBuffer** vb) override {
        ++deviceAccesses;
        // Refuses access and leaves both out parameters untouched, so callers must go by the
        // result.
        return false;
    }
    bool ResetDevice() override {
        ++resets;
        // Results are used up from the front: with {false, true} the first reset fails, the second
        // succeeds, and so does every later one, as an empty queue means success.
        if (resetResults.empty()) return true;
        const bool r = resetResults.front();
        resetResults.pop_front();
        return r;
    }

    bool Alive(TextureHandle tex) const {
        auto it = textures.find(tex);
        return it != textures.end() && it->second.alive;
    }
    // After a teardown, anything above 0 is a texture that was not freed.
    int LiveTextures() const {
        int n = 0;
        for (auto& [h, t] : textures) n += t.alive ? 1 : 0;
        return n;
    }

    std::map<std::string, std::string> files;
    std::map<std::string, Picture> pictures;
    std::map<std::string, std::vector<uint32_t>> pixelsOf;
    int locks = 0, lockedNow = 0;
    bool failLocks = false;
    std::map<TextureHandle, Texture> textures;
    std::map<std::string, int> textureLoads, textureFrees;
    TextureHandle nextHandle = 1;
    int resourceLoads = 0;
    int buffersOut = 0;
    std::string programFolder;
    std::string makePathBuffer;

    std::map<int, bool> bools;
    std::map<int, int> ints;
    int fullscreenFailures = 0;
    std::deque<bool> resetResults;
    int resets = 0;
    int deviceAccesses = 0;

    bool mouseOver = false;
    float mouseX = 0, mouseY = 0;
    float windowToGameScale = 1, windowToGameOffsetX = 0, windowToGameOffsetY = 0;

    int letterboxMargin = 0;
    std::vector<GfxQuad> quads;
};
