// Writes small lossless videos with FFmpeg's encoders: the content tools make the
// sample videos with it, and the tests make the videos they play.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::video {

enum class VideoCodec {
    RawBgr24,  // uncompressed 24-bit pixels (NUT or AVI)
    Ffv1,      // lossless FFV1 of 32-bit pixels (Matroska or NUT)
};

struct VideoParams {
    int width = 0;
    int height = 0;
    int fps = 1;
    int frames = 0;
    VideoCodec codec = VideoCodec::RawBgr24;
    // The container's short name: "nut", "avi" or "matroska".
    std::string container = "nut";
};

// The colour of pixel (x, y) of a frame, as 0xRRGGBB; y = 0 is the top row.
using PixelFunction = std::function<uint32_t(int frame, int x, int y)>;

// Writes the video to a file of this system; false (and no complete file) on any
// failure.
bool WriteVideo(const std::string& path, const VideoParams& params, const PixelFunction& pixel);

}  // namespace platform::video
