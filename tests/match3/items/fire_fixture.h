// A fixture for the fire's and the snow's tests: the blockers' board with the fire's
// effects, burning cells and torches.
#pragma once

#include <memory>

#include "framework/effects/particle_system.h"
#include "match3/items/fire_source_item.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/match3/items/blocker_fixture.h"

namespace m3test {

class FireFixture : public BlockerFixture {
protected:
    FireFixture() {
        env.kiln.AddPicture("particles\\dot.png", 16, 16);
        for (const char* name : {"particles\\cells_on_fire_1.psi", "particles\\cells_on_fire_2.psi"})
            env.kiln.AddFile(name, EffectXml("ps", PsiAttributes()));
        board.ForTesting().assets.LoadGraphics();
    }
    // The cell burns (with its flames, which a burning cell needs to go on burning).
    void Burn(int column, int row, int moves = 3, int distance = 0) {
        CM3Cell* cell = board.GetCell(column, row);
        cell->fireState = 1;
        cell->fireMovesToBurn = cell->fireMovesLeft = moves;
        cell->fireDistance = distance;
        cell->fireEffects[0] = board.FireAtCellCentre(*cell, "particles\\cells_on_fire_1.psi");
    }
    CM3FireSourceItem* Torch(int column, int row, int state) {
        CM3FireSourceItem* torch = Put(column, row, std::make_unique<CM3FireSourceItem>(board));
        if (torch) torch->state = state;
        return torch;
    }
};

}  // namespace m3test
