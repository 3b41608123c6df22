// CPersonage: a story scene, a few pages of text over a picture, one page per click on
// its continue control.
//
// The scene's pictures and controls are the dialog "dialogs\personage.xml"; its pages
// come from "graph\city\personage.xml", from every top-level Personage element whose
// name is the scene's name (compared exactly), in file order. A page whose txt is "2"
// is empty and plays a storm: a flash with thunder, sparkles, a swap of the
// background pictures, and then the scene moves on by itself. "Intro" also shows a
// night sky (CSky on element 88) with shooting stars and ignores every message for
// its first kIntroBlockSeconds; "Outro" marks the outro seen when its last page is
// clicked away. After the last page the dialog fades out, and when it has, the scene
// reports screen_report::kSceneOver (with no sender) to its owner, once; the owner
// deletes the scene in that call.
//
// Rules the file leaves open, as this scene reads them: a Text without txt is no page;
// a negative pause counts as 0; every storm starts from its own clock at 0 and flashes
// and thunders exactly once, on the first update past kFlashAt, whatever the frame
// step; a storm moves on by itself only while its own page is still shown (in the
// outro its page can be clicked through). A missing element the scene addresses, or
// one of another kind, does nothing (a missing burst counts as finished). A file that
// cannot be read whole gets one box naming it, as does one whose scene lacks its
// continue control or, in the intro, its sky; either way the scene still ends.
//
// Made and owned by the main menu (g_mainMenu), which updates it every frame; the
// dialog takes its own clicks and draws itself. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "framework/pictures/message.h"

class CParticleSystem;
class CPicturesSet;
class CSky;
class CSoundSample;

class CPersonage : public CMessage {
public:
    static constexpr const char* kDialogFile = "dialogs\\personage.xml";
    static constexpr const char* kPagesFile = "graph\\city\\personage.xml";
    static constexpr const char* kThunderSound = "thunder.ogg";
    static constexpr const char* kPageFont = "FONT_text_italic";
    static constexpr const char* kIntroName = "Intro";
    static constexpr const char* kOutroName = "Outro";
    static constexpr const char* kStormText = "2";
    static constexpr const char* kUnreadableCaption = "Cannot read the story pages";
    static constexpr const char* kMissingElementCaption = "Story scene without its element";

    // Elements of the dialog.
    static constexpr int kTitleId = 2;        // intro: fades in at 6 s; out during a storm
    static constexpr int kPortraitId = 3;     // intro: fades in at 6 s
    static constexpr int kCalmId = 4;         // the storm's swap: faded out (not in the outro)
    static constexpr int kStormId = 5;        // faded in (out in the outro)
    static constexpr int kOutroStormId = 6;   // the outro's storm picture: faded in
    static constexpr int kSparkleId = 7;      // particles fired again while the storm rages
    static constexpr int kFlashId = 9;        // fired with the thunder
    static constexpr int kFirstPageId = 10;   // page n is element 10 + n
    static constexpr int kSkyBackId = 87;     // intro: shown
    static constexpr int kSkyId = 88;         // intro: the night sky's place
    static constexpr int kFirstBurstId = 100;  // shooting star i: burst 100 + i
    static constexpr int kFirstTrailId = 110;  // and trail 110 + i
    static constexpr int kContinueId = 1000;

    // Where the pages are written.
    static constexpr double kPageX = 352, kPageY = 256, kPageX2 = 902, kPageY2 = 451;
    static constexpr double kPageFade = 0.5;
    static constexpr double kIntroBlockSeconds = 6.0;
    static constexpr double kIntroFadeIn = 1.0;

    // The storm: its flash after kFlashAt (the clock then jumps by kFlashJump), the
    // sparkles from kSparkleFrom, the swap after kStormEnd, the hold of kHoldSeconds.
    static constexpr double kFlashAt = 0.1;
    static constexpr double kFlashJump = 0.3;
    static constexpr double kSparkleFrom = 2.0;
    static constexpr double kStormEnd = 4.0;
    static constexpr double kHoldSeconds = 2.0;
    static constexpr double kSwapFade = 0.5;

    // The intro's shooting stars: the first after kFirstStarWait at (kFirstStarX,
    // kFirstStarY), the next kSecondStarWait later, then every 0.1 to 0.3 s while a
    // record is free; a star is dropped below kStarDropY.
    static constexpr int kShootingStars = 5;
    static constexpr double kFirstStarWait = 2.0;
    static constexpr double kSecondStarWait = 2.0;
    static constexpr double kFirstStarX = 900, kFirstStarY = 200;
    static constexpr double kStarDropY = 800;

    enum StormState { StormIdle = 0, StormFlash = 1, StormSwap = 2, StormHold = 3, StormOver = 4 };

    struct ShootingStar {
        enum State { Free = 0, Burst = 1, Falling = 2 };
        double x = 0, y = 0, vx = 0, vy = 0, ax = 0, ay = 0;
        int state = Free;
    };

    CPersonage();
    ~CPersonage() override;
    CPersonage(const CPersonage&) = delete;
    CPersonage& operator=(const CPersonage&) = delete;

    // Loads the dialog and the scene's pages; the owner gets kSceneOver at the end.
    void Start(CMessage* owner, const char* name);
    // Continue (kContinueId) from any sender, the dialog's fade-out (kFadedOut).
    void OnMessage(int code, CPicturesSet* sender) override;
    void Update(double dt);

    // Views for the owner and for tests.
    bool IsOutro() const { return outro_; }
    bool IsIntro() const { return intro_; }
    CPicturesSet* Dialog() const { return dialog_.get(); }
    CSky* Sky() const { return sky_; }
    int Page() const { return page_; }
    int PageCount() const { return pageCount_; }
    double Pause() const { return pause_; }
    bool StormGuard() const { return stormGuard_; }
    int StormState() const { return stormState_; }
    double StormClock() const { return stormClock_; }
    double IntroClock() const { return introClock_; }
    const std::array<ShootingStar, kShootingStars>& Stars() const { return stars_; }
    bool Reported() const { return reported_; }

private:
    void LoadPages(const std::string& name);
    void AddPage(const char* text, double scale, int lineSpace);
    void NextPage();
    void UpdateStorm(double dt);
    void UpdateStars(double dt);
    void LaunchStar();
    // The particle system of a Ps element, or null (missing, or of another kind).
    CParticleSystem* Particles(int id) const;

    std::unique_ptr<CPicturesSet> dialog_;
    CMessage* owner_ = nullptr;
    CSoundSample* thunder_ = nullptr;
    CSky* sky_ = nullptr;  // the intro's, owned by element 88
    int page_ = 0;
    int pageCount_ = 0;
    double pause_ = 0;
    bool outro_ = false;
    bool intro_ = false;
    bool stormGuard_ = false;
    int stormState_ = StormIdle;
    double stormClock_ = 0;
    bool stormFlashed_ = false;
    int stormPage_ = -1;  // the page whose storm runs
    bool closing_ = false;
    bool reported_ = false;
    double starClock_ = 0;
    int starPhase_ = 0;
    bool firstStar_ = false;
    double starDelay_ = 0;
    double introClock_ = 0;
    std::array<ShootingStar, kShootingStars> stars_{};
};
