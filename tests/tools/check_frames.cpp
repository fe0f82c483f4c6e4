// SPDX-License-Identifier: MIT
// Checks frames that something else captured, such as the web build's
// canvas in a browser (tests/web) or the Windows build's window under wine,
// against what this machine's own build computes. A frame is a PNG file
// (FRAME.png: a browser's screenshot, read by support/png.cpp) or a file of
// raw RGBA bytes, row by row, as a program reads a window back:
//
//   check_frames finished FRAME [SCALE]
//     the frame equals the finished picture in every pixel; with SCALE, the
//     picture as drawn on a screen of SCALE device pixels to a pixel, SCALE
//     times its size, each pixel of it a block of one colour;
//   check_frames refining FRAME...
//     each frame (640 x 480) shows exactly the first n passes of the
//     refinement for some n, and one of them an early pass (at most half of
//     them).
//
// Exit status 0 when the check holds; otherwise 1, with the frame and the
// first pixel that differs on standard error.
#include "support/finished_picture.h"
#include "support/frame_progress.h"
#include "support/png.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kMostPassesEarly = kPassCount / 2;

bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The frame's pixels as the window shows them, alpha dropped; false, said
// why, where the file is not a frame of `width` x `height`.
bool ReadFrame(const std::string &path, int width, int height, Capture &frame)
{
    frame.width = width;
    frame.height = height;
    frame.pixels.clear();
    if (EndsWith(path, ".png")) {
        const PngImage image = ReadPng(path);
        if (!image.failure.empty()) {
            std::fprintf(stderr, "%s\n", image.failure.c_str());
            return false;
        }
        if (image.width != width || image.height != height) {
            std::fprintf(stderr, "%s: %d x %d pixels, not %d x %d\n", path.c_str(), image.width,
                         image.height, width, height);
            return false;
        }
        for (const std::uint32_t pixel : image.pixels)
            frame.pixels.push_back(pixel & 0x00FFFFFFU);
        return true;
    }
    constexpr std::size_t kChannels = 4;
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (bytes.size() != static_cast<std::size_t>(width) * height * kChannels) {
        std::fprintf(stderr, "%s: %zu bytes, not a %d x %d RGBA frame\n", path.c_str(),
                     bytes.size(), width, height);
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); i += kChannels)
        frame.pixels.push_back(ShownPixel(CColor(bytes[i], bytes[i + 1], bytes[i + 2], 255)));
    return true;
}

bool CheckFinished(const std::string &path, int scale)
{
    Capture frame;
    if (!ReadFrame(path, kWindowWidth * scale, kWindowHeight * scale, frame))
        return false;
    const std::string difference = FirstDifference(frame, scale);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), difference.c_str());
        return false;
    }
    if (scale == 1)
        std::printf("the frame equals this machine's picture in all %d x %d pixels\n", kWindowWidth,
                    kWindowHeight);
    else
        std::printf("each of this machine's %d x %d pixels is a %d x %d block of its colour\n",
                    kWindowWidth, kWindowHeight, scale, scale);
    return true;
}

bool CheckRefining(const std::vector<std::string> &paths)
{
    int fewest = kPassCount + 1;
    Capture frame;
    for (const std::string &path : paths) {
        if (!ReadFrame(path, kWindowWidth, kWindowHeight, frame))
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

// A whole number of device pixels to a pixel, 1 to 8; 0 for anything else.
int Scale(const std::string &text)
{
    char *end = nullptr;
    const long scale = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && scale >= 1 && scale <= 8 ? static_cast<int>(scale) : 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 2 && arguments[0] == "finished")
        return CheckFinished(arguments[1], 1) ? 0 : 1;
    if (arguments.size() == 3 && arguments[0] == "finished" && Scale(arguments[2]) > 0)
        return CheckFinished(arguments[1], Scale(arguments[2])) ? 0 : 1;
    if (arguments.size() >= 2 && arguments[0] == "refining") {
        const std::vector<std::string> frames(arguments.begin() + 1, arguments.end());
        return CheckRefining(frames) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: %s finished FRAME [SCALE] | refining FRAME...\n", argv[0]);
    return 2;
}
