// CPictureGame: what the hidden-object game (CHog) and the find-the-difference game
// (CFtd) have in common: a scene of small pictures laid over a back picture, found by
// a click on their opaque pixels.
//
// Both games have one main dialog (the derived game's file) with a skip button, a hint
// button recharged over kRechargeSeconds (its bar, its sparks and its ready effects),
// the shared skip and completion dialogs, a level-1 bubble now and then, and the same
// close: the completion dialog closed (or the skip confirmed), the main dialog slides
// out, fades out, and its fade-out end makes the game report its code
// (game/screen_reports.h) once to the owner, which reads IsSkipped (and IsCompleted, set once a cleared game has counted
// itself in the profile's HogCompleted) and deletes the game.
//
// Pictures are hit by a pixel test: a click probes kProbeCount points around it on
// the picture's alpha, read from the picture's own rectangle of its texture (a
// texture-pack region as well as a whole image). The hint sends a green trail from
// the hint button to a random picture still to find and recharges.
//
// Bad content never stops play: a layout file that cannot be read, or that has no
// layout for the level (or one with nothing to find), shows an error box and the game
// reports at its first frame, neither cleared nor skipped; each loader's other
// problems (pictures beyond kMaxPictures, pictures that do not load) join the file's
// one box (CLoadProblems), each naming the file and the level.
//
// "Over" (the game cleared, or the skip confirmed) blocks the hint and skip buttons
// and every click. Everything is drawn by the dialogs; the hint trail by the main
// dialog's post-render hook, which reaches the current game through one global
// pointer. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "framework/effects/spline_path_mover.h"
#include "game/minigames/mini_game.h"

class CBeamSystemInfo;
class CHint;
class CPSPolyTrailEffect;
class CParticleSystemInfo;
class CPicturesSet;
class CSoundSample;
class CTextureRegion;

// One picture of a layout. Both games use the hidden picture and its top-left
// (xh, yh); the hidden-object game also the open picture shown when found at (x, y)
// and the panel picture at (hx, hy); find the difference its coin flag, and its open
// picture for coin pictures only.
struct CPicturePiece {
    CTextureRegion* hidden = nullptr;
    CTextureRegion* open = nullptr;
    CTextureRegion* panel = nullptr;
    int x = 0, y = 0;
    int xh = 0, yh = 0;
    int hx = 0, hy = 0;
    int w = 0, h = 0;  // the hidden picture's size
    bool coin = false;
};

// Where a picture is in its game: the stage (0 none, 1 to find, 2 just found, then
// the game's own stages up to 5, done), the stage's clock, the side it was found on
// (find the difference) and its flight into the panel (hidden object).
struct CPictureProgress {
    int stage = 0;
    double clock = 0;
    bool left = false;
    std::unique_ptr<CSplinePathMover> mover;
};

class CPictureGame : public CMiniGame {
public:
    static constexpr int kMaxPictures = 30;
    static constexpr int kMainZ = 125;
    static constexpr double kRechargeSeconds = 30.0;
    static constexpr double kStuckSeconds = 20.0;
    static constexpr double kIntroShiftAt = 0.5;
    static constexpr double kIntroEnd = 1.5;
    static constexpr int kTutorialLevel = 1;
    static constexpr int kMusicTrack = 3;
    static constexpr uint32_t kMusicFadeMs = 1500;
    static constexpr uint32_t kCompleteMusicFadeMs = 700;
    static constexpr uint32_t kTrailColour = 0x98E742;  // red 152, green 231, blue 66

    // Elements of the main dialog.
    static constexpr int kSkipId = 3;
    static constexpr int kHintId = 4;
    static constexpr int kChargeBarId = 5;
    static constexpr int kReadyEffectId = 6;
    static constexpr int kReadyGlowId = 7;
    static constexpr int kChargeSparkId = 8;
    static constexpr int kCoinsTextId = 38;
    static constexpr int kBackId = 100;
    static constexpr int kHiddenBaseId = 130;
    static constexpr int kOpenBeamBaseId = 190;
    static constexpr int kHintFinishId = 931;

    static constexpr const char* kOpenBeamFile = "hog\\open.psb";
    static constexpr const char* kHintFinishFile = "graph\\hog\\hint_finish.psb";
    static constexpr const char* kTrailParticlesFile = "particles\\to_sunduk_green.psi";
    static constexpr const char* kStuckHint = "Hints\\ftd_hint_stuck.xml";

    // The probes of the pixel test, in their order: the click and two rings round it.
    static constexpr int kProbeCount = 21;
    static constexpr std::array<std::array<int, 2>, kProbeCount> kProbes = {{
        {0, 0},  {-5, 0}, {-3, -3}, {0, -5},   {3, -3}, {5, 0},  {3, 3},  {0, 5},  {-3, 3}, {-10, 0}, {-8, -3},
        {-3, -8}, {0, -10}, {3, -8}, {8, -3}, {10, 0}, {8, 3}, {3, 8}, {0, 10}, {-3, 8}, {-8, 3},
    }};

    // The game's sounds ("sound\" + kSoundFiles[i]).
    enum ESound {
        Sound_Open,
        Sound_False,
        Sound_Trail,
        Sound_TrailFinish,
        Sound_Fanfare,
        Sound_HintReady,
        Sound_Coin,
        Sound_Click,
        Sound_Count
    };
    static constexpr const char* kSoundFiles[Sound_Count] = {
        "hog_open.ogg",        "hog_false.ogg",           "hog_trail.ogg",
        "hog_trail_finish.ogg", "LevelCompleteFanfares.ogg", "can_use_hint.ogg",
        "blocks_coin_taked.ogg", "mouse_click.ogg"};

    enum class Probe { Miss, Hit, LockFailed };
    // The pixel test of one picture at the point (lx, ly) of the picture's own
    // coordinates: a probe hits on a pixel whose alpha is not 0; a probe outside the
    // picture is skipped. With stopAtTransparent the first probe inside the picture on
    // a transparent pixel ends the test as a miss.
    static Probe ProbePicture(const CTextureRegion* picture, double lx, double ly, bool stopAtTransparent);

    CPictureGame();
    ~CPictureGame() override;

    // Builds the main dialog, reads the level's layout (number clamped to the game's
    // levels), gets the sounds and starts the game's music.
    void Start(CMessage* owner, int number) override;
    void Update(float dt) override;
    void OnMessage(int code, CPicturesSet* sender) override;
    // Reads the layout of level onto the main dialog; false (with its error box) when
    // there is nothing to play.
    virtual bool LoadLayout(int level) = 0;

    // Views for the owner and for tests.
    int LevelNumber() const { return level_; }
    CPicturesSet* MainDialog() const { return main_.get(); }
    CPicturesSet* SkipDialog() const { return skip_.get(); }
    CPicturesSet* CompletionDialog() const { return complete_.get(); }
    CHint* Bubble() const { return hint_.get(); }
    CPSPolyTrailEffect* Trail() const { return trail_.get(); }
    const std::vector<CPicturePiece>& Pictures() const { return pictures_; }
    const CPictureProgress& Progress(int i) const { return progress_[size_t(i)]; }
    int FoundCount() const { return found_; }
    double HintCharge() const { return charge_; }
    double IdleClock() const { return idle_; }
    double IntroClock() const { return intro_; }
    double PlayTime() const { return playTime_; }
    double CompletionClock() const { return completionClock_; }
    bool IsComplete() const { return completeStarted_; }
    bool IsOver() const { return over_; }
    bool IsClosing() const { return closing_; }
    bool Failed() const { return failed_; }
    // The description the charge sparks (element 8) use, the game's own copy.
    const CParticleSystemInfo* SparkInfo() const { return sparkInfo_.get(); }

    // Draws the current game's hint trail (the main dialog's post-render hook).
    static void RenderTrail();

protected:
    // What the derived game says about itself.
    virtual const char* MainFile() const = 0;
    virtual const char* LayoutFile() const = 0;
    virtual int LevelCount() const = 0;
    virtual int ReportCode() const = 0;
    virtual double ChargeSparkX() const = 0;
    virtual double ChargeSparkY() const = 0;
    virtual double TrailStartX() const = 0;
    virtual double TrailStartY() const = 0;
    // The completion dialog opens once the completion clock (0 at the first cleared
    // frame) exceeds this; a negative delay opens it at that frame.
    virtual double CompletionDialogDelay() const = 0;
    // The pictures a hint may point at.
    virtual std::vector<int> HintCandidates() const = 0;
    // Advances every picture by dt; true when nothing is left to find or fly.
    virtual bool UpdatePictures(double dt) = 0;
    virtual void UpdateTexts() = 0;
    // Once, at the first cleared frame, after the shared fanfare and count.
    virtual void OnCleared() {}
    virtual void OnFirstFrame() {}
    virtual void OnIntroEnd() {}
    // Whether the stuck bubble may open (level 1 is asked for already).
    virtual bool StuckBubbleAllowed() const { return true; }
    // The completion dialog's close answer also stops the music.
    virtual bool CompletionCloseStopsMusic() const { return false; }

    // Layout reading shared by the games, inside the loader's gathering of problems
    // (one box for the file). ReadLayoutFile reads and parses the file (false, with
    // its problem, when it cannot); every problem names the file and the level.
    bool ReadLayoutFile(TiXmlEncoding encoding, TiXmlDocument* doc);
    void AddProblem(const std::string& problem);
    // The layout has nothing to play: its problem, and the game reports at its first
    // frame.
    void FailLayout(const std::string& why);
    // A picture of the level ("folder\level\name"), or null (a problem noted as what).
    CTextureRegion* LoadPicture(const char* folder, const char* name, const std::string& what);
    // Reads the level's layout element: its scene ("back") onto the back elements,
    // then each "picture" child: its hidden picture and x, y, xh, yh, after which
    // readPicture reads the game's own attributes and adds the picture's elements (i
    // its index). Pictures beyond kMaxPictures, or whose hidden picture does not load,
    // are left out; a second layout of the level is left out whole.
    using PictureReader = std::function<void(const TiXmlElement& e, CPicturePiece& piece, int i, const std::string& what)>;
    void ReadLayout(const TiXmlElement& layout, const char* folder, const std::vector<int>& backIds,
                    const PictureReader& readPicture);
    bool LayoutRead() const { return layoutRead_; }
    // An int attribute, 0 when absent; held within +-kMaxLayoutNumber (the layout's
    // numbers are places on the canvas, levels and flags), so that no sum of places
    // overflows.
    static constexpr int kMaxLayoutNumber = 1000000;
    static int IntAttribute(const TiXmlElement& e, const char* name);
    // Shows the back picture on a dialog element.
    void ShowBack(int id);
    // A beam on a shared description, or null when it is missing.
    static class CBeamSystem* MakeBeam(const CBeamSystemInfo* info);
    // The shared part of loading: progress, the hint-finish beam (at that z), the
    // charge, the hook.
    void FinishLoading(int finishBeamZ);

    CSoundSample* Sound(ESound s) const { return sounds_[size_t(s)]; }
    void PlaySound(ESound s);
    void PlayMusic(int track, uint32_t fadeMs);
    void OpenBubble(const char* file, int mode);
    bool HintsOn() const;
    // No find this click: the miss sound, unless the hint's trail sound still plays.
    void PlayMiss();
    // Clicks are taken unless the game is over, failed, or asks the skip question.
    bool TakesClicks() const;
    void ResetIdleOnFind();

    CMessage* owner_ = nullptr;
    int level_ = 1;
    std::unique_ptr<CPicturesSet> main_;
    std::unique_ptr<CPicturesSet> skip_;
    std::unique_ptr<CPicturesSet> complete_;
    std::unique_ptr<CHint> hint_;
    CTextureRegion* back_ = nullptr;
    std::vector<CPicturePiece> pictures_;
    std::array<CPictureProgress, kMaxPictures> progress_{};
    int found_ = 0;
    int total_ = 0;
    const CBeamSystemInfo* openBeam_ = nullptr;

private:
    void UpdateCharge(double dt);
    void UpdateTrail(double dt);
    void UpdateCompletion(double dt);
    void UpdateIdle(double dt);
    void UpdateIntro(double dt);
    void UseHint();
    void OpenSkip();
    void StartClosing();
    void Report();
    void ReleasePictures();

    std::array<CSoundSample*, Sound_Count> sounds_{};
    std::unique_ptr<CPSPolyTrailEffect> trail_;
    const CParticleSystemInfo* trailParticles_ = nullptr;
    std::unique_ptr<CParticleSystemInfo> sparkInfo_;
    double playTime_ = 0;
    double completionClock_ = 0;
    double charge_ = 1.0;
    double idle_ = 0;
    double intro_ = 0;
    bool layoutRead_ = false;
    bool firstFrameDone_ = false;
    bool completeStarted_ = false;
    bool completionShown_ = false;
    bool completionClosed_ = false;
    bool closing_ = false;
    bool mainFadingOut_ = false;
    bool over_ = false;
    bool failed_ = false;
    bool reported_ = false;
};
