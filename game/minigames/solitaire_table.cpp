/*
 * Holds the state of a solitaire game and applies its rules, from the deal through timed card
 * flights to undo, win and loss. Deal comes first: it resets everything, then builds the table
 * cards, the pack and the open card. A move sets the open card, the streak or the slot at
 * take-off; Advance or FinishMoves later lands the card through Arrive, which updates the waste,
 * the move count and the one undo record. Cards are referred to by their index in the card list,
 * while blockers name card numbers, so the two must not be mixed.
 */
#include "game/minigames/solitaire_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/kiln.h"
#include "engine/canvas.h"

namespace {

constexpr int kCrtBits = 15;
// The shift in SolitaireUniformDraw adds kCrtBits for each further call, so this range has to
// match that number of bits for the draw to stay even.
constexpr uint64_t kCrtRange = uint64_t(kCrtRandMax) + 1;
// Looks for a neighbouring card while valuing the table and while drawing, without
// and with the easy flag.
constexpr int kValueLooks = 1;
constexpr int kValueLooksEasy = 3;
constexpr int kDrawLooks = 2;
constexpr int kDrawLooksEasy = 5;
// Move law: the clock grows by (kMoveRate - 2c) dt, and the card swings kMoveSwing
// pixels off the straight line.
constexpr double kMoveRate = 2.5;
constexpr double kMoveSwing = 40;
constexpr double kPi = 3.14159265358979323846;

// Without an engine the lowest value comes back and a deal still finishes: the passes of chance
// keep trying card 0, and the card-by-card ordering does the rest.
int EngineInt(int min, int max) { return g_engine ? g_engine->Random_Int(min, max) : min; }

bool IsFinish(const CSolitaireValue& finish) { return finish.rank != kSolitaireNoValue; }

}  // namespace

// Ranks form a ring: besides a difference of one, rank 0 (the 2) and the ace are neighbours. Equal
// ranks are not, and a rank outside the ordinary cards has no neighbours.
bool SolitaireRanksNeighbour(int a, int b) {
    if (a < 0 || b < 0 || a >= kSolitaireRanks || b >= kSolitaireRanks) return false;
    const int d = a > b ? a - b : b - a;
    return d == 1 || d == kSolitaireAceRank;
}

bool SolitaireCardFits(int rank, int openRank) {
    return openRank == kSolitaireJokerRank || SolitaireRanksNeighbour(rank, openRank);
}

// Redraws values past the last full multiple of m, so no result is favoured: for m = 10 and a
// range of 32768, 32760 to 32767 are thrown back. When m exceeds the range, further calls widen it
// first. For m of 1 or less nothing is drawn, which leaves a seeded sequence where it was.
int SolitaireUniformDraw(int m) {
    if (m <= 1) return 0;
    for (;;) {
        uint64_t v = uint64_t(CrtRand());
        uint64_t n = kCrtRange;
        while (n - 1 < uint64_t(m - 1)) {
            v = (v << kCrtBits) + uint64_t(CrtRand());
            n <<= kCrtBits;
        }
        if (v < uint64_t(m) * (n / uint64_t(m))) return int(v % uint64_t(m));
    }
}

// ---------------------------------------------------------------- what the rules see

bool CSolitaireTable::IsFree(int card) const {
    // Only blockers still in the table state count. StartMove changes the state at once, so a card
    // comes free when the one on it takes off, not when that lands.
    const CSolitaireTableCard& c = cards[size_t(card)];
    for (const CSolitaireTableCard& other : cards)
        if (other.state == SolitaireCard_Table &&
            std::find(c.blockers.begin(), c.blockers.end(), other.num) != c.blockers.end())
            return false;
    return true;
}

bool CSolitaireTable::FitsOpen(int card) const {
    if (open < 0) return false;
    return SolitaireCardFits(cards[size_t(card)].rank, cards[size_t(open)].rank);
}

bool CSolitaireTable::AnyCardFits() const {
    for (size_t i = 0; i < cards.size(); ++i) {
        const int state = cards[i].state;
        if ((state == SolitaireCard_Table || state == SolitaireCard_Aside) && IsFree(int(i)) && FitsOpen(int(i)))
            return true;
    }
    return false;
}

// Takes a bare rank because Deal and DrawFromStock ask about a value still in the pack. A card in
// the slot does not count here, though AnyCardFits includes it.
bool CSolitaireTable::AnyTableNeighbour(int rank) const {
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i].state == SolitaireCard_Table && IsFree(int(i)) && SolitaireRanksNeighbour(cards[i].rank, rank))
            return true;
    return false;
}

bool CSolitaireTable::AnyMoving() const {
    return std::any_of(cards.begin(), cards.end(), [](const CSolitaireTableCard& c) { return c.Moving(); });
}

int CSolitaireTable::WaitingCard() const {
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i].state == SolitaireCard_Waiting) return int(i);
    return -1;
}

// MoveToWaste clears aside at take-off, so a card in flight from the slot is looked for as well;
// the slot counts as taken until that card lands.
bool CSolitaireTable::SlotFree() const {
    if (aside >= 0) return false;
    return std::none_of(cards.begin(), cards.end(), [](const CSolitaireTableCard& c) {
        return c.state == SolitaireCard_ToAside ||
               (c.state == SolitaireCard_ToWaste && c.previousState == SolitaireCard_Aside);
    });
}

bool CSolitaireTable::TableEmpty() const {
    return std::none_of(cards.begin(), cards.end(),
                        [](const CSolitaireTableCard& c) { return c.state == SolitaireCard_Table; });
}

// Blocked cards are passed over, so where two overlap the free one is found even if the blocked
// one comes first in the list. Between two free cards the lower index wins.
int CSolitaireTable::HitCard(double x, double y) const {
    for (size_t i = 0; i < cards.size(); ++i) {
        const CSolitaireTableCard& c = cards[i];
        bool hit = false;
        if (c.state == SolitaireCard_Aside && int(i) == aside) {
            hit = x > kAsideX && x < kAsideX + kCardWidth && y > kRowY && y < kRowY + kCardHeight;
        } else if (c.state == SolitaireCard_Table) {
            // The point in the card's own axes: turned back by its angle about its
            // top-left corner.
            const double dx = x - c.x, dy = y - c.y;
            const double cs = std::cos(c.angle), sn = std::sin(c.angle);
            // For a quarter turn cs is 0 and sn is 1, so a point at dx = -30, dy = 40 becomes lx =
            // 40, ly = 30: 40 across and 30 down the unturned card.
            const double lx = cs * dx + sn * dy, ly = -sn * dx + cs * dy;
            hit = lx > 5 && lx < kCardWidth - 5 && ly > 5 && ly < kCardHeight - 5;
        }
        if (hit && IsFree(int(i))) return int(i);
    }
    return -1;
}

bool CSolitaireTable::HitsStockTop(double x, double y) const {
    if (pack.empty()) return false;
    const int x0 = StockTopX();
    return x >= x0 + 5 && x <= x0 + kCardWidth - 5 && y >= kRowY + 5 && y <= kRowY + kCardHeight - 5;
}

bool CSolitaireTable::HitsWaitingCard(double x, double y) const {
    const int w = WaitingCard();
    if (w < 0) return false;
    const CSolitaireTableCard& c = cards[size_t(w)];
    return x > c.x + 5 && x < c.x + kCardWidth - 5 && y > c.y + 5 && y < c.y + kCardHeight - 5;
}

// The last table card leaves the table state at take-off, so the win waits for its landing. A card
// resting in the slot does not prevent it.
bool CSolitaireTable::IsWon() const { return TableEmpty() && !AnyMoving(); }

bool CSolitaireTable::IsLost() const {
    return !AnyCardFits() && pack.empty() && WaitingCard() < 0 && !AnyMoving();
}

// ---------------------------------------------------------------- moves

void CSolitaireTable::StartMove(CSolitaireTableCard& c, int state, int tx, int ty, double ta) {
    // Saved before the new state replaces it: SlotFree reads it during the flight, and an undo
    // returns the card to it.
    c.previousState = c.state;
    c.state = state;
    c.moveClock = 0;
    c.startX = int(c.x);
    c.startY = int(c.y);
    c.startAngle = c.angle;
    c.targetX = tx;
    c.targetY = ty;
    c.targetAngle = ta;
}

void CSolitaireTable::MoveToWaste(int card) {
    CSolitaireTableCard& c = cards[size_t(card)];
    // Has to come before StartMove, which takes the start of the flight from the card's position.
    if (card == aside) {
        // It leaves the slot from the slot itself, upright.
        c.x = kAsideX;
        c.y = kRowY;
        c.angle = 0;
        aside = -1;
    }
    // The open card and the streak are saved before they change below; Arrive copies them into the
    // undo record.
    c.previousOpen = open;
    c.fromStock = false;
    c.streakBefore = streak;
    StartMove(c, SolitaireCard_ToWaste, wasteX, kRowY, 0);
    open = card;
    ++streak;
    bestStreak = std::max(bestStreak, streak);
}

// Expects a free slot, since aside is overwritten. The open card and the streak stay as they are.
void CSolitaireTable::MoveToAside(int card) {
    CSolitaireTableCard& c = cards[size_t(card)];
    c.streakBefore = streak;
    c.fromStock = false;
    StartMove(c, SolitaireCard_ToAside, kAsideX, kRowY, 0);
    aside = card;
}

// Returns an index because the list may reallocate as it grows; a reference to a card taken before
// this call must not be used after it.
int CSolitaireTable::NewCard(CSolitaireValue value, int state, double x, double y) {
    CSolitaireTableCard c;
    c.suit = value.suit;
    c.rank = value.rank;
    c.state = state;
    c.x = x;
    c.y = y;
    c.baseId = nextElementId;
    nextElementId += kElementsPerCard;
    cards.push_back(std::move(c));
    return int(cards.size()) - 1;
}

// Needs a pack that is not empty; its back is the top of the stock. With the easy flag there are
// up to five looks and four shuffles between them, otherwise two looks and one shuffle, and the
// last look's card is drawn whether it helps or not.
int CSolitaireTable::DrawFromStock() {
    const int x0 = StockTopX();
    // Look for a card that a free table card fits, shuffling between looks, unless a
    // finish card is due: then the stock keeps its order.
    const int looks = easy ? kDrawLooksEasy : kDrawLooks;
    for (int look = 1; look <= looks; ++look) {
        if (IsFinish(finish) || AnyTableNeighbour(pack.back().rank)) break;
        if (look < looks) SolitaireShuffle(pack);
    }
    CSolitaireValue value;
    // With a threshold of 2 and a count starting at 0, three draws bring the count to 3 and the
    // fourth gives the joker. With the easy flag the last stock card becomes the joker if none was
    // given. A pending finish card holds it back.
    const bool jokerDue = drawsSinceTake > jokerThreshold || (easy && pack.size() == 1);
    if (!jokerGiven && jokerDue && !IsFinish(finish)) {
        value = {0, kSolitaireJokerRank};
        jokerGiven = true;
    } else {
        value = pack.back();
        if (IsFinish(finish) && value == finish) finish = {};
    }
    // Also done for the joker, which therefore replaces the top value: that value leaves the game
    // and the stock still shrinks by one.
    pack.pop_back();
    const int card = NewCard(value, SolitaireCard_Waiting, x0, kRowY);
    RetakeWaiting(card);
    ++drawsSinceTake;
    return card;
}

// The card must be in the waiting state here, because StartMove records that as the state an undo
// returns to: the card goes back to waiting, not into the pack.
void CSolitaireTable::RetakeWaiting(int card) {
    CSolitaireTableCard& c = cards[size_t(card)];
    c.previousOpen = open;
    c.fromStock = true;
    c.streakBefore = streak;
    StartMove(c, SolitaireCard_ToWaste, wasteX, kRowY, 0);
    open = card;
    streak = 0;
}

bool CSolitaireTable::StartUndo() {
    if (!CanUndo() || lastCard < 0) return false;
    CSolitaireTableCard& c = cards[size_t(lastCard)];
    // Swapping the ends lets the ordinary flight run backwards, and Arrive then sets the card on
    // its old start. StartMove would not do, as it would overwrite the previous state.
    std::swap(c.startX, c.targetX);
    std::swap(c.startY, c.targetY);
    std::swap(c.startAngle, c.targetAngle);
    // Its previous state stays the one it goes back to.
    c.state = SolitaireCard_Undoing;
    c.moveClock = 0;
    undoRunning = true;
    return true;
}

// The rate falls from 2.5 at clock 0 to 0.5 at clock 1, so a card slows towards its target. The
// clock tends to 1.25, not 1, which is why a flight does pass 1 and end.
void CSolitaireTable::AdvanceClock(CSolitaireTableCard& c, double dt) { c.moveClock += (kMoveRate - 2 * c.moveClock) * dt; }

// The swing is 0 at clock 0 and 1, so both ends are exact. At t = 0.5 from (100, 200) to (300,
// 400), x is 200 + 40 = 240, while the y factor is -0.0625, giving 200 - 12.5 + 40 = 227.5: y
// pulls back a little before it goes on.
void CSolitaireTable::Place(CSolitaireTableCard& c) const {
    const double t = c.moveClock;
    const double swing = kMoveSwing * std::sin(kPi * t);
    c.x = c.startX + (c.targetX - c.startX) * t + swing;
    c.y = c.startY + (c.targetY - c.startY) * t * (2.5 * t * t - 1.5 * t) + swing;
    c.angle = c.startAngle + (c.targetAngle - c.startAngle) * t;
}

std::vector<CSolitaireTable::Arrival> CSolitaireTable::Advance(double dt) {
    std::vector<Arrival> arrived;
    for (size_t i = 0; i < cards.size(); ++i) {
        CSolitaireTableCard& c = cards[i];
        if (!c.Moving()) continue;
        AdvanceClock(c, dt);
        if (c.moveClock <= 1) {
            Place(c);
            continue;
        }
        // Read before Arrive changes it, so the caller learns which kind of move has ended.
        const int state = c.state;
        Arrive(int(i), state);
        arrived.push_back({int(i), state});
    }
    // A second step for cards still flying, so the clock moves twice per call. Without it flights
    // would take about twice as long.
    for (CSolitaireTableCard& c : cards)
        if (c.Moving()) AdvanceClock(c, dt);
    return arrived;
}

// Lands the flying cards where Advance would, but reports no arrivals. They land in index order,
// so the highest index becomes the move that can be undone.
void CSolitaireTable::FinishMoves() {
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i].Moving()) Arrive(int(i), cards[i].state);
}

void CSolitaireTable::Arrive(int card, int state) {
    CSolitaireTableCard& c = cards[size_t(card)];
    switch (state) {
    case SolitaireCard_ToWaste:
        ++moveCounter;
        c.state = SolitaireCard_Waste;
        waste.push_back(card);
        // There is one undo record, overwritten by the next landing, so only the last landed move
        // can be taken back.
        lastRecorded = true;
        lastToWaste = true;
        lastPreviousOpen = c.previousOpen;
        lastStreakBefore = c.streakBefore;
        break;
    case SolitaireCard_ToAside:
        ++moveCounter;
        c.state = SolitaireCard_Aside;
        lastRecorded = true;
        lastToWaste = false;
        lastStreakBefore = streak;
        break;
    case SolitaireCard_Undoing:
        --moveCounter;
        if (lastToWaste) {
            // The bottom card of the waste is the open card of the deal and is never popped.
            if (waste.size() > 1) waste.pop_back();
            open = lastPreviousOpen;
        }
        // Clears the slot when a move into it is undone; the next line fills it again when a move
        // out of it is undone.
        if (aside == card) aside = -1;
        if (c.previousState == SolitaireCard_Aside) aside = card;
        c.state = c.previousState;
        lastRecorded = false;
        undoRunning = false;
        streak = lastStreakBefore;
        break;
    default: return;
    }
    // Sets the exact target, as the last drawn position fell short of it. After an undo this is
    // the place the card first left.
    c.x = c.targetX;
    c.y = c.targetY;
    c.angle = c.targetAngle;
    lastCard = card;
}

// ---------------------------------------------------------------- the deal

bool CSolitaireTable::OrderCard(int card) {
    CSolitaireTableCard& c = cards[size_t(card)];
    if (c.state != SolitaireCard_Unordered) return false;
    for (const CSolitaireTableCard& other : cards)
        if (other.state == SolitaireCard_Unordered &&
            std::find(c.blockers.begin(), c.blockers.end(), other.num) != c.blockers.end())
            return false;
    c.state = SolitaireCard_Ordered;
    removalOrder.push_back(card);
    return true;
}

void CSolitaireTable::Deal(const CSolitaireLevel& level, bool easyDeal) {
    *this = CSolitaireTable();
    easy = easyDeal;

    // Both generators are seeded, since the deal draws from both. With the seed 0 they run on from
    // where they are.
    if (level.seed != 0) {
        if (g_engine) g_engine->Random_Seed(level.seed);
        CrtSrand(uint32_t(level.seed));
    }
    for (const CSolitaireCard& d : level.deck) {
        fileDeck.push_back({d.fixedSuit, d.fixedRank});
        if (d.finish != 0) finish = {d.fixedSuit, d.fixedRank};
    }

    // Table cards, centred on the canvas point by their outermost corners.
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (size_t i = 0; i < level.cards.size(); ++i) {
        const CSolitaireCard& l = level.cards[i];
        CSolitaireTableCard c;
        c.num = l.num;
        c.x = l.x;
        c.y = l.y;
        c.angle = double(float(l.angle) * 3.1415927f / 180.0f);
        c.hidden = l.hidden != 0;
        c.blockers = l.blockers;
        c.fixedValue = l.fixedValue;
        c.fixedSuit = l.fixedSuit;
        c.fixedRank = l.fixedRank;
        cards.push_back(std::move(c));
        if (i == 0 || l.x < minX) minX = l.x;
        if (i == 0 || l.x > maxX) maxX = l.x;
        if (i == 0 || l.y < minY) minY = l.y;
        if (i == 0 || l.y > maxY) maxY = l.y;
    }
    // Card positions are left and top edges, so one card size is added to reach the far side: x
    // from 100 to 300 with a width w has its middle at (400 + w) / 2. Turned cards count as
    // upright.
    const int dx = kTableCentreX - (minX + maxX + kCardWidth) / 2;
    const int dy = kTableCentreY - (minY + maxY + kCardHeight) / 2;
    for (CSolitaireTableCard& c : cards) {
        c.x += dx;
        c.y += dy;
    }

    // A random order in which the table can be cleared: a card joins it once every
    // card lying on it has. Cards that could never join were taken out before the
    // deal, so after the passes of chance the rest is ordered card by card.
    const int count = int(cards.size());
    int left = count;
    for (int pass = 0; pass < kOrderPasses && left > 0; ++pass)
        for (int t = 0; t < kOrderTries; ++t)
            if (OrderCard(EngineInt(0, count - 1))) --left;
    if (left > 0) orderByChance = false;
    while (left > 0) {
        bool progress = false;
        for (int i = 0; i < count; ++i)
            if (OrderCard(i)) {
                --left;
                progress = true;
            }
        // Keeps a ring of blockers from looping here forever.
        if (!progress) break;
    }

    for (int suit = 0; suit < kSolitaireSuits; ++suit)
        for (int rank = 0; rank < kSolitaireRanks; ++rank) pack.push_back({suit, rank});
    SolitaireShuffle(pack);

    nextElementId = kFirstElementId;
    int run = EngineInt(0, kSolitaireRanks - 1);
    // Removing this draw would shift the later engine draws and so change what a seed deals.
    EngineInt(0, kSolitaireSuits - 1);  // drawn and not used, as the deal always has

    // Values from the end of the order back: consecutive cards of the order tend to
    // be neighbours, so the table can mostly be cleared in that order.
    const int looks = easy ? kValueLooksEasy : kValueLooks;
    // The card to be cleared last gets its value first, and each value tries to neighbour the one
    // before. With a single look the back of the pack is taken as it is.
    for (auto it = removalOrder.rbegin(); it != removalOrder.rend() && !pack.empty(); ++it) {
        CSolitaireTableCard& c = cards[size_t(*it)];
        c.state = SolitaireCard_Table;
        for (int look = 1; look <= looks; ++look) {
            if (SolitaireRanksNeighbour(pack.back().rank, run)) break;
            if (look < looks) SolitaireShuffle(pack);
        }
        const CSolitaireValue v = pack.back();
        run = v.rank;
        // A fixed value replaces the drawn one, but the drawn one still leaves the pack, so the
        // pack shrinks by one per table card and the size test of the file's deck below holds.
        c.suit = c.fixedValue ? c.fixedSuit : v.suit;
        c.rank = c.fixedValue ? c.fixedRank : v.rank;
        pack.pop_back();
        SolitaireShuffle(pack);
        c.baseId = nextElementId;
        nextElementId += kElementsPerCard;
    }

    // The open card: one that some free card goes on, when the pack has one.
    for (int look = 1; look <= kOpenCardLooks && !pack.empty(); ++look) {
        if (AnyTableNeighbour(pack.back().rank)) break;
        if (look < kOpenCardLooks) SolitaireShuffle(pack);
    }
    CSolitaireValue openValue;
    if (!pack.empty()) {
        openValue = pack.back();
        pack.pop_back();
    }
    if (!fileDeck.empty()) {
        openValue = fileDeck.front();
        // A deck one card longer than the stock is the stock, in deck order: its
        // second card is drawn first.
        if (pack.size() + 1 == fileDeck.size()) {
            // With 30 table cards, 52 - 30 - 1 = 21 values remain, so a deck of 22 replaces them.
            // It is pushed in reverse because draws come from the back; a deck of another size
            // supplies only the open card.
            pack.clear();
            for (size_t i = fileDeck.size(); i-- > 1;) pack.push_back(fileDeck[i]);
        }
        fileDeck.clear();
    }
    // Uses the final size of the stock, so it must follow the deck's replacement. Waste and stock
    // stay 100 pixels apart, and both move left as the stock grows.
    const int h = (kStockStep * int(pack.size()) + 204) / 2;
    wasteX = 778 - h;
    stockX = 878 - h;
    // Put straight into the waste without a flight, so it counts as no move and leaves nothing to
    // undo.
    open = NewCard(openValue, SolitaireCard_Waste, wasteX, kRowY);
    waste.push_back(open);

    jokerThreshold = EngineInt(1, 3);
    // Every draw of the game, and every later deal, looks patiently.
    easy = true;
}
