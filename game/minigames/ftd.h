// CFtd: the find-the-difference game of the level list's "Ftd" rows.
//
// The screen is split into two halves of kHalfWidth pixels, each showing the level's
// scene. Each difference is a small picture drawn into the left half and missing from
// the right one; a click on it in either half finds it (one a click): found on the
// left, the left copy fades away, found on the right, the missing copy fades in, so
// the halves then agree. A counter shows the differences left; the game is cleared
// when none is, and its completion dialog opens at once. Coin pictures are drawn in
// both halves, are no difference and no hint's target, and hold nothing back; a found
// coin credits nothing. In level 1 a bubble explains the game after the intro, when
// the player has hints on.
//
// The layout file "ftd\layouts.xml": the "layout" of the level gives its scene
// ("back") and its "picture" elements ("coin" non-zero for a coin picture, "hidden",
// "open" read for coin pictures, x, y, xh, yh). Pictures are "ftd\<level>\<name>".
// See CPictureGame for what is shared with the hidden-object game. Main thread only.
#pragma once

#include "game/minigames/picture_game.h"
#include "game/screen_reports.h"

class CFtd : public CPictureGame {
public:
    static constexpr int kLevelCount = 11;
    static constexpr int kHalfWidth = 683;
    static constexpr const char* kMainFile = "dialogs\\ftd.xml";
    static constexpr const char* kLayoutFile = "ftd\\layouts.xml";
    static constexpr const char* kFolder = "ftd";
    static constexpr const char* kStartHint = "Hints\\hog_find_the_difference.xml";

    // Elements of the main dialog and the ones the game adds, from picture i's index.
    static constexpr int kLeftCountId = 39;
    static constexpr int kRightBackId = 101;
    static constexpr int kRightCopyBaseId = 150;
    static constexpr int kRightBeamBaseId = 210;
    static constexpr int kCopyZ = 50, kBeamZ = 70, kFinishBeamZ = 80;
    static constexpr double kStageSeconds = 1.0;

    void OnMouseClick(double x, double y) override;
    bool LoadLayout(int level) override;

    // Differences still to find (coin pictures are none).
    int DifferencesLeft() const { return left_; }

protected:
    const char* MainFile() const override { return kMainFile; }
    const char* LayoutFile() const override { return kLayoutFile; }
    int LevelCount() const override { return kLevelCount; }
    int ReportCode() const override { return screen_report::kFtdOver; }
    double ChargeSparkX() const override { return 1142; }
    double ChargeSparkY() const override { return 723; }
    double TrailStartX() const override { return 1297; }
    double TrailStartY() const override { return 720; }
    double CompletionDialogDelay() const override { return -1; }
    std::vector<int> HintCandidates() const override;
    bool UpdatePictures(double dt) override;
    void UpdateTexts() override;
    void OnCleared() override;
    void OnIntroEnd() override;
    bool StuckBubbleAllowed() const override { return HintsOn(); }
    bool CompletionCloseStopsMusic() const override { return true; }

private:
    int left_ = 0;
};
