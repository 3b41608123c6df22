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
    std::string motion;      // sway_x, sway_y, press_x, press_y, bob, walk, fly, drag_x, drag_y,
                             // drag_press_x, drag_press_y; a rig's: idle, walk, fly
    int size = 64;           // the quad's width and height in canvas pixels
    int frames = 30;
    // A drag: the quad's centre at the start (x, y, canvas pixels from the point the
    // scene is drawn at, y down) and how far it is dragged (right or down). It
    // rests for the first fifth of the frames, is dragged over the next three
    // fifths (to frame 78 of 100) and comes back over the rest.
    double x = 0, y = 0, reach = 64;
    std::string rig;         // empty: one quad of the texture; "beetle": the creature's parts
};

// The description's XML (one <ps> element), or false with a message for an unknown look.
bool ParticleXml(const ParticleRecipe& recipe, std::string* xml, std::string* error);
bool BeamXml(const BeamRecipe& recipe, std::string* xml, std::string* error);
// The scene file's bytes (version 2, drawing every track), or false for an unknown
// motion or rig.
bool SceneBytes(const SceneRecipe& recipe, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace content
