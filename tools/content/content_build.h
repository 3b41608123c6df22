// The whole sample-content build: copies the hand-written files of the data folder
// and writes every made file (pictures, bitmap fonts and their fonts\fonts.xml,
// sound effects, music) into one output folder, laid out under the names the game
// asks for, ready for the packer or to be copied beside the program.
//
// Recipes are read from <data>/recipes: fonts.xml (the faces and the font names
// that use them) and sounds.xml (the effects and the music tracks). The recipe
// folder and README files are not content and are not copied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

#ifdef KILN_CLIPART_FOLDER
inline constexpr const char* kDefaultClipArtFolder = KILN_CLIPART_FOLDER;
#else
inline constexpr const char* kDefaultClipArtFolder = "/usr/share/openclipart/svg";
#endif

struct BuildOptions {
    std::string dataFolder;   // the hand-written sources
    std::string outFolder;    // emptied first, then filled
    std::string fontFolder;   // where the recipes' TrueType files are found
    // Where the clip art the scenes are rendered from is found (openclipart-svg).
    std::string clipArtFolder = kDefaultClipArtFolder;
};

// False with a message on the first failure. The files written are the same bytes
// for the same sources.
bool BuildContent(const BuildOptions& options, std::string* error);
// Reads the recipes as the build does before it makes anything, and makes nothing:
// false with the build's message when one of them is broken.
bool ReadRecipes(const BuildOptions& options, std::string* error);

// The relative path (slashes) of a resource name.
std::string RelativePath(const std::string& resourceName);

// FNV-1a of a name: the seed of the sound made under it.
uint32_t NameHash(const std::string& name);

}  // namespace content
