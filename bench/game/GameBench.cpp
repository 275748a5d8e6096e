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
//   TakeCheckpoint500 / RestoreCheckpoint500: the running level with 500 more entities of a class checkpoints hold
//     (actors; 200 of them with an actor mover), a checkpoint taken (the bytes written are the "bytes" counter) and
//     read back into the level.
//   SoundPlayer300Owners41Voices: the game sound player's frame with 300 owners registered and 41 instances
//     playing (and 9 waiting over the limit), with one listener; the device is not needed to count voices.
//
// The frame case runs after the start case, since it stops the renderer; the checkpoint cases run in the level the
// frame case started. Exit status 0 when the game started on the
// disc, else 1.

#include "base/containers/String.h"
#include "base/files/FileSystem.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/movers/ActorMover.h"
#include "entity/services/GameSystemService.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/ScriptInterface.h"
#include "game/sound/GameSoundPlayer.h"
#include "game/system/GameSystem.h"
#include "host/system/HostSystem.h"
#include "render/RasterizerStartup.h"
#include "sound/SoundResource.h"
#include "tools/sceneview/SceneDisc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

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

// The 500 entities of the checkpoint cases, added to the running level once.
void AddCheckpointCrowd()
{
    static bool added = false;
    if (added)
    {
        return;
    }
    added = true;
    gGame->AddCheckpointClass(&Actor::StaticClassDescriptor);
    ObjectDatabase* world = gGame->GetWorldDatabase();
    for (int i = 0; i < 500; ++i)
    {
        Counted<Actor> actor(new Actor());
        // UCF soldiers: a later checkpoint keeps them all (hostile AI would be pruned).
        actor->SetFlags(kEntityActor | kEntityAI | kEntityUCF);
        actor->Teleport(Vector3(float(i % 25) * 2.0f, float(i / 25) * 2.0f, 0.0f), Quaternion::Identity, true);
        if (i < 200)
        {
            AddToDatabaseInitCallback callback(world);
            actor->SetMover(
                RttiCast<ObjectMover>(ClassRegistry::CreateObject(&ActorMover::StaticClassDescriptor, callback)));
        }
        world->AddObject(actor.Get());
    }
}

void TakeCheckpoint500(benchmark::State& state)
{
    if (!gLevelRunning)
    {
        state.SkipWithError("the level is not running: the frame case starts it");
        return;
    }
    AddCheckpointCrowd();
    CoreObject* checkpoint = gGame->GetDeadObject();
    for (auto _ : state)
    {
        gGame->TakeCheckpoint(checkpoint);
    }
    state.counters["bytes"] = double(gGame->GetCheckpointStream()->GetSize());
}
BENCHMARK(TakeCheckpoint500)->Unit(benchmark::kMillisecond);

void RestoreCheckpoint500(benchmark::State& state)
{
    if (!gLevelRunning)
    {
        state.SkipWithError("the level is not running: the frame case starts it");
        return;
    }
    AddCheckpointCrowd();
    gGame->TakeCheckpoint(gGame->GetDeadObject());
    for (auto _ : state)
    {
        if (!gGame->RestoreCheckpoint())
        {
            state.SkipWithError("the checkpoint was refused");
            return;
        }
    }
    state.counters["bytes"] = double(gGame->GetCheckpointStream()->GetSize());
}
BENCHMARK(RestoreCheckpoint500)->Unit(benchmark::kMillisecond);

void SoundPlayer300Owners41Voices(benchmark::State& state)
{
    GameSoundPlayer player;
    player.SetEnabled(true);
    SendCreateCallback create(nullptr);
    Counted<SoundResource> sound(
        RttiCast<SoundResource>(ClassRegistry::CreateObject(&SoundResource::StaticClassDescriptor, create)));
    sound->mHwSound.mLengthSamples = 48000 * 60;
    sound->mHwSound.mSampleRate = 48000;
    sound->SetMaxDist(1000.0f);
    std::vector<Counted<WorldNode>> owners;
    for (int i = 0; i < 300; ++i)
    {
        owners.emplace_back(new WorldNode());
        owners.back()->SetTranslation(float(i), 0.0f, 0.0f);
        player.RegisterOwnerSound(owners.back().Get(), sound.Get(), i % GameSoundPlayer::kGroupCount, 1.0f);
    }
    for (int i = 0; i < 50; ++i)
    {
        (void)player.CreateInstance(owners[size_t(i)].Get(), Matrix4x4::Identity, sound.Get(), 4, true);
    }
    Array<Vector3> listeners;
    listeners.Add(Vector3());
    for (auto _ : state)
    {
        player.Update(listeners, 1.0f / 60.0f, 1.0f);
    }
    player.Shutdown();
}
BENCHMARK(SoundPlayer300Owners41Voices)->Unit(benchmark::kMicrosecond);

// The application object started on the sample disc, or null with the reason on stderr.
GameSystem* StartGame()
{
    GameSystem* game = CreateApplication();
    if (game == nullptr)
    {
        return nullptr;
    }
    SetApplication(game);
    // As the start-up driver does: the entity layer reaches the game system through its seam.
    GameSystemService::Install(game);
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
            GameSystemService::Install(nullptr);
            SetApplication(nullptr);
            delete game;
            StopRasterizer();
        }
    }
    benchmark::Shutdown();
    DestroySystem();
    return status;
}
