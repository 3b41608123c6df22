/*
 * Loads a mesh animation from a binary resource and draws one frame of it on the canvas. Load runs
 * Parse, which fills slots, meshes and tracks, then Prepare, which binds the pictures and builds
 * the device buffers. A track names its mesh and a mesh its texture slot by index; Parse checks
 * these so that later code can index directly. Render asks PlanRender which tracks to draw, with
 * what matrices and opacity, and issues the draws between beginning and ending device access.
 */
#include "framework/scene2d.h"

#include "framework/resource_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/canvas.h"

namespace gfx = platform::gfx;

namespace {

// Reads little-endian values front to back; every read checks the bytes left.
class Reader {
public:
    // Borrows the bytes, which must outlive the reader.
    Reader(const uint8_t* data, size_t size) : data_(data), left_(size) {}

    // The bytes 01 02 00 00 give 1 + 2 * 256 = 513. A failed read leaves the position where it
    // was.
    bool U32(uint32_t* value) {
        if (left_ < 4) return false;
        *value = uint32_t(data_[0]) | uint32_t(data_[1]) << 8 | uint32_t(data_[2]) << 16 | uint32_t(data_[3]) << 24;
        Skip(4);
        return true;
    }
    // A count in 1..kSceneMaxCount.
    bool Count(uint32_t* value) { return U32(value) && *value >= 1 && *value <= kSceneMaxCount; }
    bool Bytes(void* out, size_t size) {
        if (left_ < size) return false;
        if (size) std::memcpy(out, data_, size);
        Skip(size);
        return true;
    }
    // True when count items of itemSize bytes are still there.
    bool Has(size_t count, size_t itemSize) const { return itemSize == 0 || count <= left_ / itemSize; }

private:
    // Callers check n against left_ first; a larger n would wrap the unsigned count round and
    // defeat the later checks.
    void Skip(size_t n) {
        data_ += n;
        left_ -= n;
    }
    const uint8_t* data_;
    size_t left_;
};

bool ReadMatrices(Reader& in, size_t count, std::vector<SceneMatrix>* out) {
    // Checked before the resize, so a count the data cannot back allocates nothing. The matrices
    // are then copied as raw bytes, so SceneMatrix must match the file's layout.
    if (!in.Has(count, sizeof(SceneMatrix))) return false;
    out->resize(count);
    return in.Bytes(out->data(), count * sizeof(SceneMatrix));
}

// Flips y and moves the origin to the canvas point (x, y).
SceneMatrix CanvasPlacement(float x, float y) {
    // The last row carries the translation: placed at (100, 200), the scene point (10, 5) lands on
    // (110, 195).
    SceneMatrix m = gfx::MatrixIdentity();
    m.m[1][1] = -1;
    m.m[3][0] = x;
    m.m[3][1] = y;
    return m;
}

float Clamp01(double v) { return v >= 0 && v <= 1 ? float(v) : v > 1 ? 1.0f : 0.0f; }  // NaN gives 0

// Makes a mesh's vertex buffer (mapped vertices) and 16-bit index buffer; on any
// failure it keeps neither.
bool MakeMeshBuffers(GfxDevice* device, CScene2D::Mesh& mesh) {
    mesh.vertexBuffer.reset();
    mesh.indexBuffer.reset();
    // The vertex buffer is sized in bytes, while the index buffer below is sized by the number of
    // indices.
    const size_t bytes = mesh.mapped.size() * sizeof(SceneVertex);
    std::unique_ptr<GfxVertexBuffer> vb = device->CreateVertexBuffer(int(bytes));
    std::unique_ptr<gfx::IndexBuffer> ib = device->CreateIndexBuffer(int(mesh.indices.size()));
    if (!vb || !ib) return false;
    void* vertices = nullptr;
    if (!vb->Lock(&vertices) || !vertices) return false;
    std::memcpy(vertices, mesh.mapped.data(), bytes);
    vb->Unlock();
    uint16_t* indices = ib->Lock();
    if (!indices) return false;
    std::memcpy(indices, mesh.indices.data(), mesh.indices.size() * sizeof(uint16_t));
    ib->Unlock();
    // The buffers stay in locals until both are filled, so an early return destroys them and
    // leaves the mesh with none.
    mesh.vertexBuffer = std::move(vb);
    mesh.indexBuffer = std::move(ib);
    return true;
}

// The device states a scene draw changes, saved before and put back after.
struct SavedStates {
    // Reads the states on construction and the destructor writes them back, so a scope around the
    // draws is enough. Texture, vertex format, stream and indices are not covered and stay as the
    // last draw set them.
    explicit SavedStates(GfxDevice* d) : device(d) {
        view = d->GetTransform(gfx::TransformKind::View);
        world = d->GetTransform(gfx::TransformKind::World);
        for (size_t i = 0; i < std::size(kStages); ++i)
            stages[i] = d->GetTextureStageState(kStages[i].stage, kStages[i].state);
        for (size_t i = 0; i < std::size(kStates); ++i) states[i] = d->GetRenderState(kStates[i]);
    }
    ~SavedStates() {
        device->SetTransform(gfx::TransformKind::View, view);
        device->SetTransform(gfx::TransformKind::World, world);
        for (size_t i = 0; i < std::size(kStages); ++i)
            device->SetTextureStageState(kStages[i].stage, kStages[i].state, stages[i]);
        for (size_t i = 0; i < std::size(kStates); ++i) device->SetRenderState(kStates[i], states[i]);
    }
    struct Stage {
        int stage;
        gfx::StageState state;
    };
    // A stage state that Render starts to change must be added here, or its new value outlives the
    // draw.
    static constexpr Stage kStages[] = {
        {0, gfx::StageState::ColorOp}, {0, gfx::StageState::ColorArg1}, {1, gfx::StageState::ColorOp},
        {0, gfx::StageState::AlphaOp}, {0, gfx::StageState::AlphaArg1}, {0, gfx::StageState::AlphaArg2},
        {1, gfx::StageState::AlphaOp},
    };
    static constexpr gfx::RenderState kStates[] = {gfx::RenderState::DestBlend, gfx::RenderState::TextureFactor,
                                                   gfx::RenderState::Clipping};
    GfxDevice* device;
    SceneMatrix view, world;
    // Sized from the tables above, and each saved value sits at the index of its table row.
    uint32_t stages[std::size(kStages)];
    uint32_t states[std::size(kStates)];
};

}  // namespace

// ------------------------------------------------------------------ texture manager

bool CScene2D::CViewerTextureManager::LoadTexture(const char* name, int, SceneTexture* texture) {
    // The GetTexture call below takes one holder for the scene.
    // CResourceManager::ReleaseSceneTextures gives it back, which is why ReleaseTexture here is
    // empty.
    if (!g_resourceManager || !name || !texture) return false;
    const std::string path = std::string("graph\\scene_tex\\") + name;
    CTextureRegion* region = g_resourceManager->GetTexture(path.c_str(), true);
    if (!region) return false;
    texture->region = region;
    texture->texture = region->Texture();
    region->GetTexCoords(&texture->left, &texture->top, &texture->right, &texture->bottom);
    return true;
}

void CScene2D::CViewerTextureManager::ReleaseTexture(SceneTexture*) {}

// ------------------------------------------------------------------ scene

CScene2D::CScene2D(std::unique_ptr<CTextureManager> textures)
    : textureManager_(textures ? std::move(textures) : std::make_unique<CViewerTextureManager>()) {}

CScene2D::~CScene2D() { Clear(); }

// Slots are released before they are dropped, and only those found, since the others hold no
// picture.
void CScene2D::Clear() {
    for (TextureSlot& slot : slots_)
        if (slot.found) textureManager_->ReleaseTexture(&slot.texture);
    slots_.clear();
    meshes_.clear();
    tracks_.clear();
    frameCount_ = 0;
    drawMode_ = 0;
}

// Reads into local vectors and moves them into the scene at the end. As Clear runs first, a failed
// parse leaves no slots, meshes or tracks; the file matrices are the exception, being read
// straight into their member.
bool CScene2D::Parse(const uint8_t* data, size_t size, int version, int frameFlag) {
    Clear();
    if (!data) return false;
    Reader in(data, size);
    uint32_t frames = 0;
    uint32_t mode = kSceneOldDrawMode;
    if (!in.U32(&frames)) return false;
    if (version >= kSceneCurrentVersion && (!in.U32(&mode) || mode >= kSceneDrawModes)) return false;
    if (!in.Bytes(fileMatrices_, sizeof fileMatrices_)) return false;

    uint32_t textureCount = 0;
    if (!in.Count(&textureCount)) return false;
    // Count has already bounded the number, so this allocation is limited by kSceneMaxCount. It
    // also rules out zero, which the code below and PlanRender rely on.
    std::vector<TextureSlot> slots(textureCount);
    for (TextureSlot& slot : slots) {
        uint32_t values = 0;
        if (!in.Count(&values) || !in.Has(values, sizeof(double))) return false;
        slot.opacity.resize(values);
        if (!in.Bytes(slot.opacity.data(), values * sizeof(double))) return false;
        for (double& v : slot.opacity) v = Clamp01(v);
        uint32_t length = 0;
        // Read with U32 rather than Count, so an empty name is accepted.
        if (!in.U32(&length) || length > kSceneMaxNameLength) return false;
        slot.name.resize(length);
        if (!in.Bytes(slot.name.data(), length)) return false;
    }

    uint32_t meshCount = 0;
    if (!in.Count(&meshCount)) return false;
    std::vector<Mesh> meshes(meshCount);
    for (Mesh& mesh : meshes) {
        uint32_t vertices = 0, indices = 0;
        if (!in.Count(&vertices) || !in.Has(vertices, sizeof(SceneVertex))) return false;
        mesh.vertices.resize(vertices);
        if (!in.Bytes(mesh.vertices.data(), vertices * sizeof(SceneVertex))) return false;
        if (!in.Count(&indices) || !in.Has(indices, sizeof(uint16_t))) return false;
        mesh.indices.resize(indices);
        for (uint16_t& index : mesh.indices) {
            uint8_t b[2];
            if (!in.Bytes(b, 2)) return false;
            index = uint16_t(b[0] | b[1] << 8);
            // With 4 vertices the indices 0 to 3 pass. The draw uses them unchecked, so a larger
            // one would reach beyond the vertex buffer.
            if (index >= vertices) return false;
        }
        if (!in.U32(&mesh.slot) || mesh.slot >= textureCount) return false;
        // Starts as a full copy because BindTextures rewrites only u and v; a mesh whose picture
        // is not found keeps the file's coordinates.
        mesh.mapped = mesh.vertices;
    }

    uint32_t trackCount = 0;
    if (!in.Count(&trackCount)) return false;
    std::vector<Track> tracks(trackCount);
    uint32_t longest = 0;
    for (Track& track : tracks) {
        uint32_t matrices = 0;
        if (!in.Count(&matrices) || !ReadMatrices(in, matrices, &track.matrices)) return false;
        if (!in.U32(&track.mesh) || track.mesh >= meshCount) return false;
        longest = std::max(longest, matrices);
    }

    // Older files take the draw mode from the caller and derive the frame count: tracks with 10,
    // 20 and 15 matrices make 3 frames when the flag is 1, and 20 otherwise.
    if (version < kSceneCurrentVersion) {
        mode = uint32_t(frameFlag);
        frames = frameFlag == 1 ? trackCount : longest;
    }
    frameCount_ = frames;
    drawMode_ = mode;
    slots_ = std::move(slots);
    meshes_ = std::move(meshes);
    tracks_ = std::move(tracks);
    return true;
}

bool CScene2D::BindTextures() {
    bool all = true;
    for (TextureSlot& slot : slots_) {
        // A slot already bound is skipped, so a repeated call does not take a second holder of its
        // picture.
        if (slot.found) continue;
        slot.found = textureManager_->LoadTexture(slot.name.c_str(), 0, &slot.texture);
        all = all && slot.found;
    }
    for (Mesh& mesh : meshes_) {
        const TextureSlot& slot = slots_[mesh.slot];
        if (!slot.found) continue;
        const SceneTexture& t = slot.texture;
        // Maps from the untouched file vertices, so repeating it does not compound. In a region
        // from 0.25 to 0.5, a u of 0.5 becomes 0.25 + 0.25 * 0.5 = 0.375.
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            mesh.mapped[i].u = t.left + (t.right - t.left) * mesh.vertices[i].u;
            mesh.mapped[i].v = t.top + (t.bottom - t.top) * mesh.vertices[i].v;
        }
    }
    return all;
}

int CScene2D::Load(const char* name, int version, int frameFlag) {
    if (!g_engine || !name) return -1;
    uint32_t size = 0;
    void* data = g_engine->Resource_Load(name, &size);
    if (!data) return -1;
    const bool parsed = Parse(static_cast<const uint8_t*>(data), size, version, frameFlag);
    // Parse copies what it keeps, so the buffer can go back before its result is looked at.
    g_engine->Resource_Free(data);
    if (!parsed) return -1;
    // When Prepare fails the parsed data and the bound textures remain in the scene; GetScene then
    // releases those textures itself.
    return Prepare();
}

int CScene2D::Prepare() {
    GfxDevice* device = nullptr;
    GfxVertexBuffer* vertexBuffer = nullptr;
    if (!g_engine || !g_engine->Gfx_BeginDeviceAccess(&device, &vertexBuffer)) return -1;
    device_ = device;
    // Must run before the buffers are made, because they are filled from the mapped coordinates it
    // writes.
    bool ok = BindTextures();
    for (Mesh& mesh : meshes_) {
        mesh.buffersMade = MakeMeshBuffers(device_, mesh);
        // One failure makes the result -1, but the remaining meshes still get their buffers.
        // Render skips a mesh without them.
        ok = ok && mesh.buffersMade;
    }
    g_engine->Gfx_EndDeviceAccess();
    return ok ? 0 : -1;
}

// Works out the draws without touching the device or changing the scene; Render carries them out.
std::vector<SceneDraw> CScene2D::PlanRender(int frame, float alpha, float x, float y, float angle, bool mirror,
                                            float scale) const {
    std::vector<SceneDraw> draws;
    const SceneMatrix place = CanvasPlacement(x, y);
    SceneMatrix view;
    const bool plain = !mirror && scale == 1.0f;
    if (angle == 0.0f) {
        // Factors apply from left to right, so scaling happens about the scene's origin before the
        // move to the canvas. At scale 2 placed at (100, 200), the point (10, 5) lands on (120,
        // 190), or on (80, 190) when mirrored.
        view = plain ? place : gfx::MatrixScaling(mirror ? -scale : scale, scale, scale) * place;
    } else if (plain) {
        view = gfx::MatrixRotationZ(-angle) * place;
    } else {
        // Mirrored, the scene turns by +angle before the flip, which is clockwise on the
        // canvas; unmirrored it turns by -angle, clockwise as well.
        const SceneMatrix s = gfx::MatrixScaling(mirror ? -scale : scale, scale, scale);
        view = gfx::MatrixRotationZ(mirror ? angle : -angle) * s * place;
    }

    std::vector<size_t> chosen;
    const size_t trackCount = tracks_.size();
    switch (drawMode_) {
        case 0:
            for (size_t i = 0; i < trackCount; ++i) chosen.push_back(i);
            break;
        case 1:
            // Here the frame number selects the track itself, and one out of range draws nothing.
            if (frame >= 0 && size_t(frame) < trackCount) chosen.push_back(size_t(frame));
            break;
        case 2:
            // Zero must be caught before the division below, as a current-version file may state
            // zero frames.
            if (frameCount_ == 0 || frame < 0) break;
            // Tracks frame, frame + F, ...: as many as meshes per frame, and only those
            // the file has.
            for (size_t k = 0, n = meshes_.size() / frameCount_; k < n; ++k) {
                // With 6 meshes and 3 frames there are 2 per frame, so frame 1 takes tracks 1 and
                // 4.
                const size_t index = size_t(frame) + k * frameCount_;
                if (index < trackCount) chosen.push_back(index);
            }
            break;
        default: break;
    }

    // A negative frame counts as 0 for the matrix and opacity lookups; of the three modes, only
    // mode 0 still draws then.
    const size_t at = frame < 0 ? 0 : size_t(frame);
    for (size_t index : chosen) {
        const Track& track = tracks_[index];
        const Mesh& mesh = meshes_[track.mesh];
        const TextureSlot& slot = slots_[mesh.slot];
        SceneDraw d;
        d.track = index;
        d.mesh = track.mesh;
        d.view = view;
        // Past its end a track holds its last matrix: with 5 matrices, frame 9 uses index 4. Parse
        // demands at least one matrix and one opacity value, so size() - 1 cannot wrap here or in
        // the next lookup.
        d.world = track.matrices[std::min(at, track.matrices.size() - 1)];
        const double opacity = slot.opacity[std::min(at, slot.opacity.size() - 1)];
        const float a = Clamp01(opacity * alpha);
        d.textureAlphaOnly = a == 1.0f;
        // The opacity goes in the top byte, rounded: 0.5 * 0.5 = 0.25 gives 63.75 + 0.5, cut to
        // 64, so the factor is 0x40000000. At full opacity it is left at 0 because Render does not
        // use it.
        d.textureFactor = d.textureAlphaOnly ? 0 : uint32_t(a * 255.0f + 0.5f) << 24;
        d.texture = slot.found ? slot.texture.texture : 0;
        d.vertexCount = uint32_t(mesh.vertices.size());
        d.triangleCount = uint32_t(mesh.indices.size() / 3);
        draws.push_back(d);
    }
    return draws;
}

void CScene2D::Render(int frame, float alpha, float x, float y, float angle, bool mirror, float scale) {
    currentFrame_ = frame;
    GfxDevice* device = nullptr;
    GfxVertexBuffer* vertexBuffer = nullptr;
    // When access is refused nothing was begun, so this return must not call Gfx_EndDeviceAccess.
    if (!g_engine || !g_engine->Gfx_BeginDeviceAccess(&device, &vertexBuffer)) return;
    const std::vector<SceneDraw> draws = PlanRender(frame, alpha, x, y, angle, mirror, scale);
    if (!draws.empty()) {
        // Lives in this inner block so that the states are put back while device access is still
        // open.
        SavedStates saved(device);
        device->SetRenderState(gfx::RenderState::Clipping, 0);
        device->SetRenderState(gfx::RenderState::DestBlend, gfx::Blend_InvSrcAlpha);
        device->SetTextureStageState(0, gfx::StageState::ColorOp, gfx::Op_SelectArg1);
        device->SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::Arg_Texture);
        device->SetTextureStageState(1, gfx::StageState::ColorOp, gfx::Op_Disable);
        // PlanRender gives all draws the same view, so it is set once; the world matrix changes
        // per track.
        device->SetTransform(gfx::TransformKind::View, draws[0].view);
        for (const SceneDraw& d : draws) {
            const Mesh& mesh = meshes_[d.mesh];
            if (!mesh.buffersMade) continue;
            // At full opacity the texture's own alpha is used alone. Otherwise it is multiplied by
            // the factor's alpha, while the colour still comes from the texture alone, so the
            // factor's zero colour bytes do not darken it.
            if (d.textureAlphaOnly) {
                device->SetTextureStageState(0, gfx::StageState::AlphaOp, gfx::Op_SelectArg1);
                device->SetTextureStageState(0, gfx::StageState::AlphaArg1, gfx::Arg_Texture);
                device->SetTextureStageState(1, gfx::StageState::AlphaOp, gfx::Op_Disable);
            } else {
                device->SetTextureStageState(0, gfx::StageState::AlphaOp, gfx::Op_Modulate);
                device->SetTextureStageState(0, gfx::StageState::AlphaArg1, gfx::Arg_Texture);
                device->SetTextureStageState(0, gfx::StageState::AlphaArg2, gfx::Arg_TFactor);
                device->SetRenderState(gfx::RenderState::TextureFactor, d.textureFactor);
            }
            device->SetTransform(gfx::TransformKind::World, d.world);
            if (d.texture) device->SetTexture(0, device->TextureFromHandle(d.texture));
            device->SetVertexFormat(gfx::Fvf_XyzDiffuseTex1);
            device->SetStreamSource(mesh.vertexBuffer.get(), int(sizeof(SceneVertex)));
            device->SetIndices(mesh.indexBuffer.get(), 0);
            device->DrawIndexedPrimitive(gfx::Prim::TriangleList, 0, int(d.vertexCount), 0, int(d.triangleCount));
        }
    }
    g_engine->Gfx_EndDeviceAccess();
}
