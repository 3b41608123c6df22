// The frame step of one board cell.
#include "match3/m3_cell.h"

#include "match3/items/m3_item.h"
#include "match3/m3.h"

void CM3Cell::Update(double dt) {
    age += dt;
    CM3Cell::UpdateParticleAlpha(this, dt);
    if (item) item->Update(dt);
    if (incomingItem) incomingItem->Update(dt);
}

void CM3Cell::SetHoverHighlight(bool on) {}
