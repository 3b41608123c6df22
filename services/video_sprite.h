// A video shown in a texture: the holder a picture-set element keeps.
//
// Main thread only. Open builds the video's graph and starts it; Update (each frame,
// from the owner's update) puts the newest frame into the texture and restarts the
// video at its end or after the loop length; Stop stops it. Deleting the holder stops
// the video if Stop was not called and takes it out of the shared graph.
#pragma once

#include <memory>

#include "engine/kiln.h"

class CTextureRenderer;

class CVideoSprite {
public:
    CVideoSprite();
    ~CVideoSprite();
    CVideoSprite(const CVideoSprite&) = delete;
    CVideoSprite& operator=(const CVideoSprite&) = delete;

    // Plays file (a resource name, read from disk through Kiln::Resource_MakePath)
    // into texture, restarting every loopSeconds (0: at its end). The holder is
    // playing afterwards even when the video could not be opened (an error box was
    // shown and the texture is left alone).
    void Open(TextureHandle texture, const char* file, int loopSeconds);
    void Update();
    void Stop();

    bool IsPlaying() const { return playing_; }
    // Null when building the graph failed.
    CTextureRenderer* Renderer() const { return renderer_.get(); }

private:
    TextureHandle texture_ = 0;
    bool playing_ = false;
    std::unique_ptr<CTextureRenderer> renderer_;
};
