// CPictureSequence: the frames of a Sequence element of a picture set, shown one
// after the other at a fixed frame time. The frames are resource-manager pictures;
// the sequence only borrows them until ReleaseFrames. Main thread only.
#pragma once

#include <string>
#include <vector>

class CTextureRegion;

class CPictureSequence {
public:
    static constexpr int kMaxFrames = 1000;
    static constexpr double kDefaultFrameTime = 0.05;

    // Appends the pictures named by the pattern with i = 0 .. 999 put in for its one
    // integer conversion ("%d", "%03d", ...); a missing frame ends the list unless it
    // is frame 0 (numbering may start at 1). The pattern is never used as a format of
    // its own: anything but that one conversion is taken literally.
    void LoadFrames(const char* pattern);
    // Drops this sequence's hold on every frame and empties the list.
    void ReleaseFrames();

    // The name of frame i for a pattern, as LoadFrames forms it.
    static std::string FrameName(const char* pattern, int i);

    CTextureRegion* CurrentFrame() const {
        return frame >= 0 && frame < int(frames.size()) ? frames[frame] : nullptr;
    }

    std::vector<CTextureRegion*> frames;
    int frame = 0;
    int frameCount = 0;
    double time = 0;
    double frameTime = kDefaultFrameTime;
};
