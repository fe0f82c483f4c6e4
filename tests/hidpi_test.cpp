// SPDX-License-Identifier: MIT
// The window at the session's scale. On a Wayland output of scale 2 it
// keeps its size of 640 x 480 in the session's units and is drawn in the
// output's pixels, every pixel of the picture an exact block of 2 x 2: on
// weston's GL renderer, which filters a buffer it has to stretch, and on
// sway. At sway's scale 1.5 it keeps its size, and the picture is 960 x 720
// of the output's pixels. X11 has no scale: there the window is 640 x 480
// pixels whatever Xft.dpi and GDK_SCALE say.
// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "support/case_name.h"
#include "support/picture_on_screen.h"
#include "support/program_run.h"
#include "support/sdl_version.h"
#include "support/sway.h"
#include "support/weston.h"

#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A window's place in weston's scene graph, in weston's own units: from
// (x, y) to (right, bottom).
struct WestonPlace {
    long x = -1;
    long y = -1;
    long right = -1;
    long bottom = -1;
};

// The place of the top-level window titled `title` in weston-debug's scene
// graph, whose views read
//   View 0 (role xdg_toplevel, ..., top-level window 'Corvellasyne' of ...):
//           position: (343, 130) -> (983, 610)
// -1 in every member if it has none.
WestonPlace PlaceIn(const std::string &graph, const std::string &title)
{
    const std::size_t view = graph.find("top-level window '" + title + "'");
    const std::string said = "position: (";
    const std::size_t at = view == std::string::npos ? view : graph.find(said, view);
    if (at == std::string::npos)
        return {};
    std::istringstream in(graph.substr(at + said.size()));
    WestonPlace place;
    char comma = 0;
    char closing = 0;
    std::string arrow;
    char opening = 0;
    char secondComma = 0;
    in >> place.x >> comma >> place.y >> closing >> arrow >> opening >> place.right >>
        secondComma >> place.bottom;
    if (!in || comma != ',' || closing != ')' || arrow != "->" || opening != '(' ||
        secondComma != ',')
        return {};
    return place;
}

// The scale weston-debug's scene graph gives its output, or 0.
long OutputScaleIn(const std::string &graph)
{
    const std::string said = "scale: ";
    const std::size_t at = graph.find(said);
    return at == std::string::npos ? 0 : std::strtol(graph.c_str() + at + said.size(), nullptr, 10);
}

struct WestonScaleCase : NamedCase {
    // Read through GetParam(), which cppcheck does not follow.
    // cppcheck-suppress unusedStructMember
    int scale;
};

// weston's screen a window of the test's Xvfb, which has room for it at the case's scale.
class WestonAtScale : public ProgramInXServer, public ::testing::WithParamInterface<WestonScaleCase>
{
protected:
    WestonAtScale() { Needs({Weston::kProgram, Weston::kDebug}); }

    // The fixture's (StartPart).
    Weston *weston_ = nullptr;

    // Where weston's scene graph has the window, and how its screen there
    // differs from the picture at the case's scale, for a failure message.
    std::string WhatTheWindowShows(const Weston &weston)
    {
        const int scale = GetParam().scale;
        const std::string graph = weston.SceneGraph();
        const WestonPlace place = PlaceIn(graph, kWindowTitle);
        if (place.x < 0 || place.y < 0)
            return "weston has no window titled Corvellasyne on its screen:\n" + graph;
        std::ostringstream text;
        text << "weston has the window at (" << place.x << ", " << place.y << "), "
             << place.right - place.x << " x " << place.bottom - place.y << " of its units";
        Capture shown;
        const int width = kWindowWidth * scale;
        const int height = kWindowHeight * scale;
        if (place.right - place.x == kWindowWidth && place.bottom - place.y == kWindowHeight &&
            x_->GrabScreen(shown) && place.right * scale <= shown.width &&
            place.bottom * scale <= shown.height)
            text << "; there, "
                 << FirstDifference(Crop(shown, static_cast<int>(place.x * scale),
                                         static_cast<int>(place.y * scale), width, height),
                                    scale);
        return text.str();
    }
};

// The picture stands on weston's screen as the program drew it, in blocks
// of the output's scale, where weston's scene graph has the window, and
// the window is 640 x 480 of weston's units.
TEST_P(WestonAtScale, DrawsThePictureInTheOutputsPixels)
{
    const int scale = GetParam().scale;
    ASSERT_NO_FATAL_FAILURE(StartServer(Weston::XServerArguments(scale)));
    ASSERT_NO_FATAL_FAILURE(
        StartPart(weston_, server_->Display(), false, WestonRenderer::Gl, scale));
    ASSERT_NO_FATAL_FAILURE(Start(weston_->ClientRun()));

    int x = -1;
    int y = -1;
    ASSERT_TRUE(WaitForPictureOnScreen(kPictureDeadline, &x, &y, scale))
        << "weston never showed the finished picture in blocks of " << scale << " x " << scale
        << "; " << WhatTheWindowShows(*weston_) << "\n"
        << Printed();

    const std::string graph = weston_->SceneGraph();
    EXPECT_EQ(OutputScaleIn(graph), scale) << graph;
    const WestonPlace place = PlaceIn(graph, kWindowTitle);
    EXPECT_EQ(place.right - place.x, kWindowWidth) << graph;
    EXPECT_EQ(place.bottom - place.y, kWindowHeight) << graph;
    EXPECT_EQ(x, place.x * scale) << graph;
    EXPECT_EQ(y, place.y * scale) << graph;

    ASSERT_EQ(kill(program_->Pid(), SIGTERM), 0);
    ExpectCleanExit("after SIGTERM:");
    EXPECT_EQ(program_->Errors(), "") << "on standard error";
}

INSTANTIATE_TEST_SUITE_P(HighPixelDensity, WestonAtScale,
                         ::testing::Values(WestonScaleCase{"GlAtScale1", 1},
                                           WestonScaleCase{"GlAtScale2", 2}),
                         CaseName());

class WestonAtScaleToDisplay : public ProgramInXServer
{
protected:
    WestonAtScaleToDisplay() { Needs({Weston::kProgram, Weston::kDebug}); }

    // The fixture's (StartPart).
    Weston *weston_ = nullptr;
};

// SDL3's own setting, the user's: the window counted in the output's pixels,
// 640 x 480 of them at scale 2, half the size in weston's units, and the
// picture drawn on them pixel for pixel.
TEST_F(WestonAtScaleToDisplay, WindowIs640x480OfTheOutputsPixels)
{
    if (!RunsOnSdl3())
        GTEST_SKIP() << "SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY is SDL3's; SDL2 has no such setting";
    constexpr int kScale = 2;
    ASSERT_NO_FATAL_FAILURE(StartServer(Weston::XServerArguments(kScale)));
    ASSERT_NO_FATAL_FAILURE(
        StartPart(weston_, server_->Display(), false, WestonRenderer::Gl, kScale));
    RunOptions run;
    run.environment.push_back({"SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY", "1"});
    ASSERT_NO_FATAL_FAILURE(Start(weston_->ClientRun(run)));

    int x = -1;
    int y = -1;
    ASSERT_TRUE(WaitForPictureOnScreen(kPictureDeadline, &x, &y))
        << "weston never showed the finished picture pixel for pixel; weston's scene graph:\n"
        << weston_->SceneGraph() << Printed();
    const std::string graph = weston_->SceneGraph();
    const WestonPlace place = PlaceIn(graph, kWindowTitle);
    EXPECT_EQ(place.right - place.x, kWindowWidth / kScale) << graph;
    EXPECT_EQ(place.bottom - place.y, kWindowHeight / kScale) << graph;
    EXPECT_EQ(x, place.x * kScale) << graph;
    EXPECT_EQ(y, place.y * kScale) << graph;

    ASSERT_EQ(kill(program_->Pid(), SIGTERM), 0);
    ExpectCleanExit("after SIGTERM:");
    EXPECT_EQ(program_->Errors(), "") << "on standard error";
}

struct SwayScaleCase : NamedCase {
    // Read through GetParam(), which cppcheck does not follow.
    // cppcheck-suppress unusedStructMember
    double scale;
};

// sway's output of the window's logical size at the case's scale: the
// window covers it, and its pixels are the picture's.
class SwayAtScale : public ProgramRun, public ::testing::WithParamInterface<SwayScaleCase>
{
protected:
    SwayAtScale() { Needs(Sway::kPrograms); }

    static int OutputPixels(int logical)
    {
        return static_cast<int>(std::lround(logical * GetParam().scale));
    }

    // The fixture's (StartPart).
    Sway *sway_ = nullptr;
};

// At a whole scale the picture is exact, in blocks; at 1.5 each pixel of
// the output has the colour of one of the picture's pixels it covers, as
// nearest-neighbour scaling gives it, and not a filter's mix (SDL3 draws
// the 960 x 720 itself; SDL 2.26, told a scale of 2, draws 1280 x 960 and
// sway scales that down). Either way the window is 640 x 480 of sway's
// logical pixels, and covers the output.
TEST_P(SwayAtScale, KeepsTheWindowsSizeAndDrawsInTheOutputsPixels)
{
    const double scale = GetParam().scale;
    ASSERT_NO_FATAL_FAILURE(
        StartPart(sway_, OutputPixels(kWindowWidth), OutputPixels(kWindowHeight), scale));
    // A skip is no fatal failure: it ends the test here.
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(Start(sway_->ClientRun()));

    Capture shown;
    std::string difference = "grim never read sway's screen";
    WaitWhileRunning(
        [&] {
            if (sway_->GrabScreen(shown))
                difference = FirstDifference(shown, scale);
            return difference.empty();
        },
        kPictureDeadline, "the finished picture on sway's screen", kPacedLook);
    ASSERT_TRUE(difference.empty())
        << "on sway's screen, " << difference << "; the window in sway's tree:\n"
        << sway_->ProgramsNode();

    const std::string node = sway_->ProgramsNode();
    const SwayRect window = Sway::RectOf(node, "window_rect");
    EXPECT_EQ(window.width, kWindowWidth) << node;
    EXPECT_EQ(window.height, kWindowHeight) << node;

    std::string killed;
    EXPECT_EQ(sway_->Message({"[app_id=\"corvellasyne\"]", "kill"}, &killed), 0) << killed;
    ExpectCleanExit("after swaymsg kill:");
    EXPECT_EQ(program_->Errors(), "") << "on standard error";
}

INSTANTIATE_TEST_SUITE_P(HighPixelDensity, SwayAtScale,
                         ::testing::Values(SwayScaleCase{"Scale2", 2},
                                           SwayScaleCase{"Scale1point5", 1.5}),
                         CaseName());

// What says "scale 2" to X programs: the Xft.dpi resource (192 dots per
// inch, twice X's 96) that desktops put on the root window, or GDK_SCALE
// in the program's environment.
struct X11ScaleCase : NamedCase {
    // Both read through GetParam(), which cppcheck does not follow.
    // cppcheck-suppress unusedStructMember
    const char *resources;
    // cppcheck-suppress unusedStructMember
    std::vector<EnvironmentChange> environment;
};

class X11AtScale : public ProgramInXServer, public ::testing::WithParamInterface<X11ScaleCase>
{
};

TEST_P(X11AtScale, WindowIs640x480PixelsWithThePicture)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    if (*GetParam().resources != '\0')
        x_->SetResources(GetParam().resources);
    RunOptions run = ErrorsApart();
    run.environment = GetParam().environment;
    // Only a window of 640 x 480 pixels titled Corvellasyne is found.
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow(run));
    ASSERT_NO_FATAL_FAILURE(ExpectFinishedPicture());
    x_->SendDeleteWindow(window_);
    ExpectCleanExit("after the close request:");
    EXPECT_EQ(program_->Errors(), "") << "on standard error";
}

INSTANTIATE_TEST_SUITE_P(HighPixelDensity, X11AtScale,
                         ::testing::Values(X11ScaleCase{"XftDpi192", "Xft.dpi:\t192\n", {}},
                                           X11ScaleCase{"GdkScale2", "", {{"GDK_SCALE", "2"}}}),
                         CaseName());

}  // namespace
