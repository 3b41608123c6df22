/*
 * Turns a level's Param text into a list of contents, keeps the trunk in one of three states and
 * carries the contents to their cells. MakeTrunk builds the item and has ParseParams fill its
 * lists; OpenTrunksNextToMatch then moves trunks between waiting, awake and releasing, and
 * StartReleaseTrail gives each content a ribbon. Update advances the ribbons, calls Deliver once
 * for each arrival and marks the trunk's cells dying when nothing is left to bring. Only an item
 * with hasContents does this work; the placeholders are passed over. The looks are stepped in
 * Update and only read while drawing.
 */
#include "match3/items/trunk_item.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/beam_system.h"
#include "framework/effects/particle_system.h"
#include "framework/effects/poly_trail_effect.h"
#include "framework/matrix3f.h"
#include "framework/texture_region.h"
#include "match3/items/cell_range_text.h"
#include "match3/items/coin_item.h"
#include "match3/items/item_family.h"
#include "match3/items/standart_item.h"
#include "match3/items/stump_item.h"
#include "match3/m3.h"
#include "match3/m3_random.h"
#include "match3/m3_cell.h"
#include "match3/m3_creatures.h"
#include "services/sound_sample.h"

namespace {

constexpr int kLayerTiles = 4;
constexpr int kLayerBody = 14;
constexpr int kLayerDying = 27;
constexpr int kLayerTrails = 37;
constexpr uint32_t kRibbon = 0x98E742;
constexpr double kDeliveryCountdown = 1.0;
// The trunk's own cells from its top-left one.
constexpr int kCells[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

// The index of the row found is the content type itself; a keyword without a digit is read with
// the value 1.
struct Keyword {
    const char* text;
    bool digit;  // one digit follows the keyword
};
// In the order of CM3TrunkItem::Type.
constexpr Keyword kKeywords[CM3TrunkItem::kTypes] = {
    {"Coin=", true}, {"Key=", false},   {"Drop=", false},  {"Fire=", false}, {"Need=", false}, {"Bonus=", false},
    {"Item=", true}, {"Stone=", true}, {"Button=", true}, {"Bomb=", true},  {"Box=", true},   {"Zhuk=", true},
};

// The earliest keyword from pos on (the earlier of the table at one place); false
// when there is none.
bool FindKeyword(const std::string& text, size_t pos, int* type, size_t* at) {
    *at = std::string::npos;
    for (int t = 0; t < CM3TrunkItem::kTypes; ++t) {
        const size_t found = text.find(kKeywords[t].text, pos);
        // npos is the largest size_t, so a keyword missing from the text never wins here. In
        // "Key=x=1y=2Coin=1" the row for Coin= sets 10 first, then Key= takes over with 0.
        if (found < *at) {
            *at = found;
            *type = t;
        }
    }
    return *at != std::string::npos;
}

// The value of a content that names something, or why it names nothing.
bool ValidValue(const CM3& board, int type, int v, std::string* why) {
    auto within = [&](int lo, int hi, const char* what) {
        if (v >= lo && v <= hi) return true;
        *why = std::to_string(v) + " is no " + what;
        return false;
    };
    switch (type) {
        case CM3TrunkItem::Coin: return within(M3Coin_Plain, M3Coin_HeldByCreature, "coin type (1 to 9)");
        // The upper limit comes from the level: with a palette of 5 figures, Item=6 is left out.
        case CM3TrunkItem::Item: return within(1, board.Level().file.paletteCount, "figure of the palette");
        case CM3TrunkItem::Stone: return within(1, 2, "stone type (1 or 2)");
        case CM3TrunkItem::Button: return within(1, 3, "bomb group (1 to 3)");
        case CM3TrunkItem::Bomb: return within(1, 3, "bomb group (1 to 3)");
        case CM3TrunkItem::Zhuk: return within(1, m3_creatures::kKinds, "creature kind (1 to 5)");
        // Box lands here too, so any digit passes for it.
        default: return true;
    }
}


// The item an attribute of a cell's description would make there, the attribute set
// to that value for the making only.
std::unique_ptr<CM3Item> MakeBy(CM3Cell& cell, EM3ItemAttribute attribute, int CM3CellDesc::*field, int value) {
    const CM3ItemMaker make = M3ItemMakerOf(attribute);
    if (!make) return nullptr;
    const int saved = cell.desc.*field;
    // The maker is handed only the board and the cell, so the value has to stand in the
    // description while it runs. Stone=2 sets desc.Stone to 2 for the call, and the saved value
    // goes back afterwards.
    cell.desc.*field = value;
    std::unique_ptr<CM3Item> item = make(cell.Board(), cell);
    cell.desc.*field = saved;
    return item;
}

// Clears a cell for a delivery: its item goes by its Destroy (a stump with its other
// cells), an incoming item is deleted.
void ClearForDelivery(CM3& board, CM3Cell& cell) {
    if (CM3StumpItem* stump = dynamic_cast<CM3StumpItem*>(cell.item.get())) {
        // The other cells of the stump go with it.
        for (int dc = -1; dc <= 0; ++dc)
            for (int dr = -1; dr <= 0; ++dr) {
                // The top-left cell of a stump covering this cell is the cell itself, one column
                // left, one row up, or both. For cell (5, 5) the candidates are (4, 4), (4, 5),
                // (5, 4) and (5, 5).
                const CM3Cell* top = board.GetCell(cell.column + dc, cell.row + dr);
                const auto* topStump = top ? dynamic_cast<const CM3StumpItem*>(top->item.get()) : nullptr;
                if (!topStump || topStump->mode != CM3StumpItem::kTopLeft) continue;
                // The other parts are only marked dying; the one in the delivery cell is skipped
                // because DestroyFrom below takes it.
                for (const auto& k : kCells)
                    if (CM3Cell* part = board.GetCell(top->column + k[0], top->row + k[1]);
                        part && part != &cell && dynamic_cast<CM3StumpItem*>(part->item.get()))
                        part->item->dying = true;
            }
        (void)stump;
    }
    // A trunk item is left standing, because Deliver parks the new item inside it instead of
    // replacing it.
    if (cell.item && !m3_trunks::TrunkIn(&cell)) CM3Item::DestroyFrom(cell.item);
    if (cell.incomingItem) CM3Cell::DeleteItem(&cell, true);
}

}  // namespace

// These members are defined here, not in the header, because the header only declares the ribbon
// class and unique_ptr needs the full type to delete it.
CM3TrunkContent::CM3TrunkContent() = default;
CM3TrunkContent::~CM3TrunkContent() = default;
CM3TrunkContent::CM3TrunkContent(CM3TrunkContent&&) noexcept = default;
CM3TrunkContent& CM3TrunkContent::operator=(CM3TrunkContent&&) noexcept = default;

CM3TrunkItem::CM3TrunkItem(CM3& board) : CM3Item(board, M3Kind_Trunk) {}

// Needs the full types behind beams and the contents' ribbons, which only the includes here
// provide.
CM3TrunkItem::~CM3TrunkItem() = default;

// Sets one field of a fresh content and leaves the others at zero; Deliver later tells the kind by
// the field that is not zero. Need and unknown types add nothing.
void CM3TrunkItem::AddContent(int type, int value, int c, int r) {
    CM3TrunkContent content;
    switch (type) {
        case Coin: content.coin = value; break;
        case Key: content.key = 1; break;
        case Drop: content.drop = 1; break;
        case Fire: content.fire = 1; break;
        case Bonus: content.bonus = 1; break;
        case Item: content.item = value; break;
        case Stone: content.stone = value; break;
        case Button: content.button = value; break;
        case Bomb: content.bomb = value; break;
        // Zero is stored as 5, since a zero field means "not this kind" and Deliver would make
        // nothing of it.
        case Box: content.box = value == 0 ? 5 : value; break;
        case Zhuk: content.creature = value; break;
        default: return;
    }
    content.column = c;
    content.row = r;
    contents.push_back(std::move(content));
}

// Walks the text from keyword to keyword. "Coin=1 x=3 y=4 Item=2 x=1-3 y=5-6" loses its spaces
// first, so the coin entry runs from 0 to 12, where Item= begins; the item entry then gives 3 x 2
// = 6 contents.
void CM3TrunkItem::ParseParams(std::string text) {
    CM3& board = Board();
    // Set before any entry is checked, so it stays true even when every entry is left out. The
    // empty list then counts as delivered, and the first Update lets the trunk go.
    hasContents = !text.empty();
    std::erase(text, ' ');
    const CM3Cell* own = board.GetCell(column, row);
    auto leaveOut = [&](size_t at, size_t end, const std::string& why) {
        if (own)
            board.ReportCellFault(*own, "has a Param entry \"" + text.substr(at, std::min<size_t>(end - at, 40)) +
                                            "\" " + why + "; it is left out");
    };
    int type = 0;
    size_t at = 0;
    for (size_t pos = 0; pos < text.size() && FindKeyword(text, pos, &type, &at);) {
        const Keyword& k = kKeywords[type];
        const size_t after = at + std::char_traits<char>::length(k.text);
        // The entry runs to the next keyword: its cells are looked for there only, and
        // the reading goes on from there whatever the entry holds.
        int nextType = 0;
        size_t end = text.size();
        FindKeyword(text, after, &nextType, &end);
        // FindKeyword overwrites end with npos when no keyword follows, so the last entry gets the
        // text's length back.
        if (end == std::string::npos) end = text.size();
        pos = end;
        int v = 1;
        if (k.digit) {
            const char d = after < text.size() ? text[after] : '\0';
            if (d < '0' || d > '9') {
                leaveOut(at, end, "has no digit after its keyword");
                continue;
            }
            v = d - '0';
        }
        std::string why;
        if (!ValidValue(board, type, v, &why)) {
            leaveOut(at, end, "names nothing: " + why);
            continue;
        }
        CM3CellRangeText range;
        if (!M3ReadCellRange(text.substr(after, end - after), 0, &range)) {
            leaveOut(at, end, "has no x= and y= after it");
            continue;
        }
        // Must come before the casts to int and the loops over the range, which rely on small,
        // valid columns and rows.
        if (!range.InsideBoard()) {
            leaveOut(at, end, "names cells outside the board");
            continue;
        }
        // Only the first cell of the range counts here, and a needed trunk adds neither coins nor
        // contents.
        if (type == Need) {
            neededTrunks.push_back({int(range.firstColumn), int(range.firstRow)});
            continue;
        }
        // Coins still inside the trunk are counted for collecting while the text is read, one for
        // each target cell. A right half adds nothing to that count.
        if (type == Coin && v != M3Coin_RightHalf)
            for (long r = range.firstRow; r <= range.lastRow; ++r)
                for (long c = range.firstColumn; c <= range.lastColumn; ++c) board.AddCoinToCollect();
        for (long r = range.firstRow; r <= range.lastRow; ++r)
            for (long c = range.firstColumn; c <= range.lastColumn; ++c) AddContent(type, v, int(c), int(r));
    }
}

void CM3TrunkItem::StartReleaseTrail() {
    // Only an awake trunk opens, so a second call cannot start the ribbons again.
    if (state != kAwake) return;
    CM3& board = Board();
    const CParticleSystemInfo* head = board.Assets().Particles("particles\\from_trunk.psi");
    for (CM3TrunkContent& content : contents) {
        double tx = 0, ty = 0;
        board.CellToScreen(content.column, content.row, &tx, &ty);
        tx += board.CellWidth() / 2;
        ty += board.CellHeight() / 2;
        content.trail = std::make_unique<CPSPolyTrailEffectFromTrunk>();
        // Without the particle description the ribbon has no head, and Update treats such a ribbon
        // as arrived, so the content is still delivered.
        if (head) {
            content.trail->head = std::make_unique<CParticleSystem>();
            content.trail->head->Init(head);
        }
        content.trail->Start(x + 54, y + 54, tx, ty, kRibbon);
        content.state = 1;
    }
    state = kReleasing;
    // This also decides between two trunks touched by one match: the first in column order opens,
    // and the second is no longer awake when OpenTrunksNextToMatch reaches it.
    for (CM3Cell* cell : board.Cells())
        if (CM3TrunkItem* other = m3_trunks::TrunkIn(cell); other && other != this) other->state = kWaiting;
}

std::unique_ptr<CM3Item> CM3TrunkItem::TakeWaitingItem() {
    // The sound belongs to the moment the item comes out of the trunk, so Deliver stays silent for
    // a parked item and it plays here. Moving the pointer out leaves waitingItem null.
    if (waitingItem) CSoundSample::Play(Board().Assets().Sound("item_from_trunk"), 0, 1.0);
    return std::move(waitingItem);
}

// Makes the item of one content and puts it in its cell. Update has already set the content to
// delivered, so one that finds no cell or gets no item is dropped without holding up the trunk.
void CM3TrunkItem::Deliver(CM3TrunkContent& content) {
    CM3& board = Board();
    // A creature is handled before the cell is cleared, so the item standing there is not
    // destroyed here.
    if (content.creature) {
        m3_creatures::CreateCreature(board, content.column, content.row, content.creature);
        return;
    }
    CM3Cell* cell = board.GetCell(content.column, content.row);
    if (!cell) return;
    ClearForDelivery(board, *cell);
    using A = EM3ItemAttribute;
    std::unique_ptr<CM3Item> item;
    if (content.coin) {
        auto coin = std::make_unique<CM3CoinItem>(board);
        coin->PlaceIn(*cell);
        coin->SetType(content.coin);
        item = std::move(coin);
    } else if (content.key) {
        item = MakeBy(*cell, A::Key, &CM3CellDesc::Key, 1);
    } else if (content.drop) {
        // Set outside MakeBy on purpose to last: MakeBy then saves and restores 1, so the cell
        // keeps its Kaplja mark after the delivery, unlike the fields of the other kinds.
        cell->desc.Kaplja = 1;
        item = MakeBy(*cell, A::Kaplja, &CM3CellDesc::Kaplja, 1);
    } else if (content.fire) {
        item = MakeBy(*cell, A::FireSource, &CM3CellDesc::FireSource, 1);
    } else if (content.bonus) {
        item = MakeBy(*cell, A::Bonus, &CM3CellDesc::Bonus, 2);
    } else if (content.item) {
        // Figures count from 1 in the text and from 0 here, so Item=2 creates figure 1.
        item = CM3StandartItem::Create(board, content.item - 1);
    } else if (content.stone) {
        item = MakeBy(*cell, A::Stone, &CM3CellDesc::Stone, content.stone);
    } else if (content.button) {
        item = MakeBy(*cell, A::BombButtonItem, &CM3CellDesc::BombButtonItem, content.button);
    } else if (content.bomb) {
        item = MakeBy(*cell, A::BombBombButton, &CM3CellDesc::BombBombButton, content.bomb);
    } else if (content.box) {
        item = MakeBy(*cell, A::Box, &CM3CellDesc::Box, content.box);
    }
    // A family whose items are still to come makes none.
    if (!item) return;
    item->PlaceIn(*cell);
    item->appearing = true;
    item->countdown = kDeliveryCountdown;
    // ClearForDelivery left the trunk item in place, so overwriting cell->item here would free a
    // trunk part that has not gone yet.
    if (CM3TrunkItem* trunk = m3_trunks::TrunkIn(cell)) {
        trunk->waitingItem = std::move(item);
        return;
    }
    cell->item = std::move(item);
    CSoundSample::Play(board.Assets().Sound("item_from_trunk"), 0, 1.0);
}

void CM3TrunkItem::Update(double dt) {
    if (beams) beams->Update(float(dt));
    // Comes before the hasContents test so that placeholders on the dying list finish as well.
    if (onDyingList) deathFinished = true;
    if (!hasContents) return;
    fadeIn.Step(dt);
    CM3& board = Board();
    bool allDelivered = true;
    for (CM3TrunkContent& content : contents) {
        if (content.trail) content.trail->Update(dt);
        // A ribbon that cannot be drawn arrives at once.
        const bool arrived = content.trail && (content.trail->arrived || !content.trail->head);
        // The state goes to 2 before Deliver runs, and the ribbon stays arrived on later frames,
        // so this test is what keeps a content from being delivered twice.
        if (arrived && content.state < 2) {
            content.state = 2;
            Deliver(content);
        }
        // A content that has not started (state 0) also counts as undelivered, which keeps a
        // closed trunk on the board.
        allDelivered = allDelivered && content.state >= 2;
    }
    // One content in flight is enough to restart the quiet time on this frame.
    if (std::any_of(contents.begin(), contents.end(), [](const CM3TrunkContent& c) { return c.state == 1; }))
        board.ResetQuietTime();
    // Marks the trunk items in all four cells, this one included. TrunkIn filters the cells, so an
    // item of another kind in one of them is not touched.
    if (allDelivered && !onDyingList && !dying)
        for (const auto& k : kCells)
            if (CM3TrunkItem* part = m3_trunks::TrunkIn(board.GetCell(column + k[0], row + k[1]))) part->dying = true;
    StepLooks(dt);
}

void CM3TrunkItem::StepLooks(double dt) {
    if (state == kAwake) {
        wobbleTimer += dt;
        if (wobbleTimer >= 0.05) {
            // Subtracting keeps the remainder for the next shake: a timer at 0.06 goes on from
            // 0.01. At most one new shake is drawn per update.
            wobbleTimer -= 0.05;
            bodyShakeX = M3RandomFloat(-0.3, 0.3);
            bodyShakeY = M3RandomFloat(-0.3, 0.3);
            capShakeX = M3RandomFloat(-0.5, 0.5);
            capShakeY = M3RandomFloat(-0.5, 0.5);
        }
        pulsePhase += 6 * dt;
        scalePulse = 1.0 + 0.01 * std::sin(pulsePhase);
        // Runs between 0 and 0.2. The quarter-turn shift makes it 0 at phase 0, so the glow rises
        // from nothing when the trunk wakes.
        glowPulse = (0.2 * std::sin(pulsePhase - std::numbers::pi / 2) + 0.2) * 0.5;
        swingPhase += 5 * dt;
        swingAngle = 0.15 * std::sin(swingPhase);
    } else if (state == kWaiting) {
        // Everything goes back to rest, so a trunk sent back to waiting stands still and starts
        // its next waking from phase 0.
        wobbleTimer = glowPulse = pulsePhase = 0.0;
        capShakeX = capShakeY = bodyShakeX = bodyShakeY = 0.0;
        swingAngle = swingPhase = 0.0;
        scalePulse = 1.0;
    } else {
        // While releasing, the lid parts fade by dt, from 1 to nothing after dt has added up to 1.
        // The last shake is kept, but the lock hangs straight.
        lidAlpha = std::max(0.0, lidAlpha - dt);
        swingAngle = 0.0;
    }
    if (state == kAwake) {
        if (!beams)
            if (const CBeamSystemInfo* info = Board().Assets().Beam("particles\\trunk_activated.psb")) {
                beams = std::make_unique<CBeamSystem>();
                beams->Init(info);
            }
        // The clamp below brings beamGlow to exactly 0.0, so the comparison holds. The beams are
        // fired once per rise from zero; a trunk that wakes again before the glow has gone does
        // not fire them anew.
        if (beams && beamGlow == 0.0)
            beams->FireAt(float(x + Board().CellWidth()), float(y + Board().CellHeight()));
        beamGlow += dt;
    } else {
        beamGlow -= dt;
    }
    beamGlow = std::clamp(beamGlow, 0.0, 1.0);
    clock += dt;
}

void CM3TrunkItem::RenderTiles() const {
    const CM3& board = Board();
    const CTextureRegion* tile = board.Assets().Picture("graph\\m3\\trunk_tile.png");
    // At full glow this swings between 0.1 and 0.7; beamGlow scales it down to nothing once the
    // trunk is no longer awake.
    const double p = (0.3 * std::sin(4 * clock) + 0.4) * beamGlow;
    if (!tile || p <= 0.0) return;
    // The cells around the trunk and the wall on the side facing it.
    const struct {
        int dc, dr;
        bool (*wall)(const CM3Cell*);
    } around[8] = {{-1, 0, CM3Cell::HasRightWall}, {-1, 1, CM3Cell::HasRightWall}, {0, -1, CM3Cell::HasBottomWall},
                   {1, -1, CM3Cell::HasBottomWall}, {2, 0, CM3Cell::HasLeftWall},   {2, 1, CM3Cell::HasLeftWall},
                   {0, 2, CM3Cell::HasTopWall},     {1, 2, CM3Cell::HasTopWall}};
    for (const auto& a : around) {
        const CM3Cell* cell = board.GetCell(column + a.dc, row + a.dr);
        if (!cell || !board.IsFreeStandardItem(cell->item.get()) || a.wall(cell)) continue;
        tile->Render(cell->x, cell->y, p, 1.0, 0.0, true);
    }
}

void CM3TrunkItem::RenderBody(double a) const {
    const CM3Assets& assets = Board().Assets();
    // Pictures are drawn at half size, and the pulse scales them about their point (54, 54). At
    // rest that point moves to -54 * 0.5 + 27 = 0, so the picture's corner lies at x - 10, y - 10;
    // changing 54 or 0.5 means changing 27 too.
    const float s = float(0.5 * scalePulse);
    matrix3f toHub, scale, place, body;
    toHub.SetTranslation(-54.0f, -54.0f);
    scale.SetScale(s, s);
    place.SetTranslation(float(x - 10 + bodyShakeX + 27), float(y - 10 + bodyShakeY + 27));
    scale.Multiply(body, toHub);
    place.Multiply(body, body);
    matrix3f shift, cap;
    shift.SetTranslation(float(capShakeX), float(capShakeY));
    // The cap's shake comes on top of the body's, because the cap starts from the finished body
    // matrix.
    shift.Multiply(cap, body);
    matrix3f swing, lock;
    swing.SetRotation(float(swingAngle), 95.0f, 126.0f);
    // The swing is applied in the picture's own coordinates, before the body's scale and place, so
    // the pivot (95, 126) is a point of the picture.
    body.Multiply(lock, swing);
    const struct {
        const char* picture;
        const matrix3f* m;
        double alpha;
    } parts[] = {{"graph\\m3\\Trunk\\Trunk.png", &body, a},
                 {"graph\\m3\\Trunk\\TrunkCap.png", &cap, lidAlpha * a},
                 {"graph\\m3\\Trunk\\TrunkLock.png", &lock, lidAlpha * a},
                 {"graph\\m3\\Trunk\\TrunkHing.png", &body, lidAlpha * a}};
    for (const auto& part : parts)
        if (const CTextureRegion* picture = assets.Picture(part.picture)) {
            picture->RenderTransformed(*part.m, part.alpha, false);
            picture->RenderTransformed(*part.m, part.alpha * glowPulse, true);
        }
}

void CM3TrunkItem::Render(int layer) {
    if (!hasContents) return;
    // Tested before deathFinished, so the ribbons are not hidden with the trunk's body.
    if (layer == kLayerTrails) {
        for (const CM3TrunkContent& content : contents)
            if (content.trail) content.trail->Render(1.0);
        return;
    }
    if (layer == kLayerTiles) {
        RenderTiles();
        return;
    }
    if ((layer != kLayerBody && layer != kLayerDying) || deathFinished) return;
    double a = fadeIn.Alpha(Board());
    // A dying trunk takes its alpha from dyingProgress alone; the fade-in no longer counts.
    if (dying) a = std::clamp(1.0 - dyingProgress, 0.0, 1.0);
    if (beams) beams->Render(1.0);
    RenderBody(a);
}

// Ownership passes to the dying list, where the next Update sets deathFinished.
void CM3TrunkItem::Destroy(std::unique_ptr<CM3Item> self) { QueueOnDyingList(std::move(self)); }

namespace m3_trunks {

CM3TrunkItem* TrunkIn(const CM3Cell* cell) {
    return CM3Cell::GetItemKind(cell) == M3Kind_Trunk ? dynamic_cast<CM3TrunkItem*>(cell->item.get()) : nullptr;
}

std::unique_ptr<CM3Item> MakeTrunk(CM3& board, CM3Cell& cell) {
    auto trunk = std::make_unique<CM3TrunkItem>(board);
    trunk->PlaceIn(cell);
    // An empty Param makes a placeholder: hasContents stays false.
    if (cell.desc.Param.empty()) return trunk;
    for (const auto& k : kCells) {
        const CM3Cell* part = board.GetCell(cell.column + k[0], cell.row + k[1]);
        // Reads the cells' descriptions, not their items, so the other parts need not have been
        // made yet. The first bad cell gives the one report, and the text is still read.
        if (!part || !part->desc.Trunk) {
            board.ReportCellFault(cell, "has a trunk whose cells to the right, below-right and below are not all "
                                        "Trunk cells");
            break;
        }
    }
    trunk->ParseParams(cell.desc.Param);
    return trunk;
}

// Runs three steps whose order matters: open touched trunks, wake waiting ones, then report
// blocking. A trunk opened in the first step already keeps the others asleep in the second and no
// longer blocks in the third.
void OpenTrunksNextToMatch(CM3& board, const CM3MatchMask& mask, bool) {
    if (!M3BoardHoldsKind(board, M3Kind_Trunk)) {
        board.SetTrunkBlocking(false);
        return;
    }
    bool plainCoin = false;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            const CM3Cell* cell = board.GetCell(c, r);
            // Gathered over the whole board in the same loop. It decides only about waking; a
            // trunk already awake can open with a plain coin present.
            if (m3_coins::CoinType(cell ? cell->item.get() : nullptr) == M3Coin_Plain) plainCoin = true;
            CM3TrunkItem* trunk = TrunkIn(cell);
            if (!trunk || !trunk->hasContents || trunk->state != CM3TrunkItem::kAwake) continue;
            bool held = false, touched = false;
            for (const auto& k : kCells) {
                const CM3Cell* part = board.GetCell(c + k[0], r + k[1]);
                if (!part) continue;
                // One blocked, iced or covered cell, or one with a creature, holds the whole trunk
                // shut, wherever the match touches it.
                held = held || part->blocked || part->creature.Present() || part->iced || part->cover;
                // Its neighbours outside the trunk, each cut off by the wall facing it.
                const struct {
                    int dc, dr;
                    bool outside;
                    bool (*wall)(const CM3Cell*);
                } sides[4] = {{0, 1, k[1] == 1, CM3Cell::HasTopWall},
                              {0, -1, k[1] == 0, CM3Cell::HasBottomWall},
                              {1, 0, k[0] == 1, CM3Cell::HasLeftWall},
                              {-1, 0, k[0] == 0, CM3Cell::HasRightWall}};
                for (const auto& s : sides) {
                    const int nc = part->column + s.dc, nr = part->row + s.dr;
                    // Each part has two sides facing out, so eight cells can touch a trunk. One
                    // with its top-left at (3, 2) is touched from (2, 2), (2, 3), (3, 1), (4, 1),
                    // (5, 2), (5, 3), (3, 4) and (4, 4); diagonal cells do not count.
                    if (!s.outside || nc < 0 || nc >= kBoardColumns || nr < 0 || nr >= kBoardRows) continue;
                    if (mask[size_t(CellIndex(nc, nr))] && !s.wall(board.GetCell(nc, nr))) touched = true;
                }
            }
            if (touched && !held) {
                CSoundSample::Play(board.Assets().Sound("trunk_activated"), 0, 1.0);
                trunk->StartReleaseTrail();
            }
        }
    if (!plainCoin && !IsAnyTrunkReleasing(board))
        for (int c = 0; c < kBoardColumns; ++c)
            for (int r = 0; r < kBoardRows; ++r) {
                CM3TrunkItem* trunk = TrunkIn(board.GetCell(c, r));
                if (!trunk || !trunk->hasContents || trunk->state != CM3TrunkItem::kWaiting) continue;
                // A needed trunk has gone once its cell holds no trunk item, so one that is still
                // dying in its cell keeps this one waiting.
                const bool needs = std::any_of(trunk->neededTrunks.begin(), trunk->neededTrunks.end(),
                                               [&](const CM3CellPos& p) { return TrunkIn(board.GetCell(p.column, p.row)); });
                if (needs) continue;
                trunk->state = CM3TrunkItem::kAwake;
                if (trunk->neededTrunks.empty()) CSoundSample::Play(board.Assets().Sound("trunk_active"), 0, 1.0);
            }
    // Waiting and awake trunks block; a releasing one does not.
    bool blocking = false;
    for (const CM3Cell* cell : board.Cells())
        if (const CM3TrunkItem* trunk = TrunkIn(cell); trunk && trunk->hasContents && trunk->state != CM3TrunkItem::kReleasing)
            blocking = true;
    board.SetTrunkBlocking(blocking);
}

std::unique_ptr<CM3Item> TakeWaitingItem(CM3Item& trunk) {
    auto* item = dynamic_cast<CM3TrunkItem*>(&trunk);
    return item ? item->TakeWaitingItem() : nullptr;
}

// Stays true until the releasing trunk item has left its cell, not just until its last content has
// landed.
bool IsAnyTrunkReleasing(const CM3& board) {
    if (!M3BoardHoldsKind(board, M3Kind_Trunk)) return false;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r)
            if (const CM3TrunkItem* trunk = TrunkIn(board.GetCell(c, r));
                trunk && trunk->hasContents && trunk->state == CM3TrunkItem::kReleasing)
                return true;
    return false;
}

}  // namespace m3_trunks
