// CLightningFX: an animated, branching lightning bolt between two points, tuned by
// its CLightningFXParams block.
//
// Rules:
// - Life: construct, assign a template block to params, SetPoints once, then per
//   frame Update (seconds) and Render (alpha). The owner deletes the bolt.
// - Main branches follow the straight path from start to end, bent by two octaves of
//   drifting gradient noise that is damped near the ends. Every branch spawns
//   children by chance (per 1/25 s): attached strands between two of its points and
//   detached forks from one point; children fade in, fade out and die, taking their
//   own children with them.
// - Parameters that would index outside a branch, divide by zero or loop without
//   end are held to safe values; a bolt never draws more than kMaxBrushStamps
//   stamps per segment.
// - Random numbers come from the engine (Kiln::Random_Int, Random_Float).
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "framework/effects/lightning_fx_params.h"
#include "framework/effects/spline.h"

constexpr int kMaxBrushStamps = 1000;

class CLightningFX;

struct CLightningPoint {
    double x = 0, y = 0;  // base position
    double s = 0;         // distance from the branch start
    double nx = 0, ny = 0;
    double fine = 0, coarse = 0;
    double dx = 0, dy = 0;  // displaced position
    double damping = 1;
    double thicknessFactor = 1;
    double alphaFactor = 1;
};

class CLightningBranch {
public:
    CLightningBranch() = default;
    CLightningBranch(const CLightningBranch&) = delete;
    CLightningBranch& operator=(const CLightningBranch&) = delete;

    void Init(CLightningFX* bolt, int generation);
    void Update(double dt);
    void Render(double alpha, double ox, double oy) const;

    double life = -1;
    double age = 0;
    bool finished = false;
    double ownVisibility = 0, visibility = 0;
    bool freeTip = false;
    double alpha = 0;
    int pointCount = 0;
    double attachedLimit = 0, attachedChance = 0;
    double detachedLimit = 0, detachedChance = 0;
    double thickness = 0;
    double length = 0;
    int fineSeed = 0, coarseSeed = 0;
    double fineTime = 0, coarseTime = 0;
    double startOffsetX = 0, startOffsetY = 0;
    double endOffsetX = 0, endOffsetY = 0;
    int attachIndex = 0, endIndex = -1;
    std::vector<CLightningPoint> points;
    int generation = 0;
    std::vector<std::unique_ptr<CLightningBranch>> attached;
    std::vector<std::unique_ptr<CLightningBranch>> detached;
    CLightningBranch* parent = nullptr;
    CLightningFX* bolt = nullptr;

private:
    void BuildPathPoints();
    void BuildStraightPoints(double sx, double sy, double ex, double ey, double len);
    void ApplyFades(double a0, double t0);
    void ComputeDamping();
    void Displace();
    void SpawnAttachedChild();
    void SpawnDetachedChild();
    void InheritFrom(CLightningBranch& child);
    void DrawSegment(double x0, double y0, double x1, double y1, double alpha) const;
    void DrawSegmentFaded(double x0, double y0, double x1, double y1, double aP, double aQ, double tP, double tQ,
                          double alpha) const;
    void DrawBrush(double x, double y, uint32_t colour, double size) const;
};

class CLightningFX {
public:
    CLightningFX();
    ~CLightningFX();
    CLightningFX(const CLightningFX&) = delete;
    CLightningFX& operator=(const CLightningFX&) = delete;

    // Shoots the bolt from (x0, y0) to (x1, y1); an amplitude above 0 replaces the
    // fine noise amplitude. A second call replaces the first bolt.
    void SetPoints(double x0, double y0, double x1, double y1, double amplitude);
    void Update(double dt);
    void Render(double alpha);

    // Perlin's 2D gradient noise over the bolt's tables.
    double Noise2(double u, double v) const;

    CLightningFXParams params;
    double amplitudeOverride = 0;
    Spline2D path;
    double boltLength = 0;
    std::vector<std::unique_ptr<CLightningBranch>> branches;
    double offsetX = 0, offsetY = 0;

private:
    static constexpr int kNoiseSize = 256;
    static constexpr int kNoiseTable = kNoiseSize + kNoiseSize + 2;
    void InitNoise();
    void BuildBranches();

    int p_[kNoiseTable] = {};
    double g3_[kNoiseTable][3] = {};
    double g2_[kNoiseTable][2] = {};
    double g1_[kNoiseTable] = {};
};
