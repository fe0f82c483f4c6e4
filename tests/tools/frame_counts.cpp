// SPDX-License-Identifier: MIT
// The finished picture as the program's pass computes it on this machine,
// as text: the totals first, then one line per pixel, "x y red green blue
// alpha". Two machines that draw the same picture write the same text.
//
//   frame_counts                 writes the text on standard output
//   frame_counts REFERENCE       compares it with REFERENCE, written so on
//                                another machine: names the first pixels
//                                that differ and exits 1 if any does
#include "support/finished_picture.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> PictureAsText()
{
    // A pixel's red is its iteration count, except inside the set (256
    // iterations), which is black.
    constexpr int kInside = 256;

    const std::vector<CColor> picture = RenderWholePicture();
    long long iterations = 0;
    long inside = 0;
    for (const CColor &c : picture) {
        const bool black = c.r == 0 && c.g == 0 && c.b == 0;
        iterations += black ? kInside : c.r;
        inside += black ? 1 : 0;
    }
    std::vector<std::string> lines;
    lines.push_back("iterations " + std::to_string(iterations) + ", inside " +
                    std::to_string(inside));
    for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x) {
            const CColor &c = picture[static_cast<std::size_t>(x + y * kWindowWidth)];
            lines.push_back(std::to_string(x) + " " + std::to_string(y) + " " +
                            std::to_string(c.r) + " " + std::to_string(c.g) + " " +
                            std::to_string(c.b) + " " + std::to_string(c.a));
        }
    }
    return lines;
}

int Compare(const std::vector<std::string> &lines, const char *path)
{
    constexpr int kShown = 10;

    std::ifstream in(path);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        return 2;
    }
    std::cout << "here:      " << lines[0] << "\n";
    int differences = 0;
    std::string reference;
    std::size_t i = 0;
    for (; std::getline(in, reference); ++i) {
        if (i == 0)
            std::cout << "reference: " << reference << "\n";
        if (i < lines.size() && lines[i] == reference)
            continue;
        if (++differences <= kShown)
            std::cout << "here \"" << (i < lines.size() ? lines[i] : "") << "\", reference \""
                      << reference << "\"\n";
    }
    if (i != lines.size())
        ++differences;
    std::cout << (differences == 0 ? "the same picture\n" : "the pictures differ\n");
    return differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> lines = PictureAsText();
    if (argc > 1)
        return Compare(lines, argv[1]);
    for (const std::string &line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}
