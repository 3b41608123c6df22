#include "framework/pictures/picture_sequence.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "framework/resource_manager.h"

namespace {
constexpr int kMaxWidth = 32;
}

std::string CPictureSequence::FrameName(const char* pattern, int i) {
    std::string name;
    if (!pattern) return name;
    bool filled = false;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%') {
            name += *p;
            continue;
        }
        if (p[1] == '%') {
            name += '%';
            ++p;
            continue;
        }
        // A conversion: flags, width, then one letter. Only the first integer one is
        // filled in, with its flags and width; everything else is copied as it stands.
        const char* q = p + 1;
        std::string flags;
        while (*q && std::strchr("-+ 0", *q)) flags += *q++;
        int width = 0;
        for (; std::isdigit(static_cast<unsigned char>(*q)); ++q) width = std::min(width * 10 + (*q - '0'), kMaxWidth);
        if (!filled && (*q == 'd' || *q == 'i' || *q == 'u')) {
            // Rebuilt from what was read: flags, a bounded width and 'd', nothing else.
            std::string spec = "%" + flags + (width ? std::to_string(width) : std::string()) + "d";
            char buffer[kMaxWidth + 16];
            std::snprintf(buffer, sizeof buffer, spec.c_str(), i);
            name += buffer;
            filled = true;
            p = q;
            continue;
        }
        name += *p;
    }
    return name;
}

void CPictureSequence::LoadFrames(const char* pattern) {
    if (!g_resourceManager || !pattern) return;
    for (int i = 0; i < kMaxFrames; ++i) {
        CTextureRegion* picture = g_resourceManager->GetTexture(FrameName(pattern, i).c_str(), false);
        if (!picture) {
            if (i == 0) continue;
            break;
        }
        frames.push_back(picture);
    }
    frameCount = int(frames.size());
}

void CPictureSequence::ReleaseFrames() {
    if (g_resourceManager)
        for (CTextureRegion* picture : frames) g_resourceManager->ReleaseTexture(picture);
    frames.clear();
    frameCount = 0;
    frame = 0;
}
