/*
 * Plays videos into engine textures through one shared filter graph. BuildGraph joins a renderer
 * and a file source to the graph and runs it. SetMediaType records the frame layout,
 * DoRenderSample keeps the latest decoded frame, and UploadFrame copies it into the locked
 * texture. A zero texture handle or the shutdown flag turns both frame steps off, so frames that
 * still arrive during a stop are dropped.
 */
#include "services/texture_renderer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/canvas.h"
#include "platform/system.h"

using namespace platform::video;

std::atomic<bool> g_shuttingDown{false};

namespace {

constexpr const char* kVideoErrorCaption = "DirectShow Texture3D problem";
// Longest file name the source filter takes.
constexpr size_t kMaxVideoPath = 260;

std::unique_ptr<FilterGraph> g_graphBuilder;
bool g_graphBuilderCreated = false;

class EngineTextureAccess : public CVideoTextureAccess {
public:
    // The three outputs are left unset when this returns null, so test the pointer before reading
    // them.
    uint32_t* Lock(TextureHandle texture, int* width, int* height, int* pitch) override {
        if (!g_engine) return nullptr;
        uint32_t* pixels = g_engine->Texture_Lock(texture, false, 0, 0, 0, 0);
        if (!pixels) return nullptr;
        *width = g_engine->Texture_GetWidth(texture, false);
        *height = g_engine->Texture_GetHeight(texture, false);
        // The engine's locked rows are packed: width x 4 bytes.
        *pitch = *width * 4;
        return pixels;
    }
    void Unlock(TextureHandle texture) override {
        if (g_engine) g_engine->Texture_Unlock(texture);
    }
};

EngineTextureAccess g_engineAccess;
// Stays non-null, because SetTextureAccess replaces null with the engine's access; UploadFrame
// relies on that.
CVideoTextureAccess* g_access = &g_engineAccess;

bool ShuttingDown() { return g_shuttingDown.load(); }

}  // namespace

void CopyVideoFrame(const uint8_t* src, int srcPitch, int width, int height, bool topDown, uint32_t* dst,
                    int dstWidth, int dstHeight, int dstPitch) {
    if (!src || !dst || width <= 0 || height <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
    if (srcPitch < width * 3 || dstPitch < dstWidth * 4) return;
    // Clips to the smaller of frame and texture: a 640x480 frame in a 512x512 texture copies 512
    // columns of 480 rows.
    const int rows = height < dstHeight ? height : dstHeight;
    const int columns = width < dstWidth ? width : dstWidth;
    auto* out = reinterpret_cast<uint8_t*>(dst);
    for (int y = 0; y < rows; ++y) {
        // y is the picture row from the top; find where it is stored in the frame.
        const int stored = topDown ? y : height - 1 - y;
        // In a bottom-up frame of 480 rows, picture row 0 is stored row 479. The cast makes the
        // product a size_t, so a large offset does not overflow int.
        const uint8_t* s = src + static_cast<size_t>(stored) * srcPitch;
        uint8_t* d = out + static_cast<size_t>(y) * dstPitch;
        for (int x = 0; x < columns; ++x) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
            s += 3;
            d += 4;
        }
    }
}

// The format must hold one conversion that takes an unsigned, as the result code is the sole
// argument. Text beyond 511 characters is cut off.
void ReportVideoError(const char* format, Result result) {
    char text[512];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(result));
    platform::ShowMessageBox(kVideoErrorCaption, text, platform::BoxIcon::Error);
}

// Does nothing when no graph was made or it is already released. Both globals are cleared, so a
// later BuildGraph would create a new graph.
void ReleaseGraphBuilderAtExit() {
    if (!g_graphBuilderCreated) return;
    if (g_graphBuilder) g_graphBuilder->QueryMediaControl()->Stop();
    g_graphBuilder.reset();
    g_graphBuilderCreated = false;
}

CTextureRenderer::CTextureRenderer(Result* result) { *result = kOk; }

CTextureRenderer::~CTextureRenderer() {
    if (!stopped_) StopGraph();
    control_.reset();
    position_.reset();
    event_.reset();
    // Called while this class's members still exist: DoRenderSample uses the mutex and the frame
    // buffer, which are destroyed right after this body.
    LeaveGraph();
}

void CTextureRenderer::SetTextureAccess(CVideoTextureAccess* access) {
    g_access = access ? access : &g_engineAccess;
}

std::unique_ptr<CTextureRenderer> CTextureRenderer::BuildGraph(TextureHandle texture, const char* file,
                                                               int loopSeconds) {
    if (!g_graphBuilder) {
        g_graphBuilder = FilterGraph::Create();
        if (!g_graphBuilder) return nullptr;
        g_graphBuilderCreated = true;
    }
    FilterGraph& graph = *g_graphBuilder;

    Result hr = kOk;
    std::unique_ptr<CTextureRenderer> renderer(new CTextureRenderer(&hr));
    if (Failed(hr)) {
        ReportVideoError("Could not create texture renderer object!  hr=0x%x", hr);
        return nullptr;
    }
    // Set before the renderer joins the graph, since DoRenderSample drops frames while the handle
    // is 0.
    renderer->texture_ = texture;
    renderer->loop_ = loopSeconds;

    hr = graph.AddFilter(renderer.get(), "TEXTURERENDERER");
    if (Failed(hr)) {
        ReportVideoError("Could not add renderer filter to graph!  hr=0x%x", hr);
        return nullptr;
    }

    SourceFilter* source = nullptr;
    const std::string path = file ? platform::NativePath(file) : std::string();
    // A null file has become an empty path, which fails like one that is too long: 260 characters
    // pass, 261 do not.
    hr = path.empty() || path.size() > kMaxVideoPath ? kInvalidArg
                                                     : graph.AddSourceFilter(path.c_str(), "SOURCE", &source);
    if (Failed(hr)) {
        ReportVideoError("Could not create source filter to graph!  hr=0x%x", hr);
        return nullptr;
    }

    Pin* input = nullptr;
    Pin* output = nullptr;
    hr = renderer->FindPin("In", &input);
    if (Failed(hr)) {
        // The renderer leaves the graph through its destructor on return, but the source is just a
        // raw pointer here and must be removed explicitly.
        graph.RemoveSource(source);
        ReportVideoError("Could not find input pin!  hr=0x%x", hr);
        return nullptr;
    }
    hr = source->FindPin("Output", &output);
    if (Failed(hr)) {
        graph.RemoveSource(source);
        ReportVideoError("Could not find output pin!  hr=0x%x", hr);
        return nullptr;
    }
    hr = graph.Connect(output, input);
    if (Failed(hr)) {
        graph.RemoveSource(source);
        ReportVideoError("Could not connect pins!  hr=0x%x", hr);
        return nullptr;
    }

    // From here on, destroying the renderer also stops the shared graph. Before this point
    // control_ is null, so a failed build does not call Stop on videos already running.
    renderer->control_ = graph.QueryMediaControl();
    renderer->position_ = graph.QueryMediaPosition();
    renderer->event_ = graph.QueryMediaEvent();
    hr = renderer->control_->Run();
    if (Failed(hr)) {
        ReportVideoError("Could not run the DirectShow graph!  hr=0x%x", hr);
        return nullptr;
    }
    return renderer;
}

// Accepts RGB24 alone because CopyVideoFrame steps three bytes per source pixel.
Result CTextureRenderer::CheckMediaType(const MediaType& type) {
    if (type.formatType != FormatType::VideoInfo) return kInvalidArg;
    if (type.major != MajorType::Video || type.subtype != SubType::RGB24) return kFail;
    return kOk;
}

// A bad size is refused before any field changes. A bitmap height of -240 is stored as height_ 240
// with topDown_ true.
Result CTextureRenderer::SetMediaType(const MediaType& type) {
    const int width = type.bitmap.width;
    const int height = type.bitmap.height < 0 ? -type.bitmap.height : type.bitmap.height;
    if (width <= 0 || height <= 0) return kInvalidArg;
    width_ = width;
    height_ = height;
    // A negative height is a top-down frame; it is shown upright too.
    topDown_ = type.bitmap.height < 0;
    pitch_ = Rgb24Pitch(width);
    return kOk;
}

// Dropped frames also return kOk, so a short or late sample is not reported as a failure. With a
// pitch of 960 and 240 rows, a sample needs at least 230400 bytes; the check keeps assign from
// reading past its end.
Result CTextureRenderer::DoRenderSample(const MediaSample& sample) {
    if (texture_.load() == 0 || ShuttingDown()) return kOk;
    const size_t size = static_cast<size_t>(pitch_) * height_;
    if (!sample.GetPointer() || sample.GetActualDataLength() < 0 ||
        static_cast<size_t>(sample.GetActualDataLength()) < size)
        return kOk;
    std::lock_guard<std::mutex> lock(frameMutex_);
    // Replaces a frame that was not uploaded yet, so a slow main thread skips pictures instead of
    // queueing them.
    frame_.assign(sample.GetPointer(), sample.GetPointer() + size);
    framePending_ = true;
    return kOk;
}

void CTextureRenderer::UploadFrame() {
    const TextureHandle texture = texture_.load();
    if (texture == 0 || ShuttingDown()) return;
    std::lock_guard<std::mutex> lock(frameMutex_);
    if (!framePending_) return;
    int width = 0;
    int height = 0;
    int pitch = 0;
    uint32_t* pixels = g_access->Lock(texture, &width, &height, &pitch);
    // A texture that cannot be locked now (a device reset, say) gets the frame later.
    if (!pixels) return;
    CopyVideoFrame(frame_.data(), pitch_, width_, height_, topDown_, pixels, width, height, pitch);
    g_access->Unlock(texture);
    // Cleared after the copy, so the same picture is not copied again on the next call.
    framePending_ = false;
}

void CTextureRenderer::CheckLoop() {
    if (event_) {
        long code = 0;
        intptr_t param1 = 0;
        intptr_t param2 = 0;
        // The zero timeout keeps the main loop from waiting. One event is taken per call, and its
        // parameters are freed whatever its code.
        if (event_->GetEvent(&code, &param1, &param2, 0) == kOk) {
            if (code == Event_Complete && position_) position_->PutCurrentPosition(0);
            event_->FreeEventParams(code, param1, param2);
        }
    }
    double seconds = 0;
    // The comparison is strict: with loop_ 10, position 10.0 plays on and 10.04 rewinds. A loop_
    // of 0 leaves only the end event to restart the video.
    if (position_ && position_->GetCurrentPosition(&seconds) == kOk && loop_ > 0 && seconds > loop_)
        position_->PutCurrentPosition(0);
}

void CTextureRenderer::StopGraph() {
    // Zeroed before Stop, so frames delivered while the graph is stopping are ignored.
    texture_ = 0;
    if (stopped_) return;
    stopped_ = true;
    if (control_) control_->Stop();
    control_.reset();
    event_.reset();
    position_.reset();
}
