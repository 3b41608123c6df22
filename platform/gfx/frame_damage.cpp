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
                const Rect* primBoxes, size_t boxCount) {
    Command c;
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

void AddBoxes(const Frame& f, const Command& c, RectSet* damage) {
    if (c.boxCount == 1) damage->Add(f.boxes[c.boxAt]);
    else
        for (uint32_t i = 0; i < c.boxCount; ++i) damage->Add(f.boxes[c.boxAt + i]);
}

}  // namespace

void Diff(const Frame& before, const Frame& after, RectSet* damage, int64_t giveUpArea) {
    const size_t common = std::min(before.commands.size(), after.commands.size());
    for (size_t i = 0; i < common; ++i) {
        if (damage->Area() >= giveUpArea) return;
        const Command& a = before.commands[i];
        const Command& b = after.commands[i];
        const bool sameState = a.stateBytes == b.stateBytes &&
                               std::memcmp(before.State(a), after.State(b), a.stateBytes) == 0;
        const bool sameShape = sameState && a.vertexBytes == b.vertexBytes && a.primBytes == b.primBytes &&
                               a.boxCount == b.boxCount;
        if (!sameShape) {
            AddBoxes(before, a, damage);
            AddBoxes(after, b, damage);
            continue;
        }
        if (a.vertexBytes == 0 || std::memcmp(before.Vertices(a), after.Vertices(b), a.vertexBytes) == 0) continue;
        // The same draw with some primitives moved or recoloured.
        const uint32_t prims = a.primBytes ? a.vertexBytes / a.primBytes : 0;
        if (prims != a.boxCount) {
            AddBoxes(before, a, damage);
            AddBoxes(after, b, damage);
            continue;
        }
        for (uint32_t p = 0; p < prims; ++p) {
            if ((p & 63) == 63 && damage->Area() >= giveUpArea) return;
            const size_t at = size_t(p) * a.primBytes;
            if (std::memcmp(before.Vertices(a) + at, after.Vertices(b) + at, a.primBytes) == 0) continue;
            damage->Add(before.boxes[a.boxAt + p]);
            damage->Add(after.boxes[b.boxAt + p]);
        }
    }
    for (size_t i = common; i < before.commands.size(); ++i) AddBoxes(before, before.commands[i], damage);
    for (size_t i = common; i < after.commands.size(); ++i) AddBoxes(after, after.commands[i], damage);
}

}  // namespace platform::gfx::damage
