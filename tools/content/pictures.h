// The sample pictures: each is drawn by a function of ours under the resource name
// the game asks for. Colours follow the art direction's palette.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/content/image.h"

namespace content {

namespace palette {
constexpr uint32_t kNightBlue = 0xFF1B2A49;
constexpr uint32_t kDuskViolet = 0xFF4B3F72;
constexpr uint32_t kLampAmber = 0xFFF2A541;
constexpr uint32_t kStoneGrey = 0xFF8D99AE;
constexpr uint32_t kCream = 0xFFF4EBD0;
}  // namespace palette

// The canvas the game lays its screens out on.
constexpr int kCanvasWidth = 1366;
constexpr int kCanvasHeight = 768;

// What a drawing may need besides its own code.
struct PictureContext {
    std::string fontFolder;     // the TrueType files of lettering
    std::string clipArtFolder;  // the SVG files of the clip-art package
};

struct PictureRecipe {
    std::string name;  // resource name, backslashes; ".png" or ".jpg" picks the writer
    // Draws the picture; false with a message when something it needs is missing.
    using Draw = std::function<bool(const PictureContext&, Image*, std::string* error)>;
    Draw draw;
};

// Every picture the maker writes, in a fixed order.
const std::vector<PictureRecipe>& PictureRecipes();
// The pictures of the menu, the dialogs and the help pages (part of the above).
const std::vector<PictureRecipe>& DialogPictureRecipes();
// The mahjong's help picture (mahjong_pictures.cpp; part of the above).
const std::vector<PictureRecipe>& MahjongPictureRecipes();
// The board creature's scene textures and its shadow (part of the above).
const std::vector<PictureRecipe>& CreaturePictureRecipes();

// A texture pack: pictures drawn as usual and laid side by side in one atlas picture,
// with the definition (root "texpack") that names each one's rectangle, so that all
// of them draw from one texture and the game's batch draws them together. The
// loading screen loads the definition (an entry of reslist.xml).
struct TexturePackRecipe {
    std::string definition;  // resource name of the definition (.xml)
    std::string atlas;       // resource name of the atlas picture (.png)
    std::vector<PictureRecipe> pictures;
};
constexpr int kPackWidth = 1024;
constexpr int kPackGap = 2;
const std::vector<TexturePackRecipe>& TexturePackRecipes();
// Draws the pack's pictures into an atlas kPackWidth wide (and a power of two high)
// and writes its definition; false with a message when a picture fails or does not
// fit.
bool BuildTexturePack(const TexturePackRecipe& recipe, const PictureContext& context, Image* atlas,
                      std::string* definition, std::string* error);
constexpr int kMahjongSymbols = 20;
constexpr const char* kMahjongPack = "graph\\pyramid\\Symbols\\tiles.xml";
// Symbol 0..kMahjongSymbols-1 and the tile body, at twice their size on screen. The
// tile's pictures are the mahjong's texture pack, kMahjongPack.
Image DrawMahjongSymbol(int index);
Image DrawMahjongTileBody();
// The town's pictures and the night sky's star (part of the above; city_pictures.cpp).
const std::vector<PictureRecipe>& CityPictureRecipes();
Image DrawSkyStar();

// The individual pictures, for tests.
Image DrawCursor();
Image DrawSidePatternInner();
Image DrawSidePatternOuter();
Image DrawHarbourAtDusk();
// The maker's logo, lettered with DejaVu Sans Bold from the font folder.
bool DrawMakerLogo(const PictureContext& context, Image* image, std::string* error);
Image DrawKilnLogo();
Image DrawLoadingBarFrame();
Image DrawLoadingBar();

// The loading bar: its frame, and the bar that sits in the frame's well at the inset.
constexpr int kLoadingFrameWidth = 640;
constexpr int kLoadingFrameHeight = 64;
constexpr int kLoadingBarInset = 16;
constexpr int kLoadingBarWidth = kLoadingFrameWidth - 2 * kLoadingBarInset;
constexpr int kLoadingBarHeight = kLoadingFrameHeight - 2 * kLoadingBarInset;

// Design size and hot spot of the cursor, and the factor its picture is drawn at.
constexpr int kCursorWidth = 42;
constexpr int kCursorHeight = 55;
constexpr int kCursorHotX = 8;
constexpr int kCursorHotY = 0;
constexpr int kCursorDetail = 2;

}  // namespace content
