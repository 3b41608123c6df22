// The graphics device over OpenGL 2.1 (compatibility profile, fixed function) with
// framebuffer objects, on the GL context of the engine's SDL window.
//
// Every drawing surface is a framebuffer object whose row 0 is the top of the
// picture; the back buffer is one too, copied into the window on Present (scaled
// when the window's drawable has another size, as a display mode would). The
// projection is corrected once per draw for the device conventions: a half-pixel
// shift (pixel centres at integers), the y flip of top-down surfaces and clip depth
// 0..1 mapped to GL's -1..1.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "platform/gfx/device.h"
#include "platform/gfx/frame_damage.h"
#include "platform/sdl/window_internal.h"
#include "platform/system.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace platform::gfx {

namespace {

std::atomic<testing::ForcedState> g_forced{testing::ForcedState::None};
std::atomic<bool> g_submitDisabled{false};
std::atomic<bool> g_shortcuts{true};
std::atomic<bool> g_partial{true};
bool g_forceCopy = false;
int g_failCreations = 0;
bool g_swapScripted = false;
testing::SwapBehaviour g_swap;

constexpr int kStages = 2;

// Mesa's renderers that run on the processor.
bool SoftwareRasteriser() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (std::strstr(renderer, name)) return true;
    return false;
}

int FullChain(int w, int h) {
    int levels = 1;
    while (w > 1 || h > 1) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        ++levels;
    }
    return levels;
}

int Pow2(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

GLenum InternalFormat(Format f) {
    switch (f) {
        case Format::A8R8G8B8: return GL_RGBA8;
        case Format::X8R8G8B8: return GL_RGB8;
        case Format::A1R5G5B5: return GL_RGB5_A1;
        case Format::X1R5G5B5: return GL_RGB5;
        case Format::R5G6B5: return GL_RGB565;
        case Format::A4R4G4B4: return GL_RGBA4;
        // Compressed files are decoded; they keep their format's name for Lock.
        case Format::DXT1:
        case Format::DXT3:
        case Format::DXT5: return GL_RGBA8;
        default: return 0;
    }
}

GLenum BlendToGl(uint32_t b) {
    switch (b) {
        case Blend_Zero: return GL_ZERO;
        case Blend_One: return GL_ONE;
        case Blend_SrcAlpha: return GL_SRC_ALPHA;
        case Blend_InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case Blend_DestAlpha: return GL_DST_ALPHA;
        case Blend_InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        default: return GL_ONE;
    }
}

GLenum CompareToGl(uint32_t c) {
    switch (c) {
        case Cmp_Never: return GL_NEVER;
        case Cmp_Less: return GL_LESS;
        case Cmp_Equal: return GL_EQUAL;
        case Cmp_LessEqual: return GL_LEQUAL;
        case Cmp_Greater: return GL_GREATER;
        case Cmp_NotEqual: return GL_NOTEQUAL;
        case Cmp_GreaterEqual: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// The comparison of 8-bit alpha against an integer reference. GL quantises the
// reference to the colour buffer's precision, so references stay whole steps:
// "at least r" becomes "above r - 1".
void SetAlphaFunc(uint32_t func, uint32_t ref) {
    ref = std::min<uint32_t>(ref, 255);
    if (func == Cmp_GreaterEqual) {
        if (ref == 0) glAlphaFunc(GL_ALWAYS, 0.0f);
        else glAlphaFunc(GL_GREATER, float(ref - 1) / 255.0f);
        return;
    }
    glAlphaFunc(CompareToGl(func), float(ref) / 255.0f);
}

GLenum ArgToGl(uint32_t a) {
    switch (a) {
        case Arg_Diffuse: return GL_PRIMARY_COLOR;
        case Arg_Current: return GL_PREVIOUS;
        case Arg_Texture: return GL_TEXTURE;
        case Arg_TFactor: return GL_CONSTANT;
        default: return GL_PREVIOUS;
    }
}

void ArgbToFloats(uint32_t c, float out[4]) {
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

// How a draw may be sent so that a software rasteriser does less for the same pixels.
struct Shortcut {
    bool exact = false;   // texel centres fall on pixel centres: point filter
    bool opaque = false;  // and every texel and vertex is opaque: no blending, no alpha test
};

// A frame redrawn in part is redrawn in at most this many rectangles; and a window
// presented by copying rectangles gets the whole back buffer every so many frames
// (a part of it that another window uncovered is then shown again).
constexpr size_t kDamageRects = 12;
constexpr int kWholePresentFrames = 30;

// Everything that decides a recorded command's pixels besides its vertices. Zeroed
// before it is filled, so that two compare byte for byte.
struct CommandState {
    uint32_t kind;  // CommandKind
    uint32_t rs[int(RenderState::Count)];
    uint32_t ts[kStages][int(StageState::Count)];
    const Texture* texture[kStages];
    uint64_t version[kStages];
    Matrix transforms[3];
    Viewport viewport;
    uint32_t fvf;
    int32_t stride;
    uint32_t exact, opaque;  // the draw's shortcut
    uint32_t clearArgb;
    float clearZ;
};
enum CommandKind : uint32_t { Command_Clear, Command_Triangles, Command_Lines };

// A texel coordinate that maps to pixel centres must be within this of the ideal.
constexpr double kTexelTolerance = 1.0 / 1024.0;

// Whether a stage-0 alpha argument is opaque, given what is known of the texture,
// the vertices and the texture factor.
bool OpaqueArg(uint32_t arg, bool texture, bool vertices, uint32_t factor) {
    switch (arg) {
        case Arg_Texture: return texture;
        case Arg_Diffuse:
        case Arg_Current: return vertices;
        case Arg_TFactor: return factor >> 24 == 0xFF;
        default: return false;
    }
}

// The alpha test's comparison of an 8-bit alpha against its reference.
bool AlphaPasses(uint32_t func, uint32_t alpha, uint32_t ref) {
    switch (func) {
        case Cmp_Never: return false;
        case Cmp_Less: return alpha < ref;
        case Cmp_Equal: return alpha == ref;
        case Cmp_LessEqual: return alpha <= ref;
        case Cmp_Greater: return alpha > ref;
        case Cmp_NotEqual: return alpha != ref;
        case Cmp_GreaterEqual: return alpha >= ref;
        default: return true;
    }
}

}  // namespace

class GfxDeviceImpl final : public GfxDevice {
public:
    ~GfxDeviceImpl() override;
    bool Init(const PresentParams& params, std::string* error);

    DeviceStatus TestCooperativeLevel() override;
    bool Reset(const PresentParams& params) override;
    const PresentParams& Params() const override { return params_; }
    Caps GetCaps() const override { return caps_; }
    uint64_t AvailableTextureMemory() const override { return uint64_t(512) << 20; }

    Texture* CreateTexture(int width, int height, int levels, bool renderTarget, Format format,
                           uint32_t reuseHandle) override;
    void ReleaseTexture(Texture* texture) override;
    Texture* TextureFromHandle(uint32_t handle) override;
    void UploadImage(Texture* texture, const uint32_t* argb, int w, int h) override;
    std::unique_ptr<Surface> CreateDepthSurface(int width, int height, Format format) override;
    std::unique_ptr<Surface> GetTextureSurface(Texture* texture) override;
    std::unique_ptr<GfxVertexBuffer> CreateVertexBuffer(int bytes) override;
    std::unique_ptr<IndexBuffer> CreateIndexBuffer(int count) override;

    Surface* GetBackBuffer() override { return backColor_.get(); }
    Surface* GetBackBufferDepth() override { return backDepth_.get(); }
    bool SetRenderTarget(Surface* color, Surface* depth) override;

    void SetRenderState(RenderState state, uint32_t value) override;
    uint32_t GetRenderState(RenderState state) const override { return rs_[int(state)]; }
    void SetTextureStageState(int stage, StageState state, uint32_t value) override;
    uint32_t GetTextureStageState(int stage, StageState state) const override {
        return stage >= 0 && stage < kStages ? ts_[stage][int(state)] : 0;
    }
    void SetTexture(int stage, Texture* texture) override;
    void SetTransform(TransformKind kind, const Matrix& m) override;
    Matrix GetTransform(TransformKind kind) const override { return transforms_[int(kind)]; }
    void SetViewport(const Viewport& viewport) override;
    Viewport GetViewport() const override { return viewport_; }
    void SetVertexFormat(VertexFormat format) override;
    void SetStreamSource(GfxVertexBuffer* buffer, int stride) override;
    void SetIndices(IndexBuffer* buffer, int baseVertex) override;

    void Clear(bool color, bool depth, uint32_t argb, float z) override;
    bool BeginScene() override;
    void EndScene() override;
    void DrawPrimitive(Prim prim, int startVertex, int primCount) override;
    void DrawIndexedPrimitive(Prim prim, int minIndex, int numVertices, int startIndex, int primCount) override;
    bool Present() override;
    bool SwapIntervalAccepted() const override { return intervalAccepted_; }
    bool ReadBackBuffer(std::vector<uint32_t>* argb, int* width, int* height) override;
    bool DrawsIntoWindow() const override { return direct_; }

    const Stats& GetStats() const override { return stats_; }
    void ResetStats() override { stats_ = Stats{}; }

    // Used by the resource objects.
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }
    void MakeCurrent();
    void UploadLevel0(Texture* t, int left, int top, int w, int h);
    void ReadLevel0(Texture* t);
    void ForgetTexture(Texture* t);
    void ForgetSurface(Surface* s);
    void ForgetVertexBuffer(GfxVertexBuffer* b);

private:
    bool MakeBackBuffer(std::string* error);
    // Decides from the window's drawable size whether the back buffer is the window's
    // own framebuffer, and has the driver take a new size of it.
    void UpdateDirect(int drawableW, int drawableH);
    // A window presented by copies is never swapped, and the driver takes the window's
    // size for its framebuffer only after a swap: until then it keeps drawing at the
    // old size, which lands the picture shifted in the window. One swap (of black).
    void SwapForNewWindowSize();
    // Asks for the parameters' swap interval and notes whether it was accepted.
    void ApplySwapInterval();
    void DropBackBuffer();
    void DefaultStates();
    void BindTarget();
    void ApplyStates(const Shortcut& shortcut);
    void ApplyStage(int stage, const Shortcut& shortcut);
    void ApplySampler(Texture* t, int stage, bool point);
    // The texture stage 0 samples in the next draw, or null.
    Texture* SampledTexture() const;
    // Of the vertices at base (count of them), the primitives from first, or by indices.
    Shortcut ShortcutFor(const unsigned char* base, size_t count, const uint16_t* indices, int first, int primCount);
    // The alpha test keeps out only what the blend would leave unchanged.
    bool AlphaTestChangesNothing() const;
    void SetupVertexArrays(const unsigned char* base);
    // Sends the pixels of the stages' textures that another thread wrote.
    void UploadDirtyTextures();
    void DrawArraysNow(Prim prim, const unsigned char* base, int vertexCount, const Shortcut& shortcut);
    // Clears the viewport, within the rectangle when one is given (the scissor then
    // stays on that rectangle).
    void ClearNow(bool color, bool depth, uint32_t argb, float z, const damage::Rect* within);
    void ScissorTo(const damage::Rect& r);
    damage::Rect TargetRect() const;
    damage::Rect ViewportRect() const;

    // Partial redraw. On a software rasteriser, where every pixel costs, a frame into
    // a back buffer that keeps its pixels from one present to the next (a framebuffer
    // object, or a window presented by copying rectangles) is recorded and drawn at
    // Present only where it differs from the last frame.
    enum class FrameMode { Fresh, Recording, Immediate };
    bool PartialApplies() const;
    // Whether the next command into the current target is recorded (the first command
    // of a frame into the back buffer decides the frame's mode); false: it is sent now.
    bool RecordsCommand();
    CommandState CurrentState(uint32_t kind) const;
    void LoadState(const CommandState& state);
    void RecordClear(uint32_t argb);
    // vertices: primCount primitives one after the other.
    void RecordDraw(Prim prim, const unsigned char* vertices, int primCount, const Shortcut& shortcut);
    // The boxes of the pixels each primitive can touch.
    void PrimitiveBoxes(const unsigned char* vertices, int perPrim, int primCount,
                        std::vector<damage::Rect>* boxes) const;
    // The pixels an opaque draw of two triangles sets whatever they held, when they
    // make an upright rectangle; else none.
    damage::Rect RectangleCover(const unsigned char* vertices, int primCount) const;
    // Draws the recorded frame whole and sends the rest of it at once.
    void FlushFrame();
    // Draws the recorded frame in the rectangles (all of it without).
    void DrawRecorded(const std::vector<damage::Rect>* rects);
    // At Present: draws a recorded frame; true when only damage_ was drawn again.
    bool FinishFrame();
    void ForgetFrames();
    // Before the pixels of t change: the recorded commands that sample it are drawn.
    void TextureWrites(Texture* t);
    bool Submitting() const { return !g_submitDisabled.load(std::memory_order_relaxed); }
    void CountChange() { ++stats_.stateChanges; }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::thread::id mainThread_;
    PresentParams params_;
    bool intervalAccepted_ = false;
    uint32_t retraceMs_ = 0;  // a scripted retrace wait
    Caps caps_;
    Stats stats_;
    bool needsReset_ = false;
    bool inScene_ = false;
    // The back buffer is the window's own framebuffer (its size is the drawable's);
    // else a framebuffer object copied into the window on Present.
    bool direct_ = false;
    bool flipped_ = true;        // the current target has row 0 on top
    bool presented_ = false;     // the window's frame was presented since it was drawn
    bool doubleBuffered_ = true;
    int windowDepthBits_ = 0;
    // The drawable size of the window at the last UpdateDirect: while the back buffer
    // is the window's own framebuffer presented by copies, the size the driver's
    // framebuffer has.
    int windowW_ = 0, windowH_ = 0;

    GLuint backFbo_ = 0, backColorRb_ = 0, backDepthRb_ = 0;
    std::unique_ptr<Surface> backColor_, backDepth_;
    Surface* curColor_ = nullptr;
    Surface* curDepth_ = nullptr;
    bool targetDirty_ = true;

    std::mutex tableMutex_;
    std::unordered_map<uint32_t, std::unique_ptr<Texture>> textures_;
    uint32_t nextHandle_ = 1;
    GLuint whiteTexture_ = 0;

    uint32_t rs_[int(RenderState::Count)] = {};
    uint32_t ts_[kStages][int(StageState::Count)] = {};
    Texture* stageTexture_[kStages] = {};
    Matrix transforms_[3];
    Viewport viewport_;
    VertexFormat fvf_ = Fvf_XyzDiffuseTex1;
    GfxVertexBuffer* stream_ = nullptr;
    int stride_ = 24;
    IndexBuffer* indices_ = nullptr;
    int baseVertex_ = 0;

    // What GL has now, so that a draw sends only what changed.
    bool statesDirty_ = true;
    bool stageDirty_[kStages] = {true, true};
    bool arraysValid_ = false;
    const unsigned char* arraysBase_ = nullptr;
    int arraysStride_ = 0;
    VertexFormat arraysFvf_ = Fvf_XyzDiffuseTex1;
    uint32_t envKey_[kStages][7] = {};
    bool envValid_[kStages] = {};
    bool matricesDirty_ = true;
    GLuint boundUnit_[kStages] = {};
    bool unitEnabled_[kStages] = {};
    int glBlend_ = -1, glAlphaTest_ = -1;  // what GL has enabled (-1: not known)

    bool software_ = false;       // a rasteriser on the processor
    bool copySubBuffer_ = false;  // the window is presented by copying rectangles of its back buffer
    FrameMode frameMode_ = FrameMode::Fresh;
    damage::Frame frame_, lastFrame_;
    bool lastFrameShown_ = false;  // the back buffer holds lastFrame_'s pixels
    bool replaying_ = false;
    std::vector<const Texture*> frameTextures_;  // sampled by frame_
    uint64_t nextVersion_ = 0;
    int framesSinceWhole_ = 0;
    damage::RectSet damage_{kDamageRects};
    std::vector<damage::Rect> boxes_;
    std::vector<unsigned char> expanded_;
    std::vector<unsigned char> culled_;  // a recorded draw's primitives that reach a rectangle
};

// ---------------------------------------------------------------- resources

Texture::~Texture() {
    if (owner_) owner_->ForgetTexture(this);
}

uint32_t* Texture::Lock(bool readOnly, int left, int top, int w, int h) {
    if (renderTarget_) return nullptr;
    if (w == 0 || h == 0) {
        left = top = 0;
        w = width_;
        h = height_;
    }
    if (left < 0 || top < 0 || w < 0 || h < 0 || left + w > width_ || top + h > height_) return nullptr;
    mutex_.lock();
    if (locked_) {
        mutex_.unlock();
        return nullptr;
    }
    if (shadow_.empty()) {
        if (owner_ && owner_->OnMainThread()) {
            owner_->ReadLevel0(this);
        } else {
            shadow_.assign(size_t(width_) * size_t(height_), 0u);
        }
    }
    locked_ = true;
    lockReadOnly_ = readOnly;
    lockLeft_ = left;
    lockTop_ = top;
    lockW_ = w;
    lockH_ = h;
    return shadow_.data() + size_t(top) * size_t(width_) + size_t(left);
}

void Texture::Unlock() {
    if (!locked_) return;
    locked_ = false;
    if (!lockReadOnly_) {
        opaqueArea_ = 0;
        if (owner_ && owner_->OnMainThread()) owner_->UploadLevel0(this, lockLeft_, lockTop_, lockW_, lockH_);
        else dirty_ = true;
    }
    mutex_.unlock();
}

void Texture::UploadIfDirty() {
    if (!dirty_.load()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!dirty_.load() || !owner_) return;
    owner_->UploadLevel0(this, 0, 0, width_, height_);
}

Surface::~Surface() {
    if (owner_) owner_->ForgetSurface(this);
}

IndexBuffer::~IndexBuffer() {
    if (owner_ && glName_) {
        owner_->MakeCurrent();
        glDeleteBuffers(1, &glName_);
    }
}

uint16_t* IndexBuffer::Lock() {
    if (locked_) return nullptr;
    locked_ = true;
    return data_.data();
}

void IndexBuffer::Unlock() {
    if (!locked_) return;
    locked_ = false;
    if (!glName_ || g_submitDisabled) return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, glName_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data_.size() * 2), data_.data(), GL_STATIC_DRAW);
}

}  // namespace platform::gfx

GfxVertexBuffer::~GfxVertexBuffer() {
    if (owner_) owner_->ForgetVertexBuffer(this);
}

bool GfxVertexBuffer::Lock(void** data) {
    if (locked_) return false;
    locked_ = true;
    *data = data_.data();
    return true;
}

void GfxVertexBuffer::Unlock() { locked_ = false; }

std::unique_ptr<GfxDevice> GfxDevice::Create(const platform::gfx::PresentParams& params, std::string* error) {
    if (platform::gfx::g_failCreations > 0) {
        --platform::gfx::g_failCreations;
        if (error) *error = "refused for a test";
        return nullptr;
    }
    auto device = std::make_unique<platform::gfx::GfxDeviceImpl>();
    if (!device->Init(params, error)) return nullptr;
    return device;
}

namespace platform::gfx {

// ---------------------------------------------------------------- device

GfxDeviceImpl::~GfxDeviceImpl() {
    MakeCurrent();
    {
        std::lock_guard<std::mutex> lock(tableMutex_);
        for (auto& entry : textures_) {
            Texture* tex = entry.second.get();
            tex->owner_ = nullptr;
            if (tex->fbo_) glDeleteFramebuffers(1, &tex->fbo_);
            if (tex->glName_) glDeleteTextures(1, &tex->glName_);
        }
        textures_.clear();
    }
    if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
    DropBackBuffer();
    if (context_) SDL_GL_DeleteContext(context_);
    if (context_) sdl::LetGoSdlWindow(window_);
}

void GfxDeviceImpl::MakeCurrent() {
    if (context_ && SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

bool GfxDeviceImpl::Init(const PresentParams& params, std::string* error) {
    mainThread_ = std::this_thread::get_id();
    window_ = sdl::SdlWindowOf(params.window);
    if (!window_ || !(SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL)) {
        if (error) *error = "no OpenGL window";
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        if (error) *error = SDL_GetError();
        return false;
    }
    // The window stays until the context is deleted, even once it is closed.
    sdl::HoldSdlWindow(window_);
    SDL_GL_MakeCurrent(window_, context_);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool fbo = (version && version[0] >= '3') ||
                     (extensions && std::strstr(extensions, "GL_ARB_framebuffer_object"));
    if (!fbo) {
        if (error) *error = "OpenGL without framebuffer objects";
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    caps_.maxTextureSize = maxSize > 0 ? maxSize : 2048;
    // A software rasteriser's anisotropic filter costs about three times its linear
    // one per pixel and shows nothing more on a canvas drawn near one to one; it is
    // not offered there.
    GLfloat aniso = 1.0f;
    if (extensions && std::strstr(extensions, "GL_EXT_texture_filter_anisotropic") && !SoftwareRasteriser())
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
    caps_.maxAnisotropy = std::max(1, int(aniso));
    software_ = SoftwareRasteriser();

    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const uint32_t white = 0xFFFFFFFFu;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);

    GLboolean db = GL_TRUE;
    glGetBooleanv(GL_DOUBLEBUFFER, &db);
    doubleBuffered_ = db == GL_TRUE;
    copySubBuffer_ = software_ && doubleBuffered_ && sdl::X11CanCopySubBuffer(window_);
    if (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &windowDepthBits_) != 0) windowDepthBits_ = 0;

    params_ = params;
    if (!MakeBackBuffer(error)) return false;
    ApplySwapInterval();
    DefaultStates();
    return true;
}

void GfxDeviceImpl::UpdateDirect(int drawableW, int drawableH) {
    const Format f = params_.backBufferFormat;
    const bool direct = drawableW == params_.backBufferWidth && drawableH == params_.backBufferHeight &&
                        (f == Format::X8R8G8B8 || f == Format::A8R8G8B8) &&
                        (!params_.autoDepth || windowDepthBits_ >= 16) && !g_forceCopy;
    if (direct != direct_) {
        ForgetFrames();
        direct_ = direct;
        targetDirty_ = true;
    } else if (direct_ && copySubBuffer_ && (drawableW != windowW_ || drawableH != windowH_)) {
        // (Coming from a back buffer copied into the window, the last present swapped.)
        SwapForNewWindowSize();
    }
    windowW_ = drawableW;
    windowH_ = drawableH;
}

void GfxDeviceImpl::SwapForNewWindowSize() {
    MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window_);
    // Nothing of the window's last frame is left: the next one is drawn and shown whole.
    ForgetFrames();
    targetDirty_ = true;
}

bool GfxDeviceImpl::MakeBackBuffer(std::string* error) {
    const int w = std::max(1, params_.backBufferWidth), h = std::max(1, params_.backBufferHeight);
    GLenum fmt = InternalFormat(params_.backBufferFormat);
    if (!fmt || params_.backBufferFormat == Format::A4R4G4B4) fmt = GL_RGB8;
    glGenFramebuffers(1, &backFbo_);
    // A texture, so that Present can draw it into the window.
    glGenTextures(1, &backColorRb_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, backColorRb_);
    boundUnit_[0] = 0xFFFFFFFFu;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(fmt), w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backColorRb_, 0);
    backColor_.reset(new Surface);
    backColor_->kind_ = Surface::Kind::BackColor;
    backColor_->width_ = w;
    backColor_->height_ = h;
    backColor_->format_ = params_.backBufferFormat;
    if (params_.autoDepth) {
        glGenRenderbuffers(1, &backDepthRb_);
        glBindRenderbuffer(GL_RENDERBUFFER, backDepthRb_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, backDepthRb_);
        backDepth_.reset(new Surface);
        backDepth_->kind_ = Surface::Kind::BackDepth;
        backDepth_->width_ = w;
        backDepth_->height_ = h;
        backDepth_->format_ = Format::D16;
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (error) *error = "back buffer incomplete";
        return false;
    }
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | (params_.autoDepth ? GL_DEPTH_BUFFER_BIT : 0));
    curColor_ = backColor_.get();
    curDepth_ = backDepth_.get();
    targetDirty_ = true;
    int dw = 0, dh = 0;
    sdl::FramebufferSize(params_.window, &dw, &dh);
    UpdateDirect(dw, dh);
    return true;
}

void GfxDeviceImpl::DropBackBuffer() {
    ForgetFrames();
    frameMode_ = FrameMode::Fresh;
    frame_.Clear();
    if (backFbo_) glDeleteFramebuffers(1, &backFbo_);
    if (backColorRb_) glDeleteTextures(1, &backColorRb_);
    if (backDepthRb_) glDeleteRenderbuffers(1, &backDepthRb_);
    backFbo_ = backColorRb_ = backDepthRb_ = 0;
    backColor_.reset();
    backDepth_.reset();
    curColor_ = curDepth_ = nullptr;
}

void GfxDeviceImpl::DefaultStates() {
    for (auto& v : rs_) v = 0;
    rs_[int(RenderState::CullMode)] = 0;
    rs_[int(RenderState::SrcBlend)] = Blend_One;
    rs_[int(RenderState::DestBlend)] = Blend_Zero;
    rs_[int(RenderState::AlphaFunc)] = Cmp_Always;
    rs_[int(RenderState::ZEnable)] = params_.autoDepth ? 1 : 0;
    rs_[int(RenderState::ZWriteEnable)] = 1;
    rs_[int(RenderState::TextureFactor)] = 0xFFFFFFFFu;
    rs_[int(RenderState::Clipping)] = 1;
    for (int s = 0; s < kStages; ++s) {
        uint32_t* t = ts_[s];
        t[int(StageState::ColorOp)] = s == 0 ? Op_Modulate : Op_Disable;
        t[int(StageState::ColorArg1)] = Arg_Texture;
        t[int(StageState::ColorArg2)] = Arg_Current;
        t[int(StageState::AlphaOp)] = s == 0 ? Op_SelectArg1 : Op_Disable;
        t[int(StageState::AlphaArg1)] = Arg_Texture;
        t[int(StageState::AlphaArg2)] = Arg_Current;
        t[int(StageState::MagFilter)] = Filter_Point;
        t[int(StageState::MinFilter)] = Filter_Point;
        t[int(StageState::MipFilter)] = Filter_None;
        t[int(StageState::MaxAnisotropy)] = 1;
        t[int(StageState::AddressU)] = Address_Wrap;
        t[int(StageState::AddressV)] = Address_Wrap;
        stageTexture_[s] = nullptr;
        stageDirty_[s] = true;
        envValid_[s] = false;
        boundUnit_[s] = 0xFFFFFFFFu;
        unitEnabled_[s] = false;
    }
    for (auto& m : transforms_) m = MatrixIdentity();
    viewport_ = Viewport{0, 0, backColor_ ? backColor_->width_ : 0, backColor_ ? backColor_->height_ : 0, 0.0f, 1.0f};
    statesDirty_ = matricesDirty_ = targetDirty_ = true;
    stream_ = nullptr;
    indices_ = nullptr;
    arraysValid_ = false;
    // GL state that never changes.
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glDepthFunc(GL_LEQUAL);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}

DeviceStatus GfxDeviceImpl::TestCooperativeLevel() {
    switch (g_forced.load()) {
        case testing::ForcedState::Lost: needsReset_ = true; return DeviceStatus::Lost;
        case testing::ForcedState::NotReset:
        case testing::ForcedState::ResetRefused: return DeviceStatus::NotReset;
        default: break;
    }
    if (!params_.windowed && !sdl::WindowShownActive(params_.window)) {
        needsReset_ = true;
        return DeviceStatus::Lost;
    }
    return needsReset_ ? DeviceStatus::NotReset : DeviceStatus::Ok;
}

bool GfxDeviceImpl::Reset(const PresentParams& params) {
    const auto forced = g_forced.load();
    if (forced == testing::ForcedState::Lost || forced == testing::ForcedState::ResetRefused) return false;
    if (!params.windowed && !sdl::WindowShownActive(params.window)) {
        needsReset_ = true;
        return false;
    }
    if (inScene_) return false;
    MakeCurrent();
    const PresentParams old = params_;
    params_ = params;
    params_.window = old.window;
    DropBackBuffer();
    std::string error;
    if (!MakeBackBuffer(&error)) {
        params_ = old;
        DropBackBuffer();
        MakeBackBuffer(&error);
        return false;
    }
    ApplySwapInterval();
    DefaultStates();
    needsReset_ = false;
    if (forced == testing::ForcedState::NotReset) g_forced = testing::ForcedState::None;
    return true;
}

Texture* GfxDeviceImpl::CreateTexture(int width, int height, int levels, bool renderTarget, Format format,
                                      uint32_t reuseHandle) {
    if (width <= 0 || height <= 0) return nullptr;
    const int w = Pow2(width), h = Pow2(height);
    if (w > caps_.maxTextureSize || h > caps_.maxTextureSize) return nullptr;
    const GLenum internal = InternalFormat(format);
    if (!internal) return nullptr;
    if (renderTarget && format != Format::A8R8G8B8 && format != Format::X8R8G8B8) return nullptr;
    MakeCurrent();
    std::unique_ptr<Texture> t(new Texture);
    t->owner_ = this;
    t->version_ = ++nextVersion_;
    t->width_ = w;
    t->height_ = h;
    t->levels_ = levels <= 0 ? FullChain(w, h) : std::min(levels, FullChain(w, h));
    if (renderTarget) t->levels_ = 1;
    t->format_ = format;
    t->renderTarget_ = renderTarget;
    glGenTextures(1, &t->glName_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t->glName_);
    boundUnit_[0] = 0xFFFFFFFFu;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t->levels_ - 1);
    // Every level starts transparent black, as the padding of a rounded-up image.
    // A texture that can be locked keeps level 0 in memory from the start (as a
    // managed texture has its system copy), so that a lock on another thread sees
    // the real pixels.
    std::vector<uint32_t> zeros(size_t(w) * size_t(h), 0u);
    int lw = w, lh = h;
    for (int level = 0; level < t->levels_; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GLint(internal), lw, lh, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     zeros.data());
        lw = std::max(1, lw / 2);
        lh = std::max(1, lh / 2);
    }
    if (glGetError() != GL_NO_ERROR) {
        t->owner_ = nullptr;
        glDeleteTextures(1, &t->glName_);
        return nullptr;
    }
    if (!renderTarget) t->shadow_ = std::move(zeros);
    Texture* raw = t.get();
    std::lock_guard<std::mutex> lock(tableMutex_);
    uint32_t handle = reuseHandle;
    if (!handle || textures_.count(handle)) {
        while (nextHandle_ == 0 || textures_.count(nextHandle_)) ++nextHandle_;
        handle = nextHandle_++;
    }
    raw->handle_ = handle;
    textures_[handle] = std::move(t);
    return raw;
}

void GfxDeviceImpl::ReleaseTexture(Texture* texture) {
    if (!texture) return;
    std::unique_ptr<Texture> doomed;
    {
        std::lock_guard<std::mutex> lock(tableMutex_);
        auto it = textures_.find(texture->handle_);
        if (it == textures_.end() || it->second.get() != texture) return;
        doomed = std::move(it->second);
        textures_.erase(it);
    }
    // Wait for a lock held on another thread to end before the memory goes.
    doomed->mutex_.lock();
    doomed->mutex_.unlock();
}

Texture* GfxDeviceImpl::TextureFromHandle(uint32_t handle) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> lock(tableMutex_);
    auto it = textures_.find(handle);
    return it == textures_.end() ? nullptr : it->second.get();
}

void GfxDeviceImpl::ForgetTexture(Texture* t) {
    MakeCurrent();
    TextureWrites(t);
    for (int s = 0; s < kStages; ++s)
        if (stageTexture_[s] == t) {
            stageTexture_[s] = nullptr;
            stageDirty_[s] = true;
        }
    if (curColor_ && curColor_->kind_ == Surface::Kind::TextureLevel && curColor_->texture_ == t) {
        curColor_ = backColor_.get();
        curDepth_ = backDepth_.get();
        targetDirty_ = true;
    }
    if (t->fbo_) glDeleteFramebuffers(1, &t->fbo_);
    if (t->glName_) glDeleteTextures(1, &t->glName_);
    for (int s = 0; s < kStages; ++s)
        if (boundUnit_[s] == t->glName_) boundUnit_[s] = 0xFFFFFFFFu;
    t->fbo_ = t->glName_ = 0;
}

void GfxDeviceImpl::ForgetSurface(Surface* s) {
    if (curDepth_ == s) {
        curDepth_ = nullptr;
        targetDirty_ = true;
    }
    if (curColor_ == s) {
        curColor_ = backColor_.get();
        curDepth_ = backDepth_.get();
        targetDirty_ = true;
    }
    if (s->renderbuffer_) {
        MakeCurrent();
        glDeleteRenderbuffers(1, &s->renderbuffer_);
    }
}

void GfxDeviceImpl::ForgetVertexBuffer(GfxVertexBuffer* b) {
    if (stream_ == b) stream_ = nullptr;
    arraysValid_ = false;
    if (b->glName_) {
        MakeCurrent();
        glDeleteBuffers(1, &b->glName_);
    }
}

void GfxDeviceImpl::UploadImage(Texture* t, const uint32_t* argb, int w, int h) {
    if (!t || !argb || w <= 0 || h <= 0) return;
    w = std::min(w, t->width_);
    h = std::min(h, t->height_);
    TextureWrites(t);
    std::lock_guard<std::mutex> lock(t->mutex_);
    if (!t->shadow_.empty()) {
        for (int y = 0; y < h; ++y)
            std::memcpy(&t->shadow_[size_t(y) * size_t(t->width_)], argb + size_t(y) * size_t(w), size_t(w) * 4);
    }
    MakeCurrent();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t->glName_);
    boundUnit_[0] = 0xFFFFFFFFu;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (t->levels_ > 1) glGenerateMipmap(GL_TEXTURE_2D);
    // Formats without alpha read as opaque whatever the image says.
    const Format f = t->format_;
    bool opaque = f == Format::X8R8G8B8 || f == Format::X1R5G5B5 || f == Format::R5G6B5;
    if (!opaque) {
        uint32_t all = 0xFFFFFFFFu;
        for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) all &= argb[i];
        opaque = all >> 24 == 0xFF;
    }
    t->opaqueArea_ = opaque ? uint32_t(w) << 16 | uint32_t(h) : 0u;
}

void GfxDeviceImpl::UploadLevel0(Texture* t, int left, int top, int w, int h) {
    t->dirty_ = false;
    TextureWrites(t);
    if (!t->glName_ || t->shadow_.empty()) return;
    MakeCurrent();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t->glName_);
    boundUnit_[0] = 0xFFFFFFFFu;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, t->width_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, left, top, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    t->shadow_.data() + size_t(top) * size_t(t->width_) + size_t(left));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (t->levels_ > 1) glGenerateMipmap(GL_TEXTURE_2D);
}

void GfxDeviceImpl::ReadLevel0(Texture* t) {
    t->shadow_.assign(size_t(t->width_) * size_t(t->height_), 0u);
    if (!t->glName_) return;
    MakeCurrent();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t->glName_);
    boundUnit_[0] = 0xFFFFFFFFu;
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, t->shadow_.data());
}

std::unique_ptr<Surface> GfxDeviceImpl::CreateDepthSurface(int width, int height, Format format) {
    if (width <= 0 || height <= 0 || width > caps_.maxTextureSize || height > caps_.maxTextureSize) return nullptr;
    if (format != Format::D16) return nullptr;
    MakeCurrent();
    std::unique_ptr<Surface> s(new Surface);
    s->owner_ = this;
    s->kind_ = Surface::Kind::Depth;
    s->width_ = width;
    s->height_ = height;
    s->format_ = format;
    glGenRenderbuffers(1, &s->renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, s->renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    if (glGetError() != GL_NO_ERROR) return nullptr;
    return s;
}

std::unique_ptr<Surface> GfxDeviceImpl::GetTextureSurface(Texture* texture) {
    if (!texture || !texture->renderTarget_) return nullptr;
    std::unique_ptr<Surface> s(new Surface);
    s->owner_ = this;
    s->kind_ = Surface::Kind::TextureLevel;
    s->texture_ = texture;
    s->width_ = texture->width_;
    s->height_ = texture->height_;
    s->format_ = texture->format_;
    return s;
}

std::unique_ptr<GfxVertexBuffer> GfxDeviceImpl::CreateVertexBuffer(int bytes) {
    if (bytes <= 0) return nullptr;
    MakeCurrent();
    std::unique_ptr<GfxVertexBuffer> b(new GfxVertexBuffer);
    b->owner_ = this;
    // Vertices are drawn from memory: the driver streams them, which costs less
    // than replacing a buffer object's storage at every draw.
    b->data_.assign(size_t(bytes), 0);
    return b;
}

std::unique_ptr<IndexBuffer> GfxDeviceImpl::CreateIndexBuffer(int count) {
    if (count <= 0) return nullptr;
    MakeCurrent();
    std::unique_ptr<IndexBuffer> b(new IndexBuffer);
    b->owner_ = this;
    b->data_.assign(size_t(count), 0);
    glGenBuffers(1, &b->glName_);
    return b;
}

bool GfxDeviceImpl::SetRenderTarget(Surface* color, Surface* depth) {
    if (!color) return false;
    if (color->kind_ != Surface::Kind::BackColor && color->kind_ != Surface::Kind::TextureLevel) return false;
    if (depth && (depth->width_ < color->width_ || depth->height_ < color->height_)) return false;
    if (depth && depth->kind_ == Surface::Kind::BackDepth && color->kind_ != Surface::Kind::BackColor) return false;
    if (color->kind_ == Surface::Kind::TextureLevel && (!color->texture_ || !color->texture_->glName_)) return false;
    if (color != curColor_ || depth != curDepth_) ++stats_.stateChanges;
    curColor_ = color;
    curDepth_ = depth;
    targetDirty_ = true;
    viewport_ = Viewport{0, 0, color->width_, color->height_, 0.0f, 1.0f};
    matricesDirty_ = true;
    BindTarget();
    return true;
}

void GfxDeviceImpl::BindTarget() {
    if (!targetDirty_) return;
    targetDirty_ = false;
    MakeCurrent();
    if (!curColor_) curColor_ = backColor_.get();
    flipped_ = !(curColor_->kind_ == Surface::Kind::BackColor && direct_);
    if (curColor_->kind_ == Surface::Kind::BackColor && direct_) {
        // The window's own framebuffer, with its own depth buffer.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        presented_ = false;
    } else if (curColor_->kind_ == Surface::Kind::BackColor) {
        glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
        // The back buffer keeps its own depth attached; without it no depth.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  curDepth_ ? (curDepth_->kind_ == Surface::Kind::BackDepth ? backDepthRb_
                                                                                            : curDepth_->renderbuffer_)
                                            : 0);
    } else {
        Texture* t = curColor_->texture_;
        if (!t->fbo_) {
            glGenFramebuffers(1, &t->fbo_);
            glBindFramebuffer(GL_FRAMEBUFFER, t->fbo_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->glName_, 0);
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, t->fbo_);
        }
        const GLuint rb = curDepth_ ? curDepth_->renderbuffer_ : 0;
        if (t->fboDepth_ != rb) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
            t->fboDepth_ = rb;
        }
    }
    // The viewport, and the depth test, which needs a depth surface.
    matricesDirty_ = true;
    statesDirty_ = true;
}

void GfxDeviceImpl::SetRenderState(RenderState state, uint32_t value) {
    uint32_t& slot = rs_[int(state)];
    if (slot == value) return;
    slot = value;
    CountChange();
    statesDirty_ = true;
    if (state == RenderState::TextureFactor) stageDirty_[0] = stageDirty_[1] = true;
}

void GfxDeviceImpl::SetTextureStageState(int stage, StageState state, uint32_t value) {
    if (stage < 0 || stage >= kStages) return;
    uint32_t& slot = ts_[stage][int(state)];
    if (slot == value) return;
    slot = value;
    CountChange();
    stageDirty_[stage] = true;
}

void GfxDeviceImpl::SetTexture(int stage, Texture* texture) {
    if (stage < 0 || stage >= kStages) return;
    if (stageTexture_[stage] == texture) return;
    stageTexture_[stage] = texture;
    CountChange();
    ++stats_.textureChanges;
    stageDirty_[stage] = true;
}

void GfxDeviceImpl::SetTransform(TransformKind kind, const Matrix& m) {
    transforms_[int(kind)] = m;
    matricesDirty_ = true;
}

void GfxDeviceImpl::SetViewport(const Viewport& v) {
    viewport_ = v;
    matricesDirty_ = true;
}

void GfxDeviceImpl::SetVertexFormat(VertexFormat format) { fvf_ = format; }

void GfxDeviceImpl::SetStreamSource(GfxVertexBuffer* buffer, int stride) {
    stream_ = buffer;
    stride_ = stride;
}

void GfxDeviceImpl::SetIndices(IndexBuffer* buffer, int baseVertex) {
    indices_ = buffer;
    baseVertex_ = baseVertex;
}

// ---------------------------------------------------------------- state to GL

void GfxDeviceImpl::ApplySampler(Texture* t, int stage, bool point) {
    const uint32_t* s = ts_[stage];
    uint32_t mag = s[int(StageState::MagFilter)], min = s[int(StageState::MinFilter)],
             mip = s[int(StageState::MipFilter)];
    // Texel centres on pixel centres: every filter reads the one texel there, from
    // level 0.
    if (point) mag = min = Filter_Point, mip = Filter_None;
    const GLenum glMag = mag == Filter_Point ? GL_NEAREST : GL_LINEAR;
    GLenum glMin = min == Filter_Point ? GL_NEAREST : GL_LINEAR;
    if (t->levels_ > 1 && mip != Filter_None) {
        if (min == Filter_Point) glMin = mip == Filter_Point ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
        else glMin = mip == Filter_Point ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    }
    const bool anisotropic = min == Filter_Anisotropic || mag == Filter_Anisotropic;
    const float aniso = anisotropic ? float(std::clamp<int>(int(s[int(StageState::MaxAnisotropy)]), 1,
                                                            caps_.maxAnisotropy))
                                    : 1.0f;
    const GLenum wrapS = s[int(StageState::AddressU)] == Address_Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    const GLenum wrapT = s[int(StageState::AddressV)] == Address_Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    if (t->appliedMin_ != glMin) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(t->appliedMin_ = glMin));
    if (t->appliedMag_ != glMag) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(t->appliedMag_ = glMag));
    if (t->appliedWrapS_ != wrapS) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(t->appliedWrapS_ = wrapS));
    if (t->appliedWrapT_ != wrapT) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(t->appliedWrapT_ = wrapT));
    if (caps_.maxAnisotropy > 1 && t->appliedAniso_ != aniso)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, t->appliedAniso_ = aniso);
}

void GfxDeviceImpl::ApplyStage(int stage, const Shortcut& shortcut) {
    const uint32_t* s = ts_[stage];
    glActiveTexture(GL_TEXTURE0 + stage);
    Texture* t = stageTexture_[stage];
    // A stage that cannot sample (its texture is drawn into right now) reads white.
    if (t && curColor_ && curColor_->kind_ == Surface::Kind::TextureLevel && curColor_->texture_ == t) t = nullptr;
    const uint32_t colorOp = s[int(StageState::ColorOp)];
    if (colorOp == Op_Disable) {
        if (unitEnabled_[stage]) glDisable(GL_TEXTURE_2D);
        unitEnabled_[stage] = false;
        if (stage == 0) {
            envValid_[0] = false;
            // Nothing textures the picture: the diffuse colour passes alone.
            glEnable(GL_TEXTURE_2D);
            unitEnabled_[0] = true;
            if (boundUnit_[0] != whiteTexture_) glBindTexture(GL_TEXTURE_2D, boundUnit_[0] = whiteTexture_);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
        }
        return;
    }
    if (!unitEnabled_[stage]) glEnable(GL_TEXTURE_2D);
    unitEnabled_[stage] = true;
    const GLuint name = t ? t->glName_ : whiteTexture_;
    if (boundUnit_[stage] != name) glBindTexture(GL_TEXTURE_2D, boundUnit_[stage] = name);
    if (t) ApplySampler(t, stage, stage == 0 && shortcut.exact);
    // The combiner is sent only when it differs from what GL has: a texture change
    // alone must not cost a combiner change.
    const uint32_t key[7] = {colorOp,
                             s[int(StageState::ColorArg1)],
                             s[int(StageState::ColorArg2)],
                             s[int(StageState::AlphaOp)],
                             s[int(StageState::AlphaArg1)],
                             s[int(StageState::AlphaArg2)],
                             rs_[int(RenderState::TextureFactor)]};
    if (envValid_[stage] && std::memcmp(key, envKey_[stage], sizeof key) == 0) return;
    std::memcpy(envKey_[stage], key, sizeof key);
    envValid_[stage] = true;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    float factor[4];
    ArgbToFloats(rs_[int(RenderState::TextureFactor)], factor);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    auto combine = [](GLenum modeName, GLenum src0, GLenum src1, GLenum src2, GLenum op0, GLenum op1, GLenum op2,
                      uint32_t op, uint32_t arg1, uint32_t arg2, GLenum operand) {
        GLenum mode = GL_MODULATE;
        GLenum a = ArgToGl(arg1), b = ArgToGl(arg2);
        switch (op) {
            case Op_SelectArg1: mode = GL_REPLACE; break;
            case Op_SelectArg2: mode = GL_REPLACE; a = b; break;
            case Op_Add: mode = GL_ADD; break;
            case Op_BlendDiffuseAlpha: mode = GL_INTERPOLATE; break;
            case Op_Disable: mode = GL_REPLACE; a = GL_PREVIOUS; break;
            default: mode = GL_MODULATE; break;
        }
        glTexEnvi(GL_TEXTURE_ENV, modeName, GLint(mode));
        glTexEnvi(GL_TEXTURE_ENV, src0, GLint(a));
        glTexEnvi(GL_TEXTURE_ENV, op0, GLint(operand));
        glTexEnvi(GL_TEXTURE_ENV, src1, GLint(b));
        glTexEnvi(GL_TEXTURE_ENV, op1, GLint(operand));
        glTexEnvi(GL_TEXTURE_ENV, src2, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, op2, GL_SRC_ALPHA);
    };
    combine(GL_COMBINE_RGB, GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB, GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB,
            colorOp, s[int(StageState::ColorArg1)], s[int(StageState::ColorArg2)], GL_SRC_COLOR);
    combine(GL_COMBINE_ALPHA, GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA, GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA,
            GL_OPERAND2_ALPHA, s[int(StageState::AlphaOp)], s[int(StageState::AlphaArg1)],
            s[int(StageState::AlphaArg2)], GL_SRC_ALPHA);
}

void GfxDeviceImpl::UploadDirtyTextures() {
    for (Texture* t : stageTexture_)
        if (t && t->dirty_.load()) t->UploadIfDirty();
}

void GfxDeviceImpl::ApplyStates(const Shortcut& shortcut) {
    // Before any state: an upload may draw what a frame recorded so far.
    UploadDirtyTextures();
    BindTarget();
    for (int s = 0; s < kStages; ++s) {
        Texture* t = stageTexture_[s];
        if (stageDirty_[s]) {
            stageDirty_[s] = false;
            ApplyStage(s, shortcut);
        } else if (t && unitEnabled_[s]) {
            // Sampler states live in the GL texture: keep them in step.
            glActiveTexture(GL_TEXTURE0 + s);
            ApplySampler(t, s, s == 0 && shortcut.exact);
        }
    }
    // Blending and the alpha test go on and off with the draw's shortcut.
    const int blend = rs_[int(RenderState::AlphaBlendEnable)] && !shortcut.opaque ? 1 : 0;
    const int alphaTest =
        rs_[int(RenderState::AlphaTestEnable)] && !shortcut.opaque && !AlphaTestChangesNothing() ? 1 : 0;
    if (statesDirty_ || blend != glBlend_) {
        if (blend) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        glBlend_ = blend;
    }
    if (statesDirty_ || alphaTest != glAlphaTest_) {
        if (alphaTest) glEnable(GL_ALPHA_TEST);
        else glDisable(GL_ALPHA_TEST);
        glAlphaTest_ = alphaTest;
    }
    if (statesDirty_) {
        statesDirty_ = false;
        glBlendFunc(BlendToGl(rs_[int(RenderState::SrcBlend)]), BlendToGl(rs_[int(RenderState::DestBlend)]));
        SetAlphaFunc(rs_[int(RenderState::AlphaFunc)], rs_[int(RenderState::AlphaRef)]);
        const bool depth = rs_[int(RenderState::ZEnable)] != 0 && curDepth_;
        if (depth) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        glDepthMask(rs_[int(RenderState::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
    }
    if (matricesDirty_) {
        matricesDirty_ = false;
        const Viewport& v = viewport_;
        const int glY = flipped_ ? v.y : curColor_->height_ - v.y - v.height;
        glViewport(v.x, glY, std::max(0, v.width), std::max(0, v.height));
        glDepthRange(v.minZ, v.maxZ);
        // Device conventions to GL: half-pixel shift, depth 0..1, and the y flip of
        // surfaces whose row 0 is on top (all but the window's own framebuffer).
        Matrix fix = MatrixIdentity();
        const float w = float(std::max(1, v.width)), h = float(std::max(1, v.height));
        fix.m[1][1] = flipped_ ? -1.0f : 1.0f;
        fix.m[2][2] = 2.0f;
        fix.m[3][0] = 1.0f / w;
        fix.m[3][1] = flipped_ ? 1.0f / h : -1.0f / h;
        fix.m[3][2] = -1.0f;
        const Matrix proj = transforms_[int(TransformKind::Projection)] * fix;
        const Matrix modelView = transforms_[int(TransformKind::World)] * transforms_[int(TransformKind::View)];
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&proj.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&modelView.m[0][0]);
    }
}

Texture* GfxDeviceImpl::SampledTexture() const {
    Texture* t = stageTexture_[0];
    if (!t || ts_[0][int(StageState::ColorOp)] == Op_Disable) return nullptr;
    if (curColor_ && curColor_->kind_ == Surface::Kind::TextureLevel && curColor_->texture_ == t) return nullptr;
    return t;
}

bool GfxDeviceImpl::AlphaTestChangesNothing() const {
    // The test drops only alpha 0 ...
    const uint32_t func = rs_[int(RenderState::AlphaFunc)];
    const uint32_t ref = std::min<uint32_t>(rs_[int(RenderState::AlphaRef)], 255);
    // (Every comparison but "not equal" is monotone: passing 1 and 255 passes all between.)
    if (!AlphaPasses(func, 1, ref) || !AlphaPasses(func, 255, ref) || (func == Cmp_NotEqual && ref != 0)) return false;
    if (!rs_[int(RenderState::AlphaBlendEnable)]) return false;
    // ... which the blend would take none of and keep all that is there ...
    const uint32_t src = rs_[int(RenderState::SrcBlend)], dst = rs_[int(RenderState::DestBlend)];
    if ((src != Blend_SrcAlpha && src != Blend_Zero) || (dst != Blend_InvSrcAlpha && dst != Blend_One)) return false;
    // ... and no depth is written for it.
    return !(rs_[int(RenderState::ZEnable)] && curDepth_ && rs_[int(RenderState::ZWriteEnable)]);
}

// A draw of triangles whose every texel centre lands on a pixel centre (the texture
// drawn one to one, unrotated or mirrored, on whole pixels) reads with any filter
// just the texel under each pixel, and where those texels, the vertices and the
// stage's alpha are all opaque, blending and the alpha test change no pixel.
// Both cost a software rasteriser a good part of its time for a screen of
// pictures, and keep it from its fast path for plain copies.
Shortcut GfxDeviceImpl::ShortcutFor(const unsigned char* base, size_t vertices, const uint16_t* indices, int first,
                                    int primCount) {
    Shortcut none;
    if (!g_shortcuts.load(std::memory_order_relaxed)) return none;
    Texture* t = SampledTexture();
    if (!t || ts_[1][int(StageState::ColorOp)] != Op_Disable) return none;
    const Matrix m = transforms_[int(TransformKind::World)] * transforms_[int(TransformKind::View)] *
                     transforms_[int(TransformKind::Projection)];
    // Only affine maps, where texel coordinates follow the pixels linearly.
    if (m.m[0][3] != 0.0f || m.m[1][3] != 0.0f || m.m[2][3] != 0.0f || m.m[3][3] != 1.0f) return none;
    const Viewport& vp = viewport_;
    if (vp.width <= 0 || vp.height <= 0 || stride_ < 24) return none;
    // The device's pixel centres are whole numbers, rows counted from the top.
    const double halfW = vp.width / 2.0, halfH = vp.height / 2.0;
    const double texW = t->width_, texH = t->height_;
    const uint32_t area = t->opaqueArea_.load(std::memory_order_relaxed);
    const double opaqueW = area >> 16, opaqueH = area & 0xFFFF;
    bool inOpaque = area != 0, verticesOpaque = true;
    for (int p = 0; p < primCount; ++p) {
        double x[3], y[3], s[3], tt[3];
        for (int k = 0; k < 3; ++k) {
            const size_t index = indices ? indices[p * 3 + k] : size_t(first + p * 3 + k);
            if (index >= vertices) return none;
            float v[6];
            std::memcpy(v, base + size_t(index) * size_t(stride_), sizeof v);
            const double cx = v[0] * m.m[0][0] + v[1] * m.m[1][0] + v[2] * m.m[2][0] + m.m[3][0];
            const double cy = v[0] * m.m[0][1] + v[1] * m.m[1][1] + v[2] * m.m[2][1] + m.m[3][1];
            x[k] = vp.x + (cx + 1.0) * halfW;
            y[k] = vp.y + (1.0 - cy) * halfH;
            uint32_t color;
            std::memcpy(&color, &v[3], 4);
            verticesOpaque = verticesOpaque && color >> 24 == 0xFF;
            s[k] = double(v[4]) * texW;
            tt[k] = double(v[5]) * texH;
        }
        // The texel coordinate of a pixel centre c must be +-c + n + 1/2: then s
        // follows x (or -x) alone and t follows y alone, in whole texels.
        const auto follows = [](const double* to, const double* from) {
            for (double sign : {1.0, -1.0}) {
                const double n = std::round(to[0] - sign * from[0] - 0.5);
                bool all = true;
                for (int k = 0; k < 3 && all; ++k)
                    all = std::fabs(to[k] - sign * from[k] - 0.5 - n) <= kTexelTolerance;
                if (all) return true;
            }
            return false;
        };
        // Degenerate triangles cover no pixel.
        const double area2 = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        if (std::fabs(area2) < 1e-9) continue;
        if (!follows(s, x) || !follows(tt, y)) return none;
        for (int k = 0; k < 3; ++k)
            inOpaque = inOpaque && s[k] >= -kTexelTolerance && s[k] <= opaqueW + kTexelTolerance &&
                       tt[k] >= -kTexelTolerance && tt[k] <= opaqueH + kTexelTolerance;
    }
    Shortcut shortcut;
    shortcut.exact = true;
    // Opaque: the stage's alpha is 1 and the blend then gives the source alone.
    const uint32_t* st = ts_[0];
    const uint32_t op = st[int(StageState::AlphaOp)], factor = rs_[int(RenderState::TextureFactor)];
    const uint32_t arg1 = st[int(StageState::AlphaArg1)], arg2 = st[int(StageState::AlphaArg2)];
    bool alphaOne = false;
    if (op == Op_SelectArg1) alphaOne = OpaqueArg(arg1, inOpaque, verticesOpaque, factor);
    else if (op == Op_SelectArg2) alphaOne = OpaqueArg(arg2, inOpaque, verticesOpaque, factor);
    else if (op == Op_Modulate)
        alphaOne = OpaqueArg(arg1, inOpaque, verticesOpaque, factor) && OpaqueArg(arg2, inOpaque, verticesOpaque, factor);
    const uint32_t src = rs_[int(RenderState::SrcBlend)], dst = rs_[int(RenderState::DestBlend)];
    const bool blendGivesSource = !rs_[int(RenderState::AlphaBlendEnable)] ||
                                  ((src == Blend_One || src == Blend_SrcAlpha) &&
                                   (dst == Blend_Zero || dst == Blend_InvSrcAlpha));
    const uint32_t func = rs_[int(RenderState::AlphaFunc)];
    const uint32_t ref = std::min<uint32_t>(rs_[int(RenderState::AlphaRef)], 255);
    const bool testPasses = !rs_[int(RenderState::AlphaTestEnable)] || AlphaPasses(func, 255, ref);
    shortcut.opaque = alphaOne && blendGivesSource && testPasses;
    ++stats_.exactDraws;
    if (shortcut.opaque) ++stats_.opaqueDraws;
    return shortcut;
}

void GfxDeviceImpl::SetupVertexArrays(const unsigned char* base) {
    // The same arrays as last time need no new pointers.
    if (arraysValid_ && base == arraysBase_ && stride_ == arraysStride_ && fvf_ == arraysFvf_) return;
    arraysValid_ = true;
    arraysBase_ = base;
    arraysStride_ = stride_;
    arraysFvf_ = fvf_;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto at = [&](size_t off) { return static_cast<const void*>(base + off); };
    glVertexPointer(3, GL_FLOAT, stride_, at(0));
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride_, at(12));
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride_, at(16));
    glClientActiveTexture(GL_TEXTURE1);
    if (fvf_ == Fvf_XyzDiffuseTex2) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride_, at(24));
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------- drawing

void GfxDeviceImpl::Clear(bool color, bool depth, uint32_t argb, float z) {
    if (!Submitting()) return;
    MakeCurrent();
    if (RecordsCommand()) {
        if (color) RecordClear(argb);
        return;
    }
    ClearNow(color, depth, argb, z, nullptr);
}

damage::Rect GfxDeviceImpl::TargetRect() const {
    return curColor_ ? damage::Rect{0, 0, curColor_->width_, curColor_->height_} : damage::Rect{};
}

damage::Rect GfxDeviceImpl::ViewportRect() const {
    const Viewport& v = viewport_;
    return damage::Rect{v.x, v.y, v.x + std::max(0, v.width), v.y + std::max(0, v.height)};
}

void GfxDeviceImpl::ScissorTo(const damage::Rect& r) {
    glScissor(r.x0, flipped_ ? r.y0 : curColor_->height_ - r.y1, r.x1 - r.x0, r.y1 - r.y0);
}

void GfxDeviceImpl::ClearNow(bool color, bool depth, uint32_t argb, float z, const damage::Rect* within) {
    BindTarget();
    // Only the viewport is cleared; a clear of the whole target needs no scissor.
    damage::Rect r = damage::Intersection(ViewportRect(), TargetRect());
    if (within) r = damage::Intersection(r, *within);
    if (r.Empty()) return;
    const bool whole = !within && r == TargetRect();
    if (!whole) {
        glEnable(GL_SCISSOR_TEST);
        ScissorTo(r);
    }
    GLbitfield bits = 0;
    if (color) {
        float c[4];
        ArgbToFloats(argb, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth && curDepth_) {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
        statesDirty_ = true;
    }
    if (bits) glClear(bits);
    if (within) ScissorTo(*within);
    else if (!whole) glDisable(GL_SCISSOR_TEST);
}

bool GfxDeviceImpl::BeginScene() {
    if (inScene_) return false;
    inScene_ = true;
    MakeCurrent();
    return true;
}

void GfxDeviceImpl::EndScene() { inScene_ = false; }

void GfxDeviceImpl::DrawPrimitive(Prim prim, int startVertex, int primCount) {
    if (primCount <= 0 || !stream_ || stream_->locked_) return;
    ++stats_.drawCalls;
    stats_.primitives += primCount;
    if (!Submitting()) return;
    const int perPrim = prim == Prim::LineList ? 2 : 3;
    const size_t needed = size_t(startVertex + primCount * perPrim) * size_t(stride_);
    if (needed > stream_->data_.size()) return;
    MakeCurrent();
    UploadDirtyTextures();
    const unsigned char* base = stream_->data_.data();
    const size_t vertices = stream_->data_.size() / size_t(stride_);
    const Shortcut shortcut =
        prim == Prim::TriangleList ? ShortcutFor(base, vertices, nullptr, startVertex, primCount) : Shortcut{};
    if (RecordsCommand()) {
        RecordDraw(prim, base + size_t(startVertex) * size_t(stride_), primCount, shortcut);
        return;
    }
    ApplyStates(shortcut);
    SetupVertexArrays(base);
    glDrawArrays(prim == Prim::LineList ? GL_LINES : GL_TRIANGLES, startVertex, primCount * perPrim);
}

void GfxDeviceImpl::DrawArraysNow(Prim prim, const unsigned char* base, int vertexCount, const Shortcut& shortcut) {
    ApplyStates(shortcut);
    SetupVertexArrays(base);
    glDrawArrays(prim == Prim::LineList ? GL_LINES : GL_TRIANGLES, 0, vertexCount);
}

void GfxDeviceImpl::DrawIndexedPrimitive(Prim prim, int minIndex, int numVertices, int startIndex, int primCount) {
    if (primCount <= 0 || !stream_ || stream_->locked_ || !indices_ || indices_->locked_) return;
    ++stats_.drawCalls;
    stats_.primitives += primCount;
    if (!Submitting()) return;
    const int perPrim = prim == Prim::LineList ? 2 : 3;
    if (startIndex < 0 || size_t(startIndex + primCount * perPrim) > indices_->data_.size()) return;
    const size_t needed = size_t(baseVertex_ + minIndex + numVertices) * size_t(stride_);
    if (needed > stream_->data_.size()) return;
    MakeCurrent();
    UploadDirtyTextures();
    const size_t baseOffset = size_t(baseVertex_) * size_t(stride_);
    const unsigned char* base = stream_->data_.data() + baseOffset;
    const size_t vertices = (stream_->data_.size() - baseOffset) / size_t(stride_);
    const uint16_t* indices = indices_->data_.data() + startIndex;
    const Shortcut shortcut =
        prim == Prim::TriangleList ? ShortcutFor(base, vertices, indices, 0, primCount) : Shortcut{};
    if (RecordsCommand()) {
        // Recorded one primitive after the other.
        const size_t count = size_t(primCount) * size_t(perPrim), stride = size_t(stride_);
        bool inside = true;
        for (size_t k = 0; k < count && inside; ++k) inside = indices[k] < vertices;
        if (inside) {
            expanded_.resize(count * stride);
            for (size_t k = 0; k < count; ++k)
                std::memcpy(expanded_.data() + k * stride, base + size_t(indices[k]) * stride, stride);
            RecordDraw(prim, expanded_.data(), primCount, shortcut);
            return;
        }
        FlushFrame();
    }
    ApplyStates(shortcut);
    SetupVertexArrays(base);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->glName_);
    glDrawRangeElements(prim == Prim::LineList ? GL_LINES : GL_TRIANGLES, GLuint(minIndex),
                        GLuint(minIndex + numVertices - 1), primCount * perPrim, GL_UNSIGNED_SHORT,
                        reinterpret_cast<const void*>(size_t(startIndex) * 2));
}

// ---------------------------------------------------------------- partial redraw

bool GfxDeviceImpl::PartialApplies() const {
    return g_partial.load(std::memory_order_relaxed) && software_ && backColor_ && (!direct_ || copySubBuffer_);
}

bool GfxDeviceImpl::RecordsCommand() {
    if (curColor_ && curColor_ != backColor_.get()) {
        // Into a texture: drawn now, and the recorded commands that sample it first.
        if (curColor_->kind_ == Surface::Kind::TextureLevel) TextureWrites(curColor_->texture_);
        return false;
    }
    if (frameMode_ == FrameMode::Fresh) {
        frameMode_ = PartialApplies() && !curDepth_ ? FrameMode::Recording : FrameMode::Immediate;
        if (frameMode_ == FrameMode::Recording) {
            frame_.Clear();
            frame_.width = backColor_->width_;
            frame_.height = backColor_->height_;
        }
    }
    // Depth is not recorded.
    if (frameMode_ == FrameMode::Recording && curDepth_) FlushFrame();
    return frameMode_ == FrameMode::Recording;
}

CommandState GfxDeviceImpl::CurrentState(uint32_t kind) const {
    CommandState st;
    std::memset(static_cast<void*>(&st), 0, sizeof st);
    st.kind = kind;
    st.viewport = viewport_;
    if (kind == Command_Clear) return st;
    std::memcpy(st.rs, rs_, sizeof rs_);
    std::memcpy(st.ts, ts_, sizeof ts_);
    for (int s = 0; s < kStages; ++s) {
        st.texture[s] = stageTexture_[s];
        st.version[s] = stageTexture_[s] ? stageTexture_[s]->version_ : 0;
    }
    for (int i = 0; i < 3; ++i) st.transforms[i] = transforms_[i];
    st.fvf = fvf_;
    st.stride = stride_;
    return st;
}

void GfxDeviceImpl::LoadState(const CommandState& st) {
    viewport_ = st.viewport;
    matricesDirty_ = true;
    if (st.kind == Command_Clear) return;
    std::memcpy(rs_, st.rs, sizeof rs_);
    std::memcpy(ts_, st.ts, sizeof ts_);
    for (int s = 0; s < kStages; ++s) {
        stageTexture_[s] = const_cast<Texture*>(st.texture[s]);
        stageDirty_[s] = true;
    }
    for (int i = 0; i < 3; ++i) transforms_[i] = st.transforms[i];
    fvf_ = VertexFormat(st.fvf);
    stride_ = st.stride;
    statesDirty_ = true;
    arraysValid_ = false;
}

void GfxDeviceImpl::RecordClear(uint32_t argb) {
    CommandState st = CurrentState(Command_Clear);
    st.clearArgb = argb;
    const damage::Rect box = damage::Intersection(ViewportRect(), TargetRect());
    if (frame_.commands.empty()) frame_.startsCleared = box == TargetRect();
    frame_.Add(&st, sizeof st, nullptr, 0, 0, &box, 1);
}

void GfxDeviceImpl::RecordDraw(Prim prim, const unsigned char* vertices, int primCount, const Shortcut& shortcut) {
    const int perPrim = prim == Prim::LineList ? 2 : 3;
    CommandState st = CurrentState(prim == Prim::LineList ? Command_Lines : Command_Triangles);
    st.exact = shortcut.exact ? 1 : 0;
    st.opaque = shortcut.opaque ? 1 : 0;
    PrimitiveBoxes(vertices, perPrim, primCount, &boxes_);
    const size_t primBytes = size_t(perPrim) * size_t(stride_);
    const damage::Rect cover =
        prim == Prim::TriangleList && shortcut.opaque ? RectangleCover(vertices, primCount) : damage::Rect{};
    frame_.Add(&st, sizeof st, vertices, primBytes * size_t(primCount), primBytes, boxes_.data(), boxes_.size(),
               cover);
    for (const Texture* t : stageTexture_)
        if (t && std::find(frameTextures_.begin(), frameTextures_.end(), t) == frameTextures_.end())
            frameTextures_.push_back(t);
}

void GfxDeviceImpl::PrimitiveBoxes(const unsigned char* vertices, int perPrim, int primCount,
                                   std::vector<damage::Rect>* boxes) const {
    boxes->clear();
    const damage::Rect clip = damage::Intersection(ViewportRect(), TargetRect());
    const Matrix m = transforms_[int(TransformKind::World)] * transforms_[int(TransformKind::View)] *
                     transforms_[int(TransformKind::Projection)];
    const Viewport& vp = viewport_;
    const double halfW = vp.width / 2.0, halfH = vp.height / 2.0;
    // Wide enough for the half-pixel shift, rounding and a line's width.
    constexpr int kMargin = 2;
    for (int p = 0; p < primCount; ++p) {
        double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
        bool behind = false;
        for (int k = 0; k < perPrim; ++k) {
            float v[3];
            std::memcpy(v, vertices + (size_t(p) * size_t(perPrim) + size_t(k)) * size_t(stride_), sizeof v);
            const double cx = v[0] * m.m[0][0] + v[1] * m.m[1][0] + v[2] * m.m[2][0] + m.m[3][0];
            const double cy = v[0] * m.m[0][1] + v[1] * m.m[1][1] + v[2] * m.m[2][1] + m.m[3][1];
            const double cw = v[0] * m.m[0][3] + v[1] * m.m[1][3] + v[2] * m.m[2][3] + m.m[3][3];
            if (!(cw > 1e-6) || !std::isfinite(cx) || !std::isfinite(cy)) {
                behind = true;
                break;
            }
            const double x = vp.x + (cx / cw + 1.0) * halfW, y = vp.y + (1.0 - cy / cw) * halfH;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        // A primitive that reaches behind the eye may cover anything in the viewport.
        if (behind || x0 < -1e7 || y0 < -1e7 || x1 > 1e7 || y1 > 1e7) {
            boxes->push_back(clip);
            continue;
        }
        const damage::Rect box{int(std::floor(x0)) - kMargin, int(std::floor(y0)) - kMargin,
                               int(std::ceil(x1)) + kMargin, int(std::ceil(y1)) + kMargin};
        boxes->push_back(damage::Intersection(box, clip));
    }
}

damage::Rect GfxDeviceImpl::RectangleCover(const unsigned char* vertices, int primCount) const {
    if (primCount != 2) return damage::Rect{};
    const Matrix m = transforms_[int(TransformKind::World)] * transforms_[int(TransformKind::View)] *
                     transforms_[int(TransformKind::Projection)];
    if (m.m[0][3] != 0.0f || m.m[1][3] != 0.0f || m.m[2][3] != 0.0f || m.m[3][3] != 1.0f) return damage::Rect{};
    const Viewport& vp = viewport_;
    const double halfW = vp.width / 2.0, halfH = vp.height / 2.0;
    double x[6], y[6];
    for (int k = 0; k < 6; ++k) {
        float v[3];
        std::memcpy(v, vertices + size_t(k) * size_t(stride_), sizeof v);
        x[k] = vp.x + (v[0] * m.m[0][0] + v[1] * m.m[1][0] + v[2] * m.m[2][0] + m.m[3][0] + 1.0) * halfW;
        y[k] = vp.y + (1.0 - (v[0] * m.m[0][1] + v[1] * m.m[1][1] + v[2] * m.m[2][1] + m.m[3][1])) * halfH;
    }
    const double x0 = *std::min_element(x, x + 6), x1 = *std::max_element(x, x + 6);
    const double y0 = *std::min_element(y, y + 6), y1 = *std::max_element(y, y + 6);
    // Every vertex on a corner, and the corner each triangle leaves out opposite the
    // other's: the two halves of the rectangle on one diagonal.
    int missing[2];
    for (int t = 0; t < 2; ++t) {
        bool corner[4] = {};
        for (int k = 3 * t; k < 3 * t + 3; ++k) {
            const bool left = x[k] == x0, top = y[k] == y0;
            if (!left && x[k] != x1) return damage::Rect{};
            if (!top && y[k] != y1) return damage::Rect{};
            corner[(left ? 0 : 1) + (top ? 0 : 2)] = true;
        }
        int absent = 0, at = -1;
        for (int c = 0; c < 4; ++c)
            if (!corner[c]) {
                ++absent;
                at = c;
            }
        if (absent != 1) return damage::Rect{};
        missing[t] = at;
    }
    if (missing[0] + missing[1] != 3 || x1 - x0 < 3 || y1 - y0 < 3) return damage::Rect{};
    // Whole pixels inside it by a pixel's width, whichever way pixel centres are counted.
    const damage::Rect inner{int(std::ceil(x0)) + 1, int(std::ceil(y0)) + 1, int(std::floor(x1)) - 1,
                             int(std::floor(y1)) - 1};
    return damage::Intersection(inner, damage::Intersection(ViewportRect(), TargetRect()));
}

void GfxDeviceImpl::FlushFrame() {
    if (frameMode_ != FrameMode::Recording) return;
    frameMode_ = FrameMode::Immediate;
    DrawRecorded(nullptr);
    frame_.Clear();
    frameTextures_.clear();
}

void GfxDeviceImpl::DrawRecorded(const std::vector<damage::Rect>* rects) {
    const CommandState saved = CurrentState(Command_Triangles);
    Surface* const color = curColor_;
    Surface* const depth = curDepth_;
    replaying_ = true;
    curColor_ = backColor_.get();
    curDepth_ = nullptr;
    targetDirty_ = true;
    BindTarget();
    auto pass = [&](const damage::Rect* within) {
        if (within) {
            glEnable(GL_SCISSOR_TEST);
            ScissorTo(*within);
        }
        for (const damage::Command& c : frame_.commands) {
            if (within && damage::Intersection(c.bounds, *within).Empty()) continue;
            CommandState st;
            std::memcpy(&st, frame_.State(c), sizeof st);
            LoadState(st);
            if (st.kind == Command_Clear) {
                ClearNow(true, false, st.clearArgb, 1.0f, within);
                continue;
            }
            const unsigned char* vertices = frame_.Vertices(c);
            uint32_t vertexBytes = c.vertexBytes;
            if (within && c.boxCount > 1 && c.primBytes && c.vertexBytes / c.primBytes == c.boxCount) {
                // Only the primitives that reach the rectangle, in their order: the
                // others leave every pixel in it as it is.
                culled_.clear();
                for (uint32_t p = 0; p < c.boxCount; ++p) {
                    if (damage::Intersection(frame_.boxes[c.boxAt + p], *within).Empty()) continue;
                    const unsigned char* at = vertices + size_t(p) * c.primBytes;
                    culled_.insert(culled_.end(), at, at + c.primBytes);
                }
                if (culled_.empty()) continue;
                vertices = culled_.data();
                vertexBytes = uint32_t(culled_.size());
            }
            DrawArraysNow(st.kind == Command_Lines ? Prim::LineList : Prim::TriangleList, vertices,
                          int(vertexBytes / uint32_t(st.stride)), Shortcut{st.exact != 0, st.opaque != 0});
        }
        if (within) glDisable(GL_SCISSOR_TEST);
    };
    if (!rects) pass(nullptr);
    else
        for (const damage::Rect& r : *rects) pass(&r);
    replaying_ = false;
    LoadState(saved);
    curColor_ = color;
    curDepth_ = depth;
    targetDirty_ = true;
}

bool GfxDeviceImpl::FinishFrame() {
    const FrameMode mode = frameMode_;
    frameMode_ = FrameMode::Fresh;
    frameTextures_.clear();
    if (mode == FrameMode::Fresh) {
        // Nothing drawn: the back buffer is as it was.
        damage_.Clear();
        return lastFrameShown_;
    }
    if (mode == FrameMode::Immediate) {
        lastFrameShown_ = false;
        return false;
    }
    const bool partial = lastFrameShown_ && frame_.startsCleared && lastFrame_.width == frame_.width &&
                         lastFrame_.height == frame_.height;
    damage_.Clear();
    const damage::Rect whole{0, 0, frame_.width, frame_.height};
    // Most of the frame changed: one pass is cheaper than many.
    const int64_t mostOf = whole.Area() * 3 / 4;
    if (partial) damage::Diff(lastFrame_, frame_, &damage_, mostOf);
    if (partial && damage_.Area() < mostOf) {
        if (!damage_.Empty()) DrawRecorded(&damage_.Rects());
        ++stats_.partialFrames;
        stats_.redrawnPixels = damage_.Area();
    } else {
        DrawRecorded(nullptr);
        damage_.Clear();
        damage_.Add(whole);
        stats_.redrawnPixels = whole.Area();
    }
    std::swap(frame_, lastFrame_);
    frame_.Clear();
    lastFrameShown_ = true;
    return true;
}

void GfxDeviceImpl::ForgetFrames() {
    if (frameMode_ == FrameMode::Recording) FlushFrame();
    lastFrameShown_ = false;
    lastFrame_.Clear();
}

void GfxDeviceImpl::TextureWrites(Texture* t) {
    if (!t) return;
    if (frameMode_ == FrameMode::Recording && !replaying_ &&
        std::find(frameTextures_.begin(), frameTextures_.end(), t) != frameTextures_.end())
        FlushFrame();
    t->version_ = ++nextVersion_;
}

void GfxDeviceImpl::ApplySwapInterval() {
    const bool accepted = SDL_GL_SetSwapInterval(params_.vsync ? 1 : 0) == 0;
    intervalAccepted_ = g_swapScripted ? g_swap.intervalAccepted : accepted;
    retraceMs_ = g_swapScripted && params_.vsync && intervalAccepted_ ? g_swap.retraceMs : 0;
}

bool GfxDeviceImpl::Present() {
    if (retraceMs_) platform::SleepMs(retraceMs_ - platform::GetTicks() % retraceMs_);
    if (!Submitting()) return true;
    MakeCurrent();
    const bool partial = FinishFrame();
    int dw = 0, dh = 0;
    sdl::FramebufferSize(params_.window, &dw, &dh);
    const int bw = backColor_->width_, bh = backColor_->height_;
    if (direct_ && copySubBuffer_) {
        // Only what changed goes to the window, and the back buffer keeps its pixels.
        damage::Rect shown{0, 0, bw, bh};
        if (partial && ++framesSinceWhole_ < kWholePresentFrames) shown = damage_.Bounds();
        else framesSinceWhole_ = 0;
        // A frame that changed nothing is still presented, one pixel of it.
        if (shown.Empty()) shown = damage::Rect{0, 0, 1, 1};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        sdl::X11CopySubBuffer(window_, shown.x0, bh - shown.y1, shown.x1 - shown.x0, shown.y1 - shown.y0);
        presented_ = true;
        UpdateDirect(dw, dh);
        targetDirty_ = true;
        return true;
    }
    if (direct_) {
        SDL_GL_SwapWindow(window_);
        presented_ = true;
        UpdateDirect(dw, dh);
        targetDirty_ = true;
        return true;
    }
    // The back buffer is drawn into the window as one quad: a draw is rasterised by
    // the driver's worker threads, where a blit may be copied on this one.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, backColorRb_);
    const GLint filter = (dw == bw && dh == bh) ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1, 1, 1, 1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Row 0 of the back buffer is the top of the window.
    static const float quad[] = {-1, 1, 0, 0, 1, 1, 1, 0, 1, -1, 1, 1, -1, -1, 0, 1};
    glVertexPointer(2, GL_FLOAT, 16, quad);
    glClientActiveTexture(GL_TEXTURE1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 16, quad + 2);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glEnableClientState(GL_COLOR_ARRAY);
    // Everything drawing relies on is sent again.
    statesDirty_ = matricesDirty_ = true;
    glBlend_ = glAlphaTest_ = -1;
    arraysValid_ = false;
    for (int s = 0; s < kStages; ++s) {
        stageDirty_[s] = true;
        envValid_[s] = false;
        boundUnit_[s] = 0xFFFFFFFFu;
        unitEnabled_[s] = s == 0;
    }
    SDL_GL_SwapWindow(window_);
    UpdateDirect(dw, dh);
    targetDirty_ = true;
    return true;
}

bool GfxDeviceImpl::ReadBackBuffer(std::vector<uint32_t>* argb, int* width, int* height) {
    if (!argb || !backColor_) return false;
    MakeCurrent();
    FlushFrame();
    const int w = backColor_->width_, h = backColor_->height_;
    argb->assign(size_t(w) * size_t(h), 0u);
    if (direct_) {
        // After a present the shown frame is the front buffer.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // (A window presented by copies keeps the whole frame in its back buffer.)
        glReadBuffer((presented_ && !copySubBuffer_) || !doubleBuffered_ ? GL_FRONT : GL_BACK);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb->data());
        glReadBuffer(doubleBuffered_ ? GL_BACK : GL_FRONT);
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(argb->begin() + long(y) * w, argb->begin() + long(y + 1) * w,
                             argb->begin() + long(h - 1 - y) * w);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb->data());
    }
    targetDirty_ = true;
    if (params_.backBufferFormat != Format::A8R8G8B8)
        for (uint32_t& p : *argb) p |= 0xFF000000u;
    if (width) *width = w;
    if (height) *height = h;
    return glGetError() == GL_NO_ERROR;
}

namespace testing {
void ForceDeviceState(ForcedState state) { g_forced = state; }
ForcedState GetForcedDeviceState() { return g_forced.load(); }
void SetSubmitDisabled(bool disabled) { g_submitDisabled = disabled; }
void SetDrawShortcuts(bool enabled) { g_shortcuts = enabled; }
void SetPartialRedraw(bool enabled) { g_partial = enabled; }
void SetBackBufferCopied(bool copied) { g_forceCopy = copied; }
void FailDeviceCreations(int n) { g_failCreations = n; }
void SetSwapBehaviour(const SwapBehaviour& behaviour) {
    g_swapScripted = true;
    g_swap = behaviour;
}
void UseRealSwap() { g_swapScripted = false; }
}  // namespace testing

}  // namespace platform::gfx
