// SPDX-License-Identifier: MIT
// The program as a user sees it: a real window in a real X server, read
// back pixel by pixel, and closed the way a desktop closes it.
#include "support/program_in_x_server.h"

#include <algorithm>

namespace {

using FinishedWindow = ProgramInXServer;

TEST_F(FinishedWindow, ShowsThePicturePixelForPixel)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ExpectFinishedPicture());
}

TEST_F(FinishedWindow, FillsInEverywhereAtOnceInDitherOrder)
{
    ASSERT_NO_FATAL_FAILURE(Start());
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

using Closing = ProgramInXServer;

TEST_F(Closing, DuringTheRefinementEndsBeforeThePictureIsComplete)
{
    ASSERT_NO_FATAL_FAILURE(Start());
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
    ASSERT_NO_FATAL_FAILURE(Start(run));
    ASSERT_TRUE(WaitForFinishedPicture()) << "the arguments changed the picture";

    x_->SendDeleteWindow(window_);
    ExpectCleanExit("after the close request:");
}

using Exposure = ProgramInXServer;

// Xvfb keeps no copy of a covered window: once the cover goes, the program
// must draw its picture again.
TEST_F(Exposure, PictureComesBackAfterAnotherWindowCoveredIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForFinishedPicture());

    CoverTheWindowForAMoment();

    Capture last;
    EXPECT_TRUE(WaitForPictureRestored(last))
        << "the picture did not come back: " << FirstDifference(last);
    x_->SendDeleteWindow(window_);
    ExpectCleanExit();
}

}  // namespace
