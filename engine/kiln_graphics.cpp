// Graphics, display modes and letterboxing.
//
// Until the device layer exists, _GfxInit makes no device and succeeds, so the
// window opens and the main loop runs; every drawing operation then answers "not
// available" (nothing drawn, 0, null or false).
#include "engine/kiln_impl.h"

bool Kiln_Impl::_GfxInit() {
    gfxReady = true;
    return true;
}

void Kiln_Impl::_GfxDone() {
    gfxReady = false;
    deviceExists = false;
}

void Kiln_Impl::_Resize(int, int) {}
void Kiln_Impl::_SaveBackBuffer(const char*) {}

bool Kiln_Impl::Gfx_BeginScene(TargetHandle) { return false; }
void Kiln_Impl::Gfx_EndScene() {}
int Kiln_Impl::Gfx_GetLetterboxMargin() { return 0; }
void Kiln_Impl::Gfx_Clear(uint32_t) {}
void Kiln_Impl::Gfx_RenderLine(float, float, float, float, uint32_t, float) {}
void Kiln_Impl::Gfx_RenderTriple(const GfxTriple*) {}
void Kiln_Impl::Gfx_RenderQuad(const GfxQuad*) {}
GfxVertex* Kiln_Impl::Gfx_StartBatch(int, TextureHandle, uint32_t, int* maxPrim) {
    if (maxPrim) *maxPrim = 0;
    return nullptr;
}
void Kiln_Impl::Gfx_FinishBatch(int) {}
void Kiln_Impl::Gfx_SetClipping(int, int, int, int) {}
void Kiln_Impl::Gfx_SetTransform(float, float, float, float, float, float, float) {}

TargetHandle Kiln_Impl::Target_Create(int, int, bool) { return nullptr; }
void Kiln_Impl::Target_Free(TargetHandle) {}
TextureHandle Kiln_Impl::Target_GetTexture(TargetHandle) { return 0; }

TextureHandle Kiln_Impl::Texture_Create(int, int) {
    _PostError("Can't create texture");
    return 0;
}
TextureHandle Kiln_Impl::Texture_Load(const char*, uint32_t, bool) {
    _PostError("Can't create texture");
    return 0;
}
void Kiln_Impl::Texture_Free(TextureHandle) {}
int Kiln_Impl::Texture_GetWidth(TextureHandle, bool) { return 0; }
int Kiln_Impl::Texture_GetHeight(TextureHandle, bool) { return 0; }
uint32_t* Kiln_Impl::Texture_Lock(TextureHandle, bool, int, int, int, int) { return nullptr; }
void Kiln_Impl::Texture_Unlock(TextureHandle) {}

bool Kiln_Impl::Gfx_BeginDeviceAccess(GfxDevice** device, GfxVertexBuffer** vertexBuffer) {
    if (device) *device = nullptr;
    if (vertexBuffer) *vertexBuffer = nullptr;
    return false;
}
void Kiln_Impl::Gfx_EndDeviceAccess() {}
void Kiln_Impl::Gfx_RenderDualTextureQuad(const GfxDualQuad*) {}
bool Kiln_Impl::ResetDevice() { return false; }
bool Kiln_Impl::Gfx_TestDesktopMode(int, int) { return false; }
void Kiln_Impl::Gfx_WindowToGame(float*, float*) {}
