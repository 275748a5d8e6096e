// bench_game: the game system on the sample disc's test level, headless in virtual time, on one thread.
//
// The disc is opened as the game opens it (the file module, the archive), and the application object is made and
// started in the start-up's order (CreateApplication, ReadStartupConfig, the edition, InitRasterizer, Start,
// ReadUserSettings), with the game description naming the level "Test", its game mode "Test" and its mission "Test".
//
//   StartLevelToFirstFrame: InitTimer, StartLevel (the two scripts and the level's lumps read from the archive, the
//     world built) and the first frame (its preload, then a frame with the full mask); the level is ended outside the
//     timing.
//   FrameWithTheFullMask: one frame (Update with mask 63, EndFrame) of the running level: the game clock, the entity
//     manager's passes over its empty lists, the physics world, both scripts' "OnUpdate" and the level's end test.
//     The renderer is stopped for it, so that this is the frame's own cost without drawing; the game time is held at
//     0 so that the level never ends, and the scripts' trace (the result text) is emptied before each frame so that
//     it does not grow.
//
// The frame case runs after the start case, since it stops the renderer. Exit status 0 when the game started on the
// disc, else 1.

#include "base/containers/String.h"
#include "base/files/FileSystem.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ConsoleSystem.h"
#include "game/GamePlayInfo.h"
#include "game/GameSystem.h"
#include "game/ScriptInterface.h"
#include "host/system/HostSystem.h"
#include "render/RasterizerStartup.h"
#include "tools/sceneview/SceneDisc.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
constexpr const char* kLevel = "Test";

GameSystem* gGame = nullptr;
// The level the frame case runs, once started.
bool gLevelRunning = false;

// The first frame of the level: the preload, then the frame itself.
void RunFirstFrame(GameSystem& game)
{
    game.InitTimer();
    game.StartLevel();
    game.BeginFrame();
    (void)game.Update(kUpdateEverything);
    game.EndFrame();
}

void StartLevelToFirstFrame(benchmark::State& state)
{
    if (GetGameRenderer() == nullptr)
    {
        state.SkipWithError("the renderer was stopped by the frame case, which runs after this one");
        return;
    }
    for (auto _ : state)
    {
        RunFirstFrame(*gGame);
        state.PauseTiming();
        gGame->EndLevel();
        state.ResumeTiming();
    }
}
BENCHMARK(StartLevelToFirstFrame)->Unit(benchmark::kMillisecond);

void FrameWithTheFullMask(benchmark::State& state)
{
    // The level is started once, over the first of the calls the library makes; the renderer is stopped after its
    // first frame, for the rest of the run, so that the frames timed are the frame's own cost.
    if (!gLevelRunning)
    {
        if (GetGameRenderer() == nullptr)
        {
            state.SkipWithError("the renderer is not running");
            return;
        }
        RunFirstFrame(*gGame);
        StopRasterizer();
        gLevelRunning = true;
    }
    GameSystem::Clock& clock = gGame->GetClock();
    ScriptInterface* scripts = RttiCast<ScriptInterface>(gGame);
    for (auto _ : state)
    {
        clock.mStepsThisFrame = 1;
        clock.mTime = 0.0f;
        // The test level's scripts trace every callback into the result text: emptied, it costs every frame alike.
        if (scripts != nullptr)
        {
            scripts->SetResultText(String());
        }
        benchmark::DoNotOptimize(gGame->Update(kUpdateEverything));
        gGame->EndFrame();
    }
    // Both scripts ran their update in the last frame.
    if (scripts == nullptr || scripts->GetResultText() != String("G:OnUpdate;M:OnUpdate;"))
    {
        state.SkipWithError("the level scripts' \"OnUpdate\" did not both run");
    }
}
BENCHMARK(FrameWithTheFullMask)->Unit(benchmark::kMicrosecond);

// The application object started on the sample disc, or null with the reason on stderr.
GameSystem* StartGame()
{
    GameSystem* game = CreateApplication();
    if (game == nullptr)
    {
        return nullptr;
    }
    SetApplication(game);
    if (!game->ReadStartupConfig(String()))
    {
        return game;
    }
    gApplicationVersion.ReadSystemConfig();
    if (!game->InitRasterizer())
    {
        return game;
    }
    game->Start();
    if (!game->ReadUserSettings() || game->GetGamePlayInfo() == nullptr)
    {
        return game;
    }
    GamePlayInfo& info = *game->GetGamePlayInfo();
    if (!info.SetLevelFile(String(kLevel)) || !info.SetModeScript(String(kLevel)) ||
        !info.SetMissionScript(String(kLevel)))
    {
        return game;
    }
    info.SetGameType(0);
    gGame = game;
    return game;
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    HostSetTimeMode(HostTimeMode::Virtual);
    CreateSystem();
    int status = 1;
    {
        SceneDisc disc;
        if (disc.Open(DROVMARK_DISC_DIR))
        {
            // The disc stays in the drive with its file module loaded; the start-up mounts its devices itself.
            FileSystem::UnmountAll();
            GameSystem* game = StartGame();
            if (gGame != nullptr)
            {
                benchmark::RunSpecifiedBenchmarks();
                status = 0;
            }
            else
            {
                std::fprintf(stderr, "bench_game: the game did not start on the disc at %s\n", DROVMARK_DISC_DIR);
            }
            if (gLevelRunning)
            {
                gGame->EndLevel();
            }
            SetApplication(nullptr);
            delete game;
            StopRasterizer();
        }
    }
    benchmark::Shutdown();
    DestroySystem();
    return status;
}
