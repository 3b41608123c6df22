/*
 * Moves a heavy block along a straight run of matched cells. Arming comes first: a box that
 * ArmMovingObjects has not marked is passed over by MoveObjectsNextToMatch, which measures the run
 * on the sides of an armed box and hands the longest one to StartMove as a path. Update then
 * shifts just the drawn position, while the box stays owned by the cell it started from. Arrive
 * releases the locked path and transfers ownership to the cell reached. PushMovingObject goes
 * through the same pass with a mask of two cells, so a push obeys the same conditions as a match.
 */
#include "match3/items/iron_box_item.h"

#include "match3/items/blocker_pass.h"
#include "match3/m3.h"

namespace {

constexpr int kLayerResting = 22;

// Two parabolas that meet at t = 0.5, so the slide starts and stops gently: 0.25 gives 0.125 and
// 0.75 gives 0.875.
double Eased(double t) { return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); }

// The length of the run of matched cells leading away from the box on that side.
int RunLength(const CM3& board, const CM3Cell& cell, const CM3MovingObjectItem& box, const CM3SideStep& s,
              const CM3MatchMask& mask) {
    // Only the walls of the box's own cell count, for every step.
    if (box.dying || M3WallOn(cell, s.side)) return 0;
    int n = 0;
    for (int k = 1; k <= CM3MovingObjectItem::kLongestRun; ++k) {
        const int c = cell.column + s.dc * k, r = cell.row + s.dr * k;
        if (c < 0 || c >= kBoardColumns || r < 0 || r >= kBoardRows) break;
        const CM3Cell* next = board.GetCell(c, r);
        if (!next || !mask[size_t(CellIndex(c, r))] || next->pendingBonus || CM3Cell::BlocksMovement(next)) break;
        // An item other than a standard figure ends the run unless it carries hitMark. An empty
        // cell counts as part of the run.
        if (next->item && next->item->kind != M3Kind_Standart && !next->hitMark) break;
        n = k;
    }
    return n;
}

}  // namespace

CM3MovingObjectItem::CM3MovingObjectItem(CM3& board) : CM3Item(board, M3Kind_MovingObject) {}

void CM3MovingObjectItem::StartMove(std::vector<std::pair<int, int>> cells) {
    path = std::move(cells);
    for (auto [c, r] : path)
        if (CM3Cell* cell = Board().GetCell(c, r)) cell->locks[M3Lock_MovingObject] = true;
    moveTime = 0.0;
    moving = true;
    armed = false;
    // The own cell is in the path but costs no time: 4 cells are 3 steps, so 0.9 s. The path must
    // not be empty here.
    moveDuration = double(path.size() - 1) * kSecondsPerCell;
    Board().Assets().Play("ironbox_moving");
}

void CM3MovingObjectItem::Update(double dt) {
    // The box has no death animation, so its death is over on the first update in the dying list.
    if (onDyingList) deathFinished = true;
    fadeIn.Step(dt);
    CM3Item::Update(dt);
    if (!moving || path.size() < 2) return;
    moveTime += dt;
    if (moveTime > moveDuration) {
        Arrive();
        return;
    }
    const CM3& board = Board();
    double fromX, fromY, toX, toY;
    board.CellToScreen(path.front().first, path.front().second, &fromX, &fromY);
    board.CellToScreen(path.back().first, path.back().second, &toX, &toY);
    // Eased stays within 0 to 1 because times past moveDuration have already gone to Arrive.
    const double e = Eased(moveTime / moveDuration);
    x = fromX + (toX - fromX) * e;
    y = fromY + (toY - fromY) * e;
    Board().ResetQuietTime();
}

void CM3MovingObjectItem::Arrive() {
    CM3& board = Board();
    moving = false;
    for (auto [c, r] : path)
        if (CM3Cell* cell = board.GetCell(c, r)) cell->locks[M3Lock_MovingObject] = false;
    // The last cell the way to which is clear.
    CM3Cell* start = board.GetCell(path.front().first, path.front().second);
    CM3Cell* target = start;
    for (size_t i = 1; i < path.size(); ++i) {
        CM3Cell* cell = board.GetCell(path[i].first, path[i].second);
        // The path is checked again on arrival, since its cells may have been filled during the
        // slide. With an item in the third cell of the path, the box ends in the second.
        if (!cell || cell->item || cell->incomingItem) break;
        target = cell;
    }
    path.clear();
    // If the start cell no longer holds this box, there is nothing to hand over and the move just
    // ends.
    if (!start || start->item.get() != this) return;
    if (target != start) target->item = std::move(start->item);
    // Needed even when the box gets nowhere, because Update has moved x and y away from the start
    // cell.
    PlaceIn(*target);
}

void CM3MovingObjectItem::Render(int layer) {
    if (layer != kLayerResting || onDyingList) return;
    const CM3& board = Board();
    M3DrawHalfSize(board, board.Assets().Picture("graph\\m3\\MovingObject.png"), x, y, fadeIn.Alpha(board));
}

namespace m3_iron_boxes {

namespace {
// The iron box in a cell, or null. An item of another class may answer the iron box's
// kind (a test's stand-in item does), so the class is checked, not assumed.
CM3MovingObjectItem* IronBoxIn(CM3Cell* cell) {
    if (CM3Cell::GetItemKind(cell) != M3Kind_MovingObject) return nullptr;
    return dynamic_cast<CM3MovingObjectItem*>(cell->item.get());
}
}  // namespace

std::unique_ptr<CM3Item> MakeMovingObject(CM3& board, CM3Cell& cell) {
    return M3PlacedIn(cell, std::make_unique<CM3MovingObjectItem>(board));
}

void MoveObjectsNextToMatch(CM3& board, const CM3MatchMask& mask, bool onlyMasked) {
    if (!M3BoardHoldsKind(board, M3Kind_MovingObject)) return;
    std::vector<CM3MovingObjectItem*> boxes;
    for (CM3Cell* cell : board.Cells())
        if (CM3MovingObjectItem* box = IronBoxIn(cell)) boxes.push_back(box);
    for (CM3MovingObjectItem* box : boxes) {
        const CM3Cell* cell = board.GetCell(box->column, box->row);
        if (!cell || cell->item.get() != box) continue;
        if (onlyMasked && !mask[size_t(CellIndex(cell->column, cell->row))]) continue;
        if (!box->armed || box->moving || !M3CellTakesPart(*cell)) continue;
        const CM3SideStep* best = nullptr;
        int longest = 0;
        for (const CM3SideStep& s : kM3PassSides) {
            const int n = RunLength(board, *cell, *box, s, mask);
            // The strict comparison keeps the earlier side on a tie, so the order of kM3PassSides
            // decides.
            if (n > longest) {
                longest = n;
                best = &s;
            }
        }
        if (!best) continue;
        std::vector<std::pair<int, int>> path;
        // Starting at k = 0 puts the box's own cell first, as StartMove expects: a run of 2 gives
        // 3 entries.
        for (int k = 0; k <= longest; ++k) path.push_back({cell->column + best->dc * k, cell->row + best->dr * k});
        box->StartMove(std::move(path));
    }
}

void ArmMovingObjects(CM3& board) {
    for (CM3Cell* cell : board.Cells())
        if (CM3MovingObjectItem* box = IronBoxIn(cell); box && !box->moving) box->armed = true;
}

void PushMovingObject(CM3& board, int column, int row, int direction) {
    static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    if (direction < 0 || direction > 3 || CM3Cell::GetItemKind(board.GetCell(column, row)) != M3Kind_MovingObject) return;
    const int c = column + kSteps[direction][0], r = row + kSteps[direction][1];
    const CM3Cell* next = board.GetCell(c, r);
    if (!next || next->item || next->incomingItem || CM3Cell::BlocksMovement(next)) return;
    // The neighbour's bit allows a run of exactly one cell that way, and the box's own bit
    // satisfies onlyMasked. The neighbour is empty, so no second box can react to this mask.
    CM3MatchMask mask{};
    mask[size_t(CellIndex(c, r))] = 1;
    mask[size_t(CellIndex(column, row))] = 1;
    MoveObjectsNextToMatch(board, mask, true);
}

}  // namespace m3_iron_boxes
