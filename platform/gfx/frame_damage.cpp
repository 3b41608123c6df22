#include "platform/gfx/frame_damage.h"

#include <algorithm>
#include <cstring>

namespace platform::gfx::damage {

Rect Union(const Rect& a, const Rect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return Rect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Rect Intersection(const Rect& a, const Rect& b) {
    Rect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    return r.Empty() ? Rect{} : r;
}

bool Touch(const Rect& a, const Rect& b) {
    return !a.Empty() && !b.Empty() && a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

void RectSet::Absorb(Rect r) {
    for (size_t i = 0; i < rects_.size();) {
        if (Touch(rects_[i], r)) {
            r = Union(rects_[i], r);
            rects_[i] = rects_.back();
            rects_.pop_back();
            i = 0;  // the larger rectangle may now touch one already passed
        } else {
            ++i;
        }
    }
    rects_.push_back(r);
}

void RectSet::Add(Rect r) {
    if (r.Empty()) return;
    for (const Rect& e : rects_)
        if (e.x0 <= r.x0 && e.y0 <= r.y0 && r.x1 <= e.x1 && r.y1 <= e.y1) return;
    Absorb(r);
    while (rects_.size() > limit_) {
        size_t bestA = 0, bestB = 1;
        int64_t bestGrowth = INT64_MAX;
        for (size_t a = 0; a < rects_.size(); ++a)
            for (size_t b = a + 1; b < rects_.size(); ++b) {
                const int64_t growth = Union(rects_[a], rects_[b]).Area() - rects_[a].Area() - rects_[b].Area();
                if (growth < bestGrowth) {
                    bestGrowth = growth;
                    bestA = a;
                    bestB = b;
                }
            }
        const Rect joined = Union(rects_[bestA], rects_[bestB]);
        rects_.erase(rects_.begin() + long(bestB));
        rects_.erase(rects_.begin() + long(bestA));
        Absorb(joined);
    }
}

Rect RectSet::Bounds() const {
    Rect r;
    for (const Rect& e : rects_) r = Union(r, e);
    return r;
}

int64_t RectSet::Area() const {
    int64_t area = 0;
    for (const Rect& e : rects_) area += e.Area();
    return area;
}

void Frame::Clear() {
    commands.clear();
    bytes.clear();
    boxes.clear();
    startsCleared = false;
}

void Frame::Add(const void* state, size_t stateBytes, const void* vertices, size_t vertexBytes, size_t primBytes,
                const Rect* primBoxes, size_t boxCount, const Rect& cover) {
    Command c;
    c.cover = cover;
    c.stateAt = uint32_t(bytes.size());
    c.stateBytes = uint32_t(stateBytes);
    const auto* s = static_cast<const unsigned char*>(state);
    bytes.insert(bytes.end(), s, s + stateBytes);
    c.vertexAt = uint32_t(bytes.size());
    c.vertexBytes = uint32_t(vertexBytes);
    if (vertexBytes) {
        const auto* v = static_cast<const unsigned char*>(vertices);
        bytes.insert(bytes.end(), v, v + vertexBytes);
    }
    c.primBytes = uint32_t(primBytes);
    c.boxAt = uint32_t(boxes.size());
    c.boxCount = uint32_t(boxCount);
    for (size_t i = 0; i < boxCount; ++i) {
        boxes.push_back(primBoxes[i]);
        c.bounds = Union(c.bounds, primBoxes[i]);
    }
    commands.push_back(c);
}

namespace {

// Where the damage goes: a box is left out when a later command of the new frame
// covers it whole, whatever was under it (the picture over it is the same in both
// frames, or it changed and its own box is damaged). Boxes are added with the
// place of the run they come from.
struct Sink {
    struct Cover {
        size_t run;
        Rect rect;
    };
    RectSet* damage;
    std::vector<Cover> covers;

    void Add(const Rect& box, size_t run) {
        for (const Cover& c : covers)
            if (c.run > run && c.rect.x0 <= box.x0 && c.rect.y0 <= box.y0 && box.x1 <= c.rect.x1 && box.y1 <= c.rect.y1)
                return;
        damage->Add(box);
    }
};

void AddBoxes(const Frame& f, const Command& c, Sink* sink, size_t run) {
    for (uint32_t i = 0; i < c.boxCount; ++i) sink->Add(f.boxes[c.boxAt + i], run);
}

bool SameState(const Frame& fa, const Command& a, const Frame& fb, const Command& b) {
    return a.stateBytes == b.stateBytes && std::memcmp(fa.State(a), fb.State(b), a.stateBytes) == 0;
}

// A draw whose every primitive has its box.
bool PerPrimitive(const Command& c) {
    return c.primBytes && c.vertexBytes % c.primBytes == 0 && c.vertexBytes / c.primBytes == c.boxCount;
}

// Commands one after the other that draw primitives in the same state: together they
// draw what one draw of all their primitives would, so a primitive that passes from
// one to the next (because one came or went before it) changes no pixel.
struct Run {
    size_t first = 0, count = 0;
};

void Runs(const Frame& f, std::vector<Run>* runs) {
    runs->clear();
    for (size_t i = 0; i < f.commands.size(); ++i) {
        const Command& c = f.commands[i];
        if (!runs->empty()) {
            const Command& last = f.commands[runs->back().first + runs->back().count - 1];
            if (PerPrimitive(last) && PerPrimitive(c) && last.primBytes == c.primBytes && SameState(f, last, f, c)) {
                ++runs->back().count;
                continue;
            }
        }
        runs->push_back(Run{i, 1});
    }
}

struct Prim {
    const unsigned char* bytes;
    Rect box;
};

void Prims(const Frame& f, const Run& r, std::vector<Prim>* prims) {
    prims->clear();
    for (size_t i = r.first; i < r.first + r.count; ++i) {
        const Command& c = f.commands[i];
        for (uint32_t p = 0; p < c.boxCount; ++p)
            prims->push_back(Prim{f.Vertices(c) + size_t(p) * c.primBytes, f.boxes[c.boxAt + p]});
    }
}

// How far ahead two lists (of primitives, or of runs) are searched for the place
// where they agree again after what differs.
constexpr size_t kLookAhead = 8;

// Two lists that differ at a[i] and b[j]: how many of each to pass over to the nearest
// pair that is the same within the look-ahead (as many of both: changed in place;
// some of a alone: left out; some of b alone: put in), or one of each where none is.
template <class Same>
void Resync(size_t i, size_t sizeA, size_t j, size_t sizeB, const Same& same, size_t* skipA, size_t* skipB) {
    for (size_t d = 1; d <= kLookAhead; ++d) {
        const bool inA = i + d < sizeA, inB = j + d < sizeB;
        if (inA && inB && same(i + d, j + d)) {
            *skipA = *skipB = d;
            return;
        }
        if (inA && same(i + d, j)) {
            *skipA = d;
            *skipB = 0;
            return;
        }
        if (inB && same(i, j + d)) {
            *skipA = 0;
            *skipB = d;
            return;
        }
    }
    *skipA = *skipB = 1;
}

// Two runs of one state, primitive by primitive: they are walked side by side, and
// where they differ the nearest place where they agree again within the look-ahead
// is taken (primitives changed in place, left out, or put in). What both draw in
// the same order is the same at every pixel that no other primitive of either
// reaches; the boxes of every other primitive are damaged.
void DiffPrims(const std::vector<Prim>& a, const std::vector<Prim>& b, size_t primBytes, Sink* sink, size_t run,
               int64_t giveUpArea) {
    RectSet* damage = sink->damage;
    auto same = [&](size_t i, size_t j) { return std::memcmp(a[i].bytes, b[j].bytes, primBytes) == 0; };
    size_t i = 0, j = 0;
    size_t checked = 0;
    while (i < a.size() && j < b.size()) {
        if ((++checked & 63) == 0 && damage->Area() >= giveUpArea) return;
        if (same(i, j)) {
            ++i;
            ++j;
            continue;
        }
        size_t skipA, skipB;
        Resync(i, a.size(), j, b.size(), same, &skipA, &skipB);
        for (size_t k = 0; k < skipA; ++k) sink->Add(a[i + k].box, run);
        for (size_t k = 0; k < skipB; ++k) sink->Add(b[j + k].box, run);
        i += skipA;
        j += skipB;
    }
    for (; i < a.size(); ++i) sink->Add(a[i].box, run);
    for (; j < b.size(); ++j) sink->Add(b[j].box, run);
}

void DamageRun(const Frame& f, const Run& r, Sink* sink, size_t run) {
    for (size_t i = r.first; i < r.first + r.count; ++i) AddBoxes(f, f.commands[i], sink, run);
}

// Whether two runs draw the same bytes command by command.
bool SameRun(const Frame& fa, const Run& ra, const Frame& fb, const Run& rb) {
    if (ra.count != rb.count) return false;
    for (size_t k = 0; k < ra.count; ++k) {
        const Command& a = fa.commands[ra.first + k];
        const Command& b = fb.commands[rb.first + k];
        if (!SameState(fa, a, fb, b) || a.vertexBytes != b.vertexBytes || a.primBytes != b.primBytes ||
            a.boxCount != b.boxCount)
            return false;
        if (a.vertexBytes && std::memcmp(fa.Vertices(a), fb.Vertices(b), a.vertexBytes) != 0) return false;
    }
    return true;
}

}  // namespace

void Diff(const Frame& before, const Frame& after, RectSet* damage, int64_t giveUpArea) {
    std::vector<Run> runsA, runsB;
    Runs(before, &runsA);
    Runs(after, &runsB);
    Sink sink{damage, {}};
    for (size_t r = 0; r < runsB.size(); ++r) {
        const Command& c = after.commands[runsB[r].first];
        if (runsB[r].count == 1 && !c.cover.Empty()) sink.covers.push_back(Sink::Cover{r, c.cover});
    }
    // Runs that may be compared primitive by primitive: of one state, or the same.
    auto matches = [&](size_t i, size_t j) {
        const Command& a = before.commands[runsA[i].first];
        const Command& b = after.commands[runsB[j].first];
        if (PerPrimitive(a) && PerPrimitive(b)) return a.primBytes == b.primBytes && SameState(before, a, after, b);
        return SameRun(before, runsA[i], after, runsB[j]);
    };
    // The runs are lined up as their primitives are: a run that came or went (a
    // picture of its own state) leaves the runs after it paired as they were. Each
    // box is added with the place in after of the run it comes from.
    std::vector<Prim> primsA, primsB;
    size_t i = 0, j = 0;
    while (i < runsA.size() && j < runsB.size()) {
        if (damage->Area() >= giveUpArea) return;
        if (matches(i, j)) {
            if (!SameRun(before, runsA[i], after, runsB[j])) {
                const Command& a = before.commands[runsA[i].first];
                Prims(before, runsA[i], &primsA);
                Prims(after, runsB[j], &primsB);
                DiffPrims(primsA, primsB, a.primBytes, &sink, j, giveUpArea);
            }
            ++i;
            ++j;
            continue;
        }
        size_t skipA, skipB;
        Resync(i, runsA.size(), j, runsB.size(), matches, &skipA, &skipB);
        for (size_t k = 0; k < skipA; ++k) DamageRun(before, runsA[i + k], &sink, j);
        for (size_t k = 0; k < skipB; ++k) DamageRun(after, runsB[j + k], &sink, j + k);
        i += skipA;
        j += skipB;
    }
    for (; i < runsA.size(); ++i) DamageRun(before, runsA[i], &sink, j);
    for (; j < runsB.size(); ++j) DamageRun(after, runsB[j], &sink, j);
}

}  // namespace platform::gfx::damage
