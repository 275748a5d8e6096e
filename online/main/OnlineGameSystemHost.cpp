/*
 * Answers the online game loop from the game system, the network manager and the lobby's state
 * machine, mostly by passing the call on. A missing game description, menu queue or lobby
 * interface gives a default or no action, with GetGamePlayInfo as the exception. UseSessionObjects
 * has to come before StartLevel, which publishes the menu queue, and EndLevel withdraws it. While
 * a menu listener is set, the library's hook for running menus is replaced so that queued menus
 * reach that listener.
 */
#include "online/main/OnlineGameSystemHost.h"

#include "base/system/ConsoleSystem.h"
#include "base/system/PadDevice.h"
#include "base/system/PadReading.h"
#include "game/description/GamePlayInfo.h"
#include "game/input/PadManager.h"
#include "game/system/GameSystem.h"
#include "game/system/MenuMessageQueue.h"
#include "online/lobby/GameStates.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/lobby/PlayerStates.h"
#include "online/menus/NetworkStateMachineToMenuInterface.h"
#include "online/play/InGameNotifications.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"
#include "ui/menu/InGameMenuMessageQueue.h"
#include "ui/menu/ZORMenu.h"

#include <memory>

namespace
{
// The in-game lobby menu's set.
constexpr int32_t kInGameMenuSet = 7;

// The listener the queued menus of the running online game get.
MenuListener* sGameMenuListener = nullptr;

// Set as a menu hook, a plain function that can carry no object, so the listener comes from the
// static above. The player index holds for the length of the menu and then goes back to 0.
void RunGameMenu(int player, int menuSet, int /*argument*/, bool fadeIn, bool fadeOut)
{
    gMenuPlayerIndex = player;
    RunMenu(menuSet, sGameMenuListener, fadeIn, fadeOut);
    gMenuPlayerIndex = 0;
}
// The most lobby updates the game's end waits for its reports: two minutes at the field rate.
constexpr int kMostFlushUpdates = 6000;
} // namespace

// The phase gets a function for the name of player 0 rather than the name itself. The game
// description is looked up at each call, and without one the name is empty.
OnlineGameSystemHost::OnlineGameSystemHost(GameSystem& application, InGameNotifications& network)
    : mApplication(application), mNetwork(network),
      mPhase(network,
             [this]
             {
                 GamePlayInfo* game = mApplication.GetGamePlayInfo();
                 return game != nullptr ? game->GetPlayerName(0) : String();
             })
{
}

// Puts the menu hooks back and clears the static listener, which could otherwise outlive the
// object it points to.
OnlineGameSystemHost::~OnlineGameSystemHost()
{
    UseMenuListener(nullptr);
}

// Needs an existing game description: the pointer is dereferenced without a test, unlike in the
// other methods here.
GamePlayInfo& OnlineGameSystemHost::GetGamePlayInfo()
{
    return *mApplication.GetGamePlayInfo();
}

void OnlineGameSystemHost::InitTimer()
{
    mApplication.InitTimer();
}

void OnlineGameSystemHost::StartLevel()
{
    // The level's scripts find the in-game menus' queue as the single-player game's do.
    SetMenuMessageQueue(mMenuQueue);
    // The queue is set first, so that it is there when the level starts.
    mApplication.StartLevel();
}

ObjectDatabase* OnlineGameSystemHost::GetWorldDatabase()
{
    return mApplication.GetWorldDatabase();
}

// The queue and the lobby interface are borrowed and must live until they are replaced here; the
// statistics are held by count. A null queue is withdrawn at once, while a new one is published
// only by StartLevel.
void OnlineGameSystemHost::UseSessionObjects(InGameMenuMessageQueue* queue, NetworkStateMachineToMenuInterface* lobby,
                                             const Counted<OnlinePlayerStats>& statistics)
{
    mMenuQueue = queue;
    mLobby = lobby;
    mStatistics = statistics;
    if (queue == nullptr)
    {
        SetMenuMessageQueue(nullptr);
    }
}

float OnlineGameSystemHost::GetGameTime()
{
    return mApplication.GetTime();
}

void OnlineGameSystemHost::RunQueuedMenus()
{
    mApplication.RunQueuedMenus();
}

// With firstPlayerOnly the search ends at the first local human player, even if that player's menu
// was queued before. Take player 0 remote, 1 local with a queued menu and 2 local: true queues
// nothing, false queues a menu for player 2.
void OnlineGameSystemHost::QueueInGameMenu(bool firstPlayerOnly)
{
    GamePlayInfo* game = mApplication.GetGamePlayInfo();
    if (game == nullptr)
    {
        return;
    }
    for (int32_t player = 0; player < game->GetNrOfPlayers(); ++player)
    {
        if (!game->IsLocalHumanControlled(player))
        {
            continue;
        }
        bool queued = false;
        for (const auto& request : mApplication.GetMenuRequests())
        {
            queued = queued || request.mPlayer == player;
        }
        if (!queued)
        {
            mApplication.QueueMenu(player, kInGameMenuSet, 0);
        }
        if (firstPlayerOnly)
        {
            return;
        }
    }
}

void OnlineGameSystemHost::BeginFrame()
{
    mApplication.BeginFrame();
}

bool OnlineGameSystemHost::Update(int32_t updateMask)
{
    return mApplication.Update(UpdateMask(updateMask));
}

void OnlineGameSystemHost::EndFrame()
{
    mApplication.EndFrame();
    // Counted as a menu's frames are: a frame limit ends the program here too.
    if (gSystem != nullptr)
    {
        gSystem->CountFrame();
    }
}

void OnlineGameSystemHost::ProcessMenuCommands()
{
    if (mMenuQueue != nullptr)
    {
        mMenuQueue->ProcessCommands(mApplication.GetGamePlayInfo());
    }
}

// Changes only the hook that runs a menu and keeps the previous set to restore. mMenuHooksReplaced
// lets a second listener replace the first without saving RunGameMenu as the hook to go back to; a
// repeated null only clears the listener.
void OnlineGameSystemHost::UseMenuListener(MenuListener* listener)
{
    if (listener != nullptr && !mMenuHooksReplaced)
    {
        // Only where the menus' library runs queued menus at all (the tools and tests run none).
        MenuHooks hooks = GetMenuHooks();
        if (hooks.mRunMenu != nullptr)
        {
            hooks.mRunMenu = &RunGameMenu;
            mSavedMenuHooks = SetMenuHooks(hooks);
            mMenuHooksReplaced = true;
        }
    }
    else if (listener == nullptr && mMenuHooksReplaced)
    {
        (void)SetMenuHooks(mSavedMenuHooks);
        mMenuHooksReplaced = false;
    }
    // Set even where no hook was replaced; RunGameMenu reads it when a menu starts, not when it is
    // queued.
    sGameMenuListener = listener;
}

// With no quit callback set, nothing ever asks to quit.
bool OnlineGameSystemHost::IsQuitRequested()
{
    return mQuit && mQuit();
}

// No system object counts as running; otherwise a host without one would be moved to post game in
// its first frame.
bool OnlineGameSystemHost::IsRunning()
{
    return gSystem == nullptr || gSystem->IsRunning();
}

// Without a game description there is no abort, so the loop does not go back to the lobby on that
// account.
bool OnlineGameSystemHost::IsAbortRequested()
{
    GamePlayInfo* game = mApplication.GetGamePlayInfo();
    return game != nullptr && game->GetAbortGame();
}

void OnlineGameSystemHost::SetLevelFinished()
{
    mApplication.SetLevelFinished(true);
}

void OnlineGameSystemHost::EndLevel()
{
    // The menu queue stays published until the level has ended.
    mApplication.EndLevel();
    SetMenuMessageQueue(nullptr);
}

// The -1 matches no mode, so the loop's game type text comes out empty.
int32_t OnlineGameSystemHost::GetGameMode()
{
    GamePlayInfo* game = mApplication.GetGamePlayInfo();
    return game != nullptr ? game->GetGameMode() : -1;
}

// The maximum play time counts only when the description's time limit flag is set; on false,
// seconds is left untouched.
bool OnlineGameSystemHost::GetTimeLimit(float& seconds)
{
    GamePlayInfo* game = mApplication.GetGamePlayInfo();
    if (game == nullptr || (game->GetLimitFlags() & kLimitTime) == 0)
    {
        return false;
    }
    seconds = game->GetMaxPlayTime();
    return true;
}

int32_t OnlineGameSystemHost::GetPlayerCount()
{
    GamePlayInfo* game = mApplication.GetGamePlayInfo();
    return game != nullptr ? game->GetNrOfPlayers() : 0;
}

// Fills buttons 0 to 11 from the pressures and 12 to 15 from the digital values, and takes the
// stick axes unscaled. On false the state is left as it was, and the idle check skips the frame.
bool OnlineGameSystemHost::ReadPad(OnlinePadState& state)
{
    // The pad's last reading, as the game's own read left it: reading it again here would take the game's events.
    const DualShockPad* pad = PadManager::GetInstance().GetPad(0);
    if (pad == nullptr || pad->mValid == 0 || pad->mReading == nullptr)
    {
        return false;
    }
    const PadReading& reading = *pad->mReading;
    for (int i = 0; i < 12; ++i)
    {
        // Scales 255 to 1.0. Against the idle check's 0.1, a raw 26 (0.102) is pressed and a raw
        // 25 (0.098) is not.
        state.mButtons[i] = float(reading.mPressure[i]) / 255.0f;
    }
    for (int i = 0; i < 4; ++i)
    {
        state.mButtons[12 + i] = float(reading.mDigital[i]) / 255.0f;
        state.mAxes[i] = reading.mStick[i];
    }
    return true;
}

bool OnlineGameSystemHost::IsHost()
{
    return mNetwork.mIsHost;
}

void OnlineGameSystemHost::UpdateNetwork(float gameTime)
{
    mNetwork.Update(gameTime);
}

void OnlineGameSystemHost::UpdateLobby(bool full)
{
    NetworkStateMachine::GetInstance().Update(true, full);
}

// With a threshold of 3, runs of 1 and 2 are not reported and 3 is. The run is not cleared here,
// so while it lasts the loop counts an error in each frame body. The code is written only on true.
bool OnlineGameSystemHost::HasErrorRun(int32_t& code)
{
    // A threshold of 0 (no "ErrorCountThreshold" setting) would count a run of no errors as reached.
    if (mNetwork.mErrorRun <= 0 || mNetwork.mErrorRun < mNetwork.mErrorCountThreshold)
    {
        return false;
    }
    code = mNetwork.mErrorRunCode;
    return true;
}

bool OnlineGameSystemHost::IsSessionActive()
{
    return mNetwork.IsSessionActive();
}

bool OnlineGameSystemHost::TakeLobbyRefreshRequest()
{
    return mNetwork.TakeLobbyRefreshRequest();
}

void OnlineGameSystemHost::MarkGameEnding()
{
    mNetwork.MarkGameEnding();
}

int32_t OnlineGameSystemHost::GetServerLatencyMs()
{
    return mNetwork.AverageServerLatencyMs();
}

// Only queues the work; later lobby updates carry it out. Without statistics no report is queued,
// and at the game's end no world update is.
void OnlineGameSystemHost::RefreshLobbyRecord(DrovmarkGameSettings* settings, bool end)
{
    NetworkStateMachine& lobby = NetworkStateMachine::GetInstance();
    if (mStatistics)
    {
        lobby.AddState(std::make_unique<GameReportState>(mStatistics, end));
    }
    if (settings != nullptr && !end)
    {
        // The state gets a counted reference of its own, so the settings stay alive while it waits
        // in the queue.
        lobby.AddState(std::make_unique<UpdateGameWorldState>(Counted<GameSettings>(settings)));
    }
}

void OnlineGameSystemHost::FlushLobby()
{
    NetworkStateMachine& lobby = NetworkStateMachine::GetInstance();
    // Blocks the caller with full updates and stops as soon as no state is left, or after 6000
    // updates if a state never finishes.
    for (int update = 0; update < kMostFlushUpdates && lobby.GetStateCount() > 0; ++update)
    {
        lobby.Update(true, true);
    }
}

CoreObject* OnlineGameSystemHost::GetLobbyInterface()
{
    return mLobby;
}

// Without a lobby interface the error is dropped here, as in the two methods below; the loop still
// adds it to its error load.
void OnlineGameSystemHost::ForwardLobbyError(int32_t code)
{
    if (mLobby != nullptr)
    {
        mLobby->OnLobbyError(code);
    }
}

void OnlineGameSystemHost::ForwardSessionError(int32_t code)
{
    if (mLobby != nullptr)
    {
        mLobby->OnSessionError(code);
    }
}

void OnlineGameSystemHost::ForwardSessionLost()
{
    if (mLobby != nullptr)
    {
        mLobby->OnSessionLost();
    }
}

// Leaving comes before the reset. Its result is ignored, so the manager is reset even when leaving
// fails.
void OnlineGameSystemHost::LeaveGame()
{
    (void)mNetwork.Leave();
    mNetwork.Reset();
}
