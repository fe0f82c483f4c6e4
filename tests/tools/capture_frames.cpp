// SPDX-License-Identifier: MIT
// Records the program's refinement as a user sees it, for the README: runs
// the program in an Xvfb of its own and writes the first frame it sees of
// every pass count as frame-KK.ppm (KK passes shown), up to the finished
// picture, frame-64.ppm.
//
//   capture_frames OUTPUT-FOLDER
#include "support/deadlines.h"
#include "support/frame_progress.h"
#include "support/process.h"
#include "support/program_passes.h"
#include "support/start_program.h"
#include "support/watch.h"
#include "support/x_connection.h"
#include "support/xvfb_server.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace {

bool WritePpm(const Capture &frame, const std::string &path)
{
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    for (std::uint32_t pixel : frame.pixels) {
        const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                             static_cast<char>(pixel)};
        file.write(rgb, sizeof rgb);
    }
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    XvfbServer server;
    if (server.Display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    XConnection x(server.Display());
    const std::unique_ptr<ChildProcess> program = StartProgram(server.Display());
    Window window = None;

    std::set<int> written;
    bool writeFailed = false;
    Capture frame;
    WatchWindow(x, *program, window, kPictureDeadline, kNoPause, frame, [&](const Capture &shown) {
        const int passes = PassesShown(shown);
        if (passes <= 0 || !written.insert(passes).second)
            return false;
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%02d.ppm", passes);
        if (!WritePpm(shown, folder + name)) {
            std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), name);
            writeFailed = true;
        }
        return writeFailed || passes == kPassCount;
    });
    if (writeFailed)
        return 1;
    x.SendDeleteWindow(window);
    program->WaitForExit(kExitDeadline);
    std::printf("%zu frames written to %s\n", written.size(), folder.c_str());
    return written.count(kPassCount) == 1 ? 0 : 1;
}
