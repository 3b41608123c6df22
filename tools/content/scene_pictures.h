// The sample scenes of the hidden-object and find-the-difference games: harbour
// scenes drawn here, and the objects hidden in them, rendered from the public-domain
// clip art of Debian's openclipart-svg through rsvg-convert.
//
// The maker writes each level's layout file from the same tables that place the
// objects, so that the layout always matches the pictures: hog\layouts.xml (two
// levels) and ftd\layouts.xml (one). A hidden object is drawn small, turned and tinted
// toward the light of the spot it lies on, so that it is found by looking, not at a
// glance; its open picture (shown when found) and its panel picture are the object in
// its own colours.
#pragma once

#include <string>
#include <vector>

#include "tools/content/pictures.h"

namespace content {

const std::vector<PictureRecipe>& ScenePictureRecipes();

// The layout files the maker writes: {resource name, text}.
struct TextFile {
    std::string name;
    std::string text;
};
std::vector<TextFile> SceneLayoutFiles(const PictureContext& context);

// A clip-art file (relative to the context's clip-art folder) rendered to fit a box
// of w x h (its aspect kept), cut to its opaque pixels. False with a message when
// rsvg-convert or the file is missing.
bool RenderClipArt(const PictureContext& context, const std::string& file, int w, int h, Image* image,
                   std::string* error);

}  // namespace content
