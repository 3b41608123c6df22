// CParticleSystem: the emitter behind the game's sparkles, puffs and bursts, bound
// to a shared, read-only CParticleSystemInfo loaded from a ".psi" file.
//
// Rules:
// - Life: construct, Init with a description (CResourceManager::GetPSParam), FireAt
//   (or MoveTo then Fire), then per frame Update (seconds) and Render (alpha 0..1);
//   Stop(false) lets the live particles finish, and IsStopped says when the emitter
//   may be deleted. The emitter registers nowhere; its owner drives it.
// - Age: kStoppedAge (no emission), kEndlessAge (emits for ever), else seconds since
//   Fire.
// - At most kMaxParticles live particles; births beyond them in a frame are silently
//   dropped. The particles are kept oldest first (the order they are drawn in), field
//   by field, so that a frame step takes four at a time; the places of those that
//   have died are given up now and then, all at once. The store grows with the most
//   particles kept at once and stays until the emitter goes.
// - Random numbers come from the engine, one batch of Kiln::Random_Floats a birth in
//   a fixed order, so a seeded engine repeats an effect exactly.
// - The description and its texture belong to the resource manager.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/kiln.h"

class CTextureRegion;

constexpr float kStoppedAge = -2.0f;
constexpr float kEndlessAge = -1.0f;
constexpr int kMaxParticles = 1500;
// A preset position at or below this means the attribute was absent.
constexpr float kNoPresetPosition = -10000.0f;

struct CParticleSystemInfo {
    std::string textureName;
    int BlendMode = 0;
    int ParticleHotX = 0, ParticleHotY = 0;
    int ParticleWidth = 0, ParticleHeight = 0;
    int nEmission = 0;
    float Lifetime = 0;
    float ParticleLifeMin = 0, ParticleLifeMax = 0;
    float Direction = 0;
    float Spread = 0;
    int bRelative = 0;
    float SpeedMin = 0, SpeedMax = 0;
    float GravityMin = 0, GravityMax = 0;
    float RadialAccelMin = 0, RadialAccelMax = 0;
    float TangentialAccelMin = 0, TangentialAccelMax = 0;
    float OriginXAmplitude = 2, OriginYAmplitude = 2;
    float InitialDistMin = 0, InitialDistMax = 0;
    float FadeIn = 0, FadeOut = 0;
    float SizeStart = 0, SizeEnd = 0, SizeVar = 0;
    float SpinStart = 0, SpinEnd = 0, SpinVar = 0;
    float ColorStartR = 0, ColorStartG = 0, ColorStartB = 0, ColorStartA = 0;
    float ColorEndR = 0, ColorEndG = 0, ColorEndB = 0, ColorEndA = 0;
    float ColorVar = 0, AlphaVar = 0;
    float PositionX = kNoPresetPosition, PositionY = kNoPresetPosition;
    CTextureRegion* texture = nullptr;  // the resource manager's
    int bRandomAngle = 0;
    float dtDivider = 1.0f;

    // Reads a ".psi" file. An unreadable file shows the box "Cannot find particle"
    // (text: the path), a missing texture "Cannot find texture for particle" (text:
    // the Tex value); a parse error, another root than "ps", a missing required value
    // or no Tex fail without a box. A time divider of 0 is read as 1.
    bool Load(const char* path);
};

// One live particle. A frame step adds each rate times the time to the value four
// fields before it: position, spin and size, then the colour.
struct CParticle {
    float x, y, spin, size;
    float vx, vy, spinDelta, sizeDelta;
    float r, g, b, a;
    float dr, dg, db, da;
    float gravity;
    float radialAccel;
    float tangentialAccel;
    float age, life;
    float baseAngle;
};

class CParticleSystem {
public:
    CParticleSystem();
    ~CParticleSystem();
    CParticleSystem(const CParticleSystem&) = delete;
    CParticleSystem& operator=(const CParticleSystem&) = delete;

    // Binds a description (not owned) and clears everything; does not emit. True.
    bool Init(const CParticleSystemInfo* info);
    void Fire();
    void FireAt(float x, float y);
    // Without moveParticles an emitting system spreads its next births over the
    // segment moved, a stopped one jumps; with it the whole effect moves rigidly.
    void MoveTo(float x, float y, bool moveParticles);
    void Stop(bool kill);
    bool IsStopped() const;
    // The description's preset position; false without one.
    bool GetPresetPosition(float& x, float& y) const;
    void Update(float dt);
    void Render(double alpha);

    const CParticleSystemInfo* Info() const { return info_; }
    float Age() const { return age_; }
    int LiveCount() const { return liveCount_; }
    float X() const { return x_; }
    float Y() const { return y_; }
    // Scales the alpha of new particles and the fade targets (the poly trail fades
    // its head with it).
    double AlphaMultiplier() const { return alphaMultiplier_; }
    void SetAlphaMultiplier(double m) { alphaMultiplier_ = m; }
    // Added to every particle when drawn.
    void SetDrawOffset(float x, float y) {
        offsetX_ = x;
        offsetY_ = y;
    }
    // The live particle at that place, oldest first (0 <= index < LiveCount()).
    CParticle Particle(int index) const;

private:
    // The fields of a particle, each an array over the places of the store; kGone is
    // 0 while the particle lives, 1 once it has died.
    enum Field : int {
        kX, kY, kSpin, kSize, kVX, kVY, kSpinDelta, kSizeDelta, kR, kG, kB, kA, kDR, kDG, kDB, kDA,
        kGravity, kRadialAccel, kTangentialAccel, kAge, kLife, kBaseAngle, kGone, kFieldCount
    };
    // The field's value at the first place; the other places follow it.
    float* Values(Field field) { return store_.get() + size_t(field) * size_t(capacity_); }
    const float* Values(Field field) const { return store_.get() + size_t(field) * size_t(capacity_); }
    // The place of the live particle at that index, oldest first.
    int PlaceOf(int index) const;
    void Put(int place, const CParticle& p);
    // Gives up the places of the particles that have died, the others keeping their order.
    void Compact();
    // Makes room for one more particle after the others.
    void MakeRoom();
    void Emit(float dt);
    void SpawnParticle(CParticle* p);
    // What every particle of one Render shares.
    struct DrawSetup {
        int left, top, right, bottom;  // frame corners about the hot spot, at size 1
        float u0, v0, u1, v1;
        TextureHandle texture;
        uint32_t blend;
        bool white;
        // The particles' fields a quad is made of.
        const float *x, *y, *baseAngle, *spin, *size, *r, *g, *b, *a;
    };
    DrawSetup MakeDrawSetup() const;
    void DrawParticle(int place, double alpha, const DrawSetup& setup) const;

    const CParticleSystemInfo* info_ = nullptr;
    bool initialised_ = false;
    double alphaMultiplier_ = 1.0;
    float age_ = kStoppedAge;
    float remainder_ = 0;
    float prevX_ = 0, prevY_ = 0;
    float x_ = 0, y_ = 0;
    float offsetX_ = 0, offsetY_ = 0;
    int liveCount_ = 0;
    // kFieldCount arrays of capacity_ floats. The particles, live and gone, take the
    // first places_ places; three more after them are always there (a frame step
    // takes four places at a time and the last ones' results are never read).
    std::unique_ptr<float[]> store_;
    int capacity_ = 0;
    int places_ = 0;
    int gone_ = 0;
};

// The "cpsparam" description: read and kept by the resource manager; no emitter
// uses it.
struct CPlainParticleSystemInfo {
    float Lifetime = 0;
    float ParticleLifeMin = 0, ParticleLifeMax = 0;
    float Direction = 0, Spread = 0;
    float SpeedMin = 0, SpeedMax = 0;
    float GravityMin = 0, GravityMax = 0;
    float RadialAccelMin = 0, RadialAccelMax = 0;
    float TangentialAccelMin = 0, TangentialAccelMax = 0;
    float InitialDistMin = 0, InitialDistMax = 0;
    float OriginXAmplitude = 2, OriginYAmplitude = 2;
    float ScaleStart = 0, ScaleEnd = 0, ScaleVar = 0;
    float SpinStart = 0, SpinEnd = 0, SpinVar = 0;
    float AlphaMultiplierStart = 0, AlphaMultiplierEnd = 0, AlphaVar = 0;
    int nEmission = 0;
    int bRelative = 0;
    int bAlwaysMoveParticles = 0;

    // Root "ps"; every failure is silent.
    bool Load(const char* path);
};

// Packs colour channels (0..1, clamped) into a 32-bit ARGB vertex colour.
uint32_t PackEffectColor(double a, double r, double g, double b);
