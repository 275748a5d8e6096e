// bench_scene: the sample scene's whole frame, headless, timed stage by stage.
//
//   bench_scene [--frames N] [--threads T]
//
// Each frame (N, 600 by default) steps the scene, draws it (light assignment, the zone walk through the portal, the
// render queue and the display-list build, between BeginFrame and EndFrame) and sends the list through the graphics
// path on T threads (16 by default) until it is drawn (EndFrame through the waits for the vertical blanks, then the
// GS's flush of what it queued, as the display would before showing the frame). The wall clock time of each stage and
// of the whole frame is printed as its median and 99th percentile in milliseconds; the first frames, which upload the
// microprograms, count like any other. Then the busy shares over all the frames: the feeding (main) thread's, the part
// of the time it spent other than waiting for the GS's rasterizer threads, and the rasterizer threads' (set-up,
// binning and drawing, over the pool's threads).
//
// Exit status 0 when the scene loaded and every frame ran on the GS threads asked for, 1 otherwise.

#include "core/object/ObjectDatabase.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsRasterizer.h"
#include "host/system/HostSystem.h"
#include "render/core/HwRenderer.h"
#include "tools/sceneview/SceneProgram.h"
#include "tools/sceneview/SceneRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 448;
constexpr uint32_t kClearColour = 0xFF101418;
constexpr double kPercentile = 0.99;

enum Stage
{
    kStageStep,
    kStageDraw,
    kStageGraphicsPath,
    kStageFrame,
    kStageCount
};
const char* const kStageNames[kStageCount] = {"step", "lights, zones, queue, list", "graphics path", "whole frame"};

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The value below which the share of the sorted times lies.
double At(const std::vector<double>& sorted, double share)
{
    size_t index = std::min(sorted.size() - 1, size_t(share * double(sorted.size())));
    return sorted[index];
}

int Run(int frames, ObjectDatabase* database)
{
    DisplaySettings settings = SceneDisplaySettings(kWidth, kHeight);
    HwRenderer* renderer = HwRenderer::Create();
    if (renderer->Init(settings) != 1)
    {
        std::fprintf(stderr, "bench_scene: the renderer did not start\n");
        return 1;
    }
    std::vector<double> times[kStageCount];
    int status = 0;
    Gs& gs = GraphicsPath::Get().GetGs();
    GsRasterCounts counts;
    double wall = 0.0;
    {
        SceneRunner scene;
        scene.SetLooks(true);
        if (!scene.Load("scene", database))
        {
            std::fprintf(stderr, "bench_scene: the scene in %s cannot be read\n", DROVMARK_SCENE_DIR);
            status = 1;
        }
        gs.ResetRasterCounts();
        const auto runStart = std::chrono::steady_clock::now();
        for (int frame = 0; status == 0 && frame < frames; ++frame)
        {
            using Clock = std::chrono::steady_clock;
            const Clock::time_point start = Clock::now();
            scene.Step();
            const Clock::time_point stepped = Clock::now();
            renderer->BeginFrame();
            renderer->Clear(1, kClearColour, 1, 1.0f);
            scene.Draw(kWidth, kHeight);
            const Clock::time_point built = Clock::now();
            renderer->EndFrame();
            renderer->StampFrameTime();
            renderer->WaitForFrameShown();
            // The GS draws what it was sent on demand; the frame is done once it is drawn, as the display needs it.
            GraphicsPath::Get().GetGs().Flush();
            const Clock::time_point shown = Clock::now();
            times[kStageStep].push_back(Milliseconds(stepped - start));
            times[kStageDraw].push_back(Milliseconds(built - stepped));
            times[kStageGraphicsPath].push_back(Milliseconds(shown - built));
            times[kStageFrame].push_back(Milliseconds(shown - start));
        }
        counts = gs.GetRasterCounts();
        wall = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - runStart).count();
    }
    renderer->Shutdown();
    if (status != 0)
    {
        return status;
    }
    // The threads the GS drew on, which may be fewer than were asked for when the system made fewer.
    const int threads = gs.GetThreadCount();
    std::printf("%d frames at %dx%d on %d GS threads\n", frames, kWidth, kHeight, threads);
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        std::vector<double>& sorted = times[stage];
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-28s median %7.3f ms   p99 %7.3f ms\n", kStageNames[stage], At(sorted, 0.5),
                    At(sorted, kPercentile));
    }
    if (wall > 0.0)
    {
        std::printf("busy shares: feeding thread %5.1f%%   rasterizer threads %5.1f%% (of %d)\n",
                    100.0 * (wall - double(counts.mCallerWaitNanoseconds)) / wall,
                    threads > 1 ? 100.0 * double(counts.mPoolBusyNanoseconds) / (wall * double(threads - 1)) : 0.0,
                    threads > 1 ? threads - 1 : 0);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    int frames = 600;
    int threads = 16;
    for (int i = 1; i < argc; ++i)
    {
        std::string argument = argv[i];
        if (argument == "--frames" && i + 1 < argc)
        {
            frames = std::atoi(argv[++i]);
        }
        else if (argument == "--threads" && i + 1 < argc)
        {
            threads = std::atoi(argv[++i]);
        }
        else
        {
            std::fprintf(stderr, "bench_scene: unknown option \"%s\"\n", argv[i]);
            return 1;
        }
    }
    if (frames <= 0 || threads <= 0)
    {
        std::fprintf(stderr, "bench_scene: --frames and --threads must be positive\n");
        return 1;
    }
    HostSetTimeMode(HostTimeMode::Virtual);
    GraphicsPath::Get().GetGs().SetThreadCount(threads);
    if (const int got = GraphicsPath::Get().GetGs().GetThreadCount(); got != threads)
    {
        // Figures of other threads than were asked for would be read as theirs.
        std::fprintf(stderr, "bench_scene: %d GS threads were asked for, and the GS has %d\n", threads, got);
        return 1;
    }
    return RunWithScene("bench_scene", DROVMARK_SCENE_DIR,
                        [&](ObjectDatabase* database) { return Run(frames, database); });
}
