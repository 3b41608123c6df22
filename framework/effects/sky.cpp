/*
 * Simulates a night sky of drifting stars, single meteors and a one-off star fall. Update counts
 * the stars, derives a target from the game's progress or the running star fall, hides or shows
 * stars to match it, then steps births, ageing, the meteor and the fall; Render draws the outcome
 * without changing it. Init has to run first: it fetches the picture and descriptions and steps
 * the sky in advance so that it opens already populated. The links to the game are shared by all
 * skies, while stars, meteor and fall belong to one sky.
 */
#include "framework/effects/sky.h"

#include <algorithm>
#include <cmath>

#include "engine/kiln.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "engine/canvas.h"

namespace {

constexpr double kHalfPi = 1.5707963705062866;
constexpr double kTwoPi = 6.2831854820251465;
// Stars.
constexpr int kTargetKeep = 100;     // the target stays this many below the stars present
constexpr double kTargetSpan = 3350;
constexpr double kTargetFloor = 150;
// A dead band around the target, so that small changes in the count do not make stars blink on and
// off.
constexpr int kShownBand = 10;
constexpr double kBirthGapMin = 0.05, kBirthGapMax = 0.1;
constexpr double kStarYMin = -10, kStarYMax = 770;
constexpr double kSmallScaleMax = 0.2, kLargeScaleMax = 0.4, kScaleMin = 0.15;
constexpr double kLargeStarChance = 0.8;  // a draw at or above this makes a large star
constexpr double kBrightnessMin = 0.1;
constexpr double kFadeInSeconds = 3;
constexpr double kDriftSpan = 1410, kDriftStart = -20;
constexpr double kDrawXMin = -20, kDrawXMax = 1400, kDrawYMin = -20, kDrawYMax = 780;
// Meteors.
constexpr double kMeteorGapMin = 2, kMeteorGapMax = 5;
constexpr double kAimedGapMin = 1.5, kAimedGapMax = 3;
constexpr double kMeteorSpeedMin = 200, kMeteorSpeedMax = 500;
constexpr double kMeteorStartY = -20;
constexpr double kMeteorXMin = 10, kMeteorXMax = 1266;
constexpr double kFreeXMin = 100;
constexpr double kFreeAngleMin = 0.5707963705062866, kFreeAngleMax = 2.570796489715576;
constexpr double kAimedAngleMin = 0.17079636454582214, kAimedAngleMax = 2.9707963466644287;
constexpr double kMeteorEndY = 800, kMeteorEndX = 1366;
// An aimed meteor ends within 10 units of the aim point. The free distance below is larger than
// this, so the test cannot end a free meteor.
constexpr double kAimRadiusSquared = 100;
constexpr double kFreeDistanceSquared = 10000;
// The star fall.
constexpr int kFallXMin = 10, kFallXMax = 1350, kFallYMin = 10, kFallYMax = 400;
constexpr double kFallGap = 0.07;

// Without an engine the lower bound comes back, so callers still get a value within their range.
double R(double a, double b) { return g_engine ? double(g_engine->Random_Float(float(a), float(b))) : a; }
int RandomSlot() { return g_engine ? g_engine->Random_Int(0, kSkyStarSlots - 1) : 0; }

CSkyLinks g_links;
int g_liveSkies = 0;

CResourceManager* Resources() { return g_resourceManager; }

}  // namespace


CSky* CSky::AttachNew(CPicturesSet& set, int id, bool scene) {
    auto sky = std::make_unique<CSky>();
    sky->Init(scene);
    CPictureElement* holder = set.FindElement(id);
    CPictureElement::Special* special = holder ? holder->As<CPictureElement::Special>() : nullptr;
    // On a missing element, one of another kind or one already holding a payload, the new sky is
    // destroyed on return and the element stays as it was.
    if (!special || special->payload) return nullptr;
    special->payload = sky.release();
    holder->owned = true;
    return static_cast<CSky*>(special->payload);
}

void CSky::SetLinks(const CSkyLinks& links) { g_links = links; }
int CSky::LiveCount() { return g_liveSkies; }

CSky::CSky() { ++g_liveSkies; }

// The texture was taken in Init and is given back here; the particle descriptions stay with the
// resource manager.
CSky::~CSky() {
    if (meteor_.system) meteor_.system->Stop(true);
    meteor_.system.reset();
    FreeStarFall();
    if (picture_ && Resources()) Resources()->ReleaseTexture(picture_);
    --g_liveSkies;
}

void CSky::Init(bool /*scene*/, int warmUpSteps) {
    if (Resources()) {
        if (!picture_) picture_ = Resources()->GetTexture(kStarPicture, false);
        // Needed before the warm-up, because UpdateMeteor already runs in those steps and may
        // launch a meteor.
        meteor_.info = Resources()->GetPSParam(kMeteorFile);
    }
    clock_ = 0;
    nextStarTime_ = 0;
    ready_ = false;
    // While ready_ is false, stars are born and age but are neither balanced against the target
    // nor given a position or fade. The extra Update after the flag is set does all of that at
    // once from their ages.
    for (int i = 0; i < warmUpSteps; ++i) Update(kSkyStepSeconds);
    ready_ = true;
    Update(kSkyStepSeconds);
    if (Resources()) {
        starFall_.splashInfo = Resources()->GetPSParam(kSplashFile);
        starFall_.fallInfo = Resources()->GetPSParam(kFallFile);
    }
}

void CSky::FreeStarFall() {
    for (CFallingStar& s : starFall_.stars) {
        s.splash.reset();
        s.fall.reset();
    }
}

void CSky::StartStarFall() {
    FreeStarFall();
    const CParticleSystemInfo* splashInfo = Resources() ? Resources()->GetPSParam(kSplashFile) : nullptr;
    const CParticleSystemInfo* fallInfo = Resources() ? Resources()->GetPSParam(kFallFile) : nullptr;
    // Resets clock, states and the done flag of an earlier fall; the descriptions are set
    // afterwards because this assignment replaces them too.
    starFall_ = CStarFall{};
    starFall_.splashInfo = splashInfo;
    starFall_.fallInfo = fallInfo;
    starFall_.active = true;
    for (int i = 0; i < kStarFallCount; ++i) {
        CFallingStar& s = starFall_.stars[size_t(i)];
        s.x = g_engine ? g_engine->Random_Int(kFallXMin, kFallXMax) : kFallXMin;
        s.y = g_engine ? g_engine->Random_Int(kFallYMin, kFallYMax) : kFallYMin;
        // Staggers the starts: star 100 begins 7 seconds into the fall.
        s.startTime = i * kFallGap;
    }
}

// A star's two systems are made when it starts falling rather than all 400 at once:
// until then they would hold no particle, and making them all in one frame stalls it.
void CSky::LaunchFallingStar(CFallingStar& s) {
    if (starFall_.splashInfo) {
        s.splash = std::make_unique<CParticleSystem>();
        s.splash->Init(starFall_.splashInfo);
        // Only placed here; UpdateStarFall fires it when the star lands, whereas the falling
        // system below emits at once.
        s.splash->MoveTo(float(s.x), float(s.y), true);
    }
    if (starFall_.fallInfo) {
        s.fall = std::make_unique<CParticleSystem>();
        s.fall->Init(starFall_.fallInfo);
        s.fall->FireAt(float(kFallStartX), float(kFallStartY));
    }
}

int CSky::CountPresent() const {
    int n = 0;
    for (const CSkyStar& s : stars_) n += s.present ? 1 : 0;
    return n;
}

int CSky::CountShown() const {
    int n = 0;
    for (const CSkyStar& s : stars_) n += (s.present && !s.hidden) ? 1 : 0;
    return n;
}

int CSky::ParticleSystemCount() const {
    int n = meteor_.system ? 1 : 0;
    for (const CFallingStar& s : starFall_.stars) n += (s.splash ? 1 : 0) + (s.fall ? 1 : 0);
    return n;
}

int CSky::TargetCount(int total) const {
    double share;
    if (starFall_.active) {
        // During the fall the sky fills up with the share of falling stars that have started.
        share = starFall_.startedFraction;
    } else {
        int level = 0, rows = 0;
        bool outroSeen = false;
        if (g_links.progress) g_links.progress(&level, &rows, &outroSeen);
        double progress = 0;
        // An empty list, a level past the end of a short list or a negative one must
        // not push the target out of range.
        if (rows > 0 && !starFall_.done && !outroSeen) progress = std::clamp(double(level) / rows, 0.0, 1.0);
        // The sky thins out as levels advance, and is back at full share once the fall is done or
        // the outro has been seen.
        share = 1 - progress;
    }
    // Level 5 of 10 gives 0.5 * 3350 + 150 = 1825, but with 1500 stars present the cap makes it
    // 1400. With 80 present the cap is -20, which the next line raises to 0.
    const double n = std::min(double(total - kTargetKeep), share * kTargetSpan + kTargetFloor);
    return std::max(0, int(n));
}

void CSky::Update(double dt) {
    clock_ += dt;
    int total = 0, visible = 0;
    for (const CSkyStar& s : stars_) {
        if (!s.present) continue;
        ++total;
        if (!s.hidden) ++visible;
    }
    // Order matters: balancing updates the shown count, and BirthStars then uses that count to
    // decide whether a newborn starts hidden.
    const int target = TargetCount(total);
    if (ready_) visible = BalanceShown(target, visible, total);
    BirthStars(target, visible);
    UpdateStars(dt);
    UpdateMeteor(dt);
    if (starFall_.active) UpdateStarFall(dt);
}

// Hides or shows stars in random slots until the shown count is back on the target;
// it stops when no star of the kind it looks for is left. Answers the new shown count.
int CSky::BalanceShown(int target, int visible, int total) {
    // Once outside the band, the count goes all the way back to the target: with a target of 500,
    // 508 shown stays, while 515 hides 15.
    if (visible > target + kShownBand) {
        int toHide = visible - target;
        // Unsuitable slots are skipped without being counted, so the second condition is what ends
        // the loop when no shown star is left. The loop below relies likewise on total being the
        // number of stars present.
        while (toHide > 0 && visible > 0) {
            CSkyStar& s = stars_[size_t(RandomSlot())];
            if (!s.present || s.hidden) continue;
            s.hidden = true;
            --toHide;
            --visible;
        }
    } else if (visible < target - kShownBand) {
        int toShow = target - visible;
        while (toShow > 0 && visible < total) {
            CSkyStar& s = stars_[size_t(RandomSlot())];
            if (!s.present || !s.hidden) continue;
            s.hidden = false;
            --toShow;
            ++visible;
        }
    }
    return visible;
}

void CSky::BirthStars(int target, int& visible) {
    // A long step bears several stars to catch up with the clock. The time moves on before
    // anything else, so a star dropped for want of a slot cannot stall the loop.
    while (nextStarTime_ < clock_) {
        nextStarTime_ += R(kBirthGapMin, kBirthGapMax);
        CSkyStar star;
        star.present = true;
        star.angle = R(0, kTwoPi);
        star.y = R(kStarYMin, kStarYMax);
        // About four stars in five are small, with a scale of 0.15 to 0.2; the others reach up to
        // 0.4.
        const double m = R(0, 1) >= kLargeStarChance ? kLargeScaleMax : kSmallScaleMax;
        star.scale = R(kScaleMin, m);
        star.brightness = R(kBrightnessMin, 1);
        star.intensity = 1;
        star.age = 0;
        star.x = 0;
        auto slot = std::find_if(stars_.begin(), stars_.end(), [](const CSkyStar& s) { return !s.present; });
        if (slot == stars_.end()) continue;  // every slot taken: the star is dropped
        if (ready_) star.hidden = visible + 1 > target;
        if (!star.hidden) ++visible;
        *slot = star;
    }
}

void CSky::UpdateStars(double dt) {
    for (CSkyStar& s : stars_) {
        if (!s.present) continue;
        s.age += dt;
        if (s.age > kStarLifetime) {
            // Resetting the record frees the slot. Births run earlier in the step, so it can be
            // reused from the next Update on.
            s = CSkyStar{};
            continue;
        }
        if (!ready_) continue;
        s.intensity = std::clamp(s.age / kFadeInSeconds, 0.0, 1.0);
        // Position follows from age instead of being summed up, so stars share one speed; halfway
        // through its life a star is at 685.
        s.x = (s.age / kStarLifetime) * kDriftSpan + kDriftStart;
    }
}

void CSky::LaunchMeteor(CPicturesSet* city) {
    // The wait counts from this launch, not from the meteor's end, and is set even when no
    // description lets one be made.
    meteor_.timer = R(kMeteorGapMin, kMeteorGapMax);
    meteor_.aimed = false;
    if (city && city->GetElementAlpha(kSkyAimElement) > 0) {
        meteor_.aimed = true;
        meteor_.timer = R(kAimedGapMin, kAimedGapMax);
    }
    meteor_.speed = R(kMeteorSpeedMin, kMeteorSpeedMax);
    // Redraws until the start lies within the allowed span. A free draw fits at the first try; an
    // aimed one may not, since a flat angle puts its start far to the side.
    do {
        if (!meteor_.aimed) {
            meteor_.startX = R(kFreeXMin, kMeteorXMax);
            meteor_.angle = R(kFreeAngleMin, kFreeAngleMax);
        } else {
            // The straight line from (start x, -20) through the aim point.
            meteor_.angle = R(kAimedAngleMin, kAimedAngleMax);
            // An angle of half pi gives a tangent of 0, so the meteor starts straight above the
            // aim point.
            meteor_.startX = std::tan(meteor_.angle - kHalfPi) * (kAimY - kMeteorStartY) + kAimX;
        }
    } while (!(kMeteorXMin <= meteor_.startX && meteor_.startX <= kMeteorXMax));
    if (!meteor_.info) return;  // no description, no meteor
    meteor_.system = std::make_unique<CParticleSystem>();
    meteor_.system->Init(meteor_.info);
    meteor_.system->FireAt(float(meteor_.startX), float(kMeteorStartY));
    meteor_.age = 0;
}

void CSky::UpdateMeteor(double dt) {
    CPicturesSet* city = g_links.citySet ? g_links.citySet() : nullptr;
    meteor_.timer -= dt;
    // A star fall holds back new meteors, but one already in flight carries on to its end.
    if (meteor_.timer <= 0 && !meteor_.system && !starFall_.active) LaunchMeteor(city);
    if (!meteor_.system) return;
    CParticleSystem& ps = *meteor_.system;
    ps.Update(float(dt));
    meteor_.age += dt;
    const double x = meteor_.startX + std::cos(meteor_.angle) * meteor_.age * meteor_.speed;
    const double y = std::sin(meteor_.angle) * meteor_.age * meteor_.speed + kMeteorStartY;
    ps.MoveTo(float(x), float(y), false);
    const double d2 =
        meteor_.aimed ? (kAimY - y) * (kAimY - y) + (kAimX - x) * (kAimX - x) : kFreeDistanceSquared;
    // A fast meteor can step over the small circle around the aim point, so an aimed one also ends
    // as soon as it is below it.
    if (y > kMeteorEndY || x < 0 || x > kMeteorEndX || d2 < kAimRadiusSquared || (meteor_.aimed && y > kAimY)) {
        ps.Stop(true);
        if (city) city->FireElement(kSkyMeteorEndElement);
    }
    // Comes last because ps refers to the system that this destroys.
    if (ps.IsStopped()) meteor_.system.reset();
}

void CSky::UpdateStarFall(double dt) {
    starFall_.clock += dt;
    int startedCount = 0;
    bool running = false;
    for (CFallingStar& s : starFall_.stars) {
        // Systems are stepped whatever the star's state, so the trail of a landed star can die out
        // while its splash plays.
        if (s.fall) s.fall->Update(float(dt));
        if (s.splash) s.splash->Update(float(dt));
        if (!s.done) {
            switch (s.state) {
            case CFallingStar::Waiting:
                if (s.startTime < starFall_.clock) {
                    s.started = true;
                    s.state = CFallingStar::Falling;
                    LaunchFallingStar(s);
                }
                break;
            case CFallingStar::Falling:
                s.progress += dt;
                // The fall takes one second, with progress as the share of the way: 0.25 is a
                // quarter of the path from the common start to the star's landing place.
                if (s.progress <= 1) {
                    if (s.fall)
                        s.fall->MoveTo(float((s.x - kFallStartX) * s.progress + kFallStartX),
                                       float((s.y - kFallStartY) * s.progress + kFallStartY), false);
                } else {
                    if (s.fall) s.fall->Stop(false);
                    s.state = CFallingStar::Splashing;
                    if (s.splash) s.splash->FireAt(float(s.x), float(s.y));
                }
                break;
            case CFallingStar::Splashing:
                // Without a splash description the star is done once it has landed.
                if (!s.splash || s.splash->IsStopped()) {
                    s.done = true;
                    s.state = CFallingStar::Done;
                }
                break;
            default:
                break;
            }
        }
        if (s.state != CFallingStar::Waiting) ++startedCount;
        // A fall and splash outlast the 0.07 seconds to the next start, which keeps this true
        // until the last stars finish. The first step needs a dt above 0, or no star has started
        // and the fall ends at once.
        if (!s.done && s.started) running = true;
    }
    starFall_.startedFraction = double(startedCount) / kStarFallCount;
    if (!running) {
        starFall_.active = false;
        starFall_.done = true;
        // Nothing of it is drawn any more: its systems go now rather than with the sky.
        FreeStarFall();
    }
}

double CSky::DrawLag() const {
    constexpr double kPixelsPerSecond = kDriftSpan / kStarLifetime;
    // The part of a pixel the common drift has gone beyond the last whole one: after 12.7 pixels
    // it is 0.7. Subtracting it makes stars move in whole pixels, together, instead of shimmering
    // between them.
    return std::fmod(clock_, 1 / kPixelsPerSecond) * kPixelsPerSecond;
}

void CSky::Render(double, double, double alpha, double, double) {
    if (picture_) {
        const double lag = DrawLag();
        for (const CSkyStar& s : stars_) {
            if (!s.present || s.hidden || s.intensity == 0) continue;
            if (s.x < kDrawXMin || s.x > kDrawXMax || s.y < kDrawYMin || s.y > kDrawYMax) continue;
            // Brightness is fixed at birth, intensity is the fade-in and alpha comes from the
            // caller; the meteor and the fall below are drawn at full alpha regardless of it.
            picture_->Render(s.x - lag, s.y, s.brightness * s.intensity * alpha, s.scale, s.angle, false);
        }
    }
    if (meteor_.system) meteor_.system->Render(1);
    if (starFall_.active)
        for (const CFallingStar& s : starFall_.stars) {
            if (s.splash) s.splash->Render(1);
            if (s.fall) s.fall->Render(1);
        }
}
