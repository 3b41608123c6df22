/*
 * Draws the scenes of a hidden-object game and a find-the-difference game, cuts out the objects
 * lying in them, and writes the layout files that say where those objects go. Objects come from
 * SVG clip art: an outside program renders each to a temporary PNG, which is read back, trimmed,
 * then turned and tinted for its hiding place. One table per scene feeds both the picture recipes
 * and the layout text, and the layouts measure freshly drawn pictures, so positions follow any
 * change to a table or a drawing step. The backgrounds are painted back to front in plain shapes
 * and placed clip art, so the order of the calls decides what covers what. The hidden objects are
 * not painted into them.
 */
#include "tools/content/scene_pictures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/content/sound_maker.h"

// POSIX leaves it to the program to declare this variable; RunRsvg walks it to build the tool's
// environment.
extern char** environ;

namespace content {
namespace {

using namespace palette;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kWood = 0xFF6B4A2E;
constexpr uint32_t kDarkWood = 0xFF3E2A1B;
constexpr uint32_t kSea = 0xFF22385E;

// ---------------------------------------------------------------- clip art

// Runs rsvg-convert with an argument vector (no shell); true when it wrote the file.
bool RunRsvg(const std::vector<std::string>& args, std::string* error) {
    // The pointers borrow the strings in args, so args must stay unchanged until the spawn is
    // done. The cast is needed because posix_spawnp takes char* entries, though it does not write
    // to them.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // The spawn call finds the end of the arguments by this null pointer; env needs one for the
    // same reason.
    argv.push_back(nullptr);
    // The tool gets our environment without the libraries preloaded into us: the
    // sanitizer run preloads its runtime, which would fail the tool for its own leaks.
    std::vector<char*> env;
    // The entries are borrowed, not copied. The 11 characters compared include the equals sign, so
    // a variable whose name merely starts with LD_PRELOAD is still passed on.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0) env.push_back(*e);
    env.push_back(nullptr);
    pid_t pid = 0;
    // The p variant looks the program up on PATH. It returns an error number instead of setting
    // errno, so anything but 0 means that no child needs waiting for.
    if (posix_spawnp(&pid, "rsvg-convert", nullptr, nullptr, argv.data(), env.data()) != 0) {
        *error = "rsvg-convert cannot be started (the librsvg2-bin package)";
        return false;
    }
    int status = 0;
    // The order matters: status holds a result once waitpid has returned our child, and the exit
    // code has a meaning once WIFEXITED holds. A tool ended by a signal therefore counts as
    // failed. The message names the last argument, which RenderClipArt makes the SVG's path.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "rsvg-convert failed on " + args.back();
        return false;
    }
    return true;
}

// The smallest rectangle holding every pixel that is not clear.
Image Trimmed(const Image& src) {
    // The box starts inside out, so the first visible pixel sets all four sides. If x1 is still -1
    // after the scan, nothing visible was found.
    int x0 = src.Width(), y0 = src.Height(), x1 = -1, y1 = -1;
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x)
            if ((src.At(x, y) >> 24) > 8) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // With no pixel above the alpha limit of 8 there is no box to cut, so the picture goes back at
    // its full size.
    if (x1 < 0) return src;
    // Both ends of the box belong to it, hence the + 1: visible columns 10 to 59 give a width of
    // 50.
    Image out(x1 - x0 + 1, y1 - y0 + 1, 0);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.Set(x - x0, y - y0, src.At(x, y));
    // Faint pixels round the edge would be hits the eye cannot see.
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x)
            if ((out.At(x, y) >> 24) <= 8) out.Set(x, y, 0);
    return out;
}

// The picture turned by degrees (clockwise) about its centre, on a canvas that holds
// it, sampled bilinearly in premultiplied colour.
Image Turned(const Image& src, double degrees) {
    // An unturned picture skips the resampling, which would soften it, and keeps its exact size.
    if (degrees == 0) return src;
    const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    const double w = src.Width(), h = src.Height();
    // The bounding box of the turned rectangle, plus 2 pixels to leave room for the soft edge. A
    // 40 x 20 picture turned by 45 degrees needs 28.28 + 14.14 = 42.43, so 43 + 2 = 45 pixels both
    // ways.
    const int W = int(std::ceil(std::abs(w * c) + std::abs(h * s))) + 2;
    const int H = int(std::ceil(std::abs(w * s) + std::abs(h * c))) + 2;
    Image out(W, H, 0);
    // Reads one source pixel as alpha and colour times alpha. Outside the source it gives clear,
    // so edges fade out; the multiplication keeps the unseen colour of clear pixels from bleeding
    // into the blend.
    auto at = [&](int x, int y, double* p) {
        if (x < 0 || y < 0 || x >= src.Width() || y >= src.Height()) {
            p[0] = p[1] = p[2] = p[3] = 0;
            return;
        }
        const uint32_t v = src.At(x, y);
        const double al = (v >> 24) / 255.0;
        p[0] = al;
        p[1] = ((v >> 16) & 0xFF) * al;
        p[2] = ((v >> 8) & 0xFF) * al;
        p[3] = (v & 0xFF) * al;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Works on pixel centres, hence the halves, and measures from the middle of the canvas
            // so that the turn is about the centre.
            const double dx = x + 0.5 - W / 2.0, dy = y + 0.5 - H / 2.0;
            // Goes backwards, from the output pixel to the source point it shows, so that no
            // output pixel is left as a hole. At 90 degrees a point 10 to the right of the centre
            // reads the source 10 above it: the top moves to the right, which is clockwise.
            const double sx = c * dx + s * dy + w / 2 - 0.5, sy = -s * dx + c * dy + h / 2 - 0.5;
            // floor, not a plain cast: at the left and top edges the coordinate may be -0.3, which
            // must give cell -1 with fraction 0.7, where a cast would give cell 0 and a negative
            // weight.
            const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            const double fx = sx - ix, fy = sy - iy;
            double p00[4], p10[4], p01[4], p11[4], r[4];
            at(ix, iy, p00);
            at(ix + 1, iy, p10);
            at(ix, iy + 1, p01);
            at(ix + 1, iy + 1, p11);
            // Blends the upper pair and the lower pair across by fx, then the two results down by
            // fy; alpha is blended just as the colours are.
            for (int k = 0; k < 4; ++k)
                r[k] = (p00[k] * (1 - fx) + p10[k] * fx) * (1 - fy) + (p01[k] * (1 - fx) + p11[k] * fx) * fy;
            // Nothing covers this pixel: it keeps the canvas's clear value, and the division by
            // alpha below is avoided.
            if (r[0] <= 0) continue;
            // Dividing by the alpha undoes the multiplication done in the sampler: a blended red
            // of 100 at alpha 0.5 is stored as red 200 with alpha 128.
            out.Set(x, y, uint32_t(std::lround(r[0] * 255)) << 24 | uint32_t(std::lround(r[1] / r[0])) << 16 |
                              uint32_t(std::lround(r[2] / r[0])) << 8 | uint32_t(std::lround(r[3] / r[0])));
        }
    // Cuts away the margin and the empty corners, so the result's size depends on the drawing and
    // the angle. Code that positions it has to measure it, as SceneLayoutFiles does.
    return Trimmed(out);
}

// The colours moved toward a tint (the light of the spot), alpha kept.
Image Tinted(const Image& src, uint32_t tint, double amount) {
    Image out = src;
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            const uint32_t v = out.At(x, y);
            // The mix is done on an opaque copy of the pixel so that its alpha plays no part, then
            // the old alpha is put back. Clear pixels stay clear and the outline is unchanged.
            out.Set(x, y, (MixColor(v | 0xFF000000u, tint, amount) & 0x00FFFFFFu) | (v & 0xFF000000u));
        }
    return out;
}

}  // namespace

// Renders one SVG, named relative to the clip-art folder, trimmed and no larger than w x h, with
// its proportions kept. The result may be smaller than the box in one direction, so callers use
// the image's own size. On false, image is not to be used.
bool RenderClipArt(const PictureContext& context, const std::string& file, int w, int h, Image* image,
                   std::string* error) {
    const fs::path svg = fs::path(context.clipArtFolder) / file;
    std::error_code ec;
    // This overload reports through ec instead of throwing, so an unreadable path is treated like
    // a missing file.
    if (!fs::is_regular_file(svg, ec)) {
        *error = "the clip art " + svg.string() + " is missing (the openclipart-svg package)";
        return false;
    }
    // Each render writes its own file, so that the maker's jobs may render at once.
    static std::atomic<int> counter{0};
    // The process id keeps two running makers apart, and the atomic counter keeps apart the
    // threads of one maker.
    const fs::path png = fs::temp_directory_path(ec) /
                         ("qm7_clipart_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".png");
    auto render = [&](int rw, int rh) {
        // The file is read only if the tool succeeded, so the error keeps the message of the step
        // that failed first. The SVG's path must stay last, since RunRsvg names the last argument
        // in its message.
        const bool ok = RunRsvg({"rsvg-convert", "--keep-aspect-ratio", "-w", std::to_string(rw), "-h",
                                 std::to_string(rh), "-o", png.string(), svg.string()},
                                error) &&
                        ReadPng(png.string(), image, error);
        // The temporary file goes whether or not the render worked; with ec, a file that was never
        // written raises no exception.
        fs::remove(png, ec);
        // Trimming here lets the fill below be measured on the drawing, not on the page with its
        // blank margin.
        if (ok) *image = Trimmed(*image);
        return ok;
    };
    if (!render(w, h)) return false;
    // A drawing that fills only part of its page is drawn again larger, so that the
    // drawing itself fits the box.
    const double fill = std::max(double(image->Width()) / w, double(image->Height()) / h);
    // At 0.95 or more the first render is kept and the tool is not run again. The test for above 0
    // guards the division.
    if (fill > 0 && fill < 0.95) {
        const double k = 1 / fill;
        if (!render(int(w * k), int(h * k))) return false;
        if (image->Width() > w || image->Height() > h) {
            // Rounding may leave it a pixel over: cut to the box, keeping the middle.
            Image cut(std::min(image->Width(), w), std::min(image->Height(), h), 0);
            // Half of the excess is dropped on the left and at the top: a picture 62 wide in a box
            // of 60 starts at column 1 and loses one column on each side.
            const int dx = (image->Width() - cut.Width()) / 2, dy = (image->Height() - cut.Height()) / 2;
            for (int y = 0; y < cut.Height(); ++y)
                for (int x = 0; x < cut.Width(); ++x) cut.Set(x, y, image->At(x + dx, y + dy));
            *image = cut;
        }
    }
    return true;
}

namespace {

// ---------------------------------------------------------------- the objects

// An object of a scene: its file names' stem, its clip art, the box it is drawn in,
// and how it is hidden: turned by degrees and tinted toward the light of its spot.
// (cx, cy) is the middle of the hidden picture in the scene.
struct SceneObject {
    // The stem goes into the file names in both ScenePictureRecipes and SceneLayoutFiles, so a
    // change here renames the pictures and their references together. It must be unique within its
    // scene.
    const char* stem;
    // Path under the clip-art folder; not read when coin is set.
    const char* svg;
    // Side of the square box for the unturned object. The hidden picture can come out larger or
    // smaller once it is turned and trimmed.
    int size;
    // Clockwise; a negative value turns it to the left.
    double degrees;
    uint32_t tint;
    double tintAmount;
    int cx, cy;
    // Makes DrawObject paint the coin itself instead of rendering clip art, and gives the object
    // an open picture in the find-the-difference game.
    bool coin = false;
};

// These paths are relative to PictureContext::clipArtFolder and must match the installed package's
// files exactly; a wrong one shows up as the missing clip art message in RenderClipArt.
constexpr const char* kAnchor = "transportation/anchor.svg";
constexpr const char* kBottle = "tools/bottle_jean_victor_balin_.svg";
constexpr const char* kGull = "animals/birds/gull_marcelo_staudt_01.svg";
constexpr const char* kTeapot = "food/beverages/teapot_ganson.svg";
constexpr const char* kBoot = "recreation/holiday/hiking_boot_jarno_vasama_.svg";
constexpr const char* kKeys = "tools/keyring_as_.svg";
constexpr const char* kUmbrella = "tools/umbrella.svg";
constexpr const char* kTopHat = "recreation/party/tophat_benji_park_01.svg";
constexpr const char* kFish = "animals/fish/brown_fish_01.svg";
constexpr const char* kGourami = "animals/fish/yellow_gourami_01.svg";
constexpr const char* kSeahorse = "animals/fish/seahorse.svg";
constexpr const char* kViolin = "recreation/music/violin_colour_ganson.svg";
constexpr const char* kApple = "food/fruit/apple.svg";
constexpr const char* kPear = "food/fruit/pear_01.svg";
constexpr const char* kPineapple = "food/fruit/pineapple.svg";
constexpr const char* kBulb = "unsorted/lamp_sergio_luiz_araujo__01.svg";
constexpr const char* kBarrel = "buildings/furniture/wooden_barrel_petri_lumm_01.svg";
constexpr const char* kCrate = "containers/closed_box_juliane_krug_r.svg";
constexpr const char* kLighthouse = "transportation/lighthouse_matthew_gates_.svg";
constexpr const char* kBox = "containers/cardboard_box_jarno_vasa_.svg";

const uint32_t kDusk = 0xFF3A3560;
const uint32_t kLamplight = 0xFF8A6A48;

// Hidden-object level 1, the quay at dusk. Object 2, the gull on the crates, is the
// one the level-1 bubble asks for.
const std::vector<SceneObject>& QuayObjects() {
    // Built at the first call and kept to the end of the program, which the recipes rely on: their
    // functions hold references to these elements. The order also sets the panel slots, so moving
    // a row moves the object's slot.
    static const std::vector<SceneObject> objects = {
        {"anchor", kAnchor, 74, -28, kLamplight, 0.35, 1108, 628},
        {"bottle", kBottle, 44, 64, kSea, 0.45, 520, 566},
        {"gull", kGull, 84, 0, kDusk, 0.15, 150, 448},
        {"teapot", kTeapot, 50, 12, kLamplight, 0.4, 1226, 508},
        {"boot", kBoot, 48, -18, kDarkWood, 0.45, 642, 662},
        {"keys", kKeys, 42, 30, kDusk, 0.35, 286, 446},
        {"umbrella", kUmbrella, 58, 78, kSea, 0.5, 760, 556},
        {"tophat", kTopHat, 40, -16, kDusk, 0.4, 930, 392},
    };
    return objects;
}

// Hidden-object level 2, the fish market under the arches.
const std::vector<SceneObject>& MarketObjects() {
    // Seven objects, so panel slots 0 to 6 are used. The bulb is turned by 180 degrees and so
    // hangs upside down.
    static const std::vector<SceneObject> objects = {
        {"fish", kFish, 58, -10, 0xFFB9D4E6, 0.3, 585, 458},
        {"seahorse", kSeahorse, 44, 16, kStoneGrey, 0.5, 468, 84},
        {"violin", kViolin, 96, -70, kDarkWood, 0.35, 330, 548},
        {"apple", kApple, 30, 0, kLamplight, 0.3, 910, 462},
        {"pear", kPear, 30, 18, kLamplight, 0.3, 516, 306},
        {"pineapple", kPineapple, 44, -8, kDusk, 0.35, 958, 220},
        {"bulb", kBulb, 38, 180, kLamplight, 0.3, 176, 252},
    };
    return objects;
}

// Find the difference, level 1: the left half's extra pictures and one coin.
const std::vector<SceneObject>& CornerObjects() {
    // Positions are within one half of the screen, 683 x 690, not within the whole canvas. The
    // coin has no turn and a tint amount of 0.
    static const std::vector<SceneObject> objects = {
        {"gull", kGull, 58, 0, kDusk, 0.15, 150, 128},
        {"apple", kApple, 28, 0, kLamplight, 0.2, 462, 505},
        {"bottle", kBottle, 34, -10, kLamplight, 0.25, 262, 600},
        {"umbrella", kUmbrella, 46, 60, kDusk, 0.35, 84, 566},
        {"fish", kGourami, 36, 10, kLamplight, 0.3, 560, 616},
        {"tophat", kTopHat, 36, -8, kDusk, 0.2, 255, 282},
        {"coin", "", 34, 0, 0, 0, 388, 644, true},
    };
    return objects;
}

// A coin of our own: amber with a darker rim and a shine.
Image DrawCoin(int size) {
    // Discs laid over one another from large to small, so their order matters. For size 34 the
    // radius is 17: the rim disc has radius 16.5 and the face 14, which leaves a rim of 2.5 pixels
    // at whatever size is asked for.
    Image img(size, size, 0);
    const double r = size / 2.0;
    img.FillCircle(r, r, r - 0.5, ShadeColor(kLampAmber, 0.7));
    img.FillCircle(r, r, r - 3, kLampAmber);
    img.FillCircle(r, r, r * 0.55, ShadeColor(kLampAmber, 0.85));
    img.FillCircle(r - r * 0.35, r - r * 0.35, r * 0.18, WithAlpha(kCream, 0.8));
    return img;
}

// The object in its own colours, fitted to its box.
bool DrawObject(const PictureContext& context, const SceneObject& o, Image* image, std::string* error) {
    // A coin needs no outside tool or file, so this branch cannot fail.
    if (o.coin) {
        *image = DrawCoin(o.size);
        return true;
    }
    return RenderClipArt(context, o.svg, o.size, o.size, image, error);
}
// The object as it lies hidden: turned and tinted.
bool DrawHidden(const PictureContext& context, const SceneObject& o, Image* image, std::string* error) {
    // The plain picture is kept apart so that image is written only on success. SceneLayoutFiles
    // calls this same function to measure, so the sizes in the layout are those of the finished
    // picture.
    Image plain;
    if (!DrawObject(context, o, &plain, error)) return false;
    *image = Tinted(Turned(plain, o.degrees), o.tint, o.tintAmount);
    return true;
}
// Its panel picture: the object fitted to a panel slot.
constexpr int kPanelSlot = 60;
// Renders the clip art afresh at slot size instead of scaling the scene picture, and ignores the
// object's own size, angle and tint. It does not look at coin, so it suits the hidden-object
// tables, which hold no coins.
bool DrawPanel(const PictureContext& context, const SceneObject& o, Image* image, std::string* error) {
    return RenderClipArt(context, o.svg, kPanelSlot, kPanelSlot, image, error);
}

// Draws clip art at a middle point into a scene.
bool Place(const PictureContext& context, Image& scene, const char* svg, int size, double cx, double cy,
           double degrees, uint32_t tint, double amount, std::string* error) {
    Image art;
    if (!RenderClipArt(context, svg, size, size, &art, error)) return false;
    // The turned art replaces the plain one before the position is worked out, so (cx, cy) is the
    // middle of what is seen whatever the angle.
    art = Tinted(Turned(art, degrees), tint, amount);
    // The shadow goes in first, shifted 3 right and 4 down, so that the art covers all but its
    // edge.
    scene.DrawShadowOf(art, int(cx - art.Width() / 2.0) + 3, int(cy - art.Height() / 2.0) + 4, 3, 0x60000000);
    scene.Draw(art, int(cx - art.Width() / 2.0), int(cy - art.Height() / 2.0));
    return true;
}

// A soft round pool of light.
void Glow(Image& img, double cx, double cy, double radius, uint32_t color, double strength) {
    // The shape is the whole square round the circle; the colour function makes the round form.
    // Past the radius k is held at 0, so the corners get no light. Halfway out the strength falls
    // to a quarter: 0.35 becomes 0.0875.
    img.FillShape(int(cx - radius), int(cy - radius), int(cx + radius), int(cy + radius), [](double, double) { return true; },
                  [=](double x, double y) {
                      const double d = std::hypot(x - cx, y - cy) / radius;
                      const double k = std::max(0.0, 1 - d);
                      return WithAlpha(color, strength * k * k);
                  });
}

// A lamp post: a dark pole, a lantern and its glow.
void LampPost(Image& img, double x, double base, double height) {
    // base is the y of the pole's foot, and everything else is stacked upward from it. With base
    // 600 and height 200 the pole's top is at 400, the lantern spans 366 to 396, the roof's tip is
    // at 352 and the glow is centred at 381, the lantern's middle.
    img.FillRect(int(x - 4), int(base - height), 8, int(height), ShadeColor(kNightBlue, 0.6));
    img.FillRect(int(x - 14), int(base - height - 4), 28, 6, ShadeColor(kNightBlue, 0.5));
    img.FillRoundRect(x - 11, base - height - 34, 22, 30, 5, kLampAmber);
    img.FillPolygon({{x - 15, base - height - 34}, {x, base - height - 48}, {x + 15, base - height - 34}},
                    ShadeColor(kNightBlue, 0.5));
    // Comes last so that the light falls over the post and over what was painted behind it.
    Glow(img, x, base - height - 19, 130, kLampAmber, 0.35);
}

// Wooden boards across the scene from top to bottom, lit from above.
void Boards(Image& img, int top, int bottom, int x0, int x1, Noise& noise) {
    // Board heights vary, so y moves on by the height just drawn. The last board may end below
    // bottom; both callers pass the picture's own height there.
    for (int y = top; y < bottom;) {
        const int h = 22 + int(noise.Unit() * 8);
        // Brightness falls from 1.0 at the top to 0.75 at the bottom, with a little noise per
        // board. On the quay, from 590 to 768, a board at 679 gets 0.875 before the noise.
        const double light = 0.75 + 0.25 * double(bottom - y) / (bottom - top) + 0.08 * noise.Signed();
        img.FillRect(x0, y, x1 - x0, h, ShadeColor(kWood, light));
        // The lowest 3 pixels of each board are the dark gap to the next; the joints stop short of
        // it.
        img.FillRect(x0, y + h - 3, x1 - x0, 3, ShadeColor(kDarkWood, 0.8));
        // Joints and nails.
        for (int x = x0 + int(noise.Unit() * 200); x < x1; x += 180 + int(noise.Unit() * 160)) {
            img.FillRect(x, y, 3, h - 3, ShadeColor(kDarkWood, 0.9));
            img.FillCircle(x + 8, y + h / 2.0, 2, ShadeColor(kStoneGrey, 0.7));
        }
        y += h;
    }
}

// A hanging fishing net: a sagging mesh between two points.
void Net(Image& img, double x0, double x1, double top, double depth, uint32_t color) {
    const int strands = 12;
    for (int i = 0; i <= strands; ++i) {
        const double x = x0 + (x1 - x0) * i / strands;
        // A parabola: 0 at both ends and the full depth in the middle. With 12 steps and depth 70,
        // strand 3 gives 1 - 0.25 = 0.75, so it hangs 52.5 deep.
        const double sag = depth * (1 - std::pow(2.0 * i / strands - 1, 2));
        img.StrokePolygon({{x, top}, {x + 6, top + sag}}, 1.4, color);
    }
    // Cross line j follows the strands at j fifths of their length. The sideways shift of 6 * j /
    // 5 matches the strands' lean of 6, so the lines cross at the same share of every strand.
    for (int j = 1; j <= 5; ++j) {
        std::vector<Point> line;
        for (int i = 0; i <= 24; ++i) {
            const double u = double(i) / 24;
            const double sag = depth * (1 - std::pow(2 * u - 1, 2)) * j / 5;
            line.push_back({x0 + (x1 - x0) * u + 6 * j / 5.0, top + sag});
        }
        for (size_t k = 1; k < line.size(); ++k) img.StrokePolygon({line[k - 1], line[k]}, 1.2, color);
    }
}

// A coil of rope seen from above.
void Rope(Image& img, double cx, double cy, double r) {
    // Works from the outside in, since each disc covers the middle of the one before. A light disc
    // and a dark one 2.5 smaller make one turn of rope; radius 40 gives eight turns, darker toward
    // the middle.
    for (double k = r; k > 4; k -= 5) {
        img.FillCircle(cx, cy, k, ShadeColor(0xFFB89A6A, 0.7 + 0.3 * k / r));
        img.FillCircle(cx, cy, k - 2.5, ShadeColor(0xFF8E7248, 0.8));
    }
}

// A woven basket seen from the front, fish tails peeping out.
void Basket(Image& img, double cx, double cy, double w) {
    const double h = w * 0.55;
    // The tails go in before the body and their base sits on its top edge, so they seem to come
    // out of the basket.
    for (int k = 0; k < 3; ++k)
        img.FillPolygon({{cx - w * 0.3 + k * w * 0.25, cy - h * 0.5}, {cx - w * 0.2 + k * w * 0.25, cy - h * 0.85},
                         {cx - w * 0.1 + k * w * 0.25, cy - h * 0.5}},
                        0xFFB9C4CF);
    img.FillRoundRect(cx - w / 2, cy - h / 2, w, h, 8, 0xFF9C7A4A);
    for (int r = 1; r < 4; ++r) img.FillRect(int(cx - w / 2 + 2), int(cy - h / 2 + r * h / 4), int(w - 4), 2, 0xFF6E5230);
    for (int c = 1; c < 6; ++c) img.FillRect(int(cx - w / 2 + c * w / 6), int(cy - h / 2 + 2), 2, int(h - 4), 0xFF7E6038);
}

// A small rowing boat on the water.
void Boat(Image& img, double x, double y, double w) {
    // (x, y) is the left end of the gunwale, not the middle as in Place. The hull hangs below y
    // and the seat rises 4 pixels above it.
    const double h = w * 0.22;
    img.FillPolygon({{x, y}, {x + w, y}, {x + w * 0.86, y + h}, {x + w * 0.12, y + h}}, 0xFF7A3B2E);
    img.FillRect(int(x), int(y), int(w), 6, kCream);
    img.FillRect(int(x + w * 0.2), int(y - 4), int(w * 0.6), 5, ShadeColor(kWood, 0.9));
}

// ---------------------------------------------------------------- the scenes

// Hidden-object level 1: the quay at dusk, on the harbour picture: a pier of boards
// in front with crates, barrels, rope, a net and two lamps, and a boat on the water.
bool DrawQuay(const PictureContext& context, Image* image, std::string* error) {
    Image& img = *image;
    img = DrawHarbourAtDusk();
    // One noise source serves the whole scene and is handed on to Boards, so adding or removing a
    // draw changes the values that later parts get.
    Noise noise(71);
    // Must come before the pier: the hull reaches down to about y 610 and the beam starts at 582,
    // so the pier hides the boat's lower part.
    Boat(img, 600, 560, 230);
    // The pier.
    const int pier = 590;
    img.FillRect(0, pier - 8, kCanvasWidth, 10, ShadeColor(kDarkWood, 0.7));
    Boards(img, pier, kCanvasHeight, 0, kCanvasWidth, noise);
    for (int x = 40; x < kCanvasWidth; x += 210) img.FillRect(x, pier - 40, 16, 44, ShadeColor(kDarkWood, 1.1));
    // The positions are middle points, as Place takes them. Rows are drawn in order, so a later
    // one covers an earlier one where they overlap.
    const struct {
        const char* svg;
        int size;
        double x, y, degrees;
    } decor[] = {
        {kCrate, 150, 110, 540, 0},   {kCrate, 120, 236, 556, 6},   {kCrate, 100, 150, 478, -4},
        {kBarrel, 96, 1040, 556, 0},  {kBarrel, 90, 1130, 566, 0},  {kBarrel, 86, 1226, 552, 0},
        {kBarrel, 80, 1180, 500, 0},  {kBox, 90, 1300, 650, 10},    {kBox, 80, 420, 640, -8},
        {kCrate, 80, 1320, 560, 0},
    };
    // The first piece of clip art that fails ends the scene and leaves image half painted; the
    // false result says it is not to be used.
    for (const auto& d : decor)
        if (!Place(context, img, d.svg, d.size, d.x, d.y, d.degrees, kDusk, 0.2, error)) return false;
    Rope(img, 880, 660, 40);
    Rope(img, 330, 700, 30);
    Basket(img, 540, 700, 70);
    Basket(img, 1000, 690, 60);
    Net(img, 520, 760, 600, 70, WithAlpha(0xFFC8B58A, 0.8));
    LampPost(img, 286, pier + 10, 200);
    LampPost(img, 980, pier + 10, 220);
    // Evening shade over the far edges.
    img.FillShape(0, 0, kCanvasWidth, kCanvasHeight, [](double, double) { return true; },
                  [](double x, double) {
                      // 0 in the middle of the canvas and 1 at either side. Squaring keeps the
                      // middle clear: halfway out the shade is 0.0625 strong, at the edge 0.25. It
                      // comes last so as to darken the props as well.
                      const double e = std::abs(x - kCanvasWidth / 2.0) / (kCanvasWidth / 2.0);
                      return WithAlpha(kNightBlue, 0.25 * e * e);
                  });
    return true;
}

// Hidden-object level 2: the fish market under stone arches that open on the dusk:
// striped awnings with lanterns, shelves of jars and hanging nets inside, a long
// counter of fish on ice, crates, barrels and baskets on the stone floor.
bool DrawMarket(const PictureContext& context, Image* image, std::string* error) {
    Image& img = *image;
    img = Image(kCanvasWidth, kCanvasHeight, 0xFF000000);
    Noise noise(72);
    // The stone wall.
    img.FillRect(0, 0, kCanvasWidth, 480, ShadeColor(kStoneGrey, 0.3));
    // Every other row starts half a stone to the left, at -40, so that the joints do not line up;
    // the floor further down does the same with -50.
    for (int y = 0; y < 480; y += 34)
        for (int x = (y / 34 % 2) * -40; x < kCanvasWidth; x += 80)
            img.FillRoundRect(x + 2, y + 2, 76, 30, 4, ShadeColor(kStoneGrey, 0.45 + 0.12 * noise.Unit()));
    // Three arches open on the dusk sky over the water.
    for (int a = 0; a < 3; ++a) {
        // Centres at 250, 683 and 1116. The lanterns below repeat these numbers, so both must
        // change together.
        const double cx = 250 + a * 433, w = 320, top = 110;
        // A half circle of radius 160 on top of a straight opening: below y 270 the width alone
        // decides, above it the distance from the arch's centre.
        auto inside = [=](double x, double y) {
            const double r = w / 2;
            return std::abs(x - cx) < r && (y > top + r || std::hypot(x - cx, y - top - r) < r);
        };
        // Water fills the opening from y 400 down to the counter at 470, and the sky's gradient
        // runs from the arch's top to 400. The masts end at 400 too, so they stand on the
        // waterline.
        img.FillShape(int(cx - w / 2), int(top), int(cx + w / 2), 470, inside, [=](double, double y) {
            if (y > 400) return MixColor(kSea, ShadeColor(kSea, 0.7), (y - 400) / 70);
            return MixColor(ShadeColor(kNightBlue, 0.9), MixColor(kLampAmber, kDuskViolet, 0.35), (y - top) / (400 - top));
        });
        // Masts of the boats beyond.
        img.FillRect(int(cx - 70), 250, 3, 150, ShadeColor(kNightBlue, 0.7));
        img.FillPolygon({{cx - 67, 260}, {cx - 10, 380}, {cx - 67, 380}}, WithAlpha(kCream, 0.5));
        img.FillRect(int(cx - w / 2 - 8), 106, int(w + 16), 10, ShadeColor(kStoneGrey, 0.7));
    }
    // Shelves of jars between the arches.
    for (double sx : {-20.0, 433 - 20.0 + 0, 866 - 20.0 + 0, 1299 - 20.0 + 0}) {
        // The shelves start at x - 8, which gives 0, 433, 866 and 1299, and are 80 wide. They thus
        // stay on the wall beside the arches, whose openings are 90 to 410, 523 to 843 and 956 to
        // 1276.
        const double x = sx + 28;
        for (int shelf = 0; shelf < 3; ++shelf) {
            const double y = 250 + shelf * 70;
            img.FillRect(int(x - 8), int(y), 80, 8, ShadeColor(kWood, 1.1));
            for (int j = 0; j < 3; ++j) {
                const uint32_t glass = j == 1 ? 0xFF6FBF73 : j == 2 ? 0xFFD0604F : 0xFFE8C547;
                img.FillRoundRect(x + j * 24, y - 34, 18, 34, 5, WithAlpha(ShadeColor(glass, 0.8), 0.9));
                img.FillRect(int(x + j * 24 + 3), int(y - 40), 12, 6, ShadeColor(kWood, 0.8));
            }
        }
    }
    // Awnings in amber and cream stripes, with lanterns below.
    for (int st = 0; st < 3; ++st) {
        const double x0 = 50 + st * 433, x1 = x0 + 400;
        for (int k = 0; k < 10; ++k) {
            // Ten stripes of 40 pixels, slanting 8 to the right toward the bottom. The disc under
            // each has a radius of 400 / 20 = 20, half a stripe, which gives the scalloped edge.
            const double a = x0 + (x1 - x0) * k / 10, b = x0 + (x1 - x0) * (k + 1) / 10;
            img.FillPolygon({{a, 150}, {b, 150}, {b + 8, 210}, {a + 8, 210}}, k % 2 ? kCream : kLampAmber);
            img.FillCircle((a + b) / 2 + 8, 212, (x1 - x0) / 20.0, k % 2 ? kCream : kLampAmber);
        }
        img.FillRect(int(x0), 146, int(x1 - x0 + 8), 6, ShadeColor(kWood, 0.8));
    }
    for (double x : {250.0, 683.0, 1116.0}) {
        img.FillRect(int(x - 1), 226, 2, 40, kNightBlue);
        img.FillRoundRect(x - 12, 266, 24, 30, 6, kLampAmber);
        img.FillPolygon({{x - 16, 268}, {x, 254}, {x + 16, 268}}, ShadeColor(kNightBlue, 0.6));
        // The light reaches down to y 482, but the counter is painted later and covers it from 470
        // on.
        Glow(img, x, 282, 200, kLampAmber, 0.45);
    }
    Net(img, 470, 600, 300, 90, WithAlpha(0xFFC8B58A, 0.7));
    Net(img, 1330, 1366, 300, 60, WithAlpha(0xFFC8B58A, 0.7));
    // The counter: its top, the fish on ice, its boarded front.
    img.FillRect(0, 470, kCanvasWidth, 22, ShadeColor(kWood, 1.2));
    // The trays are 200 wide and 220 apart, from 40 to 1340. Each fish is a RenderClipArt call of
    // its own, 24 in all, so this loop takes much of the scene's drawing time.
    for (int t = 0; t < 6; ++t) {
        const double x = 40 + t * 220;
        img.FillRoundRect(x, 440, 200, 40, 10, 0xFFB9D4E6);
        for (int f = 0; f < 4; ++f)
            if (!Place(context, img, kGourami, 54, x + 34 + f * 44, 452 + (f % 2) * 8, f * 25 - 30, kDusk, 0.3, error))
                return false;
    }
    // Each step is a plank of 44 and a dark gap of 2.
    for (int x = 0; x < kCanvasWidth; x += 46) {
        img.FillRect(x, 492, 44, 110, ShadeColor(kWood, 0.75 + 0.15 * noise.Unit()));
        img.FillRect(x + 44, 492, 2, 110, ShadeColor(kDarkWood, 0.8));
    }
    img.FillRect(0, 600, kCanvasWidth, 6, ShadeColor(kDarkWood, 0.8));
    // The stone floor.
    for (int y = 606; y < kCanvasHeight; y += 40)
        for (int x = (y / 40 % 2) * -50; x < kCanvasWidth; x += 100)
            img.FillRoundRect(x + 2, y + 2, 96, 36, 6, ShadeColor(kStoneGrey, 0.5 + 0.1 * noise.Unit()));
    const struct {
        const char* svg;
        int size;
        double x, y, degrees;
    } decor[] = {
        {kCrate, 140, 110, 620, 0},  {kCrate, 110, 210, 660, 8},  {kBarrel, 110, 1250, 610, 0},
        {kBarrel, 96, 1150, 640, 0}, {kBox, 110, 980, 660, -6},   {kBarrel, 86, 600, 650, 0},
        {kBox, 90, 760, 690, 6},     {kCrate, 90, 1330, 690, 0},
    };
    // Comes after the floor and the counter's front so that the props stand before both.
    for (const auto& d : decor)
        if (!Place(context, img, d.svg, d.size, d.x, d.y, d.degrees, kDusk, 0.25, error)) return false;
    Basket(img, 400, 690, 80);
    Basket(img, 880, 700, 70);
    Rope(img, 480, 720, 30);
    return true;
}

// Find the difference, level 1 (one half, 683 x 690): a house by the quay with its
// door and lit windows, a lamp, crates and a boat, the lighthouse far off.
constexpr int kHalfWidth = 683, kHalfHeight = 690;
bool DrawCorner(const PictureContext& context, Image* image, std::string* error) {
    Image& img = *image;
    img = Image(kHalfWidth, kHalfHeight, 0xFF000000);
    Noise noise(73);
    img.VerticalGradient(0, 0, kHalfWidth, 420, ShadeColor(kNightBlue, 0.75), MixColor(kLampAmber, kDuskViolet, 0.45));
    for (int i = 0; i < 40; ++i)
        img.FillCircle(noise.Unit() * kHalfWidth, noise.Unit() * 200, 0.7 + noise.Unit(), WithAlpha(kCream, 0.7));
    // A crescent moon and the far shore with its lit windows.
    img.FillShape(560, 40, 640, 120,
                  [](double x, double y) {
                      // Inside the disc of radius 32 round (600, 80) but outside the one of radius
                      // 28 round (614, 70). The second disc bites into the upper right, so the
                      // crescent is lit at the lower left.
                      return std::hypot(x - 600, y - 80) <= 32 && std::hypot(x - 614, y - 70) > 28;
                  },
                  [](double, double) { return WithAlpha(kCream, 0.95); });
    // The houses are measured upward from y 410, where the water begins. The step between them is
    // random, so their number follows from the noise.
    for (double x = 330; x < kHalfWidth; x += 38 + noise.Unit() * 20) {
        const double h = 30 + noise.Unit() * 40;
        img.FillRect(int(x), int(410 - h), 34, int(h), MixColor(kNightBlue, kDuskViolet, 0.4));
        img.FillPolygon({{x - 3, 410 - h}, {x + 17, 410 - h - 16}, {x + 37, 410 - h}}, ShadeColor(kNightBlue, 0.7));
        if (noise.Unit() > 0.3) img.FillRect(int(x + 12), int(410 - h + 10), 8, 10, kLampAmber);
    }
    // Placed before the water is painted: its box reaches down to 415, and the sea from 410 on
    // covers the foot.
    if (!Place(context, img, kLighthouse, 150, 540, 340, 0, kDusk, 0.3, error)) return false;
    img.VerticalGradient(0, 410, kHalfWidth, 150, ShadeColor(kSea, 1.2), ShadeColor(kSea, 0.8));
    // The lamp's light on the water.
    for (int k = 0; k < 12; ++k)
        img.FillRect(int(590 + noise.Signed() * 20), 420 + k * 11, int(14 + noise.Unit() * 26), 3,
                     WithAlpha(kLampAmber, 0.5 - k * 0.03));
    Boat(img, 380, 460, 200);
    // The house.
    img.FillRect(20, 150, 300, 430, MixColor(kStoneGrey, kDuskViolet, 0.45));
    img.FillPolygon({{0, 160}, {170, 60}, {340, 160}}, ShadeColor(0xFF7A3B2E, 0.85));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const double wx = 50 + c * 90, wy = 190 + r * 110;
            // This cell is left out for the door, painted later at x 140 to 204 from y 430, where
            // the window would have spanned 140 to 190 and 410 to 474.
            if (r == 2 && c == 1) continue;
            img.FillRect(int(wx), int(wy), 50, 64, ShadeColor(kNightBlue, 0.8));
            img.FillRect(int(wx + 4), int(wy + 4), 42, 56, (r + c) % 2 ? kLampAmber : MixColor(kLampAmber, kCream, 0.3));
            img.FillRect(int(wx + 23), int(wy + 4), 4, 56, ShadeColor(kNightBlue, 0.8));
        }
    // The chimney, and flower boxes under the lower windows.
    img.FillRect(240, 70, 36, 70, ShadeColor(0xFF7A3B2E, 0.7));
    img.FillRect(234, 64, 48, 10, ShadeColor(kStoneGrey, 0.6));
    for (int c = 0; c < 3; ++c) {
        // The windows of the middle row end at y 364, so the boxes sit 2 below them and stick out
        // 4 on either side.
        const double bx = 46 + c * 90;
        img.FillRect(int(bx), 366, 58, 12, ShadeColor(kWood, 0.9));
        for (int f = 0; f < 5; ++f) {
            img.FillCircle(bx + 6 + f * 11.5, 362, 5, 0xFF4E8B3A);
            img.FillCircle(bx + 6 + f * 11.5, 359, 2.6, f % 2 ? 0xFFD0604F : kCream);
        }
    }
    img.FillRoundRect(140, 430, 64, 150, 10, ShadeColor(kWood, 0.9));
    img.FillCircle(190, 510, 4, kLampAmber);
    // The quay.
    Boards(img, 560, kHalfHeight, 0, kHalfWidth, noise);
    if (!Place(context, img, kCrate, 110, 460, 540, 0, kDusk, 0.2, error)) return false;
    if (!Place(context, img, kBarrel, 90, 640, 560, 0, kDusk, 0.2, error)) return false;
    Rope(img, 320, 640, 30);
    LampPost(img, 610, 440, 130);
    return true;
}

// The pictures of one game's panel and buttons.
Image DrawPlate(int w, int h) {
    // A lighter plate with a darker one inset by 3, which leaves a border of that width.
    Image img(w, h, 0);
    img.FillRoundRect(0, 0, w, h, 18, ShadeColor(kCream, 0.55));
    img.FillRoundRect(3, 3, w - 6, h - 6, 16, MixColor(kNightBlue, kDuskViolet, 0.35));
    return img;
}
Image DrawSlot(int size) {
    // Both layers are translucent, so inside the 2-pixel border the colours add up over whatever
    // lies behind.
    Image img(size, size, 0);
    img.FillRoundRect(0, 0, size, size, 12, WithAlpha(kNightBlue, 0.8));
    img.FillRoundRect(2, 2, size - 4, size - 4, 10, WithAlpha(kDuskViolet, 0.7));
    return img;
}
Image DrawBar(int w, int h, uint32_t color) {
    // A corner radius of half the height gives round ends. The pale strip on the upper half is the
    // shine; for 174 x 14 it is 170 x 6.
    Image img(w, h, 0);
    img.FillRoundRect(0, 0, w, h, h / 2.0, color);
    img.FillRoundRect(2, 1, w - 4, h / 2.0 - 1, h / 4.0, WithAlpha(kCream, 0.35));
    return img;
}
Image DrawWell(int w, int h) {
    // The charge well is 186 x 22 and its bar 174 x 14, so a centred bar has 6 pixels free at the
    // ends and 4 above and below.
    Image img(w, h, 0);
    img.FillRoundRect(0, 0, w, h, h / 2.0, ShadeColor(kCream, 0.5));
    img.FillRoundRect(2, 2, w - 4, h - 4, h / 2.0 - 2, ShadeColor(kNightBlue, 0.7));
    return img;
}

using Scene = std::pair<const char*, const std::vector<SceneObject>& (*)()>;
// SceneLayoutFiles numbers the levels by position in this array, so the number in each folder must
// be the index plus one. Each entry holds the function, so a table is built when first asked for.
const Scene kHogScenes[] = {{"hog\\1\\", QuayObjects}, {"hog\\2\\", MarketObjects}};
const Scene kFtdScenes[] = {{"ftd\\1\\", CornerObjects}};

// Where the panel slots of the hidden-object game are: left to right along the
// bottom, within the panel the dialog draws.
constexpr int kPanelTop = 698, kPanelLeft = 30, kPanelStep = 100;

std::string Int(int v) { return std::to_string(v); }

}  // namespace

// The list is built once, at the first call. Building it draws nothing; a picture is made when its
// recipe's draw function is called.
const std::vector<PictureRecipe>& ScenePictureRecipes() {
    static const std::vector<PictureRecipe> recipes = [] {
        std::vector<PictureRecipe> r = {
            {"hog\\1\\back.jpg", DrawQuay},
            {"hog\\2\\back.jpg", DrawMarket},
            {"ftd\\1\\back.jpg", DrawCorner},
            {"hog\\panel.png", [](const PictureContext&, Image* i, std::string*) { *i = DrawPlate(850, 86); return true; }},
            {"hog\\slot.png", [](const PictureContext&, Image* i, std::string*) { *i = DrawSlot(72); return true; }},
            {"hog\\box.png", [](const PictureContext&, Image* i, std::string*) { *i = DrawPlate(236, 86); return true; }},
            {"hog\\charge_well.png", [](const PictureContext&, Image* i, std::string*) { *i = DrawWell(186, 22); return true; }},
            {"hog\\charge_bar.png", [](const PictureContext&, Image* i, std::string*) { *i = DrawBar(174, 14, 0xFF98E742); return true; }},
            {"ftd\\divider.png", [](const PictureContext&, Image* i, std::string*) {
                 *i = Image(6, 684, WithAlpha(kNightBlue, 0.9));
                 i->FillRect(2, 0, 2, 684, ShadeColor(kCream, 0.8));
                 return true;
             }},
            {"ftd\\plate.png", [](const PictureContext&, Image* i, std::string*) { *i = DrawPlate(1366, 86); return true; }},
        };
        for (const Scene& s : kHogScenes)
            for (const SceneObject& o : s.second()) {
                // For the gull on the quay this gives hog\1\gull.png, and with the suffixes
                // gull_open.png and gull_panel.png. SceneLayoutFiles writes the same names, so the
                // suffixes must agree there.
                const std::string base = std::string(s.first) + o.stem;
                // The capture refers to the element in the scene's static table, not to a loop
                // copy, so it stays valid after this function returns. Having those tables return
                // a temporary vector would break it.
                r.push_back({base + ".png", [&o](const PictureContext& c, Image* i, std::string* e) { return DrawHidden(c, o, i, e); }});
                r.push_back({base + "_open.png", [&o](const PictureContext& c, Image* i, std::string* e) { return DrawObject(c, o, i, e); }});
                r.push_back({base + "_panel.png", [&o](const PictureContext& c, Image* i, std::string* e) { return DrawPanel(c, o, i, e); }});
            }
        for (const Scene& s : kFtdScenes)
            for (const SceneObject& o : s.second()) {
                const std::string base = std::string(s.first) + o.stem;
                r.push_back({base + ".png", [&o](const PictureContext& c, Image* i, std::string* e) { return DrawHidden(c, o, i, e); }});
                // The coin alone gets an open picture here; the layout writes the open attribute
                // under the same condition.
                if (o.coin) r.push_back({base + "_open.png", [&o](const PictureContext& c, Image* i, std::string* e) { return DrawObject(c, o, i, e); }});
            }
        return r;
    }();
    return recipes;
}

// Draws every object again just to learn its size, so it needs the clip art and takes about as
// long as making those pictures.
std::vector<TextFile> SceneLayoutFiles(const PictureContext& context) {
    std::vector<TextFile> files;
    std::string error;
    // Every size is that of the picture the maker draws for it.
    auto size = [&](const SceneObject& o, bool hidden, int* w, int* h) {
        Image img;
        // When a drawing fails, the object's box size stands in for the measured one, so a layout
        // is still written.
        const bool ok = hidden ? DrawHidden(context, o, &img, &error) : DrawObject(context, o, &img, &error);
        *w = ok ? img.Width() : o.size;
        *h = ok ? img.Height() : o.size;
    };
    std::string hog =
        "<!-- The hidden-object levels, written by the content maker (tools/content/scene_pictures.cpp)\n"
        "     from the tables that draw their pictures. -->\n<hint trasparency=\"0.45\"/>\n";
    for (int level = 0; level < int(std::size(kHogScenes)); ++level) {
        hog += "<layout level=\"" + Int(level + 1) + "\" back=\"back.jpg\">\n";
        // Starts again at 0 for each level, since each level has its own panel.
        int slot = 0;
        for (const SceneObject& o : kHogScenes[level].second()) {
            int hw, hh, ow, oh, pw = kPanelSlot, ph = kPanelSlot;
            // The hidden and the open picture are measured separately, because turning changes the
            // size.
            size(o, true, &hw, &hh);
            size(o, false, &ow, &oh);
            Image panel;
            if (DrawPanel(context, o, &panel, &error)) pw = panel.Width(), ph = panel.Height();
            // The table holds middle points and the layout wants the top left corner: a 60 x 50
            // picture centred at (150, 448) goes to (120, 423).
            const int xh = o.cx - hw / 2, yh = o.cy - hh / 2;
            // The 12 brings the slot to 72, the size DrawSlot is called with for hog\slot.png, so
            // the two belong together. In slot 2 a picture 40 wide lands at 30 + 200 + 16 = 246.
            const int hx = kPanelLeft + slot * kPanelStep + (kPanelSlot + 12 - pw) / 2;
            const int hy = kPanelTop + (kPanelSlot - ph) / 2;
            // x and y place the open picture about the same middle point as the hidden one, so the
            // object does not jump when it straightens up.
            hog += std::string("    <picture hidden=\"") + o.stem + ".png\" open=\"" + o.stem + "_open.png\" hint_on=\"" +
                   o.stem + "_panel.png\" x=\"" + Int(o.cx - ow / 2) + "\" y=\"" + Int(o.cy - oh / 2) + "\" xh=\"" +
                   Int(xh) + "\" yh=\"" + Int(yh) + "\" hx=\"" + Int(hx) + "\" hy=\"" + Int(hy) + "\"/>\n";
            ++slot;
        }
        hog += "</layout>\n";
    }
    files.push_back({"hog\\layouts.xml", hog});
    std::string ftd =
        "<!-- The find-the-difference level, written by the content maker (tools/content/scene_pictures.cpp)\n"
        "     from the table that draws its pictures. -->\n";
    ftd += "<layout level=\"1\" back=\"back.jpg\">\n";
    // Writes the first entry of kFtdScenes as level 1. xh and yh are relative to one half of the
    // screen, as in CornerObjects.
    for (const SceneObject& o : kFtdScenes[0].second()) {
        int hw, hh;
        size(o, true, &hw, &hh);
        ftd += std::string("    <picture coin=\"") + (o.coin ? "1" : "0") + "\" hidden=\"" + o.stem + ".png\"" +
               (o.coin ? std::string(" open=\"") + o.stem + "_open.png\"" : "") + " x=\"0\" y=\"0\" xh=\"" +
               Int(o.cx - hw / 2) + "\" yh=\"" + Int(o.cy - hh / 2) + "\"/>\n";
    }
    ftd += "</layout>\n";
    files.push_back({"ftd\\layouts.xml", ftd});
    return files;
}

}  // namespace content
