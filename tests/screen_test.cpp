// SPDX-License-Identifier: MIT
// The packed colour and the screen's buffer, on SDL's own software renderer
// in a window of SDL's "dummy" video driver: no display needed.
#include "screen.h"
#include "support/colour.h"
#include "support/dummy_video_fixture.h"
#include "support/program_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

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

// The value is arithmetic, not memory: its top byte is alpha and its bottom
// byte blue on any machine, and the bytes in memory stay blue, green, red,
// alpha.
TEST(CColor, PackedValueIsAlphaRedGreenBlueFromTheTop)
{
    const CColor colour(std::uint32_t{0xFF020281});
    EXPECT_EQ(colour.a, 0xFF);
    EXPECT_EQ(colour.r, 0x02);
    EXPECT_EQ(colour.g, 0x02);
    EXPECT_EQ(colour.b, 0x81);
    EXPECT_EQ(BytesOf(colour), (Bytes{0x81, 0x02, 0x02, 0xFF}));
    EXPECT_EQ(BytesOf(CColor(std::uint32_t{0x44112233})), (Bytes{0x33, 0x22, 0x11, 0x44}));
}

// The global screen, closed at the end of a test, before SDL quits: Close
// releases its buffer and destroys what was handed to it.
class ScreenClosedAtTheEnd
{
public:
    ScreenClosedAtTheEnd() = default;
    ~ScreenClosedAtTheEnd()
    {
        if (screen.renderer != nullptr)
            screen.Close();
        EXPECT_EQ(screen.pixels, nullptr);
    }
    ScreenClosedAtTheEnd(const ScreenClosedAtTheEnd &) = delete;
    ScreenClosedAtTheEnd &operator=(const ScreenClosedAtTheEnd &) = delete;
};

// The global screen, set up on a software renderer instead of through Init,
// which insists on an accelerated one.
class SoftwareScreen : public DummyVideoFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DummyVideoFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(OpenWindow(kWindowWidth, kWindowHeight));
        ASSERT_NO_FATAL_FAILURE(OpenSoftwareRenderer());
        // The screen's from now on: its Close destroys them.
        screen.width = kWindowWidth;
        screen.height = kWindowHeight;
        screen.window = std::exchange(window_, nullptr);
        screen.renderer = std::exchange(renderer_, nullptr);
    }

    // What the window shows at (x, y): read back in a format defined byte by
    // byte (red, green, blue, alpha), so the same on any machine.
    static CColor RendererPixel(int x, int y)
    {
        SDL_Rect rect{x, y, 1, 1};
        Bytes rgba{};
        EXPECT_EQ(SDL_RenderReadPixels(screen.renderer, &rect, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                                       static_cast<int>(rgba.size())),
                  0)
            << SDL_GetError();
        return CColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    static CColor DrawColour()
    {
        CColor colour;
        SDL_GetRenderDrawColor(screen.renderer, &colour.r, &colour.g, &colour.b, &colour.a);
        return colour;
    }

private:
    const ScreenClosedAtTheEnd closing_{};
};

TEST_F(SoftwareScreen, CreateBufferZeroesEveryByte)
{
    screen.CreateBuffer();
    ASSERT_NE(screen.pixels, nullptr);
    ASSERT_NE(screen.texture, nullptr);
    const auto *bytes = reinterpret_cast<const unsigned char *>(screen.pixels);
    const std::size_t size = sizeof(CColor) * kWindowWidth * kWindowHeight;
    EXPECT_EQ(std::count(bytes, bytes + size, 0), static_cast<std::ptrdiff_t>(size));
}

TEST_F(SoftwareScreen, ClearWithABufferFillsItAndLeavesTheRendererAlone)
{
    screen.CreateBuffer();
    SDL_SetRenderDrawColor(screen.renderer, 9, 8, 7, 6);
    screen.Clear(CColor(0, 0, 0, 255));
    for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x)
            ASSERT_EQ(screen.GetPixel(x, y), CColor(0, 0, 0, 255)) << x << ", " << y;
    }
    EXPECT_EQ(DrawColour(), CColor(9, 8, 7, 6));
}

TEST_F(SoftwareScreen, ClearWithoutABufferPaintsTheRenderer)
{
    screen.Clear(CColor(10, 20, 30, 255));
    EXPECT_EQ(DrawColour(), CColor(10, 20, 30, 255));
    EXPECT_EQ(RendererPixel(5, 5), CColor(10, 20, 30, 255));
}

// The buffer goes to SDL as it lies, and SDL must read its bytes as the
// colours they hold: red, green and blue in their places, alpha opaque.
TEST_F(SoftwareScreen, UpdateShowsTheBuffersColours)
{
    screen.CreateBuffer();
    screen.Clear(CColor(0, 0, 0, 255));
    screen.SetPixel(0, 0, CColor(2, 2, 129, 255));
    screen.SetPixel(1, 0, CColor(17, 34, 51, 255));
    screen.SetPixel(kWindowWidth - 1, kWindowHeight - 1, CColor(47, 47, 151, 255));
    ASSERT_EQ(BytesOf(screen.GetPixel(0, 0)), (Bytes{0x81, 0x02, 0x02, 0xFF}));
    screen.Update();
    EXPECT_EQ(RendererPixel(0, 0), CColor(2, 2, 129, 255));
    EXPECT_EQ(RendererPixel(1, 0), CColor(17, 34, 51, 255));
    EXPECT_EQ(RendererPixel(kWindowWidth - 1, kWindowHeight - 1), CColor(47, 47, 151, 255));
    EXPECT_EQ(RendererPixel(2, 0), CColor(0, 0, 0, 255));
}

TEST_F(SoftwareScreen, PixelsAreRowMajorWithWidthColoursPerRow)
{
    screen.CreateBuffer();
    EXPECT_EQ(screen.Index(3, 2), 3 + 2 * kWindowWidth);
    screen.SetPixel(3, 2, CColor(1, 2, 3, 4));
    EXPECT_EQ(screen.pixels[3 + 2 * kWindowWidth], CColor(1, 2, 3, 4));
    EXPECT_EQ(screen.GetPixel(3, 2), CColor(1, 2, 3, 4));
    EXPECT_EQ(screen.GetPixel(2, 3), CColor(0, 0, 0, 0));
}

}  // namespace
