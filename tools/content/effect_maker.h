// The effect maker: particle (.psi) and beam (.psb) descriptions written from a few
// looks, and small mesh scenes (.scn): one textured quad that moves, or a rig of
// parts (the beetle) that idles, walks or flies.
//
// The recipes are in data/recipes/effects.xml; every file is text or bytes that
// depend only on its recipe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct ParticleRecipe {
    std::string look;        // burst, shot, sparkle, trail, glow, smoke, puff, fire, snow, twinkle, streak, splash, wisp, firework
    uint32_t color = 0;      // 0xRRGGBB
    double direction = 0;    // degrees clockwise from up: where a "shot" flies
};

struct BeamRecipe {
    std::string look;        // rays (a short flash of light rays) or halo (rays that keep turning)
    uint32_t color = 0;
};

struct SceneRecipe {
    std::string texture;     // under graph\scene_tex\, as the scene loader looks for it
    std::string motion;      // sway_x, sway_y, press_x, press_y, bob, walk, fly; a rig's: idle, walk, fly
    int size = 64;           // the quad's width and height in canvas pixels
    int frames = 30;
    std::string rig;         // empty: one quad of the texture; "beetle": the creature's parts
};

// The description's XML (one <ps> element), or false with a message for an unknown look.
bool ParticleXml(const ParticleRecipe& recipe, std::string* xml, std::string* error);
bool BeamXml(const BeamRecipe& recipe, std::string* xml, std::string* error);
// The scene file's bytes (version 2, drawing every track), or false for an unknown
// motion or rig.
bool SceneBytes(const SceneRecipe& recipe, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace content
