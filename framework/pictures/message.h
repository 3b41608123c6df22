// CMessage: the owner side of picture-set dialogs and child screens.
//
// A picture set reports to its owner with itself as sender: the id of a clicked
// Button, Touch, Checkbox or Slider element, kFadedOut when its fade reached 0 (the
// owner deletes the set in that call, and only then), kFadedIn when it reached 1, and
// kFrameReport after every other update while the set's per-frame flag is on. A child
// screen reports its own codes with no sender. Main thread only.
#pragma once

class CPicturesSet;

class CMessage {
public:
    static constexpr int kFadedOut = 10000;
    static constexpr int kFadedIn = 10001;
    static constexpr int kFrameReport = 10002;

    virtual ~CMessage() = default;
    virtual void OnMessage(int code, CPicturesSet* sender) = 0;
};
