/*
 * Measures a piecewise cubic curve by its length and finds the point at a given distance along it.
 * Rebuild walks the control points segment by segment; the builder splits each segment into short
 * chords in a linked list, which is then copied into the table. Lookups search that table by
 * distance and interpolate between two neighbouring entries. They read the table, not the curve,
 * so Rebuild must run again after the control points, basis or order change.
 */
#include "framework/effects/spline.h"

#include <cmath>
#include <iterator>
#include <list>

namespace {

using Entry = Spline2D::ArcEntry;

constexpr float kMaxHalfLength = 50.0f;
constexpr float kMaxChordError = 0.001f;
// Far deeper than any curve on the canvas needs; stops a degenerate interval whose
// midpoint can no longer be told apart in single precision.
constexpr int kMaxSubdivisionDepth = 40;
// Far more points than any curve on the canvas needs (each covers up to 100 pixels
// of it); a curve thousands of canvases long is drawn coarser instead of taking
// minutes to build.
constexpr size_t kMaxEntries = 4096;

// Squares in single precision, the root in double.
float Distance(float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float sq = dx * dx + dy * dy;
    return float(std::sqrt(double(sq)));
}

// The entries sit in a list because Subdivide holds iterators across insertions, which a list
// leaves valid.
struct Builder {
    const Spline2D& spline;
    const std::vector<vector2f>& p;
    size_t n;
    std::list<Entry> entries;

    // Indices wrap at n: with 6 points and order 3, the segment at 3 reads points 3, 4, 5 and 0.
    vector2f Eval(size_t i, float t) const {
        const vector2f& p0 = p[i % n];
        const vector2f& p1 = p[(i + 1) % n];
        const vector2f& p2 = p[(i + 2) % n];
        const vector2f& p3 = p[(i + 3) % n];
        return {spline.EvalBasis(p0.x, p1.x, p2.x, p3.x, t), spline.EvalBasis(p0.y, p1.y, p2.y, p3.y, t)};
    }

    void Subdivide(std::list<Entry>::iterator a, std::list<Entry>::iterator b, size_t i, int depth) {
        if (depth > kMaxSubdivisionDepth || entries.size() >= kMaxEntries) return;
        const float tm = (a->t + b->t) * 0.5f;
        // Until Rebuild scales it, t counts whole segments: with order 3 and i = 3, tm = 1.5 gives
        // the local u = 0.5.
        const float u = tm - float(i) / float(spline.order);
        const vector2f m = Eval(i, u);
        const float d1 = Distance(a->x, a->y, m.x, m.y);
        const float d2 = Distance(m.x, m.y, b->x, b->y);
        const float chord = Distance(a->x, a->y, b->x, b->y);
        const float err = (d1 + d2) - chord;
        // Written as a negation so that NaN lengths end the splitting.
        if (!(d1 > kMaxHalfLength || err > kMaxChordError)) return;
        // b and all entries after it were measured over the straight chord, so they move on by the
        // excess: halves of 30 and 30 over a chord of 50 shift b from 50 to 60.
        for (auto it = b; it != entries.end(); ++it) it->s += err;
        auto mid = entries.insert(b, Entry{tm, a->s + d1, m.x, m.y});
        // The first half goes first, since its splits raise mid->s, from which the second half
        // measures.
        Subdivide(a, mid, i, depth + 1);
        Subdivide(mid, b, i, depth + 1);
    }
};

}  // namespace

float Spline2D::EvalBasis(float p0, float p1, float p2, float p3, float t) const {
    double row[4];
    for (int i = 0; i < 4; ++i) {
        const vector4f& r = basis.row[i];
        row[i] = double(r.x) * p0 + double(r.y) * p1 + double(r.z) * p2 + double(r.w) * p3;
    }
    const double t2 = double(t) * t, t3 = t2 * t;
    return float(row[3] + row[2] * t + row[1] * t2 + row[0] * t3);
}

void Spline2D::Rebuild() {
    table.clear();
    const size_t n = controlPoints.size();
    const size_t m = size_t(order);
    if (m == 0 || n < m + 1) return;  // no segment: no curve

    Builder b{*this, controlPoints, n, {}};
    const vector2f start = b.Eval(0, 0);
    b.entries.push_back(Entry{0, 0, start.x, start.y});
    for (size_t i = 0; i < n - m + 1; i += m) {
        const vector2f e = b.Eval(i, 1);
        const Entry& last = b.entries.back();
        const Entry next{float(i + m) / float(m), last.s + Distance(last.x, last.y, e.x, e.y), e.x, e.y};
        // Taken before the push, while the last entry is still this segment's start.
        auto a = std::prev(b.entries.end());
        b.entries.push_back(next);
        b.Subdivide(a, std::prev(b.entries.end()), i, 0);
    }
    const float lastT = b.entries.back().t;
    table.reserve(b.entries.size());
    for (Entry e : b.entries) {
        // With two segments the joint at t = 1 becomes 0.5.
        e.t /= lastT;
        table.push_back(e);
    }
}

size_t Spline2D::FindSegment(float s) const {
    if (table.size() < 2) return 0;
    const bool ascending = table.back().s >= table.front().s;
    size_t lo = 0, hi = table.size();
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        // Keeps lo at or before s in either direction of the table; an s past the end yields the
        // last index.
        if ((s >= table[mid].s) == ascending)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

vector2f Spline2D::GetPointAtLength(float s) const {
    if (table.empty()) return controlPoints.empty() ? vector2f{} : controlPoints.front();
    const Entry& first = table.front();
    const Entry& last = table.back();
    if (s <= first.s) return {first.x, first.y};
    if (s >= last.s) return {last.x, last.y};
    const size_t i = FindSegment(s);
    if (i + 1 >= table.size()) return {last.x, last.y};
    const Entry& a = table[i];
    const Entry& b = table[i + 1];
    const float span = b.s - a.s;
    if (!(span > 0)) return {a.x, a.y};
    // Each end is weighted by the distance to the other: s = 12 between 10 and 20 takes 0.8 of a
    // and 0.2 of b.
    return {(a.x * (b.s - s) + b.x * (s - a.s)) / span, (a.y * (b.s - s) + b.y * (s - a.s)) / span};
}
