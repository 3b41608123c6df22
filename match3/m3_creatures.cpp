/*
 * Runs each creature as a small state machine kept in its cell: UpdateCreature advances one record
 * per frame from appearing to asleep, WakeCreatures moves it on to awake, and the walk helpers
 * switch between awake and walking. A walk spans two cells, so the walker's record stays in the
 * cell it leaves while a bare reservation sits in the target until StepWalking moves the record
 * over. Hits, blocking and drawing all read that pair. Death passes through Die, which hands the
 * animation to the fly-off slots; these are then updated and drawn apart from the cells.
 */
#include "match3/m3_creatures.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/bitmap_font.h"
#include "framework/crt_random.h"
#include "framework/texture_region.h"
#include "match3/items/coin_item.h"
#include "match3/items/m3_item.h"
#include "match3/m3.h"
#include "match3/m3_random.h"
#include "match3/m3_cell.h"

namespace m3_creatures {

namespace {

constexpr double kPi = 3.1415926;  // the drawing's own value of pi
// Kinds 3 and 4 start with the higher count; the other kinds die at their first hit.
constexpr int kHitPoints = 1, kStrongHitPoints = 4;
constexpr double kSpeedMin = 25.0, kSpeedMax = 35.0;
constexpr double kStepDelay = 0.5;  // seconds after a swap or a step before a walk
constexpr double kHandOver = 0.5;   // walk progress at which a creature counts in its new cell
// Seconds for the turn at the start of a walk. A change above kLongTurn degrees takes the longer
// time: 90 to 180 takes 0.5, 90 to 270 takes 0.8. Both stay below the one second of a walk, so the
// turn ends before the step does.
constexpr double kTurnTime = 0.5, kLongTurnTime = 0.8, kLongTurn = 100.0;
constexpr double kShadowOffset = -33.0, kShadowAlpha = 0.8;
constexpr double kBodyOffset = 27.0, kLabelOffset = -20.0;
constexpr double kScale = 0.5;
constexpr int kLastActionIdle = 0, kLastActionWalked = 2;

// The neighbours a creature looks at, in the order it looks.
struct Step {
    int dc, dr;
};
// Exactly one of the two parts is non-zero, and rows grow downwards. FreeNeighbour relies on this
// when it picks the wall to test.
constexpr Step kLeft{-1, 0}, kRight{1, 0}, kUp{0, -1}, kDown{0, 1};
constexpr Step kNeighbours[4] = {kLeft, kRight, kDown, kUp};


// Item kinds a creature does not walk onto.
bool KindBlocksCreature(int kind) {
    switch (kind) {
        case M3Kind_Stone:
        case M3Kind_Box:
        case M3Kind_FireSource:
        case M3Kind_Key:
        case M3Kind_Kaplja:
        case M3Kind_MovingObject:
        case M3Kind_BombBombButton:
        case M3Kind_Cannon:
        case M3Kind_Trunk:
        case M3Kind_Bottle:
        case M3Kind_Stump: return true;
        default: return false;
    }
}

// Only some coin types stop a creature. The kind is tested first, so CoinType is asked about coins
// alone.
bool CoinBlocksCreature(const CM3Item* item) {
    if (CM3Item::GetKind(item) != M3Kind_Coin) return false;
    const int type = m3_coins::CoinType(item);
    return type == 3 || type == 4 || type == 6 || type == 9;
}

// A cell a creature may walk onto: it exists, holds an item it may stand on, and
// nothing else (a creature, a reservation, a lock, a toggle button) holds it.
bool FreeForCreature(const CM3Cell* cell) {
    // Present() is also true for a mere reservation, which keeps two walkers from heading for the
    // same cell.
    if (!cell || cell->creature.Present() || CM3Cell::BlocksMovement(cell) || cell->blocked) return false;
    // A cell without an item is refused too, so a creature does not walk into a gap left on the
    // board.
    if (!cell->item || KindBlocksCreature(cell->item->kind) || CoinBlocksCreature(cell->item.get())) return false;
    return true;
}

// The neighbour one step away when it is free and no wall of the creature's cell
// cuts it off; null otherwise.
CM3Cell* FreeNeighbour(const CM3Cell& cell, Step step) {
    // Only the walls recorded on the creature's own cell are asked; the neighbour's are not looked
    // at.
    const bool walled = step.dc < 0   ? CM3Cell::HasLeftWall(&cell)
                        : step.dc > 0 ? CM3Cell::HasRightWall(&cell)
                        : step.dr < 0 ? CM3Cell::HasTopWall(&cell)
                                      : CM3Cell::HasBottomWall(&cell);
    if (walled) return nullptr;
    CM3Cell* next = cell.Board().GetCell(cell.column + step.dc, cell.row + step.dr);
    return FreeForCreature(next) ? next : nullptr;
}

bool AnyFreeNeighbour(const CM3Cell& cell) {
    for (Step step : kNeighbours)
        if (FreeNeighbour(cell, step)) return true;
    return false;
}

bool TutorialBubbleOpen(const CM3& board) { return board.Screen().tutorialHint != nullptr; }

// The neighbour walking into this cell, past `progress` of its walk; null for none.
CM3Cell* WalkerInto(const CM3Cell& cell, double progress) {
    for (Step step : kNeighbours) {
        CM3Cell* from = cell.Board().GetCell(cell.column + step.dc, cell.row + step.dr);
        if (!from) continue;
        const CM3Creature& c = from->creature;
        // The comparison is strict: at a progress of exactly 0.5 the walker still belongs to the
        // cell it leaves, which matches the tests in HitCreature and IsBlockedByCreature.
        if (c.Walking() && c.targetColumn == cell.column && c.targetRow == cell.row && c.progress > progress)
            return from;
    }
    return nullptr;
}

void SetScene(CM3Creature& c, const CM3& board, const char* scene) {
    if (c.animation) c.animation->SetScene(board.Assets().Scene(scene));
}

// The direction of the next walk: the stored one while steps are left, else a random
// axis and sign, tried at most kDirectionTries times; then the first free
// neighbour in the order left, right, up, down (no direction stored).
Step ChooseDirection(CM3Cell& cell) {
    CM3Creature& c = cell.creature;
    bool picked = false;
    for (int attempt = 0; attempt < kDirectionTries; ++attempt) {
        Step step{c.directionColumn, c.directionRow};
        // A stored direction that turns out blocked uses up a step per attempt until none are
        // left, and the later attempts draw at random.
        if (c.stepsLeft > 0) {
            --c.stepsLeft;
        } else {
            // Two draws per attempt, axis first and then sign. Changing their number or order
            // changes every later direction for the same seed.
            const bool vertical = (CrtRand() & 1) != 0;
            const int sign = (CrtRand() & 1) != 0 ? -1 : 1;
            step = vertical ? Step{0, sign} : Step{sign, 0};
            picked = true;
        }
        // Refuses a step with both parts zero or both non-zero before FreeNeighbour sees it, as
        // that function expects a single axis.
        if ((step.dc == 0) == (step.dr == 0) || !FreeNeighbour(cell, step)) continue;
        // A fresh draw is stored for the next walk. Following a stored direction clears the count
        // instead, so the walk after that draws again.
        if (picked) {
            c.stepsLeft = M3RandomInt(1, 3);
            c.directionColumn = step.dc;
            c.directionRow = step.dr;
        } else {
            c.stepsLeft = 0;
        }
        return step;
    }
    c.stepsLeft = 0;
    for (Step step : {kLeft, kRight, kUp, kDown})
        if (FreeNeighbour(cell, step)) return step;
    return {0, 0};  // not reached: a walk starts only with a free neighbour
}

void StartWalk(CM3Cell& cell) {
    CM3& board = cell.Board();
    CM3Creature& c = cell.creature;
    const Step step = ChooseDirection(cell);
    CM3Cell* target = board.GetCell(cell.column + step.dc, cell.row + step.dr);
    // A {0, 0} step leads back to the cell itself. Going on would make the creature reserve the
    // cell it already stands in.
    if (!target || target == &cell) return;
    board.Assets().Play("zhuk_moving");
    c.progress = 0.0;
    c.state = M3Creature_Walking;
    c.lastAction = kLastActionWalked;
    SetScene(c, board, kWalkScene);
    // Holds the creature after this walk until DecreaseCreatureWait has counted an accepted swap.
    c.wait = 1;
    c.stepTimer = 0.0;
    c.targetColumn = target->column;
    c.targetRow = target->row;
    // Only the present flag is set; the state stays none. That combination is the reservation, and
    // StepWalking or Die must later replace it.
    target->creature.present = true;
    if (step.dc < 0) {
        c.targetHeading = 90.0;
    } else if (step.dc > 0) {
        // Up is both 0 and 360. Starting from 360 makes the turn to 270 a quarter turn of -90
        // instead of +270; likewise a turn from 270 to up aims at 360, not 0.
        if (c.heading == 0.0) c.heading = 360.0;
        c.targetHeading = 270.0;
    } else if (step.dr < 0) {
        c.targetHeading = c.heading == 270.0 ? 360.0 : 0.0;
    } else {
        c.targetHeading = 180.0;
    }
}

void StepAwake(CM3Cell& cell, double dt) {
    CM3& board = cell.Board();
    CM3Creature& c = cell.creature;
    if (c.animation) {
        const int before = c.animation->Frame();
        c.animation->Update(dt);
        // Frame 0 counts as a loop end only when the frame before was another one, so an animation
        // resting on frame 0 does not count repeatedly.
        if (before != 0 && c.animation->Frame() == 0) {  // a loop ended
            // After a walk the walk scene plays to the end of its loop; clearing the count here
            // makes the next test switch to the idle scene at once.
            if (c.lastAction == kLastActionWalked) c.idleLoops = 0;
            if (c.idleLoops == 0) {
                c.idleLoops = M3RandomInt(3, 6);
                c.lastAction = kLastActionIdle;
                SetScene(c, board, kIdleScene);
            } else {
                --c.idleLoops;
            }
        }
    }
    c.stepTimer += dt;
    if (cell.blocked) {
        // A toggle button shut the cell: the creature loses a hit point a frame.
        HitCreature(cell, 1);
        // The hit may have killed the creature and cleared the record, so nothing below may run
        // for it in this frame.
        return;
    }
    if (!board.Effects().flyingObjects.empty() || !AnyFreeNeighbour(cell)) return;
    // Walks begin on frame 0 so that the scene changes at a loop boundary. A creature without an
    // animation is not held up by this.
    const bool atLoopStart = !c.animation || c.animation->Frame() == 0;
    if (c.wait == 0 && c.stepTimer > kStepDelay && atLoopStart && !c.held && !TutorialBubbleOpen(board))
        StartWalk(cell);
}

void StepWalking(CM3Cell& cell, double dt) {
    CM3Creature& c = cell.creature;
    c.progress += dt;  // one second a cell
    // Follows the record if it moves below, so that the animation is updated wherever it ends up.
    CM3Creature* now = &c;
    if (c.progress >= 1.0) {
        CM3Cell* target = cell.Board().GetCell(c.targetColumn, c.targetRow);
        c.state = M3Creature_Awake;
        // Brings 360 back to 0, since StartWalk compares headings with exact values.
        c.heading = c.targetHeading == 360.0 ? 0.0 : c.targetHeading;
        if (target) {
            target->creature = std::move(c);
            // Moving empties the animation pointer but leaves the plain fields as they were.
            // Without this reset the old cell would still show a present creature.
            cell.creature = CM3Creature{};
            now = &target->creature;
        }
    }
    if (now->animation) now->animation->Update(dt);
}

// The creature of the cell dies: its animation flies off, a walk's reservation is
// given back, a coin carrier leaves a coin in place of the figure under it.
void Die(CM3Cell& cell) {
    CM3& board = cell.Board();
    CM3Creature& c = cell.creature;
    // Must come before the record is cleared, because the fly-off takes its animation, position
    // and angle from it.
    AddCreatureFlyEffect(board, c);
    if (c.state == M3Creature_Walking)
        if (CM3Cell* target = board.GetCell(c.targetColumn, c.targetRow))
            if (!target->creature.Here()) target->creature = CM3Creature{};
    // The coin replaces the item only when that is an M3Kind_Standart one, and if no coin is made
    // the item stays.
    if (c.CarriesCoin() && CM3Cell::GetItemKind(&cell) == M3Kind_Standart)
        if (std::unique_ptr<CM3Item> coin = m3_coins::MakeCreatureCoin(cell)) {
            CM3Item::DestroyFrom(cell.item);
            cell.item = std::move(coin);
        }
    // Cleared before ReleaseBugCoins, so that call finds the board without this creature.
    cell.creature = CM3Creature{};
    m3_coins::ReleaseBugCoins(board);
}

// Two parabolas meeting at 0.5: 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
double EaseInOut(double p) { return p < 0.5 ? (2 * p) * (2 * p) / 2 : 1 - (2 * (1 - p)) * (2 * (1 - p)) / 2; }

}  // namespace

// The kind is passed on untested and CreateCreature makes a creature for whatever it gets, so call
// this only for cells whose attribute names one.
void CreateFromLevel(CM3& board, CM3Cell& cell) { CreateCreature(board, cell.column, cell.row, cell.desc.Zhuk); }

void CreateCreature(CM3& board, int column, int row, int kind) {
    CM3Cell* cell = board.GetCell(column, row);
    if (!cell) return;
    CM3Creature& c = cell->creature;
    c = CM3Creature{};
    c.id = board.CreatureRoom().nextId++;
    c.state = M3Creature_Appearing;
    c.kind = kind;
    c.hitPoints = kind == 3 || kind == 4 ? kStrongHitPoints : kHitPoints;
    // One of 0, 90, 180 or 270, all exact in a double, which the equality tests in StartWalk
    // depend on.
    c.heading = 90.0 * (CrtRand() % 4);
    c.lastAction = kLastActionIdle;
    c.speed = M3RandomFloat(kSpeedMin, kSpeedMax);
    c.idleLoops = M3RandomInt(0, 2);
    c.animation = std::make_unique<CFrameAnim>(board.Assets().Scene(kIdleScene));
    c.animation->SetFps(c.speed);
    c.present = true;
    // Where it shows, until it is first drawn.
    c.drawnX = cell->x + kBodyOffset;
    c.drawnY = cell->y + kBodyOffset;
    // A creature killed before its first drawing still flies off from the right place and angle,
    // as AddCreatureFlyEffect reads these three fields.
    c.drawnAngle = -(c.heading * kPi / 180);
}

void WakeCreatures(CM3& board, const CM3MatchMask& mask, bool) {
    for (CM3Cell* cell : board.Cells()) {
        CM3Creature& c = cell->creature;
        // Creatures still appearing are passed over, so a match during their fade-in does not wake
        // them.
        if (!c.present || c.state != M3Creature_Asleep) continue;
        // Needs no matched neighbour, and from here on it is an ordinary kind 1.
        if (c.kind == 5) {
            c.kind = 1;
            c.state = M3Creature_Awake;
            continue;
        }
        const struct {
            Step step;
            bool walled;
        } sides[4] = {{kDown, CM3Cell::HasBottomWall(cell)},
                      {kUp, CM3Cell::HasTopWall(cell)},
                      {kRight, CM3Cell::HasRightWall(cell)},
                      {kLeft, CM3Cell::HasLeftWall(cell)}};
        for (const auto& side : sides) {
            const int nc = cell->column + side.step.dc, nr = cell->row + side.step.dr;
            // The bounds are tested before the mask is indexed; a creature at the edge would
            // otherwise read outside it or in another row.
            if (nc < 0 || nc >= kBoardColumns || nr < 0 || nr >= kBoardRows) continue;
            if (mask[size_t(CellIndex(nc, nr))] && !side.walled) c.state = M3Creature_Awake;
        }
    }
}

void DecreaseCreatureWait(CM3& board) {
    for (CM3Cell* cell : board.Cells()) {
        CM3Creature& c = cell->creature;
        // A swap made during a walk does not count, because a walking creature is skipped and
        // keeps its wait of 1.
        if (!c.present || c.state != M3Creature_Awake) continue;
        if (c.wait > 0) --c.wait;
        // Restarting the timer puts off any walk until kStepDelay has passed since the latest
        // swap.
        c.stepTimer = 0.0;
    }
}

bool IsAnyCreatureWalking(const CM3& board) {
    for (const CM3Cell* cell : board.Cells())
        if (cell->creature.Walking()) return true;
    return false;
}

CM3Cell* FindCreature(const CM3& board, int id) {
    for (CM3Cell* cell : board.Cells())
        if (cell->creature.Here() && cell->creature.id == id) return cell;
    return nullptr;
}

void AddCreatureFlyEffect(CM3& board, CM3Creature& creature) {
    CM3CreatureRoom& room = board.CreatureRoom();
    room.anyFlyOffActive = true;
    std::unique_ptr<CFrameAnim> animation = std::move(creature.animation);
    for (CM3CreatureFlyOff& slot : room.flyOffs) {
        if (slot.animation) continue;
        slot.animation = std::move(animation);
        // The drawn angle is the negated heading: a creature facing left (90) was drawn at -90
        // degrees and is stored as 270.
        slot.heading = std::fmod(creature.drawnAngle * 180 / std::numbers::pi, 360.0);
        if (slot.heading < 0) slot.heading += 360.0;
        slot.x = creature.drawnX;
        slot.y = creature.drawnY;
        return;
    }
    // Every slot is busy: this one does not fly (its animation goes with it).
}

void FlyOffTarget(double heading, double* x, double* y) {
    // The stored heading is the drawn angle, which turns the other way round.
    double h = std::fmod(360.0 - heading, 360.0);
    if (h < 0) h += 360.0;
    if (h < 45 || h >= 315) {
        *x = 683, *y = -100;
    } else if (h < 135) {
        *x = -100, *y = 380;
    } else if (h < 225) {
        *x = 683, *y = 850;
    } else {
        *x = 1446, *y = 380;
    }
}

void UpdateCreatureFlyEffects(CM3& board, double dt) {
    CM3CreatureRoom& room = board.CreatureRoom();
    if (!room.anyFlyOffActive) return;
    // Worked out anew on each pass: every slot still in use sets it again, and once none does,
    // later calls return early.
    room.anyFlyOffActive = false;
    for (CM3CreatureFlyOff& slot : room.flyOffs) {
        if (slot.mover) {
            slot.mover->UpdateEaseInOut(dt);
            slot.x = slot.mover->x;
            slot.y = slot.mover->y;
            if (slot.mover->finished) {
                // Dropping the animation is what marks the slot as free for the next death.
                slot = CM3CreatureFlyOff{};
                continue;
            }
            if (slot.animation) slot.animation->Update(dt);
            room.anyFlyOffActive = true;
        } else if (slot.animation) {
            board.Assets().Play("zhuk_fly");
            slot.animation->SetScene(board.Assets().Scene(kFlyScene));
            slot.animation->Rewind();
            double tx, ty;
            FlyOffTarget(slot.heading, &tx, &ty);
            slot.mover = std::make_unique<CSplinePathMover>();
            slot.mover->StartRandomCurve(slot.x, slot.y, tx, ty);
            room.anyFlyOffActive = true;
        }
    }
}

void RenderCreatureFlyEffects(const CM3& board) {
    for (const CM3CreatureFlyOff& slot : board.CreatureRoom().flyOffs) {
        if (!slot.animation) continue;
        // Until the mover exists the slot keeps the angle the creature was last drawn with; after
        // that it turns along the path.
        const double angle = slot.mover ? kPi / 2 - slot.mover->GetAngle() : slot.heading * kPi / 180;
        slot.animation->Render(1.0f, float(slot.x), float(slot.y), float(angle), float(kScale));
    }
}

void ClearCreatureFlyEffects(CM3& board) {
    CM3CreatureRoom& room = board.CreatureRoom();
    // The id counter is left running, so creatures made later do not repeat earlier ids.
    for (CM3CreatureFlyOff& slot : room.flyOffs) slot = CM3CreatureFlyOff{};
    room.anyFlyOffActive = false;
}

void UpdateCreature(CM3Cell& cell, double dt) {
    CM3Creature& c = cell.creature;
    if (!c.present) return;
    switch (c.state) {
        case M3Creature_Appearing:
            c.progress += dt;
            // Progress is reset because the walk uses the same field.
            if (c.progress > 1.0) {
                c.progress = 0.0;
                c.state = M3Creature_Asleep;
            }
            break;
        case M3Creature_Awake: StepAwake(cell, dt); break;
        case M3Creature_Walking: StepWalking(cell, dt); break;
        // Sleeping creatures and reservations have nothing to advance, so a sleeper's animation
        // stands still.
        default: break;
    }
}

bool HitCreature(CM3Cell& cell, int force) {
    CM3Creature& c = cell.creature;
    if (!c.present) return false;
    if (c.state == M3Creature_None) {
        // Only reserved: the walker counts here once past half of its walk.
        CM3Cell* walker = WalkerInto(cell, kHandOver);
        // Force 1 is needed here: with force 0 the walker, being past half way, would refuse the
        // hit that was passed to it.
        return walker && HitCreature(*walker, 1);
    }
    // At progress 0.7 a force 0 hit on the cell being left misses, while one on the cell being
    // entered lands through the branch above. One creature is thus not hit from both cells.
    if (c.state == M3Creature_Walking && force == 0 && c.progress > kHandOver) return false;
    if (--c.hitPoints > 0) return true;
    Die(cell);
    return true;
}

bool IsBlockedByCreature(const CM3Cell& cell) {
    const CM3Creature& c = cell.creature;
    if (!c.present) return false;
    switch (c.state) {
        case M3Creature_Appearing:
        case M3Creature_Asleep:
        case M3Creature_Awake: return true;
        case M3Creature_Walking: return c.progress <= kHandOver;
        // A reservation blocks only once its walker is past half way, so a walk blocks one of its
        // two cells at a time.
        default: return WalkerInto(cell, kHandOver) != nullptr;
    }
}

bool OwesStep(const CM3Cell& cell) {
    const CM3Creature& c = cell.creature;
    // The same conditions as in StepAwake without the timer, the animation frame and the flying
    // objects, which merely delay a walk. A condition added there to stop walks belongs here as
    // well.
    return c.present && c.state == M3Creature_Awake && c.wait == 0 && !c.held && !cell.blocked &&
           !TutorialBubbleOpen(cell.Board()) && AnyFreeNeighbour(cell);
}

void RenderCreature(CM3Cell& cell, double alpha) {
    CM3Creature& c = cell.creature;
    // A reservation draws nothing; the walker is drawn from the cell it leaves, shifted towards
    // the target.
    if (!c.present || c.state == M3Creature_None) return;
    const CM3& board = cell.Board();
    // While appearing, progress runs from 0 to 1 and serves as the fade-in in place of the board's
    // alpha.
    const double a = c.state == M3Creature_Appearing ? c.progress : alpha;
    double x = cell.x, y = cell.y, h = c.heading;
    if (c.state == M3Creature_Walking) {
        const double turn = std::fabs(c.targetHeading - c.heading) > kLongTurn ? kLongTurnTime : kTurnTime;
        h = c.progress <= turn ? c.heading + CreatureTurnCurve(c.progress, turn) * (c.targetHeading - c.heading)
                               : c.targetHeading;
        double tx, ty;
        board.CellToScreen(c.targetColumn, c.targetRow, &tx, &ty);
        const double e = EaseInOut(c.progress);
        x += (tx - x) * e;
        y += (ty - y) * e;
    }
    if (const CTextureRegion* shadow = board.Assets().Picture(kShadow))
        shadow->Render(x + kShadowOffset, y + kShadowOffset, a * kShadowAlpha, 1.0, 0.0, false);
    x += kBodyOffset;
    y += kBodyOffset;
    const double angle = -(h * kPi / 180);
    if (c.animation) c.animation->Render(float(a), float(x + 0.5), float(y + 0.5), float(angle), float(kScale));
    // Kept without the half pixel added for drawing; a death before the next drawing starts its
    // flight from here.
    c.drawnX = x;
    c.drawnY = y;
    c.drawnAngle = angle;
    char label[16] = "";
    if (c.CarriesCoin()) {
        // The last hit point is not written: a strong coin carrier goes from C4 down to C2 and
        // then C, a strong one from 4 to 2 and then no label.
        if (c.hitPoints < 2) std::snprintf(label, sizeof label, "C");
        else std::snprintf(label, sizeof label, "C%d", c.hitPoints);
    } else if (c.hitPoints >= 2) {
        std::snprintf(label, sizeof label, "%d", c.hitPoints);
    }
    if (label[0] && board.Assets().usernameFont)
        board.Assets().usernameFont->RenderAlpha(x + kLabelOffset, y + kLabelOffset, label, a, 1.0);
}

double CreatureTurnCurve(double t, double turnTime) {
    static constexpr double kCurve[21] = {0,     0.014, 0.04,  0.073, 0.122, 0.174, 0.237,
                                          0.3,   0.36,  0.422, 0.5,   0.56,  0.64,  0.729,
                                          0.865, 0.994, 1.064, 1.113, 1.109, 1.029, 1.0};
    // turnTime must not be zero. For t 0.26 and turnTime 0.5, u is 0.52, between entries 10 and
    // 11: 0.5 + 0.06 * 0.02 = 0.5012. A turn from 90 to 180 then stands at about 135.1 degrees.
    const double u = t / turnTime;
    if (u > 1.0) return 1.0;
    if (u == 0.0) return 0.0;
    double step = 0.0;
    for (int k = 1; k <= 20; ++k) {
        step += 0.05;
        // The blend is by the distance past the step, not by that distance over 0.05.
        if (step > u) return kCurve[k - 1] + (kCurve[k] - kCurve[k - 1]) * (u - 0.05 * (k - 1));
    }
    return 1.0;
}

}  // namespace m3_creatures
