// Drawing of the board: the dimming, the 38 layers of cells, items and effects, the
// frame around the cells.
#include "match3/m3.h"

double CM3::BoardAlpha() const { return 1.0; }
void CM3::Render() {}
void CM3::RenderBoard(double alpha) {}
void CM3::RenderCell(CM3Cell* cell, int layer) {}
void CM3::RenderItemChain(CM3Item* item) {}
void CM3::RenderFlyingObjectsOverHud() {}
