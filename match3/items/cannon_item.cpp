/*
 * Runs a two-cell cannon from the lighting of its fuse to its departure. When a cannon is made,
 * its breech looks up its muzzle and the fuse cell behind it, and a match over that cell later
 * makes it fire. Firing fixes the aimed cell and the flight time; Update counts the flight and
 * then applies the hit to whatever the cell holds by then. One test of what stops a ball serves
 * both aiming and the check that lets an idle cannon leave. A creature in the aimed cell is held
 * through a flag on the cell, which several cannons may share, so a ball's firing flag must be
 * cleared before the creature is let go.
 */
#include "match3/items/cannon_item.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <utility>

#include "framework/effects/particle_system.h"
#include "framework/texture_region.h"
#include "match3/items/blocker_pass.h"
#include "match3/items/bomb_items.h"
#include "match3/items/bonus_item.h"
#include "match3/items/box_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/iron_box_item.h"
#include "match3/m3.h"
#include "match3/m3_cell.h"
#include "match3/m3_creatures.h"

namespace {

constexpr int kLayerCannon = 16;
constexpr int kLayerDying = 27;
constexpr int kLayerBall = 33;
constexpr double kPictureScale = 0.5;
constexpr double kRecoil = 15.0;
// Radians per second, since Render multiplies it by the ball's time in flight.
constexpr double kBallSpin = 1.2;

// The step of each direction, from breech to muzzle: left, right, down, up.
constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
// Indexed by direction, so the order must match kSteps: left, right, down, up.
const char* const kShotParticles[4] = {"particles\\cannon_shot_left.psi", "particles\\cannon_shot_right.psi",
                                       "particles\\cannon_shot_down.psi", "particles\\cannon_shot_up.psi"};
// The cannon picture's barrel points left; turned this far it points the cannon's way.
constexpr double kAngles[4] = {0.0, std::numbers::pi, -std::numbers::pi / 2, std::numbers::pi / 2};
// The side of its cell a ball flying that way meets.
constexpr EM3Side kSideMet[4] = {EM3Side::Right, EM3Side::Left, EM3Side::Above, EM3Side::Below};

bool InsideBoard(int column, int row) { return column >= 0 && column < kBoardColumns && row >= 0 && row < kBoardRows; }

int CoinTypeIn(const CM3Cell& cell) { return m3_coins::CoinType(cell.item.get()); }

// The cannon's recoil in pixels, ballTime seconds after the shot (0 when not firing).
double Recoil(double t) {
    // Rises evenly to 15 pixels in 0.1 s, then falls off as a cube until 0.4 s: 7.5 at 0.05 s and
    // 1.875 at 0.25 s. The shortest flight, 0.36 s, ends with less than 0.04 pixel left, so the
    // cut to zero does not show.
    if (t <= 0.0) return 0.0;
    if (t <= 0.1) return kRecoil * t / 0.1;
    if (t < 0.4) return kRecoil * std::pow((0.4 - t) / 0.3, 3);
    return 0.0;
}

// The muzzle a breech at (column, row) takes: the first neighbour, below, right, left
// and above, that exists and has Cannon 1; its direction in *direction. Null for none.
const CM3Cell* MuzzleOf(const CM3& board, int column, int row, int* direction) {
    // Indexes into kSteps. The order decides which muzzle wins when a breech has several beside
    // it.
    constexpr int kOrder[4] = {2, 1, 0, 3};
    for (int d : kOrder) {
        const CM3Cell* next = board.GetCell(column + kSteps[d][0], row + kSteps[d][1]);
        if (!next || next->desc.Cannon != CM3CannonItem::kMuzzle) continue;
        *direction = d;
        return next;
    }
    return nullptr;
}

// A breech beside the muzzle at (column, row) takes it as its muzzle.
bool MuzzleHasBreech(const CM3& board, int column, int row) {
    // Being next to a breech is not enough: the breech must choose this very cell. With muzzles
    // below and to the right of one breech, the lower is taken and the right one gets false. Only
    // the cells' descriptions are read, so it does not matter which half is made first.
    for (const auto& step : kSteps) {
        const int c = column + step[0], r = row + step[1];
        const CM3Cell* breech = board.GetCell(c, r);
        int d = 0;
        if (breech && breech->desc.Cannon == CM3CannonItem::kBreech &&
            MuzzleOf(board, c, r, &d) == board.GetCell(column, row))
            return true;
    }
    return false;
}

// A creature held for a ball is let go once no ball still flies at its cell.
void ReleaseHeldCreature(CM3& board, int column, int row) {
    CM3Cell* cell = board.GetCell(column, row);
    if (!cell || !cell->creature.held) return;
    // Two cannons may aim at the same cell, and the creature then waits for the later ball. The
    // caller clears its own firing flag first, or its landed ball would keep the creature held.
    for (const CM3Cell* other : board.Cells())
        if (const CM3CannonItem* cannon = m3_cannons::CannonIn(other);
            cannon && cannon->firing && !cannon->onDyingList && cannon->aimColumn == column && cannon->aimRow == row)
            return;
    cell->creature.held = false;
}

}  // namespace

CM3CannonItem::CM3CannonItem(CM3& board) : CM3Item(board, M3Kind_Cannon) {}

CM3CannonItem::~CM3CannonItem() {
    if (shotParticles) shotParticles->Stop(true);
}

// Needs the item to be placed already, because the search starts from its column and row.
void CM3CannonItem::SetDirection(int cannonValue) {
    CM3& board = Board();
    value = cannonValue;
    direction = 0;
    fuse = false;
    // Fuse and muzzle start out at the cannon's own cell, so the coordinates are valid even if the
    // search below fails.
    fuseColumn = muzzleColumn = column;
    fuseRow = muzzleRow = row;
    CM3Cell* own = board.GetCell(column, row);
    if (value != kBreech) {
        if (value != kMuzzle && own)
            board.ReportCellFault(*own, "has Cannon " + std::to_string(value) +
                                            ", which is neither a muzzle (1) nor a breech (2); the cannon does nothing");
        else if (own && !MuzzleHasBreech(board, column, row))
            board.ReportCellFault(*own, "has a cannon muzzle with no breech (Cannon 2) beside it; it does nothing");
        return;
    }
    int d = 0;
    if (const CM3Cell* next = MuzzleOf(board, column, row, &d)) {
        // Stored before the fuse is looked up, so a cannon with no fuse cell still points the
        // right way and is drawn over both its cells.
        direction = d;
        muzzleColumn = next->column;
        muzzleRow = next->row;
        // One step the other way from the muzzle: a breech at (4, 5) with its muzzle below at (4,
        // 6) has its fuse at (4, 4).
        CM3Cell* fuseCell = board.GetCell(column - kSteps[d][0], row - kSteps[d][1]);
        if (!fuseCell) {
            if (own) board.ReportCellFault(*own, "has a cannon whose fuse cell is off the board or a hole; it never fires");
            return;
        }
        fuse = true;
        fuseColumn = fuseCell->column;
        fuseRow = fuseCell->row;
        fuseCell->cannonMark = true;
        fuseCell->cannonRise = 0.0;
        fuseCell->cannonEffects[0] = board.FireAtCellCentre(*fuseCell, "particles\\cannon_fuse1.psi");
        fuseCell->cannonEffects[1] = board.FireAtCellCentre(*fuseCell, "particles\\cannon_fuse2.psi");
        return;
    }
    if (own) board.ReportCellFault(*own, "has a cannon breech with no muzzle (Cannon 1) beside it; it never fires");
}

// Walks from the cell after the muzzle to the board's edge. Holes do not stop the ball, so it
// flies over them. The outputs are written only on success.
bool CM3CannonItem::FindTarget(int* targetColumn, int* targetRow) const {
    if (!IsBreech() || !fuse) return false;
    const int dc = kSteps[direction][0], dr = kSteps[direction][1];
    for (int c = muzzleColumn + dc, r = muzzleRow + dr; InsideBoard(c, r); c += dc, r += dr)
        if (m3_cannons::CellStopsCannonBall(Board(), c, r)) {
            *targetColumn = c;
            *targetRow = r;
            return true;
        }
    return false;
}

bool CM3CannonItem::Fire() {
    // FindTarget comes last because it writes the aim: run during a flight, it could send the ball
    // already under way to another cell.
    if (firing || dying || onDyingList || !FindTarget(&aimColumn, &aimRow)) return false;
    CM3& board = Board();
    ballTime = 0.0;
    firing = true;
    // The line is straight, so one of the two differences is zero and the sum is the distance in
    // cells. A target three cells from the muzzle gives 0.18 + 0.54 = 0.72 s.
    const int cells = std::abs(aimColumn - muzzleColumn) + std::abs(aimRow - muzzleRow);
    flightTime = kFlightPerCell + kFlightPerCell * cells;
    if (CM3Cell* fuseCell = board.GetCell(fuseColumn, fuseRow)) fuseCell->cannonCountdown = 1.0;
    double mx = 0, my = 0;
    board.CellToScreen(muzzleColumn, muzzleRow, &mx, &my);
    const int w = board.CellWidth(), h = board.CellHeight();
    // Four pixels inside the muzzle cell's edge on the side the barrel faces, in the order of
    // kSteps.
    const double offsets[4][2] = {{4, h / 2.0}, {w - 4.0, h / 2.0}, {w / 2.0, h - 4.0}, {w / 2.0, 4}};
    // Without particle data the shot still goes off, only without its effect.
    if (const CParticleSystemInfo* info = board.Assets().Particles(kShotParticles[direction])) {
        shotParticles = std::make_unique<CParticleSystem>();
        shotParticles->Init(info);
        shotParticles->FireAt(float(mx + offsets[direction][0]), float(my + offsets[direction][1]));
    }
    board.Assets().Play("CannonShot");
    // A creature there waits for the ball.
    CM3Creature& creature = board.GetCell(aimColumn, aimRow)->creature;
    // The aimed cell needs no null check, as FindTarget accepts only cells that exist. Creatures
    // in states outside this range are not held.
    if (creature.Here() && creature.state >= M3Creature_Appearing && creature.state <= M3Creature_Awake)
        creature.held = true;
    return true;
}

void CM3CannonItem::Update(double dt) {
    if (onDyingList) {
        // A cannon has no death effect to wait for, so it is finished as soon as it is updated on
        // the dying list.
        deathFinished = true;
        return;
    }
    if (!IsBreech()) return;
    fadeIn.Step(dt);
    CM3& board = Board();
    if (firing) {
        ballTime += dt;
        // A ball on its way is a change still to come.
        board.ResetQuietTime();
        if (ballTime >= flightTime) {
            board.Assets().Play("CannonExplosion");
            shotParticles.reset();
            // Must come before Impact, which lets the creature go only if no firing cannon still
            // aims at the cell.
            firing = false;
            Impact();
        }
    } else if (!dying && board.Turn().quietTime >= kQuietToLeave && LineClear()) {
        // LineClear does not ask for a fuse, so a breech that can never fire leaves by this path
        // too.
        Leave();
    }
    if (shotParticles) {
        shotParticles->Update(float(dt));
        if (shotParticles->IsStopped()) shotParticles.reset();
    }
}

// Works from the outside in: creature, cover, ice, chain, then the item. The first layer that
// takes the hit ends it, so one ball never breaks the ice and the item under it together.
void CM3CannonItem::Impact() {
    CM3& board = Board();
    CM3Cell* cell = board.GetCell(aimColumn, aimRow);
    if (!cell) return;
    // Set before the checks, so the explosion shows even where nothing takes damage.
    cell->explosion = true;
    cell->hitDelay = 0.0;
    const char* names[2] = {"particles\\ball_mech_explosion.psi", "particles\\ball_mech_explosion2.psi"};
    for (int i = 0; i < 2; ++i)
        if (!cell->explosionEffects[size_t(i)]) cell->explosionEffects[size_t(i)] = board.FireAtCellCentre(*cell, names[i]);
    if (cell->blocked) return;
    // The creature is hit first and let go afterwards, whether or not the hit took effect; another
    // ball on its way still keeps it held.
    const bool creatureHit = m3_creatures::HitCreature(*cell, 0);
    ReleaseHeldCreature(board, aimColumn, aimRow);
    if (creatureHit) return;
    if (cell->cover) {
        cell->coverHit = true;
        return;
    }
    if (cell->iced) {
        cell->iceHit = true;
        return;
    }
    // Read on landing, not on firing, so an item that came into the cell during the flight is the
    // one hit.
    CM3Item* item = cell->item.get();
    if (!item) return;
    const int kind = item->kind;
    if ((kind == M3Kind_Standart || kind == M3Kind_Bonus) && item->chained) {
        // The chain takes the whole hit: a chained bonus is not activated by this ball.
        cell->ReleaseChain();
        return;
    }
    switch (kind) {
        case M3Kind_Coin:
            // Plain coins die, dusty and stoned ones are marked for a change, and the other types
            // stay as they are.
            if (CM3CoinItem* coin = m3_coins::AsCoin(item); coin && coin->type == M3Coin_Plain) {
                coin->dying = true;
                cell->hitMark = true;
            } else if (coin && (coin->type == M3Coin_Dusty || coin->type == M3Coin_Stoned)) {
                coin->changePending = true;
            }
            return;
        case M3Kind_BombButton:
            if (auto* button = dynamic_cast<CM3BombButtonItem*>(item)) button->Press();
            return;
        case M3Kind_Bonus:
            if (auto* bonus = dynamic_cast<CM3BonusItem*>(item); bonus && m3_bonuses::BonusType(bonus) != 0 &&
                                                              m3_bonuses::BonusType(bonus) != CM3BonusItem::kStar)
                bonus->Activate(false, false);
            return;
        case M3Kind_Box:
            // A ball flying right (direction 1) meets the left side, so a level 3 box only shakes
            // its shield while a box of another level breaks.
            if (auto* box = dynamic_cast<CM3BoxItem*>(item); box && box->ShieldTakes(kSideMet[direction]))
                board.Assets().Play("shield_hit");
            else
                item->dying = true;
            return;
        case M3Kind_MovingObject:
            board.Assets().Play("shield_hit");
            // The push goes the way the ball was flying.
            m3_iron_boxes::PushMovingObject(board, aimColumn, aimRow, direction);
            return;
        // These kinds absorb the ball unharmed. A resting stump also stops balls, so it keeps the
        // cannon on the board while it stands in the line.
        case M3Kind_Cannon:
        case M3Kind_Key:
        case M3Kind_Kaplja:
        case M3Kind_FireSource:
        case M3Kind_Stump:
        case M3Kind_BombBombButton:
        case M3Kind_Standart: return;
        default:
            // Kinds without a case of their own die, unless the flask's lock on the cell shields
            // them.
            if (!cell->locks[M3Lock_Flask]) item->dying = true;
            return;
    }
}

// Stricter than finding no target: an item on its way into a cell, or a coin that might matter
// later, also keeps the cannon.
bool CM3CannonItem::LineClear() const {
    const CM3& board = Board();
    const int dc = kSteps[direction][0], dr = kSteps[direction][1];
    for (int c = muzzleColumn + dc, r = muzzleRow + dr; InsideBoard(c, r); c += dc, r += dr) {
        const CM3Cell* cell = board.GetCell(c, r);
        if (!cell) continue;
        if (cell->incomingItem || m3_cannons::CellStopsCannonBall(board, c, r)) return false;
        // Apart from HeldByCreature, these types alone do not stop a ball. The coin's movement is
        // not looked at, so a falling one counts too.
        switch (CoinTypeIn(*cell)) {
            case M3Coin_Locked:
            case M3Coin_Shape:
            case M3Coin_Frozen:
            case M3Coin_LeftHalf:
            case M3Coin_RightHalf:
            case M3Coin_HeldByCreature: return false;
            default: break;
        }
    }
    return true;
}

void CM3CannonItem::Leave() {
    CM3& board = Board();
    dying = true;
    // For a breech with no muzzle these coordinates are its own cell, so it only marks itself
    // again.
    if (CM3CannonItem* muzzle = m3_cannons::CannonIn(board.GetCell(muzzleColumn, muzzleRow))) muzzle->dying = true;
    if (!fuse) return;
    CM3Cell* fuseCell = board.GetCell(fuseColumn, fuseRow);
    if (!fuseCell) return;
    // Lifts the rise just above zero to start it, without setting back one that is already further
    // along.
    fuseCell->cannonRise = std::max(fuseCell->cannonRise, 0.01);
    for (auto& ps : fuseCell->cannonEffects)
        if (ps) ps->Stop(false);
}

void CM3CannonItem::Destroy(std::unique_ptr<CM3Item> self) {
    // A ball still on its way when the breech goes never lands.
    const bool ballLost = firing;
    // Cleared before the release, which would otherwise find this cannon still firing at the cell;
    // the old value is kept above for the test.
    firing = false;
    if (ballLost) ReleaseHeldCreature(Board(), aimColumn, aimRow);
    QueueOnDyingList(std::move(self));
}

void CM3CannonItem::Render(int layer) {
    if (!IsBreech() || onDyingList) return;
    const CM3& board = Board();
    if (board.Screen().dimState != 0) return;
    double a = fadeIn.Alpha(board);
    // Dying replaces the fade-in instead of multiplying it: a progress of 0.25 gives an alpha of
    // 0.75.
    if (dying) a = std::clamp(1.0 - dyingProgress, 0.0, 1.0);
    double mx = 0, my = 0;
    board.CellToScreen(muzzleColumn, muzzleRow, &mx, &my);
    if (layer == kLayerBall) {
        if (!firing) return;
        if (const CTextureRegion* ball = board.Assets().Picture("graph\\m3\\Ball.png")) {
            double tx = 0, ty = 0;
            board.CellToScreen(aimColumn, aimRow, &tx, &ty);
            // The share of the flight done, which moves the ball evenly from muzzle to target:
            // 0.18 s of 0.72 s puts it a quarter of the way.
            const double f = flightTime > 0 ? ballTime / flightTime : 1.0;
            ball->Render(mx + (tx - mx) * f, my + (ty - my) * f, a, 1.0, ballTime * kBallSpin, false);
        }
        if (shotParticles) shotParticles->Render(1.0);
        return;
    }
    if (layer != kLayerCannon && layer != kLayerDying) return;
    const CTextureRegion* picture = board.Assets().Picture("graph\\m3\\Cannon.png");
    if (!picture) return;
    // The picture lies over its two cells, pushed back from the muzzle by the recoil.
    double w = 0, h = 0;
    picture->GetSize(&w, &h);
    w *= kPictureScale;
    h *= kPictureScale;
    // The mean of the two cells' corners plus half a cell is the middle of the pair. With cells 60
    // wide at x 100 and 160, that is 130 + 30 = 160, their shared edge.
    const double cx = (mx + x) / 2 + board.CellWidth() / 2.0, cy = (my + y) / 2 + board.CellHeight() / 2.0;
    const double r = Recoil(firing ? ballTime : 0.0);
    // The recoil is subtracted along the firing direction, so a cannon firing right slides left.
    const double px = cx - w / 2 - kSteps[direction][0] * r, py = cy - h / 2 - kSteps[direction][1] * r;
    picture->Render(px, py, a, kPictureScale, kAngles[direction], false);
}

namespace m3_cannons {

CM3CannonItem* CannonIn(const CM3Cell* cell) {
    return CM3Cell::GetItemKind(cell) == M3Kind_Cannon ? dynamic_cast<CM3CannonItem*>(cell->item.get()) : nullptr;
}

std::unique_ptr<CM3Item> MakeCannon(CM3& board, CM3Cell& cell) {
    auto cannon = std::make_unique<CM3CannonItem>(board);
    // Has to come before SetDirection, which searches from the item's column and row.
    cannon->PlaceIn(cell);
    cannon->SetDirection(cell.desc.Cannon);
    return cannon;
}

void FireCannonsNextToMatch(CM3& board, const CM3MatchMask& mask, bool) {
    if (!M3BoardMayHoldKind(board, M3Kind_Cannon)) return;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            CM3CannonItem* cannon = CannonIn(board.GetCell(c, r));
            // The fuse is tested before the mask is read, because without one fuseColumn and
            // fuseRow are just the cannon's own cell. Muzzle halves have no fuse and drop out
            // here; Fire itself turns down a cannon that is busy or has no target.
            if (cannon && cannon->HasFuse() && mask[size_t(CellIndex(cannon->fuseColumn, cannon->fuseRow))])
                cannon->Fire();
        }
}

// Both FindTarget and LineClear rely on this, so a kind added here also keeps cannons from
// leaving. Impact needs a matching case, or its default kills the item.
bool CellStopsCannonBall(const CM3& board, int column, int row) {
    const CM3Cell* cell = board.GetCell(column, row);
    if (!cell) return false;
    // These belong to the cell and stop a ball even when it holds no item or a moving one.
    if (cell->cover || cell->iced || cell->frozen || cell->creature.Present() || cell->desc.HiddenCannonTarget ||
        cell->locks[M3Lock_Flask])
        return true;
    const CM3Item* item = cell->item.get();
    // Items in motion or dying are flown past, so the aim goes to something that is at rest when
    // the shot is fired.
    if (!item || item->falling || item->dying || item->swapping) return false;
    switch (item->kind) {
        case M3Kind_Box:
        case M3Kind_Stone:
        case M3Kind_Leaf:
        case M3Kind_BombButton:
        case M3Kind_Stump:
        case M3Kind_MovingObject: return true;
        case M3Kind_Coin: {
            const int type = CoinTypeIn(*cell);
            return type == M3Coin_Plain || type == M3Coin_Dusty || type == M3Coin_Stoned ||
                   type == M3Coin_HeldByCreature;
        }
        // A bare figure lets the ball through; only its chain makes it a target.
        case M3Kind_Standart: return item->chained;
        case M3Kind_Bonus: {
            // The chain is not looked at for a bonus: types 6 and 8 stop a ball with or without
            // one, and other types do not.
            const int type = m3_bonuses::BonusType(item);
            return type == 6 || type == 8;
        }
        default: return false;
    }
}

}  // namespace m3_cannons
