// The bonus item: its record, creation from the level, from runs and from pending
// cells, its activation, the clicks, the passes over a match, its frame step and its
// drawing. What a fired bonus does is in bonus_actions.cpp.
#include "match3/items/bonus_item.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "framework/effects/beam_system.h"
#include "framework/effects/lightning_fx.h"
#include "framework/effects/particle_system.h"
#include "framework/texture_region.h"
#include "game/profile_manager.h"
#include "match3/items/bomb_items.h"
#include "match3/items/coin_item.h"
#include "match3/items/iron_box_item.h"
#include "match3/items/standart_item.h"
#include "match3/m3.h"
#include "match3/m3_random.h"
#include "match3/m3_tutorial_bubbles.h"

namespace {

constexpr int kLayerResting = 18;
constexpr int kLayerDying = 27;
constexpr int kMaxGroups = 7;
constexpr int kGroupCells = 7;
constexpr double kAppearGuard = 0.5;    // a bonus that has just appeared is left alone
constexpr double kSlidePerCell = 0.3;
// The short delay is passed by an ordinary frame at once, while the long one leaves a visible
// pause between linked explosions.
constexpr double kTimedFire = 0.3, kFastTimedFire = 0.003;
constexpr double kRearm = 1.0;
constexpr double kHighlightClear = 3.0;

// The index is the bonus type, so the order must follow the enum. A null entry draws no picture.
const char* const kPictures[9] = {
    nullptr,
    "graph\\m3\\Bonus\\powerup_dynamite.png",
    "graph\\m3\\Bonus\\powerup_rocket.png",
    "graph\\m3\\Bonus\\powerup_star.png",
    "graph\\m3\\Bonus\\powerup_dyna_box.png",
    "graph\\m3\\Bonus\\FIG_bonus_DICE.png",
    "graph\\m3\\Bonus\\powerup_staticbomb.png",
    nullptr,
    "graph\\m3\\Bonus\\powerup_recoverable.png",
};
// Indexed by type up to the dice, and Activate checks that range before reading. The later types
// have no entry here and play their sound with the blast.
const char* const kActivationSounds[6] = {nullptr, "bonus_star", "rocket_start", "bonus_m6", "bonus_m7",
                                          "bonus_shuffle"};

// The cell may take part in the bonus passes: no cover, no ice, no creature.
bool OpenCell(const CM3Cell* cell) { return cell && !cell->cover && !cell->iced && !cell->creature.Present(); }

// The mask of a frame that matched nothing, as most frames do.
constexpr CM3MatchMask kNothingMatched{};

// A position off the board counts as unmatched, so callers can ask about a neighbour without
// checking the edges first.
bool Matched(const CM3MatchMask& mask, int column, int row) {
    return InBoard(column, row) && mask[size_t(CellIndex(column, row))];
}

// A wall between a cell and its neighbour one step away (dc, dr).
bool WallTowards(const CM3Cell* cell, int dc, int dr) {
    if (dc > 0) return CM3Cell::HasRightWall(cell);
    if (dc < 0) return CM3Cell::HasLeftWall(cell);
    if (dr > 0) return CM3Cell::HasBottomWall(cell);
    return CM3Cell::HasTopWall(cell);
}

// The four sides in the order of the passes: below, above, right, left.
constexpr int kSides[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};

void CellCentre(const CM3& board, int column, int row, double* x, double* y) {
    board.CellToScreen(column, row, x, y);
    *x += board.CellWidth() / 2;
    *y += board.CellHeight() / 2;
}

}  // namespace

// The random phase keeps bonuses that were made together from swaying in step.
CM3BonusItem::CM3BonusItem(CM3& board) : CM3Item(board, M3Kind_Bonus), phase(M3RandomFloat(0.0, 100.0)) {}

CM3BonusItem::~CM3BonusItem() {
    // A bonus destroyed in the middle of a slide would otherwise leave the cells of its line
    // locked. Its own position and its target don't change while it slides, so the same line is
    // found again.
    if (sliding) LockSlideLine(false, true);
}

void CM3BonusItem::SetType(int t) {
    // A value outside the known types becomes 0, which MakeBonus reports as a level fault.
    type = t >= kDynamite && t <= kRecoverable ? t : 0;
    // Render multiplies the star's opacity by fade, so a star would be invisible without this.
    if (type == kStar) fade = 1.0;
}

bool CM3BonusItem::HasStrikesToCome() const { return type == kStar && starRunning; }

// Arming only sets a flag, and MarkBonusSpawns fires the bonus later. Without arming it fires now,
// though with timed set the bombs and the dynamite wait for Update to blast. The result is true
// when the bonus was fired by this call. A star without a colour can be neither armed nor fired.
bool CM3BonusItem::Activate(bool arm, bool timed) {
    if (type == kStar && chosenColour < 0) return false;
    if (arm) {
        armed = true;
        // MarkBonusSpawns skips its search for armed bonuses while this flag is off, so an armed
        // bonus would never go off without it.
        Board().SetBonusMayBeArmed(true);
        return false;
    }
    if (fired) return false;
    CM3& board = Board();
    board.CountBonusActivation();
    if (g_profileManager) g_profileManager->IncTotalBonusUsed();
    if (type >= kDynamite && type <= kDice) board.Assets().Play(kActivationSounds[type]);
    // Set before anything blasts, so a second call made during the blast returns at the test above
    // and the bonus doesn't fire twice.
    fired = true;
    clickedOnce = false;
    auto startTimed = [this] {
        timedFire = true;
        timedFireTime = 0.0;
    };
    switch (type) {
        case kDynamite:
            if (timed) startTimed();
            else Blast(1, false, false);
            break;
        case kRocket:
        case kStar:
        case kDynamiteBox:
            // The action goes first: the star must be running when Blast asks whether it dies, and
            // the rocket picks its target from the board as it was before the blast.
            StartAction(type);
            // The timed flag is passed as keepMask. A timed blast of these types adds to the
            // scratch mask and leaves the passes out.
            Blast(2, timed, false);
            break;
        // The dice has no blast that could mark it as dying; EndFiredDice does that.
        case kDice: board.RequestReshuffle(); break;
        case kStaticBomb:
        case kPlainBomb:
        case kRecoverable:
            if (timed) {
                startTimed();
            } else {
                Blast(2, false, false);
                board.Assets().Play("bonus_star");
            }
            break;
        default: break;
    }
    // Update clears the fired flag after this second, and the bonus can go off again. The time is
    // longer than the 0.3 seconds of a timed blast.
    if (type == kRecoverable) rearmCountdown = kRearm;
    return true;
}

// Walks from the bonus to its target, both ends included. The two must share a column or a row, as
// the walk stops only on reaching the target. It has to be called while column and row still give
// the start of the slide.
void CM3BonusItem::LockSlideLine(bool on, bool alsoBonusLock) {
    const int dc = targetColumn > column ? 1 : targetColumn < column ? -1 : 0;
    const int dr = targetRow > row ? 1 : targetRow < row ? -1 : 0;
    for (int c = column, r = row;; c += dc, r += dr) {
        if (CM3Cell* cell = Board().GetCell(c, r)) {
            cell->locks[M3Lock_Flight] = on;
            // This can clear the bonus lock but never sets it: with on true the lock keeps the
            // value it had.
            if (alsoBonusLock) cell->locks[M3Lock_Bonus] = on && cell->locks[M3Lock_Bonus];
        }
        if ((c == targetColumn && r == targetRow) || (dc == 0 && dr == 0)) break;
    }
}

void CM3BonusItem::StepSlide(double dt) {
    CM3& board = Board();
    // Resetting the timer in each frame of the slide keeps ClearHighlightsAfterDelay from dropping
    // the locks of the line under way.
    board.ResetHighlightClearTimer();
    const int dc = targetColumn > column ? 1 : targetColumn < column ? -1 : 0;
    const int dr = targetRow > row ? 1 : targetRow < row ? -1 : 0;
    // The slide waits while a cell of its line is struck and still held.
    for (int c = column, r = row;; c += dc, r += dr) {
        const CM3Cell* cell = board.GetCell(c, r);
        // The slide time stands still meanwhile, so the movement later goes on from where it was
        // and doesn't jump ahead.
        if (cell && cell->locks[M3Lock_Bonus] && cell->hitMark) return;
        if ((c == targetColumn && r == targetRow) || (dc == 0 && dr == 0)) break;
    }
    slideTime += dt;
    if (!slideSoundPlayed) {
        slideSoundPlayed = true;
        board.Assets().Play("key_moving");
    }
    double cx, cy, tx, ty;
    board.CellToScreen(column, row, &cx, &cy);
    board.CellToScreen(targetColumn, targetRow, &tx, &ty);
    if (slideTime <= slideDuration) {
        double t = slideDuration > 0 ? slideTime / slideDuration : 1.0;
        // Eases in and out: a quarter of the time covers 0.125 of the way, half the time covers
        // half, and three quarters cover 0.875.
        t = t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        x = cx + (tx - cx) * t;
        y = cy + (ty - cy) * t;
        return;
    }
    // The locks are released before the bonus changes its position, because the line is worked out
    // from the current column and row.
    LockSlideLine(false, false);
    sliding = false;
    CM3Cell* from = board.GetCell(column, row);
    CM3Cell* to = nullptr;
    // The bonus lands in the farthest cell of its line that no item is coming into and
    // that holds none but a dying one: an item let in while it slid (another slide over
    // the line ended first) keeps its cell, and the bonus stops short of it.
    for (int c = targetColumn, r = targetRow; c != column || r != row; c -= dc, r -= dr) {
        CM3Cell* cell = board.GetCell(c, r);
        if (cell && !cell->incomingItem && (!cell->item || cell->item->dying)) {
            to = cell;
            break;
        }
    }
    // If there is no free cell on the line, or the bonus no longer sits in its start cell, it is
    // drawn at its start again and nothing is moved.
    if (!to || !from || from->item.get() != this) {
        x = cx;
        y = cy;
        return;
    }
    // The old item is removed before the new one takes its place. The bonus moves together with
    // its owner pointer, so it stays alive here, and its column and row must follow for later
    // lookups to find it.
    CM3Cell::DeleteItem(to, false);
    to->item = std::move(from->item);
    column = to->column;
    row = to->row;
    board.CellToScreen(column, row, &x, &y);
}

void CM3BonusItem::StepAppear(double dt) {
    const CM3Cell* cell = Board().GetCell(column, row);
    // A locked cell holds back the whole appearance, so the guard time starts to count once the
    // lock is gone.
    if (cell && cell->locks[M3Lock_Bonus]) return;
    appearedTime += dt;
    if (appearParticles) {
        appearParticles->Update(float(dt));
        if (appearParticles->IsStopped() && appearParticles->LiveCount() == 0) appearParticles.reset();
    }
    if (appearBeam) {
        appearBeam->Update(float(dt));
        if (appearBeam->IsStopped() && appearBeam->LiveCount() == 0) appearBeam.reset();
    }
    // The appearance ends when the guard time is over and both effects have run out, whichever
    // comes last. The hint therefore shows after the effects are gone.
    if (appearedTime > kAppearGuard && !appearParticles && !appearBeam) {
        appeared = false;
        m3_bubbles::ShowPositioningHintOnce(Board(), x, y, type);
    }
}

void CM3BonusItem::Update(double dt) {
    CM3& board = Board();
    // The first half of the pulse runs at 8 a second and the second at 4, which makes 0.0625 +
    // 0.125 = 0.1875 seconds. The clamp stops it at zero.
    if (recoverPulse > 0) recoverPulse = std::clamp(recoverPulse - (recoverPulse >= 0.5 ? 8.0 : 4.0) * dt, 0.0, 1.0);
    if (rearmCountdown > 0) {
        rearmCountdown -= dt;
        if (rearmCountdown <= 0) {
            // Only a recoverable bonus starts this countdown in Activate. Clearing both flags
            // makes it ready for the next match or hit.
            rearmCountdown = 0;
            fired = armed = false;
        }
    }
    if (board.Outcome().ended) lightning.reset();
    if (starRunning) StepStrikes(dt);
    if (timedFire) {
        timedFireTime += dt;
        const double limit = fastFire ? kFastTimedFire : kTimedFire;
        // The short limit holds for one Update. With a frame of 0.016 seconds the time has already
        // passed 0.003 and the blast follows in that same frame.
        fastFire = false;
        if (timedFireTime > limit) {
            timedFire = false;
            timedFireTime = 0.0;
            // Unlike the direct blast in Activate, this one leaves out the particles for a
            // recoverable bonus. The mask isn't kept, so the passes run.
            Blast(type == kDynamite ? 1 : 2, false, type == kRecoverable);
            board.Assets().Play("bonus_star");
        }
    }
    // The phase drives the swaying in Render, so a bonus in a cell that can't be selected stands
    // still.
    if (board.IsCellSelectable(column, row)) phase += dt;
    // A fall takes back the first click, and the player has to click twice again.
    if (falling) clickedOnce = false;
    if (!clickedOnce) {
        shakeX = shakeY = shakeTime = 0.0;
    } else {
        shakeTime += dt;
        // The shaking starts a tenth of a second after the first click and goes on until the click
        // is taken back or the bonus fires.
        if (shakeTime > 0.1) {
            shakeX = M3RandomFloat(-2.0, 2.0);
            shakeY = M3RandomFloat(-2.0, 2.0);
        }
    }
    if (onDyingList) {
        // A bonus whose fade is zero is finished in its first frame on the list; one with a fade
        // of 1 needs about a third of a second.
        if (fade > 0) fade -= 3.0 * dt;
        if (fade <= 0) {
            deathFinished = true;
            fade = 0.0;
        }
    }
    if (fadingIn) {
        fadeInTime += dt;
        if (fadeInTime > 1.0) fadingIn = false;
    }
    if (appeared) StepAppear(dt);
    // While the bonus slides the base step is left out, and StepSlide alone decides where it is
    // drawn.
    if (sliding) StepSlide(dt);
    else CM3Item::Update(dt);
    for (auto& ps : directionParticles)
        if (ps) ps->Update(float(dt));
}

void CM3BonusItem::Render(int layer) {
    if (layer != kLayerResting && layer != kLayerDying) return;
    const CM3& board = Board();
    if (sparkle) sparkle->Render(1.0);
    double a = 1.0;
    // The bonus stays invisible for the first 0.3 seconds and reaches full opacity after one
    // second.
    if (fadingIn) a = std::clamp((fadeInTime - 0.3) / 0.7, 0.0, 1.0);
    a *= board.DimFactor();
    const CM3Turn& turn = board.Turn();
    // A reshuffle replaces the values found so far, including the dimming. The bonus is hidden
    // while the clock stands above 0.7 and is opaque when it reaches zero.
    if (turn.reshuffleRunning) a = std::clamp(((1.0 - turn.reshuffleClock) - 0.3) / 0.7, 0.0, 1.0);
    double cx, cy;
    CellCentre(board, column, row, &cx, &cy);
    if (appeared) {
        // This replaces the opacity once more, so a bonus that is appearing is opaque after half a
        // second. The beam is drawn now, behind the picture, and the particles at the end, in
        // front of it.
        a = std::clamp(appearedTime * 2, 0.0, 1.0);
        if (appearBeam) appearBeam->Render(1.0);  // fired at the cell centre
    }
    for (auto& ps : directionParticles)
        if (ps) ps->Render(1.0);
    const char* name = type >= 0 && type <= kRecoverable ? kPictures[type] : nullptr;
    CTextureRegion* picture = name ? board.Assets().Picture(name) : nullptr;
    if (picture) {
        double w = 0, h = 0;
        picture->GetSize(&w, &h);
        const double cw = board.CellWidth(), ch = board.CellHeight();
        if (type == kDice || type == 0 || type == kPlainBomb) {
            // These types don't sway, and they vanish as soon as they are dying or on the dying
            // list.
            if (!onDyingList) {
                double angle = 0.0, alpha = a;
                if (type == kDice && turn.reshuffleRunning) {
                    angle = turn.reshuffleAngle;
                    alpha = std::clamp((1.0 - turn.reshuffleClock) * 3.0, 0.0, 1.0);
                }
                if (dying) alpha = 0.0;
                picture->Render(x - (w - cw) / 2 + shakeX, y - (h - ch) / 2 + shakeY, alpha, 1.0, angle, false);
            }
        } else if (!onDyingList || type == kStar) {
            const double v = 1.0 - std::sin(5 * phase) / 64;
            double tilt = std::sin((type == kStar ? 5 : 10) * phase) / 80;
            if (type == kRocket) tilt -= 0.20943951606750488;
            const double d = (w / 2 - cw) * v / 2;
            if (type == kStar) {
                picture->SetHotSpot(0.5f, 0.35f);
                const double px = x - shakeX - 19, py = y - shakeY - 19;
                picture->Render(px, py, fade * a, 0.5, tilt, false);
                // A faint second drawing, with an opacity that swings between 0 and 0.2, lies over
                // the star until its strikes start.
                if (!starRunning)
                    picture->Render(px, py, (std::sin(3 * phase) * 0.1 + 0.1) * fade * a, 0.5, tilt, true);
            } else if (type == kRecoverable) {
                // The sine is zero at both ends of the pulse and highest in the middle, so the
                // scale goes from 0.5 up to 0.55 and back.
                const double s = std::sin(std::numbers::pi * recoverPulse) * 0.05;
                picture->Render(x - d + shakeX - s * w / 2, y - d + shakeY - s * h / 2, a, 0.5 + s, tilt, false);
            } else {
                picture->Render(x - d + shakeX, y - d + shakeY, a, 0.5, tilt, false);
            }
        }
    }
    if (appeared && appearParticles) {
        appearParticles->MoveTo(float(int(cx)), float(int(cy)), true);
        appearParticles->Render(1.0);
    }
}

// The dying list takes ownership, so the bonus goes on being updated until Update reports its
// death as finished.
void CM3BonusItem::Destroy(std::unique_ptr<CM3Item> self) { QueueOnDyingList(std::move(self)); }

void CM3BonusItem::RenderLightnings() {
    if (starRunning && lightning) lightning->Render(1.0);
}

namespace m3_bonuses {

// Gives null for a missing cell and for another kind of item. The kind is compared first, which
// spares the cast for the many cells without a bonus.
CM3BonusItem* BonusIn(const CM3Cell* cell) {
    return CM3Cell::GetItemKind(cell) == M3Kind_Bonus ? dynamic_cast<CM3BonusItem*>(cell->item.get()) : nullptr;
}

// Zero stands both for an item that is no bonus and for a bonus whose type was out of range.
int BonusType(const CM3Item* item) {
    const auto* bonus = CM3Item::GetKind(item) == M3Kind_Bonus ? dynamic_cast<const CM3BonusItem*>(item) : nullptr;
    return bonus ? bonus->type : 0;
}

// True for a rocket that MarkRestingBonuses has found at rest and that is neither fired nor armed.
// ClearRestHold takes the permission away again.
bool MayFall(const CM3Item* item) {
    const auto* bonus = CM3Item::GetKind(item) == M3Kind_Bonus ? dynamic_cast<const CM3BonusItem*>(item) : nullptr;
    return bonus && bonus->type == CM3BonusItem::kRocket && bonus->restHold && !bonus->fired && !bonus->armed;
}

void ClearRestHold(CM3Item* item) {
    if (auto* bonus = CM3Item::GetKind(item) == M3Kind_Bonus ? dynamic_cast<CM3BonusItem*>(item) : nullptr)
        bonus->restHold = false;
}

std::unique_ptr<CM3Item> MakeBonus(CM3& board, CM3Cell& cell) {
    auto bonus = std::make_unique<CM3BonusItem>(board);
    bonus->PlaceIn(cell);
    bonus->SetType(cell.desc.Bonus);
    // A wrong type from the level is reported but still yields an item of type 0, so the cell
    // doesn't stay empty.
    if (bonus->type == 0)
        board.ReportCellFault(cell, "has Bonus=" + std::to_string(cell.desc.Bonus) + ", which is no bonus type (1 to 8)");
    bonus->chained = cell.desc.Chain != 0;
    return bonus;
}

std::unique_ptr<CM3Item> MakePendingBonus(CM3Cell& cell, int type) {
    CM3& board = cell.Board();
    auto bonus = std::make_unique<CM3BonusItem>(board);
    bonus->SetType(type);
    bonus->PlaceIn(cell);
    bonus->fadingIn = false;
    // With this set StepAppear runs, and until the guard time of half a second is over clicks
    // leave the bonus alone and matches don't make it slide.
    bonus->appeared = true;
    bonus->appearParticles = board.FireAtCellCentre(cell, "particles\\bonus_appears.psi");
    if (const CBeamSystemInfo* info = board.Assets().Beam("particles\\bonus_appears.psb")) {
        bonus->appearBeam = std::make_unique<CBeamSystem>();
        bonus->appearBeam->Init(info);
        double cx, cy;
        CellCentre(board, cell.column, cell.row, &cx, &cy);
        bonus->appearBeam->FireAt(float(int(cx)), float(int(cy)));
    }
    board.Assets().Play("bonus_appears");
    return bonus;
}

namespace {

// The matched figures by colour: a group of four or more leaves a bonus where the
// player's swap was, or, with seven, on one of its cells picked at random.
void MarkGroupSpawns(CM3& board, const CM3MatchMask& mask) {
    struct Group {
        int colour = -1, count = 0;
        std::array<std::pair<int, int>, kGroupCells> cells{};
        int swapColumn = -1, swapRow = -1;
    };
    std::array<Group, kMaxGroups> groups{};
    int used = 0;
    ForEachMarked(mask, [&](size_t i) {
        // The mask runs down the columns, one after another, so dividing by the number of rows
        // gives the column and the remainder gives the row.
        const int c = int(i) / kBoardRows, r = int(i) % kBoardRows;
        const CM3Cell* cell = board.GetCell(c, r);
        // Only a figure joins a colour group.
        if (CM3Cell::GetItemKind(cell) != M3Kind_Standart) return;
        const auto* figure = static_cast<const CM3StandartItem*>(cell->item.get());
        Group* group = nullptr;
        for (int g = 0; g < used && !group; ++g)
            if (groups[size_t(g)].colour == figure->GetColour()) group = &groups[size_t(g)];
        // Once all the groups are in use, figures of a further colour are left out.
        if (!group && used < kMaxGroups) {
            group = &groups[size_t(used++)];
            group->colour = figure->GetColour();
        }
        if (!group) return;
        // The count stops at seven. From the eighth figure on, the last slot is overwritten with
        // the newest cell, which keeps the index inside the array.
        if (group->count < kGroupCells) ++group->count;
        group->cells[size_t(group->count - 1)] = {c, r};
        if (figure->swapMatch) {
            group->swapColumn = c;
            group->swapRow = r;
        }
    });
    for (int g = 0; g < used; ++g) {
        const Group& group = groups[size_t(g)];
        if (group.count < 4) continue;
        // The swapped cell takes precedence and needs four figures. A group without one, such as a
        // match after a fall, leaves a bonus only from seven figures on.
        if (group.swapColumn >= 0) {
            if (CM3Cell* cell = board.GetCell(group.swapColumn, group.swapRow))
                cell->pendingBonus = std::min(group.count - 3, CM3BonusItem::kRocket);
        } else if (group.count >= kGroupCells) {
            const auto [c, r] = group.cells[size_t(M3RandomInt(0, group.count - 1))];
            // Kept as the game has it: the first colour of the palette makes none.
            if (group.colour != 0) {
                if (CM3Cell* cell = board.GetCell(c, r)) {
                    cell->pendingBonus = std::min(group.count - 3, CM3BonusItem::kRocket);
                    // StepAppear waits for this lock to be released, so the new bonus doesn't
                    // begin its appearance before that.
                    cell->locks[M3Lock_Bonus] = true;
                    board.Assets().Play("star_appears");
                }
            }
        }
    }
}

}  // namespace

// Does two things for a match: it notes in the cells which bonuses will grow there, and then fires
// the bonuses that a swap has armed and whose countdown is over.
void MarkBonusSpawns(CM3& board, const CM3MatchMask& mask, bool) {
    // Most frames match nothing.
    if (mask != kNothingMatched) MarkGroupSpawns(board, mask);
    // Only a swap arms a bonus (and it stays in its cell until it goes off).
    if (!M3BoardMayHoldKind(board, M3Kind_Bonus) || !board.BonusMayBeArmed()) return;
    std::vector<CM3BonusItem*> due;
    bool waiting = false;
    for (CM3Cell* cell : board.Cells()) {
        CM3BonusItem* bonus = BonusIn(cell);
        if (!bonus || !bonus->armed) continue;
        if (bonus->countdown <= 0) due.push_back(bonus);
        else waiting = true;
    }
    // Written before the firing starts. If a bonus is armed while the others go off, that call
    // sets the flag again and isn't overwritten here.
    board.SetBonusMayBeArmed(waiting);
    for (CM3BonusItem* bonus : due) {
        bonus->armed = false;
        // A bonus that goes off in its cell takes back the one that was to grow there.
        if (CM3Cell* cell = board.GetCell(bonus->column, bonus->row)) cell->pendingBonus = 0;
        bonus->Activate(false, false);
    }
}

// First lets dynamites slide along a match the player made, then sets off the static and
// recoverable bombs beside matched cells. With forced set both happen without a swap, and the
// bombs take the long delay.
void ReactBonusesToMatch(CM3& board, const CM3MatchMask& mask, bool forced) {
    // Nothing matched and nothing forced: no bonus slides or goes off.
    if (!M3BoardMayHoldKind(board, M3Kind_Bonus) || (!forced && mask == kNothingMatched)) return;
    bool bySwap = false, anyItem = false;
    ForEachMarked(mask, [&](size_t i) {
        const CM3Cell* cell = board.GetCell(int(i) / kBoardRows, int(i) % kBoardRows);
        if (cell && cell->item) {
            anyItem = true;
            bySwap = bySwap || cell->item->swapMatch;
        }
    });
    // The bonuses of the open cells, rows outer, listed once: the slides only lock
    // cells, which leaves the list as it was for the bombs.
    std::vector<CM3BonusItem*> bonuses;
    bool listed = false;
    // The list is built on first use and shared by both steps, so a match that needs neither step
    // doesn't walk the board.
    auto each = [&](auto visit) {
        if (!listed)
            for (int r = 0; r < kBoardRows; ++r)
                for (int c = 0; c < kBoardColumns; ++c)
                    // (The item first: most cells hold no bonus.)
                    if (CM3Cell* cell = board.GetCell(c, r); CM3BonusItem* bonus = BonusIn(cell))
                        if (OpenCell(cell)) bonuses.push_back(bonus);
        listed = true;
        for (CM3BonusItem* bonus : bonuses) visit(*bonus);
    };
    if (bySwap || forced) {
        each([&](CM3BonusItem& b) {
            if (b.type != CM3BonusItem::kDynamite || b.fired || b.armed || b.chained || b.sliding) return;
            if (b.appeared && b.appearedTime < kAppearGuard) return;
            int length[4] = {};  // left, right, up, down
            const int dirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (int d = 0; d < 4; ++d) {
                int c = b.column, r = b.row;
                for (;;) {
                    const int nc = c + dirs[d][0], nr = r + dirs[d][1];
                    const CM3Cell* next = board.GetCell(nc, nr);
                    if (!Matched(mask, nc, nr) || !next || CM3Cell::BlocksMovement(next)) break;
                    // A figure whose cell is about to receive a bonus ends the slide before it, or
                    // the dynamite would land where that bonus is to appear.
                    if (CM3Cell::GetItemKind(next) == M3Kind_Standart && next->pendingBonus) break;
                    // The slide takes only a cell whose item goes with the match: it stops
                    // before an item on its way in and before one the match leaves standing.
                    if (next->incomingItem || (next->item && !next->item->dying)) break;
                    // The wall is looked for on the last cell reached, on the side facing the next
                    // one.
                    if (WallTowards(board.GetCell(c, r), dirs[d][0], dirs[d][1])) break;
                    c = nc;
                    r = nr;
                    ++length[d];
                }
            }
            const int L = length[0], R = length[1], U = length[2], D = length[3];
            if (L == 0 && R == 0 && U == 0 && D == 0) return;
            int run;
            // Both coordinates are reset first because only one is changed below. That keeps the
            // line straight, which LockSlideLine needs to come to an end.
            b.targetColumn = b.column;
            b.targetRow = b.row;
            // The longest run wins. On a tie the vertical goes before the horizontal, up before
            // down and left before right. With 2 to the left and 2 down, the bonus slides down two
            // rows in 0.6 seconds.
            if (std::max(L, R) <= std::max(U, D)) {
                run = D <= U ? U : D;
                b.targetRow = D <= U ? b.row - U : b.row + D;
            } else {
                run = R <= L ? L : R;
                b.targetColumn = R <= L ? b.column - L : b.column + R;
            }
            // The target must be set by now, as the locked line is worked out from it.
            b.LockSlideLine(true, false);
            b.sliding = true;
            b.slideDuration = run * kSlidePerCell;
            b.slideTime = 0.0;
            b.slideSoundPlayed = false;
        });
    }
    if (anyItem || forced) {
        each([&](CM3BonusItem& b) {
            if (b.type != CM3BonusItem::kStaticBomb && b.type != CM3BonusItem::kRecoverable) return;
            if (b.fired || b.armed || b.sliding || b.dying || b.chained) return;
            const CM3Cell* cell = board.GetCell(b.column, b.row);
            // Several sides may have matched, but the first Activate sets the fired flag and the
            // later calls return without effect.
            for (const auto& side : kSides) {
                const int nc = b.column + side[0], nr = b.row + side[1];
                if (!Matched(mask, nc, nr) || WallTowards(cell, side[0], side[1])) continue;
                const int kind = CM3Cell::GetItemKind(board.GetCell(nc, nr));
                // A marked cell holding one of these kinds doesn't set off the bomb; another side
                // still can.
                if (kind == M3Kind_Stone || kind == M3Kind_Coin || kind == M3Kind_Box || kind == M3Kind_Leaf) continue;
                b.armed = false;
                // A plain match fires the bomb almost at once, a forced one after 0.3 seconds, so
                // linked bombs go off one after another.
                b.fastFire = !forced;
                b.Activate(false, true);
            }
        });
    }
}

void MarkRestingBonuses(CM3& board) {
    // An item on its way into a cell is looked at as well, but the flags below leave out those
    // still falling or being swapped.
    for (CM3Cell* cell : board.Cells())
        for (CM3Item* item : {cell->item.get(), cell->incomingItem.get()})
            if (auto* bonus = CM3Item::GetKind(item) == M3Kind_Bonus ? dynamic_cast<CM3BonusItem*>(item) : nullptr)
                if (!bonus->falling && !bonus->swapping) bonus->restHold = true;
}

void OnBonusClicked(CM3& board, int column, int row) {
    const CM3Cell* clicked = board.GetCell(column, row);
    const int file = board.Level().file.fileNumber;
    // In the levels that bring them in, a click on a toggle button or a recoverable
    // bomb is for its bubble alone.
    if (file == m3_bubbles::kToggleButtonLevel && CM3Cell::GetItemKind(clicked) == M3Kind_ToggleButton) {
        m3_bubbles::ShowHintXml17(board);
        return;
    }
    if (file == m3_bubbles::kPermanentBombLevel && clicked &&
        BonusType(clicked->item.get()) == CM3BonusItem::kRecoverable) {
        m3_bubbles::ShowPermanentBombHint(board);
        return;
    }
    // The bonuses are collected before one is fired, because firing can change the cells this loop
    // walks over.
    std::vector<CM3BonusItem*> bonuses;
    for (CM3Cell* cell : board.Cells())
        if (CM3BonusItem* bonus = BonusIn(cell); bonus && board.IsCellSelectable(cell->column, cell->row))
            bonuses.push_back(bonus);
    for (CM3BonusItem* b : bonuses) {
        if (b->appeared && b->appearedTime < kAppearGuard) continue;
        // A star needs a colour, which comes from a swap, so clicks don't touch it.
        if (b->type == CM3BonusItem::kStar) continue;
        const bool here = b->column == column && b->row == row;
        // A click elsewhere takes back the first click on a bonus. Static and recoverable bombs
        // can't be fired by clicking at all.
        if (!here || b->type == CM3BonusItem::kStaticBomb || b->type == CM3BonusItem::kRecoverable) {
            b->clickedOnce = false;
        } else if (b->clickedOnce) {
            m3_coins::ClearCoinHalfFlags(board);
            m3_iron_boxes::ArmMovingObjects(board);
            b->Activate(false, false);
        } else {
            // The first click only marks the bonus, which then starts to shake; the second click
            // on the same cell fires it.
            b->clickedOnce = true;
        }
    }
}

void OnSwapped(CM3& board, CM3Item& item, const CM3Item* partner, int partnerColumn, int partnerRow) {
    auto* bonus = dynamic_cast<CM3BonusItem*>(&item);
    if (!bonus) return;
    // The colour has to be stored before Activate, which refuses a star without one. A star
    // swapped with something other than a figure keeps the colour it had, if it had one.
    if (CM3Item::GetKind(partner) == M3Kind_Standart) {
        bonus->chosenColour = static_cast<const CM3StandartItem*>(partner)->GetColour();
        bonus->partnerColumn = partnerColumn;
        bonus->partnerRow = partnerRow;
    }
    m3_coins::ClearCoinHalfFlags(board);
    bonus->Activate(true, false);
}

void OnHit(CM3Cell& cell, int sourceColumn, int sourceRow) {
    CM3BonusItem* bonus = BonusIn(&cell);
    if (!bonus) return;
    // A hit bomb waits 0.3 seconds before it blasts, which makes chains visible. Repeated hits in
    // that time do nothing, since it is already fired.
    if (bonus->type == CM3BonusItem::kStaticBomb || bonus->type == CM3BonusItem::kRecoverable)
        bonus->Activate(false, true);
    // Types below the star also press a button in the cell the hit came from. A source off the
    // board, such as the -1, -1 used for flights, presses none.
    if (InBoard(sourceColumn, sourceRow) && bonus->type < CM3BonusItem::kStar)
        if (CM3Cell* source = cell.Board().GetCell(sourceColumn, sourceRow)) m3_bombs::PressBombButton(*source);
}

// Blast asks this before it hits its cells. A running star is spared because StepStrikes still
// needs it, and that method marks it as dying after the last strike.
bool DiesByOwnBlast(const CM3Item* item) {
    const auto* bonus = CM3Item::GetKind(item) == M3Kind_Bonus ? dynamic_cast<const CM3BonusItem*>(item) : nullptr;
    return bonus && bonus->type != CM3BonusItem::kRecoverable && !bonus->HasStrikesToCome();
}

void RenderLightnings(CM3Item& item) {
    if (auto* bonus = dynamic_cast<CM3BonusItem*>(&item)) bonus->RenderLightnings();
}

void ClearHighlightsAfterDelay(CM3& board, double dt) {
    // Blasts and slides reset this timer, so a long chain of them isn't cut off halfway.
    if (!board.StepHighlightClearTimer(dt, kHighlightClear)) return;
    for (CM3Cell* cell : board.Cells()) {
        cell->locks[M3Lock_Bonus] = cell->locks[M3Lock_Flight] = false;
        if (cell->item) CM3Cell::DeleteItem(cell, true);
    }
}

// Marks the dice that have been used for a reshuffle as dying; a dice that hasn't been fired stays
// on the board.
void EndFiredDice(CM3& board) {
    for (CM3Cell* cell : board.Cells())
        if (CM3BonusItem* bonus = BonusIn(cell); bonus && bonus->type == CM3BonusItem::kDice && bonus->fired)
            bonus->dying = true;
}

}  // namespace m3_bonuses
