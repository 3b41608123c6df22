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
    // One cloud of puffs thrown out and gone in a second: the smoke of a blast, dust
    // blown off.
    {"puff", "particles\\puff.png", 64, 2, 0.15, 60, 0.6, 1.0, 2 * kPi, 20, 50, 0, 0, 10, 0.7, 1.3, 0.5, 0.6, 0, 0.1, 0},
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

// One quad of a scene: its texture, its corners in scene units (y up, so the
// picture's top is at y1) and whether the picture is mirrored left to right.
struct SceneQuad {
    uint32_t texture;
    float x0, y0, x1, y1;
    bool mirror = false;
};

// Where a track puts its quad in one frame: scaled by sx, sy, turned by angle
// (radians, counter-clockwise with y up), then moved by (x, y).
struct Pose {
    float sx = 1, sy = 1, angle = 0, x = 0, y = 0;
};

struct SceneTrack {
    uint32_t quad;
    std::vector<Pose> frames;
};

// The row-vector 4x4 matrix of a pose, as the scenes store it.
void PutPose(std::vector<uint8_t>* out, const Pose& p) {
    const float c = std::cos(p.angle), s = std::sin(p.angle);
    // (0 - x rather than -x: an unturned pose stores +0, as a plain scale does.)
    const float m[16] = {p.sx * c, p.sx * s, 0, 0, 0.0f - p.sy * s, p.sy * c, 0, 0, 0, 0, 1, 0, p.x, p.y, 0, 1};
    Put(out, m, sizeof m);
}

// A scene file of version 2 that draws every track in every frame; each texture is
// fully opaque in every frame.
std::vector<uint8_t> SceneFileBytes(int frames, const std::vector<std::string>& textures,
                                    const std::vector<SceneQuad>& quads, const std::vector<SceneTrack>& tracks) {
    std::vector<uint8_t> out;
    PutU32(&out, uint32_t(frames));
    PutU32(&out, 0);                // draw mode: every track
    out.insert(out.end(), 128, 0);  // two matrices the player does not use
    PutU32(&out, uint32_t(textures.size()));
    for (const std::string& name : textures) {
        PutU32(&out, 1);
        const double opaque = 1.0;
        Put(&out, &opaque, sizeof opaque);
        PutU32(&out, uint32_t(name.size()));
        Put(&out, name.data(), name.size());
    }
    PutU32(&out, uint32_t(quads.size()));
    for (const SceneQuad& q : quads) {
        PutU32(&out, 4);
        const float u0 = q.mirror ? 1.0f : 0.0f, u1 = 1.0f - u0;
        const struct {
            float x, y, z;
            uint32_t color;
            float u, v;
        } corners[4] = {{q.x0, q.y1, 0, 0xFFFFFFFF, u0, 0}, {q.x1, q.y1, 0, 0xFFFFFFFF, u1, 0},
                        {q.x1, q.y0, 0, 0xFFFFFFFF, u1, 1}, {q.x0, q.y0, 0, 0xFFFFFFFF, u0, 1}};
        static_assert(sizeof corners == 4 * 24, "scene vertices are 24 bytes");
        Put(&out, corners, sizeof corners);
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        PutU32(&out, 6);
        for (uint16_t i : indices) {
            out.push_back(uint8_t(i));
            out.push_back(uint8_t(i >> 8));
        }
        PutU32(&out, q.texture);
    }
    PutU32(&out, uint32_t(tracks.size()));
    for (const SceneTrack& t : tracks) {
        PutU32(&out, uint32_t(t.frames.size()));
        for (const Pose& p : t.frames) PutPose(&out, p);
        PutU32(&out, t.quad);
    }
    return out;
}

// The beetle: six legs, two membrane wings (shown only in flight), two wing cases,
// the shield behind its head and the head, drawn in that order, facing up (+y) about
// the scene's origin, about 100 units long (50 pixels at the board's half size).
// Textures under graph\scene_tex\ (tools/content/creature_pictures.cpp).
std::vector<uint8_t> BeetleScene(const std::string& motion, int frames) {
    const std::vector<std::string> textures = {"beetle_leg.png", "beetle_wing.png", "beetle_case.png",
                                               "beetle_shield.png", "beetle_head.png"};
    enum { kLeg, kWing, kCaseLeft, kCaseRight, kShield, kHead };
    // Each quad is placed about the point its part turns on (hip, hinge, neck).
    const std::vector<SceneQuad> quads = {
        {0, -5, -34, 5, 2},           // a leg hanging down from its hip
        {1, -11, -56, 11, 2},         // a wing hanging down from its hinge
        {2, -26, -60, 0, 4},          // the left wing case, its hinge at the front of the midline
        {2, 0, -60, 26, 4, true},     // the right one, mirrored
        {3, -22, -14, 22, 14},        // the shield
        {4, -28, -12, 28, 44},        // the head with its feelers, from the neck
    };
    struct Hip {
        float x, y, angle;  // where the leg starts and where it points (radians from straight down)
        int group;          // the legs of a tripod move together
    };
    constexpr float kDeg = float(kPi / 180);
    const Hip hips[6] = {{-12, 20, -130 * kDeg, 0}, {-15, 6, -95 * kDeg, 1}, {-13, -10, -50 * kDeg, 0},
                         {12, 20, 130 * kDeg, 1},   {15, 6, 95 * kDeg, 0},   {13, -10, 50 * kDeg, 1}};
    std::vector<SceneTrack> tracks;
    for (int i = 0; i < 6; ++i) tracks.push_back({kLeg, {}});
    const bool flying = motion == "fly";
    if (flying) {
        tracks.push_back({kWing, {}});
        tracks.push_back({kWing, {}});
    }
    tracks.push_back({kCaseLeft, {}});
    tracks.push_back({kCaseRight, {}});
    tracks.push_back({kShield, {}});
    tracks.push_back({kHead, {}});
    for (int f = 0; f < frames; ++f) {
        const float phase = float(2 * kPi * f / frames);
        const float wave = std::sin(phase);
        size_t t = 0;
        // The walk sways the body a little from side to side; the idle breathes.
        const float sway = motion == "walk" ? 1.5f * std::sin(2 * phase) : 0.0f;
        const float breath = motion == "idle" ? 1.0f + 0.025f * wave : 1.0f;
        for (const Hip& h : hips) {
            Pose p;
            p.x = h.x + sway;
            p.y = h.y;
            p.angle = h.angle;
            if (motion == "walk") {
                // Tripod gait: one group swings forward while the other swings back.
                const float swing = 0.38f * (h.group == 0 ? wave : -wave);
                p.angle += h.x < 0 ? -swing : swing;
                p.sy = 1.0f - 0.12f * std::fabs(std::cos(phase));
            } else if (motion == "idle") {
                p.angle += 0.05f * std::sin(phase + h.y * 0.1f) * (h.x < 0 ? 1 : -1);
            } else {
                // In flight the legs are drawn in under the body.
                p.angle *= 0.55f;
                p.sy = 0.6f;
            }
            tracks[t++].frames.push_back(p);
        }
        if (flying) {
            // The wings beat three times a loop, fanned out behind the raised cases.
            const float beat = 0.5f + 0.5f * std::sin(3 * phase);
            for (int side : {-1, 1}) {
                Pose p;
                p.x = 4.0f * side;
                p.y = 12;
                p.angle = side * (1.25f + 0.5f * beat);
                p.sy = 0.9f + 0.15f * beat;
                tracks[t++].frames.push_back(p);
            }
        }
        for (int side : {-1, 1}) {
            Pose p;
            p.x = sway;
            p.y = 4;
            p.sx = breath;
            p.sy = breath;
            if (flying) p.angle = side * 0.6f;  // the cases lifted apart
            tracks[t++].frames.push_back(p);
        }
        Pose shield;
        shield.x = sway;
        shield.y = 18;
        shield.sx = breath;
        tracks[t++].frames.push_back(shield);
        Pose head;
        head.x = sway;
        head.y = 30;
        head.angle = motion == "walk" ? 0.08f * std::sin(phase) : motion == "idle" ? 0.06f * std::sin(phase * 2) : 0;
        tracks[t++].frames.push_back(head);
    }
    return SceneFileBytes(frames, textures, quads, tracks);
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
    if (r.frames < 1 || r.frames > 1000) {
        *error = "a scene needs 1 to 1000 frames";
        return false;
    }
    if (!r.rig.empty()) {
        if (r.rig != "beetle" || (r.motion != "idle" && r.motion != "walk" && r.motion != "fly")) {
            *error = "unknown scene rig '" + r.rig + "' or motion '" + r.motion + "'";
            return false;
        }
        *bytes = BeetleScene(r.motion, r.frames);
        return true;
    }
    static const char* const kMotions[] = {"sway_x", "sway_y", "press_x", "press_y", "bob",         "walk",
                                           "fly",    "drag_x", "drag_y",  "drag_press_x", "drag_press_y"};
    bool known = false;
    for (const char* m : kMotions) known = known || r.motion == m;
    if (!known) {
        *error = "unknown scene motion '" + r.motion + "'";
        return false;
    }
    if (r.size < 1 || r.size > 1024 || r.texture.empty() || r.texture.size() > 200) {
        *error = "a scene needs a texture name, 1 to 1000 frames and a size of 1 to 1024";
        return false;
    }
    // One quad about the origin, moving in place.
    const float h = r.size / 2.0f;
    SceneTrack track{0, {}};
    for (int f = 0; f < r.frames; ++f) {
        const double phase = 2 * kPi * f / r.frames;
        const float wave = float(std::sin(phase)), beat = float(std::fabs(std::sin(phase)));
        Pose p;
        float s = 1;
        if (r.motion == "sway_x" || r.motion == "press_x") p.x = 14 * wave;
        if (r.motion == "sway_y" || r.motion == "press_y") p.y = 14 * wave;
        if (r.motion == "press_x" || r.motion == "press_y") s = 0.88f;
        if (r.motion == "bob") {
            p.y = 3 * wave;
            s = 1 + 0.03f * float(std::cos(phase));
        }
        if (r.motion == "walk") {
            p.x = 10 * wave;
            p.y = 3 * beat;
        }
        if (r.motion.rfind("drag", 0) == 0) {
            // Rest, drag, come back: frames 0..20, 21..78, 79.. of 100.
            const double t = double(f) / r.frames;
            const double along = t < 0.21 ? 0 : t < 0.79 ? (t - 0.21) / 0.58 : 1 - (t - 0.79) / 0.21;
            const bool sideways = r.motion.back() == 'x';
            // Canvas offsets (y down) into the scene's units, whose y points up.
            p.x = float(r.x + (sideways ? r.reach * along : 0));
            p.y = float(-(r.y + (sideways ? 0 : r.reach * along)));
            if (r.motion.find("press") != std::string::npos) s = 0.88f;
        }
        if (r.motion == "fly") {
            p.y = 12 * beat;
            s = 1 + 0.08f * beat;
        }
        p.sx = p.sy = s;
        track.frames.push_back(p);
    }
    *bytes = SceneFileBytes(r.frames, {r.texture}, {{0, -h, -h, h, h}}, {track});
    return true;
}

}  // namespace content
