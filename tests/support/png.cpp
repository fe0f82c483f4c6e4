// SPDX-License-Identifier: MIT
#include "support/png.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Turns a PNG file into 0xAARRGGBB pixels. ReadPng checks the signature, walks the chunks to
// collect the header, the palette and the compressed data, and refuses the formats it does not
// take before it inflates anything. Unfilter then restores the rows in place, and a last loop
// builds the pixels from samples or palette entries. A failure leaves its text in the image and no
// pixels, though width and height may already be set.
constexpr std::size_t kSignatureSize = 8;
const std::string kSignature("\x89PNG\r\n\x1a\n", kSignatureSize);
// A chunk: its length, its type, its data and its checksum.
constexpr std::size_t kChunkFrame = 12;
constexpr std::uint32_t kOpaque = 0xFF000000U;
constexpr int kByte = 8;

enum ColourType { kTruecolour = 2, kPalette = 3, kTruecolourAlpha = 6 };

// The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the higher
// bits. Bytes 0, 0, 1, 2 give 258. The caller makes sure four bytes are there.
std::uint32_t BigEndian32(const std::string &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << kByte) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Picks the neighbour nearest to left + up - upLeft; ties go to left, then up, an order the
// encoder relies on. With 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and up
// is returned.
int Paeth(int left, int up, int upLeft)
{
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft)
        return left;
    return toUp <= toUpLeft ? up : upLeft;
}

// Undoes each row's filter in place; each row of `rows` starts with its
// filter's number. False for a number PNG does not have.
bool Unfilter(std::vector<unsigned char> &rows, int height, std::size_t stride,
              std::size_t bytesPerPixel)
{
    const std::size_t rowSize = stride + 1;
    for (int y = 0; y < height; ++y) {
        unsigned char *row = &rows[y * rowSize + 1];
        const unsigned char *above = y > 0 ? &rows[(y - 1) * rowSize + 1] : nullptr;
        const int filter = rows[y * rowSize];
        // Bytes go left to right and rows top to bottom, because each prediction needs neighbours
        // that are already restored.
        for (std::size_t i = 0; i < stride; ++i) {
            // Left means the same sample of the previous pixel, bytesPerPixel back; neighbours
            // outside the picture count as 0.
            const bool hasLeft = i >= bytesPerPixel;
            const int left = hasLeft ? row[i - bytesPerPixel] : 0;
            const int up = above != nullptr ? above[i] : 0;
            const int upLeft = above != nullptr && hasLeft ? above[i - bytesPerPixel] : 0;
            int predicted = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = up;
                break;
            case 3:
                predicted = (left + up) / 2;
                break;
            case 4:
                predicted = Paeth(left, up, upLeft);
                break;
            default:
                return false;
            }
            // The cast wraps the sum modulo 256, as PNG filters require: 200 + 100 gives 44.
            row[i] = static_cast<unsigned char>(row[i] + predicted);
        }
    }
    return true;
}

// Returns 0 for a colour type ReadPng does not take, which it tests for before using the size.
std::size_t BytesPerPixel(int colourType)
{
    switch (colourType) {
    case kTruecolour:
        return 3;
    case kPalette:
        return 1;
    case kTruecolourAlpha:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

PngImage ReadPng(const std::string &path)
{
    PngImage image;
    // Read here, not with the tests' process helpers: the frame checker,
    // which reads PNGs too, is built where they are not (a build of the
    // unit tests alone).
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.compare(0, kSignatureSize, kSignature) != 0) {
        image.failure = path + " is not a PNG file";
        return image;
    }
    int depth = 0;
    int colourType = -1;
    int interlace = 0;
    std::string compressed;
    std::vector<std::uint32_t> palette;
    for (std::size_t at = kSignatureSize; at + kChunkFrame <= file.size();) {
        const std::uint32_t length = BigEndian32(file, at);
        // A chunk that runs past the end of the file ends the walk; what was collected before it
        // is still tried.
        if (at + kChunkFrame + length > file.size())
            break;
        const std::string type = file.substr(at + 4, 4);
        const std::string data = file.substr(at + kByte, length);
        if (type == "IHDR" && data.size() >= 13) {
            image.width = static_cast<int>(BigEndian32(data, 0));
            image.height = static_cast<int>(BigEndian32(data, 4));
            depth = static_cast<unsigned char>(data[8]);
            colourType = static_cast<unsigned char>(data[9]);
            interlace = static_cast<unsigned char>(data[12]);
        } else if (type == "PLTE") {
            // A zero byte in front of the three colour bytes lets BigEndian32 read them as
            // 0x00RRGGBB.
            for (std::size_t i = 0; i + 2 < data.size(); i += 3)
                palette.push_back(kOpaque |
                                  BigEndian32(std::string(1, '\0') + data.substr(i, 3), 0));
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so they are joined in file
            // order before inflating.
            compressed += data;
        }
        at += kChunkFrame + length;
    }
    const std::size_t bytesPerPixel = BytesPerPixel(colourType);
    // Without a usable IHDR, depth is still 0, so such a file is refused here too.
    if (depth != kByte || interlace != 0 || bytesPerPixel == 0 || image.width <= 0 ||
        image.height <= 0 || (colourType == kPalette && palette.empty())) {
        image.failure = path + ": a kind of PNG this reader does not take (depth " +
                        std::to_string(depth) + ", colour type " + std::to_string(colourType) +
                        ", interlace " + std::to_string(interlace) + ")";
        return image;
    }

    const std::size_t stride = static_cast<std::size_t>(image.width) * bytesPerPixel;
    std::vector<unsigned char> rows((stride + 1) * static_cast<std::size_t>(image.height));
    uLongf size = rows.size();
    // size goes in as the room in rows and comes back as the bytes written; fewer than expected
    // means rows are missing.
    if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef *>(compressed.data()),
                   compressed.size()) != Z_OK ||
        size != rows.size() || !Unfilter(rows, image.height, stride, bytesPerPixel)) {
        image.failure = path + ": its pixel data is damaged";
        return image;
    }
    for (int y = 0; y < image.height; ++y) {
        const unsigned char *row = &rows[y * (stride + 1) + 1];
        for (int x = 0; x < image.width; ++x) {
            const unsigned char *p = row + static_cast<std::size_t>(x) * bytesPerPixel;
            if (colourType == kPalette) {
                // An index past the palette's end gives 0, a fully transparent pixel.
                image.pixels.push_back(p[0] < palette.size() ? palette[p[0]] : 0);
                continue;
            }
            const std::uint32_t alpha = colourType == kTruecolourAlpha ? p[3] : 0xFF;
            image.pixels.push_back((alpha << 3 * kByte) | (std::uint32_t(p[0]) << 2 * kByte) |
                                   (std::uint32_t(p[1]) << kByte) | p[2]);
        }
    }
    return image;
}
