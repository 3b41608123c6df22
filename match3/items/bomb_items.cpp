/*
 * Runs the bombs and their buttons from the press to the explosion. A press looks up the bombs of
 * its group on the board and calls GoOff on them, either at once or through a schedule that the
 * button item works off in its Update. GoOff only launches a flying spark; the damage is done by
 * ExplodeBomb, which hits a cross of cells and then runs the board's passes over the cells it
 * cleared. The group number ties all this together and also selects pictures and effects. Buttons
 * keep cell positions, not bomb pointers, between frames, because a bomb may be gone before its
 * turn.
 */
#include "match3/items/bomb_items.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/crt_random.h"
#include "framework/effects/particle_system.h"
#include "framework/effects/poly_trail_effect.h"
#include "framework/load_problems.h"
#include "framework/texture_region.h"
#include "match3/items/blocker_pass.h"
#include "match3/items/iron_box_item.h"
#include "match3/items/trunk_item.h"
#include "match3/m3.h"
#include "match3/m3_cell.h"
#include "match3/m3_records.h"
#include "services/sound_sample.h"

namespace {

constexpr int kLayerButtonTiles = 4;
constexpr int kLayerResting = 10;
constexpr int kLayerDying = 27;
constexpr int kLayerActivator = 33;
constexpr float kQuarterTurn = 1.5707964f;
// CentreOffset divides the picture's size by 2 on its own, so this value and that division have to
// change together.
constexpr double kItemScale = 0.5;
constexpr int kFirstGroup = 1, kLastGroup = 3;  // the groups a level file may give

// What a group looks like and which effects it has. Groups 1 and 2 have their own;
// every other group has the grey look, a white spark and no effects.
struct GroupLook {
    const char* bomb[2];
    // Null in this and the other effect names means the group has no such effect: FireAt answers
    // null and the helpers below skip it.
    const char* bombParticles;
    const char* flight;
    uint32_t ribbon;
    const char* button;
    const char* buttonIdle[2];
    const char* buttonPressed[2];
    const char* activator;
    // A printf format whose number M3Pieces fills in, counting from 1. Null means the bomb leaves
    // no shards.
    const char* pieces;  // the shards of an exploded bomb
};

const GroupLook kOtherGroup = {{"graph\\m3\\BombGrey.png", "graph\\m3\\BombGrey.png"},
                               nullptr,
                               "particles\\bomb1-flight.psi",
                               0xFFFFFF,
                               "graph\\m3\\BombButtonGrey.png",
                               {nullptr, nullptr},
                               {nullptr, nullptr},
                               nullptr,
                               nullptr};
// LookOf indexes this table with group - 1, so the orange look of group 1 has to stay first.
const GroupLook kGroupLooks[2] = {
    {{"graph\\m3\\Bomb1-1.png", "graph\\m3\\Bomb1-2.png"},
     "particles\\bomb1.psi",
     "particles\\bomb1-flight.psi",
     0xFFE341,
     "graph\\m3\\BombButton1.png",
     {"particles\\button1-1.psi", "particles\\button1-2.psi"},
     {"particles\\button1-clear-1.psi", "particles\\button1-clear-2.psi"},
     "particles\\activator_red.psi",
     "graph\\m3\\item_eff\\OrangeBomb%d.png"},
    {{"graph\\m3\\Bomb2-1.png", "graph\\m3\\Bomb2-2.png"},
     "particles\\bomb2.psi",
     "particles\\bomb2-flight.psi",
     0x00FF00,
     "graph\\m3\\BombButton2.png",
     {"particles\\button2-1.psi", "particles\\button2-2.psi"},
     {"particles\\button2-clear-1.psi", "particles\\button2-clear-2.psi"},
     "particles\\activator_blue.psi",
     "graph\\m3\\item_eff\\BlueBomb%d.png"},
};

// Takes any number: 0, 3 or a negative group falls through to the grey look, so a bad value from a
// level file never indexes the table.
const GroupLook& LookOf(int group) { return group == 1 || group == 2 ? kGroupLooks[group - 1] : kOtherGroup; }

// A description fired at the cell's centre; null for no description or no cell.
std::unique_ptr<CParticleSystem> FireAt(const CM3& board, const CM3Cell* cell, const char* description) {
    return cell && description ? board.FireAtCellCentre(*cell, description) : nullptr;
}

void Step(std::unique_ptr<CParticleSystem>& ps, double dt) {
    if (ps) ps->Update(float(dt));
}
void StopEmitting(std::unique_ptr<CParticleSystem>& ps) {
    // The system stays in place after this, so its owner goes on stepping and drawing it. The
    // destructors use Stop(true) instead.
    if (ps) ps->Stop(false);
}
void Draw(const std::unique_ptr<CParticleSystem>& ps, double alpha) {
    if (ps) ps->Render(alpha);
}

// The offset that centres a picture drawn at half size on its cell.
void CentreOffset(const CM3& board, const CTextureRegion* picture, double* ox, double* oy) {
    // Callers subtract the offset from the cell's corner. A picture less than two cells wide gives
    // a negative one, which moves it inwards: 80 wide on a cell 50 wide gives (40 - 50) / 2 = -5.
    double w = 0, h = 0;
    if (picture) picture->GetSize(&w, &h);
    *ox = (w / 2 - board.CellWidth()) / 2;
    *oy = (h / 2 - board.CellHeight()) / 2;
}

bool AnyBombOfGroup(const CM3& board, int group) {
    // Only bombs still standing in a cell count. One that Destroy has moved to the dying list is
    // no longer found, even while it is fading.
    for (const CM3Cell* cell : board.Cells())
        if (const CM3BombBombButtonItem* bomb = m3_bombs::BombIn(cell); bomb && bomb->group == group) return true;
    return false;
}

CM3BombButtonItem* ButtonIn(const CM3Cell* cell) {
    return CM3Cell::GetItemKind(cell) == M3Kind_BombButton ? static_cast<CM3BombButtonItem*>(cell->item.get()) : nullptr;
}

// Reports a group value the level file cannot mean.
void CheckGroup(const CM3Cell& cell, const char* attribute, int group) {
    if (group >= kFirstGroup && group <= kLastGroup) return;
    ReportLoadProblem(kBadLevelCaption, "Cell " + std::to_string(cell.column) + " of Line " + std::to_string(cell.row) +
                                            ": " + attribute + "=" + std::to_string(group) +
                                            " is not a bomb group (1 to 3)");
}

// The cross of five a bomb blasts: the cell and its existing neighbours, each cut off
// by a wall between it and the cell or by a box shielded on the side facing it.
std::vector<CM3Cell*> BlastCross(const CM3& board, int column, int row) {
    std::vector<CM3Cell*> out;
    CM3Cell* centre = board.GetCell(column, row);
    if (!centre) return out;
    CM3Cell* left = board.GetCell(column - 1, row);
    // The wall between two cells is asked as the right wall of the left one or the bottom wall of
    // the upper one. That is why the left and upper neighbours are asked for their own wall, while
    // for the lower and right ones the centre is asked.
    if (left && !CM3Cell::HasRightWall(left) && !CM3Cell::HasBoxLevel1(left)) out.push_back(left);
    CM3Cell* up = board.GetCell(column, row - 1);
    if (up && !CM3Cell::HasBottomWall(up) && !CM3Cell::HasBoxLevel4(up)) out.push_back(up);
    out.push_back(centre);
    CM3Cell* down = board.GetCell(column, row + 1);
    if (down && !CM3Cell::HasBottomWall(centre) && !CM3Cell::HasBoxLevel2(down)) out.push_back(down);
    CM3Cell* right = board.GetCell(column + 1, row);
    if (right && !CM3Cell::HasRightWall(centre) && !CM3Cell::HasBoxLevel3(right)) out.push_back(right);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- the bomb

CM3BombBombButtonItem::CM3BombBombButtonItem(CM3& board, int bombGroup)
    : CM3Item(board, M3Kind_BombBombButton), group(bombGroup) {
    // A draw of 2 turns the picture by about 3.14 radians, half a turn. Without an engine the bomb
    // stays unturned.
    angle = (g_engine ? g_engine->Random_Int(0, 3) : 0) * double(kQuarterTurn);
}

CM3BombBombButtonItem::~CM3BombBombButtonItem() {
    if (particles) particles->Stop(true);
}

void CM3BombBombButtonItem::ParseOrder(std::string text) {
    const size_t u = text.find("U=");
    if (u == std::string::npos) return;
    const char* start = text.c_str() + u + 2;
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    // A long can be wider than an int, so a huge order is held at the int limits instead of
    // wrapping round to a wrong place in the sequence.
    order = int(std::clamp<long>(value, INT_MIN, INT_MAX));
    // The search goes on from where the number ended. In "U=2 T=0.5" strtol stops before the
    // blank, strstr finds "T=" after it and strtod reads 0.5.
    const char* t = std::strstr(end, "T=");
    if (!t) return;
    // A negative delay is kept but acts as none, because StepSchedule waits only while the delay
    // is above 0.
    delay = std::strtod(t + 2, nullptr);
    // A delay that is no number, or endless, would hold the group's later bombs.
    if (!std::isfinite(delay)) delay = 0.0;
}

// Bombs of equal order compare as equal, so their sequence comes from the shuffle in Press. A bomb
// without an order has kUnordered and sorts behind every smaller number.
bool CompareBombOrder(const CM3BombBombButtonItem* a, const CM3BombBombButtonItem* b) { return a->order < b->order; }

void CM3BombBombButtonItem::Update(double dt) {
    // Fixed in its cell, it runs the base update only while it appears (a trunk's).
    if (appearing || sparkle || countdown > 0.0) CM3Item::Update(dt);
    if (onDyingList) {
        // At 2 per second a full fade of 1.0 takes half a second; deathFinished is then set.
        fade -= 2 * dt;
        if (fade <= 0) {
            deathFinished = true;
            fade = 0;
        }
    }
    fadeIn.Step(dt);
    // The effect is started here and not in the constructor, since it needs the cell the bomb is
    // placed in later. A group without an effect gets null and comes through this branch again
    // each frame; a dying bomb starts none.
    if (!particles && !onDyingList) {
        particles = FireAt(Board(), Board().GetCell(column, row), LookOf(group).bombParticles);
    } else {
        Step(particles, dt);
    }
    const int flashBefore = flashState;
    // One flash runs through states 1, 2, 3 and back to 0. With a wait of 0.4 it pauses 0.4
    // seconds, rises from 0 to 1 in half a second and falls back to 0 in one second.
    switch (flashState) {
        case 0: flashTime = 0; break;
        case 1:
            flashTime -= dt;
            if (flashTime <= 0) {
                flashTime = 0;
                flashState = 2;
            }
            break;
        case 2:
            flashTime += 2 * dt;
            if (flashTime >= 1.0) {
                flashState = 3;
                flashTime = 1.0;
            }
            break;
        default:
            flashTime -= dt;
            if (flashTime <= 0) {
                flashState = 0;
                flashTime = 0;
            }
            break;
    }
    // In state 1 flashTime holds the seconds left to wait, not a brightness, so it must not reach
    // flash. The state from before the step is tested, which also skips the frame that ends the
    // wait.
    if (flashBefore != 1) flash = flashTime;
}

void CM3BombBombButtonItem::Render(int layer) {
    if (layer != kLayerResting && layer != kLayerDying) return;
    const CM3& board = Board();
    const double a = fadeIn.Alpha(board);
    const CM3Cell* cell = board.GetCell(column, row);
    const GroupLook& look = LookOf(group);
    // The cell's number picks one of the two pictures by its parity: 4 takes the first, 7 the
    // second. With no cell the first is used.
    const CTextureRegion* picture = board.Assets().Picture(look.bomb[(cell ? cell->random : 0) % 2]);
    double ox = 0, oy = 0;
    CentreOffset(board, picture, &ox, &oy);
    // The shadow is placed with the offset of the bomb's picture, 5 further right and down, and is
    // not turned with it. A shadow picture of another size would sit off centre.
    if (const CTextureRegion* shadow = board.Assets().Picture("graph\\m3\\BombShadow.png"))
        shadow->Render(x - ox + 5, y - oy + 5, fade * a, kItemScale, 0, false);
    if (picture) {
        picture->Render(x - ox, y - oy, fade * a, kItemScale, angle, false);
        // The picture is drawn a second time over itself while its group flashes, at up to half
        // strength. Each bomb uses its own flash value, so the bombs need not pulse in step.
        if (group == board.BombFlash().flashingGroup)
            picture->Render(x - ox, y - oy, flash * a * 0.5 * fade, kItemScale, angle, true);
    }
    Draw(particles, fade * a);
}

void CM3BombBombButtonItem::Destroy(std::unique_ptr<CM3Item> self) {
    StopEmitting(particles);
    // Eight pieces in steps of 16 form a 3 by 3 grid without its centre (16, 16). Their order has
    // to follow the numbers in the picture names: piece 3 belongs at (32, 0), piece 4 at (0, 16).
    if (const char* pieces = LookOf(group).pieces)
        Board().StartShards(x, y, M3Pieces(Board().Assets(), pieces,
                                           {{0, 0}, {16, 0}, {32, 0}, {0, 16}, {32, 16}, {0, 32}, {16, 32}, {32, 32}}));
    // This comes last because it gives the bomb away; the shards above still need its position and
    // group.
    QueueOnDyingList(std::move(self));
}

void CM3BombBombButtonItem::GoOff(int sourceColumn, int sourceRow, bool first) {
    if (sparkSent || dying || onDyingList) return;
    if (sourceColumn == column && sourceRow == row) return;
    CM3& board = Board();
    // Any flight to this cell other than a tile's holds the spark back. sparkSent stays false in
    // that case, so StepSchedule tries the bomb again in a later frame.
    for (const auto& flight : board.Effects().flyingObjects)
        if (flight->targetColumn == column && flight->targetRow == row && flight->type != CM3FlyingObject::kTileFlight)
            return;
    sparkSent = true;
    CSoundSample::Play(board.Assets().Sound("button_bomb_start"), 0, first ? 1.0 : 0.5);
    auto flight = std::make_unique<CM3FlyingObject>();
    // The group travels inside the type: a spark for a bomb of group 2 has the type kBombSpark +
    // 2.
    flight->type = CM3FlyingObject::kBombSpark + group;
    flight->targetColumn = column;
    flight->targetRow = row;
    flight->trail = std::make_unique<CPSPolyTrailEffectU>();
    const GroupLook& look = LookOf(group);
    // Without the particle description the trail still flies to the bomb, only without a head.
    if (const CParticleSystemInfo* info = board.Assets().Particles(look.flight)) {
        flight->trail->head = std::make_unique<CParticleSystem>();
        flight->trail->head->Init(info);
    }
    double sx = 0, sy = 0, tx = 0, ty = 0;
    board.CellToScreen(sourceColumn, sourceRow, &sx, &sy);
    board.CellToScreen(column, row, &tx, &ty);
    const int hw = board.CellWidth() / 2, hh = board.CellHeight() / 2;
    // Half a cell is added at both ends so that the ribbon runs from cell centre to cell centre.
    flight->trail->Start(sx + hw, sy + hh, tx + hw, ty + hh, look.ribbon);
    board.AddFlyingObject(std::move(flight));
}

// ---------------------------------------------------------------- the button item

CM3BombButtonItem::CM3BombButtonItem(CM3& board) : CM3Item(board, M3Kind_BombButton) {}

CM3BombButtonItem::~CM3BombButtonItem() {
    // The list holds addresses because a unique_ptr cannot be copied into an initializer list.
    for (auto* ps : {&idle[0], &idle[1], &pressedEffects[0], &pressedEffects[1], &activator})
        if (*ps) (*ps)->Stop(true);
}

// The effects are fired at the button's cell, so PlaceIn has to come before this call, as in
// MakeBombButtonItem.
void CM3BombButtonItem::SetGroup(int buttonGroup) {
    group = buttonGroup;
    const CM3Cell* cell = Board().GetCell(column, row);
    const GroupLook& look = LookOf(group);
    activator = FireAt(Board(), cell, look.activator);
    idle[0] = FireAt(Board(), cell, look.buttonIdle[0]);
    idle[1] = FireAt(Board(), cell, look.buttonIdle[1]);
}

void CM3BombButtonItem::Press() {
    CM3& board = Board();
    pressed = true;
    fade = 1.0;
    StopEmitting(idle[0]);
    StopEmitting(idle[1]);
    const CM3Cell* cell = board.GetCell(column, row);
    const GroupLook& look = LookOf(group);
    // Pressed effects that exist are kept, so a second press in the same pass does not restart
    // them.
    for (int i = 0; i < 2; ++i)
        if (!pressedEffects[size_t(i)]) pressedEffects[size_t(i)] = FireAt(board, cell, look.buttonPressed[i]);
    StopEmitting(activator);
    std::vector<CM3BombBombButtonItem*> bombs;
    bool ordered = false;
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c)
            if (CM3BombBombButtonItem* bomb = m3_bombs::BombIn(board.GetCell(c, r)); bomb && bomb->group == group) {
                bombs.push_back(bomb);
                ordered = ordered || bomb->order != CM3BombBombButtonItem::kUnordered;
            }
    // Shuffles the bombs, so that those sharing an order do not go off in board order each time.
    // For four bombs i runs 4, 3, 2, swapping the last open place with one at or before it.
    for (size_t i = bombs.size(); i > 1; --i) std::swap(bombs[i - 1], bombs[size_t(CrtRand()) % i]);
    std::sort(bombs.begin(), bombs.end(), CompareBombOrder);
    // A single bomb with an order puts the whole group on the schedule, and those without one
    // normally come last. Otherwise every spark leaves now.
    if (!ordered) {
        for (CM3BombBombButtonItem* bomb : bombs) bomb->GoOff(column, row, true);
        return;
    }
    // A repeated press builds the list afresh from the bombs still standing; those whose spark is
    // already on its way are skipped in StepSchedule.
    schedule.clear();
    for (const CM3BombBombButtonItem* bomb : bombs) schedule.push_back({bomb->column, bomb->row});
}

void CM3BombButtonItem::StepSchedule(double dt) {
    CM3& board = Board();
    for (size_t i = 0; i < schedule.size(); ++i) {
        CM3BombBombButtonItem* bomb = m3_bombs::BombIn(board.GetCell(schedule[i].column, schedule[i].row));
        // The entry is finished: its bomb has gone, by this spark or another cause, or its spark
        // is flying.
        if (!bomb || bomb->sparkSent) continue;
        int sourceColumn = column, sourceRow = row;
        if (i > 0) {
            sourceColumn = schedule[i - 1].column;
            sourceRow = schedule[i - 1].row;
            const CM3Cell* previous = board.GetCell(sourceColumn, sourceRow);
            // Holds this bomb while the one before it still stands in its cell. A pressed
            // cell-level button under that earlier bomb lifts the wait.
            if (m3_bombs::BombIn(previous) && !previous->bombButtonEffectFlag) continue;
        }
        // The first bomb counts its delay from the press, later ones from when their predecessor
        // has gone. The spark leaves the frame after the delay runs out: 0.5 at steps of 0.25
        // counts down in two frames and fires in the third.
        if (bomb->delay > 0) {
            bomb->delay -= dt;
            continue;
        }
        m3_iron_boxes::ArmMovingObjects(board);
        // Only the first scheduled spark of this button sounds at full volume. A later bomb's
        // spark starts from its predecessor's cell, so the sparks run as a chain.
        bomb->GoOff(sourceColumn, sourceRow, !firstFlightDone);
        firstFlightDone = true;
    }
}

void CM3BombButtonItem::Update(double dt) {
    if (appearing || sparkle || countdown > 0.0) CM3Item::Update(dt);
    StepSchedule(dt);
    if (onDyingList) {
        fade -= 2 * dt;
        if (fade <= 0) {
            deathFinished = true;
            fade = 0;
        }
    }
    fadeIn.Step(dt);
    // The button goes even if it was never pressed, once its group's last bomb has left the board.
    // It stays while a trunk is releasing, as bombs can also appear from a trunk.
    if (!dying && !onDyingList && !AnyBombOfGroup(Board(), group) && !m3_trunks::IsAnyTrunkReleasing(Board()))
        dying = true;
    for (auto* ps : {&idle[0], &idle[1], &pressedEffects[0], &pressedEffects[1], &activator}) Step(*ps, dt);
    clock += dt;
}

void CM3BombButtonItem::Render(int layer) {
    const CM3& board = Board();
    const double a = fadeIn.Alpha(board);
    if (layer == kLayerButtonTiles) {
        const CTextureRegion* tile = board.Assets().Picture("graph\\m3\\bomb_button_tile.png");
        if (!tile) return;
        // The strength swings between 0.1 and 0.7, about once every 1.6 seconds, and is scaled by
        // the fade-in.
        const double pulse = (std::sin(4 * clock) * 0.3 + 0.4) * a;
        const CM3Cell* cell = board.GetCell(column, row);
        const struct {
            int dc, dr;
            bool wall;
        } sides[] = {{-1, 0, CM3Cell::HasLeftWall(cell)},
                     {0, -1, CM3Cell::HasTopWall(cell)},
                     {1, 0, CM3Cell::HasRightWall(cell)},
                     {0, 1, CM3Cell::HasBottomWall(cell)}};
        for (const auto& side : sides) {
            const CM3Cell* next = board.GetCell(column + side.dc, row + side.dr);
            // Lights up the neighbours where a match could press the button: inside the board,
            // with no wall between and holding a free standard item.
            if (!next || side.wall || !board.IsFreeStandardItem(next->item.get())) continue;
            tile->Render(next->x, next->y, pulse, 1.0, 0, true);
        }
        return;
    }
    if (layer == kLayerActivator) {
        Draw(activator, a);
        return;
    }
    if (layer != kLayerResting && layer != kLayerDying) return;
    const CTextureRegion* picture = board.Assets().Picture(LookOf(group).button);
    if (picture) {
        double ox = 0, oy = 0;
        CentreOffset(board, picture, &ox, &oy);
        picture->Render(x - ox, y - oy, a * fade, kItemScale, 0, false);
        // Unlike the bombs, buttons flash with the board's shared value, so all buttons of the
        // group pulse together.
        if (group == board.BombFlash().flashingGroup)
            picture->Render(x - ox, y - oy, board.BombFlash().output * a * 0.3 * fade, kItemScale, 0, true);
    }
    Draw(idle[0], a);
    Draw(idle[1], a);
    // Drawn at full strength, without the fade-in or the fade, so a press shows clearly even while
    // the button itself is disappearing.
    Draw(pressedEffects[0], 1.0);
    Draw(pressedEffects[1], 1.0);
}

void CM3BombButtonItem::Destroy(std::unique_ptr<CM3Item> self) {
    // The pressed effects are left out here, so they can play on while the button fades on the
    // dying list.
    StopEmitting(idle[0]);
    StopEmitting(idle[1]);
    StopEmitting(activator);
    QueueOnDyingList(std::move(self));
}

// ---------------------------------------------------------------- the family

namespace m3_bombs {

CM3BombBombButtonItem* BombIn(const CM3Cell* cell) {
    // The kind has to be tested before the cast, as a cell's item is known only by its base class.
    return CM3Cell::GetItemKind(cell) == M3Kind_BombBombButton ? static_cast<CM3BombBombButtonItem*>(cell->item.get())
                                                                : nullptr;
}

std::unique_ptr<CM3Item> MakeBombBombButton(CM3& board, CM3Cell& cell) {
    CheckGroup(cell, "BombBombButton", cell.desc.BombBombButton);
    auto bomb = std::make_unique<CM3BombBombButtonItem>(board, cell.desc.BombBombButton);
    bomb->PlaceIn(cell);
    bomb->ParseOrder(cell.desc.Uorder);
    return bomb;
}

std::unique_ptr<CM3Item> MakeBombButtonItem(CM3& board, CM3Cell& cell) {
    CheckGroup(cell, "BombButtonItem", cell.desc.BombButtonItem);
    auto button = std::make_unique<CM3BombButtonItem>(board);
    button->PlaceIn(cell);
    button->SetGroup(cell.desc.BombButtonItem);
    return button;
}

void MakeCellBombButton(CM3& board, CM3Cell& cell) {
    CheckGroup(cell, "BombButton", cell.desc.BombButton);
    cell.bombButton = true;
    cell.bombButtonGroup = cell.desc.BombButton;
    // Slot 2 holds the activator. Slots 0 and 1 belong to the pair of effects that PressBombButton
    // fires.
    cell.bombButtonEffects[2] = FireAt(board, &cell, LookOf(cell.bombButtonGroup).activator);
}

void PressBombButtonsNextToMatch(CM3& board, const CM3MatchMask& mask, bool) {
    if (!M3BoardMayHoldKind(board, M3Kind_BombButton)) return;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            CM3Cell* cell = board.GetCell(c, r);
            CM3BombButtonItem* button = ButtonIn(cell);
            if (!button || cell->cover || cell->iced || cell->creature.Present() || cell->blocked) continue;
            const struct {
                int dc, dr;
                bool wall;
            } sides[] = {{0, 1, CM3Cell::HasBottomWall(cell)},
                         {0, -1, CM3Cell::HasTopWall(cell)},
                         {1, 0, CM3Cell::HasRightWall(cell)},
                         {-1, 0, CM3Cell::HasLeftWall(cell)}};
            for (const auto& side : sides) {
                const int nc = c + side.dc, nr = r + side.dr;
                // Tested before the mask is read, because the mask has entries only for cells of
                // the board.
                if (nc < 0 || nc >= kBoardColumns || nr < 0 || nr >= kBoardRows) continue;
                if (!mask[size_t(CellIndex(nc, nr))] || button->dying || side.wall) continue;
                const int kind = CM3Cell::GetItemKind(board.GetCell(nc, nr));
                // A match pass may mark cells holding these items too, but such a neighbour does
                // not count as a match beside the button.
                if (kind == M3Kind_Stone || kind == M3Kind_Coin || kind == M3Kind_Box || kind == M3Kind_Leaf) continue;
                // There is no break, so two marked neighbours press twice. No bomb gets two sparks
                // from that, since GoOff returns once sparkSent is set.
                button->Press();
            }
        }
}

void PressBombButton(CM3Cell& cell) {
    if (!cell.bombButton) return;
    CM3& board = cell.Board();
    const int group = cell.bombButtonGroup;
    if (group == 3) {
        cell.bombButtonEffectFlag = true;
        cell.bombButtonTimer = 1.0;
        board.Assets().Play("button_bomb_frozen");
        // The cross is taken straight from the board, so walls and boxes do not stop the freezing
        // as they stop a blast. Cells already iced or holding a bomb are left as they are.
        for (CM3Cell* target : {board.GetCell(cell.column, cell.row), board.GetCell(cell.column - 1, cell.row),
                                board.GetCell(cell.column + 1, cell.row), board.GetCell(cell.column, cell.row - 1),
                                board.GetCell(cell.column, cell.row + 1)}) {
            if (!target || target->iced || BombIn(target)) continue;
            target->iceParticles.reset();
            target->frozen = true;
            target->freezeClock = 1.0;
        }
        // Leaves before the search below, so a group 3 press sets off no bombs.
        return;
    }
    const GroupLook& look = LookOf(group);
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c) {
            CM3Cell* other = board.GetCell(c, r);
            if (!other) continue;
            // The flag keeps a button that is already pressed from starting its effects again.
            if (other->bombButton && other->bombButtonGroup == group && !other->bombButtonEffectFlag) {
                other->bombButtonEffectFlag = true;
                other->bombButtonTimer = 1.0;
                for (int i = 0; i < 2; ++i) {
                    StopEmitting(other->bombButtonEffects[size_t(i)]);
                    other->bombButtonEffects[size_t(i)] = FireAt(board, other, look.buttonPressed[i]);
                }
                StopEmitting(other->bombButtonEffects[2]);
            }
            // These bombs go at once, whatever their order or delay. One standing on the pressed
            // cell gets no spark, as GoOff refuses its own cell as the source.
            if (CM3BombBombButtonItem* bomb = BombIn(other); bomb && bomb->group == group)
                bomb->GoOff(cell.column, cell.row, true);
        }
}

void ExplodeBomb(CM3& board, int column, int row, int) {
    CM3Cell* own = board.GetCell(column, row);
    if (!own) return;
    PressBombButton(*own);
    board.Assets().Play("button_bomb_explode");
    // The cross is fixed before the first hit, so a box shield or wall broken by these hits cannot
    // widen this blast.
    const std::vector<CM3Cell*> blast = BlastCross(board, column, row);
    for (CM3Cell* cell : blast) CM3Cell::Hit(cell, column, row, false);
    CM3MatchMask mask{};
    // Built after the hits to show what they cleared: the bomb's own cell, empty cells and those
    // with a dying item. A neighbour whose item survived its hit stays out, so the passes do not
    // treat it as cleared.
    for (const CM3Cell* cell : blast)
        if (!cell->item || cell == own || cell->item->dying) mask[size_t(CellIndex(cell->column, cell->row))] = 1;
    // Every pass gets this one mask. It is not rebuilt in between, so cells that an earlier pass
    // empties are not added for the later ones.
    board.RunPass(EM3Pass::Coins, mask, true);
    board.RunPass(EM3Pass::Keys, mask, true);
    board.RunPass(EM3Pass::Bonuses, mask, true);
    board.RunPass(EM3Pass::Fire, mask, false);
    board.RunPass(EM3Pass::Creatures, mask);
    board.RunPass(EM3Pass::Cannons, mask);
    board.RunPass(EM3Pass::Trunks, mask);
    board.RunPass(EM3Pass::BombButtons, mask);
    board.RunPass(EM3Pass::MovingObjects, mask, false);
    board.RunPass(EM3Pass::ToggleButtons, mask, false);
    board.RunPass(EM3Pass::Walls, mask);
}

void FlashGroup(CM3& board, int group) {
    for (const CM3Cell* cell : board.Cells())
        if (CM3BombBombButtonItem* bomb = BombIn(cell); bomb && bomb->group == group) {
            bomb->flashState = 1;
            // Each bomb draws its own wait, which spreads the flashes of a group; without an
            // engine all wait 0.2 seconds. State and time are set together because Update zeroes
            // the time of an idle bomb.
            bomb->flashTime = g_engine ? g_engine->Random_Float(0.2f, 0.7f) : 0.2;
        }
}

}  // namespace m3_bombs
