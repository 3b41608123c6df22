// content_maker: builds the sample content into one folder.
//
//   content_maker --data DIR --out DIR --fonts DIR [--clipart DIR]
//
// --clipart names the folder of the SVG clip art the scenes are rendered from
// (openclipart-svg's, by default).
//
// Exit codes: 0 done, 1 the build failed (a message says why), 2 wrong usage.
#include <cstdio>
#include <string>

#include "tools/content/content_build.h"

int main(int argc, char** argv) {
    content::BuildOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--data") options.dataFolder = argv[i + 1];
        else if (flag == "--out") options.outFolder = argv[i + 1];
        else if (flag == "--fonts") options.fontFolder = argv[i + 1];
        else if (flag == "--clipart") options.clipArtFolder = argv[i + 1];
        else {
            std::fprintf(stderr, "content_maker: unknown option '%s'\n", flag.c_str());
            return 2;
        }
    }
    if (argc % 2 == 0 || options.dataFolder.empty() || options.outFolder.empty() || options.fontFolder.empty()) {
        std::fprintf(stderr, "Usage: content_maker --data DIR --out DIR --fonts DIR [--clipart DIR]\n");
        return 2;
    }
    std::string error;
    if (!content::BuildContent(options, &error)) {
        std::fprintf(stderr, "content_maker: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
