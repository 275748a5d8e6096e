/*
 * Runs the online program as a series of turns, each with a game loop object of its own. Prepare
 * registers the classes, describes the local player and makes the objects that last the whole
 * session. In each turn the front end's choice becomes the lobby's current game, Connect reaches
 * that game's world, and the level is loaded, joined and played frame by frame. A connection that
 * fails costs only the turn: the world is left and the front end runs again.
 */
#include "online/main/OnlineSessionLoop.h"

#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "game/description/GamePlayInfo.h"
#include "host/talvex/TalvexSession.h"
#include "online/lobby/BuddyListManager.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/lobby/TalvexServerSettings.h"
#include "online/main/OnlineGameLoop.h"
#include "online/menus/NetworkStateMachineToMenuInterface.h"
#include "online/play/InGameNotifications.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"
#include "ui/menu/InGameMenuMessageQueue.h"

#include <cstdio>

namespace
{

constexpr int32_t kSessionBufferBytes = 65536;
constexpr int32_t kConnecting = 2;
constexpr int32_t kConnected = 3;
constexpr char kWorldName[] = "Test";

// The new object is cast back to T, and the result is empty when that fails, so RunTurn tests the
// game loop and the lobby before using them.
template <typename T>
Counted<T> CreateByClass()
{
    SendCreateInitCallback created(nullptr);
    return Counted<T>(RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, created)));
}

// The format must hold exactly one %s. Text beyond the 511 characters that fit is cut off.
void DebugLine(const char* format, const char* value)
{
    char line[512];
    std::snprintf(line, sizeof line, format, value);
    DebugConsolePrint(line);
}

} // namespace

// The side is picked anew for each bot and chooses its character in every mode; Deathmatch
// replaces only the faction. A first bot picked for "UCF" there becomes "Bot 0" with the character
// "BotUCFMarine" and the faction "ENEMY". A pick other than "UCF" gives the Draskari pair, and a
// count of 0 or less adds nobody.
void AddBotConfigurations(GamePlayInfo& game, InGameNotifications& network, int32_t bots)
{
    const bool deathmatch = game.GetGameMode() == kGameModeDeathmatch;
    for (int32_t i = 0; i < bots; ++i)
    {
        const bool ucf = network.PickStartingFaction() == String("UCF");
        char name[32];
        std::snprintf(name, sizeof name, "Bot %d", int(i));
        const char* character = ucf ? "BotUCFMarine" : "BotDRKBase";
        const char* faction = deathmatch ? "ENEMY" : ucf ? "UCF" : "DRASKARI";
        (void)game.AddPlayerConfiguration(String(name), String(character), String(faction), String("AddMultiplayerBot"),
                                          String("AI"), -1);
    }
}

// The default clock captures this object and reads the network through it, so the game, network
// and front end passed in must outlive the loop.
OnlineSessionLoop::OnlineSessionLoop(OnlineSessionGame& game, InGameNotifications& network, OnlineFrontEnd& frontEnd)
    : mGame(game), mNetwork(network), mFrontEnd(frontEnd),
      mWaitClock([this] { return mNetwork.GetSessionTimeSeconds(); })
{
}

// The game was handed plain pointers to the queue and the lobby interface. They are cleared here,
// before the members' references are released.
OnlineSessionLoop::~OnlineSessionLoop()
{
    mGame.UseSessionObjects(nullptr, nullptr, Counted<OnlinePlayerStats>());
}

void OnlineSessionLoop::Prepare()
{
    // Registered before the objects below are created, since CreateByClass goes through the
    // registry; a further class made that way belongs in this list.
    static ClassDescriptor* const kClasses[] = {
        &NetworkStateMachineToMenuInterface::StaticClassDescriptor,
        &DrovmarkGameSettings::StaticClassDescriptor,
        &TalvexServerSettings::StaticClassDescriptor,
        &OnlineGameLoop::StaticClassDescriptor,
        &BuddyListManager::StaticClassDescriptor,
        &InGameMenuMessageQueue::StaticClassDescriptor,
    };
    for (ClassDescriptor* descriptor : kClasses)
    {
        // A class registered before keeps its entry.
        (void)ClassRegistry::RegisterClass(descriptor);
    }

    GamePlayInfo& game = mGame.GetGamePlayInfo();
    game.SetNrOfPlayers(1);
    game.SetPlayerCharacter(0, String("DRKonline"));
    game.SetPlayerFaction(0, String("UCF"));
    game.SetPlayerControlType(0, String("Human"));
    game.SetPlayerJoystick(0, 0);
    game.SetPlayerCreationFunction(0, String("AddNetPlayer"));
    game.CreatePlayerProfile(0, String("Online"), String(), String(), String(), -1);
    // Read once player 0's profile has been created. The reference is empty when that player's
    // statistics are of another class.
    mStatistics = Counted<OnlinePlayerStats>(RttiCast<OnlinePlayerStats>(game.GetPlayerStatistics(0)));
    mNetwork.SetGamePlayInfo(&game);

    mMenuQueue = CreateByClass<InGameMenuMessageQueue>();
    mLobby = CreateByClass<NetworkStateMachineToMenuInterface>();
    if (mLobby)
    {
        mLobby->SetFirstMenu(String("Showfloor_ORVO_PRESENTS"));
    }
    mGame.UseSessionObjects(mMenuQueue.Get(), mLobby.Get(), mStatistics);
}

void OnlineSessionLoop::Run()
{
    Prepare();
    while (RunTurn())
    {
    }
    // The game system forgets the queue before it goes; the lobby interface and the statistics stay with the session.
    mGame.UseSessionObjects(nullptr, mLobby.Get(), mStatistics);
    mMenuQueue = nullptr;
    mSettings = nullptr;
}

// Polls until the state leaves kConnecting, an error comes back or the wait runs out. State 2 goes
// on polling, 3 without an error succeeds, and any other state fails. After false the caller has
// to leave the world, as nothing is undone here.
bool OnlineSessionLoop::Connect(DrovmarkGameSettings* settings)
{
    SessionConnectParams params;
    int32_t result = mNetwork.Connect(settings, &params);
    int32_t state = kConnecting;
    // Only the difference between two readings counts, so the clock may start anywhere, but it has
    // to advance while this loop polls.
    const float since = mWaitClock();
    while (result == 0 && state == kConnecting)
    {
        // A server that never answers would hold the console here for ever.
        if (mWaitClock() - since > kConnectWaitSeconds)
        {
            ReportUnder("online", "The game world did not answer within %g seconds: the game is given up",
                        double(kConnectWaitSeconds));
            return false;
        }
        result = mNetwork.PollConnect(&state);
    }
    if (result != 0)
    {
        ReportUnder("online", "The game world could not be reached (the session component's error %d)", int(result));
        return false;
    }
    // A connection the server refused or closed leaves the connecting state without an error: no level is loaded for
    // a world that cannot be joined.
    if (state != kConnected)
    {
        ReportUnder("online", "The game world could not be reached: the connection ended in state %d", int(state));
        return false;
    }
    return true;
}

// False when the turn's objects could not be made, when the front end chose no game, or when the
// player quit during play. A failed connection leaves quit false and so leads to another turn.
bool OnlineSessionLoop::RunTurn()
{
    // Counts turns that end in the front end or in a failed connection as well; mGamesStarted
    // counts only games whose loop was started.
    ++mTurnsPlayed;
    mGameLoop = CreateByClass<OnlineGameLoop>();
    if (!mGameLoop || !mLobby)
    {
        ReportUnder("online", "The online session cannot go on: its game loop or lobby interface was not made");
        return false;
    }
    mGameLoop->Bind(mGame.GetGameHost(), mGame.GetGamePhase());

    NetworkStateMachine& lobby = NetworkStateMachine::GetInstance();
    GamePlayInfo& game = mGame.GetGamePlayInfo();
    lobby.AddListener(mLobby.Get());
    const bool chosen = mFrontEnd.Run(*mLobby, game);
    // Removed before the choice is looked at, so the lobby interface listens only while the front
    // end runs, on both paths.
    lobby.RemoveListener(mLobby.Get());
    if (!chosen)
    {
        mGameLoop = nullptr;
        return false;
    }
    mSettings = Counted<DrovmarkGameSettings>(RttiCast<DrovmarkGameSettings>(mLobby->GetCurrentGame()));

    if (game.GetGameType() == kGameTypeSinglePlayer)
    {
        DebugConsolePrint("Game type : Single player\r\n");
    }
    (void)TalvexSessionConfigure(kSessionBufferBytes, kSessionBufferBytes);
    DebugLine("Level file      : %s\r\n", game.GetLevelFile().GetText());
    DebugLine("Level file      : %s\r\n", game.GetLevelFile().GetText());
    DebugLine("Mission script  : %s\r\n", game.GetMissionScript().GetText());
    DebugLine("Game mode       : %s\r\n", game.GetModeScript().GetText());
    DebugConsolePrint("NetInit: Connect\r\n");
    lobby.Update(true, false);
    mNetwork.Update(mGame.GetGameTime());

    bool quit = false;
    if (Connect(mSettings.Get()))
    {
        // Stays 0 while the level loads and the world is joined, and goes to 1 only after the
        // local players are announced, just before the first frame.
        mNetwork.mFullUpdate = 0;
        AddBotConfigurations(game, mNetwork, game.GetNumberOfBots());
        DebugConsolePrint("Init timer\r\n");
        mGame.InitTimer();
        mNetwork.ResetTimers();
        DebugConsolePrint("Before InitLevel\r\n");
        mGame.StartLevel();
        DebugConsolePrint("Set level loaded\r\n");
        // Asked for after StartLevel, because there is no database before a level. The level's
        // objects are prepared before the world is joined.
        if (ObjectDatabase* database = mGame.GetWorldDatabase())
        {
            mNetwork.PrepareNetworkedObjects(*database);
        }
        DebugConsolePrint("NetInit: JoinGame\r\n");
        (void)mNetwork.JoinWorld(kWorldName);
        mGameLoop->ShowInGameMenus(mFrontEnd.ShowsInGameMenus());
        mGameLoop->Start(mSettings);
        mFrontEnd.OnGameStarted(*mGameLoop);
        ++mGamesStarted;
        DebugConsolePrint("Set level loaded\r\n");
        mNetwork.AnnounceLocalPlayers();
        mNetwork.mFullUpdate = 1;
        DebugConsolePrint("Run game\r\n");
        int frames = 0;
        // The front end goes first, so a ready flag it raises is already set for the frame that
        // follows. A game stopped during its start runs no frame at all.
        while (!mGameLoop->IsStopped())
        {
            mFrontEnd.OnGameFrame(*mGameLoop, mNetwork);
            mGameLoop->RunFrame();
            ++frames;
        }
        quit = mGameLoop->IsQuit();
        // Quitting is tested first and names the reason even if the loop is also marked as back to
        // the lobby.
        const char* end = quit                         ? "the player quit"
                          : mGameLoop->IsBackToLobby() ? "back to the lobby"
                                                       : "the game ended";
        ReportUnder("online", "Online game %d: %s after %d frames in phase %d", mGamesStarted, end, frames,
                    int(mGameLoop->GetState()));
        // Comes after the report, which still reads the loop's state, and before the reference is
        // dropped.
        mGameLoop->End();
    }
    else
    {
        // As after a failed game: the world is left and the front end comes back.
        (void)mNetwork.Leave();
        mNetwork.Reset();
    }
    mGameLoop = nullptr;
    // The next turn's front end opens at this menu instead of the one set in Prepare, after a
    // failed connection too.
    mLobby->SetFirstMenu(String("SM_CHAT_CHANNEL"));
    return !quit;
}
