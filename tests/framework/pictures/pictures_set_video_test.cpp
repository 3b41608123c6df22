// A video playing into a picture-set Texture stops with its element, owned or not.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "framework/texture_region.h"
#include "platform/system.h"
#include "platform/video/filter_graph.h"
#include "platform/video/video_writer.h"
#include "services/texture_renderer.h"
#include "services/video_sprite.h"

namespace {

namespace pv = platform::video;

// Textures in memory for the video frames.
class MemoryTextures : public CVideoTextureAccess {
public:
    // Handles count up from 1, so 0 is never handed out. The pixels start at zero, so a later
    // non-zero pixel must have been written by a frame.
    TextureHandle Create(int w, int h) {
        texels[++last] = {w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0)};
        return last;
    }
    // An unknown handle returns null and leaves the three outputs unset. The pitch is in bytes, so
    // a 4-pixel row gives 16.
    uint32_t* Lock(TextureHandle t, int* w, int* h, int* pitch) override {
        auto it = texels.find(t);
        if (it == texels.end()) return nullptr;
        *w = it->second.w;
        *h = it->second.h;
        *pitch = it->second.w * 4;
        return it->second.pixels.data();
    }
    void Unlock(TextureHandle) override {}
    struct Texture {
        int w, h;
        std::vector<uint32_t> pixels;
    };
    // A map keeps its nodes in place, so a pointer from Lock stays good when Create adds another
    // texture.
    std::map<TextureHandle, Texture> texels;
    TextureHandle last = 0;
};

// Puts the frame number in bits 16 to 23 and x + y below it, so frame 2 at (1, 0) is 0x020001 and
// a single pixel tells which frame is showing.
uint32_t Pattern(int f, int x, int y) { return uint32_t(f & 0xFF) << 16 | uint32_t(x + y); }

class PicturesVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        pv::testing::SetGraphClock(&clock);
        CTextureRenderer::SetTextureAccess(&memory);
        platform::testing::SetMessageBoxesRecordedOnly(true);
        g_shuttingDown = false;
        saved = g_engine;
        g_engine = KilnCreate(KILN_VERSION);
        // mkdtemp overwrites the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/kiln_pictures_video_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        file = dir + "/clip.nut";
        ASSERT_TRUE(pv::WriteVideo(file, pv::VideoParams{4, 2, 2, 40, pv::VideoCodec::RawBgr24, "nut"}, Pattern));
    }
    // The graph builder goes first, while the clock and textures it may use are still installed.
    // Both are fixture members, so their global pointers must be cleared before the fixture is
    // destroyed.
    void TearDown() override {
        ReleaseGraphBuilderAtExit();
        CTextureRenderer::SetTextureAccess(nullptr);
        pv::testing::SetGraphClock(nullptr);
        g_engine->Release();
        g_engine = saved;
        ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    // Settles once so that Update sees the graph at the new time, and again so that the caller's
    // checks don't race with work Update started. A failed ASSERT here leaves only Step, not the
    // calling test.
    void Step(uint32_t ms, CPicturesSet& set) {
        clock.Advance(ms);
        ASSERT_TRUE(pv::testing::WaitUntilSettled());
        set.Update(ms / 1000.0f, true);
        ASSERT_TRUE(pv::testing::WaitUntilSettled());
    }

    pv::testing::ManualGraphClock clock;
    MemoryTextures memory;
    Kiln* saved = nullptr;
    std::string dir, file;
};

TEST_F(PicturesVideoTest, ClearingOrRemovingAVideoElementStopsItWhetherOwnedOrNot) {
    for (bool owned : {false, true})
        for (bool remove : {false, true}) {
            SCOPED_TRACE(std::string(owned ? "owned, " : "not owned, ") + (remove ? "removed" : "cleared"));
            CTextureRegion picture(memory.Create(4, 2));
            // Declared after the picture, so the set is destroyed first and never holds a dangling
            // pointer to it.
            CPicturesSet set(nullptr, 0);
            set.AddTexture(&picture, 1, 0, 0, 0);
            set.AddTexture(nullptr, 2, 0, 0, 0);
            set.SetElementVideo(2, file.c_str(), 0);  // no picture: no video
            EXPECT_EQ(set.FindElement(2)->As<CPictureElement::Texture>()->video, nullptr);
            // The picture is a local variable, so keep is set along with ownership: the set must
            // not delete it.
            if (owned) set.FindElement(1)->owned = true, picture.keep = true;
            set.SetElementVideo(1, file.c_str(), 0);
            ASSERT_NE(set.FindElement(1)->As<CPictureElement::Texture>()->video, nullptr);
            ASSERT_TRUE(pv::testing::WaitUntilSettled());
            Step(1000, set);
            // One second in, frame 2 is due; its top left pixel is 0x020000, which shifts down to
            // 2.
            EXPECT_EQ(memory.texels[picture.Texture()].pixels[0] >> 16 & 0xFF, 2u) << "frames reach the picture";

            if (remove) set.RemoveElement(1);
            else set.ClearElements();
            // Counted after the element is gone. A running clip would move on from frame 2 during
            // the next two seconds, well short of its 40 frames, so an unchanged count means it
            // stopped rather than ended.
            const uint64_t delivered = pv::testing::DeliveredFrames();
            Step(2000, set);
            EXPECT_EQ(pv::testing::DeliveredFrames(), delivered) << "the video no longer decodes";
            ReleaseGraphBuilderAtExit();
        }
}

}  // namespace
