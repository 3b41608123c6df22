/*
 * Runs a push button as a state machine: the mouse handlers start or reverse fades, and Update
 * ends them. Both sides change state_ and clock_ together through Go, so a clock value belongs to
 * the state it was set with. Update advances the clock, moves a finished fade to its rest state
 * and sends the command in the same step that reaches Pressed. Render reads the two fields to draw
 * one picture or blend two.
 */
#include "framework/widgets/widget_button.h"

#include <algorithm>

#include "engine/canvas.h"
#include "framework/texture_region.h"
#include "framework/widgets/widget_attributes.h"
#include "framework/widgets/widget_style.h"
#include "framework/widgets/widget_wnd.h"

CButtonWidget::~CButtonWidget() {
    widget_file::Release(normal_);
    widget_file::Release(light_);
    widget_file::Release(press_);
}

bool CButtonWidget::ReadAttributes(const TiXmlElement& element) {
    normal_ = widget_file::ReadTexture(element, "normal");
    light_ = widget_file::ReadTexture(element, "light");
    press_ = widget_file::ReadTexture(element, "press");
    // A failure can leave one or two pictures loaded; the members keep them and the destructor
    // releases them.
    if (!normal_ || !light_ || !press_) return false;
    // Either zero replaces both sizes: w 50 with h 0 ends up with the picture's width, not 50.
    if (w == 0 || h == 0) {
        double tw, th;
        normal_->GetSize(&tw, &th);
        w = int(tw);
        h = int(th);
    }
    return true;
}

void CButtonWidget::OnMouseMove(double px, double py) {
    const bool inside = Inside(px, py);
    if (state_ == Normal && inside) Go(FadingToLight, 0);
    else if (state_ == FadingToLight && !inside) Go(FadingLightToNormal, Mirrored());
    else if (state_ == Light && !inside) Go(FadingLightToNormal, 0);
    else if (state_ == FadingLightToNormal && inside) Go(FadingToLight, Mirrored());
}

void CButtonWidget::OnLButtonDown(double px, double py) {
    const bool inside = Inside(px, py);
    // FadingToPress has no branch here, so further clicks during the press fade neither restart it
    // nor add a second command.
    if (inside && (state_ == Normal || state_ == FadingToLight || state_ == Light || state_ == FadingLightToNormal))
        Go(FadingToPress, 0);
    else if (state_ == FadingToLight && !inside) Go(FadingLightToNormal, Mirrored());
    else if (state_ == FadingPressToNormal && inside) Go(FadingToPress, Mirrored());
}

// A running press fade is left alone on release, which is what lets a short click still reach
// Pressed.
void CButtonWidget::OnLButtonUp(double px, double py) {
    const bool inside = Inside(px, py);
    if (state_ == FadingToLight && !inside) Go(FadingLightToNormal, Mirrored());
    else if (state_ == Light && !inside) Go(FadingLightToNormal, 0);
    else if (state_ == FadingLightToNormal && inside) Go(FadingToLight, Mirrored());
}

void CButtonWidget::Update(float dt, bool active) {
    // An inactive window loses its highlight. A press fade already under way still runs to its
    // end, but the check at the bottom then sends no command.
    if (!active) {
        if (state_ == Light) Go(FadingLightToNormal, 0);
        else if (state_ == Pressed) Go(FadingPressToNormal, 0);
    }
    switch (state_) {
        case FadingToLight:
        case FadingToPress:
        case FadingPressToNormal:
        case FadingLightToNormal:
            clock_ += dt;
            // With dt 0.1 the second step reaches 0.2 and ends the fade; the extra 0.02 is
            // dropped, because Go sets the clock to 0.
            if (clock_ >= kFadeTime) {
                if (state_ == FadingToLight) Go(Light, 0);
                else if (state_ == FadingToPress) Go(Pressed, 0);
                else Go(Normal, 0);
            }
            break;
        default: break;
    }
    // The press has run its fade: the button fires once and fades back.
    if (state_ == Pressed) {
        // The state moves on before the command goes out, so code run by the command already sees
        // the button fading back.
        Go(FadingPressToNormal, 0);
        if (active && container) container->SendCommand(id, 1);
    }
}

void CButtonWidget::Render() {
    if (!g_engine || !normal_) return;
    const CTextureRegion* single = nullptr;
    const CTextureRegion* from = nullptr;
    const CTextureRegion* to = nullptr;
    if (g_widgetStyle.buttonFades) {
        switch (state_) {
            case Normal: single = normal_; break;
            case Light: single = light_; break;
            case Pressed: single = press_; break;
            case FadingToLight: from = normal_, to = light_; break;
            case FadingToPress: from = light_, to = press_; break;
            case FadingPressToNormal: from = press_, to = normal_; break;
            default: from = light_, to = normal_; break;
        }
    } else {
        // Without fades the clock still runs, and only the choice of picture differs. The default
        // covers Pressed and both fades around it, so the pressed picture stays for about 0.36 s
        // after a click.
        switch (state_) {
            case Normal: single = normal_; break;
            case FadingToLight:
            case Light:
            case FadingLightToNormal: single = light_; break;
            default: single = press_; break;
        }
    }
    if (single) {
        GfxQuad q;
        widget_file::BuildQuad(&q, x1, y1, x2, y2, single, widget_file::kWhite);
        g_engine->Gfx_RenderQuad(&q);
        return;
    }
    // One quad over both pictures, cross-faded toward the second by the vertex alpha.
    const uint32_t alpha = uint32_t(std::min(255.0, clock_ / kFadeTime * 255.0 + 0.5));
    GfxDualQuad dq;
    float a0, b0, a1, b1, c0, d0, c1, d1;
    // Each picture has its own texture coordinates, since the two may lie in different places of
    // their textures.
    from->GetTexCoords(&a0, &b0, &a1, &b1);
    to->GetTexCoords(&c0, &d0, &c1, &d1);
    const float xs[4] = {float(x1), float(x2), float(x2), float(x1)};
    const float ys[4] = {float(y1), float(y1), float(y2), float(y2)};
    const float u1s[4] = {a0, a1, a1, a0}, v1s[4] = {b0, b0, b1, b1};
    const float u2s[4] = {c0, c1, c1, c0}, v2s[4] = {d0, d0, d1, d1};
    for (int i = 0; i < 4; ++i)
        dq.v[i] = GfxDualVertex{xs[i], ys[i], 0.0f, (alpha << 24) | 0xFFFFFF, u1s[i], v1s[i], u2s[i], v2s[i]};
    // The first texture is where the fade starts and the second where it goes. Halfway, at 0.09 s,
    // alpha is 128; swapping the textures would run the fade backwards.
    dq.tex1 = from->Texture();
    dq.tex2 = to->Texture();
    dq.blend = Blend_AlphaBlend;
    g_engine->Gfx_RenderDualTextureQuad(&dq);
}
