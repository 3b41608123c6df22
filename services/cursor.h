// CCursor: the game's own mouse cursor, and the fill of the letterbox margins.
//
// Drawn last in every frame (after the render list): the cursor picture at the
// mouse with its hot spot, then either the side patterns in the bars left and right
// of the canvas or black bars above and below it, by the sign of the engine's
// letterbox margin. One instance (g_cursor), created after the profile manager and
// deleted at exit. Main thread only. Without its three pictures the cursor draws
// nothing and the system cursor stays visible.
#pragma once

class CTextureRegion;

class CCursor {
public:
    // The cursor's design size and hot spot, in canvas pixels.
    static constexpr int kWidth = 42;
    static constexpr int kHeight = 55;
    static constexpr int kHotX = 8;
    static constexpr int kHotY = 0;

    // Gets the cursor and side-pattern pictures; true when all three loaded.
    bool Init();
    // Scales the cursor's size and hot spot by the screen scale.
    void Rescale();
    // Every frame: whether the mouse is over the window, and where on the canvas.
    void UpdateMousePos(float dt = 0);
    // After everything else of the frame.
    void Render();
    // Hides the system cursor while the game's own one is drawn.
    void ApplyCustomCursor();

    bool MouseOver() const { return mouseOver_; }
    double MouseX() const { return mouseX_; }
    double MouseY() const { return mouseY_; }
    int ScaledWidth() const { return scaledWidth_; }
    int ScaledHeight() const { return scaledHeight_; }
    int ScaledHotX() const { return scaledHotX_; }
    int ScaledHotY() const { return scaledHotY_; }
    int LastMargin() const { return margin_; }

private:
    void RenderCursor(double x, double y);
    void RenderSidePatterns();
    void RenderBlackBars(int height);

    bool mouseOver_ = false;
    double mouseX_ = 0, mouseY_ = 0;
    int width_ = 0, height_ = 0, hotX_ = 0, hotY_ = 0;
    int scaledWidth_ = 0, scaledHeight_ = 0, scaledHotX_ = 0, scaledHotY_ = 0;
    CTextureRegion* picture_ = nullptr;
    CTextureRegion* sidePattern1_ = nullptr;
    CTextureRegion* sidePattern2_ = nullptr;
    int margin_ = 0;
};

extern CCursor* g_cursor;
