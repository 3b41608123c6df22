// Writes mesh scene files for tests. Every count can be overridden to write a wrong
// value in front of the real records.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/scene2d.h"

namespace scenetest {

// The defaults form a small scene whose parts agree: one frame, one texture, one quad mesh and one
// identity track that points at mesh 0. A test alters the fields it cares about and Bytes() turns
// the rest into a file, so each test shows just its own deviation.
struct SceneFile {
    struct Texture {
        Texture(std::vector<double> values = {1.0}, std::string file = "quad.png")
            : opacity(std::move(values)), name(std::move(file)) {}
        std::vector<double> opacity;
        std::string name;
        // Left empty, Bytes() writes the real size. A set value changes only the number in front:
        // valueCount = 5 with one opacity still writes 8 bytes of data.
        std::optional<uint32_t> valueCount, nameLength;
    };
    struct Mesh {
        std::vector<SceneVertex> vertices{{0, 0, 0, 0xFFFFFFFF, 0, 0},
                                          {1, 0, 0, 0xFFFFFFFF, 1, 0},
                                          {1, 1, 0, 0xFFFFFFFF, 1, 1},
                                          {0, 1, 0, 0xFFFFFFFF, 0, 1}};
        std::vector<uint16_t> indices{0, 1, 2, 2, 3, 0};
        uint32_t texture = 0;
        std::optional<uint32_t> vertexCount, indexCount;
    };
    struct Track {
        Track(std::vector<SceneMatrix> perFrame = {platform::gfx::MatrixIdentity()}, uint32_t meshIndex = 0)
            : matrices(std::move(perFrame)), mesh(meshIndex) {}
        std::vector<SceneMatrix> matrices;
        uint32_t mesh;
        std::optional<uint32_t> matrixCount;
    };

    uint32_t frames = 1;
    // When false, mode is left out altogether, so everything after it moves four bytes forward.
    bool hasMode = true;  // version 2 files
    uint32_t mode = 0;
    std::vector<Texture> textures{Texture{}};
    std::vector<Mesh> meshes{Mesh{}};
    std::vector<Track> tracks{Track{}};
    std::optional<uint32_t> textureCount, meshCount, trackCount;

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        // Writes the low byte first whatever the host's byte order: 1 becomes 01 00 00 00.
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
        };
        // Copies memory as it stands, so doubles, vertices and matrices keep the host's layout,
        // unlike the values written by u32.
        auto raw = [&](const void* p, size_t n) {
            const auto* b = static_cast<const uint8_t*>(p);
            out.insert(out.end(), b, b + n);
        };
        u32(frames);
        if (hasMode) u32(mode);
        out.insert(out.end(), 128, 0);
        u32(textureCount.value_or(uint32_t(textures.size())));
        for (const Texture& t : textures) {
            u32(t.valueCount.value_or(uint32_t(t.opacity.size())));
            raw(t.opacity.data(), t.opacity.size() * sizeof(double));
            u32(t.nameLength.value_or(uint32_t(t.name.size())));
            // No terminating zero is written; the length alone says where the name ends.
            raw(t.name.data(), t.name.size());
        }
        u32(meshCount.value_or(uint32_t(meshes.size())));
        for (const Mesh& m : meshes) {
            u32(m.vertexCount.value_or(uint32_t(m.vertices.size())));
            raw(m.vertices.data(), m.vertices.size() * sizeof(SceneVertex));
            u32(m.indexCount.value_or(uint32_t(m.indices.size())));
            // Split by hand, low byte first: 0x0102 gives 02 01.
            for (uint16_t i : m.indices) {
                out.push_back(uint8_t(i));
                out.push_back(uint8_t(i >> 8));
            }
            u32(m.texture);
        }
        u32(trackCount.value_or(uint32_t(tracks.size())));
        for (const Track& t : tracks) {
            u32(t.matrixCount.value_or(uint32_t(t.matrices.size())));
            raw(t.matrices.data(), t.matrices.size() * sizeof(SceneMatrix));
            u32(t.mesh);
        }
        return out;
    }
};

// The offsets go into the fourth row, their place when points are row vectors.
inline SceneMatrix Translation(float x, float y) {
    SceneMatrix m = platform::gfx::MatrixIdentity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    return m;
}

}  // namespace scenetest
