// Level start of the board: the board definition, the level files, the items of the
// level start, the initial analysis, the goals and the HUD.
#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/poly_trail_effect.h"
#include "framework/load_problems.h"
#include "framework/pictures/pictures_links.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "game/profile_manager.h"
#include "match3/items/m3_item.h"
#include "match3/items/standart_item.h"
#include "match3/m3.h"
#include "match3/m3_creatures.h"
#include "match3/m3_shard_effect.h"
#include "platform/system.h"

namespace {

constexpr const char* kBoardDefFile = "graph\\m3\\border\\board_def.xml";
constexpr const char* kHudFile = "dialogs\\m3_game.xml";
constexpr const char* kHudLimitsFile = "dialogs\\m3_game_limits.xml";
constexpr const char* kHudNoGoalsFile = "dialogs\\m3_game_nolim_nocolor.xml";
constexpr const char* kGoalFont = "FONT_match3";
// Tile numbers of the level files; 0 stands for a cell without a tile.
constexpr int kMinTile = 1, kMaxTile = 4;
// The board definition's cell size and origin are held within these (ours: 64 and 0).
constexpr int kMaxCellSize = 512;
constexpr double kMaxCellOrigin = 10000;
constexpr double kIgnoreAnalysisFallPause = 0.4;

// Gives null without a resource manager, so whoever uses a stored picture has to allow for none.
CTextureRegion* Texture(const std::string& name) {
    return g_resourceManager ? g_resourceManager->GetTexture(name.c_str()) : nullptr;
}

// May be null. Both mode questions then answer no, and the level runs without limits.
const CProfile* ActiveProfile() { return g_profileManager ? g_profileManager->Active() : nullptr; }
bool ProfileTimed() { return ActiveProfile() && ActiveProfile()->TimedMode != 0; }
bool ProfileMoves() { return ActiveProfile() && ActiveProfile()->MovesLimitMode != 0; }

// A missing or unreadable attribute leaves the value as it was, so what the caller put there
// beforehand is the default.
void ReadInt(const TiXmlElement* e, const char* name, int* value) { e->QueryIntAttribute(name, value); }

// Reads the Cell attributes in their file order (FireSource is read twice).
void ReadCellDesc(const TiXmlElement* e, CM3CellDesc* d) {
    const std::pair<const char*, int*> ints[] = {
        {"AnyItem", &d->AnyItem}, {"Bonus", &d->Bonus}, {"Box", &d->Box}, {"Bricks", &d->Bricks},
        {"Fog", &d->Fog}, {"BlackFog", &d->BlackFog}, {"HiddenCannonTarget", &d->HiddenCannonTarget},
        {"Frozen", &d->Frozen}, {"Item", &d->Item}, {"Stone", &d->Stone}, {"Tiles", &d->Tiles}, {"Key", &d->Key},
        {"Snow", &d->Snow}, {"Lock", &d->Lock}, {"MovingObject", &d->MovingObject},
        {"BottomWall", &d->BottomWall}, {"BottomStones", &d->BottomStones}, {"BottomBoards", &d->BottomBoards},
        {"RightWall", &d->RightWall}, {"RightStones", &d->RightStones}, {"RightBoards", &d->RightBoards},
        {"FireSource", &d->FireSource}, {"Zhuk", &d->Zhuk}, {"DisableBonus", &d->DisableBonus},
        {"Moving", &d->Moving}, {"Coin", &d->Coin}, {"ToggleButton", &d->ToggleButton}, {"Kaplja", &d->Kaplja},
        {"FireSource", &d->FireSource}, {"BombButton", &d->BombButton}, {"BombBombButton", &d->BombBombButton},
        {"Chain", &d->Chain}, {"IsEmpty", &d->IsEmpty}, {"DisableFire", &d->DisableFire}, {"Cannon", &d->Cannon},
        {"Trunk", &d->Trunk}, {"Bottle", &d->Bottle}, {"BombButtonItem", &d->BombButtonItem},
        {"ForceTileGeneration", &d->ForceTileGeneration}, {"DisableItemGeneration", &d->DisableItemGeneration},
        {"IgnoreInitialAnalysis", &d->IgnoreInitialAnalysis}, {"Kolba", &d->Kolba}, {"Stump", &d->Stump},
        {"NeededItem", &d->NeededItem}, {"Count", &d->Count}, {"DeleteCell", &d->DeleteCell},
        {"NeededCompleteStumpX", &d->NeededCompleteStumpX}, {"NeededCompleteStumpY", &d->NeededCompleteStumpY},
    };
    // This has to come before the texts below, each of which is read only if its number has turned
    // out not to be zero.
    for (const auto& [name, value] : ints) ReadInt(e, name, value);
    auto text = [e](const char* name, std::string* out) {
        if (const char* s = e->Attribute(name)) *out = s;
    };
    if (d->Trunk) text("Param", &d->Param);
    if (d->ToggleButton) text("ToggleParam", &d->ToggleParam);
    if (d->Kolba) text("KolbaParams", &d->KolbaParams);
    if (d->BombBombButton) text("Uorder", &d->Uorder);
}

// Reads one part of a number pair: at most 19 characters, clamped to int.
int ReadPart(const char* begin, size_t length) {
    char part[20];
    length = std::min(length, sizeof part - 1);
    // The part is copied because the first number of a pair ends at a dash, not at a NUL.
    std::memcpy(part, begin, length);
    part[length] = '\0';
    errno = 0;
    const long long v = std::strtoll(part, nullptr, 10);
    // Nineteen digits can exceed even a long long; strtoll then stops at its limit and the clamp
    // brings it down to int. "5000000000" becomes 2147483647, and a text without digits gives 0.
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// The value of an item attribute of a cell's description.
int ItemAttributeValue(const CM3CellDesc& d, EM3ItemAttribute attribute) {
    // Zero means the attribute is absent. Item and AnyItem share one entry and give just 0 or 1,
    // while the others give the number from the file. The switch has no default, so a compiler can
    // warn when a new attribute is not handled.
    switch (attribute) {
        case EM3ItemAttribute::Item: return d.Item || d.AnyItem;
        case EM3ItemAttribute::Coin: return d.Coin;
        case EM3ItemAttribute::Box: return d.Box;
        case EM3ItemAttribute::MovingObject: return d.MovingObject;
        case EM3ItemAttribute::ToggleButton: return d.ToggleButton;
        case EM3ItemAttribute::Cannon: return d.Cannon;
        case EM3ItemAttribute::Key: return d.Key;
        case EM3ItemAttribute::Stone: return d.Stone;
        case EM3ItemAttribute::BombButtonItem: return d.BombButtonItem;
        case EM3ItemAttribute::Bonus: return d.Bonus;
        case EM3ItemAttribute::Bricks: return d.Bricks;
        case EM3ItemAttribute::Stump: return d.Stump;
        case EM3ItemAttribute::Snow: return d.Snow;
        case EM3ItemAttribute::Kaplja: return d.Kaplja;
        case EM3ItemAttribute::BombBombButton: return d.BombBombButton;
        case EM3ItemAttribute::FireSource: return d.FireSource;
        case EM3ItemAttribute::Trunk: return d.Trunk;
        case EM3ItemAttribute::Kolba: return d.Kolba;
        case EM3ItemAttribute::Bottle: return d.Bottle;
        case EM3ItemAttribute::Count: break;
    }
    return 0;
}

// The counterpart of ItemAttributeValue for what lies on a cell beside its item: zero means there
// is none, and CreateItems then skips the set-up.
int CellExtraValue(const CM3CellDesc& d, EM3CellExtra extra) {
    switch (extra) {
        case EM3CellExtra::Frozen: return d.Frozen;
        case EM3CellExtra::Fog: return d.Fog;
        case EM3CellExtra::BlackFog: return d.BlackFog;
        case EM3CellExtra::Zhuk: return d.Zhuk;
        case EM3CellExtra::BombButton: return d.BombButton;
        case EM3CellExtra::ForceTileGeneration: return d.ForceTileGeneration;
        case EM3CellExtra::Count: break;
    }
    return 0;
}

// "level\NNN.xml" of a file number.
std::string LevelFileName(int fileNumber) {
    // Numbers are padded to three digits: file 7 is "level\007.xml". Longer numbers are written
    // whole and still fit the buffer.
    char name[32];
    std::snprintf(name, sizeof name, "level\\%03d.xml", fileNumber);
    return name;
}

}  // namespace

// Returns true only if the text holds a dash. "3-7" gives 3 and 7 with true, "5" gives 5 twice
// with false, and a null text gives zeros with false. The first dash splits, so "-3" reads as 0
// and 3.
bool ParseNumberPair(int* a, int* b, const char* text) {
    *a = *b = 0;
    if (!text) return false;
    const char* dash = std::strchr(text, '-');
    if (!dash) {
        *a = *b = ReadPart(text, std::strlen(text));
        return false;
    }
    *a = ReadPart(text, size_t(dash - text));
    *b = ReadPart(dash + 1, std::strlen(dash + 1));
    return true;
}

void CM3::ShowLevelError(const std::string& text) const { ReportLoadProblem(kBadLevelCaption, text); }

void CM3::ReportCellFault(const CM3Cell& cell, const std::string& what) const {
    ShowLevelError(LevelFileName(level_.file.fileNumber) + ": Cell " + std::to_string(cell.column) + " of Line " +
                   std::to_string(cell.row) + " " + what);
}

// Leaves the board's cells alone, so a caller that has read part of a level clears it first. The
// refusal lasts until the next InitLevel, since ClearLevel does not reset it.
void CM3::RefuseLevel(const std::string& why) {
    ShowLevelError(why);
    level_.refused = 1;
    level_.loaded = false;
}

// The hook belongs to the picture set, so each newly made set needs it again.
void CM3::MakeHud(const char* fileName) {
    screen_.hud = std::make_unique<CPicturesSet>(this, 0);
    screen_.hud->Load(fileName);
    screen_.hud->SetPostRenderHook(CM3HudPostRenderHook);
}

// The canvas rectangle of a block of this board's cells, for the picture sets' holes
// (pictures_links::BoardCellsRect).
static bool BoardCellsRectOf(const CM3& board, int c0, int c1, int r0, int r1, int* x1, int* y1, int* x2,
                             int* y2) {
    // Only cells of the board: a range outside it or running backwards names none.
    if (c0 < 0 || r0 < 0 || c1 >= kBoardColumns || r1 >= kBoardRows || c0 > c1 || r0 > r1) return false;
    // The block runs from the corner of its first cell to the far corner of its last. With cells
    // 64 wide and column corners at 128 and 256, x1 is 129 and x2 is 256 + 64 + 1 = 321. A refused
    // range leaves the outputs untouched.
    double sx, sy;
    board.CellToScreen(c0, r0, &sx, &sy);
    *x1 = int(sx + 1);
    *y1 = int(sy + 1);
    board.CellToScreen(c1, r1, &sx, &sy);
    *x2 = int(board.CellWidth() + sx + 1);
    *y2 = int(board.CellHeight() + sy + 1);
    return true;
}

void CM3::Init(CMessage* owner) {
    g_m3 = this;
    // The hook keeps a pointer to this board, so the board has to live as long as the hook may be
    // called.
    pictures_links::SetBoardCellsRectHook([this](int c0, int c1, int r0, int r1, int* x1, int* y1, int* x2, int* y2) {
        return BoardCellsRectOf(*this, c0, c1, r0, r1, x1, y1, x2, y2);
    });
    screen_.parent = owner;
    assets_.LoadGraphics();
    assets_.LoadSounds();
    LoadBoardDef();
    // The old set is destroyed before the new one is built; by assignment alone both would exist
    // for a while.
    screen_.hud.reset();
    // No level is loaded yet, so the goals cannot play a part in the choice. ShowLevelHud chooses
    // again for a level without limits.
    MakeHud(!ProfileTimed() && !ProfileMoves() ? kHudFile : kHudLimitsFile);
}

// Reads the cell size, the tile sets and the border pictures. If the file cannot be read whole it
// returns false before anything is changed, so the grid and the pictures keep what they had.
bool CM3::LoadBoardDef() {
    TiXmlDocument doc;
    if (CResourceManager::LoadXmlFile(kBoardDefFile, &doc, TIXML_ENCODING_UNKNOWN) != XmlRead::Whole) return false;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string name = e->Value();
        if (name == "Layout") {
            ReadInt(e, "CellW", &grid_.cellWidth);
            ReadInt(e, "CellH", &grid_.cellHeight);
            e->QueryDoubleAttribute("CellOriginX", &grid_.originX);
            e->QueryDoubleAttribute("CellOriginY", &grid_.originY);
            // A damaged definition gets a board that still fits the canvas many times
            // over: a cell of two billion pixels made every flight across it a curve
            // without end.
            grid_.cellWidth = std::clamp(grid_.cellWidth, 1, kMaxCellSize);
            // The lower bound of 1 also takes care of zero and negative sizes.
            grid_.cellHeight = std::clamp(grid_.cellHeight, 1, kMaxCellSize);
            // Clamping does not remove a NaN, so a value that is not finite is replaced by 0
            // first.
            grid_.originX = std::isfinite(grid_.originX) ? std::clamp(grid_.originX, -kMaxCellOrigin, kMaxCellOrigin) : 0;
            grid_.originY = std::isfinite(grid_.originY) ? std::clamp(grid_.originY, -kMaxCellOrigin, kMaxCellOrigin) : 0;
        } else if (name == "set") {
            int n = 0;
            // Sets are numbered from 1 in the file and from 0 in the array. A missing or outlying
            // number skips the element, which keeps the index below within bounds.
            if (e->QueryIntAttribute("n", &n) != TIXML_SUCCESS || n < 1 || n > kTileSets) continue;
            const char* tile = e->Attribute("tile");
            const char* glow = e->Attribute("glow");
            const char* sel = e->Attribute("selected");
            const char* mouse = e->Attribute("mouse_highlight");
            // All four names are needed before anything is stored, so a set is never marked
            // present with only some of them given.
            if (!tile || !glow || !sel || !mouse) continue;
            const std::string dir = "graph\\m3\\border\\";
            CM3TileSet& set = boardPictures_.sets[n - 1];
            set.present = true;
            set.tile = Texture(dir + tile);
            set.glow = Texture(dir + glow);
            set.selected = Texture(dir + sel);
            set.mouseHighlight = Texture(dir + mouse);
        }
    }
    const std::string dir = "graph\\m3\\border\\";
    CM3BoardPictures& p = boardPictures_;
    // Each picture's file name, without folder and extension, beside the field that receives it. A
    // new fixed picture needs only a line here.
    const std::pair<const char*, CTextureRegion**> fixed[] = {
        {"tiles_back", &p.tilesBack}, {"straight_border", &p.straightBorder},
        {"straight_shortl", &p.straightShortL}, {"straight_shortlr", &p.straightShortLR},
        {"straight_shortr", &p.straightShortR}, {"border_corner", &p.borderCorner},
        {"board_intercell_wall", &p.wall}, {"board_intercell_wall_shadow", &p.wallShadow},
        {"board_intercell_boards", &p.boards}, {"board_intercell_boards_shadow", &p.boardsShadow},
        {"board_intercell_stones", &p.stones}, {"board_intercell_stones_shadow", &p.stonesShadow},
    };
    for (const auto& [name, slot] : fixed) *slot = Texture(dir + name + ".png");
    p.disableItemGeneration = Texture("graph\\m3\\disableItemGeneration.png");
    return true;
}

// Takes the board back to the state before a level start. LoadLevel calls it before reading, and
// again when reading fails, so that no half-read cells or palette remain. State kept per level has
// to be reset here, or it carries over into the next try.
void CM3::ClearLevel() {
    // The pictures have to be released while the palette still holds their pointers: level_.file
    // is replaced further down.
    if (g_resourceManager)
        for (CM3PaletteEntry& entry : level_.file.palette) g_resourceManager->ReleaseTexture(entry.picture);
    grid_.Clear();
    grid_.removals.clear();
    largestFireDistance_ = 0;
    effects_.dyingItems.clear();
    effects_.flyingObjects.clear();
    effects_.shards.clear();
    level_.file = CM3LevelData{};
    // Unused goals are -1 and not 0, because 0 is the number of a cell without a tile.
    level_.goalTiles = {-1, -1};
    level_.goalPaletteEntries = {-1, -1};
    level_.goalCount = 0;
    outcome_.goalRemaining = {};
    outcome_.goalFade = {};
    turn_.swapASet = turn_.swapBSet = false;
    turn_.movesMade = 0;
    outcome_.elapsedTime = 0.0;
    outcome_.goalsMet = false;
    turn_.quietTime = 0.0;
    screen_.levelStartState = 1;
    screen_.levelStartClock = 0.0;
    screen_.dimState = 0;
    screen_.dimValue = 1.0;
    screen_.firstFrameState = 0;
    turn_.fallPause = 0.0;
    turn_.initialAnalysisHold = false;
    turn_.columnColours = {};
    // The turn, the outcome and the leaving of the last try.
    turn_.bonusActivations = 0;
    turn_.matchedWindows = 0;
    outcome_.outcomeShown = outcome_.won = outcome_.ended = false;
    outcome_.timeSinceEnd = 0.0;
    turn_.lastMoveCount = 0;
    turn_.reshuffles = 0;
    turn_.reshuffleRunning = turn_.reshuffleRequested = false;
    turn_.reshuffleClock = turn_.reshuffleAngle = turn_.reshuffleSpin = 0.0;
    turn_.reshuffleGaveUp = false;
    outcome_.coinsCollected = 0;
    outcome_.boxLevel = false;
    outcome_.skipped = false;
    screen_.skipOffered = false;
    outcome_.timeWarningGiven = false;
    screen_.startSoundPlayed = false;
    screen_.leaving = screen_.restartAfterLeaving = false;
    screen_.leaveClock = 0.0;
    flash_.groupsPresent = flash_.flashingGroup = flash_.state = 0;
    flash_.value = flash_.output = 0.0;
    outcome_.coinsOrTrunksRemain = 10;
    outcome_.coinGoalFade = 0.0;
    screen_.transfer = CM3TransferState{};
    selection_.selected = selection_.dragging = selection_.armed = false;
    // No cell is under the mouse: 0 would name the first column and row.
    selection_.hoverColumn = selection_.hoverRow = -1;
    selection_.throughWallHintArmed = false;
    turn_.highlightClearTimer = 0.0;
    turn_.reshuffleGaveUp = false;
    turn_.trunkBlocking = false;
    m3_creatures::ClearCreatureFlyEffects(*this);
    hints_->Reset();
}

// A limit mode decides before the goals do: a timed level without goals still gets the HUD with
// limits. The answer depends on goalCount, so it is right only once FindGoalsAndBounds has run.
const char* CM3::HudFileForModes() const {
    if (ProfileTimed() || ProfileMoves()) return kHudLimitsFile;
    return level_.goalCount > 0 ? kHudFile : kHudNoGoalsFile;
}

// Fills level_.file and the grid from the text and returns true if at least one cell was made.
// Small faults are reported and passed over; only an unreadable text or a level without cells is
// refused, with the reason in refusal. Cells made before a failure stay, and the caller has to
// clear them.
bool CM3::ReadLevelText(std::string_view text, const std::string& fileName, std::string* refusal) {
    TiXmlDocument doc;
    // A file cut short or broken, or read only in part: nothing of it is trusted.
    switch (ParseXml(&doc, text.data(), text.size(), TIXML_ENCODING_LEGACY)) {
        case XmlRead::Whole: break;
        case XmlRead::Broken: *refusal = fileName + " cannot be read: " + doc.ErrorDesc(); return false;
        case XmlRead::Part: *refusal = fileName + " cannot be read whole: text or a NUL between its elements"; return false;
        default: *refusal = fileName + " is nested too deep or has too many attributes to be read"; return false;
    }
    int made = 0;
    // A file may hold several Level elements: their items and cells add up, while a later
    // element's attributes replace those of an earlier one.
    for (const TiXmlElement* lv = doc.FirstChildElement("Level"); lv; lv = lv->NextSiblingElement("Level")) {
        int unusedNum = 0;
        ReadInt(lv, "num", &unusedNum);
        ReadInt(lv, "OffsetX", &level_.file.offsetX);
        ReadInt(lv, "OffsetY", &level_.file.offsetY);
        ReadInt(lv, "TimeLimit", &level_.file.timeLimit);
        ReadInt(lv, "MovesLimit", &level_.file.movesLimit);
        ReadInt(lv, "Version", &level_.file.version);
        for (const TiXmlElement* e = lv->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const std::string name = e->Value();
            if (name == "Item") {
                const char* fname = e->Attribute("fname");
                // Colours are indices into the palette. An Item that is left out takes no index,
                // so those after it move up by one.
                if (!fname) {
                    ShowLevelError(fileName + ": an Item without fname is left out");
                    continue;
                }
                if (level_.file.paletteCount >= kPaletteSize) {
                    ShowLevelError(fileName + ": more than 10 Item elements; " + fname + " is left out");
                    continue;
                }
                CM3PaletteEntry& entry = level_.file.palette[level_.file.paletteCount];
                entry.arrow = CM3StandartItem::IsArrowFigureName(fname);
                entry.name = fname;
                entry.picture = Texture(std::string("graph\\m3\\") + fname + ".png");
                // A missing picture is only reported. The entry keeps its place, so the colours
                // after it keep their numbers.
                if (!entry.picture) ReportLoadProblem("Cannot find item", fname);
                e->QueryDoubleAttribute("chance", &entry.chance);
                for (int i = 0; i < kRemoveTiles; ++i) {
                    char attr[16];
                    std::snprintf(attr, sizeof attr, "remove_tile%d", i + 1);
                    int v = -1;
                    ReadInt(e, attr, &v);
                    // Missing and negative numbers become 0, which can match no goal, since a tile
                    // number of 0 never becomes one.
                    entry.removeTiles[i] = v > 0 ? v : 0;
                }
                ++level_.file.paletteCount;
            } else if (name == "Line") {
                // Row and column start at -1, so a missing num fails the range check below just
                // like a number that is too large.
                int row = -1;
                ReadInt(e, "num", &row);
                for (const TiXmlElement* ce = e->FirstChildElement("Cell"); ce; ce = ce->NextSiblingElement("Cell")) {
                    int column = -1;
                    ReadInt(ce, "num", &column);
                    if (row < 0 || row >= kBoardRows || column < 0 || column >= kBoardColumns) {
                        ShowLevelError(fileName + ": Cell " + std::to_string(column) + " of Line " +
                                       std::to_string(row) + " is outside the board");
                        continue;
                    }
                    // Checked before AddCell, so the cell already on the board and its description
                    // stay as they are.
                    if (CellExists(column, row)) {
                        ShowLevelError(fileName + ": Cell " + std::to_string(column) + " of Line " +
                                       std::to_string(row) + " is given twice; the first one counts");
                        continue;
                    }
                    CM3Cell* cell = AddCell(column, row);
                    cell->random = g_engine ? g_engine->Random_Int(0, 255) : 0;
                    ReadCellDesc(ce, &cell->desc);
                    // Only the tile is dropped; the cell stays. LayoutGoals picks the tile's
                    // picture by number minus one, so a number outside 1 to 4 has none.
                    if (cell->desc.Tiles != 0 && (cell->desc.Tiles < kMinTile || cell->desc.Tiles > kMaxTile)) {
                        ShowLevelError(fileName + ": tile number " + std::to_string(cell->desc.Tiles) +
                                       " is not 1..4; the cell has no tile");
                        cell->desc.Tiles = 0;
                    }
                    // As with the tile, the cell stays and counts as made; it merely loses its
                    // creature.
                    if (cell->desc.Zhuk != 0 && (cell->desc.Zhuk < 1 || cell->desc.Zhuk > m3_creatures::kKinds)) {
                        ShowLevelError(fileName + ": Cell " + std::to_string(column) + " of Line " +
                                       std::to_string(row) + " has Zhuk " + std::to_string(cell->desc.Zhuk) +
                                       ", which is no creature kind 1..5; the cell has no creature");
                        cell->desc.Zhuk = 0;
                    }
                    ++made;
                }
            }
        }
    }
    // An empty board would leave the bounding box in FindGoalsAndBounds without any cell to
    // measure, so it is refused here.
    if (made == 0) *refusal = fileName + " holds no cell of the board";
    return made > 0;
}

bool CM3::LoadLevel(int fileNumber) {
    ClearLevel();
    // Set after ClearLevel, which replaces level_.file and would wipe the number out; the cell
    // faults name their file by it.
    level_.file.fileNumber = fileNumber;
    const std::string name = LevelFileName(fileNumber);
    uint32_t size = 0;
    char* text = CResourceManager::LoadTextFile(name.c_str(), &size);
    if (!text) {
        RefuseLevel(name + " cannot be read");
        return false;
    }
    std::string refusal;
    // The view points into the loaded buffer, so the buffer may be freed only after the reading is
    // over. The refusal is a string of its own and outlives it.
    const bool read = ReadLevelText(std::string_view(text, size), name, &refusal);
    std::free(text);
    if (!read) {
        // Clears the cells and palette entries read before the fault, so a refused level leaves an
        // empty board.
        ClearLevel();
        RefuseLevel(refusal);
        return false;
    }
    hints_->LoadCheckpoints(fileNumber);
    return true;
}

// Starts a level by its place in the level list: finds its file, reads it, settles goals and
// bounds, centres the board, makes the items and sets up the HUD. A refused level still goes
// through the last steps and gets a HUD without goals; level_.loaded then stays false.
void CM3::InitLevel(int ordinal) {
    screen_.results = CM3Results{};
    level_.refused = 0;
    if (g_engine) g_engine->System_Log("InitLevel %d", ordinal);
    if (g_profileManager && (ProfileMoves() || ProfileTimed())) g_profileManager->WasChallengeMode(true);
    level_.ordinal = ordinal;
    level_.loaded = false;

    // A file number of 0 or less means that the level is not in the list.
    const int fileNumber = g_profileManager ? g_profileManager->FileNumberOfM3Level(ordinal) : 0;
    // Whatever the level start finds wrong, down to the items' own texts, is told in
    // one box for the file.
    CLoadProblems problems(fileNumber > 0 ? LevelFileName(fileNumber) : std::string("level\\levels.xml"));
    level_.file = CM3LevelData{};
    level_.goalCount = 0;
    outcome_.coinsOrTrunksRemain = 10;
    outcome_.coinGoalFade = 0;
    level_.goalTiles = {-1, -1};
    level_.goalPaletteEntries = {-1, -1};

    bool loaded = false;
    if (fileNumber > 0) {
        loaded = LoadLevel(fileNumber);
    } else {
        ClearLevel();
        RefuseLevel("match-3 level " + std::to_string(ordinal) + " is not in the level list");
    }
    CellBounds bounds;
    if (loaded) bounds = FindGoalsAndBounds();
    if (loaded && AnyRandomFigure() && UsableColourCount() < 2) {
        // Random figures need two usable colours, or no arrangement can be drawn.
        ClearLevel();
        RefuseLevel(LevelFileName(fileNumber) + ": fewer than two figure colours can be drawn");
        loaded = false;
    }
    if (loaded) {
        // The order matters: centring gives every cell its corner, so the item makers find the
        // cells already in place. The level counts as loaded only once its items exist.
        CentreBoard(bounds);
        CreateItems();
        level_.loaded = true;
    }
    selection_.selected = false;
    effects_.dyingItems.clear();
    screen_.levelStartClock = 0;
    turn_.reshuffleClock = 0;
    // ShowLevelHud may replace the HUD and takes over the profile's modes; LayoutGoals adds its
    // elements to that HUD and reads those modes, so it has to come second.
    ShowLevelHud();
    LayoutGoals();
    turn_.highlightClearTimer = 0;
}

// The first two distinct tile numbers become the goals (a third is left out with an
// error box); the cells' bounding box comes on the way.
CM3::CellBounds CM3::FindGoalsAndBounds() {
    // Walks the cells once. If they bring tiles 3, 1, 3 and 2 in that order, the goals are 3 and
    // 1, the second 3 is passed over and the 2 is taken off its cell.
    CellBounds b;
    for (CM3Cell* cell : Cells()) {
        const int c = cell->column, r = cell->row;
        b.minC = std::min(b.minC, c);
        b.maxC = std::max(b.maxC, c);
        b.minR = std::min(b.minR, r);
        b.maxR = std::max(b.maxR, r);
        const int t = cell->desc.Tiles;
        if (t == 0 || t == level_.goalTiles[0] || t == level_.goalTiles[1]) continue;
        if (level_.goalCount >= kMaxGoals) {
            ShowLevelError(LevelFileName(level_.file.fileNumber) + ": a third tile number (" + std::to_string(t) +
                           ") is left out");
            // CreateItems makes a tile of every number left in the descriptions, so a tile that
            // belongs to no goal is removed here, before it runs.
            cell->desc.Tiles = 0;
            continue;
        }
        level_.goalTiles[level_.goalCount] = t;
        outcome_.goalFade[level_.goalCount] = 0;
        // It stays -1 if no entry lists the tile; LayoutGoals then shows the goal without a
        // figure.
        int entry = -1;  // the last palette entry whose remove tiles list it
        for (int p = 0; p < level_.file.paletteCount; ++p)
            for (int k : level_.file.palette[p].removeTiles)
                if (k == t) entry = p;
        level_.goalPaletteEntries[level_.goalCount] = entry;
        ++level_.goalCount;
    }
    return b;
}

bool CM3::AnyRandomFigure() const {
    for (const CM3Cell* cell : Cells())
        if (cell->desc.AnyItem && !cell->desc.Item) return true;
    return false;
}

// The bounding box of the cells is centred on the canvas point of every level (the
// halves in whole pixels), and every cell's corner follows.
void CM3::CentreBoard(const CellBounds& b) {
    // For columns 2 to 7 with cells 64 wide the origin is the centre less 128 less 192, so the box
    // reaches from 192 left of the centre to 192 right of it. This replaces the origin read from
    // the board definition.
    grid_.originX = kBoardCentreX - grid_.cellWidth * b.minC - (grid_.cellWidth * (b.maxC - b.minC + 1)) / 2;
    grid_.originY = kBoardCentreY - grid_.cellHeight * b.minR - (grid_.cellHeight * (b.maxR - b.minR + 1)) / 2;
    // Each cell stores its own corner, so a change of the origin has to be followed by this loop.
    for (CM3Cell* cell : Cells()) CellToScreen(cell->column, cell->row, &cell->x, &cell->y);
}

// The HUD for the profile's modes (made anew without a limit mode), shown, with its
// limit elements and the level's ordinal.
void CM3::ShowLevelHud() {
    // Without a limit the file depends on whether the level has goals, so the HUD is made anew for
    // each such level.
    if (!ProfileTimed() && !ProfileMoves()) {
        screen_.hud.reset();
        MakeHud(HudFileForModes());
    }
    // The modes are copied before the check for a HUD, so the level knows its limits even when
    // there is none to show them.
    level_.movesMode = ProfileMoves();
    level_.timedMode = ProfileTimed();
    if (!screen_.hud) return;
    screen_.hud->SetShiftDone(true);
    screen_.hud->FadeIn(-1.0);
    screen_.hud->StartShiftIn(-1.0);
    // Elements 10, 11 and 14 go with either limit, 12 only with the time limit and 13 only with
    // the moves limit. With both modes on, all five are shown.
    const double limits = (level_.timedMode || level_.movesMode) ? 1.0 : 0.0;
    screen_.hud->SetElementAlpha(10, limits);
    screen_.hud->SetElementAlpha(11, limits);
    screen_.hud->SetElementAlpha(14, limits);
    screen_.hud->SetElementAlpha(12, level_.timedMode ? 1.0 : 0.0);
    screen_.hud->SetElementAlpha(13, level_.movesMode ? 1.0 : 0.0);
    // Shows the level's place in the list, which need not be the number of its file.
    screen_.hud->SetElementText(8, std::to_string(level_.ordinal).c_str());
    hints_->ApplyHintButton();
}

// The order of EM3ItemAttribute is the order of precedence: the first attribute present decides.
// If its family has no maker the cell stays empty and later attributes are not tried. Only a
// figure under a flask is passed over.
std::unique_ptr<CM3Item> CM3::MakeItemFor(CM3Cell& cell) {
    for (int a = 0; a < int(EM3ItemAttribute::Count); ++a) {
        const auto attribute = EM3ItemAttribute(a);
        if (!ItemAttributeValue(cell.desc, attribute)) continue;
        // A figure is not made under a flask: the next attribute counts.
        if (attribute == EM3ItemAttribute::Item && cell.locks[M3Lock_Flask]) continue;
        const CM3ItemMaker make = M3ItemMakerOf(attribute);
        return make ? make(*this, cell) : nullptr;
    }
    return nullptr;
}

// Turns the cells' descriptions into edges, tiles, items and extras. Rows are walked from the top
// down, so a flask has done its work before the cells below it are reached. The figures' final
// colours come last, from the analysis.
void CM3::CreateItems() {
    turn_.busy = true;
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c) {
            CM3Cell* cell = GetCell(c, r);
            if (!cell) continue;
            const CM3CellDesc& d = cell->desc;
            // Each test overwrites the one before, so a wall beats stones and stones beat boards.
            // An edge with both RightBoards and RightWall set becomes a wall.
            auto edge = [](CM3WallRecord& e, int boards, int stones, int wall) {
                if (boards) e = {true, M3Wall_Boards, 0.0};
                if (stones) e = {true, M3Wall_Stones, 0.0};
                if (wall) e = {true, M3Wall_Wall, 0.0};
            };
            edge(cell->rightEdge, d.RightBoards, d.RightStones, d.RightWall);
            edge(cell->bottomEdge, d.BottomBoards, d.BottomStones, d.BottomWall);
            if (d.Tiles != 0) {
                cell->SetTile(true);
                cell->SetTileNumber(d.Tiles);
                cell->tileFade = 1.0;
            }
            // (A flask above may have put its figure in the cell already.)
            if (!cell->item) cell->item = MakeItemFor(*cell);
            // The extras come after the item, so a set-up can find the cell's item and act on it.
            for (int e = 0; e < int(EM3CellExtra::Count); ++e)
                if (CellExtraValue(d, EM3CellExtra(e)))
                    if (CM3CellSetUp setUp = M3CellExtraSetUp(EM3CellExtra(e))) setUp(*this, *cell);
        }
    // These hooks wait for the whole board, since here an item can rely on its neighbours having
    // been made.
    for (const CM3ItemFamily& family : M3ItemFamilies())
        if (family.afterItems) family.afterItems(*this);
    RunInitialAnalysis();
    // The analysis replaces figure items, so the targets are resolved only after it.
    hints_->ResolveTargets();
}

// Sets the hold and a fall pause of 0.4 together; ClearLevel takes both back before the next
// level.
void CM3::HoldInitialAnalysis() {
    turn_.initialAnalysisHold = true;
    turn_.fallPause = kIgnoreAnalysisFallPause;
}

// Draws colours for the random figures until the board has no match and at least one possible
// move. If the attempts run out, ColourWithoutMatches settles the colours. The result tells
// whether the board finally meets both conditions; CreateItems goes on either way.
bool CM3::RunInitialAnalysis() {
    bool anyRandom = false;
    for (CM3Cell* cell : Cells())
        if (CM3Cell::GetItemKind(cell) == M3Kind_Standart && !cell->locks[M3Lock_Flask] &&
            (static_cast<CM3StandartItem*>(cell->item.get())->colour < 0 || cell->desc.AnyItem))
            anyRandom = true;
    // The attempts end at their count or once their figures add up to the budget,
    // whichever comes first: a big board whose colours nearly always match stops
    // as soon as a small one.
    long figures = 0;
    for (int attempt = 0; attempt < kInitialAnalysisAttempts && figures < kInitialAnalysisFigures; ++attempt) {
        for (int r = kBoardRows - 1; r >= 0; --r)
            for (int c = 0; c < kBoardColumns; ++c) {
                CM3Cell* cell = GetCell(c, r);
                if (!cell || CM3Cell::GetItemKind(cell) != M3Kind_Standart || cell->locks[M3Lock_Flask]) continue;
                auto* figure = static_cast<CM3StandartItem*>(cell->item.get());
                // AnyItem keeps a figure open to redrawing even after an earlier attempt gave it a
                // colour; one with a colour and no such flag is fixed.
                if (figure->colour >= 0 && !cell->desc.AnyItem) continue;
                // The old item is handed to Create, which returns the one to keep, so the cell's
                // pointer must not be used between the two.
                cell->item = CM3StandartItem::Create(*this, PickFigureColour(c), std::move(cell->item));
                ++figures;
            }
        CM3Snapshot snap;
        TakeSnapshot(&snap);
        if (FindMatches(snap, nullptr) == 0) {
            int moves = CountPossibleMoves();
            // A selectable bonus makes the board playable even without a swap that matches. It
            // adds 5, but here only a sum above zero matters.
            if (moves == 0)
                for (int c = 0; c < kBoardColumns; ++c)
                    for (int r = 0; r < kBoardRows; ++r)
                        if (IsCellSelectable(c, r) && CM3Cell::GetItemKind(GetCell(c, r)) == M3Kind_Bonus) moves += 5;
            if (moves > 0) return true;
        }
        // Fixed figures alone never change: one look decides.
        if (!anyRandom) return false;
    }
    ColourWithoutMatches();
    CM3Snapshot snap;
    TakeSnapshot(&snap);
    // The colouring avoids matches where it can but promises neither condition, so both are
    // checked once more.
    return FindMatches(snap, nullptr) == 0 && CountPossibleMoves() > 0;
}

// Settles the random figures one after another from the bottom row up, giving each a colour that
// makes no run of three with those already settled. Unlike the attempts in RunInitialAnalysis it
// makes one pass and never goes back.
void CM3::ColourWithoutMatches() {
    // The colour of every figure settled so far (-1: none yet): the fixed ones first.
    std::array<int, kBoardColumns * kBoardRows> settled;
    settled.fill(-1);
    // Looks into the item as a figure without checking its kind, so it may be asked only of cells
    // that figureCell has let through.
    auto isRandom = [](const CM3Cell* cell) {
        return static_cast<const CM3StandartItem*>(cell->item.get())->colour < 0 || cell->desc.AnyItem;
    };
    auto figureCell = [this](int c, int r) {
        CM3Cell* cell = GetCell(c, r);
        return cell && CM3Cell::GetItemKind(cell) == M3Kind_Standart && !cell->locks[M3Lock_Flask] ? cell : nullptr;
    };
    // Fixed figures are entered first, so a random figure also avoids a run with one that the walk
    // would reach only later.
    for (CM3Cell* cell : Cells())
        if (figureCell(cell->column, cell->row) && !isRandom(cell))
            settled[size_t(CellIndex(cell->column, cell->row))] =
                static_cast<const CM3StandartItem*>(cell->item.get())->colour;
    // Counts the settled figures of one colour in a straight line, starting beside the given cell.
    // An empty or unsettled cell holds -1 and ends the line, as does the board's edge.
    auto same = [&](int c, int r, int dc, int dr, int colour) {
        int n = 0;
        for (c += dc, r += dr; c >= 0 && c < kBoardColumns && r >= 0 && r < kBoardRows &&
                               settled[size_t(CellIndex(c, r))] == colour;
             c += dc, r += dr)
            ++n;
        return n;
    };
    // Walls are not looked at: a run they would break is avoided all the same.
    auto makesRun = [&](int c, int r, int colour) {
        // Two neighbours of the colour and the figure itself make three. With colour 2 settled in
        // columns 3 and 5, a 2 in column 4 counts 1 + 1 and is refused. Rows and columns are
        // counted apart, so one neighbour in each does no harm.
        return same(c, r, -1, 0, colour) + same(c, r, 1, 0, colour) >= 2 ||
               same(c, r, 0, -1, colour) + same(c, r, 0, 1, colour) >= 2;
    };
    for (int r = kBoardRows - 1; r >= 0; --r)
        for (int c = 0; c < kBoardColumns; ++c) {
            CM3Cell* cell = figureCell(c, r);
            if (!cell || !isRandom(cell)) continue;
            int colour = DrawColour(
                [&](int i) { return level_.file.palette[i].chance > 0 && !makesRun(c, r, i); });
            // If every colour would make a run, any colour that can be drawn is taken: a match on
            // the board is better than a figure without a colour. Colour 0 is the last resort.
            if (colour < 0) colour = DrawColour([&](int i) { return level_.file.palette[i].chance > 0; });
            if (colour < 0) colour = 0;
            cell->item = CM3StandartItem::Create(*this, colour, std::move(cell->item));
            settled[size_t(CellIndex(c, r))] = colour;
        }
}

// Adds the goals to the HUD, each with up to four elements from 200 or 300 on: tile, figure, field
// and count. In a limit mode the HUD may be the one from the last level, so the old elements are
// removed first.
void CM3::LayoutGoals() {
    if (!screen_.hud) return;
    for (int id = 200; id <= 203; ++id) screen_.hud->RemoveElement(id);
    for (int id = 300; id <= 303; ++id) screen_.hud->RemoveElement(id);
    const bool limits = level_.timedMode || level_.movesMode;
    struct GoalPlace {
        double tileX, paletteX, fieldX, textX1, textX2, target;
    };
    const GoalPlace one[1] = {{658, 641, 685, 702, 742, 676}};
    const GoalPlace two[2] = {{602, 585, 630, 648, 687, 620}, {715, 698, 743, 759, 800, 733}};
    // Without goals this picks the second table, but the loop below then does not run.
    const GoalPlace* places = level_.goalCount == 1 ? one : two;
    // A limit moves everything to the left. A single goal's target goes from 676 to 676 - 171 =
    // 505, and the second of two from 733 to 733 - 175 = 558.
    const double shift = limits ? (level_.goalCount == 1 ? 171 : 175) : 0;
    CBitmapFont* font = g_resourceManager ? g_resourceManager->FindFont(kGoalFont) : nullptr;
    for (int g = 0; g < level_.goalCount && g < kMaxGoals; ++g) {
        const GoalPlace& p = places[g];
        const int base = g == 0 ? 200 : 300;
        const int t = level_.goalTiles[g];
        CTextureRegion* tilePicture = t >= kMinTile && t <= kMaxTile ? assets_.tilePictures[t - 1] : nullptr;
        const int e = level_.goalPaletteEntries[g];
        // The entry is -1 when no palette entry removes this tile; the check keeps that from being
        // used as an index.
        CTextureRegion* palettePicture =
            e >= 0 && e < level_.file.paletteCount ? level_.file.palette[e].picture : nullptr;
        if (tilePicture) {
            screen_.hud->AddTexture(tilePicture, base, p.tileX - shift, 10, 0);
            screen_.hud->SetElementScale(base, 0.3);
        }
        if (palettePicture) {
            screen_.hud->AddTexture(palettePicture, base + 1, p.paletteX - shift, 9, 0);
            screen_.hud->SetElementScale(base + 1, 0.3);
        }
        if (assets_.goalField) screen_.hud->AddTexture(assets_.goalField, base + 2, p.fieldX - shift, 5, 0);
        screen_.hud->AddTextCopy(font, "0", base + 3, p.textX1 - shift, 19, p.textX2 - shift, 41, 0);
        screen_.hud->SetElementScale(base + 3, 0.8);
        for (int id = base; id <= base + 3; ++id) screen_.hud->SetElementShift(id, 0, -60, 0.5, 1.0);
        // The target gets the same shift as the pictures, so it stays with its goal when they move
        // to make room for the limits.
        level_.goalFlightTargets[g] = int(p.target - shift);
    }
    screen_.hud->SetPostRenderHook(CM3HudPostRenderHook);
    for (int id = 15; id <= 17; ++id) screen_.hud->SetElementAlpha(id, 1.0);
}
