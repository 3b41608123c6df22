/*
 * Emits, ages and draws textured rays around a movable centre. Load fills a description, Init
 * binds it and empties the pool, and Fire or FireAt starts emission; Update then ages the live
 * beams before adding new ones, and Render draws what the pool holds. age_ is both the emission
 * clock and the state, with kStoppedAge marking no emission. liveCount_ must change together with
 * the pool, because IsStopped and the birth limit rely on it.
 */
#include "framework/effects/beam_system.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/effect_xml.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"

namespace {

using Info = CBeamSystemInfo;

// Tx and Ty may be left out and become 0; any other absent value fails the load. The integer
// values are read separately in Load.
const EffectFloatAttribute<Info> kInfoFloats[] = {
    {"Tx", &Info::Tx, true, 0},
    {"Ty", &Info::Ty, true, 0},
    {"Lifetime", &Info::Lifetime, false, 0},
    {"ParticleLifeMin", &Info::ParticleLifeMin, false, 0},
    {"ParticleLifeMax", &Info::ParticleLifeMax, false, 0},
    {"Direction", &Info::Direction, false, 0},
    {"Spread", &Info::Spread, false, 0},
    {"BeamWidthMin", &Info::BeamWidthMin, false, 0},
    {"BeamWidthMax", &Info::BeamWidthMax, false, 0},
    {"BeamLengthMin", &Info::BeamLengthMin, false, 0},
    {"BeamLengthMax", &Info::BeamLengthMax, false, 0},
    {"SpawnRadiusMin", &Info::SpawnRadiusMin, false, 0},
    {"SpawnRadiusMax", &Info::SpawnRadiusMax, false, 0},
    {"BeamEndWidenMin", &Info::BeamEndWidenMin, false, 0},
    {"BeamEndWidenMax", &Info::BeamEndWidenMax, false, 0},
    {"BeamLScaleMin", &Info::BeamLScaleMin, false, 0},
    {"BeamLScaleMax", &Info::BeamLScaleMax, false, 0},
    {"BeamWScaleMin", &Info::BeamWScaleMin, false, 0},
    {"BeamWScaleMax", &Info::BeamWScaleMax, false, 0},
    {"AppearingInterval", &Info::AppearingInterval, false, 0},
    {"StartRotVelMin", &Info::StartRotVelMin, false, 0},
    {"StartRotVelMax", &Info::StartRotVelMax, false, 0},
    {"RotAccelMin", &Info::RotAccelMin, false, 0},
    {"RotAccelMax", &Info::RotAccelMax, false, 0},
    {"ColorVar", &Info::ColorVar, false, 0},
    {"AlphaVar", &Info::AlphaVar, false, 0},
    {"ColorStartR", &Info::ColorStartR, false, 0},
    {"ColorStartG", &Info::ColorStartG, false, 0},
    {"ColorStartB", &Info::ColorStartB, false, 0},
    {"ColorStartA", &Info::ColorStartA, false, 0},
    {"ColorEndR", &Info::ColorEndR, false, 0},
    {"ColorEndG", &Info::ColorEndG, false, 0},
    {"ColorEndB", &Info::ColorEndB, false, 0},
    {"ColorEndA", &Info::ColorEndA, false, 0},
};

// Without an engine the lower bound stands in for the draw.
float Rand(float min, float max) { return g_engine ? g_engine->Random_Float(min, max) : min; }

}  // namespace

bool CBeamSystemInfo::Load(const char* path) {
    TiXmlDocument doc;
    bool noFile = false;
    const TiXmlElement* root = LoadEffectRoot(path, "ps", &doc, &noFile);
    if (!root) return false;
    // Values go straight into this object, so a failed load can leave it partly filled.
    if (!ReadEffectFloats(root, this, kInfoFloats)) return false;
    if (root->QueryIntAttribute("BlendMode", &BlendMode) != TIXML_SUCCESS) return false;
    if (root->QueryIntAttribute("nEmission", &nEmission) != TIXML_SUCCESS) return false;
    const char* tex = root->Attribute("Tex");
    if (!tex) return false;
    textureName = tex;
    texture = g_resourceManager ? g_resourceManager->GetTexture(tex, false) : nullptr;
    return texture != nullptr;
}

CBeamSystem::CBeamSystem() { pool_.Reset(kMaxBeams); }

CBeamSystem::~CBeamSystem() { Stop(true); }

// Discards live beams and the birth remainder. With a null description, Fire, Update and Render do
// nothing.
bool CBeamSystem::Init(const CBeamSystemInfo* info) {
    info_ = info;
    x = info ? info->Tx : 0;
    y = info ? info->Ty : 0;
    remainder_ = 0;
    liveCount_ = 0;
    pool_.Reset(kMaxBeams);
    age_ = kStoppedAge;
    initialised_ = true;
    return true;
}

void CBeamSystem::Fire() {
    if (!info_) return;
    x = info_->Tx;
    y = info_->Ty;
    // Beams from an earlier firing live on, and remainder_ is kept, so a fraction of a birth
    // carries over.
    age_ = info_->Lifetime == kEndlessAge ? kEndlessAge : 0.0f;
}

void CBeamSystem::FireAt(float px, float py) {
    Fire();
    // Set after Fire, which moves the centre to (Tx, Ty).
    x = px;
    y = py;
}

// Without kill, live beams play out and IsStopped turns true once the last has expired.
void CBeamSystem::Stop(bool kill) {
    age_ = kStoppedAge;
    if (kill) {
        liveCount_ = 0;
        pool_.Reset(kMaxBeams);
    }
}

bool CBeamSystem::IsStopped() const { return age_ == kStoppedAge && liveCount_ == 0; }

void CBeamSystem::Update(float dt) {
    if (!info_) return;
    const CBeamSystemInfo& in = *info_;
    for (uint16_t i = pool_.First(); i != pool_.End();) {
        // Read before the beam may be freed, since Free can relink the record.
        const uint16_t next = pool_.Next(i);
        CBeam& b = pool_[i];
        b.age += dt;
        // Expired beams leave before the divisions below, so with dt of 0 or more a life of 0 is
        // not divided by.
        if (b.age >= b.life) {
            pool_.Free(i);
            --liveCount_;
            i = next;
            continue;
        }
        // The colour restarts from the description's start colour each frame (only
        // the birth frame shows the drawn start colour).
        const double f = double(b.age) / b.life;
        b.r = float(in.ColorStartR + b.dr * f);
        b.g = float(in.ColorStartG + b.dg * f);
        b.b = float(in.ColorStartB + b.db * f);
        if (b.age <= b.appearTime) {
            // A zero appear time reaches here only at age 0: the beam is at full alpha.
            b.a = b.appearTime > 0 ? b.age / b.appearTime * b.startAlpha : b.startAlpha;
        } else {
            // Runs from startAlpha to ColorEndA over the rest of the life: with life 2 and
            // appearTime 0.5, age 1.25 is halfway. Here appearTime < age < life, so the divisor is
            // positive.
            b.a = b.startAlpha + b.da * ((b.age - b.appearTime) / (b.life - b.appearTime));
        }
        b.width += b.widthGrowth * dt;
        b.endWidth += b.endWidthGrowth * dt;
        b.length += b.lengthGrowth * dt;
        b.rotSpeed += b.rotAccel * dt;
        b.angle += b.rotSpeed * dt;
        i = next;
    }

    if (age_ != kStoppedAge) {
        // The last frame emits only for the time left: Lifetime 1, age 0.95 and dt 0.1 count as
        // 0.05. A negative age other than kStoppedAge uses the whole dt.
        const float time = age_ >= 0 ? std::min(in.Lifetime - age_, dt) : dt;
        const float f = float(double(in.nEmission) * time + remainder_);
        const int n = int(f);
        // Carries the fraction so low rates stay correct: 50 per unit time at dt 0.03 is 1.5,
        // giving one birth now and two next frame.
        remainder_ = f - float(n);
        for (int k = 0; k < n; ++k) {
            // Births dropped here are not made up later, as remainder_ keeps only the fraction.
            if (liveCount_ >= kMaxBeams) break;
            CBeam* b = pool_.Alloc();
            if (!b) break;
            // Ageing ran earlier in this call, so a new beam is first drawn at age 0.
            SpawnBeam(b);
            ++liveCount_;
        }
    }
    // The clock moves after the births, so the frame that reaches Lifetime still emits its share.
    if (age_ >= 0) {
        age_ += dt;
        if (age_ >= in.Lifetime) age_ = kStoppedAge;
    }
}

// The order of the Rand calls is part of the result: moving one changes the beams drawn from the
// same random sequence.
void CBeamSystem::SpawnBeam(CBeam* b) {
    const CBeamSystemInfo& in = *info_;
    b->age = 0;
    b->life = Rand(in.ParticleLifeMin, in.ParticleLifeMax);
    // AppearingInterval is a fraction of the life: 0.25 with life 2 gives 0.5.
    b->appearTime = in.AppearingInterval * b->life;
    b->remaining = b->life - b->appearTime;
    b->spawnRadius = Rand(in.SpawnRadiusMin, in.SpawnRadiusMax);
    b->width = Rand(in.BeamWidthMin, in.BeamWidthMax);
    // A multiple of the start width: 3 with width 10 gives an outer end 30 wide.
    b->endWidth = Rand(in.BeamEndWidenMin, in.BeamEndWidenMax) * b->width;
    b->length = Rand(in.BeamLengthMin, in.BeamLengthMax);
    // The scale is the size reached at the end of life: 1.5 on length 100 over life 2 grows 25 per
    // unit time, up to 150.
    b->lengthGrowth = (Rand(in.BeamLScaleMin, in.BeamLScaleMax) - 1) * b->length / b->life;
    // One draw serves both widths, so the beam keeps its taper while it grows.
    const float w = Rand(in.BeamWScaleMin, in.BeamWScaleMax);
    b->widthGrowth = float(double(b->width) * (w - 1) / b->life);
    b->endWidthGrowth = float(double(b->endWidth) * (w - 1) / b->life);
    // Centres the spread on Direction: 1.0 with Spread 0.5 gives 0.75 to 1.25.
    b->angle = Rand(0, in.Spread) + (in.Direction - in.Spread * 0.5f);
    b->rotSpeed = Rand(in.StartRotVelMin, in.StartRotVelMax);
    b->rotAccel = Rand(in.RotAccelMin, in.RotAccelMax);
    // ColorVar sets how far towards the end colour the draw may reach: 0 leaves the start colour,
    // 1 opens the whole range.
    b->r = Rand(in.ColorStartR, in.ColorStartR + (in.ColorEndR - in.ColorStartR) * in.ColorVar);
    b->g = Rand(in.ColorStartG, in.ColorStartG + (in.ColorEndG - in.ColorStartG) * in.ColorVar);
    b->b = Rand(in.ColorStartB, in.ColorStartB + (in.ColorEndB - in.ColorStartB) * in.ColorVar);
    b->a = Rand(in.ColorStartA, in.ColorStartA + (in.ColorEndA - in.ColorStartA) * in.AlphaVar);
    b->dr = in.ColorEndR - b->r;
    b->dg = in.ColorEndG - b->g;
    b->db = in.ColorEndB - b->b;
    b->da = in.ColorEndA - b->a;
    // Saved before a is cleared, because Update works out the fade from it.
    b->startAlpha = b->a;
    if (b->appearTime > 0) b->a = 0;
}

void CBeamSystem::Render(double alpha) {
    if (alpha == 0 || !info_ || !info_->texture) return;
    for (uint16_t i = pool_.First(); i != pool_.End(); i = pool_.Next(i)) DrawBeam(pool_[i], alpha);
}

void CBeamSystem::DrawBeam(const CBeam& b, double alpha) const {
    const CTextureRegion* region = info_->texture;
    if (!region || !g_engine) return;
    const float c = std::cos(b.angle), s = std::sin(b.angle);
    const float dx = c, dy = -s;  // counter-clockwise on the y-down screen
    const float nx = -s, ny = -c;
    const float sx = x + b.spawnRadius * dx, sy = y + b.spawnRadius * dy;
    const float ex = x + (b.spawnRadius + b.length) * dx, ey = y + (b.spawnRadius + b.length) * dy;
    // Half widths at the two ends form a trapezoid. At angle 0 with spawnRadius 10, length 100 and
    // widths 8 and 16, the corners relative to the centre are (10,-4), (110,-8), (110,8) and
    // (10,4).
    const double h0 = b.width * 0.5, h1 = b.endWidth * 0.5;
    float u0, v0, u1, v1;
    region->GetTexCoords(&u0, &v0, &u1, &v1);
    const uint32_t color = PackEffectColor(float(b.a * alpha), b.r, b.g, b.b);

    GfxQuad q{};
    const float px[4] = {float(sx + h0 * nx), float(ex + h1 * nx), float(ex - h1 * nx), float(sx - h0 * nx)};
    const float py[4] = {float(sy + h0 * ny), float(ey + h1 * ny), float(ey - h1 * ny), float(sy - h0 * ny)};
    // u runs along the beam from the inner to the outer end, v across it.
    const float tu[4] = {u0, u1, u1, u0};
    const float tv[4] = {v0, v0, v1, v1};
    for (int k = 0; k < 4; ++k) q.v[k] = GfxVertex{px[k], py[k], 0, color, tu[k], tv[k]};
    q.tex = region->Texture();
    // Only the low two bits of BlendMode reach the quad.
    q.blend = uint32_t(info_->BlendMode) & 3u;
    g_engine->Gfx_RenderQuad(&q);
}
