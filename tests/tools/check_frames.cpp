// SPDX-License-Identifier: MIT
// Checks frames that something else captured, such as the web build's
// canvas in a browser (scripts/web-test.sh), against what this machine's own
// build computes. A frame is a file of raw RGBA bytes, 640 x 480, row by row,
// as a browser reads a canvas:
//
//   check_frames finished FRAME
//     the frame equals the finished picture in every pixel;
//   check_frames refining FRAME...
//     each frame shows exactly the first n passes of the refinement for some
//     n, and one of them an early pass (at most half of them).
//
// Exit status 0 when the check holds; otherwise 1, with the frame and the
// first pixel that differs on standard error.
#include "support/finished_picture.h"
#include "support/frame_progress.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kMostPassesEarly = kPassCount / 2;

bool ReadFrame(const std::string &path, Capture &frame)
{
    constexpr std::size_t kChannels = 4;
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (bytes.size() != static_cast<std::size_t>(kWindowPixels) * kChannels) {
        std::fprintf(stderr, "%s: %zu bytes, not a 640 x 480 RGBA frame\n", path.c_str(),
                     bytes.size());
        return false;
    }
    frame.width = kWindowWidth;
    frame.height = kWindowHeight;
    frame.pixels.clear();
    for (std::size_t i = 0; i < bytes.size(); i += kChannels) {
        frame.pixels.push_back(ShownPixel(CColor(bytes[i], bytes[i + 1], bytes[i + 2], 255)));
    }
    return true;
}

bool CheckFinished(const std::string &path)
{
    Capture frame;
    if (!ReadFrame(path, frame))
        return false;
    const std::string difference = FirstDifference(frame);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), difference.c_str());
        return false;
    }
    std::printf("the frame equals this machine's picture in all %d x %d pixels\n", kWindowWidth,
                kWindowHeight);
    return true;
}

bool CheckRefining(const std::vector<std::string> &paths)
{
    int fewest = kPassCount + 1;
    Capture frame;
    for (const std::string &path : paths) {
        if (!ReadFrame(path, frame))
            return false;
        const int passes = PassesShown(frame);
        if (passes < 0) {
            std::fprintf(stderr, "%s shows no number of passes: %s\n", path.c_str(),
                         FirstDifference(frame).c_str());
            return false;
        }
        // Before the first pass the canvas is black.
        if (passes > 0 && passes < fewest)
            fewest = passes;
    }
    if (fewest > kMostPassesEarly) {
        std::fprintf(stderr, "of %zu frames none shows an early pass (fewest: %d)\n", paths.size(),
                     fewest);
        return false;
    }
    std::printf("%zu frames, each the first passes of the refinement, the earliest %d\n",
                paths.size(), fewest);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 2 && arguments[0] == "finished")
        return CheckFinished(arguments[1]) ? 0 : 1;
    if (arguments.size() >= 2 && arguments[0] == "refining") {
        const std::vector<std::string> frames(arguments.begin() + 1, arguments.end());
        return CheckRefining(frames) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: %s finished FRAME | refining FRAME...\n", argv[0]);
    return 2;
}
