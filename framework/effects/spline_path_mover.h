// CSplinePathMover: moves a point along a four-point Bezier path from one canvas
// position to another, at a speed that one of four laws changes every frame.
//
// Life: construct; one of the Start builders (once per mover); then every frame one
// update law until finished; x, y hold the current position. Random numbers: the
// engine's generator for speeds and angles, the C library generator for the random
// curve. Main thread only.
#pragma once

#include "framework/effects/spline.h"

class CSplinePathMover {
public:
    // Path builders: set the position to (x0, y0), append the four control points,
    // rebuild and draw the speed and acceleration.
    void StartArc(double x0, double y0, double x1, double y1);
    void StartWideArc(double x0, double y0, double x1, double y1);
    void StartRandomCurve(double x0, double y0, double x1, double y1);
    void StartQuadrantArc(double x0, double y0, double x1, double y1);

    // Update laws; nothing once finished.
    void UpdateAccelFirstHalf(double dt);
    void UpdateEaseInOut(double dt);
    void UpdateAccelerating(double dt);
    void UpdateBraking(double dt);

    // Direction of travel, counter-clockwise on the screen, 0 pointing right.
    double GetAngle() const;

    bool finished = false;
    Spline2D spline;
    double distance = 0;
    double length = 0;
    double speed = 0, acceleration = 0;
    double startX = 0, startY = 0;
    double x = 0, y = 0;
    bool braking = false;

private:
    void StartArcOfExtent(double x0, double y0, double x1, double y1, double share);
    void Begin(double x0, double y0, vector2f p1, vector2f p2, double x1, double y1);
    void Finish();
};
