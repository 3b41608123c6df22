// Graphics: the batch, blend modes, scenes, textures, render targets, device
// access, and the display modes, letterboxing and device reset.
//
// All drawing is appended to one vertex buffer that stays locked for the whole
// scene and is drawn when the primitive type, texture or blend bits change, when
// the batch is full, or at the end of the scene. Main thread only, except
// Texture_Lock/Texture_Unlock (the video renderer copies frames from its own thread).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/game_hooks.h"
#include "engine/kiln_impl.h"
#include "platform/gfx/image.h"
#include "platform/system.h"

namespace gfx = platform::gfx;

namespace {

// Buffers and batch limits.
constexpr int kVertexCount = 4000;
constexpr int kIndexCount = 6000;
// Each limit is the 4000 vertices of the buffer divided by the vertices one primitive takes: 4000
// / 4 = 1000 quads, 4000 / 3 = 1333 triples with one vertex left over, 4000 / 2 = 2000 lines. The
// 6000 indices are the same 1000 quads at six each, so these numbers must change together.
constexpr int kMaxQuads = 1000;
constexpr int kMaxTriples = 1333;
constexpr int kMaxLines = 2000;
constexpr int kVertexStride = 24;
constexpr int kDualVertexStride = 32;

// The letterboxed projection is fixed to this canvas, and a lost device asks the
// game for this mode again.
constexpr int kCanvasW = 1366;
constexpr int kCanvasH = 768;

// The bounded wait of a reset: rounds of this many ms, resetting again every
// kResetRetryRounds rounds, for at most kResetWaitRounds rounds.
constexpr uint32_t kResetWaitMs = 25;
constexpr int kResetRetryRounds = 21;
// Each round sleeps 25 ms, so 42 rounds make a wait of about 1050 ms, with further resets tried
// after rounds 21 and 42.
constexpr int kResetWaitRounds = 42;

// The result code reported when a render-target texture cannot be made.
constexpr uint32_t kTargetCreateFailed = 0x80004005u;

// Process-wide: the desktop mode as last read, and whether a device creation
// failed once (the retry skips the desktop-mode match).
gfx::DisplayMode g_desktopMode;
bool g_retry = false;

// Vertices are copied with memcpy into locked device memory and read back by the device at these
// strides, so padding or a new field in either struct would shift each vertex after the first.
static_assert(sizeof(GfxVertex) == kVertexStride, "GfxVertex is 24 bytes");
static_assert(sizeof(GfxDualVertex) == kDualVertexStride, "GfxDualVertex is 32 bytes");

// Ranks the formats for the full-screen search: the two 32-bit formats stand above 3, the 16-bit
// ones at 3 and below, and 0 means the format cannot be used. _BuildPresentation depends on that
// split at 3.
int FormatId(gfx::Format f) {
    switch (f) {
        case gfx::Format::A8R8G8B8: return 5;
        case gfx::Format::X8R8G8B8: return 4;
        case gfx::Format::A1R5G5B5: return 3;
        case gfx::Format::X1R5G5B5: return 2;
        case gfx::Format::R5G6B5: return 1;
        default: return 0;
    }
}

const char* FormatName(gfx::Format f) {
    switch (f) {
        case gfx::Format::A8R8G8B8: return "A8R8G8B8";
        case gfx::Format::X8R8G8B8: return "X8R8G8B8";
        case gfx::Format::A1R5G5B5: return "A1R5G5B5";
        case gfx::Format::X1R5G5B5: return "X1R5G5B5";
        case gfx::Format::R5G6B5: return "R5G6B5";
        default: return "UNKNOWN";
    }
}

// The 0 for an unknown type is what Gfx_StartBatch tests to refuse it before it divides by the
// type.
int MaxPrims(int type) {
    switch (type) {
        case Prim_Quads: return kMaxQuads;
        case Prim_Triples: return kMaxTriples;
        case Prim_Lines: return kMaxLines;
        default: return 0;
    }
}

}  // namespace

// ================================================================ device creation

bool Kiln_Impl::_BuildPresentation(const gfx::DisplayMode& desktop) {
    const bool vsync = fpsState == -1;
    windowedParams = gfx::PresentParams{};
    windowedParams.backBufferWidth = screenWidth;
    windowedParams.backBufferHeight = screenHeight;
    windowedParams.backBufferFormat = desktop.format;
    windowedParams.windowed = true;
    windowedParams.autoDepth = _DepthWanted();
    windowedParams.vsync = vsync;
    windowedParams.window = hwnd;

    const int targetW = letterboxActive ? modeWidth : screenWidth;
    const int targetH = letterboxActive ? modeHeight : screenHeight;
    gfx::Format best = gfx::Format::Unknown;
    int bestRank = 0;
    for (const gfx::DisplayMode& m : gfx::EnumerateModes()) {
        if (m.width != targetW || m.height != targetH) continue;
        const int rank = FormatId(m.format);
        // A 16-bit request drops the 32-bit formats. A 32-bit request still accepts a 16-bit mode
        // when nothing better exists, because the rank only orders the candidates.
        if (screenBpp == 16 && rank > 3) continue;
        if (rank > bestRank) {
            bestRank = rank;
            best = m.format;
        }
    }
    bool ok = true;
    // A windowed start goes on without a matching full-screen mode and only reports it. The
    // full-screen parameters then carry the Unknown format.
    if (bestRank == 0) {
        _PostError("Can't find appropriate full screen video mode");
        if (!windowed) ok = false;
    }
    fullscreenParams = gfx::PresentParams{};
    fullscreenParams.backBufferWidth = targetW;
    fullscreenParams.backBufferHeight = targetH;
    fullscreenParams.backBufferFormat = best;
    fullscreenParams.windowed = false;
    fullscreenParams.autoDepth = _DepthWanted();
    fullscreenParams.vsync = vsync;
    fullscreenParams.window = hwnd;
    // activeParams points into this object instead of holding a copy, so later changes to
    // windowedParams or fullscreenParams, such as the vsync flag, take effect at the next reset.
    activeParams = windowed ? &windowedParams : &fullscreenParams;
    const gfx::Format f = activeParams->backBufferFormat;
    // The request is replaced by the depth really in use. A windowed engine that asked for 16 bits
    // on a 32-bit desktop holds 32 from here on, also for the mode search of a later ResetDevice.
    screenBpp = (f == gfx::Format::A8R8G8B8 || f == gfx::Format::X8R8G8B8) ? 32 : 16;

    fullscreenPlacement = platform::WindowDesc{};
    fullscreenPlacement.fullscreen = true;
    fullscreenPlacement.topmost = true;
    fullscreenPlacement.width = targetW;
    fullscreenPlacement.height = targetH;
    return ok;
}

// Centres the outer window, frame and caption included, then gives the position and size of the
// client area. On a 1920x1080 screen with a frame of 3 and a caption of 22, an 800x600 client has
// an 806x628 outer window, so x is 557 + 3 = 560 and y is 226 + 25 = 251.
void Kiln_Impl::_WindowedPlacement() {
    const int frameW = platform::GetSystemMetric(platform::Metric::FixedFrameWidth);
    const int frameH = platform::GetSystemMetric(platform::Metric::FixedFrameHeight);
    const int caption = platform::GetSystemMetric(platform::Metric::CaptionHeight);
    const int outerW = screenWidth + 2 * frameW;
    const int outerH = screenHeight + 2 * frameH + caption;
    windowedPlacement = platform::WindowDesc{};
    windowedPlacement.x = (platform::GetSystemMetric(platform::Metric::ScreenWidth) - outerW) / 2 + frameW;
    windowedPlacement.y = (platform::GetSystemMetric(platform::Metric::ScreenHeight) - outerH) / 2 + frameH + caption;
    windowedPlacement.width = screenWidth;
    windowedPlacement.height = screenHeight;
}

bool Kiln_Impl::_GfxInit() {
    System_Log("_GfxInit()");
    System_Log("D3D Driver: %s", "OpenGL");
    desktopKnown = false;
    modeChosen = false;
    g_retry = false;
    _WindowedPlacement();

    // Runs at most twice. The first round tries the desktop mode; if the device cannot be created,
    // g_retry is set and the second round makes _ChooseVideoMode search the mode list instead. A
    // second failure gives up.
    for (;;) {
        gfx::DisplayMode desktop;
        const bool modeRead = gfx::GetDesktopMode(&desktop);
        if (modeRead) g_desktopMode = desktop;
        if (modeRead && desktop.width && desktop.height) {
            desktopWidth = desktop.width;
            desktopHeight = desktop.height;
            desktopAspect = double(desktop.width) / double(desktop.height);
            System_Log("Mode.Width %d Mode.Height %d", desktop.width, desktop.height);
            desktopKnown = true;
            _ChooseVideoMode(screenWidth, screenHeight);
        }
        // Must follow _ChooseVideoMode, whose modeChosen it reads, and come before
        // _BuildPresentation, which sizes the back buffer by letterboxActive.
        _ChooseLetterbox();
        // A window has to share the desktop's format, so not knowing it is fatal there. Full
        // screen sets a mode of its own and can go on with an assumed 32-bit format.
        if (!modeRead || desktop.format == gfx::Format::Unknown) {
            _PostError("Can't determine desktop video mode");
            if (windowed) return false;
            desktop.format = gfx::Format::X8R8G8B8;
        }
        if (!_BuildPresentation(desktop)) return false;
        // The full-screen window is placed before _FitDrawable measures it, because the drawable
        // size read there becomes the back buffer size the device is created with.
        if (!windowed) _AdjustWindow();
        _FitDrawable();

        std::string error;
        device = GfxDevice::Create(*activeParams, &error);
        if (device) break;
        _PostError("Can't create D3D device");
        if (g_retry) return false;
        g_retry = true;
    }

    _AdjustWindow();
    System_Log("Device memory: %u %lf Mb\n", unsigned(device->AvailableTextureMemory()),
               double(device->AvailableTextureMemory()) / 1048576.0);
    System_Log("Mode: %d x %d x %s\n", screenWidth, screenHeight, FormatName(activeParams->backBufferFormat));
    textureList.clear();
    vertArray = nullptr;
    // The projection and view matrices are set before _InitLost, which sends both to the new
    // device.
    _SetProjectionMatrix(screenWidth, screenHeight, letterboxActive);
    viewMatrix = gfx::MatrixIdentity();
    deviceExists = true;
    if (!_InitLost()) {
        // deviceExists is already true here and some objects may have been made, so _GfxDone takes
        // everything down again before the failure is returned.
        _GfxDone();
        return false;
    }
    currentTarget = nullptr;
    targetStale = false;
    device->Clear(true, _DepthApplies(), 0, 1.0f);
    _RestartPacing();
    gfxReady = true;
    return true;
}

// Without the depth test nothing reads a depth buffer: none is asked for.
bool Kiln_Impl::_DepthWanted() const { return zBuffer && zTest; }

// Tells whether a depth buffer exists for what is being drawn to now: the current target's own, or
// else the screen's. The answer changes with currentTarget, so ZEnable has to be sent again after
// each switch.
bool Kiln_Impl::_DepthApplies() const {
    if (!zTest) return false;
    return currentTarget ? currentTarget->depth != nullptr : (zBuffer && screenDepth != nullptr);
}

// Builds everything that a reset destroys and puts the device into the state the batch expects.
// Both _GfxInit and _GfxRestore run it, so any new buffer or render state belongs here or it will
// be gone after the first reset. Failing to make or lock a buffer ends it with false; a render
// target that cannot be made again only gets the handle 0.
bool Kiln_Impl::_InitLost() {
    screenSurface = device->GetBackBuffer();
    screenDepth = device->GetBackBufferDepth();

    for (KilnTarget* t = targets; t; t = t->next) {
        if (t->texture) {
            gfx::Texture* tex = device->CreateTexture(t->width, t->height, 1, true, gfx::Format::A8R8G8B8, t->texture);
            t->texture = tex ? tex->Handle() : 0;
        }
        if (t->withDepth && !t->depth) t->depth = device->CreateDepthSurface(t->width, t->height, gfx::Format::D16).release();
    }

    vertexBuffer = device->CreateVertexBuffer(kVertexCount * kVertexStride);
    if (!vertexBuffer) {
        _PostError("Can't create D3D vertex buffer");
        return false;
    }
    device->SetVertexFormat(gfx::Fvf_XyzDiffuseTex1);
    device->SetStreamSource(vertexBuffer.get(), kVertexStride);
    indexBuffer = device->CreateIndexBuffer(kIndexCount);
    if (!indexBuffer) {
        _PostError("Can't create D3D index buffer");
        return false;
    }
    uint16_t* idx = indexBuffer->Lock();
    if (!idx) {
        _PostError("Can't lock D3D index buffer");
        return false;
    }
    // The indices never change after this: quad q uses vertices 4q to 4q + 3 as two triangles that
    // share a diagonal. Quad 2 gets 8, 9, 10 and 10, 11, 8. The highest index is 3999, which fits
    // 16 bits.
    for (int q = 0; q < kMaxQuads; ++q) {
        const uint16_t n = uint16_t(q * 4);
        uint16_t* p = idx + q * 6;
        p[0] = n;
        p[1] = uint16_t(n + 1);
        p[2] = uint16_t(n + 2);
        p[3] = uint16_t(n + 2);
        p[4] = uint16_t(n + 3);
        p[5] = n;
    }
    indexBuffer->Unlock();
    device->SetIndices(indexBuffer.get(), 0);

    using RS = gfx::RenderState;
    device->SetRenderState(RS::CullMode, 0);
    device->SetRenderState(RS::Lighting, 0);
    device->SetRenderState(RS::AlphaBlendEnable, 1);
    device->SetRenderState(RS::SrcBlend, gfx::Blend_SrcAlpha);
    device->SetRenderState(RS::DestBlend, gfx::Blend_InvSrcAlpha);
    // With a reference of 1 and greater-or-equal, pixels of alpha 0 are dropped entirely, so the
    // transparent parts of a picture write no depth either.
    device->SetRenderState(RS::AlphaTestEnable, 1);
    device->SetRenderState(RS::AlphaRef, 1);
    device->SetRenderState(RS::AlphaFunc, gfx::Cmp_GreaterEqual);
    device->SetRenderState(RS::ZEnable, _DepthApplies() ? 1 : 0);
    // The batch starts with Blend_AlphaBlend alone, whose depth writes are off.
    device->SetRenderState(RS::ZWriteEnable, 0);

    using SS = gfx::StageState;
    device->SetTextureStageState(0, SS::ColorOp, gfx::Op_Modulate);
    device->SetTextureStageState(0, SS::ColorArg1, gfx::Arg_Texture);
    device->SetTextureStageState(0, SS::ColorArg2, gfx::Arg_Diffuse);
    device->SetTextureStageState(0, SS::AlphaOp, gfx::Op_Modulate);
    device->SetTextureStageState(0, SS::AlphaArg1, gfx::Arg_Texture);
    device->SetTextureStageState(0, SS::AlphaArg2, gfx::Arg_Diffuse);
    device->SetTextureStageState(0, SS::MipFilter, gfx::Filter_Point);

    const int maxAniso = device->GetCaps().maxAnisotropy;
    // Anisotropic filtering is used only while textureFilter is off and the device offers more
    // than 1; in the other cases both filters are linear. _ApplyTextureFilter repeats this choice
    // and has to stay in step with it.
    const bool anisotropic = !textureFilter && maxAniso > 1;
    for (int stage = 0; stage < 2; ++stage) {
        const uint32_t f = anisotropic ? gfx::Filter_Anisotropic : gfx::Filter_Linear;
        device->SetTextureStageState(stage, SS::MagFilter, f);
        device->SetTextureStageState(stage, SS::MinFilter, f);
        device->SetTextureStageState(stage, SS::AddressU, gfx::Address_Clamp);
        device->SetTextureStageState(stage, SS::AddressV, gfx::Address_Clamp);
    }
    // A device limit of 4 or more gives 4; a limit of 2 or 3 gives 2.
    if (anisotropic) device->SetTextureStageState(0, SS::MaxAnisotropy, maxAniso > 3 ? 4 : 2);

    // These members mirror what was just sent to the device. _BatchFor and _NewBatch compare
    // against them and skip sending equal state, so a mirror that differs from the device would
    // leave later primitives drawn with the wrong texture or blend.
    primCount = 0;
    curPrimType = Prim_Quads;
    curBlend = Blend_AlphaBlend;
    curTexture = 0;
    device->SetTexture(0, nullptr);
    device->SetTransform(gfx::TransformKind::View, viewMatrix);
    device->SetTransform(gfx::TransformKind::Projection, projMatrix);
    return true;
}

// ================================================================ display modes

void Kiln_Impl::_ChooseVideoMode(int W, int H) {
    modeWidth = W;
    modeHeight = H;
    modeChosen = false;
    const std::vector<gfx::DisplayMode> modes = gfx::EnumerateModes();
    if (modes.empty()) return;

    // The desktop's own mode, refresh rate included, is taken first since it needs no mode switch.
    // After a failed device creation this step is skipped, or the retry would choose the same mode
    // again.
    if (!g_retry) {
        for (const gfx::DisplayMode& m : modes) {
            if (m.width != g_desktopMode.width || m.height != g_desktopMode.height ||
                m.refreshRate != g_desktopMode.refreshRate)
                continue;
            modeWidth = desktopWidth;
            modeHeight = desktopHeight;
            modeChosen = true;
            _CentreCanvas(W, H, desktopWidth, desktopHeight);
            return;
        }
    }

    const gfx::DisplayMode* best = nullptr;
    double bestDiff = 10.0;
    int bestExtra = 0;
    auto use = [&](const gfx::DisplayMode& m) {
        modeWidth = m.width;
        modeHeight = m.height;
        offsetX = (m.width - W) / 2;
        offsetY = (m.height - H) / 2;
        modeChosen = true;
        System_Log("Use mode: %d x %d", m.width, m.height);
    };
    bool found = false;
    // The first mode that is high enough is the starting candidate. Pass 0 replaces it only by a
    // mode of exactly the canvas height with a closer aspect; pass 1 also accepts less extra
    // height if the aspect is within 0.1 of the desktop's. For a height of 768, a 16:9 desktop and
    // the modes 1280x1024, 1920x1080 and 1600x900, pass 0 stays at 1280x1024 (difference 0.53),
    // and pass 1 moves to 1600x900, as 132 extra rows are fewer than 256.
    for (int pass = 0; pass < 2; ++pass) {
        found = false;
        for (const gfx::DisplayMode& m : modes) {
            if (m.height < H || m.height <= 0) continue;
            const int extra = m.height - H;
            const double diff = std::fabs(double(m.width) / m.height - desktopAspect);
            bool take = !found;
            if (pass == 0) take = take || (extra == 0 && diff < bestDiff);
            else take = take || (extra == 0 && diff < bestDiff) || (extra < bestExtra && diff < 0.1);
            if (take) {
                best = &m;
                bestExtra = extra;
                bestDiff = diff;
                found = true;
            }
        }
        // A pass ends the search only if its candidate's aspect is within 0.12 of the desktop's.
        // When neither pass manages that, the candidate of pass 1 is used whatever its shape.
        if (found && bestDiff < 0.12) {
            use(*best);
            return;
        }
    }
    if (found) {
        use(*best);
        return;
    }

    // No mode is high enough: the highest one (the later of equal heights).
    const gfx::DisplayMode* highest = &modes[0];
    for (const gfx::DisplayMode& m : modes)
        if (m.height >= highest->height) highest = &m;
    modeWidth = highest->width;
    modeHeight = highest->height;
    offsetX = 0;
    offsetY = (highest->height - H) / 2;
    modeChosen = true;
    // A mode lower than the canvas makes the half difference negative. The canvas is then scaled
    // to the height of the mode, and only the spare width, in canvas units, is split. A 1366x768
    // canvas in a 1280x720 mode starts with offsetY -24, then gets k = 1.0667 and both offsets 0.
    if (offsetY < 0) {
        const double k = double(H) / highest->height;
        offsetY = 0;
        offsetX = int((highest->width - W / k) * 0.5 * k);
    }
}

void Kiln_Impl::_CentreCanvas(int W, int H, int deviceW, int deviceH) {
    const double ky = double(H) / deviceH, kx = double(W) / deviceW;
    System_Log("ky=%lf kx=%lf", ky, kx);
    if (ky <= kx) {
        offsetX = 0;
        offsetY = int((deviceH - H / kx) * 0.5 * kx);
    } else {
        offsetY = 0;
        offsetX = int((deviceW - W / ky) * 0.5 * ky);
    }
}

void Kiln_Impl::_ChooseLetterbox() {
    // A window starts without letterboxing here; _FitDrawable turns it on once the drawable
    // differs from the canvas.
    letterboxActive = widescreen && !windowed && modeChosen && desktopKnown;
    // A mode of its own (the search after the desktop mode failed) is shown as a
    // display mode would be: the device stretches it into the window.
    canvasFollowsWindow =
        windowed ? widescreen : letterboxActive && modeWidth == desktopWidth && modeHeight == desktopHeight;
}

// The canvas follows the drawable the window really has, which is the desktop only
// when the window system carried out the full-screen request, and the canvas size
// only while nobody resized the window. Following it, the canvas is letterboxed into
// the whole drawable; a window of the canvas size is not letterboxed. Not following
// it (widescreen off, or a mode of its own), the back buffer keeps its size and the
// device stretches it into the window.
void Kiln_Impl::_FitDrawable() {
    // A hosted window belongs to its host, and its size reaches the engine through _Resize
    // instead.
    if (!hwnd || hwndParent || !activeParams) return;
    int dw = 0, dh = 0;
    platform::GetDrawableSize(hwnd, &dw, &dh);
    if (canvasFollowsWindow && dw > 0 && dh > 0) {
        if (windowed) letterboxActive = dw != screenWidth || dh != screenHeight;
        if (letterboxActive) {
            modeWidth = dw;
            modeHeight = dh;
            _CentreCanvas(screenWidth, screenHeight, dw, dh);
        }
    }
    // Only the active parameter set is corrected. The device sees the new size at its creation or
    // at the next reset, so callers have to follow this with one of them.
    activeParams->backBufferWidth = letterboxActive ? modeWidth : screenWidth;
    activeParams->backBufferHeight = letterboxActive ? modeHeight : screenHeight;
}

// Adapts to a window whose drawable has changed. It runs _FitDrawable and compares the five values
// that affect the picture before and after; if none changed it stops, because a reset rebuilds
// every buffer and render target.
void Kiln_Impl::_FollowWindow() {
    if (!device || !activeParams || hwndParent) return;
    const int before[] = {activeParams->backBufferWidth, activeParams->backBufferHeight, offsetX, offsetY,
                          letterboxActive ? 1 : 0};
    _FitDrawable();
    const int after[] = {activeParams->backBufferWidth, activeParams->backBufferHeight, offsetX, offsetY,
                         letterboxActive ? 1 : 0};
    if (std::equal(std::begin(before), std::end(before), std::begin(after))) return;
    // Comes before the restore, since _InitLost sends projMatrix to the device. The pointer is
    // read again afterwards because Gfx_WindowToGame now maps with other offsets.
    _SetProjectionMatrix(screenWidth, screenHeight, letterboxActive);
    _GfxRestore();
    _ReadPointer();
}

void Kiln_Impl::_AdjustWindow() {
    if (!hwnd || hwndParent) return;
    platform::SetWindowPlacement(hwnd, windowed ? windowedPlacement : fullscreenPlacement);
}

// Turns game coordinates, with y growing downwards, into clip space. Matrices apply from left to
// right: y is negated, then moved up by the height, so y = 0 lands at the top. The shift by half a
// pixel lines texels up with pixel centres, and Gfx_SetClipping has to undo it when it converts a
// rectangle.
void Kiln_Impl::_SetProjectionMatrix(int w, int h, bool letterbox) {
    gfx::Matrix p = gfx::MatrixScaling(1.0f, -1.0f, 1.0f);
    if (letterbox) {
        p = p * gfx::MatrixTranslation(float(offsetX), float(-offsetY), 0.0f);
        System_Log("WideScreenData.translateX=%d, WideScreenData.translateY=%d", offsetX, offsetY);
        const float ky = float(screenHeight) / float(modeHeight), kx = float(screenWidth) / float(modeWidth);
        float s, t;
        // The orthographic range is stretched over the whole back buffer, which would distort the
        // canvas when the two shapes differ, so the axis with spare room is shrunk by the ratio of
        // the two factors. For 1366x768 on 1920x1200, t is 0.64 / 0.7115 = 0.8996, and the canvas
        // covers about 1079 of the 1200 rows.
        if (ky <= kx) {
            s = 1.0f;
            t = float(modeWidth) / (float(screenWidth) / ky);
        } else {
            s = float(modeHeight) / (float(screenHeight) / kx);
            t = 1.0f;
        }
        p = p * gfx::MatrixScaling(s, t, s);
    }
    p = p * gfx::MatrixTranslation(-0.5f, float(h) + 0.5f, 0.0f);
    if (letterbox) p = p * gfx::MatrixOrthoOffCenterLH(0.0f, float(kCanvasW), 0.0f, float(kCanvasH), 0.0f, 1.0f);
    else p = p * gfx::MatrixOrthoOffCenterLH(0.0f, float(w), 0.0f, float(h), 0.0f, 1.0f);
    projMatrix = p;
}

// The inverse of the letterbox projection, for points given in back buffer pixels; without
// letterboxing they pass unchanged. On 1920x1200 with offsetY 42, the point (960, 600) becomes
// (683, 384.9). Points on the bars are not clamped: (0, 0) gives y = -42.
void Kiln_Impl::Gfx_WindowToGame(float* x, float* y) {
    if (!letterboxActive || !x || !y || modeWidth <= 0 || modeHeight <= 0) return;
    const double ky = double(screenHeight) / modeHeight, kx = double(screenWidth) / modeWidth;
    const double k = ky > kx ? ky : kx;
    *x = float(*x * k - offsetX);
    *y = float(*y * k - offsetY);
}

// The sign tells where the bars are. Bars at the sides give a positive margin, so offsetX 100
// returns 105; otherwise the result is negative, so offsetY 42 returns -47. Without letterboxing
// it is 0.
int Kiln_Impl::Gfx_GetLetterboxMargin() {
    if (!letterboxActive) return 0;
    return offsetX > 0 ? offsetX + 5 : -5 - offsetY;
}

// Runs the real mode choice for another canvas size and then puts back every member it may have
// changed. Any further member that _ChooseVideoMode or _CentreCanvas comes to write has to be
// saved here too, or a mere query would disturb the running display.
bool Kiln_Impl::Gfx_TestDesktopMode(int width, int height) {
    if (!desktopKnown) return false;
    const bool savedLetterbox = letterboxActive, savedKnown = desktopKnown, savedChosen = modeChosen;
    const double savedAspect = desktopAspect;
    const int saved[] = {desktopWidth, desktopHeight, modeWidth, modeHeight, offsetX, offsetY};
    _ChooseVideoMode(width, height);
    const bool result = modeChosen;
    letterboxActive = savedLetterbox;
    desktopKnown = savedKnown;
    modeChosen = savedChosen;
    desktopAspect = savedAspect;
    desktopWidth = saved[0];
    desktopHeight = saved[1];
    modeWidth = saved[2];
    modeHeight = saved[3];
    offsetX = saved[4];
    offsetY = saved[5];
    return result;
}

// ================================================================ reset

void Kiln_Impl::_ReleaseDeviceObjects() {
    screenSurface = nullptr;
    screenDepth = nullptr;
    targetSurface.reset();
    for (KilnTarget* t = targets; t; t = t->next) {
        // The record keeps its handle, which the new texture takes again.
        if (t->texture) device->ReleaseTexture(device->TextureFromHandle(t->texture));
        delete t->depth;
        t->depth = nullptr;
    }
    // The buffer is locked if a scene is open, so it is unlocked before it is destroyed. With
    // vertArray null, the batch functions refuse further primitives until a new scene locks the
    // new buffer.
    if (vertArray && vertexBuffer) vertexBuffer->Unlock();
    vertArray = nullptr;
    // Both buffers are detached from the device before they are freed, so the device is not left
    // pointing at a destroyed buffer.
    device->SetIndices(nullptr, 0);
    indexBuffer.reset();
    device->SetStreamSource(nullptr, 0);
    vertexBuffer.reset();
    currentTarget = nullptr;
    // Makes the next Gfx_BeginScene bind its target and send the matrices again even for the
    // screen, which would otherwise look like no change because currentTarget is already null.
    targetStale = true;
}

// Resets the device with activeParams and rebuilds its objects. Pending means the device is still
// lost and Gfx_BeginScene will try again; Failed means that the parameters were refused, the
// objects could not be made, or the game's restore callback returned false.
Kiln_Impl::RestoreResult Kiln_Impl::_GfxRestore() {
    if (!device || !activeParams) return RestoreResult::Failed;
    // Checked before anything is released, so a device that cannot be reset yet keeps its objects.
    if (device->TestCooperativeLevel() == gfx::DeviceStatus::Lost) {
        resetPending = true;
        return RestoreResult::Pending;
    }
    _ReleaseDeviceObjects();
    bool reset = device->Reset(*activeParams);
    // Bounded wait: the window keeps being served, and a device that stays lost is
    // tried again at a later frame instead of holding the main thread.
    for (int round = 1; !reset; ++round) {
        const gfx::DeviceStatus status = device->TestCooperativeLevel();
        if (status == gfx::DeviceStatus::NotReset) {
            reset = device->Reset(*activeParams);
            if (!reset && device->TestCooperativeLevel() == gfx::DeviceStatus::NotReset) {
                resetPending = false;
                return RestoreResult::Failed;  // the device refuses these parameters
            }
            continue;
        }
        if (status == gfx::DeviceStatus::Ok) {
            reset = device->Reset(*activeParams);
            if (!reset) return RestoreResult::Failed;
            break;
        }
        if (round > kResetWaitRounds) {
            resetPending = true;
            return RestoreResult::Pending;
        }
        platform::SleepMs(kResetWaitMs);
        platform::PumpWindowEvents();
        if (round % kResetRetryRounds == 0) reset = device->Reset(*activeParams);
    }
    resetPending = false;
    _RestartPacing();
    if (!_InitLost()) return RestoreResult::Failed;
    // The game's callback comes last, when the buffers, render targets and default states exist
    // again for it to use.
    if (procGfxRestoreFunc && !procGfxRestoreFunc()) return RestoreResult::Failed;
    return RestoreResult::Done;
}

// Applies changed display settings to a running device. The order matters: choose the mode, decide
// on letterboxing, build the parameters, place the window, measure its drawable, set the
// projection, and only then reset with the final size.
bool Kiln_Impl::ResetDevice() {
    System_Log("kiln::ResetDevice");
    if (!device) return false;
    if (!kiln_hooks::CanWorkInWindowedMode()) windowed = false;
    gfx::DisplayMode desktop;
    const bool modeRead = gfx::GetDesktopMode(&desktop);
    if (!modeRead || desktop.format == gfx::Format::Unknown) {
        _PostError("Can't determine desktop video mode");
        if (windowed) return false;
        desktop.format = gfx::Format::X8R8G8B8;
    }
    modeChosen = false;
    _ChooseVideoMode(screenWidth, screenHeight);
    _ChooseLetterbox();
    if (!_BuildPresentation(desktop)) return false;
    _WindowedPlacement();
    _AdjustWindow();
    _FitDrawable();
    _SetProjectionMatrix(screenWidth, screenHeight, letterboxActive);
    const RestoreResult result = _GfxRestore();
    // The window is placed once more after the reset, and its drawable may have changed with it.
    // _FollowWindow then resets a second time only if the measured size or offsets differ.
    if (windowed) {
        _WindowedPlacement();
        _AdjustWindow();
        if (result == RestoreResult::Done) _FollowWindow();
    }
    _ReadPointer();
    // A pending reset counts as success, since Gfx_BeginScene completes it at a later frame.
    return result != RestoreResult::Failed;
}

void Kiln_Impl::_Resize(int width, int height) {
    // Only a hosted engine follows its window's size.
    if (!hwndParent || !device) return;
    windowedParams.backBufferWidth = width;
    windowedParams.backBufferHeight = height;
    screenWidth = width;
    screenHeight = height;
    // As elsewhere, the projection is set first because the restore sends it to the device.
    _SetProjectionMatrix(width, height, letterboxActive);
    _GfxRestore();
}

void Kiln_Impl::_FrameRateChanging(int newValue) {
    // Has to be called while fpsState still holds the old value. Only a change between a negative
    // and a non-negative value switches vertical sync and needs a reset; going from 60 to 30
    // frames does nothing here.
    if (!device || (fpsState < 0) == (newValue < 0)) return;
    windowedParams.vsync = newValue == -1;
    fullscreenParams.vsync = newValue == -1;
    _GfxRestore();
}

void Kiln_Impl::_ApplyTextureFilter() {
    if (!device) return;
    // Draws what is waiting with the old filter, before the new one is set.
    if (vertArray) _RenderBatch(false);
    const bool anisotropic = !textureFilter && device->GetCaps().maxAnisotropy > 1;
    const uint32_t f = anisotropic ? gfx::Filter_Anisotropic : gfx::Filter_Linear;
    device->SetTextureStageState(0, gfx::StageState::MagFilter, f);
    device->SetTextureStageState(0, gfx::StageState::MinFilter, f);
}

void Kiln_Impl::_GfxDone() {
    // Everything below needs the device, so the device goes last. The first loop ends because
    // Texture_Free erases the entry it is given, and the second because Target_Free unlinks the
    // head of the list.
    if (device) {
        while (!textureList.empty()) Texture_Free(textureList.begin()->first);
        screenSurface = nullptr;
        screenDepth = nullptr;
        targetSurface.reset();
        while (targets) Target_Free(targets);
        device->SetIndices(nullptr, 0);
        indexBuffer.reset();
        if (vertArray && vertexBuffer) vertexBuffer->Unlock();
        vertArray = nullptr;
        device->SetStreamSource(nullptr, 0);
        vertexBuffer.reset();
        device.reset();
    }
    textureList.clear();
    // With activeParams null, _GfxRestore, _FollowWindow and _FitDrawable return at once until
    // _GfxInit has run again.
    activeParams = nullptr;
    currentTarget = nullptr;
    inScene = false;
    deviceAccess = false;
    gfxReady = false;
    deviceExists = false;
}

void Kiln_Impl::_SaveBackBuffer(const char* path) {
    if (!device || !path) return;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!device->ReadBackBuffer(&pixels, &w, &h)) return;
    gfx::WriteBmp(platform::NativePath(path), pixels.data(), w, h);
}

// ================================================================ scenes and the batch

bool Kiln_Impl::Gfx_BeginScene(TargetHandle target) {
    if (!device) return false;
    const gfx::DeviceStatus status = device->TestCooperativeLevel();
    if (status == gfx::DeviceStatus::Lost) return false;
    if (status == gfx::DeviceStatus::NotReset) {
        if (resetPending || !Kiln_GetGameHooks().setVideoMode) {
            // The mode change is still pending (or no settings object will ask for
            // one): reset now; drawing resumes with the next frame.
            resetPending = true;
            if (_GfxRestore() == RestoreResult::Failed) resetPending = false;
        } else {
            // The player's widescreen choice stays as it is.
            kiln_hooks::SetVideoMode(kCanvasW, kCanvasH, !windowed, widescreen);
        }
        return false;
    }
    // vertArray is set for as long as the batch is open. During device access it is null, so
    // deviceAccess has to be tested as well to catch a nested scene.
    if (vertArray || deviceAccess) {
        _PostError("Gfx_BeginScene: Scene is already being rendered");
        return false;
    }
    if (!vertexBuffer) return false;
    // Staying on the same target skips all of this, so a clipping rectangle or view transform set
    // in one scene is still in force in the next. Changing the target resets the matrices to the
    // whole target.
    if (target != currentTarget || targetStale) {
        bool ok;
        std::unique_ptr<gfx::Surface> surface;
        if (target) {
            surface = device->GetTextureSurface(device->TextureFromHandle(target->texture));
            ok = surface && device->SetRenderTarget(surface.get(), target->depth);
        } else {
            ok = screenSurface && device->SetRenderTarget(screenSurface, screenDepth);
        }
        if (!ok) {
            _PostError("Gfx_BeginScene: Can't set render target");
            return false;
        }
        // The surface is kept in a member for as long as it is bound. It is replaced only after
        // the new target was accepted, so a failure leaves the old surface and currentTarget as
        // they were.
        targetSurface = std::move(surface);
        currentTarget = target;
        targetStale = false;
        // Sent after currentTarget has changed, because _DepthApplies looks at that member.
        device->SetRenderState(gfx::RenderState::ZEnable, _DepthApplies() ? 1 : 0);
        if (target) _SetProjectionMatrix(target->width, target->height, false);
        else _SetProjectionMatrix(screenWidth, screenHeight, letterboxActive);
        device->SetTransform(gfx::TransformKind::Projection, projMatrix);
        viewMatrix = gfx::MatrixIdentity();
        device->SetTransform(gfx::TransformKind::View, viewMatrix);
    }
    device->BeginScene();
    void* data = nullptr;
    if (!vertexBuffer->Lock(&data)) {
        // Balances the BeginScene above; Gfx_EndScene does nothing while inScene is false.
        device->EndScene();
        return false;
    }
    vertArray = static_cast<GfxVertex*>(data);
    inScene = true;
    return true;
}

void Kiln_Impl::Gfx_EndScene() {
    if (!device || !inScene) return;
    // Closing the device access locks the buffer again, so the final _RenderBatch finds it in its
    // usual state.
    if (deviceAccess) Gfx_EndDeviceAccess();
    _RenderBatch(true);
    device->EndScene();
    // Only the screen is presented and timed. A scene on a render target ends without a swap.
    if (!currentTarget) {
        device->Present();
        _MeasurePresent();
    }
    inScene = false;
}

// Whole milliseconds, rounded down: 60 Hz gives 16 and 144 Hz gives 6. An unknown rate counts as
// 60, and the result is at least 1.
int Kiln_Impl::_RefreshPeriod() const {
    const int hz = g_desktopMode.refreshRate > 0 ? g_desktopMode.refreshRate : 60;
    return std::max(1, 1000 / hz);
}

// Called after each device creation or successful reset. If vertical sync is asked for but the
// device refused the swap interval, pacing starts at once; otherwise pacedDelta is 0 and
// _MeasurePresent finds out whether the swaps really wait.
void Kiln_Impl::_RestartPacing() {
    const bool vsync = activeParams && activeParams->vsync;
    pacedDelta = vsync && !device->SwapIntervalAccepted() ? _RefreshPeriod() : 0;
    presentSeen = false;
    presentIntervals = shortIntervals = 0;
}

// Presents are measured in rounds while vertical sync is asked for and the loop does
// not pace itself yet. A swap that waits for the retrace never comes back much sooner
// than a period after the last; one that does not comes back as soon as the frame is
// drawn. Most of a round short means the swap does not wait; a round with fewer (slow
// frames of a loading screen, a driver's queue catching up) measures nothing, and the
// next round is taken.
void Kiln_Impl::_MeasurePresent() {
    constexpr int kRound = 16, kShortForPacing = 12;
    if (pacedDelta || !activeParams || !activeParams->vsync) return;
    const uint32_t now = platform::GetTicks();
    const int period = _RefreshPeriod();
    if (presentSeen) {
        ++presentIntervals;
        // Short means less than three quarters of a period, compared without division. For a
        // period of 16 ms, 11 ms is short (44 < 48) and 12 ms is not. Twelve short ones out of
        // sixteen switch pacing on, and the test at the top then ends the measuring.
        if (int(now - lastPresent) * 4 < period * 3) ++shortIntervals;
        if (presentIntervals == kRound) {
            if (shortIntervals >= kShortForPacing) {
                pacedDelta = period;
                System_Log("Presents do not wait for the retrace: frames paced to %d ms", period);
            }
            presentIntervals = shortIntervals = 0;
        }
    }
    presentSeen = true;
    lastPresent = now;
}

// Goes straight to the device while earlier primitives may still wait in the batch and would be
// drawn on top later. Clear at the start of a scene, as _SplashFrame does.
void Kiln_Impl::Gfx_Clear(uint32_t color) {
    if (!device) return;
    device->Clear(true, _DepthApplies(), color, 1.0f);
}

// The buffer has to be unlocked to be drawn from, then it is locked again and filled from its
// start, so any vertex pointer taken before this call is stale. The batch's type, texture and
// blend stay as they are. If the new lock fails, vertArray becomes null and further primitives are
// dropped.
void Kiln_Impl::_RenderBatch(bool endScene) {
    if (!vertArray) return;
    vertexBuffer->Unlock();
    if (primCount) {
        switch (curPrimType) {
            case Prim_Lines: device->DrawPrimitive(gfx::Prim::LineList, 0, primCount); break;
            case Prim_Triples: device->DrawPrimitive(gfx::Prim::TriangleList, 0, primCount); break;
            // Each quad is four vertices and two triangles, so 10 quads are drawn as 40 vertices
            // and 20 triangles through the fixed index buffer.
            default: device->DrawIndexedPrimitive(gfx::Prim::TriangleList, 0, primCount * 4, 0, primCount * 2); break;
        }
        primCount = 0;
    }
    if (endScene) {
        vertArray = nullptr;
        return;
    }
    void* data = nullptr;
    vertArray = vertexBuffer->Lock(&data) ? static_cast<GfxVertex*>(data) : nullptr;
}

// Sends the device state of the blend bits. Every aspect follows the bits as they
// are now, whatever changed; the device drops the states that are already set.
void Kiln_Impl::_SetBlendMode(uint32_t blend) {
    using SS = gfx::StageState;
    // Vertex colour wins over Blend_ColorAdd. Only the colour is replaced: the alpha is still
    // texture times vertex alpha, since the alpha stage is not touched.
    if (blend & Blend_VertexColor) {
        device->SetTextureStageState(0, SS::ColorOp, gfx::Op_SelectArg1);
        device->SetTextureStageState(0, SS::ColorArg1, gfx::Arg_Diffuse);
    } else {
        device->SetTextureStageState(0, SS::ColorOp, (blend & Blend_ColorAdd) ? gfx::Op_Add : gfx::Op_Modulate);
        device->SetTextureStageState(0, SS::ColorArg1, gfx::Arg_Texture);
        device->SetTextureStageState(0, SS::ColorArg2, gfx::Arg_Diffuse);
    }
    // Without Blend_AlphaBlend the picture is added to what lies below it instead of covering it.
    device->SetRenderState(gfx::RenderState::DestBlend,
                           (blend & Blend_AlphaBlend) ? gfx::Blend_InvSrcAlpha : gfx::Blend_One);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, (blend & Blend_ZWrite) ? 1 : 0);
    curBlend = blend;
}

// Makes room for one primitive: continues the batch when the type, texture and blend
// match and the batch has room, else starts a new one. False when no scene is open.
bool Kiln_Impl::_BatchFor(int primType, int limit, TextureHandle tex, uint32_t blend) {
    if (!vertArray) return false;
    if (curPrimType == primType && primCount < limit && curTexture == tex && curBlend == blend) return true;
    return _NewBatch(primType, tex, blend);
}

// Draws what the batch holds and starts an empty one of that type, texture and blend
// (state is only sent to the device where it changes). False when no scene is open,
// or when drawing the old batch lost it.
bool Kiln_Impl::_NewBatch(int primType, TextureHandle tex, uint32_t blend) {
    // The old batch is drawn before any state changes; otherwise its waiting primitives would
    // appear with the new texture or blend.
    _RenderBatch(false);
    if (!vertArray) return false;
    curPrimType = primType;
    if (curBlend != blend) _SetBlendMode(blend);
    if (curTexture != tex) {
        device->SetTexture(0, device->TextureFromHandle(tex));
        curTexture = tex;
    }
    return true;
}

void Kiln_Impl::Gfx_RenderQuad(const GfxQuad* quad) {
    if (!quad || !_BatchFor(Prim_Quads, kMaxQuads, quad->tex, quad->blend)) return;
    // The vertices are copied, so the caller may change or reuse its quad at once. _BatchFor
    // guarantees primCount below 1000 here, and the last quad fills vertices 3996 to 3999.
    std::memcpy(&vertArray[primCount * 4], quad->v, sizeof quad->v);
    ++primCount;
}

void Kiln_Impl::Gfx_RenderTriple(const GfxTriple* triple) {
    if (!triple || !_BatchFor(Prim_Triples, kMaxTriples, triple->tex, triple->blend)) return;
    std::memcpy(&vertArray[primCount * 3], triple->v, sizeof triple->v);
    ++primCount;
}

void Kiln_Impl::Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color, float z) {
    // Lines are untextured and always alpha-blended.
    if (!_BatchFor(Prim_Lines, kMaxLines, 0, Blend_AlphaBlend)) return;
    GfxVertex* v = &vertArray[primCount * 2];
    v[0] = GfxVertex{x1, y1, z, color, 0.0f, 0.0f};
    v[1] = GfxVertex{x2, y2, z, color, 0.0f, 0.0f};
    ++primCount;
}

// Hands out the locked buffer for the caller to fill itself. The caller then gives the number
// written to Gfx_FinishBatch; any other drawing call in between could overwrite the vertices or
// draw the buffer without them. Null, with maxPrim 0, means no open scene or an unknown type.
GfxVertex* Kiln_Impl::Gfx_StartBatch(int primType, TextureHandle tex, uint32_t blend, int* maxPrim) {
    if (maxPrim) *maxPrim = 0;
    if (!vertArray || MaxPrims(primType) == 0 || !_NewBatch(primType, tex, blend)) return nullptr;
    // This division treats the value of the primitive type as the number of vertices in one
    // primitive.
    if (maxPrim) *maxPrim = kVertexCount / primType;
    return vertArray;
}

void Kiln_Impl::Gfx_FinishBatch(int nprim) {
    if (!vertArray) return;
    // Nothing is drawn yet: the count only makes the vertices part of the batch, which is drawn at
    // the next flush. It is limited to what fits in the buffer, so 5000 triples become 1333, and a
    // negative count becomes 0.
    primCount = std::clamp(nprim, 0, kVertexCount / std::max(2, curPrimType));
}

// Draws one quad at once, outside the batch, because its vertices have a second pair of texture
// coordinates and another stride. The batch is drawn first, the same buffer is borrowed for the
// four vertices, and the normal format and stages are put back afterwards.
void Kiln_Impl::Gfx_RenderDualTextureQuad(const GfxDualQuad* quad) {
    if (!vertArray || !quad) return;
    using SS = gfx::StageState;
    _RenderBatch(false);
    if (!vertArray) return;
    device->SetVertexFormat(gfx::Fvf_XyzDiffuseTex2);
    device->SetStreamSource(vertexBuffer.get(), kDualVertexStride);
    std::memcpy(vertArray, quad->v, sizeof quad->v);
    device->SetTexture(0, device->TextureFromHandle(quad->tex1));
    device->SetTexture(1, device->TextureFromHandle(quad->tex2));
    // Stage 0 passes the first texture through unchanged. Stage 1 mixes the second one over it by
    // the vertex alpha: 0 shows only tex1, 255 only tex2, and values between them cross-fade.
    device->SetTextureStageState(0, SS::ColorOp, gfx::Op_SelectArg1);
    device->SetTextureStageState(0, SS::ColorArg1, gfx::Arg_Texture);
    device->SetTextureStageState(0, SS::AlphaOp, gfx::Op_SelectArg1);
    device->SetTextureStageState(0, SS::AlphaArg1, gfx::Arg_Texture);
    device->SetTextureStageState(1, SS::ColorOp, gfx::Op_BlendDiffuseAlpha);
    device->SetTextureStageState(1, SS::ColorArg1, gfx::Arg_Texture);
    device->SetTextureStageState(1, SS::ColorArg2, gfx::Arg_Current);
    device->SetTextureStageState(1, SS::AlphaOp, gfx::Op_BlendDiffuseAlpha);
    device->SetTextureStageState(1, SS::AlphaArg1, gfx::Arg_Texture);
    device->SetTextureStageState(1, SS::AlphaArg2, gfx::Arg_Current);
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::Blend_InvSrcAlpha);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    vertexBuffer->Unlock();
    device->DrawIndexedPrimitive(gfx::Prim::TriangleList, 0, 4, 0, 2);

    primCount = 0;
    device->SetVertexFormat(gfx::Fvf_XyzDiffuseTex1);
    device->SetStreamSource(vertexBuffer.get(), kVertexStride);
    void* data = nullptr;
    vertArray = vertexBuffer->Lock(&data) ? static_cast<GfxVertex*>(data) : nullptr;
    curPrimType = Prim_Quads;
    // _SetBlendMode sets only part of these states, and none of the alpha stage, so the defaults
    // of _InitLost are restored by hand. Stage 1 has to be disabled or it would affect each later
    // primitive.
    device->SetTextureStageState(0, SS::ColorOp, gfx::Op_Modulate);
    device->SetTextureStageState(0, SS::ColorArg1, gfx::Arg_Texture);
    device->SetTextureStageState(0, SS::ColorArg2, gfx::Arg_Diffuse);
    device->SetTextureStageState(0, SS::AlphaOp, gfx::Op_Modulate);
    device->SetTextureStageState(0, SS::AlphaArg1, gfx::Arg_Texture);
    device->SetTextureStageState(0, SS::AlphaArg2, gfx::Arg_Diffuse);
    device->SetTextureStageState(1, SS::ColorOp, gfx::Op_Disable);
    device->SetTextureStageState(1, SS::AlphaOp, gfx::Op_Disable);
    // Called without comparing with curBlend, as the draw above changed the device's colour stage,
    // DestBlend and depth writes without recording it. This brings the device and the mirror
    // together again.
    _SetBlendMode(quad->blend);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    curTexture = 0;
}

// ================================================================ clipping and the view

void Kiln_Impl::Gfx_SetClipping(int x, int y, int w, int h) {
    if (!device) return;
    int scrW, scrH;
    if (currentTarget) {
        scrW = currentTarget->width;
        scrH = currentTarget->height;
    } else {
        scrW = screenWidth;
        scrH = screenHeight;
    }
    // Waiting primitives belong to the old rectangle and are drawn before the viewport changes.
    _RenderBatch(false);
    const bool letterbox = !currentTarget && letterboxActive;
    // Always starts from the full projection. The letterboxed case multiplies onto projMatrix, and
    // without this a second call would narrow an already narrowed one.
    if (currentTarget) _SetProjectionMatrix(currentTarget->width, currentTarget->height, false);
    else _SetProjectionMatrix(screenWidth, screenHeight, letterbox);
    gfx::Viewport vp;
    if (w == 0) {
        // The whole target: the back buffer is the display mode while letterboxing.
        const gfx::Surface* s = currentTarget ? targetSurface.get() : screenSurface;
        vp = gfx::Viewport{0, 0, s ? s->Width() : scrW, s ? s->Height() : scrH, 0.0f, 1.0f};
        device->SetViewport(vp);
        device->SetTransform(gfx::TransformKind::Projection, projMatrix);
        return;
    }
    // Cutting off the left or top also shortens the rectangle: x = -10 with w = 100 becomes x = 0
    // with w = 90. A rectangle wholly outside ends with a size of 0 through the limits below.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > scrW) w = scrW - x;
    if (y + h > scrH) h = scrH - y;
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (!letterbox) {
        vp = gfx::Viewport{x, y, w, h, 0.0f, 1.0f};
        // Here y is negated without adding the height, so the range runs from -(y + h) to -y. One
        // game unit stays one pixel.
        projMatrix = gfx::MatrixScaling(1.0f, -1.0f, 1.0f) * gfx::MatrixTranslation(-0.5f, 0.5f, 0.0f) *
                     gfx::MatrixOrthoOffCenterLH(float(x), float(x + w), float(-(y + h)), float(-y), 0.0f, 1.0f);
    } else {
        // Letterboxed: the canvas rectangle lands where the letterbox projection
        // draws it; the projection is narrowed to that viewport.
        const float bw = float(modeWidth), bh = float(modeHeight);
        float x0, y0, x1, y1;
        // Adding half a unit cancels the half-pixel shift built into the projection, so the
        // corners themselves are converted and not points beside them.
        gfx::TransformPoint(projMatrix, float(x) + 0.5f, float(y) + 0.5f, 0.0f, &x0, &y0, nullptr);
        gfx::TransformPoint(projMatrix, float(x + w) + 0.5f, float(y + h) + 0.5f, 0.0f, &x1, &y1, nullptr);
        // Converts clip coordinates from -1..1 to back buffer pixels, with y turned over. Clipping
        // to the whole 1366x768 canvas on 1920x1200, with offsetY 42, gives columns 0 to 1920 and
        // rows 59 to 1138, so the bars stay outside.
        const int px0 = std::clamp(int(std::lround((x0 + 1.0f) * 0.5f * bw)), 0, modeWidth);
        const int px1 = std::clamp(int(std::lround((x1 + 1.0f) * 0.5f * bw)), 0, modeWidth);
        const int py0 = std::clamp(int(std::lround((1.0f - y0) * 0.5f * bh)), 0, modeHeight);
        const int py1 = std::clamp(int(std::lround((1.0f - y1) * 0.5f * bh)), 0, modeHeight);
        vp = gfx::Viewport{px0, py0, std::max(0, px1 - px0), std::max(0, py1 - py0), 0.0f, 1.0f};
        // An empty viewport would divide by zero below; the projection is then left as it is.
        if (vp.width > 0 && vp.height > 0) {
            const float vw = float(vp.width), vh = float(vp.height);
            gfx::Matrix narrow = gfx::MatrixIdentity();
            // Stretches the viewport's part of clip space to the full -1..1, undoing the squeeze
            // the smaller viewport would cause. For a width of 1920 and a viewport at 480 that is
            // 960 wide, the scale is 2 and the shift 0, so -0.5 goes to -1 and 0.5 to 1.
            narrow.m[0][0] = bw / vw;
            narrow.m[3][0] = (bw - 2.0f * vp.x) / vw - 1.0f;
            narrow.m[1][1] = bh / vh;
            narrow.m[3][1] = 1.0f - bh / vh + 2.0f * vp.y / vh;
            projMatrix = projMatrix * narrow;
        }
    }
    device->SetViewport(vp);
    device->SetTransform(gfx::TransformKind::Projection, projMatrix);
}

void Kiln_Impl::Gfx_SetTransform(float x, float y, float dx, float dy, float rot, float hscale, float vscale) {
    if (!device) return;
    // A vertical scale of 0 is the request to switch the transform off.
    if (vscale == 0.0f) {
        viewMatrix = gfx::MatrixIdentity();
    } else {
        // Scales and rotates around (x, y), then moves by (dx, dy). With x = 100, hscale = 2 and
        // no rotation or shift, the point at 100 stays and the one at 110 goes to 120.
        viewMatrix = gfx::MatrixTranslation(-x, -y, 0.0f) * gfx::MatrixScaling(hscale, vscale, 1.0f) *
                     gfx::MatrixRotationZ(-rot) * gfx::MatrixTranslation(x + dx, y + dy, 0.0f);
    }
    // The batch holds untransformed vertices, so the waiting ones have to be drawn before the new
    // view is sent.
    _RenderBatch(false);
    device->SetTransform(gfx::TransformKind::View, viewMatrix);
}

// ================================================================ render targets

TargetHandle Kiln_Impl::Target_Create(int width, int height, bool zbuffer) {
    if (!device) return nullptr;
    auto* rec = new KilnTarget;
    gfx::Texture* tex = device->CreateTexture(width, height, 1, true, gfx::Format::A8R8G8B8);
    if (!tex) {
        _PostError("Can't create render target texture: %08x", kTargetCreateFailed);
        delete rec;
        return nullptr;
    }
    // The real texture size is recorded, not the requested one. The projection, the clipping and
    // the rebuilding after a reset all use it.
    rec->width = tex->Width();
    rec->height = tex->Height();
    rec->texture = tex->Handle();
    if (zbuffer) {
        // As large as the texture, which may have been rounded up.
        rec->depth = device->CreateDepthSurface(rec->width, rec->height, gfx::Format::D16).release();
        if (!rec->depth) {
            device->ReleaseTexture(tex);
            _PostError("Can't create render target depth buffer");
            delete rec;
            return nullptr;
        }
        // Remembered apart from the surface itself, which is deleted before a reset; _InitLost
        // reads this flag to know that it has to make another.
        rec->withDepth = true;
    }
    rec->next = targets;
    targets = rec;
    return rec;
}

void Kiln_Impl::Target_Free(TargetHandle target) {
    // The list is searched by address before the record is touched, so null or an already freed
    // handle that is not in the list is ignored.
    KilnTarget** link = &targets;
    while (*link && *link != target) link = &(*link)->next;
    if (!*link) return;
    *link = target->next;
    // What waits in the batch is drawn while the target is still bound. targetStale then forces
    // the next scene to bind its target again, as currentTarget being null would otherwise pass
    // for the screen.
    if (currentTarget == target) {
        if (vertArray) _RenderBatch(false);
        currentTarget = nullptr;
        targetSurface.reset();
        targetStale = true;
    }
    if (device) {
        if (target->texture) {
            if (curTexture == target->texture) curTexture = 0;
            device->ReleaseTexture(device->TextureFromHandle(target->texture));
        }
    }
    delete target->depth;
    delete target;
}

TextureHandle Kiln_Impl::Target_GetTexture(TargetHandle target) { return target ? target->texture : 0; }

// ================================================================ textures

TextureHandle Kiln_Impl::Texture_Create(int width, int height) {
    // The texture is not entered in textureList, so asking for its image size gives 0; its texture
    // size works as usual.
    gfx::Texture* tex = device ? device->CreateTexture(width, height, 1, false, gfx::Format::A8R8G8B8) : nullptr;
    if (!tex) {
        _PostError("Can't create texture");
        return 0;
    }
    return tex->Handle();
}

TextureHandle Kiln_Impl::Texture_Load(const char* filename, uint32_t size, bool mipmap) {
    if (!filename) return 0;
    const void* data = filename;
    void* loaded = nullptr;
    // The size decides what filename is: 0 means the name of a resource to load, anything else a
    // pointer to a picture of that many bytes in memory, as _SplashInit passes it.
    if (size == 0) {
        loaded = Resource_Load(filename, &size);
        if (!loaded) return 0;
        data = loaded;
    }
    gfx::Image image;
    const bool decoded = device && gfx::DecodeImage(data, size, &image);
    gfx::Texture* tex = nullptr;
    if (decoded) {
        // A DDS file tries its own format first and 32-bit second; other pictures do the reverse.
        // The upload takes the decoded 32-bit pixels in either case.
        const bool dds = size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
        const gfx::Format tries[2] = {dds ? image.format : gfx::Format::A8R8G8B8,
                                      dds ? gfx::Format::A8R8G8B8 : image.format};
        for (gfx::Format f : tries) {
            tex = device->CreateTexture(image.width, image.height, mipmap ? 0 : 1, false, f);
            if (tex) break;
        }
        if (tex) device->UploadImage(tex, image.argb.data(), image.width, image.height);
    }
    // Freed only here, after the decoding and the DDS check have read it, and on every path that
    // loaded it, whether or not a texture was made.
    if (loaded) Resource_Free(loaded);
    if (!tex) {
        _PostError("Can't create texture");
        return 0;
    }
    // Keeps the picture's own size, which can differ from the texture's. Entries here are also
    // what _GfxDone frees at the end.
    textureList[tex->Handle()] = ImageSize{image.width, image.height};
    return tex->Handle();
}

void Kiln_Impl::Texture_Free(TextureHandle tex) {
    textureList.erase(tex);
    if (!tex || !device) return;
    if (curTexture == tex) {
        // Whatever still waits in the batch is drawn with it first.
        if (vertArray) _RenderBatch(false);
        // Makes the next batch with a texture bind it again, even if the device later gives a new
        // texture this same handle.
        curTexture = 0;
    }
    device->ReleaseTexture(device->TextureFromHandle(tex));
}

// Gives either the size of the loaded picture or that of the texture holding it. An unknown handle
// gives 0 x 0 in both cases.
void Kiln_Impl::_TextureSize(TextureHandle tex, bool imageSize, int* width, int* height) {
    *width = *height = 0;
    if (imageSize) {
        auto it = textureList.find(tex);
        if (it != textureList.end()) {
            *width = it->second.width;
            *height = it->second.height;
        }
        return;
    }
    if (gfx::Texture* t = device ? device->TextureFromHandle(tex) : nullptr) {
        *width = t->Width();
        *height = t->Height();
    }
}

int Kiln_Impl::Texture_GetWidth(TextureHandle tex, bool imageSize) {
    int width, height;
    _TextureSize(tex, imageSize, &width, &height);
    return width;
}

int Kiln_Impl::Texture_GetHeight(TextureHandle tex, bool imageSize) {
    int width, height;
    _TextureSize(tex, imageSize, &width, &height);
    return height;
}

// Gives direct access to the pixels until Texture_Unlock. Since another thread may call it, it
// must not touch the batch, and it does not draw waiting primitives first.
uint32_t* Kiln_Impl::Texture_Lock(TextureHandle tex, bool readOnly, int left, int top, int width, int height) {
    gfx::Texture* t = device ? device->TextureFromHandle(tex) : nullptr;
    if (!t) {
        _PostError("Can't lock texture");
        return nullptr;
    }
    // The caller gets 32-bit pixels, so textures in 16-bit formats are refused, without an error
    // message.
    if (t->GetFormat() != gfx::Format::A8R8G8B8 && t->GetFormat() != gfx::Format::X8R8G8B8) return nullptr;
    // A zero width or height stands for the whole texture, whatever left and top say.
    uint32_t* pixels = (width && height) ? t->Lock(readOnly, left, top, width, height) : t->Lock(readOnly, 0, 0, 0, 0);
    if (!pixels) _PostError("Can't lock texture");
    return pixels;
}

void Kiln_Impl::Texture_Unlock(TextureHandle tex) {
    gfx::Texture* t = device ? device->TextureFromHandle(tex) : nullptr;
    if (t) t->Unlock();
}

// ================================================================ device access

bool Kiln_Impl::Gfx_BeginDeviceAccess(GfxDevice** dev, GfxVertexBuffer** vb) {
    if (dev) *dev = device.get();
    if (vb) *vb = vertexBuffer.get();
    if (!device || !vertexBuffer) return false;
    if (vertArray) {
        _RenderBatch(false);
        if (vertArray) vertexBuffer->Unlock();
        vertArray = nullptr;
        // Set even if the lock was lost while drawing the batch; Gfx_EndDeviceAccess then tries to
        // lock the buffer again.
        deviceAccess = true;
    }
    return true;
}

void Kiln_Impl::Gfx_EndDeviceAccess() {
    if (!device || !vertexBuffer) return;
    // Indices, vertex format, stream and texture 0 are put back here. Blend and stage states are
    // not, and curBlend still describes the old ones, so whoever changes those during the access
    // has to restore them.
    device->SetIndices(indexBuffer.get(), 0);
    device->SetVertexFormat(gfx::Fvf_XyzDiffuseTex1);
    device->SetStreamSource(vertexBuffer.get(), kVertexStride);
    if (deviceAccess) {
        void* data = nullptr;
        vertArray = vertexBuffer->Lock(&data) ? static_cast<GfxVertex*>(data) : nullptr;
        deviceAccess = false;
    }
    device->SetTexture(0, nullptr);
    curTexture = 0;
}

// ================================================================ splash

namespace {

constexpr int kSplashSize = 128;

// The splash picture: a ring on a transparent ground, as a 32-bit TGA file in
// memory, so that it is loaded like any picture.
std::vector<uint8_t> SplashPicture() {
    // An 18-byte TGA header with the size in its low bytes only, which is enough for 128. The
    // pixels follow it as blue, green, red, alpha.
    std::vector<uint8_t> file(18, 0);
    file[2] = 2;  // uncompressed true colour
    file[12] = kSplashSize;
    file[14] = kSplashSize;
    file[16] = 32;
    file[17] = 0x28;  // 8 alpha bits, rows from the top
    const float c = (kSplashSize - 1) * 0.5f;
    for (int y = 0; y < kSplashSize; ++y)
        for (int x = 0; x < kSplashSize; ++x) {
            const float d = std::hypot(x - c, y - c);
            // Distances are measured from the centre at 63.5. Pixel (63, 63) is 0.7 away and
            // belongs to the inner disc, pixel (13, 63) is 50.5 away and belongs to the ring;
            // pixels in neither get alpha 0.
            const bool ring = d > 40.0f && d < 58.0f;
            const bool core = d < 24.0f;
            const uint8_t a = ring || core ? 255 : 0;
            file.push_back(ring ? 0x30 : 0xF0);  // blue
            file.push_back(ring ? 0x90 : 0xC0);  // green
            file.push_back(ring ? 0xF0 : 0x40);  // red
            file.push_back(a);
        }
    return file;
}

}  // namespace

bool Kiln_Impl::_SplashFrameFunc() {
    Kiln_Impl* k = Instance();
    return !k || k->_SplashFrame();
}

void Kiln_Impl::_SplashInit() {
    const std::vector<uint8_t> picture = SplashPicture();
    // The non-zero size makes Texture_Load read the picture from memory. It is decoded and
    // uploaded during the call, so the local vector may go afterwards.
    splashTexture = Texture_Load(reinterpret_cast<const char*>(picture.data()), uint32_t(picture.size()), false);
    const float x = float(screenWidth / 2), y = float(screenHeight / 2), h = kSplashSize / 2.0f;
    const GfxVertex corners[4] = {{x - h, y - h, 0.5f, 0xFFFFFFFF, 0.0f, 0.0f},
                                  {x + h, y - h, 0.5f, 0xFFFFFFFF, 1.0f, 0.0f},
                                  {x + h, y + h, 0.5f, 0xFFFFFFFF, 1.0f, 1.0f},
                                  {x - h, y + h, 0.5f, 0xFFFFFFFF, 0.0f, 1.0f}};
    std::memcpy(splashQuad.v, corners, sizeof corners);
    splashQuad.tex = splashTexture;
    splashQuad.blend = Blend_AlphaBlend;
    splashClock = 0.0f;
}

bool Kiln_Impl::_SplashFrame() {
    // The clock runs even when no scene can be opened, so the splash ends on time while the device
    // is lost.
    splashClock += Timer_GetDelta();
    int alpha;
    // Fades in for a quarter of a second, holds until 1.0 and fades out until 1.25, when true
    // reports the end. At 0.125 s and at 1.125 s the alpha is 127.
    if (splashClock < 0.25f) alpha = int(splashClock * 4.0f * 255.0f);
    else if (splashClock < 1.0f) alpha = 255;
    else if (splashClock < 1.25f) alpha = int((1.0f - (splashClock - 1.0f) * 4.0f) * 255.0f);
    else return true;
    alpha = std::clamp(alpha, 0, 255);
    for (GfxVertex& v : splashQuad.v) v.color = uint32_t(alpha) << 24 | 0xFFFFFF;
    if (Gfx_BeginScene(nullptr)) {
        Gfx_Clear(0);
        Gfx_RenderQuad(&splashQuad);
        Gfx_EndScene();
    }
    return false;
}

void Kiln_Impl::_SplashDone() {
    if (splashTexture) Texture_Free(splashTexture);
    // Clearing the handle makes a second call do nothing.
    splashTexture = 0;
}
