// The solitaire's sample cards, drawn at the 100 x 150 pixels the game shows them:
// the face every card lies on (and its darker twin for a covered card), the back,
// the shadow, the glow, and for each card and the joker its lettering (the rank and
// DejaVu's suit sign in two corners, a large sign or a court panel in the middle) on
// a clear ground, which the game draws over the face. Also the table's plates, the
// aside slot and its light.
#pragma once

#include <vector>

#include "tools/content/pictures.h"

namespace content {

constexpr int kCardWidth = 100;
constexpr int kCardHeight = 150;

const std::vector<PictureRecipe>& CardPictureRecipes();

// One card as the game shows it on the table: the face with the lettering of the
// card (suit 0..3 clubs, diamonds, hearts, spades; rank 0..12 for 2..A, 13 the
// joker), for the help page and for tests.
bool DrawCard(const PictureContext& context, int suit, int rank, bool covered, Image* image, std::string* error);
// The lettering alone (clear ground), as the game's card picture.
bool DrawCardSigns(const PictureContext& context, int suit, int rank, Image* image, std::string* error);

}  // namespace content
