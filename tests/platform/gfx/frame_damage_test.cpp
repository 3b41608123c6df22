// The damage between two recorded frames: which boxes a second frame must draw again,
// and the few rectangles that cover them.
#include "platform/gfx/frame_damage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::gfx::damage::Diff;
using platform::gfx::damage::Frame;
using platform::gfx::damage::Rect;
using platform::gfx::damage::RectSet;

// A draw of primitives of one vertex each (the vertex is a number), with a state byte.
struct Draw {
    unsigned char state;
    std::vector<int> vertices;
    std::vector<Rect> boxes;  // one per vertex
    // Stays empty for a draw that hides nothing, which is the default here.
    Rect cover{};             // pixels it sets whatever was under them
};

// Turns each Draw into one call of Add: one state byte, the vertices as raw bytes with a stride of
// one int, and one box for each. A primitive is therefore a single number, and changing that
// number changes the primitive.
Frame Make(const std::vector<Draw>& draws) {
    Frame f;
    for (const Draw& d : draws)
        f.Add(&d.state, 1, d.vertices.data(), d.vertices.size() * sizeof(int), sizeof(int), d.boxes.data(),
              d.boxes.size(), d.cover);
    return f;
}

// Adds up the overlap of r with every rectangle of the set. The sum equals r.Area() for a fully
// covered r only because the rectangles do not overlap each other; shared pixels would be counted
// twice.
int64_t Covered(const RectSet& set, const Rect& r) {
    int64_t area = 0;
    for (const Rect& e : set.Rects()) area += platform::gfx::damage::Intersection(e, r).Area();
    return area;
}

TEST(FrameDamage, OnlyTheBoxesOfWhatDiffersAreDrawnAgainInBothTheirPlaces) {
    // The four boxes lie well apart, so damage to one cannot reach another unless rectangles are
    // joined.
    const Rect a{0, 0, 10, 10}, b{100, 0, 110, 10}, c{0, 100, 10, 110}, moved{50, 50, 60, 60};
    const Draw two{1, {1, 2}, {a, b}};
    struct Case {
        const char* name;
        std::vector<Draw> after;
        // Boxes that must be covered to the last pixel, and boxes of which no pixel may be
        // covered.
        std::vector<Rect> damaged, untouched;
    } cases[] = {
        {"the same frame", {two, {2, {3}, {c}}}, {}, {a, b, c}},
        {"one primitive moved", {{1, {1, 7}, {a, moved}}, {2, {3}, {c}}}, {b, moved}, {a, c}},
        {"a state changed", {{9, {1, 2}, {a, b}}, {2, {3}, {c}}}, {a, b}, {c}},
        {"a primitive more at the end", {{1, {1, 2, 4}, {a, b, moved}}, {2, {3}, {c}}}, {moved}, {a, b, c}},
        {"a primitive put in between", {{1, {1, 4, 2}, {a, moved, b}}, {2, {3}, {c}}}, {moved}, {a, b, c}},
        {"the first primitive gone", {{1, {2}, {b}}, {2, {3}, {c}}}, {a}, {b, c}},
        {"one draw split in two of its state", {{1, {1}, {a}}, {1, {2}, {b}}, {2, {3}, {c}}}, {}, {a, b, c}},
        {"a primitive more and the rest passed on to the next draw of its state",
         {{1, {4, 1}, {moved, a}}, {1, {2}, {b}}, {2, {3}, {c}}}, {moved}, {a, b, c}},
        {"a primitive put in and one changed further on", {{1, {4, 1, 9}, {moved, a, c}}, {2, {3}, {c}}}, {moved, b, c}, {a}},
        {"a draw of its own state put in before another", {two, {5, {6}, {moved}}, {2, {3}, {c}}}, {moved}, {a, b, c}},
        {"a draw of its own state gone", {{2, {3}, {c}}}, {a, b}, {c}},
        {"a draw changed state", {two, {3, {3}, {c}}}, {c}, {a, b}},
        {"the last draw gone", {two}, {c}, {a, b}},
    };
    const Frame before = Make({two, {2, {3}, {c}}});
    for (const Case& k : cases) {
        // Room for 8 rectangles is more than any case needs, so no distant boxes are joined to
        // keep the limit and the untouched ones stay clear.
        RectSet damage(8);
        // When vertex 2 at b becomes vertex 7 at moved, both places are damaged: the old one to
        // uncover what was behind it, the new one to draw it. Splitting a draw in two with the
        // same state changes no pixel and gives no damage.
        Diff(before, Make(k.after), &damage);
        for (const Rect& r : k.damaged) EXPECT_EQ(Covered(damage, r), r.Area()) << k.name;
        for (const Rect& r : k.untouched) EXPECT_EQ(Covered(damage, r), 0) << k.name;
    }
}

TEST(FrameDamage, WhatALaterOpaquePictureCoversWholeIsNotDrawnAgain) {
    const Rect wall{0, 0, 100, 100}, inside{10, 10, 20, 20}, across{90, 10, 110, 20}, moved{30, 30, 40, 40};
    // Its box is 2 pixels larger on every side than the area it surely fills. Only the 100 by 100
    // cover can hide what was drawn earlier, but if the picture itself is new the whole box is
    // damaged.
    const Draw opaque{7, {70}, {Rect{-2, -2, 102, 102}}, wall};
    struct Case {
        const char* name;
        std::vector<Draw> before, after;
        std::vector<Rect> damaged, untouched;
    } cases[] = {
        {"a picture moved under it", {{1, {1}, {inside}}, opaque}, {{1, {2}, {moved}}, opaque}, {}, {inside, moved}},
        {"a picture moved from under it to across its edge", {{1, {1}, {inside}}, opaque}, {{1, {2}, {across}}, opaque},
         {across}, {inside}},
        {"a picture moved over it", {opaque, {1, {1}, {inside}}}, {opaque, {1, {2}, {moved}}}, {inside, moved}, {}},
        {"one of two pictures gone from under it", {{1, {1, 2}, {inside, moved}}, opaque}, {{1, {2}, {moved}}, opaque},
         {}, {inside, moved}},
        {"it came in the new frame", {{1, {1}, {inside}}}, {{1, {2}, {moved}}, opaque}, {Rect{-2, -2, 102, 102}}, {}},
    };
    for (const Case& k : cases) {
        RectSet damage(8);
        // Order decides: a change drawn before the opaque picture is hidden, one drawn after it is
        // not. The box "across" runs from x = 90 to 110 and passes the cover's edge at 100, so it
        // is damaged whole, including the half that is hidden.
        Diff(Make(k.before), Make(k.after), &damage);
        for (const Rect& r : k.damaged) EXPECT_EQ(Covered(damage, r), r.Area()) << k.name;
        for (const Rect& r : k.untouched) EXPECT_EQ(Covered(damage, r), 0) << k.name;
    }
}

TEST(FrameDamage, RectanglesThatTouchAreJoinedAndBeyondTheLimitTheCheapestPairIs) {
    RectSet set(3);
    set.Add(Rect{0, 0, 10, 10});
    set.Add(Rect{10, 0, 20, 10});  // shares an edge
    ASSERT_EQ(set.Rects().size(), 1u);
    EXPECT_EQ(set.Rects()[0], (Rect{0, 0, 20, 10}));
    set.Add(Rect{2, 2, 5, 5});  // inside
    // 20 by 10; the rectangle inside adds nothing.
    EXPECT_EQ(set.Area(), 200);
    set.Add(Rect{100, 100, 110, 110});
    set.Add(Rect{0, 500, 10, 510});
    EXPECT_EQ(set.Rects().size(), 3u);
    // A fourth far from all: the two nearest each other are joined, and every
    // rectangle added stays covered.
    set.Add(Rect{120, 100, 130, 110});
    EXPECT_EQ(set.Rects().size(), 3u);
    for (const Rect& r : {Rect{0, 0, 20, 10}, Rect{100, 100, 110, 110}, Rect{0, 500, 10, 510}, Rect{120, 100, 130, 110}})
        EXPECT_EQ(Covered(set, r), r.Area());
    // Joining the two fills the 10 pixel gap between x = 110 and 120, which costs 100 extra
    // pixels. Any other pair would enclose thousands.
    EXPECT_EQ(Covered(set, Rect{100, 100, 130, 110}), 300) << "the pair joined";
    EXPECT_EQ(set.Area(), 200 + 300 + 100);
}

TEST(FrameDamage, ADiffStopsOnceTheDamageIsAsLargeAsAskedAndNothingIsDrawnTwiceOver) {
    std::vector<int> v;
    std::vector<Rect> boxes;
    // A row of 10 by 10 boxes with gaps of 10, so none touch and each adds 100 to the area.
    for (int i = 0; i < 100; ++i) {
        v.push_back(i);
        boxes.push_back(Rect{i * 20, 0, i * 20 + 10, 10});
    }
    const Frame before = Make({{1, v, boxes}});
    for (int& x : v) x += 1000;  // every primitive changed
    RectSet damage(4);
    // The last argument is the area at which the comparison may stop. Five of the hundred changed
    // boxes already reach 500, and a set of 4 must join some of them.
    Diff(before, Make({{1, v, boxes}}), &damage, 500);
    // A lower bound, because joined rectangles also take in the gaps between boxes.
    EXPECT_GE(damage.Area(), 500);
    EXPECT_LE(damage.Rects().size(), 4u);
    // Compares each pair once. Rectangles that touched would have to be one already.
    for (size_t i = 0; i < damage.Rects().size(); ++i)
        for (size_t j = i + 1; j < damage.Rects().size(); ++j)
            EXPECT_FALSE(platform::gfx::damage::Touch(damage.Rects()[i], damage.Rects()[j]));
}

}  // namespace
