/*
 * Plays short generated videos through CVideoSprite on a clock the tests move by hand. Pixels
 * encode their frame number and position, so a texel read back tells which frame was copied and
 * from where. Decode threads hand frames to the renderer, and Update, called on the main thread,
 * copies the waiting frame into a texture that MemoryTextures keeps in plain memory. A test
 * therefore advances the clock, waits until the decoders settle, calls Update and then looks at
 * the texels. The graph, the clock, the texture access and the shutdown flag are global, so the
 * fixture sets them up and puts them back around each test.
 */
#include "services/video_sprite.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>
#include <chrono>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "platform/system.h"
#include "platform/video/filter_graph.h"
#include "platform/video/video_writer.h"
#include "services/texture_renderer.h"

namespace {

namespace pv = platform::video;

// Fill value for texels no frame has reached. Its top byte is 0x11 while copied texels have 0xFF
// there, so the two can't be confused.
constexpr uint32_t kUntouched = 0x11223344;

// Textures in memory, with a row pitch wider than the texture to show shearing.
class MemoryTextures : public CVideoTextureAccess {
public:
    struct Texture {
        int width = 0;
        int height = 0;
        int pitch = 0;  // bytes
        // Rows from top to bottom, padding included: texel (x, y) is at y * (pitch / 4) + x.
        std::vector<uint32_t> texels;
        // Counts successful locks; a refused one leaves it alone.
        int locks = 0;
    };

    // Handles start at 1. Create(8, 4) with the default padding gives rows of 11 texels, a pitch
    // of 44 bytes and 44 texels in all, each set to kUntouched.
    TextureHandle Create(int width, int height, int padTexels = 3) {
        Texture t;
        t.width = width;
        t.height = height;
        t.pitch = (width + padTexels) * 4;
        t.texels.assign(static_cast<size_t>(width + padTexels) * height, kUntouched);
        textures[++last] = t;
        return last;
    }
    // The handle must come from Create. x may run on into the padding, which is how the tests see
    // that a copy stayed inside the width: 0..10 for a texture 8 wide.
    uint32_t At(TextureHandle h, int x, int y) {
        Texture& t = textures[h];
        return t.texels[static_cast<size_t>(y) * (t.pitch / 4) + x];
    }
    uint32_t* Lock(TextureHandle h, int* width, int* height, int* pitch) override {
        if (failLocks) return nullptr;
        auto it = textures.find(h);
        if (it == textures.end()) return nullptr;
        ++it->second.locks;
        *width = it->second.width;
        *height = it->second.height;
        *pitch = it->second.pitch;
        // The pointer stays good when more textures are created, since map entries don't move and
        // texels keeps its size after Create.
        return it->second.texels.data();
    }
    void Unlock(TextureHandle) override {}

    std::map<TextureHandle, Texture> textures;
    TextureHandle last = 0;
    bool failLocks = false;
};

// Picture pixel (x, y) of frame f: red = frame number, green = 10 x, blue = 100 y + 1.
uint32_t Pattern(int f, int x, int y) {
    // Pixel (4, 1) of frame 2 is 0x022865: red 2, green 40, blue 101. The channels wrap at 256, so
    // frame numbers stay unique up to 255; the longest video here has 150 frames.
    return (uint32_t(f & 0xFF) << 16) | (uint32_t(x * 10 & 0xFF) << 8) | uint32_t((y * 100 + 1) & 0xFF);
}
// What the texture must hold after the copy: the same colour with alpha 255, which the 24-bit
// frame itself doesn't carry.
uint32_t Texel(int f, int x, int y) { return 0xFF000000u | Pattern(f, x, y); }

// Gives each test a fresh clock, an empty set of textures and a temporary directory for its
// videos. Message boxes are recorded instead of shown, so a test can inspect them and none waits
// for a click.
class VideoSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        pv::testing::SetGraphClock(&clock);
        CTextureRenderer::SetTextureAccess(&memory);
        platform::testing::SetMessageBoxesRecordedOnly(true);
        platform::testing::MessageBoxes().clear();
        g_shuttingDown = false;
        g_engine = KilnCreate(KILN_VERSION);
        char pattern[] = "/tmp/kiln_video_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // The graph goes first, which ends decoding, and then the globals let go of memory and clock.
    // Both are members of the fixture, so a pointer left behind would outlive them.
    void TearDown() override {
        ReleaseGraphBuilderAtExit();
        CTextureRenderer::SetTextureAccess(nullptr);
        pv::testing::SetGraphClock(nullptr);
        // NoFrameIsCopiedOnceShutdownBegins leaves this set, and later tests would then see no
        // frames copied.
        g_shuttingDown = false;
        g_engine->Release();
        g_engine = nullptr;
        const std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // The length in seconds is frames / fps: 24 frames at 2 fps last 12 s. A failed write is
    // reported as a test failure, but the path is returned all the same.
    std::string MakeVideo(const std::string& name, int width, int height, int fps, int frames,
                          pv::VideoCodec codec = pv::VideoCodec::RawBgr24, const char* container = "nut") {
        const std::string path = dir + "/" + name;
        pv::VideoParams params{width, height, fps, frames, codec, container};
        EXPECT_TRUE(pv::WriteVideo(path, params, Pattern)) << name;
        return path;
    }
    // Moves the test clock, lets the decode threads catch up, runs the holders' frame.
    void Step(uint32_t ms, std::initializer_list<CVideoSprite*> sprites) {
        // The first wait lets the frame due at the new time arrive before Update copies it;
        // without it the frame seen would depend on thread timing. A failed wait leaves this
        // helper, not the calling test.
        clock.Advance(ms);
        ASSERT_TRUE(pv::testing::WaitUntilSettled());
        for (CVideoSprite* s : sprites) s->Update();
        // A restart asked for by the loop check is delivered before the next step.
        ASSERT_TRUE(pv::testing::WaitUntilSettled());
    }
    // The frame number shown at the texture's top-left texel, or -1 if untouched.
    int Shown(TextureHandle t) {
        // The whole texel is compared, because the red byte of kUntouched is 0x22 and would
        // otherwise read as frame 34.
        const uint32_t v = memory.At(t, 0, 0);
        return v == kUntouched ? -1 : int((v >> 16) & 0xFF);
    }

    pv::testing::ManualGraphClock clock;
    MemoryTextures memory;
    std::string dir;
};

TEST(CopyVideoFrame, FlipsClipsAndKeepsOtherTexels) {
    // A 5 x 2 frame, pitch 16, bottom-up: stored row 0 is picture row 1.
    const int pitch = pv::Rgb24Pitch(5);
    // 0xEE fills the one spare byte at the end of each 16-byte row (5 pixels take 15), so a copy
    // that ran into it would show a wrong colour.
    std::vector<uint8_t> bottomUp(pitch * 2, 0xEE), topDown(pitch * 2, 0xEE);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint32_t c = Pattern(7, x, y);
            for (int b = 0; b < 3; ++b) {
                // Bytes are stored blue, green, red. Pixel (4, 1) has 101, 40, 7 at offsets 12..14
                // of the bottom-up frame and at 28..30 of the top-down one.
                bottomUp[(1 - y) * pitch + x * 3 + b] = uint8_t(c >> (8 * b));
                topDown[y * pitch + x * 3 + b] = uint8_t(c >> (8 * b));
            }
        }
    struct Case {
        const char* what;
        const std::vector<uint8_t>* frame;
        bool topDown;
        int texWidth, texHeight, texPitchTexels;
    } cases[] = {
        {"bottom-up into a wider, taller texture with padded rows", &bottomUp, false, 8, 4, 11},
        {"top-down frame is shown upright too", &topDown, true, 8, 4, 8},
        {"texture smaller than the frame: clipped", &bottomUp, false, 3, 1, 5},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> tex(size_t(c.texPitchTexels) * c.texHeight, kUntouched);
        CopyVideoFrame(c.frame->data(), pitch, 5, 2, c.topDown, tex.data(), c.texWidth, c.texHeight,
                       c.texPitchTexels * 4);
        for (int y = 0; y < c.texHeight; ++y)
            for (int x = 0; x < c.texPitchTexels; ++x) {
                // A texel changes when it lies within both the picture and the texture. In the 3 x
                // 1 case columns 3 and 4 are inside the picture but are row padding, so they must
                // keep kUntouched.
                const bool inside = x < 5 && y < 2 && x < c.texWidth;
                const uint32_t want = inside ? Texel(7, x, y) : kUntouched;
                EXPECT_EQ(tex[size_t(y) * c.texPitchTexels + x], want) << c.what << " at " << x << "," << y;
            }
    }
}

TEST_F(VideoSpriteTest, FramesLandUprightAtTheTopLeftWithAlpha255) {
    const std::string file = MakeVideo("odd.nut", 5, 2, 2, 8);
    const TextureHandle tex = memory.Create(8, 4);
    CVideoSprite sprite;
    sprite.Open(tex, file.c_str(), 0);
    ASSERT_NE(sprite.Renderer(), nullptr);
    EXPECT_TRUE(sprite.IsPlaying());
    EXPECT_EQ(sprite.Renderer()->RowPitch(), 16);
    ASSERT_TRUE(pv::testing::WaitUntilSettled());
    // The clock hasn't moved yet, so this must show frame 0.
    sprite.Update();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8 + 3; ++x) {
            const uint32_t want = x < 5 && y < 2 ? Texel(0, x, y) : kUntouched;
            EXPECT_EQ(memory.At(tex, x, y), want) << x << "," << y;
        }
    // At 2 fps one second later is frame 2.
    Step(1000, {&sprite});
    EXPECT_EQ(Shown(tex), 2);
    EXPECT_EQ(memory.At(tex, 4, 1), Texel(2, 4, 1)) << "source row 0 (bottom) lands in texture row 1";
    EXPECT_EQ(memory.At(tex, 5, 0), kUntouched);
    sprite.Stop();
}

TEST_F(VideoSpriteTest, RowPitchFollowsTheWidth) {
    // Three bytes a pixel, rounded up to a multiple of 4: width 3 takes 9 bytes and gets 12, width
    // 4 fills its 12 exactly.
    const int expected[] = {4, 8, 12, 12, 16};
    for (int w = 1; w <= 5; ++w) {
        const std::string file = MakeVideo("w" + std::to_string(w) + ".nut", w, 2, 1, 1);
        CVideoSprite sprite;
        sprite.Open(memory.Create(8, 8), file.c_str(), 0);
        ASSERT_NE(sprite.Renderer(), nullptr) << w;
        EXPECT_EQ(sprite.Renderer()->RowPitch(), expected[w - 1]) << "width " << w;
        EXPECT_EQ(sprite.Renderer()->VideoHeight(), 2);
    }
}

TEST_F(VideoSpriteTest, RendererAcceptsOnly24BitRgbVideo) {
    const std::string file = MakeVideo("t.nut", 3, 2, 1, 1);
    CVideoSprite sprite;
    sprite.Open(memory.Create(4, 4), file.c_str(), 0);
    CTextureRenderer* r = sprite.Renderer();
    ASSERT_NE(r, nullptr);
    auto type = [](pv::FormatType f, pv::MajorType m, pv::SubType s) {
        pv::MediaType t;
        t.formatType = f;
        t.major = m;
        t.subtype = s;
        // The size and depth stay valid in every case, so a refusal comes from the type fields
        // alone. A missing format block gives kInvalidArg, a wrong major type or subtype kFail.
        t.bitmap = {3, 2, 24};
        return t;
    };
    struct Case {
        const char* what;
        pv::MediaType type;
        pv::Result expected;
    } cases[] = {
        {"video info RGB24", type(pv::FormatType::VideoInfo, pv::MajorType::Video, pv::SubType::RGB24), pv::kOk},
        {"no video info", type(pv::FormatType::None, pv::MajorType::Video, pv::SubType::RGB24), pv::kInvalidArg},
        {"RGB32", type(pv::FormatType::VideoInfo, pv::MajorType::Video, pv::SubType::RGB32), pv::kFail},
        {"YUV", type(pv::FormatType::VideoInfo, pv::MajorType::Video, pv::SubType::YUV), pv::kFail},
        {"audio", type(pv::FormatType::VideoInfo, pv::MajorType::Audio, pv::SubType::RGB24), pv::kFail},
    };
    for (const Case& c : cases) EXPECT_EQ(r->CheckMediaType(c.type), c.expected) << c.what;
}

TEST_F(VideoSpriteTest, LoopLengthRestartsAfterItsSeconds) {
    const std::string file = MakeVideo("long.nut", 3, 2, 2, 24);  // 12 s
    const TextureHandle tex = memory.Create(4, 2);
    CVideoSprite sprite;
    sprite.Open(tex, file.c_str(), 5);
    ASSERT_TRUE(pv::testing::WaitUntilSettled());
    sprite.Update();
    int highest = 0;
    int restartAt = -1;
    for (int t = 100; t <= 8000; t += 100) {
        Step(100, {&sprite});
        const int shown = Shown(tex);
        // Frame 0 also shows during the first half second, so zeros up to 1000 ms don't count as a
        // restart.
        if (restartAt < 0 && t > 1000 && shown == 0) restartAt = t;
        if (restartAt < 0) {
            // Until the restart the frame follows the clock: 4900 ms gives 9, 5000 ms gives 10.
            EXPECT_EQ(shown, t / 500) << "at " << t << " ms";
            highest = std::max(highest, shown);
        }
    }
    EXPECT_EQ(highest, 10) << "the frame at 5 s is the last one before the restart";
    EXPECT_GT(restartAt, 5000);
    EXPECT_LE(restartAt, 5300) << "restarted just after 5 s";
    // A restart first seen at 5100, 5200 or 5300 ms gives frame 5 here in each case.
    EXPECT_EQ(Shown(tex), (8000 - restartAt) / 500 + 0) << "plays on from the start";
    sprite.Stop();
}

TEST_F(VideoSpriteTest, LoopZeroRestartsAtTheEnd) {
    // Also takes another codec and container through the same path as the raw videos.
    const std::string file = MakeVideo("short.mkv", 3, 2, 2, 6, pv::VideoCodec::Ffv1, "matroska");  // 3 s
    const TextureHandle tex = memory.Create(4, 2);
    CVideoSprite sprite;
    sprite.Open(tex, file.c_str(), 0);
    ASSERT_NE(sprite.Renderer(), nullptr);
    ASSERT_TRUE(pv::testing::WaitUntilSettled());
    sprite.Update();
    std::vector<int> shown;
    for (int t = 0; t < 45; ++t) {
        Step(100, {&sprite});
        // Entry i is the picture after (i + 1) * 100 ms, so entry 28 belongs to 2900 ms.
        shown.push_back(Shown(tex));
    }
    // 100..2900 ms: frames 0..5; the end at 3 s restarts it, then 0, 1, ...
    EXPECT_EQ(shown[28], 5) << "2900 ms";
    // The search starts past the opening zeros, at the entry for 3000 ms. Five entries after the
    // restart are 500 ms, one frame at 2 fps, hence frame 1 below.
    const int restart = int(std::find(shown.begin() + 29, shown.end(), 0) - shown.begin());
    EXPECT_LE(restart, 31) << "restart within a step or two of the end";
    EXPECT_EQ(shown[restart + 5], 1) << "plays again";
    sprite.Stop();
}

// Both sprites play in one shared graph, so stopping it through either one ends decoding for both.
TEST_F(VideoSpriteTest, StoppingOneOfTwoVideosStopsBoth) {
    const std::string file = MakeVideo("two.nut", 3, 2, 2, 24);
    const TextureHandle a = memory.Create(4, 2), b = memory.Create(4, 2);
    CVideoSprite first, second;
    first.Open(a, file.c_str(), 0);
    second.Open(b, file.c_str(), 0);
    ASSERT_TRUE(pv::testing::WaitUntilSettled());
    Step(1000, {&first, &second});
    EXPECT_EQ(Shown(a), 2);
    EXPECT_EQ(Shown(b), 2);
    first.Stop();
    const uint64_t delivered = pv::testing::DeliveredFrames();
    // Both sprites are still updated. Had the second played on, it would now show frame 6, at 3000
    // ms.
    Step(2000, {&first, &second});
    EXPECT_EQ(pv::testing::DeliveredFrames(), delivered) << "no video in the graph decodes any more";
    EXPECT_EQ(Shown(b), 2) << "the second video stopped with the first";
}

TEST_F(VideoSpriteTest, BrokenFilesShowTheErrorBoxAndLeaveThePicture) {
    const std::string garbage = dir + "/broken.avi";
    {
        // The block closes the file, so its bytes are written out before a sprite opens it.
        std::ofstream out(garbage, std::ios::binary);
        for (int i = 0; i < 3000; ++i) out.put(char(i * 31 + 7));
    }
    // A good file cut short after its header: it opens, but yields no frame.
    const std::string good = MakeVideo("cut.nut", 16, 8, 2, 24);
    const std::string cut = dir + "/cut_short.nut";
    {
        std::ifstream in(good, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream out(cut, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size() / 2));
    }
    struct Case {
        const char* what;
        std::string file;
        const char* box;  // null: no box, plays what it can
    } cases[] = {
        {"garbage", garbage, "Could not create source filter to graph!  hr=0x"},
        {"missing", dir + "/absent.nut", "Could not create source filter to graph!  hr=0x"},
        {"truncated", cut, nullptr},
    };
    for (const Case& c : cases) {
        platform::testing::MessageBoxes().clear();
        const TextureHandle tex = memory.Create(4, 2);
        CVideoSprite sprite;
        sprite.Open(tex, c.file.c_str(), 0);
        // Holds even when opening failed: IsPlaying doesn't tell whether there is a picture, and
        // Renderer is null in that case.
        EXPECT_TRUE(sprite.IsPlaying()) << c.what;
        for (int i = 0; i < 30; ++i) Step(100, {&sprite});
        auto& boxes = platform::testing::MessageBoxes();
        if (c.box) {
            EXPECT_EQ(sprite.Renderer(), nullptr) << c.what;
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes[0].caption, "DirectShow Texture3D problem");
            // Compares the start of the text; the error code that follows isn't checked.
            EXPECT_EQ(boxes[0].text.rfind(c.box, 0), 0u) << boxes[0].text;
            EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Error);
            EXPECT_EQ(Shown(tex), -1) << c.what;
        } else {
            EXPECT_TRUE(boxes.empty()) << c.what;
            // Whatever frames survived show; the texture never holds anything else.
            const int shown = Shown(tex);
            // Half the bytes of 24 equally large raw frames hold at most 12 of them, numbers
            // 0..11. At least one must show, since -1 fails.
            EXPECT_TRUE(shown >= 0 && shown < 12) << c.what << " shows " << shown;
        }
        sprite.Stop();
    }
}

TEST_F(VideoSpriteTest, NoFrameIsCopiedOnceShutdownBegins) {
    const std::string file = MakeVideo("end.nut", 3, 2, 2, 24);
    const TextureHandle tex = memory.Create(4, 2);
    CVideoSprite sprite;
    sprite.Open(tex, file.c_str(), 0);
    Step(1000, {&sprite});
    EXPECT_EQ(Shown(tex), 2);
    g_shuttingDown = true;
    // Taken after the flag is set, so any further lock would come from an Update during shutdown.
    const int locks = memory.textures[tex].locks;
    const uint64_t delivered = pv::testing::DeliveredFrames();
    Step(1000, {&sprite});
    EXPECT_GT(pv::testing::DeliveredFrames(), delivered) << "the video still decodes";
    EXPECT_EQ(memory.textures[tex].locks, locks) << "but the texture is not touched";
    EXPECT_EQ(Shown(tex), 2);
    // TearDown calls this a second time and the sprite is destroyed in between, so both must work
    // with the graph already gone.
    ReleaseGraphBuilderAtExit();
    const uint64_t after = pv::testing::DeliveredFrames();
    clock.Advance(2000);
    ASSERT_TRUE(pv::testing::WaitUntilSettled());
    EXPECT_EQ(pv::testing::DeliveredFrames(), after) << "releasing the graph ends all decoding";
}

TEST_F(VideoSpriteTest, AFailedLockKeepsTheFrameForLater) {
    const std::string file = MakeVideo("lock.nut", 3, 2, 2, 24);
    const TextureHandle tex = memory.Create(4, 2);
    CVideoSprite sprite;
    sprite.Open(tex, file.c_str(), 0);
    // Refuses the lock while a frame is waiting, so Update can't copy it.
    memory.failLocks = true;
    Step(1000, {&sprite});
    EXPECT_EQ(Shown(tex), -1);
    memory.failLocks = false;
    // The clock hasn't moved since the failed copy, so frame 2 can come from nowhere but the
    // renderer's kept frame.
    sprite.Update();
    EXPECT_EQ(Shown(tex), 2) << "the kept frame is copied once the lock works";
    sprite.Stop();
}

}  // namespace

namespace {

// Many frames decoded while the main thread keeps copying and reading ("drawing")
// the texture: every shown picture is one whole frame, never two halves. Run under
// ThreadSanitizer this also shows that the copy never races the draw.
TEST_F(VideoSpriteTest, CopyAndDrawNeverOverlap) {
    // 150 frames at 50 fps last 3 s, the same as 200 steps of 15 ms. The columns sampled below are
    // 0, 8, 16, 24 and 32, so the last one is included.
    const std::string file = MakeVideo("busy.nut", 33, 17, 50, 150);
    const TextureHandle tex = memory.Create(64, 32);
    CVideoSprite sprite;
    sprite.Open(tex, file.c_str(), 0);
    int lastShown = -1;
    int changes = 0;
    for (int step = 0; step < 200; ++step) {
        clock.Advance(15);
        // Mostly no waiting for the decoder, so frames arrive while the main thread
        // works; now and then it catches up, so the picture surely moves on.
        if (step % 20 == 19) {
            ASSERT_TRUE(pv::testing::WaitUntilSettled());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        sprite.Update();
        const int shown = Shown(tex);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 33; x += 8)
                ASSERT_EQ((memory.At(tex, x, y) >> 16) & 0xFF, uint32_t(shown < 0 ? 0x22 : shown))
                    << "torn picture at step " << step << " texel " << x << "," << y;
        if (shown != lastShown) ++changes;
        lastShown = shown;
    }
    // Ten steps wait for the decoder, 300 ms or 15 frames apart, so they account for ten changes
    // whatever the timing of the rest.
    EXPECT_GE(changes, 10);
    sprite.Stop();
}

}  // namespace
