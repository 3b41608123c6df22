/*
 * Exercises picture sets through their public calls: adding elements, clicks and drags, fades,
 * slides, animations, ownership and drawing. A typical test makes a set with NewSet, adds
 * elements, calls Show so that the set is fully faded in and accepts clicks, and clears the
 * recorded codes because showing reports one too. Input and updates come back as codes in the
 * recording owner, while Render leaves quads in the fake engine, which tests clear just before
 * drawing. Sets also know about one another, since the topmost one takes the clicks, so creation
 * order matters.
 */
#include "framework/pictures/pictures_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "framework/pictures/picture_sequence.h"
#include "tests/framework/pictures/pictures_fixture.h"

namespace picturestest {
namespace {

using Set = CPicturesSet;

// An id of 0 asks for an automatic one and a z of 0 for the current default.
TEST_F(PicturesTest, AutomaticIdsCountDownAndAGivenZBecomesTheDefault) {
    Set& set = NewSet();
    EXPECT_EQ(set.AddGhost(0, 0, 0, 0, 0), -1);
    // The explicit id 5 does not use up an automatic number, so the next one is -2. Its z of 7
    // becomes the default for everything added later.
    EXPECT_EQ(set.AddGhost(0, 5, 0, 0, 7), 5);
    EXPECT_EQ(set.AddGhost(0, 0, 0, 0, 0), -2);
    set.AddTouch(0, 0, 0, 1, 1);
    const auto& e = set.Elements();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].z, 1);
    EXPECT_EQ(e[1].z, 7);
    EXPECT_EQ(e[2].z, 7);
    EXPECT_EQ(e[3].z, 7) << "a touch area takes the default z";
    EXPECT_EQ(e[3].id, -3);
    EXPECT_EQ(set.z, CPicturesSet::kDefaultWidgetZ) << "widget z 0 means 100";
    EXPECT_EQ(NewSet(1000).z, 1000);
}

// Corners and title places are taken or replaced as pairs, so one missing coordinate discards the
// other one too.
TEST_F(PicturesTest, ButtonTouchRectanglesAndTitlePlacesFollowTheirFallbacks) {
    CTextureRegion* pic = Picture("graph\\b.png", 40, 20);
    struct Case {
        const char* what;
        double x, y, titleX, titleY;
        int tx1, ty1, tx2, ty2;
        int ex1, ey1, ex2, ey2;
        double etx, ety;
    };
    // In the second case the left side is -1, so the given top of 2 is dropped as well and the
    // place (10.7, 20.2), cut to whole pixels, is used. In the third the far corner is the near
    // one plus the picture size: 100 + 40 and 200 + 20. A title with a 0 in either coordinate
    // moves to the button's place with its fraction kept.
    const Case cases[] = {
        {"explicit", 10.7, 20.2, 5, 6, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6},
        {"negative corner: the place", 10.7, 20.2, 5, 0, -1, 2, 300, 400, 10, 20, 300, 400, 10.7, 20.2},
        {"negative far corner: the picture size", 10.7, 20.2, 0, 6, 100, 200, -1, 0, 100, 200, 140, 220, 10.7,
         20.2},
        {"all negative", 10.7, 20.2, 0, 0, -1, -1, -1, -1, 10, 20, 50, 40, 10.7, 20.2},
    };
    for (const Case& c : cases) {
        Set& set = NewSet();
        set.AddButton(c.x, c.y, pic, 3, nullptr, nullptr, c.titleX, c.titleY, nullptr, c.tx1, c.ty1, c.tx2, c.ty2,
                      0);
        const CPictureElement& e = set.Elements()[0];
        EXPECT_EQ(e.tx1, c.ex1) << c.what;
        EXPECT_EQ(e.ty1, c.ey1) << c.what;
        EXPECT_EQ(e.tx2, c.ex2) << c.what;
        EXPECT_EQ(e.ty2, c.ey2) << c.what;
        const CPictureElement::Button& b = *e.As<CPictureElement::Button>();
        EXPECT_EQ(b.titleX, c.etx) << c.what;
        EXPECT_EQ(b.titleY, c.ety) << c.what;
        // No speed is passed to AddButton, so this is the default; at 2 per second the glow is
        // full after half a second.
        EXPECT_EQ(b.hover.glowSpeed, 2.0) << c.what;
    }
}

// The conditions are broken one at a time, and the same point is clicked again once each is met.
TEST_F(PicturesTest, ClicksReachOnlyAFullyShownTopmostSetWithoutARunningSlide) {
    Set& lower = NewSet();
    lower.AddTouch(1, 0, 0, 100, 100);
    Show(lower);
    Set& upper = NewSet();
    Show(upper);
    // Showing both sets has already reported their fade codes, which would hide whether a click
    // did.
    owner.codes.clear();

    // The upper set is still empty, so it blocks by being topmost and not by covering the point.
    // Both have the same z, and the newer one counts as above.
    lower.OnLButtonDown(50, 50);
    EXPECT_TRUE(owner.codes.empty()) << "the set below the topmost one takes nothing";
    EXPECT_FALSE(lower.IsPressed());

    upper.AddTouch(2, 0, 0, 100, 100);
    upper.FadeOut(1);
    // A thousandth of the fade is enough to close the set to clicks: the value must be exactly
    // full, not nearly so.
    upper.Update(0.001f, true);
    EXPECT_LT(upper.FadeValue(), 1.0);
    EXPECT_GT(upper.FadeValue(), 0.99);
    upper.OnLButtonDown(50, 50);
    EXPECT_TRUE(owner.codes.empty()) << "not while fading";

    upper.FadeIn(0);
    upper.Update(0, true);
    owner.codes.clear();
    // Starting the slide is enough to block clicks, even before an update has moved anything.
    upper.StartShiftIn(1);
    upper.OnLButtonDown(50, 50);
    EXPECT_TRUE(owner.codes.empty()) << "not while sliding";
    upper.SetShiftDone(true);

    upper.OnLButtonDown(50, 50);
    EXPECT_EQ(owner.codes, std::vector<int>{2});
    EXPECT_EQ(owner.senders.back(), &upper);
    EXPECT_TRUE(upper.IsPressed());
    upper.OnLButtonUp(50, 50);
    EXPECT_FALSE(upper.IsPressed());

    // The reference to the upper set is dead from here on.
    sets.pop_back();  // the upper set goes: the lower one is topmost again
    lower.OnLButtonDown(50, 50);
    EXPECT_EQ(owner.codes.back(), 1);
}

// Two sets of one screen take clicks together whichever of them is topmost; a third
// set opened above them blocks both, and deleting one partner unlinks the other.
TEST_F(PicturesTest, ClickPartnersTakeClicksTogetherBelowNoOtherSet) {
    Set& first = NewSet();
    first.AddTouch(1, 0, 0, 100, 100);
    Show(first);
    Set& second = NewSet();
    second.AddTouch(2, 0, 0, 100, 100);
    Show(second);
    // The link is mutual, so one call serves both sets.
    CPicturesSet::SetClickPartners(&first, &second);
    owner.codes.clear();
    first.OnLButtonDown(50, 50);
    second.OnLButtonDown(50, 50);
    // The order of the codes is that of the calls, as each set handles its own click.
    EXPECT_EQ(owner.codes, (std::vector<int>{1, 2}));

    Set& above = NewSet();
    above.AddTouch(3, 0, 0, 100, 100);
    Show(above);
    owner.codes.clear();
    first.OnLButtonDown(50, 50);
    second.OnLButtonDown(50, 50);
    above.OnLButtonDown(50, 50);
    EXPECT_EQ(owner.codes, std::vector<int>{3}) << "a set above the partners keeps the topmost rule";

    // Sets leave in reverse order of creation: first the one above, then the second partner. The
    // reference to the first stays valid because the vector holds pointers.
    sets.pop_back();
    sets.pop_back();  // the second partner goes: the first is a lone topmost set again
    EXPECT_EQ(first.ClickPartner(), nullptr);
    owner.codes.clear();
    first.OnLButtonDown(50, 50);
    EXPECT_EQ(owner.codes, std::vector<int>{1});
}

// Clicks are not consumed by the first control hit; the search goes on through all the elements of
// the set.
TEST_F(PicturesTest, EveryControlUnderAClickReactsInElementOrderInsideItsInclusiveRectangle) {
    CTextureRegion* pic = Picture("graph\\b.png", 40, 20);
    Set& set = NewSet();
    // The four rectangles are laid out to share the point (50, 50): it is the far corner of both
    // buttons and the check box and the near corner of the touch area.
    set.AddButton(0, 0, pic, 11, nullptr, nullptr, 0, 0, nullptr, 10, 10, 50, 50, 0);
    set.AddTouch(12, 50, 50, 60, 60);
    set.AddCheckbox(0, 0, pic, 13, nullptr, 40, 40, 50, 50, 0);
    set.AddButton(0, 0, pic, 14, nullptr, nullptr, 0, 0, nullptr, 10, 10, 50, 50, 0);
    set.SetElementActive(14, false);
    set.SetOffset(100, 200);
    Show(set);
    owner.codes.clear();

    set.OnLButtonDown(150, 250);  // (50, 50) in the set: on every border
    EXPECT_EQ(owner.codes, (std::vector<int>{11, 12, 13})) << "the inactive button stays silent";
    // The box starts checked, so the first click clears it.
    EXPECT_FALSE(set.GetCheckboxState(13));
    // A double click is handled as one more full click: the box flips back and three further codes
    // arrive.
    set.OnLButtonDblClick(150, 250);
    EXPECT_TRUE(set.GetCheckboxState(13)) << "two clicks leave it as it started";
    EXPECT_EQ(owner.codes.size(), 6u);

    owner.codes.clear();
    // One pixel to the right is 51 in the set, beyond the sides ending at 50 but inside the touch
    // area that ends at 60.
    set.OnLButtonDown(151, 250);
    EXPECT_EQ(owner.codes, std::vector<int>{12});
    set.OnLButtonDown(50, 50);
    EXPECT_EQ(owner.codes.size(), 1u) << "points are relative to the set's offset";
}

// Only a press inside the area starts a drag; moves then change the value until the button is
// released.
TEST_F(PicturesTest, ASliderTakesItsValueFromThePointAndFollowsADragWhilePressed) {
    CTextureRegion* bar = Picture("graph\\bar.png", 200, 10);
    CTextureRegion* knob = Picture("graph\\knob.png", 8, 8);
    Set& set = NewSet();
    // The margin of 10 at both ends of the 200 pixel bar leaves a track from 110 to 290, which is
    // 180 long.
    set.AddSlider(100, 300, bar, 0, 0, knob, 10, 4, 0);
    const CPictureElement& e = set.Elements()[0];
    // The touch area reaches beyond the bar on every side: 100 - 10 = 90 on the left and 300 + 10
    // + 10 = 320 at the bottom.
    EXPECT_EQ(e.tx1, 90);
    EXPECT_EQ(e.ty2, 320) << "the bar grown by 10 pixels";
    Show(set);
    owner.codes.clear();

    set.OnLButtonDown(200, 305);
    // (200 - 110) / 180 = 0.5.
    EXPECT_DOUBLE_EQ(set.GetSliderValue(4), 0.5);
    set.OnMouseMove(400, 305);
    EXPECT_DOUBLE_EQ(set.GetSliderValue(4), 0.5) << "a drag outside the bar's area is not followed";
    // 305 is still inside the area, which ends at 310, but past the end of the track at 290, so
    // the value stops at 1.
    set.OnMouseMove(305, 305);
    EXPECT_DOUBLE_EQ(set.GetSliderValue(4), 1.0) << "clamped at the right end";
    set.OnLButtonUp(305, 305);
    set.OnMouseMove(110, 305);
    EXPECT_DOUBLE_EQ(set.GetSliderValue(4), 1.0) << "a move without the button changes nothing";
    // One code for the press and one for the drag that was followed; the two ignored moves report
    // nothing.
    EXPECT_EQ(owner.codes, (std::vector<int>{4, 4}));

    // A margin that eats the whole bar is refused rather than dividing by zero.
    set.AddSlider(100, 400, bar, 0, 0, knob, 100, 5, 0);
    set.OnLButtonDown(150, 405);
    // Twice 100 would leave a track of length 0, so the margin counts as 0 here and the value is
    // (150 - 100) / 200 = 0.25.
    EXPECT_DOUBLE_EQ(set.GetSliderValue(5), 0.25);
}

// The owner may destroy the set from inside its own Update, so Update must not touch the set after
// reporting the end of a fade.
TEST_F(PicturesTest, FadeCodesReachTheOwnerOnceAtTheCrossingAndTheOwnerMayDeleteTheSetThere) {
    Set& set = NewSet();
    set.FadeIn(0.5);
    // Four steps reach 0.4 of 0.5 seconds; the next step of 0.11 passes the end without needing to
    // hit it exactly.
    for (int i = 0; i < 4; ++i) set.Update(0.1f, true);
    EXPECT_TRUE(owner.codes.empty());
    set.Update(0.11f, true);
    EXPECT_EQ(owner.codes, std::vector<int>{CMessage::kFadedIn});
    set.Update(0.1f, true);
    EXPECT_EQ(owner.codes.size(), 1u);

    set.SetFrameReport(true);
    // Frame reports are a separate switch: this update reports although no fade is running.
    set.Update(0.25f, true);
    EXPECT_EQ(owner.codes.back(), CMessage::kFrameReport);
    EXPECT_DOUBLE_EQ(set.LastFrameTime(), 0.25f);
    set.SetFrameReport(false);

    owner.codes.clear();
    // Clearing the vector destroys the set whose Update is still on the stack, and the local
    // reference is dead afterwards.
    owner.then = [this](int code, CPicturesSet*) {
        if (code == CMessage::kFadedOut) sets.clear();
    };
    set.FadeOut(0.5);
    // Goes through the vector and stops once it is empty, because the set disappears in the middle
    // of the loop.
    for (int i = 0; i < 10 && !sets.empty(); ++i) sets.back()->Update(0.1f, true);
    EXPECT_EQ(owner.codes, std::vector<int>{CMessage::kFadedOut}) << "once, and the deleted set is not touched";
    // Destroying a set also takes it out of the list of live sets.
    EXPECT_TRUE(CPicturesSet::LiveSets().empty());
}

// A fade of 0 seconds changes the value in the call but leaves the code to Update, so an owner is
// not called back from within its own FadeIn or FadeOut.
TEST_F(PicturesTest, AnInstantFadeReportsOnceAtTheNextUpdate) {
    Set& set = NewSet();
    set.FadeIn(0);
    EXPECT_EQ(set.FadeValue(), 1.0) << "at once";
    EXPECT_TRUE(owner.codes.empty());
    // A step of 0 seconds is enough to deliver the waiting code, and the second one shows that it
    // is not repeated.
    set.Update(0, true);
    set.Update(0, true);
    EXPECT_EQ(owner.codes, std::vector<int>{CMessage::kFadedIn});

    set.FadeOut(1);
    set.Update(0.2f, true);
    // The interrupted fade must not report as well, so one code is expected for the two FadeOut
    // calls.
    set.FadeOut(0);  // replaces the running fade
    set.Update(0.2f, true);
    set.Update(0.2f, true);
    EXPECT_EQ(set.FadeValue(), 0.0);
    EXPECT_EQ(owner.codes, (std::vector<int>{CMessage::kFadedIn, CMessage::kFadedOut}));

    // Even a set that was never shown reports a close, so its owner can delete it.
    Set& hidden = NewSet();
    owner.codes.clear();
    // The value is already 0 and nothing changes, yet the close is still reported.
    hidden.FadeOut(0);
    hidden.Update(0, true);
    EXPECT_EQ(owner.codes, std::vector<int>{CMessage::kFadedOut});
}

// A report that falls due while the set is hidden is kept and not lost: it arrives with the first
// update after the set is visible again.
TEST_F(PicturesTest, AnInvisibleSetNeitherAgesNorReports) {
    Set& set = NewSet();
    set.FadeIn(0);
    set.SetVisible(false);
    set.Update(1, true);
    EXPECT_EQ(set.Age(), 0);
    EXPECT_TRUE(owner.codes.empty());
    set.SetVisible(true);
    set.Update(1, true);
    // Only the visible second counts; the hidden one is not made up for.
    EXPECT_EQ(set.Age(), 1);
    EXPECT_EQ(owner.codes.size(), 1u);
}

TEST_F(PicturesTest, SlidesRunTheirClockBothWaysAndStopAtTheEnds) {
    Set& set = NewSet();
    set.StartShiftIn(0.7);
    set.Update(0.5f, true);
    EXPECT_NEAR(set.ShiftClock(), 0.5, 1e-6);
    EXPECT_TRUE(set.ShiftRunning());
    set.Update(0.5f, true);
    EXPECT_DOUBLE_EQ(set.ShiftClock(), 0.7);
    EXPECT_FALSE(set.ShiftRunning());
    set.StartShiftOut();
    set.Update(0.5f, true);
    set.Update(0.5f, true);
    EXPECT_EQ(set.ShiftClock(), 0.0);
    EXPECT_FALSE(set.ShiftRunning());
}

// A set slid without an end time of its own (the match-3 HUD) ends its slide in
// place, with its sliding elements shown, not stuck at the start.
TEST_F(PicturesTest, ASlideWithoutAnEndTimeOfItsOwnEndsInPlace) {
    for (bool done : {true, false}) {
        SCOPED_TRACE(done ? "shift done, then slid in" : "slid in from the start");
        Set& set = NewSet();
        // SetShiftDone moves the clock before the slide starts, so both a set already in place and
        // a fresh one are covered.
        if (done) set.SetShiftDone(true);
        set.StartShiftIn();
        // Thirty steps of 0.05 make 1.5 seconds, well beyond an element's slide of half a second.
        for (int i = 0; i < 30; ++i) set.Update(0.05f, true);
        EXPECT_FALSE(set.ShiftRunning());
        EXPECT_GE(set.ShiftClock(), 0.5) << "an element sliding over 0 .. 0.5 s is still out of place";
    }
}

// Set updates advance every element's animation and copy its value into the alpha that drawing
// uses.
TEST_F(PicturesTest, ElementAnimationsRunWithTheSetAndDriveTheElementAlpha) {
    Set& set = NewSet();
    // Two ghosts share id 1 on purpose: ids need not be unique, and the setters must not stop at
    // the first match.
    set.AddGhost(0, 1, 0, 0, 0);
    set.AddGhost(0, 1, 0, 0, 0);
    set.AddGhost(0, 2, 0, 0, 0);
    set.SetElementAlpha(1, 0);
    set.FadeInElement(1, 1);
    set.SetElementFlash(2, 2, 0.2, 1.0);
    for (int i = 0; i < 5; ++i) set.Update(0.1f, true);
    EXPECT_NEAR(set.Elements()[0].alpha, 0.5, 1e-6);
    EXPECT_NEAR(set.Elements()[1].alpha, 0.5, 1e-6) << "setters reach every element with the id";
    // After half a second the flash is at the middle of its range: (0.2 + 1.0) / 2 = 0.6.
    EXPECT_NEAR(set.GetElementAlpha(2), 0.6, 1e-6);
    set.SetElementRotating(2, 4);
    set.Update(1, true);
    double angle = 0;
    ASSERT_TRUE(set.Elements()[2].anim.GetRotation(&angle));
    // One second of a four-second turn is a quarter. The half second run before the call does not
    // count towards it.
    EXPECT_NEAR(angle, CPictureAnim::kTwoPi / 4, 1e-6);
    // An unknown id reads as 0, so a caller cannot tell it from a transparent element.
    EXPECT_EQ(set.GetElementAlpha(99), 0);
}

// An element can be placed relative to another, which may itself be relative. The places are
// summed along that chain.
TEST_F(PicturesTest, RelativePositionsAddUpTheirChainAndALoopIsCut) {
    Set& set = NewSet();
    set.SetOffset(7, 8);
    set.AddGhost(0, 1, 10, 20, 0);
    set.AddGhost(0, 2, 1, 2, 0);
    set.AddGhost(0, 3, 100, 200, 0);
    set.SetElementRelative(2, 1);
    set.SetElementRelative(3, 2);
    double x = 0, y = 0;
    ASSERT_TRUE(set.GetElementPos(3, &x, &y));
    // 100 + 1 + 10 = 111, without the set's offset of 7, which GetElementPos reports only for id
    // 0.
    EXPECT_EQ(x, 111);
    EXPECT_EQ(y, 222);
    ASSERT_TRUE(set.GetElementPos(0, &x, &y));
    EXPECT_EQ(x, 7) << "id 0 is the set's offset";
    // Unlike the alpha getter, this one tells an unknown id apart through its result.
    EXPECT_FALSE(set.GetElementPos(42, &x, &y));

    // Closes the chain into a ring; following it without a stop would run forever.
    set.SetElementRelative(1, 3);  // 1 -> 3 -> 2 -> 1
    ASSERT_TRUE(set.GetElementPos(3, &x, &y));
    EXPECT_EQ(x, 111) << "each element counted once";
    set.SetElementRelative(1, 1);
    ASSERT_TRUE(set.GetElementPos(1, &x, &y));
    // An element relative to itself is the shortest ring and is counted once.
    EXPECT_EQ(x, 10);
    // Drawing resolves the same chains, so a ring must end there too.
    set.Render();  // must come back
}

// Holders are counted by the resource manager: loading a picture takes a hold, and an owning
// element gives that hold back when it is cleared.
TEST_F(PicturesTest, OwnedPicturesAreReleasedWithTheirElementsAndKeptPackRegionsNever) {
    kiln.AddPicture("graph\\atlas.png", 64, 64);
    kiln.AddFile("graph\\pack.xml",
                 "<texpack file=\"graph\\atlas.png\"><texture name=\"btn\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>"
                 "</texpack>");
    ASSERT_TRUE(manager->LoadTexPack("graph\\pack.xml"));
    CTextureRegion* packed = manager->GetTexture("btn");
    ASSERT_TRUE(packed && packed->keep);
    // The pack has holds of its own, so the count is compared with this starting value and not
    // with a fixed number.
    const int packHolders = manager->HoldersOf(packed);

    CTextureRegion* normal = Picture("graph\\n.png", 10, 10);
    CTextureRegion* glow = Picture("graph\\g.png", 10, 10);
    CTextureRegion* loose = Picture("graph\\loose.png", 10, 10);
    {
        Set& set = NewSet();
        set.AddButton(0, 0, normal, 1, glow, packed, 5, 5, nullptr, -1, -1, -1, -1, 0);
        // Passes the holds taken for the button's pictures to the element; without it
        // ClearElements would leave them with the caller.
        set.SetElementAutoRemove(1);
        set.AddTexture(loose, 2, 0, 0, 0);  // not owned: stays held
        set.ClearElements();
    }
    EXPECT_EQ(kiln.textureFrees["graph\\n.png"], 1);
    EXPECT_EQ(kiln.textureFrees["graph\\g.png"], 1);
    EXPECT_EQ(manager->HoldersOf(packed), packHolders) << "a kept region is never released by a set";
    // The one hold taken when the picture was loaded is still there, as the caller kept it.
    EXPECT_EQ(manager->HoldersOf(loose), 1);
}

// A Special payload that counts its deletions.
struct CountedSpecial : CSpecialPicturesSet {
    // The counter belongs to the test and must outlive the payload, since the destructor writes to
    // it.
    explicit CountedSpecial(int* deletions) : deletions_(deletions) {}
    ~CountedSpecial() override { ++*deletions_; }
    void Render(double, double, double, double, double) override {}
    void Update(double) override {}
    int* deletions_;
};

// The table pairs each way of attaching an object with the releases expected after ClearElements.
TEST_F(PicturesTest, ClearingFreesWhatEachKindHoldsOnlyWhereTheElementOwnsIt) {
    struct Case {
        const char* what;
        // Adds the element as id 1, given pictures a and b and a fresh Special.
        std::function<void(Set&, CTextureRegion* a, CTextureRegion* b, CSpecialPicturesSet* special)> add;
        int aFrees, bFrees, specialDeletions;
    };
    // Ownership is a flag of the element, not of the object. SetElementObject leaves the flag as
    // it is, so on an owned texture the new picture b is freed later while a stays with the
    // caller. SetElementOwnedObject also sets the flag, which is why b is freed on an element that
    // owned nothing before.
    const Case cases[] = {
        {"a texture held by pointer", [](Set& s, CTextureRegion* a, CTextureRegion*, CSpecialPicturesSet*) {
             s.AddTexture(a, 1, 0, 0, 0);
         }, 0, 0, 0},
        {"an owned texture", [](Set& s, CTextureRegion* a, CTextureRegion*, CSpecialPicturesSet*) {
             s.AddTexture(a, 1, 0, 0, 0);
             s.SetElementAutoRemove(1);
         }, 1, 0, 0},
        {"an owned check box: both pictures", [](Set& s, CTextureRegion* a, CTextureRegion* b, CSpecialPicturesSet*) {
             s.AddCheckbox(0, 0, a, 1, b, -1, -1, -1, -1, 0);
             s.SetElementAutoRemove(1);
         }, 1, 1, 0},
        {"an owned slider: bar and knob", [](Set& s, CTextureRegion* a, CTextureRegion* b, CSpecialPicturesSet*) {
             s.AddSlider(0, 0, a, 0, 0, b, 0, 1, 0);
             s.SetElementAutoRemove(1);
         }, 1, 1, 0},
        {"a check box held by pointer", [](Set& s, CTextureRegion* a, CTextureRegion* b, CSpecialPicturesSet*) {
             s.AddCheckbox(0, 0, a, 1, b, -1, -1, -1, -1, 0);
         }, 0, 0, 0},
        {"a picture put on an owned texture replaces it; the old one is not freed",
         [](Set& s, CTextureRegion* a, CTextureRegion* b, CSpecialPicturesSet*) {
             s.AddTexture(a, 1, 0, 0, 0);
             s.SetElementAutoRemove(1);
             s.SetElementObject(1, b);
         }, 0, 1, 0},
        {"a picture given as owned to a texture held by pointer",
         [](Set& s, CTextureRegion* a, CTextureRegion* b, CSpecialPicturesSet*) {
             s.AddTexture(a, 1, 0, 0, 0);
             s.SetElementOwnedObject(1, b);
         }, 0, 1, 0},
        // Every Special payload is a night sky, deleted only while skies live
        // (the town's tests see that); with none alive an owned one is left.
        {"an owned Special payload while no night sky lives",
         [](Set& s, CTextureRegion*, CTextureRegion*, CSpecialPicturesSet* special) {
             s.AddSpecial(1, 0, 0, 0);
             s.SetElementOwnedObject(1, special);
         }, 0, 0, 0},
        {"a Special payload held by pointer", [](Set& s, CTextureRegion*, CTextureRegion*, CSpecialPicturesSet* special) {
             s.AddSpecial(1, 0, 0, 0);
             s.SetElementObject(1, special);
         }, 0, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Fresh names for every case, because the release counts are kept by name and add up over
        // the whole test.
        const std::string a = "graph\\a" + std::to_string(n) + ".png", b = "graph\\b" + std::to_string(n) + ".png";
        ++n;
        int deletions = 0;
        auto* special = new CountedSpecial(&deletions);
        Set& set = NewSet();
        c.add(set, Picture(a.c_str(), 10, 10), Picture(b.c_str(), 10, 10), special);
        set.ClearElements();
        EXPECT_TRUE(set.Elements().empty()) << c.what;
        EXPECT_EQ(kiln.textureFrees[a], c.aFrees) << c.what;
        EXPECT_EQ(kiln.textureFrees[b], c.bFrees) << c.what;
        EXPECT_EQ(deletions, c.specialDeletions) << c.what;
        // Where the set did not delete the payload, it still belongs to the test. Deleting it
        // without this check would free it twice if a set ever took it over.
        if (deletions == 0) delete special;
    }
}

// Removal follows the same ownership rules as clearing, and the remaining elements keep their ids
// and contents.
TEST_F(PicturesTest, RemovingOneElementFreesWhatItHoldsAndLeavesTheOthers) {
    CTextureRegion* a = Picture("graph\\a.png", 10, 10);
    Set& set = NewSet();
    set.AddTexture(a, 1, 0, 0, 0);
    set.SetElementAutoRemove(1);
    set.AddTextCopy(font, "kept", 2, 0, 0, kPictureNoCoord, kPictureNoCoord, 0);
    set.AddTextCopy(font, "gone", 3, 0, 0, kPictureNoCoord, kPictureNoCoord, 0);
    // Handed to the set for good: a sequence needs no autoremove flag to be deleted with its
    // element.
    auto* sequence = new CPictureSequence;
    set.AddSequence(sequence, 4, 0, 0, 0);
    set.RemoveElement(1);
    set.RemoveElement(3);
    set.RemoveElement(4);  // the sequence object goes with it (the leak checker sees it)
    EXPECT_EQ(kiln.textureFrees["graph\\a.png"], 1);
    ASSERT_EQ(set.Elements().size(), 1u);
    EXPECT_STREQ(set.GetElementText(2), "kept");
}

// A text element either has a buffer of its own, from AddTextCopy, or points at the caller's
// characters, from AddText. Only the first kind may be written to.
TEST_F(PicturesTest, TextSettersCopyIntoTheSetsOwnBufferBoundedAndNeverIntoACallersText) {
    Set& set = NewSet();
    set.AddTextCopy(font, "abc", 1, 0, 0, kPictureNoCoord, kPictureNoCoord, 0);
    char callers[] = "mine";
    set.AddText(font, callers, 2, 0, 0, kPictureNoCoord, kPictureNoCoord, 0);

    // Longer than the buffer, so that the copy has to be cut with room left for the terminator.
    const std::string longText(6000, 'x');
    set.SetElementText(1, longText.c_str());
    EXPECT_EQ(std::strlen(set.GetElementText(1)), CPicturesSet::kTextCopyBufferSize - 1);
    // The call has no effect on an element without a buffer. Writing these 12 characters into the
    // caller's five-byte array would overrun it.
    set.SetElementText(2, "overwritten?");
    EXPECT_STREQ(callers, "mine");
    EXPECT_EQ(set.GetElementText(2), callers);

    char other[] = "other";
    // Switches the element from its own buffer to the caller's characters; the SetElementText
    // below then has nowhere to write and leaves both as they are.
    set.SetElementTextPtr(1, other);
    EXPECT_EQ(set.GetElementText(1), other);
    set.SetElementText(1, "no buffer any more");
    EXPECT_STREQ(other, "other");
    EXPECT_EQ(CPicturesSet::CountLines(""), 0);
    // A closing line break starts one more, empty line: "a", "b" and "". An empty text has no
    // lines at all.
    EXPECT_EQ(CPicturesSet::CountLines("a\nb\n"), 3);
}

// The set takes both sequences over, so the test deletes neither of them.
TEST_F(PicturesTest, ASequenceStepsOneFramePerUpdateAndOneWithoutFramesDrawsNothing) {
    for (int i = 1; i <= 3; ++i) Picture(("graph\\seq\\f" + std::to_string(i) + ".png").c_str(), 8, 8);
    auto* sequence = new CPictureSequence;
    sequence->LoadFrames("graph\\seq\\f%d.png");
    EXPECT_EQ(sequence->frameCount, 3) << "numbering may start at 1";
    Set& set = NewSet();
    set.AddSequence(sequence, 1, 0, 0, 0);
    // Half a second would cover several frames, but an update moves on by one at most, so a slow
    // frame does not make the animation jump.
    set.Update(0.5f, true);
    EXPECT_EQ(sequence->frame, 1) << "at most one frame per update";
    set.Update(0.06f, true);
    set.Update(0.06f, true);
    // The two short updates go from frame 1 to 2 and then back to 0, as there are three frames.
    EXPECT_EQ(sequence->frame, 0) << "wraps at the frame count";

    auto* empty = new CPictureSequence;
    empty->LoadFrames("graph\\none%d.png");
    // With a count of 0 there is no frame to step to or draw, so updating and rendering must both
    // cope with it.
    EXPECT_EQ(empty->frameCount, 0);
    set.AddSequence(empty, 2, 0, 0, 0);
    Show(set);
    kiln.quads.clear();
    for (int i = 0; i < 3; ++i) set.Update(0.1f, true);
    set.Render();
    EXPECT_EQ(kiln.quads.size(), 1u) << "only the sequence with frames draws";
}

// The pattern comes from a dialog file, so it is not handed to a printf function as it stands: a
// stray %s or %n would read or write through arguments that do not exist.
TEST(PictureSequenceNames, OnlyTheOneIntegerConversionOfAPatternIsFilledIn) {
    struct Case {
        const char* pattern;
        const char* name;
    };
    // The first integer conversion takes the number and later ones stay as text, as do other
    // conversions before it. %% becomes a single percent sign, the minus flag pads on the right,
    // and an enormous width is limited so that it cannot produce an enormous name.
    const Case cases[] = {
        {"graph\\a%03d.png", "graph\\a007.png"},
        {"f%d_%d.png", "f7_%d.png"},
        {"%s%n%x%d", "%s%n%x7"},
        {"100%%_%i", "100%_7"},
        {"%-4d|", "7   |"},
        {"%999999999d", "                               7"},
        {"plain", "plain"},
        {"end%", "end%"},
    };
    for (const Case& c : cases) EXPECT_EQ(CPictureSequence::FrameName(c.pattern, 7), c.name) << c.pattern;
}

// A missing key, a key without a value and a stored 0 all read as 0, so callers cannot tell them
// apart.
TEST_F(PicturesTest, CustomValuesReadAsNumbersAndAbsentKeysAsZero) {
    Set& set = NewSet();
    EXPECT_EQ(set.GetCustomValue("speed"), 0);
    ASSERT_TRUE(set.LoadFromText("<ElementsList><Custom key=\"speed\" value=\"2.5\"/>"
                                 "<Custom key=\"speed\" value=\"9\"/><Custom key=\"lonely\"/></ElementsList>"));
    EXPECT_EQ(set.GetCustomValue("speed"), 2.5) << "the first value of a key stays";
    EXPECT_EQ(set.GetCustomValue("lonely"), 0);
}

// ---------------------------------------------------------------- drawing

struct QuadBox {
    float x, y, alpha;
};
// Alpha is the top byte of the vertex colour; v[0] stands for the whole quad.
QuadBox Box(const GfxQuad& q) { return {q.v[0].x, q.v[0].y, float((q.v[0].color >> 24) & 0xFF) / 255.0f}; }

// The clock 0.45 is halfway through the slide from 0.2 to 0.7. Easing leaves a quarter of the
// shift at that point, not half: 300 / 4 = 75 pixels still to go.
TEST_F(PicturesTest, ASlidingElementEasesInFromItsShiftAndTheWholeSetMovesWithItsOffset) {
    CTextureRegion* pic = Picture("graph\\p.png", 20, 20);
    Set& set = NewSet();
    set.AddTexture(pic, 1, 500, 300, 0);
    set.SetElementShift(1, -300, 0, 0.2, 0.7);
    set.SetOffset(10, 5);
    // The fade is finished first, so that the slide clock starts at 0 and receives just the 0.45
    // seconds below.
    Show(set);
    set.StartShiftIn(1.0);
    set.Update(0.45f, true);
    kiln.quads.clear();
    set.Render();
    ASSERT_EQ(kiln.quads.size(), 1u);
    // 500 - 75 for the slide, plus the set's offset of 10.
    EXPECT_NEAR(Box(kiln.quads[0]).x, 500 - 75 + 10, 1e-3);
    EXPECT_NEAR(Box(kiln.quads[0]).y, 305, 1e-3);
}

// Elements draw in order: the mask first, then the bar and then its knob. The picture at x 1400
// lies outside the canvas and adds no quad.
TEST_F(PicturesTest, MaskDarkensTheCanvasAndSliderKnobsKeepTheirAlpha) {
    CTextureRegion* bar = Picture("graph\\bar.png", 200, 10);
    CTextureRegion* knob = Picture("graph\\knob.png", 8, 8);
    Set& set = NewSet();
    set.AddMask(0.6, 1, 0);
    set.AddSlider(100, 300, bar, 0, -2, knob, 10, 2, 0);
    set.SetElementAlpha(2, 0.5);
    set.AddTexture(Picture("graph\\off.png", 20, 20), 3, 1400, 0, 0);  // off the canvas
    Show(set);
    kiln.quads.clear();
    set.Render();
    ASSERT_EQ(kiln.quads.size(), 3u);
    const GfxQuad& mask = kiln.quads[0];
    // Texture 0 means a plain coloured quad, which is how the mask is recognised.
    EXPECT_EQ(mask.tex, 0u);
    // 0.6 * 255 = 153 in the alpha byte, with the colour bytes left at 0.
    EXPECT_EQ(mask.v[0].color, 153u << 24) << "black with alpha byte 153";
    EXPECT_EQ(mask.v[2].x, kCanvasWidth);
    EXPECT_EQ(mask.v[2].y, kCanvasHeight);
    EXPECT_NEAR(Box(kiln.quads[2]).alpha, 0.5, 0.01) << "the knob";
    // 100 plus the margin of 10.
    EXPECT_NEAR(Box(kiln.quads[2]).x, 110, 1e-3) << "value 0: at the left margin";
    // The knob's own offset of -2 is added to the slider's y of 300.
    EXPECT_NEAR(Box(kiln.quads[2]).y, 298, 1e-3);
    // Faded out, the mask draws nothing at all.
    set.SetElementAlpha(1, 0);
    kiln.quads.clear();
    set.Render();
    // The mask is left out entirely, not drawn as an invisible quad over the whole canvas.
    ASSERT_EQ(kiln.quads.size(), 2u);
    EXPECT_NE(kiln.quads[0].tex, 0u) << "the bar, no mask before it";
}

// A left bound of kPictureNoCoord selects right alignment; with both bounds present the text is
// centred.
TEST_F(PicturesTest, TextsAreCentredBetweenTheirBoundsOrEndAtTheRightOne) {
    ASSERT_NE(font, nullptr);
    Set& set = NewSet();
    set.AddTextCopy(font, "abcde", 1, 100, 50, 300, kPictureNoCoord, 0);
    set.AddTextCopy(font, "abcde", 2, kPictureNoCoord, 80, 500, kPictureNoCoord, 0);
    Show(set);
    const double w = font->GetTextWidth("abcde", 1);
    kiln.quads.clear();
    set.Render();
    // One quad per glyph, five for each text, so index 5 is the first letter of the second text.
    ASSERT_EQ(kiln.quads.size(), 10u);
    // The middle of 100 .. 300 is 200. The start is rounded down to a whole pixel, while the
    // right-aligned text below keeps its fraction.
    EXPECT_NEAR(kiln.quads[0].v[0].x, std::floor(200 - w / 2), 1e-3);
    EXPECT_NEAR(kiln.quads[0].v[0].y, 50, 1e-3);
    EXPECT_NEAR(kiln.quads[5].v[0].x, 500 - w, 1e-3);
    // A wrapped text keeps its own text unchanged.
    set.SetElementWrap(1, true);
    // A width of 1 is narrower than any glyph here, so wrapping has to act on every letter. It
    // must do so without writing line breaks into the stored text.
    set.SetElementWrapWidth(1, 1);
    set.Render();
    EXPECT_STREQ(set.GetElementText(1), "abcde");
}

// The hook belongs to the drawing of the set, so hiding the set silences it as well.
TEST_F(PicturesTest, TheHookRunsAfterTheElementsAndAHiddenSetDrawsNothing) {
    // Static, so the hook needs no capture, and reset by hand because it keeps its value if the
    // test runs again.
    static int calls;
    calls = 0;
    Set& set = NewSet();
    set.AddTexture(Picture("graph\\p.png", 20, 20), 1, 0, 0, 0);
    set.SetPostRenderHook([] { ++calls; });
    Show(set);
    kiln.quads.clear();
    set.Render();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(kiln.quads.size(), 1u);
    set.SetVisible(false);
    set.Render();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(kiln.quads.size(), 1u);
}

// Compares the textures in drawing order, which shows both the picture chosen for a state and what
// lies on top of what.
TEST_F(PicturesTest, ControlsDrawTheirPicturesForTheirState) {
    CTextureRegion* normal = Picture("graph\\n.png", 40, 20);
    CTextureRegion* disabled = Picture("graph\\d.png", 40, 20);
    CTextureRegion* glow = Picture("graph\\g.png", 40, 20);
    CTextureRegion* title = Picture("graph\\t.png", 30, 10);
    CTextureRegion* unchecked = Picture("graph\\u.png", 20, 20);
    auto tex = [](const CTextureRegion* r) { return r->Texture(); };
    Set& set = NewSet();
    set.AddButton(100, 100, normal, 1, glow, title, 110, 105, disabled, -1, -1, -1, -1, 0);
    set.AddCheckbox(300, 100, normal, 2, unchecked, -1, -1, -1, -1, 0);
    set.AddTexture(normal, 3, 500, 100, 0);
    Show(set);

    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<TextureHandle> drawn;
    };
    // The changes pile up: each case starts from the state left by those before it, so the order
    // of the table is part of the test.
    const Case cases[] = {
        {"idle", [] {}, {tex(normal), tex(title), tex(normal), tex(normal)}},
        {"hovered long enough to glow",
         [&] {
             // The point lies inside the button, whose area defaults to 100 .. 140 by 100 .. 120.
             // Hovering alone draws no glow; the update has to raise its value above 0.
             set.OnMouseMove(110, 110);
             set.Update(0.25f, true);
         },
         {tex(normal), tex(glow), tex(title), tex(normal), tex(normal)}},
        {"inactive with a disabled picture",
         [&] { set.SetElementActive(1, false); },
         {tex(disabled), tex(title), tex(normal), tex(normal)}},
        {"unchecked", [&] { set.SetElementChecked(2, false); }, {tex(disabled), tex(title), tex(unchecked), tex(normal)}},
        {"a flash overlay adds additive copies",
         [&] {
             // The overlay draws the same picture again on top of the normal one, twice at this
             // strength, which makes three quads in all.
             set.FadeInElementFlash(3, 0.5, 0.1, 0.3, 2);
             set.Update(0.05f, true);
         },
         {tex(disabled), tex(title), tex(unchecked), tex(normal), tex(normal), tex(normal)}},
        {"cropped: one part only",
         [&] { set.SetElementCrop(3, 0, 0.5, 0, 1); },
         {tex(disabled), tex(title), tex(unchecked), tex(normal)}},
    };
    for (const Case& c : cases) {
        c.change();
        kiln.quads.clear();
        set.Render();
        std::vector<TextureHandle> drawn;
        for (const GfxQuad& q : kiln.quads) drawn.push_back(q.tex);
        EXPECT_EQ(drawn, c.drawn) << c.what;
    }
    // The glow is drawn at the element alpha times the glow value, the title at its place.
    set.SetElementActive(1, true);
    kiln.quads.clear();
    set.Render();
    ASSERT_GE(kiln.quads.size(), 3u);
    // The hover clock was not reset while the button was inactive: the 0.05 seconds of the flash
    // case count as well, which gives 0.3 * 2 = 0.6.
    EXPECT_NEAR(Box(kiln.quads[1]).alpha, (0.25 + 0.05) * CPicturesSet::kDefaultGlowSpeed, 0.01) << "hovered for 0.3 s";
    EXPECT_NEAR(Box(kiln.quads[2]).x, 110, 1e-3);
    EXPECT_NEAR(Box(kiln.quads[2]).y, 105, 1e-3);
    // The cropped texture shows its left half only.
    EXPECT_NEAR(kiln.quads.back().v[1].x - kiln.quads.back().v[0].x, 20, 1e-3);
}

// The height of the whole block is worked out first and centred, and only then is each line placed
// and centred across on its own.
TEST_F(PicturesTest, SeveralLinesAreStackedAsOneBlockCentredBetweenTheBounds) {
    Set& set = NewSet();
    set.AddTextCopy(font, "ab\nabcd", 1, 100, 100, 300, 300, 0);
    set.SetElementLineSpace(1, 6);
    Show(set);
    kiln.quads.clear();
    set.Render();
    ASSERT_EQ(kiln.quads.size(), 6u);
    const double lh = font->GetLineHeight(1);
    // Two line heights and one gap between them; the gap is the font's margin plus the extra line
    // spacing of 6, and none is added after the last line.
    const double block = 2 * lh + font->GetMarginH() + 6;
    // 200 is the middle between the bounds 100 and 300, here for the height as well as the width.
    const double top = std::floor(200 - block / 2);
    EXPECT_NEAR(kiln.quads[0].v[0].y, top, 1e-3);
    // The line break itself draws no quad, so index 2 is the first letter of the second line, one
    // line height and one gap further down.
    EXPECT_NEAR(kiln.quads[2].v[0].y, top + lh + font->GetMarginH() + 6, 1e-3);
    EXPECT_NEAR(kiln.quads[0].v[0].x, std::floor(200 - font->GetTextWidth("ab", 1) / 2), 1e-3)
        << "each line centred on its own width";
    EXPECT_NEAR(kiln.quads[2].v[0].x, std::floor(200 - font->GetTextWidth("abcd", 1) / 2), 1e-3);
}

}  // namespace
}  // namespace picturestest
