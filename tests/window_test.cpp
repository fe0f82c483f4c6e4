// SPDX-License-Identifier: MIT
// The program as a user sees it: a real window in a real X server, read
// back pixel by pixel, and closed the way a desktop closes it.
#include "support/program_in_x_server.h"

#include "support/png.h"

#include <algorithm>

namespace {

using FinishedWindow = ProgramInXServer;

TEST_F(FinishedWindow, ShowsThePicturePixelForPixel)
{
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow());
    ASSERT_NO_FATAL_FAILURE(ExpectFinishedPicture());
}

TEST_F(FinishedWindow, FillsInEverywhereAtOnceInDitherOrder)
{
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow());
    std::vector<int> shown;
    ASSERT_EQ(
        WaitForPasses(kPassCount, [&](const Capture &, int passes) { shown.push_back(passes); }),
        kPassCount);

    for (std::size_t i = 0; i < shown.size(); ++i) {
        ASSERT_GE(shown[i], 0) << "capture " << i << " is not the first k passes of the table";
        if (i > 0) {
            EXPECT_GE(shown[i], shown[i - 1]) << "the picture went back at capture " << i;
        }
    }
    const auto firstDrawn = std::find_if(shown.begin(), shown.end(), [](int k) { return k > 0; });
    ASSERT_NE(firstDrawn, shown.end());
    EXPECT_LT(*firstDrawn, kPassCount) << "the first picture seen was already complete: "
                                          "the refinement was not seen at all";
}

// A task switcher or a taskbar shows the window's own icon, _NET_WM_ICON,
// and falls back to a generic picture without it unless an installed
// desktop entry names the program's: a program run from its build folder has
// none. The icon must be the packaged one, at the size it gives.
TEST_F(FinishedWindow, CarriesThePackagedIcon)
{
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow());
    // Icons one after another: the width, the height, then the pixels, each
    // 0xAARRGGBB.
    const std::vector<unsigned long> icons = x_->Cardinals(window_, "_NET_WM_ICON");
    std::size_t largest = icons.size();
    unsigned long largestArea = 0;
    for (std::size_t at = 0; at + 2 <= icons.size();) {
        const unsigned long area = icons[at] * icons[at + 1];
        if (at + 2 + area > icons.size()) {
            ADD_FAILURE() << "_NET_WM_ICON is cut short at item " << at;
            break;
        }
        if (area > largestArea) {
            largest = at;
            largestArea = area;
        }
        at += 2 + area;
    }
    ASSERT_LT(largest, icons.size()) << "the window has no icon";

    const unsigned long width = icons[largest];
    const unsigned long height = icons[largest + 1];
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const PngImage packaged =
        ReadPng(std::string(CORVELLASYNE_ICON_FOLDER) + "/" + size + "/corvellasyne.png");
    ASSERT_EQ(packaged.failure, "") << "no packaged icon of the window's icon's size " << size;
    ASSERT_EQ(packaged.pixels.size(), largestArea);
    constexpr unsigned long kPixelBits = 0xFFFFFFFFUL;
    int differing = 0;
    for (unsigned long i = 0; i < largestArea; ++i) {
        const unsigned long shown = icons[largest + 2 + i] & kPixelBits;
        if (shown != packaged.pixels[i] && differing++ == 0) {
            ADD_FAILURE() << "the " << size << " icon's pixel (" << i % width << ", " << i / width
                          << ") is 0x" << std::hex << shown << ", the packaged one's 0x"
                          << packaged.pixels[i];
        }
    }
    EXPECT_EQ(differing, 0) << "pixels of the " << size << " icon differ from the packaged one's";
}

using Closing = ProgramInXServer;

TEST_F(Closing, DuringTheRefinementEndsBeforeThePictureIsComplete)
{
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow());
    int passes = 0;
    ASSERT_NO_FATAL_FAILURE(WaitUntilRefining(1, passes));

    // Watch until the program has gone: no frame after the request may be complete.
    x_->SendDeleteWindow(window_);
    EXPECT_LT(MostPassesUntilTheEnd(passes), kPassCount)
        << "the refinement went on after the close request";
    ExpectCleanExit("after the close request:");
}

TEST_F(Closing, AfterThePictureEndsTheProgramWhateverItsArguments)
{
    RunOptions run;
    run.arguments = {"--help", "-w", "1280", "ignored.png"};
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow(run));
    ASSERT_TRUE(WaitForFinishedPicture()) << "the arguments changed the picture";

    x_->SendDeleteWindow(window_);
    ExpectCleanExit("after the close request:");
}

using Exposure = ProgramInXServer;

// Xvfb keeps no copy of a covered window: once the cover goes, the program
// must draw its picture again.
TEST_F(Exposure, PictureComesBackAfterAnotherWindowCoveredIt)
{
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow());
    ASSERT_TRUE(WaitForFinishedPicture());

    CoverTheWindowForAMoment();

    Capture last;
    EXPECT_TRUE(WaitForPictureRestored(last))
        << "the picture did not come back: " << FirstDifference(last);
    x_->SendDeleteWindow(window_);
    ExpectCleanExit();
}

}  // namespace
