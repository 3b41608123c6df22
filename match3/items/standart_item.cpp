/*
 * Creates coloured figures, flies them in, steps their states, draws them and throws them off the
 * board when they are destroyed. Create and MakeFigure set up position and flags; Update then
 * either snaps a resting figure to its cell or steps the states whose flags are set. Render first
 * turns those flags and timers into alpha, angle, scale and transform, and DrawFigure relies on
 * that result. Destroy rolls the random flight that StepFigureStates plays out. In a reshuffle the
 * old figure kept by Create is drawn through RenderOverlay until the reshuffle ends.
 */
#include "match3/items/standart_item.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/beam_system.h"
#include "framework/texture_region.h"
#include "match3/items/stump_item.h"
#include "match3/m3.h"
#include "match3/m3_random.h"

namespace {

constexpr int kLayerFigures = 14;
constexpr int kLayerDying = 27;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

CM3StandartItem::CM3StandartItem(CM3& board) : CM3Item(board, M3Kind_Standart) {}

CM3StandartItem::~CM3StandartItem() = default;

std::unique_ptr<CM3StandartItem> CM3StandartItem::Create(CM3& board, int colour, std::unique_ptr<CM3Item>&& taken,
                                                         bool keepSource) {
    // Holding the source in a local deletes it on return unless it is released into oldFigure
    // below.
    std::unique_ptr<CM3Item> source = std::move(taken);
    auto figure = std::make_unique<CM3StandartItem>(board);
    figure->colour = colour;
    if (!source) return figure;
    figure->x = source->x;
    figure->y = source->y;
    figure->column = figure->targetColumn = source->column;
    figure->row = figure->targetRow = source->row;
    figure->chained = source->chained;
    figure->generatorMark = source->generatorMark;  // the cell below stays a generator
    auto* old = source->kind == M3Kind_Standart ? static_cast<CM3StandartItem*>(source.get()) : nullptr;
    if (old) {
        figure->flyIn = old->flyIn;
        figure->flyInProgress = old->flyInProgress;
        figure->flyInPath = std::move(old->flyInPath);
        figure->flyInSpin = old->flyInSpin;
        figure->skipInitialAnalysis = old->skipInitialAnalysis;
        // The path has moved to the new figure. With the flag left set, a kept old figure would
        // still take its alpha and angle from the fly-in.
        old->flyIn = false;
    }
    if (keepSource && old) {
        figure->hasOld = true;
        // Old figures never form a chain: if B still keeps A when C replaces B, C takes A and B is
        // deleted.
        if (old->hasOld && old->oldFigure) {
            figure->oldFigure = std::move(old->oldFigure);
        } else {
            old->isOld = true;
            figure->oldFigure.reset(static_cast<CM3StandartItem*>(source.release()));
        }
    }
    return figure;  // a source not kept is deleted here
}

bool CM3StandartItem::IsArrowFigure() const {
    const CM3PaletteEntry* entry = Board().PaletteEntry(colour);
    return entry && entry->arrow;
}

bool CM3StandartItem::IsArrowFigureName(const char* name) { return name && std::strcmp(name, "fig_arrow") == 0; }

void CM3StandartItem::StartTimedState() {
    shake = true;
    shakeTimer = 1.0;
    // Separate frequencies for x and y keep the two axes from swinging in step.
    shakeFrequency1 = M3RandomFloat(50, 70);
    shakeFrequency2 = M3RandomFloat(50, 70);
}

std::unique_ptr<CM3Item> m3_standart::MakeFigure(CM3& board, CM3Cell& cell) {
    const CM3CellDesc& d = cell.desc;
    std::unique_ptr<CM3StandartItem> figure = CM3StandartItem::Create(board, d.Item ? d.Item - 1 : -1);
    // This comes before StartFlyIn, which takes the end of the path from column and row.
    figure->PlaceIn(cell);
    figure->chained = d.Chain != 0;
    if (d.IgnoreInitialAnalysis) {
        figure->skipInitialAnalysis = 1;
        board.HoldInitialAnalysis();
    }
    const double x = cell.x, y = cell.y;
    // The start lies at least 50 away from the cell on both axes, on the side chosen by the cell's
    // own position. A cell at y 200 starts between -50 and 150, one at y 500 between 550 and 780.
    const double sx = x >= kBoardCentreX ? M3RandomFloat(x + 50, 1030) : M3RandomFloat(-50, x - 50);
    const double sy = y <= 380 ? M3RandomFloat(-50, y - 50) : M3RandomFloat(y + 50, 780);
    figure->StartFlyIn(sx, sy, M3RandomFloat(3.0, 3.5));
    return figure;
}

void CM3StandartItem::StartFlyIn(double startX, double startY, double spin) {
    flyIn = true;
    flyInProgress = 0;
    flyInSpin = spin;
    x = startX;
    y = startY;
    double cx = startX, cy = startY;
    Board().CellToScreen(column, row, &cx, &cy);
    flyInPath = std::make_unique<CSplinePathMover>();
    flyInPath->StartWideArc(startX, startY, cx, cy);
}

void CM3StandartItem::Update(double dt) {
    // Most figures of a board in most frames only stand at the cell's corner; a
    // falling or wobbling figure has only the common motion to take. (The board's
    // cell step takes its figures' rest of the update in line; the figures that come
    // here, incoming or dying, seldom wobble.)
    if (SnapIfStanding()) return;
    if (HasFigureStates())
        StepFigureStates(dt);
    else
        StepCommonStates(dt);
}

[[gnu::noinline]] void CM3StandartItem::StepFigureStates(double dt) {
    // At 16 radians a second the pulse drawn by DrawFigure repeats about every 0.39 seconds.
    if (highlight) highlightPhase += 16.0 * dt;
    if (onDyingList) {
        deathTime += dt;
        // (Within a turn either way the remainder is the angle itself: a flight's
        // spin rarely passes one.)
        const double turned = spinAngle + spinSpeed * dt;
        spinAngle = std::fabs(turned) < kTwoPi ? turned : std::fmod(turned, kTwoPi);
        x += velocityX * dt;
        y += velocityY * dt;
        // Only the downward speed is capped; the upward start from Destroy is negative and passes
        // through min unchanged.
        velocityY = std::min(velocityY + gravity * dt, maxFallSpeed);
        if (deathTime >= fadeStart + fadeLength) deathFinished = true;
    }
    if (flyIn && flyInPath) {
        flyInPath->UpdateBraking(dt);
        x = flyInPath->x;
        y = flyInPath->y;
        // A path of no length counts as complete, which also avoids dividing by zero.
        flyInProgress = flyInPath->length > 0 ? flyInPath->distance / flyInPath->length : 1.0;
        Board().MarkBusy();
        if (flyInPath->finished) {
            flyInProgress = 1.0;
            flyInPath.reset();
            flyIn = false;
            // The corner is read again from the current column and row, so the figure lands
            // exactly on its cell whatever end point the path was given.
            Board().CellToScreen(column, row, &x, &y);
            landed = true;
        }
    } else if (flyIn) {
        flyInProgress += dt / 2.0;
        if (flyInProgress > 1.0) flyIn = false;
    }
    if (flyOff && flyOffPath) {
        flyOffPath->UpdateBraking(dt);
        x = flyOffPath->x;
        y = flyOffPath->y;
        flyOffProgress = flyOffPath->length > 0 ? flyOffPath->distance / flyOffPath->length : 1.0;
        // flyOff stays set after the path ends. With progress at 1 the figure then keeps a fly-off
        // alpha of 0 and still counts as carried by its own effect.
        if (flyOffPath->finished) {
            flyOffProgress = 1.0;
            flyOffPath.reset();
        }
    }
    if (shake) {
        shakeTimer -= dt;
        if (shakeTimer <= 0) shake = false;
    }
    if (hasOld && !Board().Turn().reshuffleRunning) {
        oldFigure.reset();
        hasOld = false;
    }
    // (Last: neither the shake nor the old figure has a part in it.)
    StepOrSnap(Board(), dt, [this] { return CarriedByOwnEffect(); });
}

void CM3StandartItem::ComputeDrawnState() {
    const CM3* board = &Board();
    drawAlpha = 1;
    drawAngle = 0;
    drawScale = 1;
    drawGlow = 0;
    if (flyIn) {
        drawAlpha = flyInProgress;
        // Squaring makes the turn slow down towards landing: a spin of 3 gives 9 radians at the
        // start, 2.25 halfway and 0 at the end.
        const double a = (1 - flyInProgress) * flyInSpin;
        drawAngle = a * a;
    }
    drawAlpha *= board->DimFactor();
    if (flyOff) {
        drawAlpha = 1 - flyOffProgress;
        const double a = flyOffSpin * flyOffProgress;
        drawAngle = a * a;
    }
    if (!dying && !falling) {
        const CM3Cell* cell = board->GetCell(column, row);
        if (cell && cell->IsDarkBlackFog()) drawAlpha -= cell->fogAlpha * 0.5;
    }
    const CM3PaletteEntry* entry = board->PaletteEntry(colour);
    double w = 0, h = 0;
    if (entry && entry->picture) entry->picture->GetSize(&w, &h);
    const double cellW = board->CellWidth(), cellH = board->CellHeight();
    // For a cell 50 wide, a picture 100 wide exceeds 75 and is halved in DrawFigure. The offsets
    // still use the full size, because halving about the centre leaves the centre in place.
    halfSize = w > 1.5 * cellW;
    double offX = (w - cellW) / 2, offY = (h - cellH) / 2;
    if (appearing) {
        // At appearTime 0.3 the alpha is 0.3 and the scale 1.2; the scale settles at 1 after 0.9
        // seconds, the alpha after 1.
        drawAlpha = std::min(appearTime, 1.0);
        drawScale = std::max(1.3 - appearTime / 3, 1.0);
    }
    if (shake && !falling && !dying && !onDyingList) {
        // The swing shrinks with the timer, from 2 units at 1.0 to nothing at 0.
        offX += std::sin(shakeFrequency1 * shakeTimer) * 2 * shakeTimer;
        offY += std::sin(shakeFrequency2 * shakeTimer) * 2 * shakeTimer;
    }
    if ((newItem && falling) || shake) drawAlpha = fallProgress;
    if (onDyingList) {
        const double t = deathTime;
        if (t < 0.1) {
            // The flash begins at 0.5 (u is 0.5) and reaches 0 at 0.1 seconds (u is 1).
            const double u = 5 * t + 0.5;
            drawGlow = (4 * u - 4 * u * u) / 2;
        }
        drawScale = 1.1;
        if (t > fadeStart && fadeLength > 0) drawAlpha *= 1 - (t - fadeStart) / fadeLength;
        drawAngle = spinAngle;
    } else if (dying) {
        const double p = dyingProgress;
        // At full progress this gives glow 0.5 and scale 1.1, the values the dying-list branch
        // starts from, so the change of branch shows no jump.
        drawGlow = (2 * p - p * p) / 2;
        drawScale += 0.1 * p;
    }
    if (board->Turn().reshuffleRunning) {
        const double clock = board->Turn().reshuffleClock;
        // The two figures share the alpha: at clock 0.25 the old one has 0.75 of its own and the
        // new one 0.25.
        drawAlpha *= isOld ? 1 - clock : clock;
    }
    // The fog subtraction can take the alpha below 0, so the limits are applied after every other
    // term.
    drawAlpha = std::clamp(drawAlpha, 0.0, 1.0);

    // Scale and turn about the picture's centre, then place it.
    const float px = float(x - offX), py = float(y - offY);
    matrix3f scale, turn, place;
    scale.SetScale(float(drawScale), float(drawScale));
    matrix3f toCentre, back;
    toCentre.SetTranslation(float(-w / 2), float(-h / 2));
    back.SetTranslation(float(w / 2), float(h / 2));
    turn.SetRotation(float(drawAngle), 0, 0);
    place.SetTranslation(px, py);
    transform.SetIdentity();
    transform.Multiply(transform, toCentre);
    scale.Multiply(transform, transform);
    turn.Multiply(transform, transform);
    back.Multiply(transform, transform);
    place.Multiply(transform, transform);
}

void CM3StandartItem::Render(int layer) {
    if (layer != kLayerFigures && layer != kLayerDying) return;
    if (deathFinished) return;
    ComputeDrawnState();
    DrawFigure();
}

void CM3StandartItem::DrawFigure() {
    if (sparkle) sparkle->Render(1.0);
    const CM3PaletteEntry* entry = Board().PaletteEntry(colour);
    if (!entry || !entry->picture) return;
    // A copy is halved, so transform stays as Render left it and a repeated DrawFigure does not
    // shrink the figure again.
    matrix3f m = transform;
    if (halfSize) {
        double w, h;
        entry->picture->GetSize(&w, &h);
        // A half scale about the picture's centre, applied before the placement.
        matrix3f toCentre, half, back;
        toCentre.SetTranslation(float(-w / 2), float(-h / 2));
        half.SetScale(0.5f, 0.5f);
        back.SetTranslation(float(w / 2), float(h / 2));
        matrix3f pre;
        pre.Multiply(pre, toCentre);
        half.Multiply(pre, pre);
        back.Multiply(pre, pre);
        m.Multiply(m, pre);
    }
    entry->picture->RenderTransformed(m, drawAlpha, false);
    const bool ended = false;  // the level end comes with the frame update
    const double highlightValue = highlight && !ended ? std::sin(highlightPhase) * 0.5 + 0.5 : 0.0;
    // The stronger of the two glows wins, they are not added; the sine has been mapped to 0 to 1
    // first.
    const double g = std::max(drawGlow, highlightValue);
    if (g > 0) entry->picture->RenderTransformed(m, drawAlpha * g, true);
}

void CM3StandartItem::RenderOverlay(int layer) {
    if (Board().Turn().reshuffleRunning && hasOld && oldFigure && !deathFinished) oldFigure->Render(layer);
}

void CM3StandartItem::Destroy(std::unique_ptr<CM3Item> self) {
    // A stump that waits for this colour takes the figure instead: a figure of its own
    // flies there, and this one is done (deleted with self).
    if (CM3StumpItem* stump = m3_stumps::StumpWaitingFor(Board(), colour)) {
        stump->TakeFigure(x, y);
        return;
    }
    // The fields below are written after self has been given away, which relies on the dying list
    // keeping this figure alive.
    QueueOnDyingList(std::move(self));
    spinAngle = 0;
    spinSpeed = M3RandomFloat(1, 5);
    gravity = M3RandomFloat(600, 1800);
    maxFallSpeed = M3RandomFloat(400, 1200);
    fadeLength = M3RandomFloat(0.3, 0.4);
    fadeStart = M3RandomFloat(0.1, 0.2);
    const double a = M3RandomFloat(62, 75) * std::numbers::pi / 180.0;
    const double s = M3RandomFloat(150, 350);
    velocityX = std::cos(a) * s;
    // Screen y grows downwards, so the minus throws the figure up. At 70 degrees and speed 300 it
    // starts with about 103 sideways and -282 vertically, and with gravity 1200 turns to fall
    // after about 0.24 seconds.
    velocityY = -std::sin(a) * s;
    // An even draw picks the side; without an engine the figure goes right.
    if (g_engine && g_engine->Random_Int(0, 1) == 1) velocityX = -velocityX;
}
