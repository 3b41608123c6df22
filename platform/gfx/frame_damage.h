// What changed between two frames drawn into one back buffer, for a device that
// redraws only there.
//
// A frame is the list of its commands (clears and draws) as the device recorded them:
// for each, the bytes of every state that decides its pixels, its vertices, and one
// box per primitive (a clear has one) of the pixels it can touch. Two frames that
// start with a clear of the whole target differ only inside the boxes of the commands
// that differ; every other pixel is reached by the same commands in the same order
// and comes out the same.
//
// No GL here: the device fills the frames and draws the damage.
#pragma once

#include <cstddef>
#include <climits>
#include <cstdint>
#include <vector>

namespace platform::gfx::damage {

// Pixels x0 <= x < x1, y0 <= y < y1, rows from the top of the target.
struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t Area() const { return Empty() ? 0 : int64_t(x1 - x0) * int64_t(y1 - y0); }
    bool operator==(const Rect& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};
Rect Union(const Rect& a, const Rect& b);
Rect Intersection(const Rect& a, const Rect& b);
// Overlapping or sharing an edge.
bool Touch(const Rect& a, const Rect& b);

// A few rectangles covering every rectangle added: those that touch are joined, and
// beyond the limit the two whose union grows least are.
class RectSet {
public:
    explicit RectSet(size_t limit) : limit_(limit < 1 ? 1 : limit) {}
    void Add(Rect r);
    void Clear() { rects_.clear(); }
    bool Empty() const { return rects_.empty(); }
    const std::vector<Rect>& Rects() const { return rects_; }
    Rect Bounds() const;
    int64_t Area() const;

private:
    // Joins r with every rectangle it touches, then keeps it.
    void Absorb(Rect r);
    size_t limit_;
    std::vector<Rect> rects_;
};

struct Command {
    uint32_t stateAt = 0, stateBytes = 0;    // in Frame::bytes
    uint32_t vertexAt = 0, vertexBytes = 0;  // in Frame::bytes
    uint32_t primBytes = 0;                  // vertex bytes of one primitive; 0 for a clear
    uint32_t boxAt = 0, boxCount = 0;        // in Frame::boxes: one per primitive, a clear's one
    Rect bounds;                             // of all its boxes
    // Pixels the command sets whatever they held before (an opaque picture), or none.
    Rect cover;
};

struct Frame {
    std::vector<Command> commands;
    std::vector<unsigned char> bytes;
    std::vector<Rect> boxes;
    // The first command clears the whole target: no pixel keeps what was there before.
    bool startsCleared = false;
    int width = 0, height = 0;  // of the target

    // Keeps the storage.
    void Clear();
    // A command; primBytes 0 makes it one with a single box.
    void Add(const void* state, size_t stateBytes, const void* vertices, size_t vertexBytes, size_t primBytes,
             const Rect* primBoxes, size_t boxCount, const Rect& cover = Rect{});
    const unsigned char* State(const Command& c) const { return bytes.data() + c.stateAt; }
    const unsigned char* Vertices(const Command& c) const { return bytes.data() + c.vertexAt; }
};

// Adds to damage every box where after may leave other pixels than before. Draws one
// after the other in the same state are taken as one run of primitives. The runs of
// the two frames are lined up (a run that came or went is found within a few runs),
// and two runs of one state primitive by primitive (primitives changed in place, left
// out or put in, found within a few primitives): the boxes of what differs are
// damaged in both frames, a run whose state differs and a run only one frame has
// whole. A box that the cover of a later command of after (alone in its run) holds
// whole is left out: the pixels there are that command's. It stops once the damage
// covers giveUpArea pixels (and then covers at least that many).
void Diff(const Frame& before, const Frame& after, RectSet* damage, int64_t giveUpArea = INT64_MAX);

}  // namespace platform::gfx::damage
