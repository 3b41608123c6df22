// The video renderer: receives the decoded frames of one video and puts them into
// an engine texture, upright in its top-left corner.
//
// Rules:
// - All videos share one media graph (made by the first BuildGraph, released by
//   ReleaseGraphBuilderAtExit). Running it runs every video in it, and stopping it
//   through any renderer stops all of them.
// - BuildGraph, CheckLoop, UploadFrame and StopGraph run on the main thread.
//   DoRenderSample runs on the video's decode thread and only keeps the newest frame;
//   UploadFrame copies it into the texture on the main thread, so the copy can never
//   overlap a draw or a device reset with that texture. The frame buffer is guarded
//   by one mutex, held around keeping a frame and around the upload.
// - Once the game's shutdown flag is set no frame is kept or copied.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/kiln.h"
#include "platform/video/filter_graph.h"

// The game's shutdown flag: false until the main loop has returned. The program entry
// sets it; once it is set the decode threads' frames are no longer kept or copied.
// Read from any thread.
extern std::atomic<bool> g_shuttingDown;

// Where the renderer writes frames: by default the engine's textures; tests put them
// into memory. Called on the main thread only.
class CVideoTextureAccess {
public:
    virtual ~CVideoTextureAccess() = default;
    // Locks the whole texture for writing and gives its size and row pitch in bytes;
    // null when it cannot be locked.
    virtual uint32_t* Lock(TextureHandle texture, int* width, int* height, int* pitch) = 0;
    virtual void Unlock(TextureHandle texture) = 0;
};

// Copies a 24-bit frame (bytes blue, green, red; rows srcPitch bytes apart, the
// bottom row first unless topDown) upright into the top-left corner of a 32-bit
// texture of dstWidth x dstHeight texels whose rows are dstPitch bytes apart, with
// alpha 255. Texels outside the frame keep their values; nothing is written outside
// the texture.
void CopyVideoFrame(const uint8_t* src, int srcPitch, int width, int height, bool topDown, uint32_t* dst,
                    int dstWidth, int dstHeight, int dstPitch);

// Shows a video error box: the text formatted with the result code, caption
// "DirectShow Texture3D problem", error icon, no owner window.
void ReportVideoError(const char* format, platform::video::Result result);

// Stops every video and releases the shared graph, if it was made. The program calls
// it after the shutdown flag is set and before the graphics shut down.
void ReleaseGraphBuilderAtExit();

class CTextureRenderer final : public platform::video::BaseVideoRenderer {
public:
    // Builds the video's part of the shared graph and runs the graph: the renderer,
    // or null after an error box. file is an engine path (Kiln::Resource_MakePath).
    static std::unique_ptr<CTextureRenderer> BuildGraph(TextureHandle texture, const char* file, int loopSeconds);

    ~CTextureRenderer() override;

    platform::video::Result CheckMediaType(const platform::video::MediaType& type) override;
    platform::video::Result SetMediaType(const platform::video::MediaType& type) override;
    platform::video::Result DoRenderSample(const platform::video::MediaSample& sample) override;

    // Each frame: restarts the video at its end, or after the loop length.
    void CheckLoop();
    // Each frame: copies the newest decoded frame, if any, into the texture.
    void UploadFrame();
    // No more copies; stops the graph (every video in it) unless already stopped and
    // releases the graph views.
    void StopGraph();

    // Replaces the texture access (null restores the engine's).
    static void SetTextureAccess(CVideoTextureAccess* access);

    int VideoWidth() const { return width_; }
    int VideoHeight() const { return height_; }
    int RowPitch() const { return pitch_; }

private:
    explicit CTextureRenderer(platform::video::Result* result);

    int width_ = 0;
    int height_ = 0;  // always positive
    int pitch_ = 0;
    bool topDown_ = false;
    std::atomic<TextureHandle> texture_{0};
    std::unique_ptr<platform::video::MediaControl> control_;
    std::unique_ptr<platform::video::MediaPosition> position_;
    std::unique_ptr<platform::video::MediaEvent> event_;
    bool stopped_ = false;
    int loop_ = 0;

    std::mutex frameMutex_;
    std::vector<uint8_t> frame_;  // newest frame not yet copied
    bool framePending_ = false;
};
