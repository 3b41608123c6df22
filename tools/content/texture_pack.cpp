/*
 * Draws a recipe's pictures, lays them out in rows on one atlas, and writes the XML that names
 * each rectangle. Placing comes before copying because the atlas height is known only once the
 * last row is full. Pixels and XML are then made from the same positions, so they agree.
 */
#include <algorithm>
#include <cstdio>

#include "tools/content/pictures.h"

namespace content {

bool BuildTexturePack(const TexturePackRecipe& recipe, const PictureContext& context, Image* atlas,
                      std::string* definition, std::string* error) {
    struct Placed {
        const PictureRecipe* recipe;
        Image image;
        int x = 0, y = 0;
    };
    std::vector<Placed> placed;
    for (const PictureRecipe& p : recipe.pictures) {
        Placed one{&p, Image(), 0, 0};
        if (!p.draw(context, &one.image, error)) return false;
        // Guarantees that a picture fits on a fresh row, so the wrapping below needs no second
        // check.
        if (one.image.Width() + 2 * kPackGap > kPackWidth) {
            *error = p.name + " is wider than its texture pack";
            return false;
        }
        placed.push_back(std::move(one));
    }
    // Rows from the top left, each picture kPackGap from its neighbours and the edges,
    // so that filtering at a picture's edge never reaches the next one.
    int x = kPackGap, y = kPackGap, rowHeight = 0;
    for (Placed& p : placed) {
        if (x + p.image.Width() + kPackGap > kPackWidth) {
            x = kPackGap;
            y += rowHeight + kPackGap;
            rowHeight = 0;
        }
        p.x = x;
        p.y = y;
        x += p.image.Width() + kPackGap;
        // The tallest picture sets the row's height, so the next row clears them all.
        rowHeight = std::max(rowHeight, p.image.Height());
    }
    // The height is the smallest power of two that holds the rows and the bottom gap: 300 needed
    // rows of pixels give 512.
    int height = 1;
    while (height < y + rowHeight + kPackGap) height *= 2;
    *atlas = Image(kPackWidth, height, 0);
    *definition = "<!-- Made by the content maker: the rectangles of " + recipe.atlas + ". -->\n<texpack file=\"" +
                  recipe.atlas + "\">\n";
    for (const Placed& p : placed) {
        for (int j = 0; j < p.image.Height(); ++j)
            for (int i = 0; i < p.image.Width(); ++i) atlas->Set(p.x + i, p.y + j, p.image.At(i, j));
        char line[256];
        std::snprintf(line, sizeof line, "    <texture name=\"%s\" x=\"%d\" y=\"%d\" w=\"%d\" h=\"%d\"/>\n",
                      p.recipe->name.c_str(), p.x, p.y, p.image.Width(), p.image.Height());
        *definition += line;
    }
    *definition += "</texpack>\n";
    return true;
}

}  // namespace content
