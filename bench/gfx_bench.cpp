// gfx_bench: quads per second of the engine's batch against SDL2's own renderer.
//
// One scene: 10,000 textured 8 × 8 quads per frame, in runs of 50 quads that share
// a texture and a blend mode, cycling through 4 textures and 2 blend modes (normal
// alpha blending and additive). The same scene is drawn through Kiln and through
// SDL_RenderGeometry (SDL's "opengl" renderer), on the same GL driver: 5 runs of
// 300 frames of each, the two renderers taking turns in blocks of 30 frames; the
// medians and their ratio are printed.
//
//   gfx_bench [--frames N] [--runs N] [--engine-only]
//
// --engine-only also measures the engine with the GL submission dropped, which is
// the engine's own cost per quad. Without SDL_VIDEODRIVER set it runs on the
// offscreen driver (Mesa's software GL through EGL).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/kiln.h"
#include "platform/gfx/device.h"

namespace {

// The scene's sizes depend on each other: kQuads must be a whole multiple of kRun, since the SDL
// side draws kQuads / kRun full runs (200 here) and would drop a remainder that the Kiln side
// still draws. Texture and blend mode together repeat every 4 × 2 runs, so 400 quads make one
// cycle and a frame holds 25 of them.
constexpr int kWidth = 1366;
constexpr int kHeight = 768;
constexpr int kQuads = 10000;
constexpr int kRun = 50;
constexpr int kTextures = 4;
constexpr int kQuadSize = 8;

// One quad of the scene: its corner with the smallest x and y, in pixels, and a colour with alpha
// in the top byte. Both renderers read the same list, so they draw the same picture.
struct Placement {
    float x, y;
    uint32_t color;
};

// Placements come from arithmetic on the index alone, so each call gives the same scene. The
// remainders keep a whole quad inside the window. Quad 100, for example, lands at x = 3700 % 1358
// = 984 and y = (1100 + 5) % 760 = 345, with alpha 0xC0 + 36 = 0xE4.
std::vector<Placement> Scene() {
    std::vector<Placement> quads;
    for (int q = 0; q < kQuads; ++q) {
        const float x = float((q * 37) % (kWidth - kQuadSize));
        const float y = float((q * 11 + (q / 97) * 5) % (kHeight - kQuadSize));
        // Alpha runs from 0xC0 to 0xFF and then wraps, so adding it never overflows the byte that
        // is shifted to the top.
        const uint32_t a = 0xC0u + uint32_t(q % 64);
        quads.push_back({x, y, a << 24 | 0xFFFFFF});
    }
    return quads;
}

// A checkerboard of single texels: where x + y is odd the base colour stays opaque, elsewhere its
// alpha becomes 0x80. Texture 0 thus alternates 0xFFE04030 with 0x80E04030.
uint32_t TexelColor(int t, int x, int y) {
    static const uint32_t base[kTextures] = {0xFFE04030, 0xFF30C060, 0xFF4060F0, 0xFFF0D040};
    return ((x + y) & 1) ? base[t] : (base[t] & 0x00FFFFFF) | 0x80000000u;
}

// Takes its own copy, so sorting leaves the caller's run order alone. The list must not be empty;
// with an even count the upper of the two middle values is returned, such as the third of four.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---------------------------------------------------------------- Kiln

struct KilnScene {
    Kiln* engine = nullptr;
    TextureHandle tex[kTextures] = {};

    // On failure the engine pointer stays set if the engine was made, so the caller still has to
    // call Done().
    bool Init() {
        engine = KilnCreate(KILN_VERSION);
        if (!engine) return false;
        engine->System_SetStateBool(State_Windowed, true);
        engine->System_SetStateBool(State_ShowSplash, false);
        engine->System_SetStateBool(State_UseSound, false);
        engine->System_SetStateInt(State_ScreenWidth, kWidth);
        engine->System_SetStateInt(State_ScreenHeight, kHeight);
        engine->System_SetStateInt(State_Fps, 0);
        engine->System_SetStateString(State_Title, "gfx_bench: Kiln");
        if (!engine->System_Initiate()) {
            std::fprintf(stderr, "Kiln: %s\n", engine->System_GetErrorMessage());
            return false;
        }
        for (int t = 0; t < kTextures; ++t) {
            tex[t] = engine->Texture_Create(kQuadSize, kQuadSize);
            // The texels are written as tightly packed rows of kQuadSize, the full width of the
            // texture.
            uint32_t* p = engine->Texture_Lock(tex[t], false, 0, 0, 0, 0);
            if (!p) return false;
            for (int y = 0; y < kQuadSize; ++y)
                for (int x = 0; x < kQuadSize; ++x) p[y * kQuadSize + x] = TexelColor(t, x, y);
            engine->Texture_Unlock(tex[t]);
        }
        return true;
    }

    void Frame(const std::vector<Placement>& quads) {
        if (!engine->Gfx_BeginScene(nullptr)) return;
        engine->Gfx_Clear(0xFF000000);
        GfxQuad q{};
        for (int i = 0; i < kQuads; ++i) {
            // Quads 0 to 199 are runs 0 to 3, one per texture, with blend 0; quad 230 is in run 4,
            // which returns to texture 0 but with Blend_AlphaBlend. The SDL scene derives its
            // texture and mode from the run number in the same way.
            const int run = i / kRun;
            q.tex = tex[run % kTextures];
            q.blend = (run / kTextures) % 2 ? uint32_t(Blend_AlphaBlend) : 0u;
            const Placement& p = quads[size_t(i)];
            const float s = float(kQuadSize);
            // Corners go round the quad in the order the SDL scene also uses, with texture
            // coordinates 0 to 1 covering the whole texture.
            q.v[0] = GfxVertex{p.x, p.y, 0.5f, p.color, 0, 0};
            q.v[1] = GfxVertex{p.x + s, p.y, 0.5f, p.color, 1, 0};
            q.v[2] = GfxVertex{p.x + s, p.y + s, 0.5f, p.color, 1, 1};
            q.v[3] = GfxVertex{p.x, p.y + s, 0.5f, p.color, 0, 1};
            engine->Gfx_RenderQuad(&q);
        }
        engine->Gfx_EndScene();
    }

    // Waits until the GL has drawn everything asked of it.
    void Finish() {
        // The pixels are thrown away; reading them back is what forces the GL to complete its
        // queued work first.
        GfxDevice* device = nullptr;
        GfxVertexBuffer* vb = nullptr;
        if (!engine->Gfx_BeginDeviceAccess(&device, &vb) || !device) return;
        std::vector<uint32_t> pixels;
        int w, h;
        device->ReadBackBuffer(&pixels, &w, &h);
        engine->Gfx_EndDeviceAccess();
    }

    void Done() {
        if (!engine) return;
        engine->System_Shutdown();
        engine->Release();
    }
};

// ---------------------------------------------------------------- SDL's renderer

struct SdlScene {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // Indexed by texture, then blend mode. SDL keeps the blend mode in the texture, so two copies
    // of each avoid switching it between runs.
    SDL_Texture* tex[kTextures][2] = {};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    bool Init() {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        window = SDL_CreateWindow("gfx_bench: SDL", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
        if (!window) return false;
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer) {
            std::fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
            return false;
        }
        SDL_RendererInfo info;
        SDL_GetRendererInfo(renderer, &info);
        std::printf("SDL renderer: %s\n", info.name);
        for (int t = 0; t < kTextures; ++t)
            for (int b = 0; b < 2; ++b) {
                SDL_Texture* x = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                   kQuadSize, kQuadSize);
                if (!x) return false;
                uint32_t px[kQuadSize * kQuadSize];
                for (int y = 0; y < kQuadSize; ++y)
                    for (int xx = 0; xx < kQuadSize; ++xx) px[y * kQuadSize + xx] = TexelColor(t, xx, y);
                SDL_UpdateTexture(x, nullptr, px, kQuadSize * 4);
                // Index 1 is normal blending and index 0 additive, to agree with the run
                // arithmetic in Frame().
                SDL_SetTextureBlendMode(x, b ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_ADD);
                // The engine filters linearly; the same picture needs the same filter.
                SDL_SetTextureScaleMode(x, SDL_ScaleModeLinear);
                tex[t][b] = x;
            }
        // Vertices are refilled for each run, while the indices are built once because every run
        // has the same shape. Each quad is two triangles sharing a diagonal: quad 1 gives 4, 5, 6
        // and 6, 7, 4.
        vertices.resize(kRun * 4);
        for (int q = 0; q < kRun; ++q) {
            const int n = q * 4;
            for (int i : {n, n + 1, n + 2, n + 2, n + 3, n}) indices.push_back(i);
        }
        return true;
    }

    void Frame(const std::vector<Placement>& quads) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int run = 0; run < kQuads / kRun; ++run) {
            for (int q = 0; q < kRun; ++q) {
                const Placement& p = quads[size_t(run * kRun + q)];
                // Only alpha is taken from the placement. This matches Kiln because Scene() makes
                // every colour white; tinted placements would need their other channels copied
                // here too.
                const SDL_Color c{255, 255, 255, uint8_t(p.color >> 24)};
                const float s = float(kQuadSize);
                SDL_Vertex* v = &vertices[size_t(q) * 4];
                v[0] = SDL_Vertex{{p.x, p.y}, c, {0, 0}};
                v[1] = SDL_Vertex{{p.x + s, p.y}, c, {1, 0}};
                v[2] = SDL_Vertex{{p.x + s, p.y + s}, c, {1, 1}};
                v[3] = SDL_Vertex{{p.x, p.y + s}, c, {0, 1}};
            }
            SDL_RenderGeometry(renderer, tex[run % kTextures][(run / kTextures) % 2], vertices.data(),
                               int(vertices.size()), indices.data(), int(indices.size()));
        }
        SDL_RenderPresent(renderer);
    }

    // Reading a single pixel is enough to make the GL catch up, and its value is not used.
    void Finish() {
        uint32_t pixel = 0;
        SDL_Rect r{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    }

    // Copes with a set-up that stopped halfway, as whatever was not made is still null. Textures
    // go before the renderer that owns them.
    void Done() {
        for (auto& row : tex)
            for (SDL_Texture* t : row)
                if (t) SDL_DestroyTexture(t);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
};

// Seconds for `frames` frames of a scene, until the GL has drawn them.
template <class SceneT>
double TimeFrames(SceneT& scene, const std::vector<Placement>& quads, int frames) {
    // Finish() is inside the timed span, since the GL may queue work and return early; without it,
    // only the queuing would be measured.
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        scene.Frame(quads);
        SDL_PumpEvents();
    }
    scene.Finish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One run: `frames` frames of each renderer, in alternating blocks, so that both
// meet the same load of the machine. Quads per second of each.
void Run(KilnScene& kiln, SdlScene& sdl, const std::vector<Placement>& quads, int frames, double* ours,
         double* theirs) {
    // The last block takes what is left: 100 frames run as 30, 30, 30 and 10. Each block pays for
    // one Finish() per renderer, so much smaller blocks would let the read-back weigh on the
    // result.
    constexpr int kBlock = 30;
    // Time is summed over the blocks and divided once at the end: 300 frames of 10,000 quads in
    // 1.5 s make 2,000,000 quads per second.
    double kilnSeconds = 0, sdlSeconds = 0;
    for (int done = 0; done < frames; done += kBlock) {
        const int n = std::min(kBlock, frames - done);
        kilnSeconds += TimeFrames(kiln, quads, n);
        sdlSeconds += TimeFrames(sdl, quads, n);
    }
    *ours = double(frames) * kQuads / kilnSeconds;
    *theirs = double(frames) * kQuads / sdlSeconds;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300, runs = 5;
    bool engineOnly = false;
    for (int i = 1; i < argc; ++i) {
        // An option that lacks its value falls through to the usage message. Text that is not a
        // number becomes 0 through atoi and is then raised to 1, so there is always a frame to
        // time and a run to take the median of.
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--engine-only")) engineOnly = true;
        else {
            std::fprintf(stderr, "usage: gfx_bench [--frames N] [--runs N] [--engine-only]\n");
            return 2;
        }
    }
    // Has to happen before either scene is set up, because SDL reads the variable when its video
    // starts.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);

    KilnScene kiln;
    SdlScene sdl;
    // If Kiln fails, the SDL scene is never set up; both Done() calls below accept that state.
    if (!kiln.Init() || !sdl.Init()) {
        std::fprintf(stderr, "gfx_bench: cannot set up the scenes\n");
        sdl.Done();
        kiln.Done();
        return 1;
    }
    const std::vector<Placement> quads = Scene();
    std::vector<double> ours, theirs, ownCost;
    // Warm up: shaders compiled, textures resident.
    TimeFrames(kiln, quads, 5);
    TimeFrames(sdl, quads, 5);
    for (int r = 0; r < runs; ++r) {
        double a = 0, b = 0;
        Run(kiln, sdl, quads, frames, &a, &b);
        ours.push_back(a);
        theirs.push_back(b);
        if (engineOnly) {
            // Switched off around this one measurement only. Left on, it would make the next run's
            // Kiln frames skip their GL work and spoil the comparison.
            platform::gfx::testing::SetSubmitDisabled(true);
            ownCost.push_back(double(frames) * kQuads / TimeFrames(kiln, quads, frames));
            platform::gfx::testing::SetSubmitDisabled(false);
        }
        std::printf("run %d: Kiln %.0f quads/s, SDL_RenderGeometry %.0f quads/s\n", r + 1, ours.back(),
                    theirs.back());
    }
    // A ratio above 1 means Kiln is faster: medians of 3,000,000 and 2,000,000 print 1.50.
    const double a = Median(ours), b = Median(theirs);
    std::printf("median Kiln:               %.0f quads/s\n", a);
    std::printf("median SDL_RenderGeometry: %.0f quads/s\n", b);
    if (engineOnly) std::printf("median Kiln without GL:    %.0f quads/s\n", Median(ownCost));
    std::printf("ratio Kiln / SDL:          %.2f\n", a / b);
    sdl.Done();
    kiln.Done();
    return 0;
}
