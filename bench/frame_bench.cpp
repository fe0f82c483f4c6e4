// SPDX-License-Identifier: MIT
// What the user waits for beyond the pauses: computing the picture and
// presenting a frame.
//
//   BM_Frame          the program's RenderPass over all 64 offsets
//   BM_FrameBaseline  the same picture written by hand (baseline.cpp)
//   BM_Update         one screen.Update() of the full buffer in a real X
//                     server: the display in DISPLAY, or an Xvfb the
//                     benchmark starts itself when DISPLAY is not set
//
// Run python3 scripts/harness bench for medians of repetitions.
#include "main.h"
#include "support/baseline.h"
#include "support/program_passes.h"
#include "support/program_window.h"
#include "support/screen_on_buffer.h"
#include "support/xvfb_server.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void BM_Frame(benchmark::State &state)
{
    // A buffer of the benchmark's own; the screen gets its window's buffer
    // back afterwards, since BM_Update may run before or after.
    std::vector<CColor> buffer(kWindowPixels);
    const ScreenOnBuffer onBuffer(buffer.data(), kWindowWidth, kWindowHeight);
    for (auto _ : state) {
        for (int cell = 0; cell < kPassCount; ++cell)
            RenderPass(cell % kBlockSize, cell / kBlockSize);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

void BM_FrameBaseline(benchmark::State &state)
{
    std::vector<std::uint32_t> pixels(kWindowPixels);
    for (auto _ : state) {
        DrawPictureByHand(pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameBaseline)->Unit(benchmark::kMillisecond);

// The screen is opened once for all repetitions, on a display of its own
// unless the environment names one.
void OpenScreenOnce()
{
    static std::unique_ptr<XvfbServer> server;
    static bool opened = false;
    if (opened)
        return;
    if (std::getenv("DISPLAY") == nullptr) {
        server = std::make_unique<XvfbServer>();
        setenv("DISPLAY", server->Display().c_str(), 1);
    }
    screen.Init("Corvellasyne benchmark", kWindowWidth, kWindowHeight);
    screen.CreateBuffer();
    screen.Clear(CColor(0, 0, 0, 255));
    for (int cell = 0; cell < kPassCount; ++cell)
        RenderPass(cell % kBlockSize, cell / kBlockSize);
    opened = true;
}

void BM_Update(benchmark::State &state)
{
    OpenScreenOnce();
    for (auto _ : state)
        screen.Update();
}
// Presentation is finished by other threads and by the X server, so this is
// the wall-clock time of a long run of Updates: the sustained cost of one.
BENCHMARK(BM_Update)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
