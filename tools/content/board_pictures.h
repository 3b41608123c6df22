// The match-3 board's sample pictures: figures (drawn at twice the 64-pixel cell,
// which the board shows at half size), the tiles under them, the two-tone cell
// backgrounds of the board definition's sets, the frame pieces and the walls.
#pragma once

#include <vector>

#include "tools/content/pictures.h"

namespace content {

// Cell size of the sample board; figures are made at kFigureSize.
constexpr int kBoardCell = 64;
constexpr int kFigureSize = 2 * kBoardCell;

const std::vector<PictureRecipe>& BoardPictureRecipes();
// The items' pictures and pieces, the particle textures and the scene textures
// (item_pictures.cpp).
const std::vector<PictureRecipe>& ItemPictureRecipes();

// One figure by its shape name ("circle", "triangle", "star", "square", "diamond",
// "hexagon") in its colour, for tests.
Image DrawFigure(const char* shape, uint32_t color);

}  // namespace content
