// CM3Assets: the handles of every picture, font, sound and effect description the
// board and its items draw or play, looked up by name once per board screen.
//
// Rules:
// - A name that is not found gives a null handle; a null picture draws nothing and
//   a null sound plays nothing.
// - The resource manager and the sound system keep the data. The record holds one
//   texture hold per picture name and gives it back when it is destroyed.
// - A particle or beam description is looked up only when its file exists, so a
//   missing one shows no error box. The lightning template stays all zeros (its
//   bolts draw nothing) when its file is missing. The record holds one scene hold per
//   scene name, given back with the texture holds.
// Main thread only.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/effects/lightning_fx_params.h"

class CTextureRegion;
class CSoundSample;
class CBitmapFont;
class CScene2D;
struct CParticleSystemInfo;
struct CBeamSystemInfo;

constexpr int kM3SoundCount = 52;
constexpr int kM3TileKinds = 4;  // tile numbers 1..4: yellow, green, red, blue

// One piece of a shard effect: its picture and its offset from the effect's start.
struct CM3ShardPiece {
    CTextureRegion* picture = nullptr;
    double dx = 0.0, dy = 0.0;
};
using CM3ShardPieces = std::vector<CM3ShardPiece>;

class CM3Assets {
public:
    CM3Assets() = default;
    ~CM3Assets();
    CM3Assets(const CM3Assets&) = delete;
    CM3Assets& operator=(const CM3Assets&) = delete;

    // The board's pictures, fonts and shard pieces, in their fixed order.
    void LoadGraphics();
    // The 52 sound samples, in their fixed order.
    void LoadSounds();
    // Gives back every texture hold and forgets every handle.
    void Clear();

    // The picture of that resource name ("graph\\m3\\Chain.png"), or null. (The
    // lookups below copy no name: the frame steps ask them every frame.)
    CTextureRegion* Picture(std::string_view name) const;
    // The sample of that sound name without its extension ("box_explosion"), or null.
    CSoundSample* Sound(std::string_view name) const;
    // Plays a sample by name (interval 0, default volume); nothing when it is null.
    void Play(std::string_view name) const;
    // The particle description of that resource name ("particles\\black_fog.psi"),
    // or null; the same for beam descriptions (".psb").
    const CParticleSystemInfo* Particles(std::string_view name) const;
    const CBeamSystemInfo* Beam(std::string_view name) const;
    // The mesh scene of that resource name ("graph\\m3\\drop_idle.scn"), or null.
    CScene2D* Scene(std::string_view name) const;
    // For tests and benchmarks only: the picture found under that name from now on
    // (the caller keeps it).
    void SetPictureForTesting(const std::string& name, CTextureRegion* picture) { pictures_[name] = picture; }
    // Every description name asked for, in order.
    const std::vector<std::string>& EffectNames() const { return effectNames_; }
    // Every sound name asked for, in order (52 of them).
    const std::vector<std::string>& SoundNames() const { return soundNames_; }
    // Every picture name asked for, in order.
    const std::vector<std::string>& PictureNames() const { return pictureNames_; }

    // Handles the board itself uses by position.
    std::array<CTextureRegion*, kM3TileKinds> tilePictures{};  // tile numbers 1..4
    CTextureRegion* chain = nullptr;
    CTextureRegion* goalField = nullptr;  // the HUD's goal indicator
    CBitmapFont* textFont = nullptr;      // FONT_text
    CBitmapFont* usernameFont = nullptr;  // username
    CLightningFXParams lightning;         // "particles\red.lfx", the bonus bolts' template
    CM3ShardPieces boardsBottom, boardsRight, stonesBottom, stonesRight, ice, chainPieces;
    // "particles\cells_on_fire_1.psi": a lit torch without flames asks for them in
    // every frame.
    const CParticleSystemInfo* torchFlames = nullptr;

private:
    CTextureRegion* LoadPicture(const std::string& name);
    CM3ShardPieces LoadPieces(const char* format, int count, const std::vector<std::pair<double, double>>& offsets);

    std::map<std::string, CTextureRegion*, std::less<>> pictures_;
    std::vector<std::string> pictureNames_;
    std::vector<CTextureRegion*> holds_;
    void LoadEffects();
    void LoadScenes();
    std::map<std::string, CScene2D*, std::less<>> scenes_;
    std::map<std::string, const CParticleSystemInfo*, std::less<>> particles_;
    std::map<std::string, const CBeamSystemInfo*, std::less<>> beams_;
    std::vector<std::string> effectNames_;
    std::map<std::string, CSoundSample*, std::less<>> sounds_;
    std::vector<std::string> soundNames_;
};
