/*
 * Holds a stack of figures inside a glass column and feeds them one by one to the opening cell,
 * where the board owns them. MakeKolba checks the level text, makes and covers the cells, then
 * Setup fills the places and HandOver passes on the first figure. From then on Update drives
 * everything: Flow picks the figures that slide, StepMoves carries them and hands over the
 * arrival, and the loss of the last figure starts the fade-out. The array held and the pointer
 * atOpening together tell which places are taken, and PlaceTaken is the one test for both.
 */
#include "match3/items/kolba_item.h"

#include <algorithm>
#include <cstdlib>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/load_problems.h"
#include "framework/texture_region.h"
#include "match3/items/standart_item.h"
#include "match3/m3.h"
#include "match3/m3_cell.h"

namespace {

constexpr int kLayerFigures = 14;
constexpr int kLayerGlass = 22;
constexpr int kLayerDying = 27;
constexpr int kMinHeight = 3;
constexpr double kMoveSpeed = 2.0;  // rows a second
// An emptied flask fades out in 1 / 1.6 = 0.625 seconds.
constexpr double kDeathFadeSpeed = 1.6;
// The figures come to rest in steps of this length, at most this many.
constexpr double kRestStep = 0.06;
// 200 steps of 0.06 make 12 seconds of figure time, a bound that ends the loop even if a figure
// never settles.
constexpr int kRestSteps = 200;

void Draw(const CTextureRegion* picture, double x, double y, double alpha) {
    if (picture) picture->Render(x, y, alpha, 0.5, 0.0, false);
}

// Ease in and out over a move's progress.
double Ease(double p) { return p < 0.5 ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p); }

}  // namespace

CM3KolbaItem::CM3KolbaItem(CM3& board) : CM3Item(board, M3Kind_Kolba) {}

// Works from column, row and height, so these must still be the values the locks were set with.
// Cells already removed from the board are skipped by the null check.
CM3KolbaItem::~CM3KolbaItem() {
    CM3& board = Board();
    for (int i = 0; i < height; ++i)
        if (CM3Cell* cell = board.GetCell(column, row + i)) cell->locks[M3Lock_Flask] = false;
    if (CM3Cell* closed = ClosedEdgeCell()) closed->secondRightEdge = false;
}

bool CM3KolbaItem::ParseParams(const std::string& text, int height, CM3KolbaParams* out, std::string* why,
                               int* written) {
    *out = CM3KolbaParams{};
    out->leftOpening = text.find("left") != std::string::npos;
    const size_t comma = text.find(','), blank = text.find(' ');
    // The "=" is searched from the blank on, so one written earlier in the text is not taken.
    const size_t equals = blank == std::string::npos ? std::string::npos : text.find('=', blank);
    if (comma == std::string::npos || blank == std::string::npos || comma > blank || equals == std::string::npos) {
        *why = "has a KolbaParams text \"" + text + "\" without its side, \",\" and opening, a blank and \"=\" codes";
        return false;
    }
    // The opening is read up to the blank, as a decimal integer.
    const std::string offset = text.substr(comma + 1, blank - comma);
    // In "left,2 Items=1243" the comma is at 4 and the blank at 6, so the piece read is "2 " and
    // strtol stops at the blank. Text without digits reads as 0 and fails the range check below.
    const long o = std::strtol(offset.c_str(), nullptr, 10);
    if (o < 1 || o > height - 2) {
        *why = "has a flask opening at " + std::to_string(o) + ", not in 1.." + std::to_string(height - 2);
        return false;
    }
    out->openingOffset = int(o);
    int n = 0;
    for (size_t i = equals + 1; i < text.size(); ++i)
        if (text[i] >= '1' && text[i] <= '8') {
            // Counts every code while the list stops at the places: with height 6, six codes give
            // written = 6 and four kept, which lets MakeKolba report the surplus.
            ++n;
            if (int(out->codes.size()) < height - 2) out->codes.push_back(text[i] - '0');
        }
    if (written) *written = n;
    return true;
}

// Needs the flask's position and height, and the opening cell must already exist, or HandOver
// leaves the figure inside.
void CM3KolbaItem::Setup(const CM3KolbaParams& params) {
    CM3& board = Board();
    leftOpening = params.leftOpening;
    openingOffset = params.openingOffset;
    const int n = int(params.codes.size());
    // Fewer codes than places sit around the opening.
    int s = 0;
    // The second bound is the last start at which all codes still fit. Height 6, opening 3 and two
    // codes give min(3 - 1 - 1, 6 - 2 - 2) = 1, so places 1 and 2 are filled, and place 2 is the
    // opening.
    if (n < Places()) s = std::max(0, std::min(openingOffset - n / 2 - 1, height - n - 2));
    colours = {};
    for (int j = s; j < s + n && j < kMaxPlaces; ++j) colours[size_t(j)] = params.codes[size_t(j - s)];
    for (int j = 0; j < Places(); ++j) {
        if (colours[size_t(j)] == 0) continue;
        std::unique_ptr<CM3StandartItem> figure = CM3StandartItem::Create(board, colours[size_t(j)] - 1);
        figure->column = figure->targetColumn = column;
        figure->row = figure->targetRow = row + 1 + j;
        figure->x = x;
        figure->y = y + (j + 1) * board.CellHeight();
        figure->flyIn = true;
        held[size_t(j)] = std::move(figure);
    }
    HandOver();
    if (CM3Cell* closed = ClosedEdgeCell()) closed->secondRightEdge = true;
}

// A cell carries its right edge only, so a closed left side belongs to the neighbour in column -
// 1. The result can be null, which both callers check.
CM3Cell* CM3KolbaItem::ClosedEdgeCell() const {
    return Board().GetCell(leftOpening ? column : column - 1, OpeningRow());
}

bool CM3KolbaItem::PlaceTaken(int place) const {
    if (place < 0 || place >= Places()) return false;
    return held[size_t(place)] || (place == OpeningPlace() && atOpening);
}

// Ownership goes to the opening cell, and atOpening stays behind as a mere marker. A figure still
// sliding, or one whose cell holds another item, remains in held; StepMoves tries again on each
// call.
void CM3KolbaItem::HandOver() {
    std::unique_ptr<CM3StandartItem>& figure = held[size_t(OpeningPlace())];
    CM3Cell* opening = Board().GetCell(column, OpeningRow());
    if (!figure || figure->swapping || !opening || opening->item) return;
    atOpening = figure.get();
    opening->item = std::move(figure);
}

void CM3KolbaItem::BringToRest() {
    auto rest = [](CM3StandartItem* figure) {
        for (int i = 0; i < kRestSteps && (figure->flyIn || !figure->AtRest()); ++i) figure->Update(kRestStep);
    };
    for (auto& figure : held)
        if (figure) rest(figure.get());
    if (atOpening) rest(static_cast<CM3StandartItem*>(atOpening));
}

// The figure changes its place in held at once, so the place it left counts as free and the new
// one as taken during the slide. Its column and row keep the old cell until StepMoves ends the
// move.
void CM3KolbaItem::StartMove(int from, int to) {
    held[size_t(to)] = std::move(held[size_t(from)]);
    colours[size_t(to)] = colours[size_t(from)];
    colours[size_t(from)] = 0;
    CM3StandartItem& figure = *held[size_t(to)];
    figure.targetColumn = column;
    figure.targetRow = row + 1 + to;
    figure.swapProgress = 0.0;
    figure.swapping = true;
}

void CM3KolbaItem::Flow() {
    const int o = openingOffset, places = Places();
    auto moves = [&](int from, int to) {
        return held[size_t(from)] && !held[size_t(from)]->swapping && !PlaceTaken(to);
    };
    // Runs from the opening upwards, so each move frees the place the next one needs: with the
    // opening at place 2, 1 goes to 2 and then 0 to 1 in the same pass.
    for (int j = o - 1; j >= 1; --j)
        if (moves(j - 1, j)) StartMove(j - 1, j);
    // The lower figures get their turn only when the loop above put nothing into the opening
    // place.
    if (PlaceTaken(OpeningPlace()) || o - 1 >= places) return;
    for (int j = o - 1; j <= places - 2; ++j)
        if (moves(j + 1, j)) StartMove(j + 1, j);
}

// Advances the slides of held figures itself, at kMoveSpeed instead of the base item's swap speed.
void CM3KolbaItem::StepMoves(double dt) {
    CM3& board = Board();
    for (auto& figure : held) {
        if (!figure || !figure->swapping) continue;
        figure->swapProgress += kMoveSpeed * dt;
        double x0, y0, x1, y1;
        board.CellToScreen(figure->column, figure->row, &x0, &y0);
        board.CellToScreen(figure->targetColumn, figure->targetRow, &x1, &y1);
        if (figure->swapProgress < 1.0) {
            // Eased progress: a quarter of the time covers 0.125 of the way, three quarters cover
            // 0.875. Only y changes, as the slide stays in one column.
            figure->y = y0 + (y1 - y0) * Ease(figure->swapProgress);
            continue;
        }
        figure->swapping = false;
        figure->column = figure->targetColumn;
        figure->row = figure->targetRow;
        figure->swapProgress = 1.0;
        figure->x = x1;
        figure->y = y1;
        board.ResetQuietTime();
    }
    HandOver();
}

void CM3KolbaItem::Empty() {
    empty = true;
    // The cells made for the flask become holes again.
    for (int i = 0; i < height; ++i)
        if (madeCells[size_t(i)]) {
            // Cleared along with the request, so no cell is asked to be removed twice.
            madeCells[size_t(i)] = false;
            Board().RemoveCellAfterUpdates(column, row + i);
        }
}

void CM3KolbaItem::Update(double dt) {
    if (onDyingList) deathFinished = true;
    if (fadeIn.on) {
        fadeIn.Step(dt);
        if (!started) {
            started = true;
            // Runs on the first update only, before any flow, so the figures skip their fly-in and
            // stand ready.
            BringToRest();
        }
    }
    CM3Item::Update(dt);
    // Below three rows there is no valid opening place to index with.
    if (!started || height < kMinHeight) return;
    // Asked before the departure check below, so a figure found gone in this frame is replaced by
    // a slide that starts in the next.
    if (!PlaceTaken(OpeningPlace())) Flow();
    // The figure at the opening has gone when its cell holds it no more; one that
    // took its place there (the reshuffle's) stands at the opening in its stead.
    if (atOpening) {
        const CM3Cell* opening = Board().GetCell(column, OpeningRow());
        CM3Item* there = opening ? opening->item.get() : nullptr;
        // Compares addresses only, since the figure that left may already be deleted and must not
        // be read through atOpening.
        if (there != atOpening) {
            atOpening = there && there->kind == M3Kind_Standart && !there->dying ? there : nullptr;
            if (!atOpening) colours[size_t(OpeningPlace())] = 0;
        }
    }
    StepMoves(dt);
    bool any = false;
    // Sliding figures count through held, so the flask is not empty while one is on its way.
    for (int j = 0; j < Places(); ++j) any = any || PlaceTaken(j);
    if (!any && !empty) Empty();
    if (empty && deathFade > 0.0) {
        deathFade -= kDeathFadeSpeed * dt;
        if (deathFade <= 0.0) {
            deathFade = 0.0;
            // Set only once the glass has faded completely.
            dying = true;
        }
    }
}

void CM3KolbaItem::Render(int layer) {
    if (deathFinished) return;
    if (layer == kLayerFigures) {
        // The figure handed to the opening cell is not in held, so it is not drawn here.
        for (auto& figure : held)
            if (figure) figure->Render(kLayerFigures);
        return;
    }
    if (layer != kLayerGlass && layer != kLayerDying) return;
    const CM3& board = Board();
    const CM3Assets& assets = board.Assets();
    double a = fadeIn.Alpha(board);
    if (dying) a = std::clamp(1.0 - dyingProgress, 0.0, 1.0);
    // A flask that emptied enters dying with deathFade at 0, so it stays invisible then.
    a *= deathFade;
    const double h = board.CellHeight();
    const CTextureRegion* glass = assets.Picture("graph\\m3\\Kolba\\glass.png");
    for (int j = 0; j < Places(); ++j)
        if (j != OpeningPlace()) Draw(glass, x - 15, y - 15 + 79 + j * h, a);
    Draw(assets.Picture("graph\\m3\\Kolba\\top.png"), x - 23, y - 15, a);
    Draw(assets.Picture("graph\\m3\\Kolba\\bottom.png"), x - 23, y - 15 + 79 + Places() * h, a);
    if (leftOpening)
        Draw(assets.Picture("graph\\m3\\Kolba\\left.png"), x - 6, y - 18.25 + 79 + OpeningPlace() * h, a);
    else
        Draw(assets.Picture("graph\\m3\\Kolba\\right.png"), x - 23, y - 21 + 79 + OpeningPlace() * h, a);
}

void CM3KolbaItem::Destroy(std::unique_ptr<CM3Item> self) { QueueOnDyingList(std::move(self)); }

namespace m3_flasks {

std::unique_ptr<CM3Item> MakeKolba(CM3& board, CM3Cell& cell) {
    const int height = cell.desc.Kolba;
    // Three rows are the least that leave one place between the top and bottom rows. Both this
    // check and the parse come before any cell is made or locked, so a refusal leaves the board
    // unchanged.
    if (height < kMinHeight || cell.row + height > kBoardRows) {
        board.ReportCellFault(cell, "has a flask of " + std::to_string(height) +
                                        " rows, which does not fit 3 or more rows inside the board; it is left out");
        return nullptr;
    }
    CM3KolbaParams params;
    std::string why;
    int written = 0;
    if (!CM3KolbaItem::ParseParams(cell.desc.KolbaParams, height, &params, &why, &written)) {
        board.ReportCellFault(cell, why + "; the flask is left out");
        return nullptr;
    }
    if (written > height - 2)
        ReportLoadProblem("Wrong items count for Kolba", "ItemsCount=" + std::to_string(written) +
                                                             ", should be <= " + std::to_string(height - 2));
    auto flask = std::make_unique<CM3KolbaItem>(board);
    // Position and height come first, then the cells, then Setup, which relies on all of them.
    flask->PlaceIn(cell);
    flask->height = height;
    for (int i = 0; i < height; ++i) {
        CM3Cell* covered = board.GetCell(cell.column, cell.row + i);
        if (!covered) {
            covered = board.AddCell(cell.column, cell.row + i);
            covered->madeByFlask = true;
            covered->random = g_engine ? g_engine->Random_Int(0, 255) : 0;
            // Remembered so that Empty gives back just these cells and leaves the ones that
            // existed before.
            flask->madeCells[size_t(i)] = true;
        }
        covered->locks[M3Lock_Flask] = true;
    }
    flask->Setup(params);
    return flask;
}

}  // namespace m3_flasks
