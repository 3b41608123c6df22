// What a fired bonus does: the blast and the cells that cut it, the rocket and its
// target lists, the star's strikes, the dynamite flights, and the flights on their
// arcs (launch, landing, drawing).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/crt_random.h"
#include "framework/effects/lightning_fx.h"
#include "framework/effects/particle_system.h"
#include "framework/effects/spline_path_mover.h"
#include "framework/texture_region.h"
#include "match3/items/bomb_items.h"
#include "match3/items/bonus_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/standart_item.h"
#include "match3/m3.h"
#include "match3/m3_random.h"

namespace {

constexpr int kReach = 2;  // the pattern spans dx and dy from -2 to 2
// Rocket fills one list for each entry of its fits array, so this count and that array must change
// together. The order of the entries is the order in which targets are preferred.
constexpr int kRocketLists = 10;
constexpr int kFarthestOf = 5;
constexpr int kRocketDraws = 8;
// The nearness rule of DynamiteFlights holds for the first 500 attempts and for the first four
// flights. After either limit an otherwise fitting cell will do, so a board without coins or
// creatures still gets its flights.
constexpr int kDynamiteAttempts = 1000, kDynamiteNearAttempts = 500;
constexpr int kDynamiteFlights = 5, kDynamiteNearFlights = 4;
constexpr double kFlightWait = 3.0;  // a flight waits this long at most for its cell
constexpr const char* kDirectionParticles[4] = {
    "particles\\multiple_bomb_down.psi", "particles\\multiple_bomb_up.psi", "particles\\multiple_bomb_right.psi",
    "particles\\multiple_bomb_left.psi"};
// Blast uses one index for this table and for kDirectionParticles, so the two must keep the same
// order.
constexpr int kDirections[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};  // down, up, right, left

void CellCentre(const CM3& board, int column, int row, double* x, double* y) {
    board.CellToScreen(column, row, x, y);
    *x += board.CellWidth() / 2;
    *y += board.CellHeight() / 2;
}

bool IsCoinOfType(const CM3Cell* cell, std::initializer_list<int> types) {
    const CM3CoinItem* coin = cell ? m3_coins::AsCoin(cell->item.get()) : nullptr;
    return coin && std::find(types.begin(), types.end(), coin->type) != types.end();
}

// The four levels are the shielded sides of a box, as Blast reads them: 1 is the right, 2 the top,
// 3 the left and 4 the bottom. One shielded side is enough to fail here.
bool IsBoxWithoutShield(const CM3Cell* cell) {
    return CM3Cell::GetItemKind(cell) == M3Kind_Box && !CM3Cell::HasBoxLevel1(cell) && !CM3Cell::HasBoxLevel2(cell) &&
           !CM3Cell::HasBoxLevel3(cell) && !CM3Cell::HasBoxLevel4(cell);
}

// Tile flights don't reserve their target, the other types do. Launch has added its flight by the
// time it returns, so DynamiteFlights also sees the cells it picked a moment before and doesn't
// send two flights to one cell.
bool TargetedByFlight(const CM3& board, int column, int row) {
    for (const auto& flight : board.Effects().flyingObjects)
        if (flight->type != CM3FlyingObject::kTileFlight && flight->targetColumn == column &&
            flight->targetRow == row)
            return true;
    return false;
}

// The star's target: a figure of its colour, open to a strike.
bool StarTargetAt(const CM3Cell* cell, int colour) {
    // The kind is tested first because the cast in the last line is unchecked: it is valid for a
    // figure and nothing else.
    if (CM3Cell::GetItemKind(cell) != M3Kind_Standart || cell->desc.DisableBonus || cell->blocked || cell->cover)
        return false;
    if (cell->IsDarkBlackFog()) return false;
    return static_cast<const CM3StandartItem*>(cell->item.get())->GetColour() == colour;
}

// The cell must hold a figure, as the cast is unchecked; both callers test the kind before. The
// lock stays on until StepStrikes releases all the targets together at the end.
void MarkStarTarget(CM3Cell& cell) {
    cell.locks[M3Lock_Bonus] = true;
    auto* figure = static_cast<CM3StandartItem*>(cell.item.get());
    figure->highlight = true;
    figure->highlightPhase = -1.5707963705062866;
}

}  // namespace

// The size counts steps along columns and rows, so 1 gives a plus of 5 cells and 2 a diamond of
// 13, before walls, boxes and blockers cut it. With keepMask the blast adds its cells to what the
// scratch mask already holds and runs no passes. The steps go in order: find the cells, mark the
// bonus as dying, hit the cells, collect the mask, run the passes.
void CM3BonusItem::Blast(int size, bool keepMask, bool noParticles) {
    CM3& board = Board();
    const int X = column, Y = row;
    board.ResetHighlightClearTimer();
    CM3MatchMask& mask = board.ScratchMask();
    if (!keepMask) mask.fill(0);
    // in[dx + 2][dy + 2]: the cell belongs to the blast.
    bool in[5][5] = {};
    for (int dx = -kReach; dx <= kReach; ++dx)
        for (int dy = -kReach; dy <= kReach; ++dy)
            in[dx + kReach][dy + kReach] =
                std::abs(dx) + std::abs(dy) <= size && InBoard(X + dx, Y + dy) && board.CellExists(X + dx, Y + dy);
    auto at = [&](int dx, int dy) -> bool& { return in[dx + kReach][dy + kReach]; };
    auto cutWhere = [&](auto test) {
        for (int dx = -kReach; dx <= kReach; ++dx)
            for (int dy = -kReach; dy <= kReach; ++dy)
                if (test(dx, dy)) at(dx, dy) = false;
    };
    auto cell = [&](int dx, int dy) { return board.GetCell(X + dx, Y + dy); };
    auto plain = [&](int dx, int dy) { return m3_bonuses::IsPlainFigureCell(board, X + dx, Y + dy); };
    // Holes beside the bonus cut everything on their side.
    if (!board.CellExists(X - 1, Y)) cutWhere([](int dx, int) { return dx < 0; });
    if (!board.CellExists(X + 1, Y)) cutWhere([](int dx, int) { return dx > 0; });
    if (!board.CellExists(X, Y - 1)) cutWhere([](int, int dy) { return dy < 0; });
    if (!board.CellExists(X, Y + 1)) cutWhere([](int, int dy) { return dy > 0; });
    // The scan goes from left to right and from top to bottom, and a cell already cut is skipped.
    // On the right and below, a wall near the centre is therefore handled before the cells behind
    // it are reached.
    for (int dx = -kReach; dx <= kReach; ++dx)
        for (int dy = -kReach; dy <= kReach; ++dy) {
            if (!at(dx, dy)) continue;
            const CM3Cell* c = cell(dx, dy);
            // Left: a wall on the cell's right or a box shielded on its right.
            if (dx < 0 && (CM3Cell::HasRightWall(c) || CM3Cell::HasBoxLevel1(c))) {
                // Walls are read from a cell's right and bottom edges. On the left the wall
                // belongs to the farther cell, so that cell itself is cut. Directly beside the
                // bonus it closes the whole left side: a wall at (-1, 0) also removes (-2, 0),
                // (-1, -1) and (-1, 1).
                at(dx, dy) = false;
                if (dx == -1 && dy == 0) cutWhere([](int x, int) { return x < 0; });
            }
            // A neighbour that isn't a plain figure is still hit, but it stops the blast: the cell
            // two steps away is dropped. The same rule is applied below to the right, above and
            // below the bonus.
            if (dx == -1 && dy == 0 && !plain(-1, 0)) cutWhere([](int x, int) { return x == -2; });
            // Right: a wall on the cell's right or a box on the right shielded on its left.
            if ((dx == 0 || dx == 1) && at(dx, dy) &&
                (CM3Cell::HasRightWall(c) || CM3Cell::HasBoxLevel3(cell(dx + 1, dy)))) {
                // On the right the wall belongs to the nearer cell, so the one behind it is cut.
                // For example, a wall on the right of (0, 1) removes (1, 1), while a wall on the
                // bonus's own right edge removes the whole right side.
                if (dx == 0 && dy == 0) cutWhere([](int x, int) { return x > 0; });
                else if (dx + 1 <= kReach) at(dx + 1, dy) = false;
            }
            if (dx == 0 && dy == 0 && !plain(1, 0)) cutWhere([](int x, int) { return x == 2; });
            // Up: a wall under the cell or a box shielded at its bottom.
            if (dy < 0 && at(dx, dy) && (CM3Cell::HasBottomWall(c) || CM3Cell::HasBoxLevel4(c))) {
                at(dx, dy) = false;
                // A barrier right above the bonus closes everything above it, including (0, -2)
                // and the two upper diagonals, which may have passed their own test earlier in the
                // scan.
                if (dx == 0 && dy == -1) cutWhere([](int, int y) { return y < 0; });
            }
            if (dx == 0 && dy == -1 && !plain(0, -1)) cutWhere([](int, int y) { return y == -2; });
            // Down: a wall under the cell or a box below shielded at its top.
            if ((dy == 0 || dy == 1) && at(dx, dy) &&
                (CM3Cell::HasBottomWall(c) || CM3Cell::HasBoxLevel2(cell(dx, dy + 1)))) {
                if (dx == 0 && dy == 0) cutWhere([](int, int y) { return y > 0; });
                else if (dy + 1 <= kReach) at(dx, dy + 1) = false;
            }
            if (dx == 0 && dy == 0 && !plain(0, 1)) cutWhere([](int, int y) { return y == 2; });
        }
    // The bonus's own cell takes part in the blast whatever the tests above gave.
    at(0, 0) = true;
    for (int dx = -kReach; dx <= kReach; ++dx)
        for (int dy = -kReach; dy <= kReach; ++dy) {
            CM3Cell* c = at(dx, dy) ? cell(dx, dy) : nullptr;
            if (!c) continue;
            if (c->desc.BlackFog) {
                c->blackFogCounter = 10;
                c->fogTarget = 0.0f;
            }
            if (dx == 0 && dy == 0) {
                // This comes before the hits. A recoverable bonus lives on, and so does a star
                // whose strikes are running: Activate starts them before it calls Blast, so
                // DiesByOwnBlast already sees them here.
                if (m3_bonuses::DiesByOwnBlast(this)) dying = true;
                m3_bombs::PressBombButton(*c);
            }
        }
    for (int dx = -kReach; dx <= kReach; ++dx)
        for (int dy = -kReach; dy <= kReach; ++dy)
            if (at(dx, dy)) CM3Cell::Hit(cell(dx, dy), X, Y, noParticles);
    // The mask is collected after all the hits, since it depends on their outcome. It takes the
    // centre, the empty cells and those whose item is now dying; an item that survived its hit
    // stays out of the passes.
    for (int dx = -kReach; dx <= kReach; ++dx)
        for (int dy = -kReach; dy <= kReach; ++dy) {
            const CM3Cell* c = at(dx, dy) ? cell(dx, dy) : nullptr;
            if (c && (!c->item || (dx == 0 && dy == 0) || c->item->dying)) mask[size_t(CellIndex(X + dx, Y + dy))] = 1;
        }
    if (!keepMask) {
        // A copy: a pass may start another blast, which fills the scratch mask anew.
        const CM3MatchMask cleared = mask;
        board.RunPass(EM3Pass::Coins, cleared, true);
        board.RunPass(EM3Pass::Keys, cleared, true);
        board.RunPass(EM3Pass::MovingObjects, cleared, false);
        board.RunPass(EM3Pass::Bonuses, cleared, true);
        board.RunPass(EM3Pass::Fire, cleared, false);
        board.RunPass(EM3Pass::Creatures, cleared);
        board.RunPass(EM3Pass::Cannons, cleared);
        board.RunPass(EM3Pass::ToggleButtons, cleared, false);
        board.RunPass(EM3Pass::Trunks, cleared);
        board.RunPass(EM3Pass::BombButtons, cleared);
        board.RunPass(EM3Pass::Walls, cleared);
    }
    if (type == kRecoverable) {
        // Update runs this down to zero in about 0.19 seconds, and Render turns it into a short
        // swelling of the picture.
        recoverPulse = 1.0;
        for (int d = 0; d < 4; ++d) {
            const int dx = kDirections[d][0], dy = kDirections[d][1];
            const CM3Cell* own = board.GetCell(X, Y);
            // A side that was cut above shows no burst. The particles start at the bonus's own
            // centre, not at that of the neighbour.
            if (!board.CellExists(X + dx, Y + dy) || !at(dx, dy) || !own) continue;
            directionParticles[size_t(d)] = board.FireAtCellCentre(*own, kDirectionParticles[d]);
        }
    }
}

// The result says whether a flight was launched; a star launches none and gives false. Activate
// ignores it, so the blast follows even when a rocket found no target.
bool CM3BonusItem::StartAction(int action) {
    switch (action) {
        case kRocket: return Rocket();
        case kStar:
            SetUpStar();
            return false;
        case kDynamiteBox: return DynamiteFlights();
        default: return false;
    }
}

// Sorts the cells of the board into lists by what they hold and takes a target from the first list
// that yields a free one. A cell may stand in several lists, and the earliest decides: a creature
// on an iced cell counts as a creature. Without a free target nothing is launched and the result
// is false.
bool CM3BonusItem::Rocket() {
    CM3& board = Board();
    std::vector<std::pair<int, int>> lists[kRocketLists];
    for (const CM3Cell* cell : board.Cells()) {
        if (cell->desc.DisableBonus || cell->blocked) continue;
        const int kind = CM3Cell::GetItemKind(cell);
        const bool fits[kRocketLists] = {
            cell->creature.Present(),
            IsCoinOfType(cell, {M3Coin_Plain, M3Coin_Dusty}),
            kind == M3Kind_Stone,
            kind == M3Kind_Leaf,
            // Covered, or dark under its BlackFog.
            cell->cover || cell->IsDarkBlackFog(),
            CM3Cell::HasBoxLevel1(cell) || CM3Cell::HasBoxLevel2(cell) || CM3Cell::HasBoxLevel3(cell) ||
                CM3Cell::HasBoxLevel4(cell),
            IsBoxWithoutShield(cell),
            cell->iced,
            cell->item && cell->item->chained,
            kind == M3Kind_BombButton,
        };
        for (int l = 0; l < kRocketLists; ++l)
            if (fits[l]) lists[l].push_back({cell->column, cell->row});
    }
    for (const auto& list : lists) {
        if (list.empty()) continue;
        const int n = int(list.size());
        // Up to eight draws are made from a list, each taking the farthest of five random picks.
        // The picks may repeat, so a list with one entry works too. If all eight draws land on
        // cells already targeted, the next list gets its turn.
        for (int draw = 0; draw < kRocketDraws; ++draw) {
            std::pair<int, int> best{};
            int bestDistance = -1;
            for (int k = 0; k < kFarthestOf; ++k) {
                const auto candidate = list[size_t(M3RandomInt(0, n - 1))];
                const int dc = candidate.first - column, dr = candidate.second - row;
                // Starting from -1 lets the first pick win even at distance zero. With the bonus
                // at (2, 2), a pick at (4, 2) gives 4 and one at (2, 5) gives 9, so the second is
                // kept. Squares are enough for comparing.
                if (dc * dc + dr * dr > bestDistance) {
                    bestDistance = dc * dc + dr * dr;
                    best = candidate;
                }
            }
            if (TargetedByFlight(board, best.first, best.second)) continue;
            m3_bonuses::Launch(board, *this, best.first, best.second, kRocket);
            // Update lowers this by three a second once the bonus is on the dying list, so the
            // rocket takes about a third of a second to leave it.
            fade = 1.0;
            const CM3Cell* target = board.GetCell(best.first, best.second);
            // A walking creature is between two cells, so the flight also remembers the cell it
            // walks to and hits both on landing. The back of the list is the flight that Launch
            // has just added.
            if (target && target->creature.Walking()) {
                CM3FlyingObject& flight = *board.Effects().flyingObjects.back();
                flight.followColumn = target->creature.targetColumn;
                flight.followRow = target->creature.targetRow;
            }
            return true;
        }
    }
    return false;
}

// Gathers the targets and starts the strikes; StepStrikes then works through the list frame by
// frame. The colour must be set before, which Activate makes sure of by refusing a star without
// one.
void CM3BonusItem::SetUpStar() {
    if (starRunning) return;
    CM3& board = Board();
    targets.clear();
    for (CM3Cell* cell : board.Cells()) {
        if (cell->column == partnerColumn && cell->row == partnerRow) continue;
        if (!StarTargetAt(cell, chosenColour)) continue;
        MarkStarTarget(*cell);
        targets.push_back({cell->column, cell->row});
    }
    // A uniform shuffle with the C library's numbers.
    for (size_t i = targets.size(); i > 1; --i) std::swap(targets[i - 1], targets[size_t(CrtRand()) % i]);
    // The figure swapped with the star was left out of the loop and is added after the shuffle, so
    // it is struck last. It is tested for kind and colour alone: a cover or a block doesn't spare
    // it.
    CM3Cell* partner = board.GetCell(partnerColumn, partnerRow);
    if (partner && CM3Cell::GetItemKind(partner) == M3Kind_Standart &&
        static_cast<const CM3StandartItem*>(partner->item.get())->GetColour() == chosenColour) {
        MarkStarTarget(*partner);
        targets.push_back({partnerColumn, partnerRow});
    }
    // Another shuffle here would move the partner away from the end of the list.
    StartStrikes(false);
}

void CM3BonusItem::StartStrikes(bool shuffle) {
    starRunning = true;
    if (shuffle)
        for (size_t i = targets.size(); i > 1; --i) std::swap(targets[i - 1], targets[size_t(CrtRand()) % i]);
    const int n = int(targets.size());
    // The whole series lasts between 1.5 and 5 seconds, shared out among the targets. Ten targets
    // give 3.3 / 10 = 0.33 seconds each, thirty give 5 / 30, about 0.17. An empty list gets 0.1
    // seconds, which avoids dividing by zero and lets the star end soon.
    strikeInterval = n >= 1 ? std::clamp(0.2 * n + 1.3, 1.5, 5.0) / n : 0.1;
}

void CM3BonusItem::StepStrikes(double dt) {
    CM3& board = Board();
    const bool ended = board.Outcome().ended;
    // A timer of exactly zero means that a strike is due. The strike adds the frame time, which
    // moves the timer off zero, and it returns to zero when the interval is over. The first call
    // therefore strikes at once.
    if (strikeTimer == 0.0 && nextTarget < int(targets.size()) && !ended) {
        const auto [tc, tr] = targets[size_t(nextTarget)];
        CM3Cell* cell = board.GetCell(tc, tr);
        double sx, sy, tx, ty;
        CellCentre(board, column, row, &sx, &sy);
        CellCentre(board, tc, tr, &tx, &ty);
        lightning = std::make_unique<CLightningFX>();
        lightning->params = board.Assets().lightning;
        lightning->SetPoints(sx, sy, tx, ty, 0.0);
        board.Assets().Play("locked_area_clear");
        if (cell) {
            cell->spareEffect = board.FireAtCellCentre(*cell, "particles\\toggle_button_ps1.psi");
            // The list holds positions, not items, so the cell is looked at again at the time of
            // the strike. If its figure has gone the lightning still shows, but nothing is
            // destroyed.
            if (CM3Cell::GetItemKind(cell) == M3Kind_Standart) {
                if (cell->iced) cell->iceHit = true;
                cell->item->dying = true;
                cell->locks[M3Lock_Bonus] = true;
                m3_creatures::HitCreature(*cell, 0);
                m3_bonuses::RunStrikePasses(board, tc, tr);
                board.ResetQuietTime();
            }
        }
        ++nextTarget;
        strikeTimer += dt;
    } else {
        strikeTimer += dt;
        if (strikeTimer > strikeInterval) {
            strikeTimer = 0.0;
            // The star dies one interval after its last strike, or at the end of the running
            // interval once the level is over. In the second case some targets were never struck,
            // so the locks of the whole list are released.
            if ((nextTarget >= int(targets.size()) || ended) && !dying) {
                dying = true;
                for (const auto& [c, r] : targets)
                    if (CM3Cell* t = board.GetCell(c, r)) t->locks[M3Lock_Bonus] = false;
            }
        }
    }
    if (lightning) lightning->Update(dt);
}

bool CM3BonusItem::DynamiteFlights() {
    CM3& board = Board();
    int launched = 0;
    auto nearCoinOrCreature = [&board](int c, int r) {
        for (int x = c - 1; x <= c + 1; ++x)
            for (int y = r - 1; y <= r + 1; ++y) {
                const CM3Cell* near = InBoard(x, y) ? board.GetCell(x, y) : nullptr;
                if (near && (near->creature.Present() || IsCoinOfType(near, {M3Coin_Plain, M3Coin_Dusty}))) return true;
            }
        return false;
    };
    // Tries random cells until five flights are under way or the attempts run out, so fewer than
    // five may start on a crowded board. If four have started by attempt 100, the fifth no longer
    // has to be near a coin or a creature.
    for (int attempt = 0; attempt < kDynamiteAttempts && launched < kDynamiteFlights; ++attempt) {
        const int c = M3RandomInt(0, kBoardColumns - 1), r = M3RandomInt(0, kBoardRows - 1);
        // This test must stay ahead of the lookup, because the cell pointer is used below without
        // a null check.
        if (!board.IsCellSelectable(c, r) || (c == column && r == row)) continue;
        const CM3Cell* cell = board.GetCell(c, r);
        if (cell->desc.DisableBonus || cell->blocked || cell->hitMark) continue;
        const int kind = CM3Cell::GetItemKind(cell);
        // A range test on the enum: the kinds from the first to the last named here are all left
        // out, so inserting a kind between them changes what the dynamite may target.
        if (kind >= M3Kind_BombBombButton && kind <= M3Kind_MovingObject) continue;
        if (attempt < kDynamiteNearAttempts && launched < kDynamiteNearFlights && !nearCoinOrCreature(c, r)) continue;
        if (TargetedByFlight(board, c, r)) continue;
        m3_bonuses::Launch(board, *this, c, r, kDynamiteBox);
        ++launched;
    }
    return launched > 0;
}

namespace m3_bonuses {

// Blast asks this about the cells beside the bonus to decide whether it reaches past them.
// Positions off the board give false.
bool IsPlainFigureCell(const CM3& board, int column, int row) {
    const CM3Cell* cell = InBoard(column, row) ? board.GetCell(column, row) : nullptr;
    return cell && !cell->blocked && CM3Cell::GetItemKind(cell) == M3Kind_Standart && !cell->cover && !cell->iced &&
           !cell->IsDarkBlackFog() && !cell->creature.Present();
}

// Runs the passes for a single struck cell, for the star and for landed flights. The mask is
// copied because a pass can set off a blast that refills the scratch mask. The list and its order
// differ from those in Blast, so a change in one doesn't carry over to the other.
void RunStrikePasses(CM3& board, int column, int row) {
    CM3MatchMask& scratch = board.ScratchMask();
    scratch.fill(0);
    if (InBoard(column, row)) scratch[size_t(CellIndex(column, row))] = 1;
    const CM3MatchMask mask = scratch;
    board.RunPass(EM3Pass::Coins, mask, false);
    board.RunPass(EM3Pass::Keys, mask, false);
    board.RunPass(EM3Pass::Bonuses, mask, true);
    board.RunPass(EM3Pass::Fire, mask, false);
    board.RunPass(EM3Pass::Creatures, mask);
    board.RunPass(EM3Pass::Cannons, mask);
    board.RunPass(EM3Pass::ToggleButtons, mask, false);
    board.RunPass(EM3Pass::Trunks, mask);
    board.RunPass(EM3Pass::BombButtons, mask);
    board.RunPass(EM3Pass::Walls, mask);
    board.RunPass(EM3Pass::Boxes, mask);
    board.RunPass(EM3Pass::Leaves, mask);
    board.RunPass(EM3Pass::Stones, mask);
    board.RunPass(EM3Pass::Fog, mask);
    board.RunPass(EM3Pass::BlackFog, mask);
    board.RunPass(EM3Pass::MovingObjects, mask, false);
}

void Launch(CM3& board, const CM3Item& source, int column, int row, int kind) {
    auto flight = std::make_unique<CM3FlyingObject>();
    flight->targetColumn = column;
    flight->targetRow = row;
    flight->launchKind = kind;
    flight->type = kind == CM3BonusItem::kRocket ? CM3FlyingObject::kRocketFlight : CM3FlyingObject::kDynamiteFlight;
    double tx, ty;
    CellCentre(board, column, row, &tx, &ty);
    // The arc starts where the item is drawn at this moment, not at its cell, so an item in motion
    // launches its flight without a jump.
    const double sx = source.x + board.CellWidth() / 2, sy = source.y + board.CellHeight() / 2;
    flight->path = std::make_unique<CSplinePathMover>();
    flight->path->StartArc(sx, sy, tx, ty);
    if (const CParticleSystemInfo* info = board.Assets().Particles("particles\\bonus_trails.psi")) {
        flight->particles = std::make_unique<CParticleSystem>();
        flight->particles->Init(info);
        flight->particles->FireAt(float(sx), float(sy));
    }
    board.AddFlyingObject(std::move(flight));
}

// Returns true while the flight should be kept. It moves along its path first; the landing part
// below runs again in each later frame, so it has to guard its one-time effects.
bool UpdateFlight(CM3& board, CM3FlyingObject& f, double dt) {
    f.path->UpdateAccelFirstHalf(dt);
    if (f.particles) {
        f.particles->MoveTo(float(f.path->x), float(f.path->y), false);
        f.particles->Update(float(dt));
    }
    if (!f.path->finished) {
        f.age += dt;
        return true;
    }
    CM3Cell* cell = board.GetCell(f.targetColumn, f.targetRow);
    // A flight waits a while for its cell: something still falls into it, or its
    // figure is not yet to be taken.
    auto wait = [&f, dt] {
        // Both places that wait share this one clock, so the time spent on an incoming item counts
        // towards the limit for the figure too. Once it has run out, the landing goes ahead or the
        // flight ends.
        f.waited += dt;
        return f.waited <= kFlightWait;
    };
    if (f.countdown > 0) {
        f.countdown -= dt;
        if (f.countdown <= 0) {
            // RenderFlight takes a countdown of zero for full opacity, so a tiny positive value
            // keeps the picture from flashing up in a last frame.
            f.countdown = 0.001;
            f.finished = true;
        }
    } else if (cell && cell->incomingItem && wait()) {
    } else if (f.type == CM3FlyingObject::kDynamiteFlight) {
        if (cell && board.IsCellSelectable(f.targetColumn, f.targetRow) &&
            CM3Cell::GetItemKind(cell) == M3Kind_Standart) {
            cell->item->dying = true;
            cell->pendingBonus = CM3BonusItem::kDynamite;
            // A running countdown leads to the first branch from the next frame on, so the figure
            // is taken once. It also fades the picture out over one second.
            f.countdown = 1.0;
            RunStrikePasses(board, f.targetColumn, f.targetRow);
        } else if (!wait()) {
            f.finished = true;
        }
    } else if (f.type == CM3FlyingObject::kRocketFlight) {
        // A fade of zero marks the first frame after landing. The increase below makes the hits
        // and the passes happen once, and the flight is gone about a third of a second later.
        if (f.fade == 0.0) {
            CM3Cell::Hit(cell, -1, -1, false);
            if (f.followColumn >= 0) CM3Cell::Hit(board.GetCell(f.followColumn, f.followRow), -1, -1, false);
            if (f.particles) f.particles->Stop(false);
            RunStrikePasses(board, f.targetColumn, f.targetRow);
        }
        f.fade += 3.0 * dt;
        if (f.fade > 1.0) f.finished = true;
    } else {
        f.finished = true;
    }
    f.age += dt;
    return !f.finished;
}

void RenderFlight(const CM3& board, const CM3FlyingObject& f) {
    if (f.particles) f.particles->Render(1.0);
    const char* name = f.type == CM3FlyingObject::kRocketFlight ? "graph\\m3\\Bonus\\powerup_rocket.png"
                                                                 : "graph\\m3\\Bonus\\powerup_dynamite.png";
    const CTextureRegion* picture = board.Assets().Picture(name);
    if (!picture || !f.path) return;
    double w = 0, h = 0;
    picture->GetSize(&w, &h);
    // Before landing both values are zero and the picture is opaque. A rocket then fades by its
    // fade, a dynamite by its countdown: 0.4 seconds left gives an opacity of 0.4.
    const double alpha = (1.0 - f.fade) * (f.countdown > 0 ? f.countdown : 1.0);
    // A rocket is turned along its path. Other flights spin by the share of the path covered, so
    // they make one full turn and stand at half a turn midway; a path without length gives no
    // spin.
    const double angle = f.launchKind == CM3BonusItem::kRocket
                             ? std::numbers::pi / 2 - f.path->GetAngle()
                             : (f.path->length > 0 ? f.path->distance / f.path->length : 0.0) * 2 * std::numbers::pi;
    picture->Render(f.path->x - (w - board.CellWidth()) / 2, f.path->y - (h - board.CellHeight()) / 2, alpha, 0.5,
                    angle, false);
}

}  // namespace m3_bonuses
