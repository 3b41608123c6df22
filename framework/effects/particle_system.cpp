/*
 * Reads particle effect descriptions from XML and runs the emitters that play them. An emitter
 * keeps its particles as columns of floats, one column per field, in a single store shared by all
 * the steps. A call to Update ages and moves the existing particles four at a time, marks the dead
 * in the kGone column, then emits new ones through SpawnParticle, MakeRoom and Put. Dead places
 * stay in the columns, skipped by Render and PlaceOf, until Compact closes the gaps. Init must
 * supply a description before anything moves or draws, and Fire starts the emission.
 */
#include "framework/effects/particle_system.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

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
// Upper bound of the finite floats: x <= kMaxFloat is false for positive infinity and for NaN.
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

// Pairs an XML attribute with the member it fills, so that one loop can read them all.
struct IntAttribute {
    const char* name;
    int Info::*field;
};
// Optional attributes: Load zeroes each field before reading, so a missing one ends as 0.
const IntAttribute kInfoInts[] = {
    {"BlendMode", &Info::BlendMode},         {"ParticleHotX", &Info::ParticleHotX},
    {"ParticleHotY", &Info::ParticleHotY},   {"ParticleWidth", &Info::ParticleWidth},
    {"ParticleHeight", &Info::ParticleHeight}, {"nEmission", &Info::nEmission},
    {"bRelative", &Info::bRelative},         {"bRandomAngle", &Info::bRandomAngle},
};

using Plain = CPlainParticleSystemInfo;
// This description has a scale and an alpha multiplier where the other has sizes and colours, and
// it names no texture.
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

// Four floats in one register: each lane is rounded as the same float operation alone.
typedef float Floats4 __attribute__((vector_size(16)));
// Comparing two Floats4 gives lanes of 0 or -1 (all bits set), so masks combine with & and can be
// summed to count lanes.
typedef int32_t Ints4 __attribute__((vector_size(16)));
// Unsigned lanes, so that the subtraction in InvSqrt4 wraps instead of overflowing.
typedef uint32_t Bits4 __attribute__((vector_size(16)));

// Copying through memcpy lets p have any float alignment. All four floats must lie inside the
// store, which is why MakeRoom keeps three spare places.
Floats4 Load4(const float* p) {
    Floats4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Writes all four lanes, including those past the last particle in the final group.
void Store4(float* p, Floats4 v) { std::memcpy(p, &v, sizeof v); }
// Four values at k, each plus its rate times dt.
void Advance4(float* value, const float* rate, int k, float dt) { Store4(value + k, Load4(value + k) + Load4(rate + k) * dt); }

// Whether any lane, or every lane, of a comparison's result is set.
bool AnyLane(Ints4 m) {
#ifdef __SSE__
    // The instruction gathers the sign bit of each lane, which is enough because a mask lane is 0
    // or -1.
    return __builtin_ia32_movmskps(std::bit_cast<Floats4>(m)) != 0;
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}
// Expects a comparison mask: lanes holding other values could give different answers on the two
// paths.
bool AllLanes(Ints4 m) {
#ifdef __SSE__
    // 15 is the four sign bits together, one for each lane.
    return __builtin_ia32_movmskps(std::bit_cast<Floats4>(m)) == 15;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// InvSqrt of each lane.
Floats4 InvSqrt4(Floats4 x) {
    // The shift below works on the float's bit pattern, so the bits are reinterpreted and not
    // converted.
    const Ints4 bits = std::bit_cast<Ints4>(x);
    // Halving and negating the exponent through integer arithmetic gives a first guess of
    // 1/sqrt(x).
    const Bits4 guess = 0x5f3759dfu - std::bit_cast<Bits4>(bits >> 1);
    const Floats4 y = std::bit_cast<Floats4>(guess);
    // One Newton step refines the guess; for x = 4 the result is about 0.5. At x = 0 the result is
    // large but finite, so a particle exactly on the emitter gets the direction 0 * finite = 0 and
    // not NaN.
    return (1.5f - x * 0.4999f * y * y) * y;
}

// The most draws a particle's birth makes.
constexpr int kSpawnDraws = 17;

// Draws from each range in turn; without an engine every draw is its range's minimum.
void DrawAll(const RandomRange* ranges, float* out, int n) {
    if (g_engine) {
        // The whole batch goes to the engine in one call, in the order of the ranges.
        g_engine->Random_Floats(ranges, out, n);
        return;
    }
    for (int k = 0; k < n; ++k) out[k] = ranges[k].min;
}

// A channel of 0..1 as a byte; out-of-range values are clamped so that one channel
// can never bleed into its neighbour.
uint32_t ChannelByte(double c) {
    // Written as a negated test so that NaN also becomes 0.
    if (!(c > 0)) return 0;
    if (c >= 1) return 255;
    // Truncates: 0.5 gives 127.5 and so 127.
    return uint32_t(c * 255);
}

}  // namespace

// Alpha goes in the top byte, then red, green and blue: a = 1, r = 0.5, g = 0, b = 1 gives
// 0xFF7F00FF.
uint32_t PackEffectColor(double a, double r, double g, double b) {
    return (ChannelByte(a) << 24) | (ChannelByte(r) << 16) | (ChannelByte(g) << 8) | ChannelByte(b);
}

// ---------------------------------------------------------------- descriptions

bool CParticleSystemInfo::Load(const char* path) {
    // The document owns the elements, so it has to outlive every use of root.
    TiXmlDocument doc;
    bool noFile = false;
    const TiXmlElement* root = LoadEffectRoot(path, "ps", &doc, &noFile);
    if (noFile) ReportLoadProblem(kNoParticleCaption, path ? path : "");
    if (!root) return false;
    if (!ReadEffectFloats(root, this, kInfoFloats)) return false;
    // A zero divider would make every time step infinite.
    if (dtDivider == 0) dtDivider = 1.0f;
    for (const auto& a : kInfoInts) {
        // QueryIntAttribute leaves the field alone when the attribute is missing or is not a
        // number, so the default is set first.
        this->*a.field = 0;
        root->QueryIntAttribute(a.name, &(this->*a.field));
    }
    // A particle's frame is held to what a texture can be, so that its corners about
    // the hot spot are always numbers.
    for (int* extent : {&ParticleHotX, &ParticleHotY, &ParticleWidth, &ParticleHeight})
        *extent = std::clamp(*extent, -kMaxParticleExtent, kMaxParticleExtent);
    const char* tex = root->Attribute("Tex");
    if (!tex) return false;
    // Stored before the lookup, so the name is kept even when the texture is not found.
    textureName = tex;
    texture = g_resourceManager ? g_resourceManager->GetTexture(tex, false) : nullptr;
    if (!texture) {
        ReportLoadProblem(kNoParticleTextureCaption, tex);
        return false;
    }
    return true;
}

// Stricter about integers than the other Load: each of the three must be present, or the load
// fails. Fields read before a failure keep their new values.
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

CParticleSystem::CParticleSystem() = default;

CParticleSystem::~CParticleSystem() { Stop(true); }

// Keeps the pointer and not a copy, so the description must outlive its use here. The emitter ends
// up stopped and empty, but the store and its capacity stay for reuse.
bool CParticleSystem::Init(const CParticleSystemInfo* info) {
    initialised_ = false;
    info_ = info;
    prevX_ = prevY_ = x_ = y_ = 0;
    offsetX_ = offsetY_ = 0;
    remainder_ = 0;
    liveCount_ = places_ = gone_ = 0;
    age_ = kStoppedAge;
    initialised_ = true;
    return true;
}

// Restarts only the clock: living particles and the fraction owed in remainder_ carry on. An
// endless description gets the endless mark, which Update compares with no lifetime.
void CParticleSystem::Fire() { age_ = (info_ && info_->Lifetime == kEndlessAge) ? kEndlessAge : 0.0f; }

// Sets the previous position too, so the first births are not strewn along a line from wherever
// the emitter was before.
void CParticleSystem::FireAt(float x, float y) {
    prevX_ = x_ = x;
    prevY_ = y_ = y;
    Fire();
}

// Births are spread between the previous and the current position, so each case below decides what
// trail the next Update leaves.
void CParticleSystem::MoveTo(float x, float y, bool moveParticles) {
    if (moveParticles) {
        const float dx = x - x_, dy = y - y_;
        float* px = Values(kX);
        float* py = Values(kY);
        for (int k = 0; k < places_; ++k) {
            px[k] += dx;
            py[k] += dy;
        }
        // The previous position shifts with everything else, so the move itself adds no length to
        // the trail.
        prevX_ += dx;
        prevY_ += dy;
    } else if (age_ != kStoppedAge) {
        // While emitting, the old position becomes the start of the trail: after a move from 0 to
        // 10, a birth drawn at 0.3 of the way starts at 3.
        prevX_ = x_;
        prevY_ = y_;
    } else {
        // A stopped emitter leaves no trail, so both ends meet at the new position.
        prevX_ = x;
        prevY_ = y;
    }
    x_ = x;
    y_ = y;
}

// Without kill only the emission ends, and later Updates let the living particles finish. With
// kill the places are forgotten at once, while the store is kept.
void CParticleSystem::Stop(bool kill) {
    age_ = kStoppedAge;
    if (kill) liveCount_ = places_ = gone_ = 0;
}

// After Stop(false) this turns true only once the last particle has died.
bool CParticleSystem::IsStopped() const { return age_ == kStoppedAge && liveCount_ == 0; }

bool CParticleSystem::GetPresetPosition(float& x, float& y) const {
    // The negated comparisons make NaN count as no preset. Both coordinates must be set, and x and
    // y are left untouched otherwise.
    if (!info_ || !(info_->PositionX > -1000.0f) || !(info_->PositionY > -1000.0f)) return false;
    x = info_->PositionX;
    y = info_->PositionY;
    return true;
}

// Turns an index among the living into a place in the columns by stepping over the gone. With gone
// = 0, 1, 0, index 1 gives place 2. The index must be below the number living, since the last
// place is returned without a test.
int CParticleSystem::PlaceOf(int index) const {
    const float* gone = Values(kGone);
    int place = 0;
    for (; place < places_ - 1; ++place)
        if (gone[place] == 0 && index-- == 0) break;
    return place;
}

// Gathers one particle's values from the columns into a copy; changing the copy does not change
// the emitter.
CParticle CParticleSystem::Particle(int index) const {
    const int k = PlaceOf(index);
    CParticle p;
    p.x = Values(kX)[k];
    p.y = Values(kY)[k];
    p.spin = Values(kSpin)[k];
    p.size = Values(kSize)[k];
    p.vx = Values(kVX)[k];
    p.vy = Values(kVY)[k];
    p.spinDelta = Values(kSpinDelta)[k];
    p.sizeDelta = Values(kSizeDelta)[k];
    p.r = Values(kR)[k];
    p.g = Values(kG)[k];
    p.b = Values(kB)[k];
    p.a = Values(kA)[k];
    p.dr = Values(kDR)[k];
    p.dg = Values(kDG)[k];
    p.db = Values(kDB)[k];
    p.da = Values(kDA)[k];
    p.gravity = Values(kGravity)[k];
    p.radialAccel = Values(kRadialAccel)[k];
    p.tangentialAccel = Values(kTangentialAccel)[k];
    p.age = Values(kAge)[k];
    p.life = Values(kLife)[k];
    p.baseAngle = Values(kBaseAngle)[k];
    return p;
}

// Writes one value into each column, so place k must already be within the capacity; Emit calls
// MakeRoom first.
void CParticleSystem::Put(int k, const CParticle& p) {
    Values(kX)[k] = p.x;
    Values(kY)[k] = p.y;
    Values(kSpin)[k] = p.spin;
    Values(kSize)[k] = p.size;
    Values(kVX)[k] = p.vx;
    Values(kVY)[k] = p.vy;
    Values(kSpinDelta)[k] = p.spinDelta;
    Values(kSizeDelta)[k] = p.sizeDelta;
    Values(kR)[k] = p.r;
    Values(kG)[k] = p.g;
    Values(kB)[k] = p.b;
    Values(kA)[k] = p.a;
    Values(kDR)[k] = p.dr;
    Values(kDG)[k] = p.dg;
    Values(kDB)[k] = p.db;
    Values(kDA)[k] = p.da;
    Values(kGravity)[k] = p.gravity;
    Values(kRadialAccel)[k] = p.radialAccel;
    Values(kTangentialAccel)[k] = p.tangentialAccel;
    Values(kAge)[k] = p.age;
    Values(kLife)[k] = p.life;
    Values(kBaseAngle)[k] = p.baseAngle;
    // A reused place may still carry the mark of a dead particle, and a fresh one holds no set
    // value.
    Values(kGone)[k] = 0;
}

// Closes the gaps in the columns while keeping the particles in order, which is also the order
// they are drawn in. The store is not reallocated, but a particle's place may change.
void CParticleSystem::Compact() {
    const float* gone = Values(kGone);
    // The place each kept particle comes from. Only the living are listed, and Emit holds those to
    // kMaxParticles.
    uint16_t from[kMaxParticles];
    int kept = 0;
    for (int k = 0; k < places_; ++k)
        if (gone[k] == 0) from[kept++] = uint16_t(k);
    // Particles before the first gap already sit in their places and need no copying.
    int first = 0;
    while (first < kept && from[first] == first) ++first;
    for (int f = 0; f < kFieldCount; ++f) {
        float* field = Values(Field(f));
        // Copying forward in place works because from[t] is never below t. With gone = 0, 1, 0, 0
        // the list is 0, 2, 3, so place 1 takes 2 and then place 2 takes 3.
        for (int t = first; t < kept; ++t) field[t] = field[from[t]];
    }
    places_ = kept;
    gone_ = 0;
}

// The place after the others, and three more, fit in the store: the places of the
// particles gone are given up first, and the store grows to twice what it needs (up
// to twice the most particles, so that a full emitter gives up places only now and
// then) once that is not enough.
void CParticleSystem::MakeRoom() {
    constexpr int kMostPlaces = 2 * kMaxParticles + 3;
    // One place for the newcomer and three spare for the last group of four: a capacity of 16
    // holds 13 particles.
    if (places_ + 1 + 3 <= capacity_) return;
    if (gone_ > 0) Compact();
    // Counted again, since Compact may have lowered places_.
    const int needed = places_ + 1 + 3;
    if (needed <= capacity_) return;
    // The first particle gets 16 places; when 13 are in use and one more comes, 17 are needed and
    // 34 are made.
    const int capacity = std::min(std::max(16, 2 * needed), kMostPlaces);
    // The floats start uninitialised; Put fills a place before it counts as a particle.
    auto store = std::make_unique_for_overwrite<float[]>(size_t(kFieldCount) * size_t(capacity));
    // A column starts at its number times the capacity, so a new capacity moves each column and
    // they are copied one by one.
    for (int f = 0; f < kFieldCount && places_ > 0; ++f)
        std::memcpy(store.get() + size_t(f) * size_t(capacity), Values(Field(f)), size_t(places_) * sizeof(float));
    // Frees the old store, so column pointers taken before this call no longer hold.
    store_ = std::move(store);
    capacity_ = capacity;
}

// Existing particles are stepped before new ones are born, so a newborn first moves in the next
// Update. The emitter's own clock advances last, because Emit needs the age at the start of the
// step.
void CParticleSystem::Update(float dt) {
    if (!info_) return;
    const CParticleSystemInfo& in = *info_;
    const float divider = in.dtDivider != 0 ? in.dtDivider : 1.0f;
    dt = dt / divider;
    const double m = alphaMultiplier_;

    const int n = places_;
    if (n > 0) {
        float* age = Values(kAge);
        const float* life = Values(kLife);
        float* gone = Values(kGone);
        float* x = Values(kX);
        float* y = Values(kY);
        float* vx = Values(kVX);
        float* vy = Values(kVY);
        const float* gravity = Values(kGravity);
        const float* radial = Values(kRadialAccel);
        const float* tangential = Values(kTangentialAccel);
        float* spin = Values(kSpin);
        float* size = Values(kSize);
        float* r = Values(kR);
        float* g = Values(kG);
        float* b = Values(kB);
        float* a = Values(kA);
        const float* spinDelta = Values(kSpinDelta);
        const float* sizeDelta = Values(kSizeDelta);
        const float* dr = Values(kDR);
        const float* dg = Values(kDG);
        const float* db = Values(kDB);
        const float* da = Values(kDA);
        // Accelerations are measured from the emitter's current position, not from where the
        // particle was born.
        const Floats4 cx = Floats4{} + x_, cy = Floats4{} + y_;
        const Ints4 lane = {0, 1, 2, 3};
        // Four places at a time: the particles gone and the places after the last
        // particle take the same steps, and their results are never read.
        for (int k = 0; k < n; k += 4) {
            // Every particle ages; one whose life is over is gone.
            const Floats4 age4 = Load4(age + k) + dt;
            Store4(age + k, age4);
            const Floats4 gone4 = Load4(gone + k);
            // Places already gone are masked out, so that a death is counted once.
            Ints4 dies = (age4 >= Load4(life + k)) & (gone4 == 0);
            // Drops the lanes past the last particle: with 6 places, the group at 4 keeps lanes 4
            // and 5 and ignores 6 and 7.
            if (k + 4 > n) dies &= lane + k < n;
            if (AnyLane(dies)) {
                Store4(gone + k, dies ? Floats4{} + 1.0f : gone4);
                // Each set lane is -1, so two deaths sum to -2 and the negation gives 2.
                const int died = -(dies[0] + dies[1] + dies[2] + dies[3]);
                liveCount_ -= died;
                gone_ += died;
            }
            const Floats4 dx = Load4(x + k) - cx, dy = Load4(y + k) - cy;
            const Floats4 d2 = dx * dx + dy * dy;
            const Floats4 ra = Load4(radial + k), ta = Load4(tangential + k);
            Floats4 vx4 = Load4(vx + k), vy4 = Load4(vy + k);
            // Without radial and tangential acceleration the term is a zero (the
            // direction is finite at any finite distance), which leaves a speed that is
            // not zero as it is: most effects have none, and skip the direction.
            const Ints4 noAccel = ((std::bit_cast<Bits4>(ra) | std::bit_cast<Bits4>(ta)) & 0x7fffffffu) == 0;
            // Lanes that may keep their speed unchanged. A squared distance that overflowed or is
            // NaN fails the last test and takes the full computation.
            const Ints4 keep = noAccel & (vx4 != 0) & (vy4 != 0) & (d2 <= kMaxFloat);
            if (!AllLanes(keep)) {
                const Floats4 inverse = InvSqrt4(d2);
                const Floats4 nx = dx * inverse, ny = dy * inverse;
                // Radial acceleration acts along (nx, ny) and tangential along (-ny, nx), a
                // quarter turn from it. With direction (1, 0), ra = 10, ta = 5 and dt = 0.1, the
                // speed gains (1, 0.5).
                const Floats4 pushedX = vx4 + (ra * nx - ta * ny) * dt;
                const Floats4 pushedY = vy4 + (ra * ny + ta * nx) * dt;
                // Chosen lane by lane, so a particle's result does not depend on its neighbours in
                // the group.
                vx4 = keep ? vx4 : pushedX;
                vy4 = keep ? vy4 : pushedY;
            }
            // Gravity acts along y alone, whatever the direction from the emitter.
            vy4 += Load4(gravity + k) * dt;
            Store4(vx + k, vx4);
            Store4(vy + k, vy4);
            // The position moves by the speed just updated, not by the one at the start of the
            // step.
            Store4(x + k, Load4(x + k) + vx4 * dt);
            Store4(y + k, Load4(y + k) + vy4 * dt);
            Advance4(spin, spinDelta, k, dt);
            Advance4(size, sizeDelta, k, dt);
            Advance4(r, dr, k, dt);
            Advance4(g, dg, k, dt);
            Advance4(b, db, k, dt);
            Advance4(a, da, k, dt);
        }
        const float fadeIn = in.FadeIn, fadeOut = in.FadeOut;
        const float startA = in.ColorStartA, endA = in.ColorEndA;
        // With either fade set, alpha is computed afresh from the age, replacing the steady change
        // applied above except where the fade-out takes the smaller of the two.
        if (fadeIn > 0 || fadeOut > 0) {
            for (int k = 0; k < n; ++k) {
                if (fadeIn > 0 && age[k] < fadeIn) {
                    // Rises from 0: with a FadeIn of 0.5 and an age of 0.25, alpha is half of
                    // startA * m.
                    a[k] = float(startA * m * (age[k] / fadeIn));
                } else if (fadeOut > 0 && age[k] > life[k] - fadeOut) {
                    // Taking the minimum keeps a particle that is still faint from jumping up to
                    // the fade-out line.
                    a[k] = std::min(a[k], float(endA * m * ((life[k] - age[k]) / fadeOut)));
                } else {
                    // A life no longer than its two fades has no middle part: it sits at the end.
                    const float middle = life[k] - fadeIn - fadeOut;
                    // The share of the middle part that has passed: life 3, both fades 1 and age
                    // 1.5 give 0.5, an alpha halfway between start and end.
                    const float u = middle > 0 ? (age[k] - fadeIn) / middle : 1.0f;
                    a[k] = float(((1 - u) * double(startA) + u * double(endA)) * m);
                }
            }
        }
        // The places of the gone are given up once they are as many as the living.
        if (gone_ > 0 && gone_ >= liveCount_) Compact();
    }

    // Emit may replace the store, so the column pointers above must not be used after it.
    if (age_ != kStoppedAge) Emit(dt);
    // The trail is used up by this step's births; unless the emitter moves again, the next ones
    // start at a single point.
    prevX_ = x_;
    prevY_ = y_;
    if (age_ >= 0) {
        age_ += dt;
        // Ends the emission only; the particles already born live on.
        if (age_ >= in.Lifetime) age_ = kStoppedAge;
    }
}

void CParticleSystem::Emit(float dt) {
    // The last step emits only for the time left: Lifetime 1, age 0.95 and dt 0.1 give 0.05.
    const float time = age_ >= 0 ? std::min(info_->Lifetime - age_, dt) : dt;
    // The fraction of a particle is carried over: 50 per second at dt 0.03 gives 1.5, so one is
    // born and 0.5 waits; the next step reaches 2 and makes two.
    const float f = float(double(info_->nEmission) * time + remainder_);
    const int n = int(f);
    remainder_ = f - float(n);
    for (int k = 0; k < n; ++k) {
        // Births beyond the limit are dropped and not owed, since remainder_ is already settled.
        if (liveCount_ >= kMaxParticles) break;
        CParticle p;
        SpawnParticle(&p);
        MakeRoom();
        // places_ is read after MakeRoom, which may have lowered it by compacting.
        Put(places_++, p);
        ++liveCount_;
    }
}

// Lists all the ranges first, draws them in one batch, then reads the results in the same order. A
// range added or moved above needs the matching read moved below, and kSpawnDraws must cover the
// longest list.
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
    // Drawn from 0 to Spread; half the spread is subtracted later to centre it on the direction.
    range(0, in.Spread);
    range(in.InitialDistMin, in.InitialDistMax);
    range(in.SpeedMin, in.SpeedMax);
    range(in.GravityMin, in.GravityMax);
    range(in.RadialAccelMin, in.RadialAccelMax);
    range(in.TangentialAccelMin, in.TangentialAccelMax);
    // SizeVar sets how far towards the end size the start may lie: sizes 1 and 3 with 0.5 draw
    // from 1 to 2, and 0 gives the start size itself. Spin and colours work alike.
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
    // A random point on the way travelled since the last Update, so a fast emitter leaves a line
    // and not clumps.
    p->x = prevX_ + (x_ - prevX_) * t;
    p->y = prevY_ + (y_ - prevY_) * t;
    p->x += *next++;
    p->y += *next++;
    // Direction 0 with no spread points to (0, -1), which is up, as top edges have the smaller y.
    float angle = *next++ + (in.Direction - kHalfPi) - in.Spread * 0.5f;
    if (in.bRelative) {
        vector2f back{prevX_ - x_, prevY_ - y_};
        // The added quarter turn cancels the one subtracted above, so Direction is counted from
        // the angle of the vector back to the previous position.
        angle += VectorAngle(&back) + kHalfPi;
    }
    // Still a unit vector here: the starting distance below needs it before it is scaled by the
    // speed.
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
    // The rate that reaches the end size exactly at the end of life: from 1 to 3 over a life of 4
    // is 0.5 per unit of time.
    p->sizeDelta = (in.SizeEnd - p->size) / p->life;
    p->spin = *next++;
    // Reads a draw under the same condition that listed its range; otherwise every later value
    // would shift by one.
    p->baseAngle = in.bRandomAngle ? *next++ : 0.0f;
    p->spinDelta = (in.SpinEnd - p->spin) / p->life;
    p->r = *next++;
    p->g = *next++;
    p->b = *next++;
    p->a = float(*next++ * m);
    // Has to come before da is computed, which starts from this alpha.
    if (in.FadeOut > 0 || in.FadeIn > 0) p->a = 0;
    p->dr = (in.ColorEndR - p->r) / p->life;
    p->dg = (in.ColorEndG - p->g) / p->life;
    p->db = (in.ColorEndB - p->b) / p->life;
    p->da = float((in.ColorEndA * m - p->a) / p->life);
}

// The given alpha multiplies each particle's own at drawing time and changes nothing stored.
void CParticleSystem::Render(double alpha) {
    if (alpha == 0 || !info_ || !info_->texture || !g_engine) return;
    const DrawSetup setup = MakeDrawSetup();
    const float* gone = Values(kGone);
    for (int k = 0; k < places_; ++k)
        if (gone[k] == 0) DrawParticle(k, alpha, setup);
}

// Gathers once per Render what the particles have in common. Its column pointers hold only until
// the store is replaced, so it must not be kept across an Update.
CParticleSystem::DrawSetup CParticleSystem::MakeDrawSetup() const {
    const CParticleSystemInfo& in = *info_;
    DrawSetup d;
    // Edges are measured from the hot spot, so scaling and turning happen about it: width 32 with
    // hot spot 16 gives -16 to 16.
    d.left = -in.ParticleHotX;
    d.top = -in.ParticleHotY;
    d.right = in.ParticleWidth - in.ParticleHotX;
    d.bottom = in.ParticleHeight - in.ParticleHotY;
    in.texture->GetTexCoords(&d.u0, &d.v0, &d.u1, &d.v1);
    d.texture = in.texture->Texture();
    // Only the low two bits of BlendMode are used, so the value passed on is 0 to 3.
    d.blend = uint32_t(in.BlendMode) & 3u;
    // A negative starting red serves as a switch: the colours are ignored and only alpha varies.
    d.white = in.ColorStartR < 0;
    d.x = Values(kX);
    d.y = Values(kY);
    d.baseAngle = Values(kBaseAngle);
    d.spin = Values(kSpin);
    d.size = Values(kSize);
    d.r = Values(kR);
    d.g = Values(kG);
    d.b = Values(kB);
    d.a = Values(kA);
    return d;
}

void CParticleSystem::DrawParticle(int k, double alpha, const DrawSetup& d) const {
    // The offset shifts the picture alone; the simulated positions do not include it.
    const float px = d.x[k] + offsetX_, py = d.y[k] + offsetY_;
    const float theta = d.baseAngle[k] + d.spin[k];
    const double scale = d.size[k];

    const uint32_t color =
        d.white ? PackEffectColor(d.a[k] * alpha, 1, 1, 1) : PackEffectColor(d.a[k] * alpha, d.r[k], d.g[k], d.b[k]);
    const float left = float(d.left * scale), top = float(d.top * scale);
    const float right = float(d.right * scale), bottom = float(d.bottom * scale);
    // Corners run top left, top right, bottom right, bottom left, and the texture coordinates
    // below must follow the same order.
    const float cx[4] = {left, right, right, left};
    const float cy[4] = {top, top, bottom, bottom};
    const float tu[4] = {d.u0, d.u1, d.u1, d.u0};
    const float tv[4] = {d.v0, d.v0, d.v1, d.v1};

    GfxQuad q;
    // An unturned particle needs no sine or cosine, and its edges stay exactly level.
    if (theta == 0) {
        for (int k = 0; k < 4; ++k) q.v[k] = GfxVertex{px + cx[k], py + cy[k], 0, color, tu[k], tv[k]};
    } else {
        // Each corner is rotated about the hot spot and then moved to the particle's position.
        const float c = std::cos(theta), s = std::sin(theta);
        for (int k = 0; k < 4; ++k)
            q.v[k] = GfxVertex{px + (c * cx[k] - s * cy[k]), py + (s * cx[k] + c * cy[k]), 0, color, tu[k], tv[k]};
    }
    q.tex = d.texture;
    q.blend = d.blend;
    g_engine->Gfx_RenderQuad(&q);
}
