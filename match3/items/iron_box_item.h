// CM3MovingObjectItem: the iron box (kind 18), a heavy block that is never matched
// and never broken. Once armed (every accepted swap arms it), the next match pass
// that leaves a straight run of matched cells beside it slides it to the end of the
// longest run, 0.3 s a cell, with the cells of its path locked. A push (a cannon
// ball) moves an armed box one cell.
//
// Rules:
// - The box arrives in the last cell of its path whose way there is clear: an item
//   left in a path cell is never overwritten; the box stops in the cell before it.
// - The hint manager may give it the cells it is to be led to and from (its to and
//   from cells, -1 for none).
// Main thread only.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CM3MovingObjectItem : public CM3Item {
public:
    static constexpr double kSecondsPerCell = 0.3;
    static constexpr int kLongestRun = 29;

    explicit CM3MovingObjectItem(CM3& board);

    void Update(double dt) override;
    // Layer 22; nothing from the dying list.
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override { QueueOnDyingList(std::move(self)); }

    // Starts the slide over the path (its own cell first, the target last), locking
    // its cells; the box is no longer armed.
    void StartMove(std::vector<std::pair<int, int>> cells);

    CM3FadeIn fadeIn;
    bool moving = false;
    double moveTime = 0.0, moveDuration = 0.0;
    std::vector<std::pair<int, int>> path;
    bool armed = false;
    int toColumn = -1, toRow = -1, fromColumn = -1, fromRow = -1;

protected:
    bool CarriedByOwnEffect() const override { return moving; }

private:
    void Arrive();
};

namespace m3_iron_boxes {
// The iron box of a cell's MovingObject.
std::unique_ptr<CM3Item> MakeMovingObject(CM3& board, CM3Cell& cell);
// Every armed iron box at rest beside the longest straight run of matched cells
// slides to its end (ties go down, up, right, left in that order). With onlyMasked a
// box moves only when its own cell is in the mask.
void MoveObjectsNextToMatch(CM3& board, const CM3MatchMask& mask, bool onlyMasked);
// Arms every iron box that is not moving (each accepted swap).
void ArmMovingObjects(CM3& board);
// A push from a cannon ball: direction 0 left, 1 right, 2 down, 3 up. An armed box
// moves one cell into an empty neighbour that is free to move into.
void PushMovingObject(CM3& board, int column, int row, int direction);
}  // namespace m3_iron_boxes
