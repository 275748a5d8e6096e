#include "core/object/ClassRegistry.h"
#include "online/OnlineLibrary.h"
#include "online/main/OnlineGameHost.h"
#include "online/main/OnlineGameLoop.h"
#include "online/play/InGameNotifications.h"
#include "online/records/DrovmarkGameSettings.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kPlayers = 8;

// The game system's side of an online frame done by nothing, so that the figure is the loop's own: the frame's steps
// cost no time; the lobby's state machine and the network game manager are the real ones, with no connection. Eight
// local players ask for their menus.
class FrameOnlyHost : public OnlineGameHost
{
public:
    explicit FrameOnlyHost(InGameNotifications& network) : mNetwork(network) {}

    float GetGameTime() override { return mTime; }
    void RunQueuedMenus() override { mQueued.clear(); }
    void QueueInGameMenu(bool firstPlayerOnly) override
    {
        for (int player = 0; player < kPlayers; ++player)
        {
            bool queued = false;
            for (int waiting : mQueued)
            {
                queued = queued || waiting == player;
            }
            if (!queued)
            {
                mQueued.push_back(player);
            }
            if (firstPlayerOnly)
            {
                return;
            }
        }
    }
    void BeginFrame() override {}
    bool Update(int32_t updateMask) override { return updateMask == 0; }
    void EndFrame() override {}
    void ProcessMenuCommands() override {}
    void UseMenuListener(MenuListener*) override {}
    bool IsQuitRequested() override { return false; }
    bool IsRunning() override { return true; }
    bool IsAbortRequested() override { return false; }
    void SetLevelFinished() override {}
    void EndLevel() override {}
    int32_t GetGameMode() override { return 2; }
    bool GetTimeLimit(float& seconds) override
    {
        seconds = 600.0f;
        return true;
    }
    int32_t GetPlayerCount() override { return kPlayers; }
    // A player who keeps pressing: the idle limit never ends the game however long the run.
    bool ReadPad(OnlinePadState& state) override
    {
        state = OnlinePadState();
        mPressed = !mPressed;
        state.mButtons[0] = mPressed ? 1.0f : 0.0f;
        return true;
    }
    bool IsHost() override { return true; }
    void UpdateNetwork(float gameTime) override { mNetwork.Update(gameTime); }
    void UpdateLobby(bool full) override { NetworkStateMachine::GetInstance().Update(true, full); }
    bool HasErrorRun(int32_t&) override { return false; }
    bool IsSessionActive() override { return true; }
    bool TakeLobbyRefreshRequest() override { return false; }
    void MarkGameEnding() override {}
    int32_t GetServerLatencyMs() override { return 20; }
    void RefreshLobbyRecord(DrovmarkGameSettings*, bool) override {}
    void FlushLobby() override {}
    CoreObject* GetLobbyInterface() override { return nullptr; }
    void ForwardLobbyError(int32_t) override {}
    void ForwardSessionError(int32_t) override {}
    void ForwardSessionLost() override {}
    void LeaveGame() override {}

    float mTime = 0.0f;

private:
    bool mPressed = false;
    InGameNotifications& mNetwork;
    std::vector<int> mQueued;
};

// The phase of a game in progress on the host: every console ready.
class InGamePhase : public OnlineGamePhase
{
public:
    void Create(bool) override {}
    int32_t Negotiate() override { return 0; }
    bool HasPhase() override { return true; }
    int32_t GetPhase() override { return mPhase; }
    void SetPhase(int32_t phase) override { mPhase = phase; }
    void PublishReady(int32_t) override {}
    bool ReadyRuleHolds() override { return true; }
    float GetSessionGameTime() override { return mSessionTime; }
    void Release() override {}

    int32_t mPhase = kPreGame;
    float mSessionTime = 0.0f;
};

// One online frame at the field rate: the queued menus, the lobby, the phase, the manager, the time text and its
// notices, the lobby record and the idle check, with the game system's own frame left out.
void BM_OnlineFrameOwnCost(benchmark::State& state)
{
    RegisterOnline();
    InGameNotifications network;
    FrameOnlyHost host(network);
    InGamePhase phase;
    Counted<DrovmarkGameSettings> settings(new DrovmarkGameSettings());
    OnlineGameLoop loop;
    loop.Bind(host, phase);
    loop.Start(settings);
    // No lobby client runs here, so its every update fails: the loop does not hear of it, or the errors would end the
    // game within three frames.
    NetworkStateMachine::GetInstance().RemoveListener(&loop);
    loop.mReady = 1;
    for (auto _ : state)
    {
        host.mTime += 0.02f;
        phase.mSessionTime += 0.02f;
        // The countdown stays in its last half minute, so that a notice is added or moved on in every frame.
        if (phase.mSessionTime > 599.0f)
        {
            phase.mSessionTime = 570.0f;
        }
        loop.RunFrame();
        loop.UpdateTimeNotices(0.02f);
    }
    if (loop.IsStopped() || loop.GetState() != OnlineGamePhase::kInGame)
    {
        state.SkipWithError("the game did not stay in its in-game phase");
    }
    loop.End();
}
BENCHMARK(BM_OnlineFrameOwnCost)->Unit(benchmark::kMicrosecond);

// The floor: the same manager and lobby updates a frame makes, called directly without the loop around them.
void BM_OnlineFrameUpdatesOnly(benchmark::State& state)
{
    RegisterOnline();
    InGameNotifications network;
    FrameOnlyHost host(network);
    for (auto _ : state)
    {
        host.mTime += 0.02f;
        host.UpdateLobby(false);
        host.UpdateLobby(false);
        host.UpdateNetwork(host.mTime);
    }
}
BENCHMARK(BM_OnlineFrameUpdatesOnly)->Unit(benchmark::kMicrosecond);

} // namespace
