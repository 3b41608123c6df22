// Mesh scenes: small pre-animated pieces of artwork read from a binary file and drawn
// directly through the device the engine lends out.
//
// Rules:
// - A scene is loaded once (CScene2D::Load) and then only drawn; it is shared by the
//   resource manager, which owns it. Main thread only.
// - The file is read front to back with every count and length checked against the
//   bytes left and against its bounds; any violation refuses the whole file. Vertex
//   indices are checked against their mesh, so nothing outside a mesh is ever drawn.
// - Opacities are clamped to 0..1. Drawing restores every device state it changes.
// - Texture coordinates are mapped into the rectangle of the region a slot's texture
//   lives in, so scenes work with texture-pack regions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/kiln.h"
#include "platform/gfx/device.h"
#include "platform/gfx/matrix.h"

class CTextureRegion;

// Bounds of the scene file.
constexpr uint32_t kSceneMaxCount = 24000;     // textures, meshes, tracks, values, vertices, indices
constexpr uint32_t kSceneMaxNameLength = 512;  // texture file name bytes
constexpr uint32_t kSceneDrawModes = 3;        // 0 all tracks, 1 track = frame, 2 every F-th track
constexpr uint32_t kSceneOldDrawMode = 65535;  // files before version 2 have no draw mode
constexpr int kSceneCurrentVersion = 2;

// A 4x4 matrix applied to row vectors (a point is [x y z 1] times the matrix), the
// translation in the last row: the file's matrices as the device takes them.
using SceneMatrix = platform::gfx::Matrix;
static_assert(sizeof(SceneMatrix) == 64, "scene matrices are 64 bytes");

struct SceneVertex {
    float x, y, z;
    uint32_t color;  // ARGB
    float u, v;
};
static_assert(sizeof(SceneVertex) == 24, "scene vertices are 24 bytes");

// What a scene's texture name resolves to: the engine texture and the rectangle of
// it the picture occupies (a whole texture: 0, 0, 1, 1).
struct SceneTexture {
    CTextureRegion* region = nullptr;  // the provider's object, given back on release
    TextureHandle texture = 0;
    float left = 0, top = 0, right = 1, bottom = 1;
};

class CScene {
public:
    // The provider of a scene's textures.
    class CTextureManager {
    public:
        virtual ~CTextureManager() = default;
        // Finds the texture for a name of the file; false when there is none.
        virtual bool LoadTexture(const char* name, int flag, SceneTexture* texture) = 0;
        virtual void ReleaseTexture(SceneTexture* texture) = 0;
    };

    virtual ~CScene() = default;
};

// One draw of a scene's track, as Render sends it to the device.
struct SceneDraw {
    size_t track = 0;
    size_t mesh = 0;
    SceneMatrix view{};
    SceneMatrix world{};
    // True: the alpha comes from the texture alone; else texture alpha x factor.
    bool textureAlphaOnly = true;
    uint32_t textureFactor = 0;  // alpha in the top byte
    TextureHandle texture = 0;   // 0: the stage keeps the texture it had
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
};

class CScene2D : public CScene {
public:
    // The viewer's texture manager: "graph\scene_tex\" + name through the resource
    // manager, which also releases them.
    class CViewerTextureManager : public CTextureManager {
    public:
        bool LoadTexture(const char* name, int flag, SceneTexture* texture) override;
        void ReleaseTexture(SceneTexture* texture) override;
    };

    struct TextureSlot {
        std::vector<double> opacity;  // one a frame, each in 0..1
        std::string name;
        SceneTexture texture;
        bool found = false;
    };
    struct Mesh {
        std::vector<SceneVertex> vertices;  // as in the file
        std::vector<SceneVertex> mapped;    // texture coordinates mapped into the region
        std::vector<uint16_t> indices;      // triangle list, each < vertex count
        uint32_t slot = 0;
        bool buffersMade = false;
        std::unique_ptr<GfxVertexBuffer> vertexBuffer;
        std::unique_ptr<platform::gfx::IndexBuffer> indexBuffer;
    };
    struct Track {
        std::vector<SceneMatrix> matrices;  // one a frame
        uint32_t mesh = 0;
    };

    // The texture manager may be null for the viewer's one.
    explicit CScene2D(std::unique_ptr<CTextureManager> textures = nullptr);
    ~CScene2D() override;
    CScene2D(const CScene2D&) = delete;
    CScene2D& operator=(const CScene2D&) = delete;

    // Loads a scene file through the engine: 0, or -1 when the file is missing or
    // malformed, a texture is missing, or a mesh got no device buffers.
    int Load(const char* name, int version, int frameFlag);
    // The file format alone: true when the bytes are a valid scene.
    bool Parse(const uint8_t* data, size_t size, int version, int frameFlag);
    // Asks the texture manager for every slot and maps the meshes' texture
    // coordinates; true when every slot found its texture.
    bool BindTextures();
    // After Parse: borrows the device, binds the textures and makes every mesh's
    // buffers; 0, or -1 without a device, with a texture missing or a mesh without
    // buffers (the meshes that got theirs keep them).
    int Prepare();

    // Draws one frame at a canvas point, turned by angle (radians, clockwise on the
    // canvas), scaled and optionally mirrored; nothing without a device.
    void Render(int frame, float alpha, float x, float y, float angle, bool mirror, float scale);
    // The draws Render makes for these arguments.
    std::vector<SceneDraw> PlanRender(int frame, float alpha, float x, float y, float angle, bool mirror,
                                      float scale) const;

    uint32_t FrameCount() const { return frameCount_; }
    uint32_t DrawMode() const { return drawMode_; }
    int CurrentFrame() const { return currentFrame_; }
    const std::vector<TextureSlot>& Slots() const { return slots_; }
    const std::vector<Mesh>& Meshes() const { return meshes_; }
    const std::vector<Track>& Tracks() const { return tracks_; }

private:
    void Clear();

    uint32_t frameCount_ = 0;
    int currentFrame_ = 0;
    uint32_t drawMode_ = 0;
    SceneMatrix fileMatrices_[2]{};
    std::vector<Mesh> meshes_;
    std::vector<TextureSlot> slots_;
    std::vector<Track> tracks_;
    GfxDevice* device_ = nullptr;
    std::unique_ptr<CTextureManager> textureManager_;
};
