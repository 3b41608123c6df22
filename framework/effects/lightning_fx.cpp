/*
 * Draws flickering lightning as a tree of branches, each a row of points pushed sideways by noise
 * and stamped with a brush texture. SetPoints must come first: it fills the noise tables, builds
 * the path and creates the root branches. Update moves a branch before its children, because a
 * child reads its parent's displaced points and visibility, and it also starts and removes
 * children. Render only draws the positions left by the last displacement. Branches keep plain
 * pointers to their bolt and parent, so both must outlive them.
 */
#include "framework/effects/lightning_fx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/texture_region.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr int kMinBranchPoints = 5;
// A branch never gets more points than this, whatever its step.
constexpr int kMaxBranchPoints = 4096;
// Tries at finding a fitting place for a child; when all are rejected, no child is born in that
// update.
constexpr int kSpawnAttempts = 10;
// Smallest index distance between the two ends of an attached child, which therefore has at least
// 6 points.
constexpr int kMinAttachedSpan = 5;
constexpr double kFrameTime = 0.04;  // children are rolled for per 1/25 s
constexpr double kFineFrequency = 0.15;
// Keeps the noise coordinates well above zero, since Noise2 finds its cell by truncation, which
// equals rounding down only from 0 up.
constexpr double kNoiseOrigin = 4096;
constexpr double kMinFadedStep = 0.3;
constexpr double kCloseEnds = 10;
constexpr int kMaxSeed = 65535;

int RandInt(int min, int max) { return g_engine ? g_engine->Random_Int(min, max) : min; }
float RandFloat(float min, float max) { return g_engine ? g_engine->Random_Float(min, max) : min; }

double SCurve(double r) { return r * r * (3 - 2 * r); }
double Lerp(double t, double a, double b) { return a + t * (b - a); }

uint32_t AlphaByte(double a) {
    // Written as a negated test so that a value that is not a number also gives 0.
    if (!(a > 0)) return 0;
    if (a >= 1) return 255;
    return uint32_t(a * 255 + 0.5);
}

// Point count of a branch of length len: len / step, at least 5, at most the cap.
int PointCountFor(double len, double step) {
    // Length 300 with step 4 gives 75 points; a step of 0 or less falls to the minimum.
    const double q = step > 0 ? len / step : 0;
    if (!(q >= kMinBranchPoints)) return kMinBranchPoints;
    // Compared before the conversion, so a huge quotient cannot overflow the int.
    return q >= kMaxBranchPoints ? kMaxBranchPoints : int(q);
}

}  // namespace

// ---------------------------------------------------------------- bolt

CLightningFX::CLightningFX() = default;

CLightningFX::~CLightningFX() = default;

// Fills gradient noise tables with random directions and a shuffled index table. Running it again
// changes the shape of all displacement, so SetPoints gives a new bolt even for the same ends.
void CLightningFX::InitNoise() {
    // Keeps nine bits of the draw and maps them to -1 up to 255/256.
    auto rv = [] { return double((RandInt(0, kMaxSeed) & 511) - 256) / 256; };
    for (int i = 0; i < kNoiseSize; ++i) {
        p_[i] = i;
        g1_[i] = rv();
        g2_[i][0] = rv();
        g2_[i][1] = rv();
        // A zero vector would make the division below 0 / 0.
        if (g2_[i][0] == 0 && g2_[i][1] == 0) g2_[i][0] = 0.5;
        const double l2 = std::sqrt(g2_[i][0] * g2_[i][0] + g2_[i][1] * g2_[i][1]);
        g2_[i][0] /= l2;
        g2_[i][1] /= l2;
        for (double& c : g3_[i]) c = rv();
        if (g3_[i][0] == 0 && g3_[i][1] == 0) g3_[i][1] = 0.5;
        const double l3 = std::sqrt(g3_[i][0] * g3_[i][0] + g3_[i][1] * g3_[i][1] + g3_[i][2] * g3_[i][2]);
        for (double& c : g3_[i]) c /= l3;
    }
    // Shuffles the lower half only; the copy below must come afterwards so that both halves match.
    for (int i = kNoiseSize - 1; i > 0; --i) std::swap(p_[i], p_[RandInt(0, kMaxSeed) & 255]);
    // Repeats the tables past kNoiseSize, so an index such as p_[i + by0], at most 255 + 255,
    // needs no wrapping. The last two passes read entries this loop has already written.
    for (int i = 0; i < kNoiseSize + 2; ++i) {
        p_[kNoiseSize + i] = p_[i];
        g1_[kNoiseSize + i] = g1_[i];
        g2_[kNoiseSize + i][0] = g2_[i][0];
        g2_[kNoiseSize + i][1] = g2_[i][1];
        for (int k = 0; k < 3; ++k) g3_[kNoiseSize + i][k] = g3_[i][k];
    }
}

// Two-dimensional gradient noise: the four corner gradients of the cell around (u, v) are dotted
// with the distance to each corner and blended. At whole-number coordinates the result is 0.
double CLightningFX::Noise2(double u, double v) const {
    // Larger or non-finite values could not be converted to int64_t or would have lost their
    // fraction's precision.
    if (!std::isfinite(u) || !std::isfinite(v) || std::fabs(u) > 1e15 || std::fabs(v) > 1e15) return 0;
    const int64_t tu = int64_t(u), tv = int64_t(v);
    // The pattern repeats after 256 cells; the mask also keeps the neighbour of cell 255 at cell
    // 0.
    const int bx0 = int(tu & 255), bx1 = (bx0 + 1) & 255;
    const int by0 = int(tv & 255), by1 = (by0 + 1) & 255;
    const double rx0 = u - double(tu), rx1 = rx0 - 1;
    const double ry0 = v - double(tv), ry1 = ry0 - 1;
    const int i = p_[bx0], j = p_[bx1];
    // Smoothed fractions have zero slope at 0 and 1, so neighbouring cells join without a crease.
    const double sx = SCurve(rx0), sy = SCurve(ry0);
    auto dot = [&](int k, double rx, double ry) { return g2_[k][0] * rx + g2_[k][1] * ry; };
    const double a = Lerp(sx, dot(p_[i + by0], rx0, ry0), dot(p_[j + by0], rx1, ry0));
    const double b = Lerp(sx, dot(p_[i + by1], rx0, ry1), dot(p_[j + by1], rx1, ry1));
    return Lerp(sy, a, b);
}

void CLightningFX::SetPoints(double x0, double y0, double x1, double y1, double amplitude) {
    // 0 means no override, and Displace then uses the amplitude from the parameters.
    amplitudeOverride = amplitude > 0 ? amplitude : 0;
    InitNoise();
    // Near-coincident ends would give almost no length or direction. From (100,100) to (103,102)
    // the distance counted is 5, so the end moves to (113,112).
    if (std::fabs(x0 - x1) + std::fabs(y0 - y1) < kCloseEnds) {
        x1 += kCloseEnds;
        y1 += kCloseEnds;
    }
    path.controlPoints = {{float(x0), float(y0)}, {float(x0), float(y0)}, {float(x1), float(y1)},
                          {float(x1), float(y1)}};
    path.Rebuild();
    // Must be set before the branches are built, as they take their length and point count from
    // it.
    boltLength = path.Length();
    branches.clear();
    BuildBranches();
}

void CLightningFX::BuildBranches() {
    // The roots share one path but draw their own seeds, so they wander differently.
    for (int k = 0; k < params.initialBranchCount; ++k) {
        auto branch = std::make_unique<CLightningBranch>();
        branch->Init(this, 0);
        branches.push_back(std::move(branch));
    }
}

void CLightningFX::Update(double dt) {
    for (size_t k = 0; k < branches.size();) {
        branches[k]->Update(dt);
        // After an erase the next branch has moved into slot k, so k stays put.
        if (branches[k]->finished)
            branches.erase(branches.begin() + long(k));
        else
            ++k;
    }
}

void CLightningFX::Render(double alpha) {
    for (const auto& b : branches) b->Render(alpha, offsetX, offsetY);
}

// ---------------------------------------------------------------- branches

void CLightningBranch::Init(CLightningFX* owner, int g) {
    // Finishes a branch's setup. For generation 0 it also sets the look and the points; for a
    // child the caller must already have set the points, length, life, freeTip and inherited
    // values, because they are used as they are.
    bolt = owner;
    const CLightningFXParams& P = bolt->params;
    generation = g;
    age = 0;
    coarseSeed = RandInt(0, kMaxSeed);
    fineSeed = RandInt(0, kMaxSeed);
    fineTime = coarseTime = 0;
    finished = false;
    startOffsetX = startOffsetY = endOffsetX = endOffsetY = 0;
    // A new branch has no visibility until its first Update.
    ownVisibility = visibility = 0;
    if (g == 0) {
        freeTip = false;
        // Update tests life > 0, so a root does not expire.
        life = -1;
        alpha = P.baseAlpha;
        attachedLimit = P.childrenMaxCount;
        attachedChance = P.childrenProbability;
        detachedLimit = P.childrenMaxDetachedCount;
        detachedChance = P.childrenDetachedProbability;
        thickness = P.thickness;
        BuildPathPoints();
        ApplyFades(1, 1);
    }
    // Displace multiplies by the damping, so this has to run first.
    ComputeDamping();
    Displace();
}

void CLightningBranch::BuildPathPoints() {
    const CLightningFXParams& P = bolt->params;
    length = bolt->boltLength;
    const int n = PointCountFor(length, P.stepPerLength);
    pointCount = n;
    // PointCountFor returns at least 5, so the first, second and last points used below exist.
    points.assign(size_t(n), CLightningPoint{});
    const Spline2D& path = bolt->path;
    const vector2f first = path.controlPoints.front(), last = path.controlPoints.back();
    points[0].x = first.x;
    points[0].y = first.y;
    points[size_t(n - 1)].x = last.x;
    points[size_t(n - 1)].y = last.y;
    points[size_t(n - 1)].s = length;
    for (int i = 1; i < n - 1; ++i) {
        CLightningPoint& p = points[size_t(i)];
        // Spacing is length / n while the last point sits at the full length: length 100 with 5
        // points gives 0, 20, 40, 60, 100.
        p.s = i * length / n;
        const vector2f at = path.GetPointAtLength(float(p.s));
        p.x = at.x;
        p.y = at.y;
    }
    for (int i = 1; i < n; ++i) {
        CLightningPoint& p = points[size_t(i)];
        const CLightningPoint& q = points[size_t(i - 1)];
        const double dx = p.x - q.x, dy = p.y - q.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len > 0) {
            // The segment direction turned a quarter turn, (dx, dy) to (-dy, dx); displacement
            // runs along it.
            p.nx = -dy / len;
            p.ny = dx / len;
        } else {
            // Coinciding points have no direction, so the previous normal carries on.
            p.nx = q.nx;
            p.ny = q.ny;
        }
    }
    // The first point has no segment before it and shares the normal of the second.
    points[0].nx = points[1].nx;
    points[0].ny = points[1].ny;
}

void CLightningBranch::BuildStraightPoints(double sx, double sy, double ex, double ey, double len) {
    const CLightningFXParams& P = bolt->params;
    length = len;
    const int n = PointCountFor(len, P.stepPerLength);
    pointCount = n;
    points.assign(size_t(n), CLightningPoint{});
    const double dist = std::hypot(ex - sx, ey - sy);
    // With equal ends the direction falls back to (1, 0), which avoids dividing by 0.
    const double dx = dist > 0 ? (ex - sx) / dist : 1, dy = dist > 0 ? (ey - sy) / dist : 0;
    for (int i = 0; i < n; ++i) {
        CLightningPoint& p = points[size_t(i)];
        if (i == 0) {
            p.x = sx;
            p.y = sy;
        } else if (i == n - 1) {
            p.x = ex;
            p.y = ey;
            p.s = len;
        } else {
            p.s = i * len / n;
            p.x = sx + p.s * dx;
            p.y = sy + p.s * dy;
        }
        p.nx = -dy;
        p.ny = dx;
    }
}

// Sets how alpha and thickness change along the branch. Both hold their start value up to their
// fade point, then move in a straight line to the value given for the tip.
void CLightningBranch::ApplyFades(double a0, double t0) {
    const CLightningFXParams& P = bolt->params;
    const double L = length;
    auto factor = [&](double s, double start, double point1, double max) {
        // Also covers a fade point of 1 or more, where the divisor below could be 0.
        if (s <= point1 * L) return start;
        const double f = (L - s) / (L - point1 * L);
        // With start 1, point1 0.5, max 0 and L 200, s 150 gives f 0.5 and a factor of 0.5; at s
        // 200 it reaches max.
        return (1 - f) * (max - start) + start;
    };
    for (CLightningPoint& p : points) {
        p.alphaFactor = factor(p.s, a0, P.alphaFadePoint1, P.alphaFadeMax);
        p.thicknessFactor = factor(p.s, t0, P.thicknessFadePoint1, P.thicknessFadeMax);
    }
}

// Works out how far the noise may move each point, from 1 - smoothing near an end up to 1 further
// in. With 40 points, fractions 0.25 and 0.5 and smoothing 1, points 0 to 9 stay at 0 and points
// 10 to 19 rise from 0 to 0.9.
void CLightningBranch::ComputeDamping() {
    const CLightningFXParams& P = bolt->params;
    for (CLightningPoint& p : points) p.damping = 1;
    double p1, p2, m1, m2;
    if (generation == 0) {
        p1 = P.smoothPoint1;
        p2 = P.smoothPoint2;
        m1 = P.smoothMaxSmoothing1;
        m2 = P.smoothMaxSmoothing2;
    } else {
        p1 = P.childSmoothPoint1;
        p2 = P.childSmoothPoint2;
        m1 = P.childSmoothMaxSmoothing1;
        // A free tip gets no smoothing, so it swings with the full noise while the attached start
        // follows the child settings.
        m2 = freeTip ? 0 : P.childSmoothMaxSmoothing2;
    }
    const int n = int(points.size());
    // Fractions outside 0..1 are held to the branch: no index leaves the points.
    auto count = [n](double fraction) {
        const double c = double(n) * fraction;
        if (!(c > 0)) return 0;
        return c >= n ? n : int(c);
    };
    const int c1 = count(p1);
    // Held to at least c1, so the ramp is empty rather than running backwards when the second
    // fraction is the smaller.
    const int c2 = std::max(count(p2), c1);
    for (int k = 0; k < c1; ++k) {
        points[size_t(k)].damping = 1 - m1;
        points[size_t(n - 1 - k)].damping = 1 - m2;
    }
    for (int k = c1; k < c2; ++k) {
        const double u = double(k - c1) / (c2 - c1);
        points[size_t(k)].damping = (1 - m1) + u * m1;
        points[size_t(n - 1 - k)].damping = (1 - m2) + u * m2;
    }
}

// Recomputes the drawn position from the resting x and y, so repeated calls do not accumulate
// drift. Two noise waves are added, a slow coarse one and a quick fine one.
void CLightningBranch::Displace() {
    const CLightningFXParams& P = bolt->params;
    // A multiplier of 0 is read as 1, because it is divided by below.
    const double wavelength = P.bigHarmonicWavelengthMultiplier != 0 ? P.bigHarmonicWavelengthMultiplier : 1.0;
    double ff = kFineFrequency;
    double fc = 0.025 / wavelength * 0.3;
    if (generation > 0 && length > 0) {
        // A child half as long as the bolt gets twice the frequency, so its fewer points still
        // show a comparable amount of bending.
        ff *= bolt->boltLength / length;
        fc *= bolt->boltLength / length;
    }
    // The override replaces only the fine amplitude; the coarse wave keeps its parameter.
    const double small = bolt->amplitudeOverride > 0 ? bolt->amplitudeOverride : P.smallHarmonicAmplitudeMultiplier;
    const int n = int(points.size());
    for (int i = 0; i < n; ++i) {
        CLightningPoint& p = points[size_t(i)];
        // The seed picks a region of the noise, i steps along it, and time shifts both
        // coordinates, which makes the shape change smoothly.
        p.fine = bolt->Noise2((std::abs(fineSeed) + i + fineTime) * ff + kNoiseOrigin, fineTime * ff + kNoiseOrigin);
        p.coarse = bolt->Noise2((std::abs(coarseSeed) + i + coarseTime) * fc + kNoiseOrigin,
                                coarseTime * fc + kNoiseOrigin);
        const double w = p.damping;
        // The offset grows with branch length: coarse 0.5, damping 1, length 200 and multiplier
        // 0.4 contribute 0.5 * 0.5 * 200 * 0.4 = 20.
        const double off = p.coarse * w * 0.5 * length * P.bigHarmonicAmplitudeMultiplier +
                           p.fine * w * 0.5 * length * small;
        p.dx = p.x + p.nx * off;
        p.dy = p.y + p.ny * off;
        const double f = n > 1 ? double(i) / (n - 1) : 0;
        // Blends the movement of the two parent points along the child, so its ends stay on the
        // parent while the middle gets a mix.
        p.dx += startOffsetX * (1 - f) + endOffsetX * f;
        p.dy += startOffsetY * (1 - f) + endOffsetY * f;
    }
}

void CLightningBranch::Update(double dt) {
    const CLightningFXParams& P = bolt->params;
    age += dt;
    // Fades in linearly; an appear time of 0 takes the first case at ages from 0 up, so it is not
    // divided by.
    ownVisibility = age >= P.branchAppearTime ? 1 : age / P.branchAppearTime;
    if (life > 0) {
        if (age >= life) {
            finished = true;
            ownVisibility = 0;
        } else if (age >= life - P.branchDisappearTime) {
            // Replaces the fade-in value when the two overlap. With life 2 and disappear time 0.5,
            // age 1.75 gives 0.5. A disappear time of 0 cannot get here, as age < life.
            ownVisibility = (life - age) / P.branchDisappearTime;
        }
    }
    // The parent was updated earlier in the same pass, so fading a branch fades its whole subtree
    // at once.
    visibility = parent ? ownVisibility * parent->visibility : ownVisibility;

    double coarseSpeed = P.bigHarmonicWavelengthMultiplier * 0.1 * P.bigHarmonicSpeedMultiplier * 0.8 * 10;
    double fineSpeed = P.smallHarmonicSpeedMultiplier;
    if (generation > 0 && bolt->boltLength > 0) {
        // The inverse of the frequency factor in Displace, so the two cancel and children flicker
        // at the pace of the bolt.
        coarseSpeed *= length / bolt->boltLength;
        fineSpeed *= length / bolt->boltLength;
    }
    // Elapsed time in steps of 0.04: dt 0.02 gives 0.5, which halves both the noise movement and
    // the chance of a child.
    const double k = dt / kFrameTime;
    fineTime += k * fineSpeed;
    coarseTime += k * coarseSpeed;

    if (parent) {
        const CLightningPoint& a = parent->points[size_t(attachIndex)];
        // How far the parent's noise has moved the attachment point from rest. This relies on the
        // parent having been displaced already and has to precede this branch's own Displace.
        startOffsetX = a.dx - a.x;
        startOffsetY = a.dy - a.y;
        if (freeTip) {
            endOffsetX = endOffsetY = 0;
        } else {
            // Read only for attached children, since a free tip has endIndex -1.
            const CLightningPoint& b = parent->points[size_t(endIndex)];
            endOffsetX = b.dx - b.x;
            endOffsetY = b.dy - b.y;
        }
    }
    Displace();

    // A chance of 0.1 per step with k 2 becomes 0.2; a product above 1 makes the attempt certain.
    if (attachedChance * k > RandFloat(0, 1)) SpawnAttachedChild();
    if (detachedChance * k > RandFloat(0, 1)) SpawnDetachedChild();

    // Runs after the spawning, so a new child gets its first Update, and with it some visibility,
    // in the same frame.
    for (auto* list : {&attached, &detached})
        for (size_t c = 0; c < list->size();) {
            (*list)[c]->Update(dt);
            if ((*list)[c]->finished)
                list->erase(list->begin() + long(c));  // with its whole subtree
            else
                ++c;
        }
}

// Passes on the limits, chances and look, each reduced by its own decay: a thickness of 8 with
// decay 0.25 becomes 6. The generation overrides must be applied afterwards or they would be
// overwritten.
void CLightningBranch::InheritFrom(CLightningBranch& child) {
    const CLightningFXParams& P = bolt->params;
    child.parent = this;
    child.attachedLimit = (1 - P.childrenMaxCountDecay) * attachedLimit;
    child.detachedLimit = (1 - P.childrenMaxDetachedCountDecay) * detachedLimit;
    child.attachedChance = (1 - P.childrenProbabilityDecay) * attachedChance;
    child.detachedChance = (1 - P.childrenDetachedProbabilityDecay) * detachedChance;
    child.thickness = (1 - P.thicknessDecay) * thickness;
    child.alpha = (1 - P.baseAlphaDecay) * alpha;
}

void CLightningBranch::SpawnAttachedChild() {
    const CLightningFXParams& P = bolt->params;
    // The limit is fractional and compared with the present count: 2.5 allows a third child but
    // not a fourth.
    if (!(P.childrenMaxGenerations > generation) || !(attachedLimit > double(attached.size()))) return;
    const int n = int(points.size());
    for (int attempt = 0; attempt < kSpawnAttempts; ++attempt) {
        int a = RandInt(0, n - 1), b = RandInt(0, n - 1);
        // Too short a stretch uses up an attempt and new ends are drawn.
        if (std::abs(b - a) < kMinAttachedSpan) continue;
        if (a > b) std::swap(a, b);
        const double span = points[size_t(b)].s - points[size_t(a)].s;
        // The length tests compare the stretch with this branch, with the bolt and with an
        // absolute minimum; the other two reject a tip that has faded too far.
        if (span < P.childFilterMinLengthChildParentRatio * length ||
            span < P.childFilterMinLengthChildRootRatio * bolt->boltLength ||
            span < P.childFilterMinLengthAbsoluteValue ||
            points[size_t(b)].alphaFactor < P.childFilterMinTipFadeAlpha ||
            points[size_t(b)].thicknessFactor < P.childFilterMinTipFadeThickness)
            continue;

        auto child = std::make_unique<CLightningBranch>();
        child->life = RandFloat(float(P.childrenLifeSpanMin), float(P.childrenLifeSpanMax));
        child->freeTip = false;
        InheritFrom(*child);
        child->attachIndex = a;
        child->endIndex = b;
        // Keeps the index inside the override arrays, which go by the parent's generation. A
        // negative entry means the inherited value stays.
        if (generation < kLightningOverrideGenerations) {
            const int g = generation;
            if (P.childGenThickness[g] >= 0) child->thickness = P.childGenThickness[g];
            if (P.childGenBaseAlpha[g] >= 0) child->alpha = P.childGenBaseAlpha[g];
            if (P.childGenProbability[g] >= 0) child->attachedChance = P.childGenProbability[g];
            if (P.childGenDetachedProbability[g] >= 0) child->detachedChance = P.childGenDetachedProbability[g];
        }
        // Copies the stretch with both ends included, so the child rests exactly on its parent and
        // takes over its normals and fade factors.
        child->points.assign(points.begin() + a, points.begin() + b + 1);
        const double s0 = child->points.front().s;
        // Distances restart at 0 for the child: a stretch from 60 to 140 becomes 0 to 80, and its
        // last s is the child's length.
        for (CLightningPoint& p : child->points) p.s -= s0;
        child->length = child->points.back().s;
        child->pointCount = int(child->points.size());
        // Comes last, because damping and displacement need the points, length and freeTip set
        // above.
        child->Init(bolt, generation + 1);
        attached.push_back(std::move(child));
        return;
    }
}

void CLightningBranch::SpawnDetachedChild() {
    const CLightningFXParams& P = bolt->params;
    if (!(P.childrenMaxDetachedGenerations > generation) || !(detachedLimit > double(detached.size()))) return;
    const int n = int(points.size());
    // Only the fork point changes between attempts; the length tests give the same answer each
    // time.
    for (int attempt = 0; attempt < kSpawnAttempts; ++attempt) {
        const int a = RandInt(0, n - 1);
        const double len = (1 - P.detachedChildrenLengthDecay) * length;
        // A fork of no length has no direction.
        if (!(len > 0) || length < P.detachedChildFilterMinLengthChildRootRatio * bolt->boltLength ||
            length < P.detachedChildFilterMinLengthAbsoluteValue ||
            points[size_t(a)].alphaFactor < P.detachedChildFilterMinTipFadeAlpha ||
            points[size_t(a)].thicknessFactor < P.detachedChildFilterMinTipFadeThickness)
            continue;

        auto child = std::make_unique<CLightningBranch>();
        child->life = RandFloat(float(P.detachedChildrenLifeSpanMin), float(P.detachedChildrenLifeSpanMax));
        child->freeTip = true;
        InheritFrom(*child);
        child->attachIndex = a;
        child->endIndex = -1;
        if (generation < kLightningOverrideGenerations) {
            const int g = generation;
            if (P.detachedChildGenThickness[g] >= 0) child->thickness = P.detachedChildGenThickness[g];
            if (P.detachedChildGenBaseAlpha[g] >= 0) child->alpha = P.detachedChildGenBaseAlpha[g];
            if (P.detachedChildGenProbability[g] >= 0) child->attachedChance = P.detachedChildGenProbability[g];
            if (P.detachedChildGenDetachedProbability[g] >= 0)
                child->detachedChance = P.detachedChildGenDetachedProbability[g];
        }
        const CLightningPoint& at = points[size_t(a)];
        const double r = RandFloat(0, 1);
        const double v = P.detachedChildrenAngleVariation;
        // The normal's angle less a quarter turn is the direction of the parent's segment. The
        // random part is centred on it: a variation of 0.25 allows 45 degrees to either side.
        const float theta = float(r * v * kTwoPi + (std::atan2(at.ny, at.nx) - kHalfPi - v * kTwoPi * 0.5));
        const double ex = at.x + double(float(std::cos(theta))) * len;
        const double ey = at.y + double(float(std::sin(theta))) * len;
        // Set ahead of Init because the two calls below already read the parameters through it.
        child->bolt = bolt;
        child->BuildStraightPoints(at.x, at.y, ex, ey, len);
        // Starts from the parent's factors at the fork, so alpha and thickness do not jump there.
        child->ApplyFades(at.alphaFactor, at.thicknessFactor);
        child->Init(bolt, generation + 1);
        detached.push_back(std::move(child));
        return;
    }
}

// ---------------------------------------------------------------- drawing

void CLightningBranch::Render(double a, double ox, double oy) const {
    // Draws from the second point on, one segment per pair; children follow, so they lie over
    // their parent.
    for (size_t i = 1; i < points.size(); ++i) {
        const CLightningPoint& p = points[i - 1];
        const CLightningPoint& q = points[i];
        const double x0 = p.dx + ox, y0 = p.dy + oy, x1 = q.dx + ox, y1 = q.dy + oy;
        // Unfaded segments take the simpler path with one colour and size for all stamps.
        if (p.alphaFactor == 1 && q.alphaFactor == 1 && p.thicknessFactor == 1 && q.thicknessFactor == 1)
            DrawSegment(x0, y0, x1, y1, a);
        else
            DrawSegmentFaded(x0, y0, x1, y1, p.alphaFactor, q.alphaFactor, p.thicknessFactor, q.thicknessFactor, a);
    }
    for (const auto& c : attached) c->Render(a, ox, oy);
    for (const auto& c : detached) c->Render(a, ox, oy);
}

void CLightningBranch::DrawSegment(double x0, double y0, double x1, double y1, double a) const {
    const CLightningFXParams& P = bolt->params;
    if (!P.texture || !(P.brushPointStep > 0)) return;
    const double base = alpha * visibility * a;
    // The alpha is placed by OR, so the top byte of P.colour has to be 0 for the result to be
    // exact.
    const uint32_t colour = (AlphaByte(base) << 24) | P.colour;
    const double len = std::hypot(x1 - x0, y1 - y0);
    const double stamps = len / P.brushPointStep;
    // A segment shorter than two steps gets no stamps here; the upper bound limits the work and
    // keeps the conversion to int in range.
    if (!(stamps >= 2 && stamps < kMaxBrushStamps + 1)) return;
    const int n = int(stamps);
    const double dx = (x1 - x0) / len, dy = (y1 - y0) / len;
    // Length 10 with step 3 puts stamps at 0, 3 and 6; the segment's end is left to the following
    // segment.
    for (int k = 0; k < n; ++k)
        DrawBrush(x0 + k * P.brushPointStep * dx, y0 + k * P.brushPointStep * dy, colour, thickness);
}

void CLightningBranch::DrawSegmentFaded(double x0, double y0, double x1, double y1, double aP, double aQ, double tP,
                                        double tQ, double a) const {
    const CLightningFXParams& P = bolt->params;
    if (!P.texture || !(P.brushPointStep > 0)) return;
    const double base = alpha * visibility * a;
    const uint32_t rgb = P.colour;
    // Stamped before the length is known, so coinciding points still leave one mark.
    DrawBrush(x0, y0, (AlphaByte(base * aP) << 24) | rgb, tP * thickness);
    const double len = std::hypot(x1 - x0, y1 - y0);
    if (!(len > 0)) return;
    const double dx = (x1 - x0) / len, dy = (y1 - y0) / len;
    // Thinner brushes are set closer together to avoid gaps, within limits: step 4 gives 2 at
    // factor 0.5, and 0.3 at factor 0.05.
    const double step = std::max(kMinFadedStep, std::min(P.brushPointStep * tP, P.brushPointStep));
    double travelled = 0, x = x0, y = y0;
    // Stops once less than one full brush step remains, or at the stamp cap.
    for (int stamps = 1; travelled <= len - P.brushPointStep && stamps < kMaxBrushStamps; ++stamps) {
        x += step * dx;
        y += step * dy;
        travelled += step;
        // The share of the segment covered, which blends alpha and thickness from the first
        // point's factors to the second's.
        const double u = travelled / len;
        DrawBrush(x, y, (AlphaByte(base * (aP + u * (aQ - aP))) << 24) | rgb, (tP + u * (tQ - tP)) * thickness);
    }
}

void CLightningBranch::DrawBrush(double x, double y, uint32_t colour, double size) const {
    const CTextureRegion* region = bolt->params.texture;
    if (!region || !g_engine) return;
    // The half pixel moves the centre from the pixel's corner to its middle; h is half the side,
    // so size is the full width of the stamp.
    const double cx = x + 0.5, cy = y + 0.5, h = size * 0.5;
    float u0, v0, u1, v1;
    region->GetTexCoords(&u0, &v0, &u1, &v1);
    GfxQuad q{};
    q.v[0] = GfxVertex{float(cx - h), float(cy - h), 0, colour, u0, v0};
    q.v[1] = GfxVertex{float(cx + h), float(cy - h), 0, colour, u1, v0};
    q.v[2] = GfxVertex{float(cx + h), float(cy + h), 0, colour, u1, v1};
    q.v[3] = GfxVertex{float(cx - h), float(cy + h), 0, colour, u0, v1};
    q.tex = region->Texture();
    q.blend = 0;
    g_engine->Gfx_RenderQuad(&q);
}
