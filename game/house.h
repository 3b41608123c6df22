// CHouse (g_house): the harbour town that the player rebuilds between levels.
//
// The town is one picture set ("graph\city\city.xml", z 5, under the menu and the
// board) that shows every part of it twice, and the changes of "graph\city\changes.xml"
// that rebuild it: the change with first element id startId owns the ids startId to
// startId + 99, of which startId .. startId + 49 show the part before the change and
// startId + 50 .. startId + 99 after it. Each change belongs to a match-3 level; when
// that level is won the menu starts the change's build (StartBuild): glowing trails fly
// in from outside the canvas at their times, and as each arrives its parts swap from
// the old picture to the new one with a flash, a burst and a jolt of the town. Ids
// 30000 to 30003 of the set are effect triggers. The night sky (CSky) is the set's
// Special element 88; the town gives it the player's progress and itself as the city
// set.
//
// One instance, made and loaded by the game screen (CGame), which owns it and deletes
// it when it rebuilds its screens; g_house points at it meanwhile. The town's flyers
// are drawn after the set by its post-render hook. Bad data never stops the town: the
// problems of changes.xml (unreadable, a change without startId, a colour that is no
// number) are told in one box for the file, a trail without its first element in a
// box of its own when it would fly; the rest goes on. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/pictures/message.h"

class CBeamSystem;
class CLightningFX;
class CPSPolyTrailEffectHouse;
class CParticleSystem;
class CPicturesSet;
class CSky;
class CSoundSample;
struct CBeamSystemInfo;
struct CLightningFXParams;
struct CParticleSystemInfo;

constexpr int kMaxCityChanges = 50;
constexpr int kMaxChangeTrails = 30;
constexpr int kMaxTrailObjects = 20;
// A trail starts at most this many seconds into its build, so that every build ends.
constexpr double kMaxTrailDelay = 30.0;

// One "Trail" of a change: a flight that starts at its time after the build began and
// sets off its objects (element ids of the city set) when it arrives.
struct CityTrail {
    bool valid = false;
    bool fired = false;
    double time = 0;
    std::array<int, kMaxTrailObjects> objects{};  // in file order; 0 ends the list
    uint32_t colour = 0x50DD70;                     // RGB
    int x = 0, y = 0;                               // the target when both are non-zero
};

// One "Change" of changes.xml.
struct CityChange {
    int level = 0;  // the level list's row of the change's match-3 level; 0 for none
    std::array<CityTrail, kMaxChangeTrails> trails;
    std::string title;
    std::string whenReady;  // the scene to start once built; empty or "---" for none
    int startId = 0;        // 0: the change owns no element ids
};

// One flight of a build.
struct CityFlyer {
    CityFlyer();
    ~CityFlyer();
    CityFlyer(CityFlyer&&) noexcept;
    CityFlyer& operator=(CityFlyer&&) noexcept;

    std::unique_ptr<CPSPolyTrailEffectHouse> trail;
    std::unique_ptr<CParticleSystem> hit;  // none until it arrives (or without its description)
    std::unique_ptr<CBeamSystem> stars;
    int change = 0;  // 1-based index of the change whose trail it flies
    int trailIndex = 0;
    int objectId = 0;
    bool arrived = false;
    bool silent = false;  // a pure delay: no sound, never drawn
};

class CHouse : public CMessage {
public:
    static constexpr const char* kCityFile = "graph\\city\\city.xml";
    static constexpr const char* kChangesFile = "graph\\city\\changes.xml";
    static constexpr const char* kTrailFile = "particles\\house_morph_trail.psi";
    static constexpr const char* kHitFile = "particles\\house_morph_area_hit.psi";
    static constexpr const char* kStarFile = "particles\\star_appears.psb";
    static constexpr const char* kAuroraFile = "particles\\aurora.lfx";
    static constexpr const char* kUnreadableCaption = "Cannot read city changes";
    static constexpr const char* kNoStartIdCaption = "City change without startId";
    static constexpr const char* kBadColourCaption = "Trail colour is no hexadecimal number";
    static constexpr const char* kNoTargetCaption = "Cannot find city element";
    static constexpr int kSetZ = 5;
    static constexpr int kSkyId = 88;
    static constexpr int kFirstStageId = 100;
    static constexpr int kLastStageId = 29999;
    static constexpr int kIdsPerChange = 100;
    static constexpr int kBuiltOffset = 50;
    static constexpr int kRaysTrigger = 30000;
    static constexpr int kSparksTrigger = 30001;
    static constexpr int kStarFallTrigger = 30002;
    static constexpr int kSparksStopTrigger = 30003;
    static constexpr int kCompletedStage = 33;
    static constexpr int kNoLevel = 200;  // a "level" of 200 is no level

    CHouse();
    ~CHouse() override;
    CHouse(const CHouse&) = delete;
    CHouse& operator=(const CHouse&) = delete;

    // Builds the town for its owner (the game screen): the set, its sky, the sounds, the
    // changes and the effect descriptions. A missing changes.xml leaves no changes.
    void Load(CMessage* owner);
    // Reads the changes from a changes.xml text (as Load does after reading the file);
    // problems go to the file's one error box.
    void LoadChanges(std::string_view text);
    // Shows every part as the active profile's level says: a change is built once its
    // level lies behind the player (all of them for a profile that completed the game).
    void UpdateStage();
    // The 1-based index of the first change of that level row; 0 when none or when the
    // profile has completed the game.
    int FindChangeForLevel(int row) const;
    // The match-3 rows from the current level up to the nearest change at or after it,
    // both counted; 0 when none lies ahead or the profile has completed the game.
    int CountLevelsToNextChange() const;
    // Starts (or restarts, replacing the pending one) the build of change 1..count.
    void StartBuild(int change);
    bool IsBusy() const { return pending_ != 0; }
    // The build, the weather layers and the jolt; every frame, from the game screen.
    void Update(double dt);
    // The post-render hook's work: every flyer that is not silent.
    void RenderFlyers();

    // One rule for "built" shared by the stage and the flyers: an id owned by a change
    // shows the built part when it lies more than 49 above the change's startId; an
    // id of no change, when its last two digits are 50 or more.
    bool IsBuiltId(int id) const;
    // The 1-based index of the change that owns the id; 0 for none.
    int OwnerOf(int id) const;

    void OnMessage(int code, CPicturesSet* sender) override {}

    // Views for the game, the scenes and tests.
    CPicturesSet* City() const { return city_.get(); }
    CSky* Sky() const { return sky_; }
    int Stage() const { return stage_; }
    int ChangeCount() const { return changeCount_; }
    const CityChange& Change(int index) const { return changes_[size_t(index - 1)]; }
    int Pending() const { return pending_; }
    double BuildTimer() const { return buildTimer_; }
    double Shake() const { return shake_; }
    const std::vector<CityFlyer>& Flyers() const { return flyers_; }
    bool AuroraBuilt() const { return auroraA_ != nullptr; }

private:
    void LoadSamples();
    void LoadEffects();
    void FireTrails(int change);
    void LaunchFlyer(int change, int trailIndex);
    void UpdateFlyers(double dt);
    void Arrive(CityFlyer& flyer);
    void TriggerObject(int id);
    void FinishBuild();
    void KeepWeather();
    void Jolt(double dt);

    std::unique_ptr<CPicturesSet> city_;
    CMessage* owner_ = nullptr;
    CSky* sky_ = nullptr;  // owned by element 88 of the set
    int stage_ = 0;
    std::array<CityChange, kMaxCityChanges> changes_;
    int changeCount_ = 0;
    double buildTimer_ = 0;
    std::vector<CityFlyer> flyers_;
    int pending_ = 0;
    const CParticleSystemInfo* trailInfo_ = nullptr;
    const CParticleSystemInfo* hitInfo_ = nullptr;
    const CBeamSystemInfo* starInfo_ = nullptr;
    int currentObject_ = 0;
    double shake_ = 0;
    CSoundSample* hitSound_ = nullptr;
    CSoundSample* flySound_ = nullptr;
    CSoundSample* shootSound_ = nullptr;
    CSoundSample* waterfallSound_ = nullptr;
    CSoundSample* rainSound_ = nullptr;
    CSoundSample* rainFadeInSound_ = nullptr;
    CSoundSample* raysSound_ = nullptr;
    CSoundSample* sparksSound_ = nullptr;
    CSoundSample* starsSound_ = nullptr;
    // Built at load time and never drawn.
    std::unique_ptr<CLightningFXParams> aurora_;
    std::unique_ptr<CLightningFX> auroraA_, auroraB_;
    double auroraValue_ = 0;
};

extern CHouse* g_house;
