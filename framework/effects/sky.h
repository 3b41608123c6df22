// CSky: the animated night sky behind the city and the intro and outro scenes, the
// payload of a Special element (id 88) of their picture set, which updates and draws it.
//
// Rules:
// - Up to kSkyStarSlots stars are born at random heights every 0.05 to 0.1 s, drift
//   from left to right across the canvas over kStarLifetime seconds and fade in over
//   their first three. The number shown follows the player's progress: the further
//   along the level list, the fewer stars, until the star fall or the outro brings them
//   back. Stars are hidden or shown in random slots once the shown count leaves a band
//   of +-10 around the target.
// - Stars are drawn where they stood at the last whole-pixel step of the drift (every
//   kStarLifetime / 1410 s, about six times a second): the sky moves on by one pixel
//   at once, each star keeping its place between pixels, and the frames between two
//   steps draw the same stars, which a device that redraws only what changed then
//   leaves alone. Their positions themselves follow their age exactly.
// - Every few seconds a meteor shoots down from the top edge; while element 850 of the
//   city's picture set shows, meteors are aimed at (280, 340). A meteor's end fires
//   element 853 of the city's set.
// - StartStarFall (once, from the city) throws 200 falling stars from (280, 320) into
//   the sky, 0.07 s apart, each ending in a splash; each star's two particle systems
//   live from its start to the end of the fall.
// - The sky reads the game only through CSkyLinks, which the city installs: framework
//   code includes nothing of the game. Without links the progress is 0 and there is no
//   city set (element 850 reads 0 and nothing is fired).
// - Random numbers come from the engine (Kiln::Random_Float, Random_Int), so a seeded
//   engine repeats a sky exactly. The effect descriptions and the star picture belong
//   to the resource manager; the sky owns its particle systems and frees them all when
//   it is destroyed.
// - LiveCount counts the skies alive: a picture set destroys an owned Special payload
//   only while at least one sky lives.
// Main thread only.
#pragma once

#include <array>
#include <memory>

#include "framework/effects/particle_system.h"
#include "framework/pictures/pictures_set.h"

class CTextureRegion;

constexpr int kSkyStarSlots = 3500;
constexpr int kStarFallCount = 200;
constexpr int kSkyWarmUpSteps = 15000;
constexpr double kSkyStepSeconds = 1.0 / 60;
constexpr double kStarLifetime = 250;
// Element ids of the city's picture set that the meteors read and fire.
constexpr int kSkyAimElement = 850;
constexpr int kSkyMeteorEndElement = 853;

// What the sky reads of the game. Each hook may be null; see the defaults.
struct CSkyLinks {
    // The active profile's level row, the number of rows of the level list and
    // whether the outro was seen. Default: no rows (progress 0), not seen.
    void (*progress)(int* level, int* rows, bool* outroSeen) = nullptr;
    // The city's picture set, or null while there is none. Default null.
    CPicturesSet* (*citySet)() = nullptr;
};

struct CSkyStar {
    bool present = false;
    double brightness = 0;
    double age = 0;
    double angle = 0;
    double scale = 0;
    double intensity = 1;
    double x = 0, y = 0;
    bool hidden = false;
};

struct CSkyMeteor {
    double age = 0;
    double timer = 0;
    std::unique_ptr<CParticleSystem> system;  // null while no meteor flies
    const CParticleSystemInfo* info = nullptr;
    double angle = 0;
    double startX = 0;
    double speed = 0;
    bool aimed = false;
};

struct CFallingStar {
    enum State { Waiting = 0, Falling = 1, Splashing = 2, Done = 3 };
    int x = 0, y = 0;
    // Made when the star starts falling; null before, and without its description.
    std::unique_ptr<CParticleSystem> splash;
    std::unique_ptr<CParticleSystem> fall;
    double progress = 0;
    double startTime = 0;
    bool done = false;
    bool started = false;
    int state = Waiting;
};

struct CStarFall {
    bool active = false;
    double clock = 0;
    double startedFraction = 0;
    std::array<CFallingStar, kStarFallCount> stars;
    const CParticleSystemInfo* splashInfo = nullptr;
    const CParticleSystemInfo* fallInfo = nullptr;
    bool done = false;
};

class CSky : public CSpecialPicturesSet {
public:
    static constexpr const char* kStarPicture = "graph\\particles\\010.png";
    static constexpr const char* kMeteorFile = "particles\\meteor.psi";
    static constexpr const char* kSplashFile = "graph\\city\\star_splash.psi";
    static constexpr const char* kFallFile = "graph\\city\\star_fall.psi";
    // Where every falling star starts, and the point aimed meteors pass through.
    static constexpr double kFallStartX = 280, kFallStartY = 320;
    static constexpr double kAimX = 280, kAimY = 340;

    CSky();
    ~CSky() override;
    CSky(const CSky&) = delete;
    CSky& operator=(const CSky&) = delete;

    // Loads the star picture and the meteor description, then fills the sky by
    // simulating kSkyWarmUpSteps steps of 1/60 s (stars born and aged, not yet placed or
    // counted) and one more step with the stars placed; then loads the star fall's
    // descriptions. The flag changes nothing (the city passes false, the scenes true).
    // Tests may ask for fewer warm-up steps.
    void Init(bool scene, int warmUpSteps = kSkyWarmUpSteps);
    // Starts the star fall again from its beginning (freeing a previous one).
    void StartStarFall();
    void Update(double dt) override;
    // Only alpha is used: the stars take it, meteors and falling stars ignore it.
    void Render(double x, double y, double alpha, double scale, double angle) override;

    // The number of shown stars the sky heads for, given the number present: at most
    // total - 100 and never below 0; (1 - progress) x 3350 + 150, where progress is
    // level / rows clamped to 0..1 (0 without rows, once the star fall is done or when
    // the outro was seen), or, while the star fall runs, its started fraction x 3350
    // + 150.
    int TargetCount(int total) const;

    static void SetLinks(const CSkyLinks& links);
    // Makes a sky (Init with the scene flag) and gives it to the first element of the
    // set with that id when that is a Special without a payload: the set owns it and
    // destroys it with the element. Null, and no sky kept, without such an element.
    static CSky* AttachNew(CPicturesSet& set, int id, bool scene);
    static int LiveCount();

    // Views for tests and the benchmark.
    const std::array<CSkyStar, kSkyStarSlots>& Stars() const { return stars_; }
    std::array<CSkyStar, kSkyStarSlots>& MutableStars() { return stars_; }
    const CSkyMeteor& Meteor() const { return meteor_; }
    CSkyMeteor& MutableMeteor() { return meteor_; }
    const CStarFall& StarFall() const { return starFall_; }
    CStarFall& MutableStarFall() { return starFall_; }
    double Clock() const { return clock_; }
    bool Ready() const { return ready_; }
    int CountPresent() const;
    int CountShown() const;
    // The number of particle systems the sky holds (meteor and star fall).
    int ParticleSystemCount() const;

private:
    // How far the drift has gone since its last whole-pixel step, in pixels (0 to 1).
    double DrawLag() const;
    void UpdateStars(double dt);
    int BalanceShown(int target, int visible, int total);
    void BirthStars(int target, int& visible);
    void UpdateMeteor(double dt);
    void LaunchMeteor(CPicturesSet* city);
    void UpdateStarFall(double dt);
    void LaunchFallingStar(CFallingStar& star);
    void FreeStarFall();

    std::array<CSkyStar, kSkyStarSlots> stars_;
    CTextureRegion* picture_ = nullptr;
    double clock_ = 0;
    double nextStarTime_ = 0;
    bool ready_ = false;
    CSkyMeteor meteor_;
    CStarFall starFall_;
};
