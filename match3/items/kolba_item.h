// CM3KolbaItem: the flask (kind 19), a glass column over several cells of one board
// column, holding up to ten figures stacked inside it, with one opening on its left
// or right side at one row. The level places it on its top cell with the height and
// its text:
//
//     Kolba="6" KolbaParams="left,2 Items=1243"
//
// ("left" anywhere opens it on the left, else on the right; the number after the
// first comma is the opening's row counted from the top cell, 1..height - 2; the
// codes 1..8 after the first "=" that follows the first blank are the figures'
// colours + 1, centred on the opening.)
//
// Rules:
// - Only the figure at the opening is a board item, owned by the opening cell; it is
//   matched through the open side. The flask owns the figures it still holds inside,
//   and frees them with itself.
// - When the opening is empty the figures above slide down a row, or, when none is
//   above, those below slide up, one row in half a second, each only into an empty
//   place. A figure that is no longer the opening cell's item has left the flask.
// - The missing cells of its rows are made for it and the cells become holes again
//   once it is empty, once; the cells that existed stay. Its cells are covered while
//   it stands, and the side opposite the opening is closed.
// - A text whose comma, blank and "=" are not in that order, an opening outside
//   1..height - 2, or a flask not of 3 or more rows inside the board gets a line in
//   the level file's box and no flask; more codes than places get the "Wrong items
//   count for Kolba" box and the extra codes are dropped.
// Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CM3;
class CM3Cell;
class CM3StandartItem;

// What a KolbaParams text says.
struct CM3KolbaParams {
    bool leftOpening = false;
    int openingOffset = 0;
    std::vector<int> codes;  // colour codes 1..8 as written, at most the places
};

class CM3KolbaItem : public CM3Item {
public:
    static constexpr int kMaxPlaces = kBoardRows - 2;

    explicit CM3KolbaItem(CM3& board);
    ~CM3KolbaItem() override;

    // Reads a KolbaParams text for a flask of that height. False with why when it
    // cannot make a flask; more codes than places are dropped (tooMany tells how
    // many were written).
    static bool ParseParams(const std::string& text, int height, CM3KolbaParams* out, std::string* why,
                            int* written = nullptr);
    // Makes the figures of the params and opens the flask: the figure at the opening
    // goes into the opening cell, the side opposite it is closed. The flask stands
    // at its top cell with its height set.
    void Setup(const CM3KolbaParams& params);

    void Update(double dt) override;
    // Layer 14 the figures inside, layer 22 the glass (27 from the dying list).
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;

    // The row of the opening, and its place (place j stands in row row + 1 + j).
    int OpeningRow() const { return row + openingOffset; }
    int OpeningPlace() const { return openingOffset - 1; }
    // A figure stands in that place: held inside, or the opening cell's item.
    bool PlaceTaken(int place) const;
    // No figure is left.
    bool IsEmpty() const { return empty; }

    int height = 0;
    bool leftOpening = false;
    int openingOffset = 0;
    std::array<bool, kBoardRows> madeCells{};  // by row of the flask, from its top
    std::array<int, kMaxPlaces> colours{};     // colour + 1, 0 for an empty place
    // The figures held inside, by place; the one handed to the opening cell is that
    // cell's (atOpening only tells which it is).
    std::array<std::unique_ptr<CM3StandartItem>, kMaxPlaces> held;
    CM3Item* atOpening = nullptr;
    CM3FadeIn fadeIn{.length = 2.0};
    bool started = false;
    bool empty = false;
    double deathFade = 1.0;

private:
    int Places() const { return height - 2; }
    void BringToRest();
    void Flow();
    void StartMove(int from, int to);
    void StepMoves(double dt);
    void HandOver();
    void Empty();
    // The side closed against the opening: the cell whose second right edge it is.
    CM3Cell* ClosedEdgeCell() const;
};

namespace m3_flasks {
// The flask of a cell's Kolba height and KolbaParams text: its missing cells made,
// its cells covered, its figures set up.
std::unique_ptr<CM3Item> MakeKolba(CM3& board, CM3Cell& cell);
}  // namespace m3_flasks
