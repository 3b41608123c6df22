// CPSPolyTrailEffect: a glowing ribbon that flies along a cubic Bezier curve from
// one point to another with a particle emitter riding at its head.
//
// Rules:
// - Life: construct, give it its head emitter (owned, already bound to its
//   description), Start once, then per frame Update (seconds) and Render (alpha)
//   until IsFinished. A trail without a head emitter does nothing and is finished.
// - The ribbon is a chain of pooled points (at most kMaxTrailPoints) laid on the
//   curve behind the head, at most 10 units apart and turning at most 60 degrees
//   between neighbours; each fades over its own life. Nothing is allocated after
//   construction.
// - Four variants differ only in how Start shapes the curve and in their tuning;
//   the base variant's random curve draws from the C library generator.
// - Variants may be deleted through a base pointer.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/effects/linked_pool.h"
#include "framework/effects/particle_system.h"

constexpr int kMaxTrailPoints = 512;

// One point of the ribbon (the payload of a pool record).
struct CTrailPoint {
    double x, y;
    double opacity;
    double t;  // curve parameter where it was laid
    double nx, ny;
    double leftX, leftY;
    double rightX, rightY;
    double age;
};

class CPSPolyTrailEffect {
public:
    CPSPolyTrailEffect();
    virtual ~CPSPolyTrailEffect();
    CPSPolyTrailEffect(const CPSPolyTrailEffect&) = delete;
    CPSPolyTrailEffect& operator=(const CPSPolyTrailEffect&) = delete;

    // Shapes the curve from (x0, y0) to (x1, y1) and launches the head; colour is
    // 0x00RRGGBB. Nothing without a head emitter.
    virtual void Start(double x0, double y0, double x1, double y1, uint32_t colour);
    void Update(double dt);
    void Render(double alpha);
    // The head emitter has stopped and its last particle died (true without one).
    bool IsFinished() const;

    // The point of the curve at parameter u (0..1).
    void CurvePoint(double u, double* px, double* py) const;
    const CLinkedPool<CTrailPoint>& Points() const { return points_; }

    double cx[4] = {0, 0, 0, 0};
    double cy[4] = {0, 0, 0, 0};
    double length = 0;
    double distance = 0;
    double fraction = 0;
    double speed = 0, acceleration = 0;
    bool arrived = false;
    std::unique_ptr<CParticleSystem> head;
    double timeSinceArrival = 0;
    double newestX = 0, newestY = 0, newestT = 0;
    double pointLife = 0;
    double birthOpacity = 0;
    double halfWidth = 0;
    double widen = 1.0;
    uint32_t colour = 0;

protected:
    struct Tuning {
        double speed, acceleration, pointLife, birthOpacity, halfWidth, widen;
    };
    // The arc of the fixed variants: both inner points at the chord's middle, moved
    // across the longer axis by a quarter of the longer extent.
    void SetArc(double x0, double y0, double x1, double y1);
    // Measures the curve, fires the head and lays the first point.
    void Launch(uint32_t colour, const Tuning& tuning);

private:
    void AddPoint(double x, double y, double t);
    // Lays points from the newest one towards the target; false when nothing was
    // laid.
    bool SubdividePoints(double x, double y, double t);
    void TakePoint(double x, double y, double t, double nx, double ny);
    void FixFirstPointEdges();
    void AgePoints(double dt);
    void RenderRibbon(double alpha);

    CLinkedPool<CTrailPoint> points_;
};

class CPSPolyTrailEffectFromTrunk : public CPSPolyTrailEffect {
public:
    void Start(double x0, double y0, double x1, double y1, uint32_t colour) override;
};

class CPSPolyTrailEffectHouse : public CPSPolyTrailEffect {
public:
    void Start(double x0, double y0, double x1, double y1, uint32_t colour) override;
};

// Its speed and acceleration are the straight distance from start to end.
class CPSPolyTrailEffectU : public CPSPolyTrailEffect {
public:
    void Start(double x0, double y0, double x1, double y1, uint32_t colour) override;
};
