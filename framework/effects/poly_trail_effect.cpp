/*
 * Flies a particle emitter along a cubic Bezier curve and draws a fading ribbon behind it. A Start
 * variant sets the four control points and passes its tuning to Launch, which measures the curve,
 * fires the head and lays the first point. Update turns time into distance and distance into a
 * curve parameter, lays points up to the head, then ages the chain; Render draws a quad between
 * neighbouring points and then the emitter. Start must come before the first Update, since it
 * supplies the length, speed and point life; it does not reset the distance flown.
 */
#include "framework/effects/poly_trail_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/crt_random.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kThirdPi = kPi / 3;
constexpr float kFiveSixthsPi = 5 * kPi / 6;
constexpr float kSixthPi = kPi / 6;
constexpr int kLengthChords = 20;
constexpr double kMaxSpeed = 1500;
// The head fades, and the whole trail fades in, over this many units.
constexpr double kFadeDistance = 50;
constexpr double kMaxPointGap = 10;
constexpr double kMinTurnDot = 0.5;  // cos 60 degrees
// Below this gap a sharp turn is accepted as it stands, so a tight bend does not keep splitting
// the curve.
constexpr double kMinTurnGap = 1;
// Each split halves the parameter span, so even a span of 1 drops below this after ten halvings
// (1/1024); that bounds the recursion in SubdividePoints.
constexpr double kMinParameterStep = 0.001;
constexpr double kTaper = 0.05;
constexpr uint32_t kRibbonBlend = Blend_AlphaBlend;

double CrtFraction() { return (CrtRand() & 1023) / 1023.0; }

// The negated test also sends NaN to 0. The result must fit one byte because it is shifted into
// the top eight bits of a colour; 0.5 gives 128.
uint32_t AlphaByte(double a) {
    if (!(a > 0)) return 0;
    if (a >= 1) return 255;
    return uint32_t(a * 255 + 0.5);
}

}  // namespace

CPSPolyTrailEffect::CPSPolyTrailEffect() { points_.Reset(kMaxTrailPoints); }

CPSPolyTrailEffect::~CPSPolyTrailEffect() {
    if (head) head->Stop(true);
}

void CPSPolyTrailEffect::CurvePoint(double u, double* px, double* py) const {
    const double v = 1 - u;
    const double b0 = v * v * v, b1 = 3 * v * v * u, b2 = 3 * v * u * u, b3 = u * u * u;
    *px = b0 * cx[0] + b1 * cx[1] + b2 * cx[2] + b3 * cx[3];
    *py = b0 * cy[0] + b1 * cy[1] + b2 * cy[2] + b3 * cy[3];
}

void CPSPolyTrailEffect::Start(double x0, double y0, double x1, double y1, uint32_t rgb) {
    if (!head) return;
    const bool flip = (CrtRand() & 1) != 0;
    double a = CrtFraction() * kPi / 3;
    double b = CrtFraction() * kPi / 3;
    double d;
    // For a mostly horizontal flight the unflipped angles become -60..0 degrees at the start and
    // 60..120 at the end; for a vertical one, -30..30 and 150..210. A flip swaps the two ranges,
    // so the curve bends the other way.
    if (std::fabs(x1 - x0) > std::fabs(y1 - y0)) {
        if (flip) {
            a += kThirdPi;
            b -= kThirdPi;
        } else {
            a -= kThirdPi;
            b += kThirdPi;
        }
        d = std::fabs(x0 - x1);
    } else {
        if (flip) {
            a += kFiveSixthsPi;
            b -= kSixthPi;
        } else {
            a -= kSixthPi;
            b += kFiveSixthsPi;
        }
        d = std::fabs(y0 - y1);
    }
    // The inner control points lie 30 to 100 percent of the longer extent from their ends: 60 to
    // 200 units for an extent of 200.
    const double d1 = (CrtFraction() * 0.7 + 0.3) * d;
    const double d2 = (CrtFraction() * 0.7 + 0.3) * d;
    cx[0] = x0;
    cy[0] = y0;
    cx[1] = x0 + std::cos(a) * d1;
    cy[1] = y0 - std::sin(a) * d1;
    cx[2] = x1 + std::cos(b) * d2;
    cy[2] = y1 - std::sin(b) * d2;
    cx[3] = x1;
    cy[3] = y1;
    // A widen of 0.3 is not above 1, so AgePoints leaves this ribbon at its laid width.
    Launch(rgb, {150, 150, 0.8, 0.85, 3, 0.3});
}

void CPSPolyTrailEffect::SetArc(double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    double mx = x0 + dx / 2, my = y0 + dy / 2;
    // From (0,0) to (200,50) the middle (100,25) moves by 200/4 to (100,75). The two inner points
    // weigh 3/4 together at u = 0.5, so the curve itself bows by 37.5 there.
    if (std::fabs(dx) > std::fabs(dy))
        my += (y1 > y0 ? 1 : -1) * std::fabs(dx) / 4;
    else
        mx += (x1 > x0 ? 1 : -1) * std::fabs(dy) / 4;
    cx[0] = x0;
    cy[0] = y0;
    cx[1] = cx[2] = mx;
    cy[1] = cy[2] = my;
    cx[3] = x1;
    cy[3] = y1;
}

void CPSPolyTrailEffectFromTrunk::Start(double x0, double y0, double x1, double y1, uint32_t rgb) {
    if (!head) return;
    SetArc(x0, y0, x1, y1);
    Launch(rgb, {150, 150, 1.3, 0.85, 3, 0.3});
}

void CPSPolyTrailEffectHouse::Start(double x0, double y0, double x1, double y1, uint32_t rgb) {
    if (!head) return;
    SetArc(x0, y0, x1, y1);
    Launch(rgb, {400, 200, 1.3, 0.85, 5, 3});
}

void CPSPolyTrailEffectU::Start(double x0, double y0, double x1, double y1, uint32_t rgb) {
    if (!head) return;
    SetArc(x0, y0, x1, y1);
    // With speed and acceleration both equal to the distance, the flight time does not grow with
    // the distance until the speed cap is reached.
    const double straight = std::hypot(x1 - x0, y1 - y0);
    Launch(rgb, {straight, straight, 1.3, 0.85, 5, 3});
}

void CPSPolyTrailEffect::Launch(uint32_t rgb, const Tuning& tuning) {
    length = 0;
    double px, py;
    CurvePoint(0, &px, &py);
    double u = 0;
    for (int k = 1; k <= kLengthChords; ++k) {
        u += 1.0 / kLengthChords;
        double qx, qy;
        CurvePoint(u, &qx, &qy);
        length += std::hypot(qx - px, qy - py);
        px = qx;
        py = qy;
    }
    head->FireAt(float(cx[0]), float(cy[0]));
    pointLife = tuning.pointLife;
    birthOpacity = tuning.birthOpacity;
    halfWidth = tuning.halfWidth;
    widen = tuning.widen;
    colour = rgb & 0xFFFFFFu;
    speed = tuning.speed;
    acceleration = tuning.acceleration;
    // Comes after the tuning is stored, because a point takes its opacity and edges from
    // birthOpacity and halfWidth.
    AddPoint(cx[0], cy[0], 0);
    timeSinceArrival = 0;
}

void CPSPolyTrailEffect::Update(double dt) {
    if (!head) return;
    if (arrived) {
        timeSinceArrival += dt;
        head->Stop(false);
    } else {
        // The share of the length flown is used directly as the curve parameter, so the pace on
        // screen varies with the spacing of the control points.
        distance += speed * dt;
        speed = std::min(speed + acceleration * dt, kMaxSpeed);
        // A trail whose start is its end has arrived at once.
        const double u = length > 0 ? distance / length : 1.0;
        fraction = std::min(u, 1.0);
        if (u >= 1) {
            arrived = true;
            AddPoint(cx[3], cy[3], 1);
        } else {
            // Fades the head's new particles out on approach: 10 units before the end the
            // multiplier is 0.2.
            if (length - distance < kFadeDistance) head->SetAlphaMultiplier((length - distance) / kFadeDistance);
            double hx, hy;
            CurvePoint(u, &hx, &hy);
            head->MoveTo(float(hx), float(hy), false);
            AddPoint(hx, hy, u);
        }
    }
    AgePoints(dt);
    head->Update(float(dt));
}

void CPSPolyTrailEffect::TakePoint(double x, double y, double t, double nx, double ny) {
    CTrailPoint* p = points_.Alloc();
    if (!p) return;
    *p = CTrailPoint{x, y, birthOpacity, t, nx, ny, x + halfWidth * nx, y + halfWidth * ny,
                     x - halfWidth * nx, y - halfWidth * ny, 0};
    newestX = x;
    newestY = y;
    newestT = t;
}

void CPSPolyTrailEffect::AddPoint(double x, double y, double t) {
    if (points_.Full()) return;
    if (points_.Used() == 0) {
        TakePoint(x, y, t, 0, 0);
        return;
    }
    // The newest point is provisional and is replaced as the head moves on. On an even, straight
    // curve with steps of 4 units, the point at 4 gives way to one at 8; at 12 the gap is too
    // wide, so the chain becomes 0, 6, 12.
    if (points_.Used() >= 2) points_.Free(points_.Newest());
    SubdividePoints(x, y, t);
    FixFirstPointEdges();
}

bool CPSPolyTrailEffect::SubdividePoints(double x, double y, double t) {
    bool laid = false;
    for (;;) {
        if (points_.Full()) return laid;
        const CTrailPoint& n = points_[points_.Newest()];
        const double dx = x - n.x, dy = y - n.y;
        const double gap = std::sqrt(dx * dx + dy * dy);
        if (gap < kMaxPointGap) {
            // A target on the newest point has no direction: nothing to lay.
            if (gap == 0) return laid;
            const double nx = -dy / gap, ny = dx / gap;
            // A lone first point is exempt: it was laid with a zero normal, whose dot product of 0
            // would look like a sharp turn.
            const bool sharpTurn =
                points_.Used() >= 2 && nx * n.nx + ny * n.ny < kMinTurnDot && gap >= kMinTurnGap;
            if (!sharpTurn) {
                TakePoint(x, y, t, nx, ny);
                return true;
            }
        }
        if (std::fabs(n.t - t) < kMinParameterStep) return laid;
        const double tm = (n.t + t) * 0.5;
        double mx, my;
        CurvePoint(tm, &mx, &my);
        // Lays the half nearer the newest point first, then loops to measure the rest from the
        // point just laid, which keeps the chain in curve order.
        if (!SubdividePoints(mx, my, tm)) {
            // The curve cannot be cut finer here: lay the target itself, so the
            // ribbon still reaches it and the repetition ends.
            const CTrailPoint& m = points_[points_.Newest()];
            TakePoint(x, y, t, gap > 0 ? -dy / gap : m.nx, gap > 0 ? dx / gap : m.ny);
            return true;
        }
        laid = true;
    }
}

void CPSPolyTrailEffect::FixFirstPointEdges() {
    if (points_.Used() < 2) return;
    const uint16_t first = points_.First();
    CTrailPoint& p = points_[first];
    const CTrailPoint& second = points_[points_.Next(first)];
    // The first point was laid before a direction existed, so it borrows the second's normal. This
    // runs after each laying because the second point may have just been replaced.
    p.nx = second.nx;
    p.ny = second.ny;
    p.leftX = p.x + halfWidth * p.nx;
    p.leftY = p.y + halfWidth * p.ny;
    p.rightX = p.x - halfWidth * p.nx;
    p.rightY = p.y - halfWidth * p.ny;
}

void CPSPolyTrailEffect::AgePoints(double dt) {
    uint32_t k = 0;
    for (uint16_t i = points_.First(); i != points_.End(); ++k) {
        const uint16_t next = points_.Next(i);
        CTrailPoint& p = points_[i];
        p.age += dt;
        if (p.age >= pointLife) {
            p.opacity = 0;
            // Frees the predecessor, not the expired point itself, which stays at opacity 0 so
            // that the last visible segment fades out smoothly. Used shrinks during the walk while
            // k does not, so ten points expiring together lose four now and the others later.
            if (k >= 1 && k + 1 < points_.Used()) points_.Free(points_.Prev(i));
        } else {
            p.opacity = (1 - p.age / pointLife) * birthOpacity;
            if (widen > 1) {
                // With halfWidth 5 and widen 3, the half width is 10 at half the point's life and
                // nears 15 at its end.
                const double h = (p.age / pointLife * (widen - 1) + 1) * halfWidth;
                p.leftX = p.x + h * p.nx;
                p.leftY = p.y + h * p.ny;
                p.rightX = p.x - h * p.nx;
                p.rightY = p.y - h * p.ny;
            }
        }
        i = next;
    }
}

void CPSPolyTrailEffect::Render(double alpha) {
    if (!head) return;
    const double a = distance < kFadeDistance ? alpha * distance / kFadeDistance : alpha;
    RenderRibbon(a);
    head->Render(a);
}

void CPSPolyTrailEffect::RenderRibbon(double alpha) {
    if (points_.Used() < 2 || !g_engine) return;
    const double m = head->AlphaMultiplier();
    auto weight = [&](const CTrailPoint& p) {
        double w = p.opacity;
        if (p.t < kTaper) w *= p.t / kTaper;
        // Fades the ribbon towards the head: 0.02 behind it the weight is 0.4 of the opacity, and
        // at the head 0. The emitter's multiplier dims this stretch further, down to 2/3.
        if (fraction - p.t < kTaper) w = (m + 2) / 3 * ((fraction - p.t) / kTaper * w);
        return (AlphaByte(w * alpha) << 24) | colour;
    };
    uint16_t ia = points_.First();
    for (uint16_t ib = points_.Next(ia); ib != points_.End(); ia = ib, ib = points_.Next(ib)) {
        const CTrailPoint& a = points_[ia];
        const CTrailPoint& b = points_[ib];
        const uint32_t ca = weight(a), cb = weight(b);
        GfxQuad q{};
        q.v[0] = GfxVertex{float(a.leftX), float(a.leftY), 0, ca, 0, 0};
        q.v[1] = GfxVertex{float(b.leftX), float(b.leftY), 0, cb, 0, 0};
        q.v[2] = GfxVertex{float(b.rightX), float(b.rightY), 0, cb, 0, 0};
        q.v[3] = GfxVertex{float(a.rightX), float(a.rightY), 0, ca, 0, 0};
        q.tex = 0;
        q.blend = kRibbonBlend;
        g_engine->Gfx_RenderQuad(&q);
    }
}

// The ribbon's points are not consulted, so some may still be fading when this turns true.
bool CPSPolyTrailEffect::IsFinished() const { return !head || head->IsStopped(); }
