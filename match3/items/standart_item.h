// CM3StandartItem: the ordinary coloured figure (kind 1). Its colour indexes the
// level's palette; its picture is the palette entry's.
//
// Ownership: the figure owns the old figure it keeps for the reshuffle cross-fade.
// Main thread only.
#pragma once

#include <memory>

#include "framework/effects/spline_path_mover.h"
#include "framework/matrix3f.h"
#include "match3/items/m3_item.h"
#include "match3/m3.h"

class CM3StandartItem final : public CM3Item {
public:
    explicit CM3StandartItem(CM3& board);
    ~CM3StandartItem() override;

    // A new figure of that colour for the board. With a source it takes the source's
    // screen position, cell, chain, generator mark and fly-in; keepSource keeps the
    // source as the old figure to cross-fade from (an old figure the source kept
    // passes on instead, and the source is deleted); without keepSource the source is
    // deleted.
    // The source is taken from the caller's slot, which is left empty.
    static std::unique_ptr<CM3StandartItem> Create(CM3& board, int colour, std::unique_ptr<CM3Item>&& source = nullptr,
                                                   bool keepSource = false);

    void Update(double dt) override;
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;
    void RenderOverlay(int layer) override;
    // Draws with the drawn state of the last Render.
    virtual void DrawFigure();

    int GetColour() const { return colour; }
    // A figure with nothing to do this frame but stand at its cell's corner is
    // snapped there (true); any other is left for Update. (The board's cell step asks
    // it of every figure in every frame before the full Update.)
    bool SnapIfStanding() { return SnapIfStanding(Board()); }
    // The same with the corner from `corners` (the board, or the frame's corners of
    // the board's cell step); a figure with one of the item's flags in `also` set
    // (a mask of the word from chained) is left as it is too.
    template <class Corners>
    bool SnapIfStanding(const Corners& corners, uint64_t also = 0) {
        // (The item's states and the figure's asked at once.)
        if ((StillBits(kM3OnDyingListFlag | also) | FigureStateBits()) != 0) return false;
        corners.CellToScreen(column, row, &x, &y);
        return true;
    }
    // The rest of Update, for a figure that SnapIfStanding has just left to it: its
    // own states, else the common step, a landing wobble alone taken in line (its
    // corner from `corners`, as there).
    template <class Corners>
    void StepNotStanding(double dt, const Corners& corners) {
        if (HasFigureStates())
            StepFigureStates(dt);
        else if (!StepIfOnlyWobbling(corners, dt))
            StepCommonStates(dt);
    }
    bool IsArrowFigure() const;
    static bool IsArrowFigureName(const char* name);
    void StartTimedState();
    // Starts the fly-in on a wide arc from a start point to the cell corner.
    void StartFlyIn(double startX, double startY, double spin);

    // What the board's frame passes read of every figure, together right after the
    // item's own: the colour (the match keys) and the flags of the figure's own states,
    // which lie in the eight bytes from flyIn (the mask below the class).
    int colour = 0;
    bool flyIn = false;
    bool flyOff = false;
    bool shake = false;
    bool hasOld = false;
    bool highlight = false;
    bool isOld = false;
    bool keyRefused = false;
    bool halfSize = false;
    // death flight
    double spinAngle = 0, spinSpeed = 0, gravity = 0, maxFallSpeed = 0, fadeLength = 0, fadeStart = 0;
    double velocityX = 0, velocityY = 0, deathTime = 0;
    // fly-in
    double flyInProgress = 0;
    std::unique_ptr<CSplinePathMover> flyInPath;
    double flyInSpin = 0;
    // fly-off
    double flyOffProgress = 0;
    std::unique_ptr<CSplinePathMover> flyOffPath;
    double flyOffSpin = 0;
    // shake
    double shakeTimer = 0, shakeFrequency1 = 0, shakeFrequency2 = 0;
    // drawn state
    double drawAngle = 0, drawAlpha = 1, drawScale = 1, drawGlow = 0;
    matrix3f transform;
    // old figure
    std::unique_ptr<CM3StandartItem> oldFigure;
    // highlight
    double highlightPhase = 0;
    int skipInitialAnalysis = 0;

protected:
    bool CarriedByOwnEffect() const override { return flyIn || flyOff; }

private:
    bool HasFigureStates() const { return onDyingList | (FigureStateBits() != 0); }
    // The bits of the figure's own flags of those: 0 when none is set.
    uint64_t FigureStateBits() const;
    // The frame step of a figure with a state of its own set: highlight, death flight,
    // fly-in or fly-off, shake, old figure.
    void StepFigureStates(double dt);
    void ComputeDrawnState();
};

// The mask of the figure's own state flags in the word from flyIn.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline constexpr size_t kM3FigureFlagsAt = offsetof(CM3StandartItem, flyIn);
inline constexpr uint64_t kM3FigureStateFlags =
    M3FlagMask(kM3FigureFlagsAt, {offsetof(CM3StandartItem, highlight), offsetof(CM3StandartItem, flyIn),
                                  offsetof(CM3StandartItem, flyOff), offsetof(CM3StandartItem, shake),
                                  offsetof(CM3StandartItem, hasOld)});
#pragma GCC diagnostic pop

inline uint64_t CM3StandartItem::FigureStateBits() const {
    return M3FlagBytes(this, kM3FigureFlagsAt, kM3FigureStateFlags);
}

class CM3Cell;

namespace m3_standart {
// The figure of a cell's Item (colour Item - 1) or AnyItem (a colour drawn later by
// the initial analysis), chained by Chain, kept out of the first analysis by
// IgnoreInitialAnalysis; it flies in from off its cell.
std::unique_ptr<CM3Item> MakeFigure(CM3& board, CM3Cell& cell);
}  // namespace m3_standart
