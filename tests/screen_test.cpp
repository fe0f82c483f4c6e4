// SPDX-License-Identifier: MIT
// The packed colour and the screen's buffer, on SDL's own software renderer
// in a window of SDL's "dummy" video driver: no display needed.
#include "screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::array<std::uint8_t, 4> BytesOf(const CColor &colour)
{
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &colour, sizeof colour);
    return bytes;
}

using Bytes = std::array<std::uint8_t, 4>;

TEST(CColor, IsOneArgbPixelInMemoryOrderBlueGreenRedAlpha)
{
    EXPECT_EQ(sizeof(CColor), 4u);
    EXPECT_EQ(BytesOf(CColor()), (Bytes{0, 0, 0, 255}));
    EXPECT_EQ(BytesOf(CColor(2, 2, 129, 255)), (Bytes{0x81, 0x02, 0x02, 0xFF}));
    EXPECT_EQ(BytesOf(CColor(0x11, 0x22, 0x33, 0x44)), (Bytes{0x33, 0x22, 0x11, 0x44}));
}

TEST(CColor, PackedValueIsAlphaRedGreenBlueFromTheTop)
{
    const CColor colour(std::uint32_t{0xFF020281});
    EXPECT_EQ(colour.a, 0xFF);
    EXPECT_EQ(colour.r, 0x02);
    EXPECT_EQ(colour.g, 0x02);
    EXPECT_EQ(colour.b, 0x81);
    std::uint32_t word = 0;
    std::memcpy(&word, &colour, sizeof word);
    EXPECT_EQ(word, 0xFF020281u) << "the bytes are stored unchanged";
}

// The global screen, set up on a software renderer instead of through Init,
// which insists on an accelerated one. Close releases it again.
class ScreenBuffer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen.width = kWidth;
        screen.height = kHeight;
        screen.window = SDL_CreateWindow("test", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        ASSERT_NE(screen.window, nullptr) << SDL_GetError();
        screen.renderer = SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(screen.renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        if (screen.renderer != nullptr)
            screen.Close();
        EXPECT_EQ(screen.pixels, nullptr);
    }

    Bytes RendererPixel(int x, int y)
    {
        SDL_Rect rect{x, y, 1, 1};
        std::uint32_t pixel = 0;
        EXPECT_EQ(SDL_RenderReadPixels(screen.renderer, &rect, SDL_PIXELFORMAT_ARGB8888, &pixel, 4),
                  0)
            << SDL_GetError();
        Bytes bytes{};
        std::memcpy(bytes.data(), &pixel, sizeof pixel);
        return bytes;
    }
    Bytes DrawColour()
    {
        Bytes colour{};
        SDL_GetRenderDrawColor(screen.renderer, &colour[0], &colour[1], &colour[2], &colour[3]);
        return colour;
    }
};

TEST_F(ScreenBuffer, CreateBufferZeroesEveryByte)
{
    screen.CreateBuffer();
    ASSERT_NE(screen.pixels, nullptr);
    ASSERT_NE(screen.texture, nullptr);
    const auto *bytes = reinterpret_cast<const unsigned char *>(screen.pixels);
    const std::size_t size = sizeof(CColor) * kWidth * kHeight;
    EXPECT_EQ(std::count(bytes, bytes + size, 0), static_cast<std::ptrdiff_t>(size));
}

TEST_F(ScreenBuffer, ClearWithABufferFillsItAndLeavesTheRendererAlone)
{
    screen.CreateBuffer();
    SDL_SetRenderDrawColor(screen.renderer, 9, 8, 7, 6);
    screen.Clear(CColor(0, 0, 0, 255));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(BytesOf(screen.GetPixel(x, y)), (Bytes{0, 0, 0, 255})) << x << ", " << y;
    }
    EXPECT_EQ(DrawColour(), (Bytes{9, 8, 7, 6}));
}

TEST_F(ScreenBuffer, ClearWithoutABufferPaintsTheRenderer)
{
    screen.Clear(CColor(10, 20, 30, 255));
    EXPECT_EQ(DrawColour(), (Bytes{10, 20, 30, 255}));
    EXPECT_EQ(RendererPixel(5, 5), (Bytes{30, 20, 10, 255}));
}

TEST_F(ScreenBuffer, UpdateUploadsTheBufferAsItLies)
{
    screen.CreateBuffer();
    screen.Clear(CColor(0, 0, 0, 255));
    screen.SetPixel(0, 0, CColor(2, 2, 129, 255));
    screen.SetPixel(kWidth - 1, kHeight - 1, CColor(47, 47, 151, 255));
    screen.Update();
    EXPECT_EQ(RendererPixel(0, 0), (Bytes{0x81, 0x02, 0x02, 0xFF}));
    EXPECT_EQ(RendererPixel(kWidth - 1, kHeight - 1), (Bytes{151, 47, 47, 255}));
    EXPECT_EQ(RendererPixel(1, 0), (Bytes{0, 0, 0, 255}));
}

TEST_F(ScreenBuffer, PixelsAreRowMajorWithWidthColoursPerRow)
{
    screen.CreateBuffer();
    EXPECT_EQ(screen.Index(3, 2), 3 + 2 * kWidth);
    screen.SetPixel(3, 2, CColor(1, 2, 3, 4));
    EXPECT_EQ(BytesOf(screen.pixels[3 + 2 * kWidth]), (Bytes{3, 2, 1, 4}));
    EXPECT_EQ(BytesOf(screen.GetPixel(3, 2)), (Bytes{3, 2, 1, 4}));
    EXPECT_EQ(BytesOf(screen.GetPixel(2, 3)), (Bytes{0, 0, 0, 0}));
}

}  // namespace
