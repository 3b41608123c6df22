/*
 * Paints antialiased shapes, gradients, shadows and pictures into a 32-bit 0xAARRGGBB pixel
 * buffer, and moves such buffers to and from PNG and out to JPEG. The drawing methods end in
 * Blend, which clips to the picture and composites one pixel over what is there, so the order of
 * calls decides what lies on top. Curved and polygonal shapes reach it through FillShape, which
 * turns an inside test into coverage by sampling. Colours carry straight alpha, not premultiplied,
 * throughout.
 */
#include "tools/content/image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>
#include <png.h>

namespace content {
namespace {

constexpr int kSamples = 4;  // per axis: 16 samples per pixel

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// Takes channels on the 0 to 255 scale, rounds to the nearest integer and saturates, so callers
// may pass values that overshoot.
uint32_t Pack(double a, double r, double g, double b) {
    auto clamp = [](double v) { return uint32_t(std::clamp(int(std::lround(v)), 0, 255)); };
    return clamp(a) << 24 | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

// Closes the file on every return path, but drops the result of fclose; the writers therefore
// flush and check before returning.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// Mixes alpha like the other channels, with t held to 0 to 1. Black to white at t = 0.25 gives
// 63.75, rounded to 64.
uint32_t MixColor(uint32_t a, uint32_t b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto mix = [&](int shift) { return Channel(a, shift) * (1 - t) + Channel(b, shift) * t; };
    return Pack(mix(24), mix(16), mix(8), mix(0));
}

// A factor above 1 brightens until each channel saturates at 255. Alpha is kept.
uint32_t ShadeColor(uint32_t color, double f) {
    return Pack(Channel(color, 24), Channel(color, 16) * f, Channel(color, 8) * f, Channel(color, 0) * f);
}

// Replaces the old alpha rather than scaling it: 0.5 gives 127.5, stored as 128.
uint32_t WithAlpha(uint32_t color, double alpha) {
    return (color & 0xFFFFFF) | uint32_t(std::clamp(int(std::lround(alpha * 255)), 0, 255)) << 24;
}

// Both sides are widened before multiplying, so the product is not computed in int.
Image::Image(int width, int height, uint32_t fill)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height), fill) {}

// Source-over compositing, with the colour's own alpha multiplied by the coverage. Coordinates
// outside the picture are ignored, so callers need not clip.
void Image::Blend(int x, int y, uint32_t color, double coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const double sa = Channel(color, 24) / 255.0 * std::clamp(coverage, 0.0, 1.0);
    // Leaving here on zero also guarantees that oa is positive, so the division below cannot be by
    // zero.
    if (sa <= 0) return;
    uint32_t& dst = pixels_[size_t(y) * width_ + x];
    const double da = Channel(dst, 24) / 255.0;
    const double oa = sa + da * (1 - sa);
    auto over = [&](int shift) {
        // Dividing by the resulting alpha keeps the colour unpremultiplied. White at coverage 0.5
        // over a transparent pixel stays white with alpha 128; over opaque black it becomes mid
        // grey, 128, with alpha 255.
        return (Channel(color, shift) * sa + Channel(dst, shift) * da * (1 - sa)) / oa;
    };
    dst = Pack(oa * 255, over(16), over(8), over(0));
}

// The box is half-open, x1 and y1 excluded, and must enclose the shape, since nothing outside it
// is tested. It is clipped first, so a shape may hang over the edge.
void Image::FillShape(int x0, int y0, int x1, int y1, const std::function<bool(double, double)>& inside,
                      const std::function<uint32_t(double, double)>& color) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
            // The colour is asked for once, at the pixel's centre, and only the coverage varies: 8
            // hits of 16 blend at 0.5.
            if (hits) Blend(x, y, color(x + 0.5, y + 0.5), double(hits) / (kSamples * kSamples));
        }
}

void Image::FillRect(int x, int y, int w, int h, uint32_t color) {
    for (int j = std::max(y, 0); j < std::min(y + h, height_); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, width_); ++i) Blend(i, j, color, 1.0);
}

void Image::VerticalGradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom) {
    for (int j = std::max(y, 0); j < std::min(y + h, height_); ++j) {
        // The position counts from the unclipped y, so cropping at the top does not shift the
        // gradient. Dividing by h - 1 makes the last row exactly the bottom colour: five rows get
        // 0, 0.25, 0.5, 0.75 and 1. A single row takes the top colour.
        const uint32_t c = MixColor(top, bottom, h > 1 ? double(j - y) / (h - 1) : 0.0);
        for (int i = std::max(x, 0); i < std::min(x + w, width_); ++i) Blend(i, j, c, 1.0);
    }
}

void Image::FillCircle(double cx, double cy, double r, uint32_t color) {
    // int() truncates toward zero, so the box is widened by a pixel or two to keep the rim inside
    // it for negative coordinates as well.
    FillShape(int(cx - r) - 1, int(cy - r) - 1, int(cx + r) + 2, int(cy + r) + 2,
              [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
              [&](double, double) { return color; });
}

void Image::FillRoundRect(double x, double y, double w, double h, double radius, uint32_t color) {
    // Limiting the radius to half the shorter side keeps the clamp ranges below from inverting. A
    // 10 by 6 box asked for radius 8 gets 3, with fully round ends.
    radius = std::min({radius, w / 2, h / 2});
    auto inside = [&](double px, double py) {
        if (px < x || py < y || px > x + w || py > y + h) return false;
        // The nearest point of the box shrunk by the radius. Along the straight sides only one
        // coordinate differs from it, so the distance test rounds the corners alone.
        const double qx = std::clamp(px, x + radius, x + w - radius);
        const double qy = std::clamp(py, y + radius, y + h - radius);
        return (px - qx) * (px - qx) + (py - qy) * (py - qy) <= radius * radius;
    };
    FillShape(int(x) - 1, int(y) - 1, int(x + w) + 2, int(y + h) + 2, inside,
              [&](double, double) { return color; });
}

// turn is in radians. At 0 the first corner points right, and since y grows downward the corners
// run clockwise on screen.
std::vector<Point> RegularPolygon(int corners, double cx, double cy, double r, double turn) {
    constexpr double kPi = 3.14159265358979323846;
    std::vector<Point> points;
    for (int i = 0; i < corners; ++i) {
        const double a = turn + i * 2 * kPi / corners;
        points.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
    }
    return points;
}

std::vector<Point> StarPolygon(int tips, double cx, double cy, double outer, double inner) {
    constexpr double kPi = 3.14159265358979323846;
    std::vector<Point> points;
    for (int i = 0; i < 2 * tips; ++i) {
        // Starts with a tip straight up and alternates outer and inner radius at half the tip
        // spacing: five tips give ten points, 36 degrees apart.
        const double a = -kPi / 2 + i * kPi / tips;
        const double r = i % 2 ? inner : outer;
        points.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
    }
    return points;
}

// Even-odd rule: counts the edges crossed by a ray going right from the point, so doubly enclosed
// areas of a self-crossing outline are outside. An empty list returns false, because the loop
// never runs.
bool InsidePolygon(const std::vector<Point>& points, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Point& a = points[i];
        const Point& b = points[j];
        // The strict comparison on both ends counts a corner shared by two edges consistently, and
        // it skips horizontal edges, for which the division would be by zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

double SegmentDistance(Point a, Point b, double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // Position of the nearest point along the segment; clamping makes the ends count. From (0,0)
    // to (10,0), the point (13,4) gives 1.3, clamped to 1, and a distance of 5. Coinciding ends
    // fall back to the distance to a.
    double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = a.x + t * dx - x, py = a.y + t * dy - y;
    return std::sqrt(px * px + py * py);
}

namespace {
// Encloses the points grown by pad, with spare pixels, as FillShape wants. An empty list would
// leave the starting extremes, so both callers check the size first.
void Bounds(const std::vector<Point>& points, double pad, int* x0, int* y0, int* x1, int* y1) {
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const Point& p : points) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    *x0 = int(std::floor(minX - pad)) - 1;
    *y0 = int(std::floor(minY - pad)) - 1;
    *x1 = int(std::ceil(maxX + pad)) + 2;
    *y1 = int(std::ceil(maxY + pad)) + 2;
}
}  // namespace

void Image::FillPolygon(const std::vector<Point>& points, uint32_t color) {
    if (points.size() < 3) return;
    int x0, y0, x1, y1;
    Bounds(points, 0, &x0, &y0, &x1, &y1);
    FillShape(x0, y0, x1, y1, [&](double x, double y) { return InsidePolygon(points, x, y); },
              [&](double, double) { return color; });
}

void Image::StrokePolygon(const std::vector<Point>& points, double width, uint32_t color) {
    if (points.size() < 2) return;
    int x0, y0, x1, y1;
    Bounds(points, width, &x0, &y0, &x1, &y1);
    auto near = [&](double x, double y) {
        // j starts at the last point, so the outline is closed. All edges share one inside test,
        // so overlaps at the corners are not blended twice under a translucent colour; joins come
        // out round.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
            if (SegmentDistance(points[j], points[i], x, y) <= width / 2) return true;
        return false;
    };
    FillShape(x0, y0, x1, y1, near, [&](double, double) { return color; });
}

// Uses only the alpha of src; the shadow's colour and strength come from tint. The blur works
// within the size of src, so a shape needs a transparent margin of about twice blur or its shadow
// is cut off there.
void Image::DrawShadowOf(const Image& src, int dx, int dy, int blur, uint32_t tint) {
    // A box blur of the alpha, separable, done twice for a softer falloff.
    std::vector<double> a(src.pixels_.size());
    for (size_t i = 0; i < a.size(); ++i) a[i] = Channel(src.pixels_[i], 24) / 255.0;
    const int w = src.width_, h = src.height_;
    auto pass = [&](bool horizontal) {
        std::vector<double> out(a.size(), 0.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                for (int k = -blur; k <= blur; ++k) {
                    const int sx = horizontal ? x + k : x, sy = horizontal ? y : y + k;
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h) sum += a[size_t(sy) * w + sx];
                }
                // Divides by the full window even at the border, treating pixels outside as
                // transparent. With blur 1, a lone 1 spreads along a row to 1/3, 1/3, 1/3 and
                // after the second round to 1/9, 2/9, 3/9, 2/9, 1/9.
                out[size_t(y) * w + x] = sum / (2 * blur + 1);
            }
        a.swap(out);
    };
    if (blur > 0) {
        for (int i = 0; i < 2; ++i) {
            pass(true);
            pass(false);
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Blend(x + dx, y + dy, tint, a[size_t(y) * w + x]);
}

void Image::Draw(const Image& src, int x, int y) {
    for (int j = 0; j < src.height_; ++j)
        for (int i = 0; i < src.width_; ++i) {
            const uint32_t c = src.At(i, j);
            // The alpha moves into the coverage and the colour is made opaque; passing both would
            // apply the alpha twice.
            Blend(x + i, y + j, c | 0xFF000000u, Channel(c, 24) / 255.0);
        }
}

bool WritePng(const Image& image, const std::string& path, std::string* error) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        *error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Also reached when the write struct itself could not be created; libpng accepts the null
        // pointer.
        png_destroy_write_struct(&png, nullptr);
        *error = "libpng cannot start";
        return false;
    }
    std::vector<uint8_t> rows(size_t(image.Width()) * image.Height() * 4);
    for (size_t i = 0; i < image.Pixels().size(); ++i) {
        const uint32_t c = image.Pixels()[i];
        // PNG wants the bytes as R, G, B, A, so they are taken out by shifts instead of copying
        // the words.
        rows[i * 4 + 0] = uint8_t(c >> 16);
        rows[i * 4 + 1] = uint8_t(c >> 8);
        rows[i * 4 + 2] = uint8_t(c);
        rows[i * 4 + 3] = uint8_t(c >> 24);
    }
    std::vector<png_bytep> pointers(image.Height());
    for (int y = 0; y < image.Height(); ++y) pointers[y] = rows.data() + size_t(y) * image.Width() * 4;
    // libpng reports an error by jumping back here. The row buffers are built before this point,
    // so the jump skips no constructor or destructor of theirs.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = "libpng failed writing " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, png_uint_32(image.Width()), png_uint_32(image.Height()), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may only fail to reach the disk now, for example when it is full.
    if (std::fflush(file.get()) != 0) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Image* image, std::string* error) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        *error = "cannot read PNG " + path;
        return false;
    }
    // libpng converts whatever the file holds, such as palette or grey, to this 8-bit layout.
    img.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: 0xAARRGGBB on a little-endian word
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&img);
        *error = "cannot decode PNG " + path;
        return false;
    }
    *image = Image(int(img.width), int(img.height));
    for (size_t i = 0; i < size_t(img.width) * img.height; ++i)
        image->Set(int(i % img.width), int(i / img.width),
                   uint32_t(bytes[i * 4 + 3]) << 24 | uint32_t(bytes[i * 4 + 2]) << 16 |
                       uint32_t(bytes[i * 4 + 1]) << 8 | bytes[i * 4]);
    return true;
}

// JPEG has no alpha, so it is dropped without blending: a transparent pixel is written with the
// colour stored under it.
bool WriteJpeg(const Image& image, const std::string& path, std::string* error) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        *error = "cannot write " + path;
        return false;
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file.get());
    cinfo.image_width = JDIMENSION(image.Width());
    cinfo.image_height = JDIMENSION(image.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set before this call, and the quality after
    // it, since the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(image.Width()) * 3);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop; one row buffer is
    // enough for the whole picture.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t c = image.At(x, y);
            row[size_t(x) * 3 + 0] = uint8_t(c >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(c);
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (std::fflush(file.get()) != 0) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace content
