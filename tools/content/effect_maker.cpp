#include "tools/content/effect_maker.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The values a particle look sets; the colour comes from the recipe.
struct ParticleLook {
    const char* name;
    const char* tex;
    int size;           // the texture's width and height
    int blend;          // 0 additive glow, 2 alpha-blended
    double lifetime;    // seconds of emission, -1 for as long as the effect runs
    int emission;       // particles per second
    double lifeMin, lifeMax;
    double spread;      // radians
    double speedMin, speedMax;
    double gravityMin, gravityMax;
    double origin;      // spawn jitter, pixels
    double sizeStart, sizeEnd;
    double spinEnd;
    double alphaStart, alphaEnd;
    double fadeIn;
    double whiten;      // how much the start colour is lightened toward white
};

const ParticleLook kParticleLooks[] = {
    // A short burst of sparks all round: a figure, tile or item taken.
    {"burst", "particles\\spark.png", 32, 0, 0.08, 400, 0.35, 0.7, 2 * kPi, 80, 220, 0, 80, 6, 1.0, 0.2, 0, 1, 0, 0, 0.5},
    // A burst thrown one way: shots and bombs going off along a line.
    {"shot", "particles\\spark.png", 32, 0, 0.15, 300, 0.3, 0.6, 0.5, 250, 450, 0, 0, 4, 1.1, 0.3, 0, 1, 0, 0, 0.4},
    // A few stars twinkling about a point: things that shine.
    {"sparkle", "particles\\star.png", 32, 0, -1, 10, 0.6, 1.2, 2 * kPi, 4, 16, 0, 0, 24, 0.3, 0.9, 3, 1, 0, 0.2, 0.6},
    // Soft light left behind a moving emitter.
    {"trail", "particles\\spark.png", 32, 0, -1, 60, 0.25, 0.5, 2 * kPi, 0, 15, 0, 0, 2, 0.9, 0.1, 0, 0.9, 0, 0, 0.3},
    // A slow glow in place.
    {"glow", "particles\\puff.png", 64, 0, -1, 8, 0.8, 1.1, 2 * kPi, 0, 6, 0, 0, 4, 1.0, 1.5, 0, 0.5, 0, 0.2, 0.2},
    // Drifting puffs: fog and dust.
    {"smoke", "particles\\puff.png", 64, 2, -1, 6, 2.0, 3.0, 2 * kPi, 4, 14, 0, 0, 26, 1.0, 1.6, 0.5, 0.6, 0, 0.6, 0},
    // Flames rising.
    {"fire", "particles\\puff.png", 64, 0, -1, 40, 0.4, 0.7, 0.6, 30, 60, -20, -10, 10, 0.7, 0.15, 0, 0.9, 0, 0, 0.3},
    // Flakes falling.
    {"snow", "particles\\flake.png", 32, 2, -1, 10, 1.0, 1.5, 1.0, 10, 30, 0, 10, 24, 0.5, 0.3, 2, 1, 0, 0, 0.3},
    // A few small stars that twinkle and drift about a point: a lamp of starlight.
    {"twinkle", "particles\\star.png", 32, 0, -1, 6, 0.8, 1.4, 2 * kPi, 2, 8, 0, 0, 14, 0.15, 0.35, 2, 1, 0, 0.3, 0.6},
    // A dense thin streak behind a fast emitter: meteors and falling stars.
    {"streak", "particles\\spark.png", 32, 0, -1, 240, 0.2, 0.35, 2 * kPi, 0, 5, 0, 0, 1, 0.45, 0.05, 0, 0.9, 0, 0, 0.7},
    // A small spray of stars that falls away: where a falling star lands.
    {"splash", "particles\\star.png", 32, 0, 0.06, 300, 0.5, 0.9, 2 * kPi, 30, 90, 20, 40, 2, 0.35, 0.05, 3, 1, 0, 0, 0.4},
    // A thin wisp rising slowly: chimney smoke.
    {"wisp", "particles\\puff.png", 64, 2, -1, 3, 2.5, 3.5, 0.5, 8, 16, -3, -1, 1, 0.12, 0.45, 0.5, 0.35, 0, 0.5, 0},
    // A rocket's star shell: a wide burst that falls.
    {"firework", "particles\\star.png", 32, 0, 0.05, 2000, 0.8, 1.4, 2 * kPi, 100, 300, 80, 120, 4, 0.8, 0.2, 4, 1, 0, 0, 0.4},
};

struct BeamLook {
    const char* name;
    double lifetime;
    int emission;
    double lifeMin, lifeMax;
    double widthMin, widthMax, lengthMin, lengthMax;
    double rotMin, rotMax;
    double appearing;
};

const BeamLook kBeamLooks[] = {
    {"rays", 0.4, 30, 0.5, 0.9, 10, 18, 50, 90, -0.6, 0.6, 0.3},
    {"halo", -1, 6, 1.2, 1.8, 8, 14, 36, 60, 0.5, 1.0, 0.4},
};

class Attributes {
public:
    void Add(const char* name, double value) {
        char text[64];
        std::snprintf(text, sizeof text, " %s=\"%.6g\"", name, value);
        xml_ += text;
    }
    void Add(const char* name, const char* value) { xml_ += std::string(" ") + name + "=\"" + value + "\""; }
    std::string Element() const { return "<ps" + xml_ + "/>\n"; }

private:
    std::string xml_;
};

void AddColours(Attributes* a, uint32_t rgb, double whiten, double alphaStart, double alphaEnd) {
    const double c[3] = {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
    const char* start[3] = {"ColorStartR", "ColorStartG", "ColorStartB"};
    const char* end[3] = {"ColorEndR", "ColorEndG", "ColorEndB"};
    for (int k = 0; k < 3; ++k) a->Add(start[k], c[k] + (1 - c[k]) * whiten);
    a->Add("ColorStartA", alphaStart);
    for (int k = 0; k < 3; ++k) a->Add(end[k], c[k]);
    a->Add("ColorEndA", alphaEnd);
}

void Put(std::vector<uint8_t>* out, const void* data, size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    out->insert(out->end(), b, b + size);
}

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

// A row-major 4x4 matrix that scales by s and moves by (x, y), as the scenes store it.
void PutPlacement(std::vector<uint8_t>* out, float s, float x, float y) {
    const float m[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
    Put(out, m, sizeof m);
}

}  // namespace

bool ParticleXml(const ParticleRecipe& r, std::string* xml, std::string* error) {
    const ParticleLook* look = nullptr;
    for (const ParticleLook& l : kParticleLooks)
        if (r.look == l.name) look = &l;
    if (!look) {
        *error = "unknown particle look '" + r.look + "'";
        return false;
    }
    const ParticleLook& l = *look;
    Attributes a;
    a.Add("Tex", l.tex);
    a.Add("BlendMode", l.blend);
    a.Add("ParticleWidth", l.size);
    a.Add("ParticleHeight", l.size);
    a.Add("ParticleHotX", l.size / 2);
    a.Add("ParticleHotY", l.size / 2);
    a.Add("nEmission", l.emission);
    a.Add("bRelative", 0.0);
    a.Add("bRandomAngle", 1.0);
    a.Add("Lifetime", l.lifetime);
    a.Add("ParticleLifeMin", l.lifeMin);
    a.Add("ParticleLifeMax", l.lifeMax);
    // Directions are clockwise from up; fire rises and snow falls whatever the recipe says.
    const double degrees = r.look == "snow" ? 180 : r.look == "fire" ? 0 : r.direction;
    a.Add("Direction", degrees * kPi / 180);
    a.Add("Spread", l.spread);
    a.Add("SpeedMin", l.speedMin);
    a.Add("SpeedMax", l.speedMax);
    a.Add("GravityMin", l.gravityMin);
    a.Add("GravityMax", l.gravityMax);
    a.Add("RadialAccelMin", 0.0);
    a.Add("RadialAccelMax", 0.0);
    a.Add("TangentialAccelMin", 0.0);
    a.Add("TangentialAccelMax", 0.0);
    a.Add("OriginXAmplitude", l.origin);
    a.Add("OriginYAmplitude", l.origin);
    a.Add("FadeIn", l.fadeIn);
    a.Add("SizeStart", l.sizeStart);
    a.Add("SizeEnd", l.sizeEnd);
    a.Add("SizeVar", 0.3);
    a.Add("SpinStart", 0.0);
    a.Add("SpinEnd", l.spinEnd);
    a.Add("SpinVar", 0.5);
    a.Add("ColorVar", 0.2);
    a.Add("AlphaVar", 0.2);
    AddColours(&a, r.color, l.whiten, l.alphaStart, l.alphaEnd);
    *xml = a.Element();
    return true;
}

bool BeamXml(const BeamRecipe& r, std::string* xml, std::string* error) {
    const BeamLook* look = nullptr;
    for (const BeamLook& l : kBeamLooks)
        if (r.look == l.name) look = &l;
    if (!look) {
        *error = "unknown beam look '" + r.look + "'";
        return false;
    }
    const BeamLook& l = *look;
    Attributes a;
    a.Add("Tex", "particles\\beam.png");
    a.Add("BlendMode", 0.0);
    a.Add("nEmission", l.emission);
    a.Add("Tx", 0.0);
    a.Add("Ty", 0.0);
    a.Add("Lifetime", l.lifetime);
    a.Add("ParticleLifeMin", l.lifeMin);
    a.Add("ParticleLifeMax", l.lifeMax);
    a.Add("Direction", 0.0);
    a.Add("Spread", 2 * kPi);
    a.Add("BeamWidthMin", l.widthMin);
    a.Add("BeamWidthMax", l.widthMax);
    a.Add("BeamLengthMin", l.lengthMin);
    a.Add("BeamLengthMax", l.lengthMax);
    a.Add("SpawnRadiusMin", 4.0);
    a.Add("SpawnRadiusMax", 10.0);
    a.Add("BeamEndWidenMin", 1.5);
    a.Add("BeamEndWidenMax", 2.5);
    a.Add("BeamLScaleMin", 1.0);
    a.Add("BeamLScaleMax", 1.4);
    a.Add("BeamWScaleMin", 1.0);
    a.Add("BeamWScaleMax", 1.2);
    a.Add("AppearingInterval", l.appearing);
    a.Add("StartRotVelMin", l.rotMin);
    a.Add("StartRotVelMax", l.rotMax);
    a.Add("RotAccelMin", 0.0);
    a.Add("RotAccelMax", 0.0);
    a.Add("ColorVar", 0.2);
    a.Add("AlphaVar", 0.2);
    AddColours(&a, r.color, 0.5, 0.8, 0);
    *xml = a.Element();
    return true;
}

bool SceneBytes(const SceneRecipe& r, std::vector<uint8_t>* bytes, std::string* error) {
    static const char* const kMotions[] = {"sway_x", "sway_y", "press_x", "press_y", "bob", "walk", "fly"};
    bool known = false;
    for (const char* m : kMotions) known = known || r.motion == m;
    if (!known) {
        *error = "unknown scene motion '" + r.motion + "'";
        return false;
    }
    if (r.frames < 1 || r.frames > 1000 || r.size < 1 || r.size > 1024 || r.texture.empty() ||
        r.texture.size() > 200) {
        *error = "a scene needs a texture name, 1 to 1000 frames and a size of 1 to 1024";
        return false;
    }
    std::vector<uint8_t>& out = *bytes;
    out.clear();
    PutU32(&out, uint32_t(r.frames));
    PutU32(&out, 0);             // draw mode: every track
    out.insert(out.end(), 128, 0);  // two matrices the player does not use
    // One texture, fully opaque in every frame.
    PutU32(&out, 1);
    PutU32(&out, 1);
    const double opaque = 1.0;
    Put(&out, &opaque, sizeof opaque);
    PutU32(&out, uint32_t(r.texture.size()));
    Put(&out, r.texture.data(), r.texture.size());
    // One quad about the origin; scene y points up, so the picture's top is at +h.
    PutU32(&out, 1);
    PutU32(&out, 4);
    const float h = r.size / 2.0f;
    const struct {
        float x, y, z;
        uint32_t color;
        float u, v;
    } corners[4] = {{-h, h, 0, 0xFFFFFFFF, 0, 0}, {h, h, 0, 0xFFFFFFFF, 1, 0},
                    {h, -h, 0, 0xFFFFFFFF, 1, 1}, {-h, -h, 0, 0xFFFFFFFF, 0, 1}};
    static_assert(sizeof corners == 4 * 24, "scene vertices are 24 bytes");
    Put(&out, corners, sizeof corners);
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    PutU32(&out, 6);
    for (uint16_t i : indices) {
        out.push_back(uint8_t(i));
        out.push_back(uint8_t(i >> 8));
    }
    PutU32(&out, 0);
    // One track: the quad's place in every frame.
    PutU32(&out, 1);
    PutU32(&out, uint32_t(r.frames));
    for (int f = 0; f < r.frames; ++f) {
        const double phase = 2 * kPi * f / r.frames;
        const float wave = float(std::sin(phase)), beat = float(std::fabs(std::sin(phase)));
        float s = 1, x = 0, y = 0;
        if (r.motion == "sway_x" || r.motion == "press_x") x = 14 * wave;
        if (r.motion == "sway_y" || r.motion == "press_y") y = 14 * wave;
        if (r.motion == "press_x" || r.motion == "press_y") s = 0.88f;
        if (r.motion == "bob") {
            y = 3 * wave;
            s = 1 + 0.03f * float(std::cos(phase));
        }
        if (r.motion == "walk") {
            x = 10 * wave;
            y = 3 * beat;
        }
        if (r.motion == "fly") {
            y = 12 * beat;
            s = 1 + 0.08f * beat;
        }
        PutPlacement(&out, s, x, y);
    }
    PutU32(&out, 0);
    return true;
}

}  // namespace content
