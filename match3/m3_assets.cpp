/*
 * Looks up the match-3 board's scenes, effect descriptions, pictures, fonts and sounds by name and
 * keeps the handles in maps that later queries read. LoadGraphics starts with Clear, then fills
 * the maps from the name tables below in a fixed order, and LoadSounds fills the sound map
 * separately. Because Clear empties the sound map too, LoadSounds has to run after LoadGraphics,
 * not before it. The query methods load nothing: a name that no table lists gives null. Holds
 * taken on textures and scenes go back through the global resource manager in Clear, which the
 * destructor also calls.
 */
#include "match3/m3_assets.h"

#include <cstdio>
#include <cstring>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/beam_system.h"
#include "framework/effects/particle_system.h"

#include "framework/resource_manager.h"
#include "services/sound_sample.h"
#include "services/sound_system.h"

namespace {

// Picture names in their load order; "%d" families are expanded by the loader.
struct Family {
    // Must contain exactly one int conversion, since Format passes one number to snprintf.
    const char* format;
    // Both ends are included: 0 and 11 give twelve names.
    int first, last;
};

// The four tile pictures and Chain.png must stay in this table. LoadGraphics fetches them
// afterwards with Picture, which only finds names already loaded, so removing one here would leave
// its handle null.
const char* const kPictures[] = {
    "graph\\m3\\Kolba\\top.png", "graph\\m3\\Kolba\\bottom.png", "graph\\m3\\Kolba\\left.png",
    "graph\\m3\\Kolba\\right.png", "graph\\m3\\Kolba\\glass.png",
    "graph\\m3\\hint_arrow_s.png", "graph\\m3\\hint_arrow_a.png", "graph\\m3\\hint_arrow_l.png",
    "graph\\i\\iFace_arrow_bottom.png", "graph\\m3\\powerup_removeable_hin_lightningt.png",
    "graph\\m3\\border\\tile_yellow.png", "graph\\m3\\border\\tile_green.png", "graph\\m3\\border\\tile_red.png",
    "graph\\m3\\border\\tile_blue.png",
    "graph\\m3\\stump\\stump_bottom.png", "graph\\m3\\stump\\stump_glass.png", "graph\\m3\\stump\\stump_top.png",
    "graph\\m3\\bottle\\bottle.png", "graph\\m3\\bottle\\front.png", "graph\\m3\\bottle\\liquid.png",
    "graph\\m3\\bottle\\kaplja_texture.png", "graph\\scene_tex\\waterdrop_texture.png",
    "graph\\m3\\Trunk\\Trunk.png", "graph\\m3\\Trunk\\TrunkCap.png", "graph\\m3\\Trunk\\TrunkHing.png",
    "graph\\m3\\Trunk\\TrunkLock.png", "graph\\m3\\trunk_tile.png",
    "graph\\m3\\Snow.png", "graph\\m3\\MovingObject.png",
    "graph\\m3\\ToggleButton1.png", "graph\\m3\\ToggleButton1disabled.png", "graph\\m3\\ToggleButtonBlocker1.png",
    "graph\\m3\\border\\toggle_activation_cell1.png",
    "graph\\m3\\ToggleButton2.png", "graph\\m3\\ToggleButton2disabled.png", "graph\\m3\\ToggleButtonBlocker2.png",
    "graph\\m3\\border\\toggle_activation_cell2.png",
    "graph\\m3\\ToggleButton3.png", "graph\\m3\\ToggleButton3disabled.png", "graph\\m3\\ToggleButtonBlocker3.png",
    "graph\\m3\\border\\toggle_activation_cell3.png",
    "graph\\m3\\Cannon.png", "graph\\m3\\Ball.png", "graph\\m3\\border\\iFace_mainTile_Cannon.png",
    "graph\\m3\\border\\white_square.png",
    "graph\\m3\\zhuk\\monster_dark_bg.png",
    "graph\\m3\\Chain.png", "graph\\m3\\fig_spec_TORCH.png", "graph\\m3\\DisableFire.png",
    "graph\\m3\\fig_spec_ICE.png",
};

// "%02d" pads to two digits, so the names run from 00.png to 11.png. The family is loaded between
// the two picture tables, and PictureNames shows it in that position.
const Family kCoinFamily = {"graph\\m3\\Coin\\%02d.png", 0, 11};

// Continues the load order after the coin family; a name moved between the tables changes the
// order PictureNames reports.
const char* const kPictures2[] = {
    "graph\\m3\\Coin\\TrunkBlockingCoin.png", "graph\\m3\\FIG_spec_CoinDusty.png",
    "graph\\m3\\FIG_spec_COIN_LOCK.png", "graph\\m3\\FIG_spec_COINSHAPE.png", "graph\\m3\\Coin\\Stoned.png",
    "graph\\m3\\Coin\\Frozen.png", "graph\\m3\\Coin\\WithBug.png", "graph\\m3\\Coin\\Left.png",
    "graph\\m3\\Coin\\Right.png",
    "graph\\m3\\FIG_spec_KEY_01.png",
    "graph\\m3\\fig_spec_BARREL_01.png", "graph\\m3\\fig_spec_BARREL_02.png", "graph\\m3\\fig_spec_BARREL_03.png",
    "graph\\m3\\shield\\top.png", "graph\\m3\\shield\\hub.png",
    "graph\\m3\\Stone\\wall01_1.png", "graph\\m3\\Stone\\wall01_2.png", "graph\\m3\\Stone\\wall01_3.png",
    "graph\\m3\\Stone\\wall_02_1.png", "graph\\m3\\Stone\\wall_02_2.png", "graph\\m3\\Stone\\wall_02_3.png",
    "graph\\m3\\Stone\\wall_03_1.png", "graph\\m3\\Stone\\wall_03_2.png", "graph\\m3\\Stone\\wall_03_3.png",
    "graph\\m3\\Stone\\stone1_1.png", "graph\\m3\\Stone\\stone1_2.png", "graph\\m3\\Stone\\stone1_3.png",
    "graph\\m3\\Stone\\stone2_1.png", "graph\\m3\\Stone\\stone2_2.png", "graph\\m3\\Stone\\stone2_3.png",
    "graph\\m3\\Stone\\stone3_1.png", "graph\\m3\\Stone\\stone3_2.png", "graph\\m3\\Stone\\stone3_3.png",
    "graph\\m3\\Stone\\Shadow.png",
    "graph\\m3\\FIG_spec_TREE_BLOCK_01.png", "graph\\m3\\FIG_spec_TREE_BLOCK_02.png",
    "graph\\m3\\FIG_spec_TREE_BLOCK_03.png",
    "graph\\m3\\Bonus\\powerup_dynamite.png", "graph\\m3\\Bonus\\powerup_rocket.png",
    "graph\\m3\\Bonus\\powerup_star.png", "graph\\m3\\Bonus\\powerup_dyna_box.png",
    "graph\\m3\\Bonus\\FIG_bonus_DICE.png", "graph\\m3\\Bonus\\powerup_staticbomb.png",
    "graph\\m3\\Bonus\\powerup_recoverable.png",
    "graph\\m3\\BombButton1.png", "graph\\m3\\BombButton2.png", "graph\\m3\\Button1.png", "graph\\m3\\Button2.png",
    "graph\\m3\\IceBomb\\IceBombCenter.png", "graph\\m3\\IceBomb\\SnowTop.png", "graph\\m3\\IceBomb\\SnowLeft.png",
    "graph\\m3\\IceBomb\\SnowRight.png", "graph\\m3\\IceBomb\\SnowBottom.png",
    "graph\\m3\\Bomb1-1.png", "graph\\m3\\Bomb1-2.png", "graph\\m3\\BombShadow.png",
    "graph\\m3\\Bomb2-1.png", "graph\\m3\\Bomb2-2.png", "graph\\m3\\bomb_button_tile.png",
    "graph\\m3\\BombGrey.png", "graph\\m3\\BombButtonGrey.png",
    "graph\\m3\\fig_dynamite.png",
    "graph\\m3\\sfx\\sfx1_candle_fire.png", "graph\\m3\\sfx\\sfx_amulet.png", "graph\\m3\\sfx\\sfx_arrow.png",
    "graph\\m3\\sfx\\sfx_mice.png", "graph\\m3\\sfx\\sfx_skull.png", "graph\\m3\\sfx\\sfx_skulljaw.png",
    "graph\\m3\\sfx\\sfx_vial_liquid.png", "graph\\m3\\sfx\\sfx_rune_glow.png",
    "graph\\m3\\sfx\\sfx_book_pages.png", "graph\\m3\\sfx\\sfx_cup_rear.png", "graph\\m3\\sfx\\sfx_cup_front.png",
    "graph\\m3\\sfx\\sfx_cup_liquid.png", "graph\\m3\\sfx\\sfx_cup_liquidglow.png",
    "graph\\m3\\sfx\\sfx_lightning_base.png", "graph\\m3\\sfx\\sfx_lightning_glow.png",
};

// Piece pictures whose offsets belong with the items that start those effects.
const Family kItemPieces[] = {
    {"graph\\m3\\item_eff\\FIG_spec_BOX_ver_0%d.png", 1, 8},
    {"graph\\m3\\item_eff\\bottle\\%d.png", 1, 5},
    {"graph\\m3\\item_eff\\stone\\ground\\p%d.png", 1, 4},
    {"graph\\m3\\item_eff\\stone\\dropping\\piece%d.png", 1, 4},
    {"graph\\m3\\item_eff\\tree\\p%d.png", 1, 3},
    {"graph\\m3\\item_eff\\FIG_spec_COIN_LOCK_0%d.png", 1, 4},
    {"graph\\m3\\item_eff\\stoned_coin\\p%d.png", 1, 4},
    {"graph\\m3\\item_eff\\OrangeBomb%d.png", 1, 8},
    {"graph\\m3\\item_eff\\BlueBomb%d.png", 1, 8},
};

// Names carry no extension; LoadSounds adds it. Keep kM3SoundCount equal to the number of names:
// more names than that do not compile, and fewer leave null pointers at the end that LoadSounds
// would turn into strings.
const char* const kSounds[kM3SoundCount] = {
    "stone_destroyed", "QR_activated", "tile_collected", "bottle_drop", "melt_snow", "zhuk_moving",
    "item_from_trunk", "bonus_appears", "trunk_activated", "trunk_active", "shield_hit", "rocket_start",
    "bonus_m6", "bonus_m7", "bonus_shuffle", "bonus_star", "box_explosion", "coin_taken", "collapse3a",
    "second_collapse", "fog_disabled", "break_ice", "spawn_ice", "item_drop", "key_moving", "break_leaf",
    "drop_figures", "drop_figures2", "lock_unlocked", "click_timed", "LevelCompleteFanfares", "gold_to_shape",
    "button_bomb_start", "button_bomb_explode", "button_bomb_frozen", "ChainClear", "DirtyClear", "CannonShot",
    "CannonExplosion", "FireAppears", "GroundClear", "level_complete_transfer", "zhuk_fly", "star_appears",
    "remove_aurora", "coin_halves_joins", "bug_coin_unlocked", "locked_area_clear", "level_complete_firework",
    "stump_disappears", "collapse_to_stump", "ironbox_moving",
};

// Particle (".psi") and beam (".psb") descriptions in their load order.
const char* const kEffects[] = {
    "particles\\golden_tile_gone.psi", "particles\\tiles_flight_1.psi", "particles\\tiles_flight_2.psi",
    "particles\\tiles_flight_3.psi", "particles\\tiles_flight_4.psi",
    "particles\\bottle.psi", "particles\\bottle_explosion.psi",
    "particles\\trunk_activated.psb", "particles\\from_trunk.psi",
    "particles\\snow_item.psi", "particles\\toggle_button_ps1.psi",
    "particles\\multiple_bomb_down.psi", "particles\\multiple_bomb_up.psi", "particles\\multiple_bomb_right.psi",
    "particles\\multiple_bomb_left.psi",
    "particles\\cannon_fuse1.psi", "particles\\cannon_fuse2.psi", "particles\\cannon_shot_left.psi",
    "particles\\cannon_shot_right.psi", "particles\\cannon_shot_down.psi", "particles\\cannon_shot_up.psi",
    "particles\\ball_mech_explosion.psi", "particles\\ball_mech_explosion2.psi",
    "particles\\cells_on_fire_1.psi", "particles\\cells_on_fire_2.psi", "particles\\cells_fire_small.psi",
    "particles\\disable_fire1.psi", "particles\\disable_fire2.psi",
    "particles\\freeze_spawn.psi", "particles\\freeze_single_break.psi",
    "particles\\coin_from_dusty.psi", "particles\\coin_from_shape1.psi", "particles\\coin_from_shape2.psi",
    "particles\\coin_glow.psi", "particles\\coin_shine.psi", "particles\\amulet_trail.psi",
    "particles\\amulet_trail2.psi", "graph\\m3\\Coin\\FrozenCoinIdleParticle.psi", "particles\\from_zhuk.psi",
    "particles\\drop_shining.psi", "particles\\drop_shining1.psi", "particles\\key.psb",
    "particles\\box_mech_explosion.psi",
    "particles\\item_fog1.psi", "particles\\item_fog2.psi", "particles\\item_fog3.psi", "particles\\black_fog.psi",
    "particles\\stone_explosion.psi",
    "particles\\bonus_trails.psi", "particles\\bonus_appears.psi", "particles\\staticbomb_background_lightnings.psi",
    "particles\\bonus_appears.psb", "particles\\bonus_explosion1-1.psi", "particles\\bonus_explosion1-2.psi",
    "particles\\bonus_explosion2-1.psi", "particles\\bonus_explosion2-2.psi",
    "particles\\activator_blue.psi", "particles\\activator_red.psi",
    "particles\\button1-1.psi", "particles\\button1-2.psi", "particles\\button2-1.psi", "particles\\button2-2.psi",
    "particles\\ice_bomb.psi", "particles\\button1-clear-1.psi", "particles\\button1-clear-2.psi",
    "particles\\button2-clear-1.psi", "particles\\button2-clear-2.psi", "particles\\bomb1-flight.psi",
    "particles\\bomb2-flight.psi", "particles\\bomb1.psi", "particles\\bomb2.psi",
    "particles\\bomb_mech_explosion.psi", "particles\\bomb_mech_explosion2.psi",
    "particles\\star_appears.psb", "particles\\dynamite_particle.psi",
    "particles\\level_complete_salut1.psi", "particles\\level_complete_salut2.psi",
    "particles\\level_complete_salut3.psi",
};

// Unlike the effect descriptions, these names go to the resource manager without a check that the
// file exists.
const char* const kScenes[] = {
    "Hints\\arrow_mouse_RIGHT_LEFT.scn", "Hints\\arrow_mouse_RIGHT_LEFT_PRESSED.scn",
    "Hints\\arrow_mouse_UP_DOWN.scn", "Hints\\arrow_mouse_UP_DOWN_PRESSED.scn",
    "graph\\m3\\zhuk\\fig_spec_BUG_anim_go.scn", "graph\\m3\\zhuk\\fig_spec_BUG_anim_idle_01.scn",
    "graph\\m3\\zhuk\\fig_spec_BUG_anim_idle_02.scn", "graph\\m3\\zhuk\\fig_spec_BUG_anim_fly.scn",
    "graph\\m3\\drop_idle.scn",
};

// True when the engine can read the file; asking for a missing description would
// show the loader's error box.
bool ResourceExists(const char* name) {
    // Without an engine every description counts as missing, so LoadEffects stores null handles
    // for all of them.
    if (!g_engine) return false;
    // The test reads the whole resource and throws it away, so a present description is read here
    // before the resource manager is asked for it.
    void* data = g_engine->Resource_Load(name, nullptr);
    if (!data) return false;
    // The data was needed only for the test, so it is freed here before the answer is returned.
    g_engine->Resource_Free(data);
    return true;
}

// The length test comes first because s.size() - n is unsigned and would wrap for a string shorter
// than the tail. For "particles\key.psb" and ".psb", n is 4 and the last four characters are
// compared.
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Puts one number into a name pattern: "p%d.png" with 3 gives "p3.png". snprintf cuts the result
// at 127 characters, so a longer path would become a different name instead of overrunning the
// buffer.
std::string Format(const char* format, int n) {
    char name[128];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

}  // namespace

// Clear reaches the resource manager through its global pointer, so at this point that pointer
// must be null or still usable.
CM3Assets::~CM3Assets() { Clear(); }

// May be called repeatedly: each list is emptied once its holds are given back, so no hold is
// released twice. Without a resource manager the handles are simply forgotten.
void CM3Assets::Clear() {
    // Releases from holds_, not from pictures_. The map can also contain null entries and pictures
    // set by SetPictureForTesting, which belong to the caller and must not be released here.
    if (g_resourceManager)
        for (CTextureRegion* region : holds_) g_resourceManager->ReleaseTexture(region);
    holds_.clear();
    // There is one entry per scene name, so each name's scene is released once.
    if (g_resourceManager)
        for (auto& [name, scene] : scenes_) g_resourceManager->ReleaseScene(scene);
    scenes_.clear();
    // From here on the maps and the plain handles are emptied together, so that no handle outlives
    // the holds just given back.
    pictures_.clear();
    pictureNames_.clear();
    sounds_.clear();
    soundNames_.clear();
    particles_.clear();
    beams_.clear();
    effectNames_.clear();
    tilePictures = {};
    chain = nullptr;
    goalField = nullptr;
    textFont = usernameFont = nullptr;
    // The template's texture is not in holds_, so it is released separately, and before the next
    // line overwrites the only pointer to it.
    if (g_resourceManager) g_resourceManager->ReleaseTexture(lightning.texture);
    lightning = CLightningFXParams{};
    boardsBottom.clear();
    boardsRight.clear();
    stonesBottom.clear();
    stonesRight.clear();
    ice.clear();
    chainPieces.clear();
    // A copy of a handle from particles_, so it is reset along with that map.
    torchFlames = nullptr;
}

// Records the request, then returns the handle already stored under the name or asks the resource
// manager for it. The name list therefore grows on every call, while the map and the holds grow
// only on the first call for a name.
CTextureRegion* CM3Assets::LoadPicture(const std::string& name) {
    pictureNames_.push_back(name);
    auto it = pictures_.find(name);
    // Returning here keeps it to one hold per name, matching the single release in Clear. A stored
    // null is returned as well, so a picture that was not found is not asked for again.
    if (it != pictures_.end()) return it->second;
    CTextureRegion* region = g_resourceManager ? g_resourceManager->GetTexture(name.c_str()) : nullptr;
    // A picture that was not found has no hold to give back, so it stays out of holds_.
    if (region) holds_.push_back(region);
    // Stored even when null, which is what lets the test above recognise a failed name.
    pictures_[name] = region;
    return region;
}

// Builds a shard set by pairing numbered pictures with offsets by position. The offsets list must
// have at least count entries, because the index is not checked.
CM3ShardPieces CM3Assets::LoadPieces(const char* format, int count,
                                     const std::vector<std::pair<double, double>>& offsets) {
    CM3ShardPieces pieces;
    for (int i = 1; i <= count; ++i) {
        // Files count from 1 and the vector from 0: for boardsBottom, 1.png gets the first pair
        // (2, 22) and 4.png the last, (33, 24).
        const auto [dx, dy] = offsets[size_t(i - 1)];
        pieces.push_back({LoadPicture(Format(format, i)), dx, dy});
    }
    return pieces;
}

// Clear comes first so that a second call gives back the holds of the first instead of overwriting
// them. Sounds loaded earlier are dropped by it as well and need LoadSounds again.
void CM3Assets::LoadGraphics() {
    Clear();
    LoadScenes();
    LoadEffects();
    // On failure, whatever the load left in the template is dropped: its texture is released and
    // the fields return to their defaults, so no half-filled template stays behind.
    if (!lightning.Load("particles\\red.lfx")) {
        if (g_resourceManager) g_resourceManager->ReleaseTexture(lightning.texture);
        lightning = CLightningFXParams{};
    }
    // These three loops fix the order of the names: first table, coin frames, second table.
    for (const char* name : kPictures) LoadPicture(name);
    for (int n = kCoinFamily.first; n <= kCoinFamily.last; ++n) LoadPicture(Format(kCoinFamily.format, n));
    for (const char* name : kPictures2) LoadPicture(name);
    // The array index is the tile number minus one: index 0 is yellow, tile number 1, and index 3
    // is blue, tile number 4.
    const char* tiles[kM3TileKinds] = {"graph\\m3\\border\\tile_yellow.png", "graph\\m3\\border\\tile_green.png",
                                       "graph\\m3\\border\\tile_red.png", "graph\\m3\\border\\tile_blue.png"};
    // Picture only looks up what the tables loaded, so these handles add no second hold and no
    // second entry in the name list.
    for (int i = 0; i < kM3TileKinds; ++i) tilePictures[size_t(i)] = Picture(tiles[i]);
    chain = Picture("graph\\m3\\Chain.png");
    // This picture is in none of the tables, so it goes through LoadPicture, which takes the hold;
    // Picture would return null.
    goalField = LoadPicture("graph\\i\\iface_m3_field_smallest.png");
    if (g_resourceManager) {
        // Without a resource manager both fonts stay null as Clear left them. Clear only forgets
        // the fonts and makes no release call for them.
        textFont = g_resourceManager->FindFont("FONT_text");
        usernameFont = g_resourceManager->FindFont("username");
    }
    // The count and the number of offset pairs must be changed together, here and in the sets
    // below.
    boardsBottom = LoadPieces("graph\\m3\\item_eff\\walls\\boards\\hor\\%d.png", 4, {{2, 22}, {-12, 16}, {32, 14}, {33, 24}});
    boardsRight = LoadPieces("graph\\m3\\item_eff\\walls\\boards\\ver\\%d.png", 4, {{14, -12}, {25, 1}, {15, 7}, {13, 33}});
    stonesBottom = LoadPieces("graph\\m3\\item_eff\\walls\\stones\\hor\\%d.png", 4, {{46, 14}, {34, 13}, {11, 14}, {-13, 15}});
    stonesRight = LoadPieces("graph\\m3\\item_eff\\walls\\stones\\ver\\%d.png", 4, {{14, -14}, {14, 6}, {14, 7}, {16, 26}});
    ice = LoadPieces("graph\\m3\\item_eff\\FIG_spec_ICE_01_0%d.png", 7,
                     {{54, 9}, {25, 9}, {54, 33}, {12, 52}, {4, 9}, {6, 37}, {38, 40}});
    // The returned handles are ignored: the call records the name and takes the hold, and the
    // picture is found later by name. In patterns with "0%d" the zero is literal, so 8 gives "08"
    // but 10 would give "010".
    for (const Family& f : kItemPieces)
        for (int n = f.first; n <= f.last; ++n) LoadPicture(Format(f.format, n));
    // CM3Cell::ReleaseChain throws these two pieces when a chain breaks.
    chainPieces = LoadPieces("graph\\m3\\item_eff\\chain\\%d.png", 2, {{39, 0}, {24, 16}});
    // Three sets of four pieces make twelve names. Each has two numbers, so Format, which takes
    // one, does not fit: set 2, piece 3 gives "coin_leaf\2\piece3.png".
    for (int set = 1; set <= 3; ++set)
        for (int piece = 1; piece <= 4; ++piece) {
            char name[128];
            std::snprintf(name, sizeof name, "graph\\m3\\item_eff\\coin_leaf\\%d\\piece%d.png", set, piece);
            LoadPicture(name);
        }
}

// Gives each listed name an entry, null when the description is missing, and records it in
// effectNames_ either way, so that list shows what was asked for and not what was found.
void CM3Assets::LoadEffects() {
    for (const char* name : kEffects) {
        effectNames_.push_back(name);
        // The resource manager is tested first, so without one no file is read at all.
        const bool present = g_resourceManager && ResourceExists(name);
        // The extension chooses the map. It matters for "particles\bonus_appears", which is listed
        // with both extensions: the ".psb" entry is reached through Beam and the ".psi" entry
        // through Particles.
        if (EndsWith(name, ".psb"))
            beams_[name] = present ? g_resourceManager->GetBPSParam(name) : nullptr;
        else
            particles_[name] = present ? g_resourceManager->GetPSParam(name) : nullptr;
    }
    // Has to follow the loop, since before it the map has no such entry. It saves the lookup by
    // name for a handle wanted every frame.
    torchFlames = Particles("particles\\cells_on_fire_1.psi");
}

// Expects scenes_ to be empty, as it is after Clear: assigning over an existing entry would lose
// the handle Clear needs to give that hold back.
void CM3Assets::LoadScenes() {
    for (const char* name : kScenes) scenes_[name] = g_resourceManager ? g_resourceManager->GetScene(name) : nullptr;
}

// The map's std::less<> lets find compare the view with the stored strings directly. A name that
// was never listed and a listed one that failed to load both give null.
CScene2D* CM3Assets::Scene(std::string_view name) const {
    auto it = scenes_.find(name);
    return it == scenes_.end() ? nullptr : it->second;
}

// Searches only the ".psi" map; a ".psb" name gives null here even when that beam is loaded.
const CParticleSystemInfo* CM3Assets::Particles(std::string_view name) const {
    auto it = particles_.find(name);
    return it == particles_.end() ? nullptr : it->second;
}

const CBeamSystemInfo* CM3Assets::Beam(std::string_view name) const {
    auto it = beams_.find(name);
    return it == beams_.end() ? nullptr : it->second;
}

// Empties the old entries first, so a repeated call does not double the name list. Samples are not
// released, because the sound system keeps them.
void CM3Assets::LoadSounds() {
    sounds_.clear();
    soundNames_.clear();
    for (const char* name : kSounds) {
        soundNames_.push_back(name);
        // The extension is used only for the request. The map key stays bare, so "item_drop" asks
        // for "item_drop.ogg" but is found again as "item_drop".
        const std::string file = std::string(name) + ".ogg";
        sounds_[name] = g_soundSystem ? g_soundSystem->GetSample(file.c_str()) : nullptr;
    }
}

// Never loads, so a picture missing from the tables stays null until LoadGraphics is made to load
// it.
CTextureRegion* CM3Assets::Picture(std::string_view name) const {
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : it->second;
}

CSoundSample* CM3Assets::Sound(std::string_view name) const {
    auto it = sounds_.find(name);
    return it == sounds_.end() ? nullptr : it->second;
}

// An unknown name still reaches CSoundSample::Play, as a null sample, so callers need no test of
// their own.
void CM3Assets::Play(std::string_view name) const { CSoundSample::Play(Sound(name), 0, -1.0); }
