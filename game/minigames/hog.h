// CHog: the hidden-object game of the level list's "Hog" rows.
//
// A scene fills the screen with up to kMaxPictures objects drawn into it, and a
// panel shows a silhouette of each object still to find. A click on an object's
// opaque pixels (or near them: the probes reach 10 pixels) finds it, and every other
// object under the same click; the found object glows, pulses once and flies on an
// arc into its panel slot. The game is cleared when every object has arrived; its
// completion dialog follows half a second later. In level 1 a bubble asks for the
// third object first (when the level has three).
//
// The layout file "hog\layouts.xml" holds any number of top-level elements: a "hint"
// element sets the silhouettes' alpha ("trasparency", 0.5 when absent) for the
// layouts after it; the "layout" of the level gives its scene ("back") and its
// "picture" elements ("hidden", "open" shown when found, default the hidden one,
// "hint_on" the panel picture; x, y, xh, yh, hx, hy). Pictures are
// "hog\<level>\<name>". See CPictureGame for what is shared with find the
// difference. Main thread only.
#pragma once

#include "game/minigames/picture_game.h"
#include "game/screen_reports.h"

class CHog : public CPictureGame {
public:
    static constexpr int kLevelCount = 10;
    static constexpr const char* kMainFile = "dialogs\\hog.xml";
    static constexpr const char* kLayoutFile = "hog\\layouts.xml";
    static constexpr const char* kFolder = "hog";
    static constexpr const char* kClickToItemHint = "Hints\\hog_click_to_item.xml";
    static constexpr double kDefaultTransparency = 0.5;

    // Added elements, from picture i's index.
    static constexpr int kSilhouetteBaseId = 110;
    static constexpr int kOpenBaseId = 150;
    static constexpr int kPanelBaseId = 170;
    static constexpr int kArrivedEffectBaseId = 230;
    static constexpr int kClearedEffectIds[3] = {35, 36, 37};
    // Clicks in this corner (the skip button's) never find anything.
    static constexpr double kCornerLeft = 1150, kCornerTop = 722;
    static constexpr double kProbeMargin = 5;
    // The panel slides in and out this far.
    static constexpr double kPanelShift = 155, kPanelShiftTime1 = 0.5, kPanelShiftTime2 = 1.0;
    static constexpr double kOpenFadeIn = 0.3;
    static constexpr double kHiddenFadeOut = 0.5;
    static constexpr double kPulseSeconds = 0.5;
    // The level-1 bubble asks for this picture.
    static constexpr int kTutorialPicture = 2;

    void OnMouseClick(double x, double y) override;
    bool LoadLayout(int level) override;
    // Puts found picture i on the dialog: its open picture fading in, its panel
    // picture, the sound.
    void MarkFound(int i);

    double PanelTransparency(int i) const { return transparency_[size_t(i)]; }

protected:
    const char* MainFile() const override { return kMainFile; }
    const char* LayoutFile() const override { return kLayoutFile; }
    int LevelCount() const override { return kLevelCount; }
    int ReportCode() const override { return screen_report::kHogOver; }
    double ChargeSparkX() const override { return 1147; }
    double ChargeSparkY() const override { return 724; }
    double TrailStartX() const override { return 1235; }
    double TrailStartY() const override { return 750; }
    double CompletionDialogDelay() const override { return 0.5; }
    std::vector<int> HintCandidates() const override;
    bool UpdatePictures(double dt) override;
    void UpdateTexts() override;
    void OnCleared() override;
    void OnFirstFrame() override;

private:
    void UpdateFlight(int i, double dt);
    // Whether level 1's bubble holds back every find but the one it asks for.
    bool TutorialHoldsFinds() const;

    std::array<double, kMaxPictures> transparency_{};
};
