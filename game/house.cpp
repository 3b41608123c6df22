/*
 * Shows the town and rebuilds it piece by piece as the player passes levels. Load reads the city
 * set and the table of changes. UpdateStage puts the elements straight into the state that fits
 * the profile, while StartBuild and Update play one change live: its trails fire by time, each
 * flyer triggers its objects on arrival, and when all have fired and no flyer is left, stage_
 * moves on. Changes are numbered from 1 in file order, and 0 stands for none in pending_, stage_
 * and the search results.
 */
#include "game/house.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/crt_random.h"
#include "framework/effects/beam_system.h"
#include "framework/effects/lightning_fx.h"
#include "framework/effects/particle_system.h"
#include "framework/effects/poly_trail_effect.h"
#include "framework/effects/sky.h"
#include "framework/load_problems.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "game/main_menu.h"
#include "game/profile_manager.h"
#include "services/sound_sample.h"
#include "services/sound_system.h"

// Set by Load, not by the constructor. The render hook and the sky's links are plain functions
// without an object and reach the house through this pointer.
CHouse* g_house = nullptr;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Four whole sine periods, so the shake begins and ends at offset zero. Counting down from about
// 25.1 at 40 a second takes about 0.63 seconds.
constexpr double kShakeStart = 8 * kPi;
constexpr double kShakeFade = 40.0;
// Trails start outside the canvas.
constexpr int kOffLeft = -30, kOffRight = 1400, kOffTop = -30, kOffBottom = 1000;
constexpr int kSideYMin = 30, kSideYMax = 738, kEdgeXMin = 30, kEdgeXMax = 1400;
constexpr int kSilentBelowX = -1000;  // a target x below this makes a silent trail
constexpr double kFlashFadeTime = 1.0, kFlashRise = 0.2, kFlashFall = 1.5;
constexpr int kFlashCount = 3;
constexpr double kPlainFadeTime = 2.0;
constexpr int kFlyerBeams = 1500, kFlyerParticles = 1500;
// The weather layers kept in step each frame.
constexpr int kRainbowLayer = 2850, kRainbowShadow = 2750;
constexpr int kFogLayer = 751, kFogShadowA = 653, kFogShadowB = 252;
constexpr int kLightsLayer = 750, kLightsGlow = 702;
constexpr int kLightsStages = 6;
constexpr int kLightsUntilStage = 7;
// The aurora: two bolts, one each way, and the value kept beside them.
constexpr double kAuroraLeft = 350, kAuroraRight = 685, kAuroraY = 470, kAuroraValue = 399.0;
constexpr const char* kNoScene = "---";

CSoundSample* Sample(const char* name) { return g_soundSystem ? g_soundSystem->GetSample(name) : nullptr; }
void Play(CSoundSample* sample) { CSoundSample::Play(sample, 0, -1); }

void RenderFlyersHook() {
    if (g_house) g_house->RenderFlyers();
}

// What the sky reads of the game.
void SkyProgress(int* level, int* rows, bool* outroSeen) {
    *level = g_profileManager ? g_profileManager->GetLevel() : 1;
    *rows = g_profileManager ? g_profileManager->GetLevelCount() : 0;
    *outroSeen = g_profileManager && g_profileManager->IsOutroSeen();
}
CPicturesSet* SkyCitySet() { return g_house ? g_house->City() : nullptr; }

bool ProfileCompleted() { return g_profileManager && g_profileManager->IsCompleted(); }

// The scene a built change names runs as the main menu's scene.
void StartCityScene(const std::string& name) {
    if (g_mainMenu) g_mainMenu->StartScene(name.c_str());
}

// A missing attribute and one whose text is no number give the same default, so the caller cannot
// tell them apart.
int IntAttribute(const TiXmlElement& e, const char* name, int absent) {
    int v = absent;
    return e.QueryIntAttribute(name, &v) == TIXML_SUCCESS ? v : absent;
}

// "50DD70" or "0x50DD70"; the default when the text is absent or no hexadecimal
// number.
bool ParseColour(const char* text, uint32_t* colour) {
    // An absent text counts as success and leaves the caller's default in place. False therefore
    // implies that there is a text, which lets LoadChanges put it into its report without a null
    // check. Digits above the lowest six are masked off: "FF50DD70" gives 0x50DD70.
    if (!text) return true;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 16);
    if (end == text || *end != '\0') return false;
    *colour = uint32_t(v) & 0xFFFFFFu;
    return true;
}

}  // namespace

CityFlyer::CityFlyer() = default;
CityFlyer::~CityFlyer() = default;
CityFlyer::CityFlyer(CityFlyer&&) noexcept = default;
CityFlyer& CityFlyer::operator=(CityFlyer&&) noexcept = default;

CHouse::CHouse() = default;

CHouse::~CHouse() {
    flyers_.clear();
    // The set deletes the sky it owns.
    city_.reset();
    sky_ = nullptr;
    // A house loaded later has put itself here, and its pointer must survive the end of this one.
    if (g_house == this) g_house = nullptr;
    CSky::SetLinks({});
}

void CHouse::Load(CMessage* owner) {
    owner_ = owner;
    // Set before the hook and the links are handed out, because both look the house up through it.
    g_house = this;
    city_ = std::make_unique<CPicturesSet>(this, kSetZ);
    city_->Load(kCityFile);
    city_->SetPostRenderHook(RenderFlyersHook);
    city_->FadeIn();
    CSky::SetLinks({SkyProgress, SkyCitySet});
    // The sky belongs to the first Special element 88; without one the city keeps no sky.
    sky_ = CSky::AttachNew(*city_, kSkyId, false);
    LoadSamples();
    stage_ = 0;
    buildTimer_ = 0;
    changes_ = {};
    changeCount_ = 0;
    uint32_t size = 0;
    char* text = CResourceManager::LoadTextFile(kChangesFile, &size);
    if (!text) return;  // no changes: no level has a building, nothing animates
    LoadChanges(std::string_view(text, size));
    // LoadChanges keeps copies of the texts it needs, so the buffer can go at once.
    std::free(text);
    pending_ = 0;
    buildTimer_ = 0;
    LoadEffects();
}

void CHouse::LoadSamples() {
    hitSound_ = Sample("hit_in_house.ogg");
    flySound_ = Sample("pyramid_fly.ogg");
    shootSound_ = Sample("pyramid_shoot.ogg");
    waterfallSound_ = Sample("waterfall.ogg");
    rainSound_ = Sample("rain.ogg");
    rainFadeInSound_ = Sample("rain_fadein.ogg");
    raysSound_ = Sample("outro_rays_start.ogg");
    sparksSound_ = Sample("outro_sparks.ogg");
    starsSound_ = Sample("outro_stars.ogg");
}

void CHouse::LoadEffects() {
    if (g_resourceManager) {
        trailInfo_ = g_resourceManager->GetPSParam(kTrailFile);
        hitInfo_ = g_resourceManager->GetPSParam(kHitFile);
        starInfo_ = g_resourceManager->GetBPSParam(kStarFile);
    }
    aurora_ = std::make_unique<CLightningFXParams>();
    aurora_->Load(kAuroraFile);
    // Both bolts run along y 470 between x 350 and 685, in opposite directions, and each takes its
    // own copy of the parameters; a later change to aurora_ does not reach them.
    auroraA_ = std::make_unique<CLightningFX>();
    auroraA_->params = *aurora_;
    auroraA_->SetPoints(kAuroraLeft, kAuroraY, kAuroraRight, kAuroraY, 0);
    auroraB_ = std::make_unique<CLightningFX>();
    auroraB_->params = *aurora_;
    auroraB_->SetPoints(kAuroraRight, kAuroraY, kAuroraLeft, kAuroraY, 0);
    auroraValue_ = kAuroraValue;
}

// ---------------------------------------------------------------- changes.xml

void CHouse::LoadChanges(std::string_view text) {
    changes_ = {};
    changeCount_ = 0;
    CLoadProblems problems(kChangesFile);
    TiXmlDocument doc;
    const XmlRead read = ParseXml(&doc, text.data(), text.size(), TIXML_ENCODING_LEGACY);
    if (read != XmlRead::Whole) {
        ReportLoadProblem(kUnreadableCaption,
                          read == XmlRead::Broken
                              ? std::string(kChangesFile) + " cannot be read (" + doc.ErrorDesc() + ", line " +
                                    std::to_string(doc.ErrorRow()) + "); the town has no changes"
                              : std::string(kChangesFile) + " cannot be read whole; the town has no changes");
        return;
    }
    // The limit on changes holds across all lists together, since changeCount_ runs on from one
    // list to the next. Changes beyond it are left out without a report.
    for (const TiXmlElement* list = doc.FirstChildElement("ElementsList"); list;
         list = list->NextSiblingElement("ElementsList"))
        for (const TiXmlElement* c = list->FirstChildElement("Change"); c && changeCount_ < kMaxCityChanges;
             c = c->NextSiblingElement("Change")) {
            CityChange& change = changes_[size_t(changeCount_++)];
            // The file counts levels by an ordinal, but the table stores the row, because
            // UpdateStage and the searches compare it with the profile's GetLevel. A level of 0
            // means that no level leads to this change.
            const int ordinal = IntAttribute(*c, "level", 0);
            change.level = (ordinal == 0 || ordinal == kNoLevel || !g_profileManager)
                               ? 0
                               : g_profileManager->FindRowOfM3Level(ordinal);
            if (const char* title = c->Attribute("title")) change.title = title;
            if (const char* scene = c->Attribute("when_ready")) change.whenReady = scene;
            change.startId = IntAttribute(*c, "startId", 0);
            // The change is reported but kept, so the numbers of those after it do not shift.
            if (change.startId == 0) ReportLoadProblem(kNoStartIdCaption, change.title);
            int trailCount = 0;
            for (const TiXmlElement* t = c->FirstChildElement("Trail"); t && trailCount < kMaxChangeTrails;
                 t = t->NextSiblingElement("Trail")) {
                CityTrail& trail = change.trails[size_t(trailCount++)];
                trail.valid = true;
                double time = 0;
                // NaN has to be kept out: clamp would pass it through, the comparison in
                // FireTrails would then be false in every frame, and the build would never finish.
                // Negative times become 0.
                if (t->QueryDoubleAttribute("time", &time) == TIXML_SUCCESS && !std::isnan(time))
                    trail.time = std::clamp(time, 0.0, kMaxTrailDelay);
                if (!ParseColour(t->Attribute("color"), &trail.colour))
                    ReportLoadProblem(kBadColourCaption, change.title + ": " + t->Attribute("color"));
                trail.x = IntAttribute(*t, "x", 0);
                trail.y = IntAttribute(*t, "y", 0);
                // An Object without an id is stored as 0, and Arrive stops at the first 0, so the
                // objects listed after it are not triggered.
                int objects = 0;
                for (const TiXmlElement* o = t->FirstChildElement("Object"); o && objects < kMaxTrailObjects;
                     o = o->NextSiblingElement("Object"))
                    trail.objects[size_t(objects++)] = IntAttribute(*o, "id", 0);
            }
        }
}

// ---------------------------------------------------------------- stage

int CHouse::OwnerOf(int id) const {
    // Where two ranges overlap, the earlier change wins.
    for (int r = 1; r <= changeCount_; ++r) {
        const int start = changes_[size_t(r - 1)].startId;
        // A change without startId owns nothing, and the search goes on past it.
        if (start != 0 && start <= id && id <= start + kIdsPerChange - 1) return r;
    }
    return 0;
}

bool CHouse::IsBuiltId(int id) const {
    const int owner = OwnerOf(id);
    // Both branches ask the same question, whether the id lies at least kBuiltOffset into its
    // block. An owned id is measured from its change's startId, and an unowned one from the last
    // multiple of kIdsPerChange.
    if (owner == 0) return id % kIdsPerChange >= kBuiltOffset;
    return id - changes_[size_t(owner - 1)].startId > kBuiltOffset - 1;
}

// Takes the last change in the file whose level is passed and treats all before it as built too:
// with rows 5, 9 and 20 and the profile at 10, the stage is 2. The comparison is strict, so the
// change of row 9 is not built while the player is still on row 9.
void CHouse::UpdateStage() {
    const int level = g_profileManager ? g_profileManager->GetLevel() : 1;
    stage_ = 0;
    for (int r = 1; r <= changeCount_; ++r) {
        const int l = changes_[size_t(r - 1)].level;
        if (l != 0 && l < level) stage_ = r;
    }
    // A profile that completed the game has every change built.
    if (ProfileCompleted()) stage_ = std::max(kCompletedStage, changeCount_);
    if (!city_) return;
    for (const CPictureElement& e : city_->Elements()) {
        const int id = e.id;
        if (id < kFirstStageId || id > kLastStageId) continue;
        const int r = OwnerOf(id);
        double alpha = 0;
        // An element shows when "the change is built" and "this is the built version" agree. At
        // stage 2, change 3 shows its old elements and hides its built ones, while change 2 does
        // the reverse. Elements in the range that no change owns are hidden.
        if (r != 0) alpha = (stage_ >= r) == IsBuiltId(id) ? 1 : 0;
        city_->SetElementAlpha(id, alpha);
    }
}

int CHouse::FindChangeForLevel(int row) const {
    if (ProfileCompleted()) return 0;
    for (int r = 1; r <= changeCount_; ++r)
        if (changes_[size_t(r - 1)].level != 0 && changes_[size_t(r - 1)].level == row) return r;
    return 0;
}

int CHouse::CountLevelsToNextChange() const {
    if (ProfileCompleted() || !g_profileManager) return 0;
    const int level = g_profileManager->GetLevel();
    int next = 0;
    // The smallest row is searched for, not the first match, so the changes need not be sorted by
    // level in the file.
    for (int r = 1; r <= changeCount_; ++r) {
        const int l = changes_[size_t(r - 1)].level;
        if (l != 0 && l >= level && (next == 0 || l < next)) next = l;
    }
    if (next == 0) return 0;
    int count = 0;
    // Both ends count, the current row included. From row 10 to a change at row 12, with row 11 of
    // another kind, the answer is 2.
    for (int row = level; row <= next; ++row) {
        const CLevelEntry* e = g_profileManager->GetLevelRow(row);
        if (e && e->kind == LevelKind_M3) ++count;
    }
    return count;
}

// ---------------------------------------------------------------- build

void CHouse::StartBuild(int change) {
    if (change < 1 || change > changeCount_) return;
    // The timer restarts, but the trails' fired flags are left alone: starting the same change
    // again launches none of the trails that have already fired.
    buildTimer_ = 0;
    pending_ = change;
}

void CHouse::Update(double dt) {
    // The timer moves before the trails are tested, so a trail with time 0 fires in the first
    // frame whose dt is above zero.
    if (pending_ != 0) {
        buildTimer_ += dt;
        FireTrails(pending_);
    }
    // Runs without a pending build as well, so flyers still in the air finish. It must stay after
    // FireTrails: launching can move the vector's storage, and UpdateFlyers holds a reference into
    // it.
    UpdateFlyers(dt);
    if (pending_ != 0) {
        const CityChange& change = changes_[size_t(pending_ - 1)];
        // Unused slots count as done, so a change without trails finishes in its first update if
        // no flyer is left.
        const bool allFired = std::all_of(change.trails.begin(), change.trails.end(),
                                          [](const CityTrail& t) { return !t.valid || t.fired; });
        if (allFired && flyers_.empty()) FinishBuild();
    }
    KeepWeather();
    Jolt(dt);
}

void CHouse::FireTrails(int change) {
    for (int i = 0; i < kMaxChangeTrails; ++i) {
        CityTrail& trail = changes_[size_t(change - 1)].trails[size_t(i)];
        if (!trail.valid || trail.fired || !(buildTimer_ > trail.time)) continue;
        trail.fired = true;
        LaunchFlyer(change, i);
    }
}

void CHouse::LaunchFlyer(int changeIndex, int trailIndex) {
    const CityChange& change = changes_[size_t(changeIndex - 1)];
    const CityTrail& trail = change.trails[size_t(trailIndex)];
    // Only the first object serves as the target; the others are triggered with it on arrival.
    const int first = trail.objects[0];
    CPictureElement* element = (city_ && first != 0) ? city_->FindElement(first) : nullptr;
    if (!element) {
        // Nothing to fly to: the trail counts as fired, and its objects stay as they are.
        ReportLoadProblem(kNoTargetCaption, change.title + ", trail " + std::to_string(trailIndex + 1) +
                                                 (first == 0 ? ": no Object" : ": element " + std::to_string(first)));
        return;
    }
    currentObject_ = first;
    double ex = 0, ey = 0, w = 0, h = 0;
    city_->GetElementPos(first, &ex, &ey);
    // Elements of other kinds keep size 0, so the trail aims at their position itself. For a 60 by
    // 40 picture at 100, 200 it aims at the centre, 130, 220.
    if (element->kind == PictureElement_Texture && element->Picture()) element->Picture()->GetSize(&w, &h);

    CityFlyer flyer;
    flyer.change = changeIndex;
    flyer.trailIndex = trailIndex;
    flyer.objectId = first;
    flyer.trail = std::make_unique<CPSPolyTrailEffectHouse>();
    if (trailInfo_) {
        flyer.trail->head = std::make_unique<CParticleSystem>();
        flyer.trail->head->Init(trailInfo_);
    }
    int sx, sy;
    auto engineInt = [](int a, int b) { return g_engine ? g_engine->Random_Int(a, b) : a; };
    // One draw chooses between the sides and the top or bottom, and a second one chooses the edge:
    // a side start has x -30 or 1400 and y between 30 and 738. Without the engine the lower bound
    // is used.
    if (CrtRand() & 1) {
        sx = (CrtRand() & 1) ? kOffLeft : kOffRight;
        sy = engineInt(kSideYMin, kSideYMax);
    } else {
        sx = engineInt(kEdgeXMin, kEdgeXMax);
        sy = (CrtRand() & 1) ? kOffTop : kOffBottom;
    }
    // A silent trail is neither drawn nor heard when it hits, but it still has to arrive, so it
    // works as a delayed trigger for its objects. The given point counts only if both coordinates
    // are nonzero: x 300 with y 0 falls through to the element's centre.
    if (trail.x != 0 && trail.y != 0 && trail.x < kSilentBelowX) {
        flyer.silent = true;
        flyer.trail->Start(0, 0, 10, 10, 0);
    } else if (trail.x != 0 && trail.y != 0) {
        flyer.trail->Start(sx, sy, trail.x, trail.y, trail.colour);
    } else {
        flyer.trail->Start(sx, sy, ex + w / 2, ey + h / 2, trail.colour);
    }
    flyers_.push_back(std::move(flyer));
    // Trails fired close together share one shot sound, as a sample that is still playing is not
    // started again.
    if (!CSoundSample::IsPlaying(shootSound_) && trail.x > kSilentBelowX) Play(shootSound_);
}

void CHouse::UpdateFlyers(double dt) {
    for (size_t i = 0; i < flyers_.size();) {
        CityFlyer& f = flyers_[i];
        f.trail->Update(dt);
        if (f.stars) f.stars->Update(float(dt));
        if (f.hit) f.hit->Update(float(dt));
        // A trail without its head emitter never flies: it arrives at once.
        const bool arrived = f.trail->arrived || !f.trail->head;
        // The flyer's own flag makes Arrive run once, while the trail's flag stays set. The flyer
        // then lives on until its bursts have stopped, which also holds back the end of the build.
        if (arrived && !f.arrived) {
            Arrive(f);
        } else if (arrived) {
            const bool starsDone = !f.stars || f.stars->IsStopped();
            const bool hitDone = !f.hit || f.hit->IsStopped();
            if (starsDone && hitDone) {
                flyers_.erase(flyers_.begin() + std::ptrdiff_t(i));
                // After the erase the next flyer sits at index i, so the increment must be skipped
                // or that flyer would miss this frame.
                continue;
            }
        }
        ++i;
    }
}

void CHouse::Arrive(CityFlyer& f) {
    const CityTrail& trail = changes_[size_t(f.change - 1)].trails[size_t(f.trailIndex)];
    f.arrived = true;
    if (!f.silent) Play(hitSound_);
    for (int id : trail.objects) {
        if (id == 0) break;
        TriggerObject(id);
    }
    // Each arrival starts the shake again at full strength; shakes do not add up.
    shake_ = kShakeStart;
    float hx = 0, hy = 0;
    if (f.trail->head) {
        hx = f.trail->head->X();
        hy = f.trail->head->Y();
    } else {
        hx = float(f.trail->cx[3]);
        hy = float(f.trail->cy[3]);
    }
    // A burst without its description is left out, so that it cannot keep the flyer.
    if (starInfo_) {
        f.stars = std::make_unique<CBeamSystem>();
        f.stars->Init(starInfo_);
        f.stars->FireAt(hx, hy);
    }
    if (hitInfo_) {
        f.hit = std::make_unique<CParticleSystem>();
        f.hit->Init(hitInfo_);
        f.hit->FireAt(hx, hy);
    }
}

void CHouse::TriggerObject(int id) {
    if (g_engine) g_engine->System_Log("House element %d ready", id);
    CPictureElement* e = city_ ? city_->FindElement(id) : nullptr;
    if (!e) return;
    const bool built = IsBuiltId(id);
    // For these emitters the id itself selects the action, and the return keeps them out of the
    // fades below. An id above kSparksTrigger that is neither of the two named triggers does
    // nothing.
    if (e->kind == PictureElement_Psb || (e->kind == PictureElement_Ps && id >= kRaysTrigger)) {
        if (id <= kSparksTrigger) {
            city_->FireElement(id);
            Play(id == kRaysTrigger ? raysSound_ : sparksSound_);
        } else if (id == kStarFallTrigger) {
            if (sky_) sky_->StartStarFall();
            Play(starsSound_);
        } else if (id == kSparksStopTrigger) {
            // The stop trigger acts on the sparks element, not on its own.
            city_->StopElement(kSparksTrigger);
        }
        return;
    }
    // The objects of one trail can mix both versions: built ones fade in and old ones fade out,
    // which swaps the building.
    if (e->kind == PictureElement_Texture) {
        if (built) city_->FadeInElementFlash(id, kFlashFadeTime, kFlashRise, kFlashFall, kFlashCount);
        else city_->FadeOutElementFlash(id, kFlashFadeTime, kFlashRise, kFlashFall, kFlashCount);
    } else if (built) {
        city_->FadeInElement(id, kPlainFadeTime);
    } else {
        city_->FadeOutElement(id, kPlainFadeTime);
    }
}

void CHouse::FinishBuild() {
    const int built = pending_;
    stage_ = built;
    // Cleared before the scene starts, so that a build begun from within the scene start would not
    // be wiped out afterwards.
    pending_ = 0;
    const std::string& scene = changes_[size_t(built - 1)].whenReady;
    if (!scene.empty() && scene != kNoScene) StartCityScene(scene);
}

// ---------------------------------------------------------------- every frame

void CHouse::KeepWeather() {
    if (!city_) return;
    CPicturesSet& c = *city_;
    const double rainbow = c.GetElementAlpha(kRainbowLayer);
    // The minimum only ever lowers the shadow: at rainbow 0.7 it may have at most 0.3, and a
    // weaker shadow stays as it is. The fog below follows the same rule.
    if (rainbow > 0) c.SetElementAlpha(kRainbowShadow, std::min(1 - rainbow, c.GetElementAlpha(kRainbowShadow)));
    const double fog = c.GetElementAlpha(kFogLayer);
    if (fog > 0) {
        c.SetElementAlpha(kFogShadowA, std::min(1 - fog, c.GetElementAlpha(kFogShadowA)));
        c.SetElementAlpha(kFogShadowB, std::min(1 - fog, c.GetElementAlpha(kFogShadowB)));
    }
    // The glow grows with the town: stage 3 gives 0.5 and stage 6 gives 1. From stage 7 on it is
    // left alone.
    if (stage_ < kLightsUntilStage && c.GetElementAlpha(kLightsLayer) != 0)
        c.SetElementAlpha(kLightsGlow, std::clamp(double(stage_) / kLightsStages, 0.0, 1.0));
}

void CHouse::Jolt(double dt) {
    if (!(shake_ > 0)) return;
    // Stopping at exactly 0 makes the last step set the offset back to zero, after which the check
    // above ends the work. The swing shrinks with the countdown: at 6.5 pi the sine is 1 and the
    // offset is 6.5 / 8, about 0.81.
    shake_ = std::max(0.0, shake_ - dt * kShakeFade);
    if (city_) city_->SetOffset(0, std::sin(shake_) * shake_ / kShakeStart);
}

// Called through the city set's post-render hook. A finished trail is no longer drawn, but its
// bursts are, for as long as the flyer remains in the list.
void CHouse::RenderFlyers() {
    for (const CityFlyer& f : flyers_) {
        if (f.silent) continue;
        if (!f.trail->IsFinished()) f.trail->Render(1);
        if (f.stars) f.stars->Render(1);
        if (f.hit) f.hit->Render(1);
    }
}
