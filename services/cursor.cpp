/*
 * Draws the game's mouse cursor and fills the screen area outside the canvas. Init fetches the
 * pictures and sets the sizes, UpdateMousePos stores the pointer as a canvas point, and Render
 * draws from that stored point, so the update has to come first in a frame for the cursor to be
 * current. The scaled sizes are worked out only in Rescale, which has to run again after the
 * screen size changes.
 */
#include "services/cursor.h"

#include <utility>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/draw_color_rect.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "services/game_settings.h"

CCursor* g_cursor = nullptr;

namespace {

constexpr const char* kCursorPicture = "graph\\cursor.png";
constexpr const char* kSidePattern1 = "graph\\iface\\IFACE_side_pattern_01.png";
constexpr const char* kSidePattern2 = "graph\\iface\\IFACE_side_pattern_02.png";
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// One white, alpha-blended quad of the picture from x0 to x1, y0 to y1; mirrored
// puts the picture's left edge at x1.
void DrawPicture(const CTextureRegion* picture, double x0, double y0, double x1, double y1, bool mirrored = false) {
    float l, t, r, b;
    picture->GetTexCoords(&l, &t, &r, &b);
    // Swapping only the horizontal texture coordinates flips the picture while the corners keep
    // their order on screen.
    if (mirrored) std::swap(l, r);
    GfxQuad q{};
    const double xs[4] = {x0, x1, x1, x0};
    const double ys[4] = {y0, y0, y1, y1};
    const float us[4] = {l, r, r, l};
    const float vs[4] = {t, t, b, b};
    for (int i = 0; i < 4; ++i) q.v[i] = {float(xs[i]), float(ys[i]), 0.0f, kWhite, us[i], vs[i]};
    q.tex = picture->Texture();
    q.blend = Blend_AlphaBlend;
    g_engine->Gfx_RenderQuad(&q);
}

double WidthOf(const CTextureRegion* region) {
    double w = 0, h = 0;
    region->GetSize(&w, &h);
    return w;
}

// The custom cursor counts as on while no settings object exists, the same default the settings
// use for a missing key.
bool CustomCursorOn() { return g_settings ? g_settings->CustomCursor() : true; }

}  // namespace

bool CCursor::Init() {
    if (g_resourceManager) {
        picture_ = g_resourceManager->GetTexture(kCursorPicture);
        sidePattern1_ = g_resourceManager->GetTexture(kSidePattern1);
        sidePattern2_ = g_resourceManager->GetTexture(kSidePattern2);
    }
    // The design size is set even when a side pattern is missing: a cursor picture
    // that hides the system cursor must itself be drawn at its size.
    width_ = kWidth;
    height_ = kHeight;
    hotX_ = kHotX;
    hotY_ = kHotY;
    Rescale();
    // Has to follow the loading above, because the system cursor is hidden only when picture_ is
    // set.
    ApplyCustomCursor();
    return picture_ && sidePattern1_ && sidePattern2_;
}

// Works from the unscaled design values, so repeated calls do not add up. Results are cut to whole
// pixels: on a 1920x1080 screen the 42x55 cursor becomes 59x77 and its hot spot x goes from 8 to
// 11.
void CCursor::Rescale() {
    double sx = 1, sy = 1;
    GetScreenScale(&sx, &sy);
    scaledWidth_ = int(width_ * sx);
    scaledHeight_ = int(height_ * sy);
    scaledHotX_ = int(hotX_ * sx);
    scaledHotY_ = int(hotY_ * sy);
}

void CCursor::ApplyCustomCursor() {
    g_engine->System_SetStateBool(State_HideMouse, CustomCursorOn() && picture_ != nullptr);
}

void CCursor::UpdateMousePos(float) {
    mouseOver_ = g_engine->Input_IsMouseOver();
    // Outside the window the last position is kept, and Render skips the cursor picture.
    if (!mouseOver_) return;
    float x = 0, y = 0;
    g_engine->Input_GetMousePos(&x, &y);
    WindowToGame(&x, &y);
    mouseX_ = x;
    mouseY_ = y;
}

void CCursor::Render() {
    if (CustomCursorOn() && picture_ && mouseOver_) RenderCursor(mouseX_, mouseY_);
    const int margin = g_engine->Gfx_GetLetterboxMargin();
    if (margin > 0) {
        margin_ = margin;
        // Side bars stay plain black without their patterns.
        if (sidePattern1_ && sidePattern2_) RenderSidePatterns();
    } else if (margin < 0) {
        RenderBlackBars(-margin);
    }
}

void CCursor::RenderCursor(double x, double y) {
    const double left = x - scaledHotX_, top = y - scaledHotY_;
    DrawPicture(picture_, left, top, left + scaledWidth_, top + scaledHeight_);
}

// Puts the first pattern directly against both canvas edges, mirrored on the right, then repeats
// the second pattern outwards from there.
void CCursor::RenderSidePatterns() {
    const double w1 = WidthOf(sidePattern1_), w2 = WidthOf(sidePattern2_);
    const double bottom = kCanvasHeight;
    DrawPicture(sidePattern1_, -w1, 0, 0, bottom);
    DrawPicture(sidePattern1_, kCanvasWidth, 0, kCanvasWidth + w1, bottom, true);
    // Either the first pattern already fills the margin, or the second has no width to divide by.
    if (w1 >= margin_ || w2 <= 0) return;
    // With a margin of 200, w1 = 80 and w2 = 50, this is 120 / 50 + 1 = 3.4, cut to 3 tiles. An
    // exact multiple gets one tile more than it needs.
    const int tiles = int((margin_ - w1) / w2 + 1);
    for (int i = 0; i < tiles; ++i) {
        // The tiles overlap the first pattern slightly, by one pixel here and by two on the right
        // side. With w1 = 80 the first left tile ends at -79, while the first pattern begins at
        // -80.
        DrawPicture(sidePattern2_, 1 - w1 - (i + 1) * w2, 0, 1 - w1 - i * w2, bottom);
        DrawPicture(sidePattern2_, kCanvasWidth + w1 - 2 + i * w2, 0, kCanvasWidth + w1 - 2 + (i + 1) * w2, bottom,
                    true);
    }
}

// Takes the margin already made positive by Render. The bars lie outside the canvas, the upper one
// at negative y.
void CCursor::RenderBlackBars(int height) {
    DrawColorRect(0, -height, kCanvasWidth, height, kOpaqueBlack);
    DrawColorRect(0, kCanvasHeight, kCanvasWidth, height, kOpaqueBlack);
}
