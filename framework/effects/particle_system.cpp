#include "framework/effects/particle_system.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "engine/vector.h"
#include "framework/effects/effect_xml.h"
#include "framework/load_problems.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "platform/system.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kMaxFloat = std::numeric_limits<float>::max();
constexpr float kPi = 3.1415927f;
constexpr const char* kNoParticleCaption = "Cannot find particle";
constexpr const char* kNoParticleTextureCaption = "Cannot find texture for particle";

using Info = CParticleSystemInfo;

// In the order the file is read.
const EffectFloatAttribute<Info> kInfoFloats[] = {
    {"Lifetime", &Info::Lifetime, false, 0},
    {"ParticleLifeMin", &Info::ParticleLifeMin, false, 0},
    {"ParticleLifeMax", &Info::ParticleLifeMax, false, 0},
    {"Direction", &Info::Direction, false, 0},
    {"Spread", &Info::Spread, false, 0},
    {"SpeedMin", &Info::SpeedMin, false, 0},
    {"SpeedMax", &Info::SpeedMax, false, 0},
    {"GravityMin", &Info::GravityMin, false, 0},
    {"GravityMax", &Info::GravityMax, false, 0},
    {"RadialAccelMin", &Info::RadialAccelMin, false, 0},
    {"RadialAccelMax", &Info::RadialAccelMax, false, 0},
    {"TangentialAccelMin", &Info::TangentialAccelMin, false, 0},
    {"TangentialAccelMax", &Info::TangentialAccelMax, false, 0},
    {"InitialDistMin", &Info::InitialDistMin, true, 0},
    {"InitialDistMax", &Info::InitialDistMax, true, 0},
    {"FadeIn", &Info::FadeIn, true, 0},
    {"FadeOut", &Info::FadeOut, true, 0},
    {"OriginXAmplitude", &Info::OriginXAmplitude, true, 2},
    {"OriginYAmplitude", &Info::OriginYAmplitude, true, 2},
    {"SizeStart", &Info::SizeStart, false, 0},
    {"SizeEnd", &Info::SizeEnd, false, 0},
    {"SizeVar", &Info::SizeVar, false, 0},
    {"SpinStart", &Info::SpinStart, false, 0},
    {"SpinEnd", &Info::SpinEnd, false, 0},
    {"SpinVar", &Info::SpinVar, false, 0},
    {"ColorVar", &Info::ColorVar, false, 0},
    {"AlphaVar", &Info::AlphaVar, false, 0},
    {"dtDivider", &Info::dtDivider, true, 1},
    {"PositionX", &Info::PositionX, true, kNoPresetPosition},
    {"PositionY", &Info::PositionY, true, kNoPresetPosition},
    {"ColorStartR", &Info::ColorStartR, false, 0},
    {"ColorStartG", &Info::ColorStartG, false, 0},
    {"ColorStartB", &Info::ColorStartB, false, 0},
    {"ColorStartA", &Info::ColorStartA, false, 0},
    {"ColorEndR", &Info::ColorEndR, false, 0},
    {"ColorEndG", &Info::ColorEndG, false, 0},
    {"ColorEndB", &Info::ColorEndB, false, 0},
    {"ColorEndA", &Info::ColorEndA, false, 0},
};

// Far beyond any texture: a particle's frame and hot spot are held within it.
constexpr int kMaxParticleExtent = 1 << 16;

struct IntAttribute {
    const char* name;
    int Info::*field;
};
const IntAttribute kInfoInts[] = {
    {"BlendMode", &Info::BlendMode},         {"ParticleHotX", &Info::ParticleHotX},
    {"ParticleHotY", &Info::ParticleHotY},   {"ParticleWidth", &Info::ParticleWidth},
    {"ParticleHeight", &Info::ParticleHeight}, {"nEmission", &Info::nEmission},
    {"bRelative", &Info::bRelative},         {"bRandomAngle", &Info::bRandomAngle},
};

using Plain = CPlainParticleSystemInfo;
const EffectFloatAttribute<Plain> kPlainFloats[] = {
    {"Lifetime", &Plain::Lifetime, false, 0},
    {"ParticleLifeMin", &Plain::ParticleLifeMin, false, 0},
    {"ParticleLifeMax", &Plain::ParticleLifeMax, false, 0},
    {"Direction", &Plain::Direction, false, 0},
    {"Spread", &Plain::Spread, false, 0},
    {"SpeedMin", &Plain::SpeedMin, false, 0},
    {"SpeedMax", &Plain::SpeedMax, false, 0},
    {"GravityMin", &Plain::GravityMin, false, 0},
    {"GravityMax", &Plain::GravityMax, false, 0},
    {"RadialAccelMin", &Plain::RadialAccelMin, false, 0},
    {"RadialAccelMax", &Plain::RadialAccelMax, false, 0},
    {"TangentialAccelMin", &Plain::TangentialAccelMin, false, 0},
    {"TangentialAccelMax", &Plain::TangentialAccelMax, false, 0},
    {"InitialDistMin", &Plain::InitialDistMin, true, 0},
    {"InitialDistMax", &Plain::InitialDistMax, true, 0},
    {"OriginXAmplitude", &Plain::OriginXAmplitude, true, 2},
    {"OriginYAmplitude", &Plain::OriginYAmplitude, true, 2},
    {"ScaleStart", &Plain::ScaleStart, false, 0},
    {"ScaleEnd", &Plain::ScaleEnd, false, 0},
    {"ScaleVar", &Plain::ScaleVar, false, 0},
    {"SpinStart", &Plain::SpinStart, false, 0},
    {"SpinEnd", &Plain::SpinEnd, false, 0},
    {"SpinVar", &Plain::SpinVar, false, 0},
    {"AlphaMultiplierStart", &Plain::AlphaMultiplierStart, false, 0},
    {"AlphaMultiplierEnd", &Plain::AlphaMultiplierEnd, false, 0},
    {"AlphaVar", &Plain::AlphaVar, false, 0},
};

// Both are zeros (of either sign), told from their bits.
bool BothZero(float a, float b) {
    return ((std::bit_cast<uint32_t>(a) | std::bit_cast<uint32_t>(b)) & 0x7fffffffu) == 0;
}

// Four floats in one register: each lane is rounded as the same float operation alone.
typedef float Floats4 __attribute__((vector_size(16)));

// Adds each of the four rates after the row at that offset, times dt, to its value.
template <size_t row>
void AdvanceRow(CParticle& p, float dt) {
    static_assert(row % sizeof(float) == 0 && row + 2 * sizeof(Floats4) <= sizeof(CParticle));
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&p) + row;
    Floats4 value, rate;
    std::memcpy(&value, bytes, sizeof value);
    std::memcpy(&rate, bytes + sizeof value, sizeof rate);
    value += rate * dt;
    std::memcpy(bytes, &value, sizeof value);
}
static_assert(offsetof(CParticle, vx) == offsetof(CParticle, x) + 16 &&
              offsetof(CParticle, spinDelta) == offsetof(CParticle, spin) + 16 &&
              offsetof(CParticle, sizeDelta) == offsetof(CParticle, size) + 16 &&
              offsetof(CParticle, spin) == offsetof(CParticle, x) + 8 &&
              offsetof(CParticle, size) == offsetof(CParticle, x) + 12);
static_assert(offsetof(CParticle, g) == offsetof(CParticle, r) + 4 && offsetof(CParticle, b) == offsetof(CParticle, r) + 8 &&
              offsetof(CParticle, a) == offsetof(CParticle, r) + 12 && offsetof(CParticle, dr) == offsetof(CParticle, r) + 16 &&
              offsetof(CParticle, dg) == offsetof(CParticle, g) + 16 && offsetof(CParticle, db) == offsetof(CParticle, b) + 16 &&
              offsetof(CParticle, da) == offsetof(CParticle, a) + 16);

// The most draws a particle's birth makes.
constexpr int kSpawnDraws = 17;

// Draws from each range in turn; without an engine every draw is its range's minimum.
void DrawAll(const RandomRange* ranges, float* out, int n) {
    if (g_engine) {
        g_engine->Random_Floats(ranges, out, n);
        return;
    }
    for (int k = 0; k < n; ++k) out[k] = ranges[k].min;
}

// A channel of 0..1 as a byte; out-of-range values are clamped so that one channel
// can never bleed into its neighbour.
uint32_t ChannelByte(double c) {
    if (!(c > 0)) return 0;
    if (c >= 1) return 255;
    return uint32_t(c * 255);
}

}  // namespace

uint32_t PackEffectColor(double a, double r, double g, double b) {
    return (ChannelByte(a) << 24) | (ChannelByte(r) << 16) | (ChannelByte(g) << 8) | ChannelByte(b);
}

// ---------------------------------------------------------------- descriptions

bool CParticleSystemInfo::Load(const char* path) {
    TiXmlDocument doc;
    bool noFile = false;
    const TiXmlElement* root = LoadEffectRoot(path, "ps", &doc, &noFile);
    if (noFile) ReportLoadProblem(kNoParticleCaption, path ? path : "");
    if (!root) return false;
    if (!ReadEffectFloats(root, this, kInfoFloats)) return false;
    // A zero divider would make every time step infinite.
    if (dtDivider == 0) dtDivider = 1.0f;
    for (const auto& a : kInfoInts) {
        this->*a.field = 0;
        root->QueryIntAttribute(a.name, &(this->*a.field));
    }
    // A particle's frame is held to what a texture can be, so that its corners about
    // the hot spot are always numbers.
    for (int* extent : {&ParticleHotX, &ParticleHotY, &ParticleWidth, &ParticleHeight})
        *extent = std::clamp(*extent, -kMaxParticleExtent, kMaxParticleExtent);
    const char* tex = root->Attribute("Tex");
    if (!tex) return false;
    textureName = tex;
    texture = g_resourceManager ? g_resourceManager->GetTexture(tex, false) : nullptr;
    if (!texture) {
        ReportLoadProblem(kNoParticleTextureCaption, tex);
        return false;
    }
    return true;
}

bool CPlainParticleSystemInfo::Load(const char* path) {
    TiXmlDocument doc;
    bool noFile = false;
    const TiXmlElement* root = LoadEffectRoot(path, "ps", &doc, &noFile);
    if (!root) return false;
    if (!ReadEffectFloats(root, this, kPlainFloats)) return false;
    for (auto [name, field] : {std::pair{"nEmission", &Plain::nEmission}, std::pair{"bRelative", &Plain::bRelative},
                               std::pair{"bAlwaysMoveParticles", &Plain::bAlwaysMoveParticles}})
        if (root->QueryIntAttribute(name, &(this->*field)) != TIXML_SUCCESS) return false;
    return true;
}

// ---------------------------------------------------------------- emitter

CParticleSystem::CParticleSystem() { pool_.Reset(kMaxParticles); }

CParticleSystem::~CParticleSystem() { Stop(true); }

bool CParticleSystem::Init(const CParticleSystemInfo* info) {
    initialised_ = false;
    info_ = info;
    prevX_ = prevY_ = x_ = y_ = 0;
    offsetX_ = offsetY_ = 0;
    remainder_ = 0;
    liveCount_ = 0;
    pool_.Reset(kMaxParticles);
    age_ = kStoppedAge;
    initialised_ = true;
    return true;
}

void CParticleSystem::Fire() { age_ = (info_ && info_->Lifetime == kEndlessAge) ? kEndlessAge : 0.0f; }

void CParticleSystem::FireAt(float x, float y) {
    prevX_ = x_ = x;
    prevY_ = y_ = y;
    Fire();
}

void CParticleSystem::MoveTo(float x, float y, bool moveParticles) {
    if (moveParticles) {
        const float dx = x - x_, dy = y - y_;
        for (uint16_t i = pool_.First(); i != pool_.End(); i = pool_.Next(i)) {
            pool_[i].x += dx;
            pool_[i].y += dy;
        }
        prevX_ += dx;
        prevY_ += dy;
    } else if (age_ != kStoppedAge) {
        prevX_ = x_;
        prevY_ = y_;
    } else {
        prevX_ = x;
        prevY_ = y;
    }
    x_ = x;
    y_ = y;
}

void CParticleSystem::Stop(bool kill) {
    age_ = kStoppedAge;
    if (kill) {
        liveCount_ = 0;
        pool_.Reset(kMaxParticles);
    }
}

bool CParticleSystem::IsStopped() const { return age_ == kStoppedAge && liveCount_ == 0; }

bool CParticleSystem::GetPresetPosition(float& x, float& y) const {
    if (!info_ || !(info_->PositionX > -1000.0f) || !(info_->PositionY > -1000.0f)) return false;
    x = info_->PositionX;
    y = info_->PositionY;
    return true;
}

void CParticleSystem::Update(float dt) {
    if (!info_) return;
    const CParticleSystemInfo& in = *info_;
    const float divider = in.dtDivider != 0 ? in.dtDivider : 1.0f;
    dt = dt / divider;
    const double m = alphaMultiplier_;
    // Read once: a particle's floats could alias them, so the loop would read them
    // again after every store.
    const float cx = x_, cy = y_;
    const float fadeIn = in.FadeIn, fadeOut = in.FadeOut;
    const float startA = in.ColorStartA, endA = in.ColorEndA;
    const bool fades = fadeIn > 0 || fadeOut > 0;

    int died = 0;
    pool_.Sweep([=, &died](CParticle& p) {
        p.age += dt;
        if (p.age >= p.life) {
            ++died;
            return false;
        }
        const float dx = p.x - cx, dy = p.y - cy;
        const float d2 = dx * dx + dy * dy;
        // Without radial and tangential acceleration the term is a zero (the direction
        // is finite at any finite distance), which leaves a speed that is not zero as
        // it is: most effects have none, and skip the direction.
        if (!(BothZero(p.radialAccel, p.tangentialAccel) && p.vx != 0 && p.vy != 0 && d2 <= kMaxFloat)) {
            const float k = InvSqrt(d2);
            const float nx = dx * k, ny = dy * k;
            p.vx += (p.radialAccel * nx - p.tangentialAccel * ny) * dt;
            p.vy += (p.radialAccel * ny + p.tangentialAccel * nx) * dt;
        }
        p.vy += p.gravity * dt;
        AdvanceRow<offsetof(CParticle, x)>(p, dt);  // x, y, spin, size
        AdvanceRow<offsetof(CParticle, r)>(p, dt);  // r, g, b, a

        if (fades) {
            if (fadeIn > 0 && p.age < fadeIn) {
                p.a = float(startA * m * (p.age / fadeIn));
            } else if (fadeOut > 0 && p.age > p.life - fadeOut) {
                p.a = std::min(p.a, float(endA * m * ((p.life - p.age) / fadeOut)));
            } else {
                // A life no longer than its two fades has no middle part: it sits at the end.
                const float middle = p.life - fadeIn - fadeOut;
                const float u = middle > 0 ? (p.age - fadeIn) / middle : 1.0f;
                p.a = float(((1 - u) * double(startA) + u * double(endA)) * m);
            }
        }
        return true;
    });
    liveCount_ -= died;

    if (age_ != kStoppedAge) Emit(dt);
    prevX_ = x_;
    prevY_ = y_;
    if (age_ >= 0) {
        age_ += dt;
        if (age_ >= in.Lifetime) age_ = kStoppedAge;
    }
}

void CParticleSystem::Emit(float dt) {
    const float time = age_ >= 0 ? std::min(info_->Lifetime - age_, dt) : dt;
    const float f = float(double(info_->nEmission) * time + remainder_);
    const int n = int(f);
    remainder_ = f - float(n);
    for (int k = 0; k < n; ++k) {
        if (liveCount_ >= kMaxParticles) break;
        CParticle* p = pool_.Alloc();
        if (!p) break;
        SpawnParticle(p);
        ++liveCount_;
    }
}

void CParticleSystem::SpawnParticle(CParticle* p) {
    const CParticleSystemInfo& in = *info_;
    const double m = alphaMultiplier_;
    // The particle's draws, in their order (the base angle's only with a random angle).
    RandomRange ranges[kSpawnDraws];
    int n = 0;
    auto range = [&ranges, &n](float min, float max) { ranges[n++] = {min, max}; };
    range(in.ParticleLifeMin, in.ParticleLifeMax);
    range(0, 1);
    range(-in.OriginXAmplitude, in.OriginXAmplitude);
    range(-in.OriginYAmplitude, in.OriginYAmplitude);
    range(0, in.Spread);
    range(in.InitialDistMin, in.InitialDistMax);
    range(in.SpeedMin, in.SpeedMax);
    range(in.GravityMin, in.GravityMax);
    range(in.RadialAccelMin, in.RadialAccelMax);
    range(in.TangentialAccelMin, in.TangentialAccelMax);
    range(in.SizeStart, in.SizeStart + (in.SizeEnd - in.SizeStart) * in.SizeVar);
    range(in.SpinStart, in.SpinStart + (in.SpinEnd - in.SpinStart) * in.SpinVar);
    if (in.bRandomAngle) range(-kPi, kPi);
    range(in.ColorStartR, in.ColorStartR + (in.ColorEndR - in.ColorStartR) * in.ColorVar);
    range(in.ColorStartG, in.ColorStartG + (in.ColorEndG - in.ColorStartG) * in.ColorVar);
    range(in.ColorStartB, in.ColorStartB + (in.ColorEndB - in.ColorStartB) * in.ColorVar);
    range(in.ColorStartA, in.ColorStartA + (in.ColorEndA - in.ColorStartA) * in.AlphaVar);
    float drawn[kSpawnDraws];
    DrawAll(ranges, drawn, n);
    const float* next = drawn;

    p->age = 0;
    p->life = *next++;
    const float t = *next++;
    p->x = prevX_ + (x_ - prevX_) * t;
    p->y = prevY_ + (y_ - prevY_) * t;
    p->x += *next++;
    p->y += *next++;
    float angle = *next++ + (in.Direction - kHalfPi) - in.Spread * 0.5f;
    if (in.bRelative) {
        vector2f back{prevX_ - x_, prevY_ - y_};
        angle += VectorAngle(&back) + kHalfPi;
    }
    p->vx = std::cos(angle);
    p->vy = std::sin(angle);
    const float d = *next++;
    p->x += p->vx * d;
    p->y += p->vy * d;
    const float s = *next++;
    p->vx *= s;
    p->vy *= s;
    p->gravity = *next++;
    p->radialAccel = *next++;
    p->tangentialAccel = *next++;
    p->size = *next++;
    p->sizeDelta = (in.SizeEnd - p->size) / p->life;
    p->spin = *next++;
    p->baseAngle = in.bRandomAngle ? *next++ : 0.0f;
    p->spinDelta = (in.SpinEnd - p->spin) / p->life;
    p->r = *next++;
    p->g = *next++;
    p->b = *next++;
    p->a = float(*next++ * m);
    if (in.FadeOut > 0 || in.FadeIn > 0) p->a = 0;
    p->dr = (in.ColorEndR - p->r) / p->life;
    p->dg = (in.ColorEndG - p->g) / p->life;
    p->db = (in.ColorEndB - p->b) / p->life;
    p->da = float((in.ColorEndA * m - p->a) / p->life);
}

void CParticleSystem::Render(double alpha) {
    if (alpha == 0 || !info_ || !info_->texture || !g_engine) return;
    const DrawSetup setup = MakeDrawSetup();
    for (uint16_t i = pool_.First(); i != pool_.End();) {
        const uint16_t next = pool_.Next(i);
        // Taken records are scattered over the pool once particles come and go.
        if (next != pool_.End()) __builtin_prefetch(&pool_[next]);
        DrawParticle(pool_[i], alpha, setup);
        i = next;
    }
}

CParticleSystem::DrawSetup CParticleSystem::MakeDrawSetup() const {
    const CParticleSystemInfo& in = *info_;
    DrawSetup d;
    d.left = -in.ParticleHotX;
    d.top = -in.ParticleHotY;
    d.right = in.ParticleWidth - in.ParticleHotX;
    d.bottom = in.ParticleHeight - in.ParticleHotY;
    in.texture->GetTexCoords(&d.u0, &d.v0, &d.u1, &d.v1);
    d.texture = in.texture->Texture();
    d.blend = uint32_t(in.BlendMode) & 3u;
    d.white = in.ColorStartR < 0;
    return d;
}

void CParticleSystem::DrawParticle(const CParticle& p, double alpha, const DrawSetup& d) const {
    const float px = p.x + offsetX_, py = p.y + offsetY_;
    const float theta = p.baseAngle + p.spin;
    const double scale = p.size;

    const uint32_t color = d.white ? PackEffectColor(p.a * alpha, 1, 1, 1) : PackEffectColor(p.a * alpha, p.r, p.g, p.b);
    const float left = float(d.left * scale), top = float(d.top * scale);
    const float right = float(d.right * scale), bottom = float(d.bottom * scale);
    const float cx[4] = {left, right, right, left};
    const float cy[4] = {top, top, bottom, bottom};
    const float tu[4] = {d.u0, d.u1, d.u1, d.u0};
    const float tv[4] = {d.v0, d.v0, d.v1, d.v1};

    GfxQuad q;
    if (theta == 0) {
        for (int k = 0; k < 4; ++k) q.v[k] = GfxVertex{px + cx[k], py + cy[k], 0, color, tu[k], tv[k]};
    } else {
        const float c = std::cos(theta), s = std::sin(theta);
        for (int k = 0; k < 4; ++k)
            q.v[k] = GfxVertex{px + (c * cx[k] - s * cy[k]), py + (s * cx[k] + c * cy[k]), 0, color, tu[k], tv[k]};
    }
    q.tex = d.texture;
    q.blend = d.blend;
    g_engine->Gfx_RenderQuad(&q);
}
