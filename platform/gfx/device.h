// The graphics device: a fixed-function 3D device over OpenGL in the SDL window.
//
// Rules of this layer:
// - It keeps the conventions the engine was written for: pixel centres at integer
//   coordinates, clip depth 0..1, row-vector matrices, textures and colours as
//   32-bit ARGB (bytes B, G, R, A in memory), texture coordinate (0,0) at the top
//   left of every texture, render targets included; an untextured stage samples
//   opaque white; Clear touches only the viewport.
// - Texture sizes are rounded up to powers of two.
// - OpenGL has no lost device. The device reports Lost while its full-screen window
//   is minimised or inactive and NotReset once it is back, until Reset; tests can
//   force Lost, NotReset or a refused reset (testing::ForceDeviceState).
// - It counts draw calls and state changes and reads back the back buffer, for
//   tests; testing::SetSubmitDisabled drops every GL call of drawing so that a
//   benchmark can measure the caller's own cost.
// - On a software rasteriser a frame into a back buffer that keeps its pixels is
//   recorded and drawn at Present only where it differs from the last frame, with
//   the same pixels as a whole frame (testing::SetPartialRedraw(false) turns it off).
// - Main thread only, except Texture::Lock/Unlock (see there).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/matrix.h"

namespace platform {
class Window;
}

namespace platform::gfx {

enum class Format : int {
    Unknown = 0,
    A8R8G8B8,
    X8R8G8B8,
    R8G8B8,
    A1R5G5B5,
    X1R5G5B5,
    R5G6B5,
    A4R4G4B4,
    DXT1,
    DXT3,
    DXT5,
    D16,
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
    Format format = Format::Unknown;
};

// The desktop mode of the primary display; false when it cannot be read.
// Headless it is the desktop size tests set (platform::testing::SetDesktopSize),
// 60 Hz, X8R8G8B8.
bool GetDesktopMode(DisplayMode* mode);
// The display modes the adapter offers, in its order.
std::vector<DisplayMode> EnumerateModes();

enum class DeviceStatus { Ok, Lost, NotReset };

struct PresentParams {
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    Format backBufferFormat = Format::X8R8G8B8;
    int backBufferCount = 1;
    bool windowed = true;
    bool autoDepth = false;  // a depth buffer of depthFormat with the back buffer
    Format depthFormat = Format::D16;
    bool vsync = false;      // present waits for the vertical retrace
    platform::Window* window = nullptr;
};

enum class Prim { LineList, TriangleList };

enum class RenderState {
    CullMode,          // value: 0 none (only none is drawn differently from GL's default)
    Lighting,          // accepted, nothing is lit
    AlphaBlendEnable,
    SrcBlend,          // BlendFactor
    DestBlend,         // BlendFactor
    AlphaTestEnable,
    AlphaRef,          // 0..255
    AlphaFunc,         // Compare
    ZEnable,
    ZWriteEnable,
    TextureFactor,     // ARGB, the TFactor argument
    Clipping,          // accepted; primitives are always clipped
    Count
};

enum BlendFactor : uint32_t { Blend_Zero, Blend_One, Blend_SrcAlpha, Blend_InvSrcAlpha, Blend_DestAlpha, Blend_InvDestAlpha };
enum Compare : uint32_t { Cmp_Never, Cmp_Less, Cmp_Equal, Cmp_LessEqual, Cmp_Greater, Cmp_NotEqual, Cmp_GreaterEqual, Cmp_Always };

enum class StageState {
    ColorOp,
    ColorArg1,
    ColorArg2,
    AlphaOp,
    AlphaArg1,
    AlphaArg2,
    MagFilter,
    MinFilter,
    MipFilter,
    MaxAnisotropy,
    AddressU,
    AddressV,
    Count
};

enum TextureOp : uint32_t { Op_Disable, Op_SelectArg1, Op_SelectArg2, Op_Modulate, Op_Add, Op_BlendDiffuseAlpha };
enum TextureArg : uint32_t { Arg_Diffuse, Arg_Current, Arg_Texture, Arg_TFactor };
enum TextureFilter : uint32_t { Filter_None, Filter_Point, Filter_Linear, Filter_Anisotropic };
enum TextureAddress : uint32_t { Address_Wrap, Address_Clamp };

enum class TransformKind { World, View, Projection };

// Vertex formats: position (3 floats), diffuse ARGB, then one or two pairs of
// texture coordinates. Strides 24 and 32.
enum VertexFormat : uint32_t { Fvf_XyzDiffuseTex1 = 1, Fvf_XyzDiffuseTex2 = 2 };

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

struct Caps {
    int maxAnisotropy = 1;
    int maxTextureSize = 2048;
};

struct Stats {
    int drawCalls = 0;
    int primitives = 0;
    int stateChanges = 0;    // render states, stage states and textures actually changed
    int textureChanges = 0;  // SetTexture with a different texture
    // Draws whose texels meet the pixels one to one, drawn with the point filter
    // (which gives the same pixels), and of those the opaque ones, drawn without
    // blending and alpha test (which would change none of their pixels).
    int exactDraws = 0;
    int opaqueDraws = 0;
    // Frames drawn again only where they differ from the last one, and the pixels
    // of the rectangles redrawn in the last frame presented (all of it when whole).
    int partialFrames = 0;
    int64_t redrawnPixels = 0;
};

class GfxDeviceImpl;

// A texture of one or more levels. Level 0 can be locked; the pixels live in a
// copy in memory (kept from creation, as a managed texture keeps its system copy)
// with a pitch of width × 4 bytes and are sent to the GPU on
// Unlock (on the main thread) or before the texture is next drawn (when unlocked on
// another thread). Lock and Unlock may be called from any thread; a lock holds the
// texture's mutex until Unlock, so a frame copy never overlaps an upload.
class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    uint32_t Handle() const { return handle_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Levels() const { return levels_; }
    Format GetFormat() const { return format_; }
    bool IsRenderTarget() const { return renderTarget_; }

    // Level 0, rectangle left, top, w, h (all 0: the whole level). Null for a
    // render target or a rectangle outside the level. Rows follow at Pitch().
    uint32_t* Lock(bool readOnly, int left, int top, int w, int h);
    void Unlock();
    int Pitch() const { return width_ * 4; }

private:
    friend class GfxDeviceImpl;
    Texture() = default;
    void UploadIfDirty();  // main thread

    GfxDeviceImpl* owner_ = nullptr;
    uint32_t handle_ = 0;
    unsigned glName_ = 0;
    unsigned fbo_ = 0;
    unsigned fboDepth_ = 0;  // renderbuffer attached to fbo_ now
    int width_ = 0, height_ = 0, levels_ = 1;
    Format format_ = Format::A8R8G8B8;
    bool renderTarget_ = false;
    unsigned appliedMin_ = 0, appliedMag_ = 0, appliedWrapS_ = 0, appliedWrapT_ = 0;
    float appliedAniso_ = 0.0f;

    std::mutex mutex_;
    std::vector<uint32_t> shadow_;  // level 0 in memory (not for render targets)
    bool locked_ = false;
    bool lockReadOnly_ = false;
    int lockLeft_ = 0, lockTop_ = 0, lockW_ = 0, lockH_ = 0;
    std::atomic<bool> dirty_{false};
    // The top-left rectangle of level 0 known to be fully opaque, as width << 16 |
    // height: the image of UploadImage; nothing once level 0 is written by a lock.
    std::atomic<uint32_t> opaqueArea_{0};
    // Changes whenever the pixels do (main thread), never repeating across textures.
    uint64_t version_ = 0;
};

// A surface: the back buffer's colour or depth, level 0 of a render-target
// texture, or a depth surface of its own.
class Surface {
public:
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    int Width() const { return width_; }
    int Height() const { return height_; }
    Format GetFormat() const { return format_; }

private:
    friend class GfxDeviceImpl;
    Surface() = default;
    enum class Kind { BackColor, BackDepth, TextureLevel, Depth };
    GfxDeviceImpl* owner_ = nullptr;
    Kind kind_ = Kind::Depth;
    Texture* texture_ = nullptr;  // TextureLevel: borrowed from its texture
    unsigned renderbuffer_ = 0;   // Depth
    int width_ = 0, height_ = 0;
    Format format_ = Format::Unknown;
};

class IndexBuffer {
public:
    ~IndexBuffer();
    // The whole buffer of 16-bit indices, written until Unlock.
    uint16_t* Lock();
    void Unlock();
    int Count() const { return int(data_.size()); }

private:
    friend class GfxDeviceImpl;
    IndexBuffer() = default;
    GfxDeviceImpl* owner_ = nullptr;
    std::vector<uint16_t> data_;
    unsigned glName_ = 0;
    bool locked_ = false;
};

}  // namespace platform::gfx

// A vertex buffer (handed to the engine's direct drawers under this name).
struct GfxVertexBuffer {
    ~GfxVertexBuffer();
    // The whole buffer; false while already locked. Drawing needs it unlocked.
    bool Lock(void** data);
    void Unlock();
    int Size() const { return int(data_.size()); }
    bool IsLocked() const { return locked_; }

private:
    friend class platform::gfx::GfxDeviceImpl;
    GfxVertexBuffer() = default;
    platform::gfx::GfxDeviceImpl* owner_ = nullptr;
    std::vector<unsigned char> data_;
    unsigned glName_ = 0;
    bool locked_ = false;
};

// The device. Made by Create, owned by the engine.
struct GfxDevice {
    using Format = platform::gfx::Format;
    virtual ~GfxDevice() = default;

    // Makes the device on the window's GL context. Null and an error text on failure.
    static std::unique_ptr<GfxDevice> Create(const platform::gfx::PresentParams& params, std::string* error);

    virtual platform::gfx::DeviceStatus TestCooperativeLevel() = 0;
    // Applies new presentation parameters. False while the device is lost, or when
    // the reset is refused; the device then stays NotReset.
    virtual bool Reset(const platform::gfx::PresentParams& params) = 0;
    virtual const platform::gfx::PresentParams& Params() const = 0;
    virtual platform::gfx::Caps GetCaps() const = 0;
    virtual uint64_t AvailableTextureMemory() const = 0;

    // Textures belong to the device and are named by a 32-bit handle (never 0).
    // Sizes are rounded up to powers of two. Levels 0 makes a full chain. A
    // non-zero reuseHandle gives the new texture that (released) handle again.
    // Null when the size or format cannot be made.
    virtual platform::gfx::Texture* CreateTexture(int width, int height, int levels, bool renderTarget, Format format,
                                                  uint32_t reuseHandle = 0) = 0;
    virtual void ReleaseTexture(platform::gfx::Texture* texture) = 0;
    // The texture of a handle, or null. Any thread.
    virtual platform::gfx::Texture* TextureFromHandle(uint32_t handle) = 0;
    // Uploads pixels (ARGB, w × h, rows of w) into level 0 at the top left and makes
    // the lower levels from it.
    virtual void UploadImage(platform::gfx::Texture* texture, const uint32_t* argb, int w, int h) = 0;
    virtual std::unique_ptr<platform::gfx::Surface> CreateDepthSurface(int width, int height, Format format) = 0;
    // Level 0 of a render-target texture as a surface.
    virtual std::unique_ptr<platform::gfx::Surface> GetTextureSurface(platform::gfx::Texture* texture) = 0;
    virtual std::unique_ptr<GfxVertexBuffer> CreateVertexBuffer(int bytes) = 0;
    virtual std::unique_ptr<platform::gfx::IndexBuffer> CreateIndexBuffer(int count) = 0;

    // The back buffer's colour and depth (null without autoDepth); owned by the device.
    virtual platform::gfx::Surface* GetBackBuffer() = 0;
    virtual platform::gfx::Surface* GetBackBufferDepth() = 0;
    // Colour and depth surface to draw into; a depth surface must be as large as the
    // colour surface. Sets the viewport to the whole target.
    virtual bool SetRenderTarget(platform::gfx::Surface* color, platform::gfx::Surface* depth) = 0;

    virtual void SetRenderState(platform::gfx::RenderState state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(platform::gfx::RenderState state) const = 0;
    virtual void SetTextureStageState(int stage, platform::gfx::StageState state, uint32_t value) = 0;
    virtual uint32_t GetTextureStageState(int stage, platform::gfx::StageState state) const = 0;
    virtual void SetTexture(int stage, platform::gfx::Texture* texture) = 0;
    virtual void SetTransform(platform::gfx::TransformKind kind, const platform::gfx::Matrix& m) = 0;
    virtual platform::gfx::Matrix GetTransform(platform::gfx::TransformKind kind) const = 0;
    virtual void SetViewport(const platform::gfx::Viewport& viewport) = 0;
    virtual platform::gfx::Viewport GetViewport() const = 0;
    virtual void SetVertexFormat(platform::gfx::VertexFormat format) = 0;
    virtual void SetStreamSource(GfxVertexBuffer* buffer, int stride) = 0;
    virtual void SetIndices(platform::gfx::IndexBuffer* buffer, int baseVertex) = 0;

    // Clears the viewport's rectangle of the colour and, when asked, the depth.
    virtual void Clear(bool color, bool depth, uint32_t argb, float z) = 0;
    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual void DrawPrimitive(platform::gfx::Prim prim, int startVertex, int primCount) = 0;
    virtual void DrawIndexedPrimitive(platform::gfx::Prim prim, int minIndex, int numVertices, int startIndex,
                                      int primCount) = 0;
    // Shows the back buffer in the window.
    virtual bool Present() = 0;
    // True when the driver accepted the swap interval of the parameters (one retrace
    // per present with vsync). An accepted interval may still not wait: a software
    // rasteriser or a virtual X server presents at once.
    virtual bool SwapIntervalAccepted() const = 0;

    // The back buffer as ARGB rows from the top.
    virtual bool ReadBackBuffer(std::vector<uint32_t>* argb, int* width, int* height) = 0;
    // True when the back buffer is the window's own framebuffer (its size is the
    // drawable's); false when it is copied into the window on Present.
    virtual bool DrawsIntoWindow() const = 0;

    virtual const platform::gfx::Stats& GetStats() const = 0;
    virtual void ResetStats() = 0;
};

namespace platform::gfx {

using Device = ::GfxDevice;
using VertexBuffer = ::GfxVertexBuffer;

namespace testing {
enum class ForcedState { None, Lost, NotReset, ResetRefused };
// Forces what TestCooperativeLevel and Reset answer. Lost and NotReset end at the
// next successful Reset; ResetRefused lasts until changed.
void ForceDeviceState(ForcedState state);
ForcedState GetForcedDeviceState();
// Replaces the adapter's mode list (which may be empty) until UseRealModeList.
void SetModeList(const std::vector<DisplayMode>& modes);
void UseRealModeList();
// True: drawing, clearing and presenting make no GL call (counts still run).
void SetSubmitDisabled(bool disabled);
// False: every draw keeps its filter, blending and alpha test as set, also where
// its texels meet the pixels one to one (to compare the pixels of both ways).
void SetDrawShortcuts(bool enabled);
// False: every frame into the back buffer is drawn whole, also where the device
// would draw only what changed since the last (to compare the pixels of both ways).
void SetPartialRedraw(bool enabled);
// True: the back buffer is always a framebuffer object copied into the window,
// even where the window's own framebuffer has its size (takes effect at the next
// present or reset).
void SetBackBufferCopied(bool copied);
// The next n device creations fail, as a driver refusing the parameters would.
void FailDeviceCreations(int n);
// Presents as a driver makes them: whether it accepts the swap interval, and the
// retrace period in ms a present with vsync waits for on the platform clock (to the
// next multiple of it; 0 returns at once, as a software rasteriser does). Takes
// effect at the next device creation or reset; UseRealSwap ends it.
struct SwapBehaviour {
    bool intervalAccepted = true;
    uint32_t retraceMs = 0;
};
void SetSwapBehaviour(const SwapBehaviour& behaviour);
void UseRealSwap();
}  // namespace testing

}  // namespace platform::gfx
