#include "base/system/ApplicationVersion.h"
#include "base/system/PadDevice.h"
#include "base/system/PadReading.h"
#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "entity/control/PadKeys.h"
#include "host/talvex/TalvexLobbyClient.h"
#include "online/OnlineLibrary.h"
#include "online/lobby/LobbyStartUpStates.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/menus/LobbyProgress.h"
#include "online/menus/NetworkStateMachineToMenuInterface.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/session/NetworkSystem.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/TalvexServerRig.h"
#include "ui/menu/DialogBox.h"
#include "ui/menu/ZORMenu.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{

// The menu script's side of a publication: the two functions the list calls, doing nothing.
const char* const kPublishScript = R"(
function SetGame(index, game) end
function GamesFiltered(count) end
)";

// The player: presses confirm on every 32nd frame, so that any question is answered once its panel has opened. Its
// readings count the modal frames.
class ConfirmingPad : public ControllerDevice
{
public:
    bool Open(int) override { return true; }
    void Close() override {}
    bool IsConnected() override { return true; }
    void SetDeadZones(float, float, float, float) override {}
    bool Update(PadReading* out) override
    {
        *out = PadReading{};
        if (++mReadings % 32 == 0)
        {
            out->mPressure[PadKeys::kCross] = 255;
        }
        return true;
    }
    uint64_t mReadings = 0;
};

// The network system the session component needs to exist, hearing nothing.
class QuietSystem : public NetworkSystem
{
public:
    bool RegisterReplicatedClasses() override { return true; }
    void OnComponentText(const char*, bool) override {}
    void OnMessage(int32_t, MessageStream&) override {}
    void OnClientJoinedWorld(int32_t) override {}
    void OnClientLeftWorld(int32_t) override {}
};

Counted<NetworkStateMachineToMenuInterface> MakeInterface()
{
    RegisterOnline();
    SendCreateInitCallback createAlone(nullptr);
    Counted<NetworkStateMachineToMenuInterface> lobby(RttiCast<NetworkStateMachineToMenuInterface>(
        ClassRegistry::CreateObject(&NetworkStateMachineToMenuInterface::StaticClassDescriptor, createAlone)));
    lobby->mClock.mFrozen = true;
    lobby->mClock.mDelta = 31;
    return lobby;
}

// 500 listed games of mixed options filtered by ping and time limit and published to the script, against the same
// list published whole (the filter off): their ratio is the filter's own cost.
void FilterAndPublish(benchmark::State& state, bool filter)
{
    Counted<NetworkStateMachineToMenuInterface> lobby = MakeInterface();
    CoreScript script;
    if (!LoadScriptSource(script.GetContext(), kPublishScript))
    {
        state.SkipWithError("the script does not load");
        return;
    }
    lobby->mScript = &script;
    for (int i = 0; i < 500; ++i)
    {
        Counted<DrovmarkGameSettings> game(new DrovmarkGameSettings());
        game->mGameMode = 1 + i % 6;
        game->mPing = uint16_t((i * 37) % 1200);
        game->mTimeLimit = 8 * (i % 6);
        game->mSpawnLimit = i % 5;
        game->SetWorldId(i);
        lobby->AddListedGame(game);
    }
    lobby->mEnableFilter = filter;
    lobby->mPingFilter = 1;
    lobby->mTimeFilter = 0;
    for (auto _ : state)
    {
        lobby->FilterGameList();
        benchmark::DoNotOptimize(lobby->GetPublishedGameCount());
    }
    lobby->mScript = nullptr;
}

void BM_FilterAndPublish500Games(benchmark::State& state)
{
    FilterAndPublish(state, true);
}
BENCHMARK(BM_FilterAndPublish500Games)->Unit(benchmark::kMicrosecond);

void BM_Publish500GamesUnfiltered(benchmark::State& state)
{
    FilterAndPublish(state, false);
}
BENCHMARK(BM_Publish500GamesUnfiltered)->Unit(benchmark::kMicrosecond);

// One frame of a modal wait without a menu to draw: the lobby's update, the clock, the pad, the panel's update and
// draw; beside it the lobby's update alone, the floor of any frame.
void BM_ModalPumpFrame(benchmark::State& state)
{
    Counted<NetworkStateMachineToMenuInterface> lobby = MakeInterface();
    lobby->GetDialog().SetHeader(String("$Online.LoggingIn"));
    lobby->GetDialog().SetText(String("$Online.Connecting"));
    lobby->ShowLobbyDialog();
    for (auto _ : state)
    {
        lobby->PumpLobbyFrame();
    }
    NetworkStateMachine::GetInstance().Shutdown();
}
BENCHMARK(BM_ModalPumpFrame)->Unit(benchmark::kMicrosecond);

void BM_LobbyUpdateAlone(benchmark::State& state)
{
    Counted<NetworkStateMachineToMenuInterface> lobby = MakeInterface();
    for (auto _ : state)
    {
        NetworkStateMachine::GetInstance().Update(false, false);
    }
}
BENCHMARK(BM_LobbyUpdateAlone)->Unit(benchmark::kMicrosecond);

// The login road against talvexd on a loopback port at its lowest hash cost, a new account each time (created in an
// untimed step): wall time from SetLoginAccountState to the buddy list's answer, in real time. "frames" counts the
// modal frames the road pumped; at the pump's own cost per frame that is the part spent working, the rest waiting.
void BM_LoginRoadAgainstTalvexd(benchmark::State& state)
{
    NetworkStateMachine::Init();
    Counted<NetworkStateMachineToMenuInterface> lobby = MakeInterface();
    TalvexLobbyContent content;
    content.mPolicy[0] = {"Play fair."};
    content.mPolicy[1] = {"No cheating."};
    TalvexServerRig rig(std::set<uint32_t>{7}, nullptr, ":memory:", content);
    if (!rig.Started())
    {
        state.SkipWithError("talvexd does not start");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    NetworkStateMachine::SetClock(
        [start] { return 100.0f + std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count(); });
    QuietSystem system;
    TalvexLobbyClient client;
    TalvexLobbyLibrary* previous = TalvexSetLobbyLibrary(&client);
    LobbyProgress = LobbyCode::kLobbyStartPending;
    NetworkStateMachine::GetInstance().AddState(std::make_unique<LobbyStartUpState>(lobby.Get()));
    lobby->WaitWhilePending(LobbyCode::kLobbyStartPending);
    const int region = gApplicationVersion.mRegion;
    gApplicationVersion.mRegion = 1;
    ConfirmingPad pad;
    ZORMenu::SetInputDevices(&pad, nullptr);
    const String name("Bench");
    const String password("bench-pass-1");
    // The account exists before the timed logins: creating it is no part of the road.
    bool ready = lobby->SetLoginAccountState(String("127.0.0.1"), rig.Port(), name, password, false) &&
                 lobby->SetLogoutAccountState(false);
    uint64_t frames = 0;
    for (auto _ : state)
    {
        if (!ready)
        {
            const std::string error = "the login failed at progress " + std::to_string(LobbyProgress);
            state.SkipWithError(error.c_str());
            break;
        }
        const uint64_t before = pad.mReadings;
        ready = lobby->SetLoginAccountState(String("127.0.0.1"), rig.Port(), name, password, false);
        frames += pad.mReadings - before;
        state.PauseTiming();
        ready = ready && lobby->SetLogoutAccountState(false);
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    ZORMenu::SetInputDevices(nullptr, nullptr);
    gApplicationVersion.mRegion = region;
    NetworkStateMachine::GetInstance().Shutdown();
    client.Close();
    TalvexSetLobbyLibrary(previous);
    NetworkStateMachine::SetClock(nullptr);
    CurrentLobbyConnection = -1;
    LobbyProgress = LobbyCode::kIdle;
}
BENCHMARK(BM_LoginRoadAgainstTalvexd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
