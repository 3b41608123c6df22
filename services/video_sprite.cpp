/*
 * Holds one video's renderer, rebuilding it on Open and passing updates and stops on to it.
 */
#include "services/video_sprite.h"

#include "engine/canvas.h"
#include "services/texture_renderer.h"

CVideoSprite::CVideoSprite() = default;

CVideoSprite::~CVideoSprite() = default;

void CVideoSprite::Open(TextureHandle texture, const char* file, int loopSeconds) {
    texture_ = texture;
    // Destroyed before the new one is built; otherwise its destructor would stop the shared graph
    // just after BuildGraph started it.
    renderer_.reset();
    const char* path = g_engine ? g_engine->Resource_MakePath(file) : file;
    renderer_ = CTextureRenderer::BuildGraph(texture_, path, loopSeconds);
    playing_ = true;
}

void CVideoSprite::Update() {
    if (!playing_ || !renderer_) return;
    renderer_->UploadFrame();
    renderer_->CheckLoop();
}

void CVideoSprite::Stop() {
    if (renderer_) renderer_->StopGraph();
}
