// Image: a straight-alpha RGBA canvas for the content maker, with the few drawing
// operations the sample pictures are made of, and PNG and JPEG writers.
//
// Shapes are filled with 4x4 supersampling per pixel, so edges are smooth and every
// result depends only on the arguments: the same calls give the same bytes. Colours
// are 0xAARRGGBB, as the game's are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace content {

struct Point {
    double x = 0, y = 0;
};

// Mixes two colours channel by channel; t = 0 gives a, 1 gives b.
uint32_t MixColor(uint32_t a, uint32_t b, double t);
// Scales the colour channels (not alpha) by f, clamped to 0..255.
uint32_t ShadeColor(uint32_t color, double f);
uint32_t WithAlpha(uint32_t color, double alpha);

class Image {
public:
    Image() = default;
    Image(int width, int height, uint32_t fill = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t At(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
    void Set(int x, int y, uint32_t color) { pixels_[size_t(y) * width_ + x] = color; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }

    // Draws color over the pixel with the given extra coverage (0..1), "over" in
    // straight alpha.
    void Blend(int x, int y, uint32_t color, double coverage);

    // Fills every pixel whose samples the test accepts; the colour may depend on the
    // position (for gradients and shading). Only the pixels of the box are visited.
    void FillShape(int x0, int y0, int x1, int y1, const std::function<bool(double, double)>& inside,
                   const std::function<uint32_t(double, double)>& color);

    void FillRect(int x, int y, int w, int h, uint32_t color);
    void VerticalGradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom);
    void FillCircle(double cx, double cy, double r, uint32_t color);
    void FillRoundRect(double x, double y, double w, double h, double radius, uint32_t color);
    void FillPolygon(const std::vector<Point>& points, uint32_t color);
    // A polygon outline of the given width, drawn as a band inside and outside the edges.
    void StrokePolygon(const std::vector<Point>& points, double width, uint32_t color);

    // Blends a blurred copy of the alpha of src, tinted, at the offset: a soft shadow.
    void DrawShadowOf(const Image& src, int dx, int dy, int blur, uint32_t tint);
    // Draws src over this image at (x, y).
    void Draw(const Image& src, int x, int y);

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
};

// The corners of a regular polygon of radius r about (cx, cy), the first at the angle
// turn (radians, clockwise from the x axis as y points down).
std::vector<Point> RegularPolygon(int corners, double cx, double cy, double r, double turn);
// A star of that many tips, the first pointing straight up, its tips at outer and its
// notches at inner from (cx, cy).
std::vector<Point> StarPolygon(int tips, double cx, double cy, double outer, double inner);
// Point-in-polygon by the even-odd rule.
bool InsidePolygon(const std::vector<Point>& points, double x, double y);
// Distance from a point to the segment a-b.
double SegmentDistance(Point a, Point b, double x, double y);

// Writers. PNG: 8-bit RGBA, no time or text chunks, fixed compression. JPEG: RGB,
// quality 90, the alpha dropped. False with a message when the file cannot be written.
bool WritePng(const Image& image, const std::string& path, std::string* error);
bool WriteJpeg(const Image& image, const std::string& path, std::string* error);
// Reads a PNG written by WritePng (any 8-bit PNG) back into an image, for checks.
bool ReadPng(const std::string& path, Image* image, std::string* error);

}  // namespace content
