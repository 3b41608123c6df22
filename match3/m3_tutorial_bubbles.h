// The board's one-shot tutorial bubbles: opened by game events rather than by the
// hint scripts, in the board's one tutorial-bubble slot (CM3::OpenTutorialHint),
// which the scripted checkpoints use too.
//
// - A click on a recoverable bomb in the level that brings that bomb in, and on a
//   toggle button in the level that brings the buttons in, explains them once per
//   profile (the bonus click handler calls in; hint flags 3 and 4, set when the
//   bubble opens).
// - A swap refused by a wall explains the walls, once per profile: the profile's
//   hint flag 8 is set when the bubble opens, and the mouse input arms the offer only
//   while it is clear (and for two bubbles on one board at most).
// - The first reshuffle bonus that comes to rest points at itself, once per profile
//   (hint flag 2): the board is darkened except for a hole around its cell, and the
//   text panel sits beside it by the quadrant of the canvas it is in.
// - An accepted swap closes a bubble of mode 1 (a checkpoint that lets the mouse
//   through); bubbles of mode 0 wait for the player's click.
// No bubble opens with hints switched off, over another bubble, the help or the skip
// offer, or while the board is leaving. Main thread only.
#pragma once

class CM3;
class CPicturesSet;

namespace m3_bubbles {

inline constexpr const char* kPermanentBombFile = "Hints\\permanent_bomb.xml";
inline constexpr const char* kToggleButtonFile = "Hints\\xml17.xml";
inline constexpr const char* kThroughWallFile = "Hints\\through_the_wall.xml";
inline constexpr const char* kPositioningFile = "Hints\\positioning.xml";

// The profile's hint flags of the bubbles shown once.
inline constexpr int kPositioningFlag = 2;
inline constexpr int kPermanentBombFlag = 3;
inline constexpr int kToggleButtonFlag = 4;
inline constexpr int kThroughWallFlag = 8;

// The level files whose clicks explain an item: the sample levels that bring the
// recoverable bomb and the toggle buttons in.
inline constexpr int kPermanentBombLevel = 54;
inline constexpr int kToggleButtonLevel = 61;

// The positioning bubble's elements: the darkening layer, the text panel, the
// reshuffle bonus's text.
inline constexpr int kDarkeningElement = 1;
inline constexpr int kPanelElement = 2;
inline constexpr int kReshuffleTextElement = 11;
// The bonus type that points at itself when it comes to rest.
inline constexpr int kReshuffleBonus = 5;

// The common guard: hints on, no tutorial bubble, no help and no skip offer open,
// the board not leaving.
bool MayOpen(const CM3& board);

// The bonus click handler's bubbles (when one may open and the profile has not seen
// that one yet), mode 0; the profile's flag is set when it opens.
void ShowPermanentBombHint(CM3& board);
void ShowHintXml17(CM3& board);
// A swap refused by a wall (when a bubble may open): the bubble, one more for the
// board's count, and the profile's flag 8.
void ShowThroughWallHint(CM3& board);

// Cuts the canvas rectangle [x1, x2) x [y1, y2) out of a bubble's darkening element
// (a picture of the whole canvas, so its pixels are canvas points); the hole lasts as
// long as the bubble. Nothing when the element has no picture.
void CutBubbleHole(CPicturesSet& set, int element, int x1, int y1, int x2, int y2);

// Where the text panel goes for a canvas point, and which pointer element shows: to
// the right of points left of the canvas centre (x < 683), to the left of the others;
// below points above y 380, above the others.
struct PanelPlace {
    double x = 0, y = 0;
    int pointer = 0;
};
PanelPlace PlacePositioningPanel(double x, double y);

// Opens the positioning bubble for a cell corner (x, y) on the canvas, replacing any
// open bubble, with that element shown and the panel placed beside the point. With
// hole the darkening layer is cut open around the cell, without it hidden. Nothing
// with hints off.
void ShowPositioningHint(CM3& board, int x, int y, int element, bool hole);
// A bonus has come to rest at the cell corner (x, y): the first reshuffle bonus of
// the profile opens the positioning bubble with its hole (hints on, no bubble open,
// the board not leaving), and the profile's flag 2 is set.
void ShowPositioningHintOnce(CM3& board, double x, double y, int bonusType);

// After an accepted swap: a bubble of mode 1 fades out (and reports its closing).
void ClearTutorialHint(CM3& board);

}  // namespace m3_bubbles
