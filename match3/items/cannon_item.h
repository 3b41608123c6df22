// CM3CannonItem: the cannon (kind 13), fixed over two neighbouring cells, one item a
// cell: the breech (Cannon 2), which does all the work and draws the whole cannon, and
// the muzzle (Cannon 1) beside it. Behind the breech lies the fuse cell; a match
// covering the fuse cell fires the cannon: a ball flies from the muzzle along the
// cannon's way to the first cell that stops it (CellStopsCannonBall) and hits that
// cell. Once nothing is left in its line for it to hit and the board has been quiet
// for half a second, the cannon goes, both halves, and its fuse goes out.
//
// Rules:
// - Directions from breech to muzzle: 0 left, 1 right, 2 down, 3 up.
// - A breech without a muzzle beside it, or whose fuse cell is off the board or a
//   hole, has no fuse (the level file's box names the cell): it never fires, and its
//   line check starts from the breech itself. A cell value other than 1 or 2 gets a
//   line too and makes a muzzle's inert half; so does a muzzle that no breech beside
//   it takes.
// - A creature in the aimed cell is held until the last ball flying at it has landed
//   or been lost with its cannon.
// - The ball fires the bonuses a ball fires (types 1, 2, 4 to 8) and kills none; it
//   leaves the coins alone that it has no rule for (types 3, 4, 6 to 9).
// - The breech owns its shot particles; the fuse's particles are the fuse cell's.
// Main thread only.
#pragma once

#include <memory>

#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CParticleSystem;

class CM3CannonItem : public CM3Item {
public:
    static constexpr int kMuzzle = 1, kBreech = 2;
    // The ball's flight: this long plus this long for each cell from the muzzle.
    static constexpr double kFlightPerCell = 0.18;
    // The board's quiet time the line check waits for.
    static constexpr double kQuietToLeave = 0.5;

    explicit CM3CannonItem(CM3& board);
    ~CM3CannonItem() override;

    // Stores the cell's Cannon value; a breech finds its muzzle among its neighbours
    // (below, right, left, above) and lights its fuse on the cell behind it.
    void SetDirection(int cannonValue);

    void Update(double dt) override;
    // The breech only: layers 16 (and 27) the cannon with its recoil, layer 33 the ball
    // in flight and the shot's particles.
    void Render(int layer) override;
    // To the dying list; a ball still in flight is lost with it, and the creature it
    // was aimed at walks again.
    void Destroy(std::unique_ptr<CM3Item> self) override;

    bool IsBreech() const { return value == kBreech; }
    // A breech with its muzzle and fuse, which a match on the fuse can fire.
    bool HasFuse() const { return fuse; }
    // The first cell beyond the muzzle that stops a ball; false for none or without a
    // fuse.
    bool FindTarget(int* column, int* row) const;
    // Nothing is left in its line for it to hit (nor a coin it may come to hit, nor an
    // item falling in): it goes once the board has been quiet long enough.
    bool LineClear() const;
    // Fires at that cell; false (nothing changes) when it is firing already, going,
    // has no fuse or nothing in its line stops a ball.
    bool Fire();

    int value = 0;
    int direction = 0;
    CM3FadeIn fadeIn;
    bool fuse = false;
    int fuseColumn = 0, fuseRow = 0;
    int muzzleColumn = 0, muzzleRow = 0;
    int aimColumn = 0, aimRow = 0;  // where the ball flies
    double ballTime = 0.0, flightTime = 0.0;
    bool firing = false;
    std::unique_ptr<CParticleSystem> shotParticles;

private:
    // The ball has arrived: what it meets in the aimed cell takes the hit.
    void Impact();
    // Both halves die and the fuse goes out.
    void Leave();
};

namespace m3_cannons {
// The half of a cannon of a cell's Cannon value.
std::unique_ptr<CM3Item> MakeCannon(CM3& board, CM3Cell& cell);
// The match pass: every breech at rest whose fuse cell is in the mask fires.
void FireCannonsNextToMatch(CM3& board, const CM3MatchMask& mask, bool);
// A ball stops at this cell: covered, iced, freezing, a creature, a hidden cannon
// target, under a flask's cover, or an item at rest that a ball hits (a box, stone,
// leaf, bomb button, coin of type 1, 2, 5 or 9, chained figure, bonus of type 6 or 8,
// stump or iron box). False for a hole or outside the board.
bool CellStopsCannonBall(const CM3& board, int column, int row);
// The cannon in a cell, or null.
CM3CannonItem* CannonIn(const CM3Cell* cell);
}  // namespace m3_cannons
