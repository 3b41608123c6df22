// CBeamSystem: light rays (textured strips pointing outward from a centre) bound to
// a shared CBeamSystemInfo loaded from a ".psb" file.
//
// Rules:
// - The life cycle of the particle emitter: Init, Fire or FireAt, per frame Update
//   and Render, Stop, IsStopped; ages kStoppedAge and kEndlessAge as there.
// - Beams are drawn around the current position, so moving the emitter (the owner
//   may write the position at any time) moves all its beams at once.
// - At most kMaxBeams live beams in a fixed pool; a full pool drops the frame's
//   remaining births. Random numbers come from the engine in a fixed order per beam.
// - The description and its texture belong to the resource manager.
// Main thread only.
#pragma once

#include <string>

#include "framework/effects/linked_pool.h"
#include "framework/effects/particle_system.h"

class CTextureRegion;

constexpr int kMaxBeams = 1500;

struct CBeamSystemInfo {
    std::string textureName;
    int BlendMode = 0;
    float Tx = 0, Ty = 0;
    float BeamWidthMin = 0, BeamWidthMax = 0;
    float BeamLengthMin = 0, BeamLengthMax = 0;
    float SpawnRadiusMin = 0, SpawnRadiusMax = 0;
    float BeamEndWidenMin = 0, BeamEndWidenMax = 0;
    float BeamLScaleMin = 0, BeamLScaleMax = 0;
    float BeamWScaleMin = 0, BeamWScaleMax = 0;
    int nEmission = 0;
    float Lifetime = 0;
    float ParticleLifeMin = 0, ParticleLifeMax = 0;
    float Direction = 0, Spread = 0;
    float AppearingInterval = 0;
    float StartRotVelMin = 0, StartRotVelMax = 0;
    float RotAccelMin = 0, RotAccelMax = 0;
    float ColorVar = 0, AlphaVar = 0;
    float ColorStartR = 0, ColorStartG = 0, ColorStartB = 0, ColorStartA = 0;
    float ColorEndR = 0, ColorEndG = 0, ColorEndB = 0, ColorEndA = 0;
    CTextureRegion* texture = nullptr;  // the resource manager's

    // Reads a ".psb" file (root "ps"). Every failure (no file, parse error, another
    // root, a missing value, no Tex or no such texture) returns false silently.
    bool Load(const char* path);
};

// One live beam (the payload of a pool record).
struct CBeam {
    float rotSpeed, rotAccel;
    float angle;
    float spawnRadius;
    float width, endWidth;
    float widthGrowth, endWidthGrowth;
    float length, lengthGrowth;
    float r, g, b, a;
    float dr, dg, db, da;
    float startAlpha;
    float age;
    float appearTime;
    float remaining;
    float life;
};

class CBeamSystem {
public:
    CBeamSystem();
    ~CBeamSystem();
    CBeamSystem(const CBeamSystem&) = delete;
    CBeamSystem& operator=(const CBeamSystem&) = delete;

    // Binds a description (not owned); position (Tx, Ty); does not emit. True.
    bool Init(const CBeamSystemInfo* info);
    // Places the centre at (Tx, Ty) and starts emitting.
    void Fire();
    void FireAt(float x, float y);
    void Stop(bool kill);
    bool IsStopped() const;
    void Update(float dt);
    void Render(double alpha);

    const CBeamSystemInfo* Info() const { return info_; }
    float Age() const { return age_; }
    int LiveCount() const { return liveCount_; }
    const CLinkedPool<CBeam>& Beams() const { return pool_; }

    // The centre of all beams; the owner may write it at any time.
    float x = 0, y = 0;

private:
    void SpawnBeam(CBeam* b);
    void DrawBeam(const CBeam& b, double alpha) const;

    const CBeamSystemInfo* info_ = nullptr;
    bool initialised_ = false;
    float age_ = kStoppedAge;
    float remainder_ = 0;
    int liveCount_ = 0;
    CLinkedPool<CBeam> pool_;
};
