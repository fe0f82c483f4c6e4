// Writes the finished picture as the program's pass computes it on this
// machine, as text on standard output: the totals first, then one line per
// pixel, "x y red green blue alpha". Two machines that draw the same picture
// write the same text, and `diff` names the pixels where they do not.
//
//   frame_counts > frame.txt
#include "support/whole_picture.h"

#include <cstdio>
#include <vector>

int main()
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
    std::printf("iterations %lld, inside %ld\n", iterations, inside);
    for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x) {
            const CColor &c = picture[static_cast<std::size_t>(x + y * kWindowWidth)];
            std::printf("%d %d %d %d %d %d\n", x, y, c.r, c.g, c.b, c.a);
        }
    }
    return 0;
}
