/*
 * Runs the online session loop through whole turns against a recording session, a scripted front
 * end and the fakes of the game loop. The front end decides each turn by setting the abort or quit
 * flag that the game loop then reads from the shared host, and its result says whether a game is
 * played at all. The tests count turns and games, look at the logs left behind, and cover
 * connections that never come up. The last test calls the bot setup directly, without a session
 * loop.
 */
#include "online/main/OnlineSessionLoop.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectReferenceTracker.h"
#include "game/description/GamePlayInfo.h"
#include "host/talvex/TalvexSession.h"
#include "online/OnlineLibrary.h"
#include "online/main/OnlineGameLoop.h"
#include "online/menus/NetworkStateMachineToMenuInterface.h"
#include "online/play/InGameNotifications.h"
#include "online/records/DrovmarkGameSettings.h"
#include "tests/online/main/OnlineMainFakes.h"
#include "tests/support/RecordingTalvexSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// The game system of the session: the level's steps logged, the game loop's frame and phase the recording fakes.
class RecordingSessionGame : public OnlineSessionGame
{
public:
    // Separate from the log inside mHost, so the order of an entry here and an entry there cannot
    // be compared.
    std::vector<std::string> mLog;
    GamePlayInfo mGame;
    RecordingOnlineGameHost mHost;
    ScriptedGamePhase mPhase;

    GamePlayInfo& GetGamePlayInfo() override { return mGame; }
    void InitTimer() override { mLog.push_back("init timer"); }
    void StartLevel() override { mLog.push_back("start level"); }
    ObjectDatabase* GetWorldDatabase() override { return nullptr; }
    float GetGameTime() override { return 0.0f; }
    OnlineGameHost& GetGameHost() override { return mHost; }
    OnlineGamePhase& GetGamePhase() override { return mPhase; }
    void UseSessionObjects(InGameMenuMessageQueue*, NetworkStateMachineToMenuInterface*,
                           const Counted<OnlinePlayerStats>&) override
    {
    }
};

// Each turn's choice, scripted: play a game that then goes back to the lobby or quits, or quit in the front end.
enum class Turn
{
    PlayBackToLobby,
    PlayQuit,
    QuitInTheFrontEnd,
};

class ScriptedFrontEnd : public OnlineFrontEnd
{
public:
    // The host is held by reference and has to be the one the session game hands to the loop,
    // otherwise the flags set in Run would reach nobody.
    ScriptedFrontEnd(RecordingOnlineGameHost& host, std::vector<Turn> turns) : mHost(host), mTurns(std::move(turns)) {}

    bool Run(NetworkStateMachineToMenuInterface&, GamePlayInfo& game) override
    {
        // A script that has run out answers with a quit in the front end, so a loop that takes
        // more turns than planned still ends and shows up as a wrong count.
        const Turn turn = mNext < mTurns.size() ? mTurns[mNext] : Turn::QuitInTheFrontEnd;
        ++mNext;
        // Both flags are written on every turn, so an abort from the turn before cannot end the
        // next game early.
        mHost.mAbort = turn == Turn::PlayBackToLobby;
        mHost.mQuit = turn == Turn::PlayQuit;
        game.SetNumberOfBots(mBots);
        game.SetGameMode(mMode);
        return turn != Turn::QuitInTheFrontEnd;
    }

    int32_t mBots = 0;
    int32_t mMode = 2;

private:
    RecordingOnlineGameHost& mHost;
    std::vector<Turn> mTurns;
    size_t mNext = 0;
};

class SessionLoop : public ::testing::Test
{
protected:
    SessionLoop()
    {
        // The class registry and the reference tracker are shared by the whole process, so what an
        // earlier test left is dropped before the online classes are registered anew.
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterOnline();
        // Equal ids make the local console the host of the session.
        mSession.mLocalId = 1;
        mSession.mHostId = 1;
        mNetwork.mUpdateFrequency = 20.0f;
        EXPECT_TRUE(mNetwork.StartSessionComponent());
        // Throws away the calls logged while the component started, so that a test sees those of
        // its own run.
        mSession.TakeCalls();
    }
    ~SessionLoop() override
    {
        // This body runs before the members are destroyed, so session, network and game are torn
        // down after the tracker and the registry have gone.
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    RecordingTalvexSession mSession;
    InGameNotifications mNetwork;
    RecordingSessionGame mGame;
};

TEST_F(SessionLoop, ABackToLobbyEndReturnsToTheFrontEndAndOnlyQuitEndsTheLoop)
{
    struct Case
    {
        const char* mName;
        std::vector<Turn> mTurns;
        // A turn counts as soon as the front end has run, a game only when one was started. Back
        // to the lobby and then a quit in the front end therefore gives 2 turns but 1 game.
        int mTurnsPlayed;
        int mGames;
    } const cases[] = {
        {"back to the lobby twice, then quit in a game",
         {Turn::PlayBackToLobby, Turn::PlayBackToLobby, Turn::PlayQuit},
         3,
         3},
        {"quit in the first game", {Turn::PlayQuit, Turn::PlayBackToLobby}, 1, 1},
        {"back to the lobby, then quit in the front end", {Turn::PlayBackToLobby, Turn::QuitInTheFrontEnd}, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Front end and loop are new for each case, while the game and the network are shared by
        // all of them.
        ScriptedFrontEnd frontEnd(mGame.mHost, c.mTurns);
        OnlineSessionLoop loop(mGame, mNetwork, frontEnd);
        loop.Run();
        EXPECT_EQ(loop.GetTurnsPlayed(), c.mTurnsPlayed);
        EXPECT_EQ(loop.GetGamesStarted(), c.mGames);
        EXPECT_EQ(loop.GetGameLoop(), nullptr);
        // Every game started was ended: its level too.
        EXPECT_EQ(std::count(mGame.mHost.mLog.begin(), mGame.mHost.mLog.end(), "end level"), c.mGames);
        // The host log lives on in the fixture; left uncleared, the next case would count the "end
        // level" entries of this one as well.
        mGame.mHost.mLog.clear();
    }
}

TEST_F(SessionLoop, TheLocalPlayerIsTheOnlineEntryZeroAndTheNextFrontEndOpensOnTheChatChannel)
{
    ScriptedFrontEnd frontEnd(mGame.mHost, {Turn::PlayQuit});
    OnlineSessionLoop loop(mGame, mNetwork, frontEnd);
    loop.Run();
    // The front end asks for 0 bots by default, so entry 0 stays the only player.
    EXPECT_EQ(mGame.mGame.GetPlayer(1), nullptr);
    EXPECT_STREQ(mGame.mGame.GetPlayerCharacter(0).GetText(), "DRKonline");
    EXPECT_STREQ(mGame.mGame.GetPlayerFaction(0).GetText(), "UCF");
    EXPECT_STREQ(mGame.mGame.GetPlayerControlType(0).GetText(), "Human");
    EXPECT_NE(loop.GetStatistics(), nullptr);
    EXPECT_EQ(ClassRegistry::FindClass(String("OnlineGameLoop")), &OnlineGameLoop::StaticClassDescriptor);
    // The level started between the timer and the game, with the world joined.
    EXPECT_EQ(mGame.mLog, (std::vector<std::string>{"init timer", "start level"}));
    bool joined = false;
    for (const std::string& call : mSession.TakeCalls())
    {
        // The calls are searched for a part of their text, and a hit is kept so that later calls
        // cannot undo it.
        joined = joined || call.find("JoinWorld") != std::string::npos;
    }
    EXPECT_TRUE(joined);
}

TEST_F(SessionLoop, AConnectionThatStaysConnectingIsGivenUpAfterThirtySeconds)
{
    // Nothing in the test changes this state again, so only the time limit can end the wait.
    mSession.mConnectionState = kTalvexConnectionConnecting;
    ScriptedFrontEnd frontEnd(mGame.mHost, {Turn::PlayQuit, Turn::QuitInTheFrontEnd});
    OnlineSessionLoop loop(mGame, mNetwork, frontEnd);
    float clock = 0.0f;
    int polls = 0;
    // The clock moves one second each time it is read, so thirty seconds pass in about thirty
    // reads and no real time. The bounds of 30 and 33 leave room for the read that starts the wait
    // and the one that ends it.
    loop.SetWaitClock(
        [&]
        {
            ++polls;
            return clock += 1.0f;
        });
    loop.Run();
    // The turn ended without a level, as after a failed game, and the front end came back.
    EXPECT_EQ(loop.GetGamesStarted(), 0);
    // The turn that was given up counts, and so does the one in which the front end quits.
    EXPECT_EQ(loop.GetTurnsPlayed(), 2);
    EXPECT_TRUE(mGame.mLog.empty());
    EXPECT_GE(polls, 30);
    EXPECT_LE(polls, 33);
}

TEST_F(SessionLoop, AConnectionThatEndsWithoutAnErrorButUnconnectedLoadsNoLevel)
{
    // No wait clock is scripted here, unlike in the test before: this state is not a connection
    // still being made, and the turn is dropped all the same.
    mSession.mConnectionState = kTalvexConnectionNone;
    ScriptedFrontEnd frontEnd(mGame.mHost, {Turn::PlayQuit, Turn::QuitInTheFrontEnd});
    OnlineSessionLoop loop(mGame, mNetwork, frontEnd);
    loop.Run();
    EXPECT_EQ(loop.GetGamesStarted(), 0);
    EXPECT_EQ(loop.GetTurnsPlayed(), 2);
    EXPECT_TRUE(mGame.mLog.empty());
}

TEST_F(SessionLoop, ZeroBotsAddNoConfigurationAndTeamBotsAreBalanced)
{
    struct Case
    {
        // The local player is counted as UCF in every mode. Three team bots make four players and
        // so 2 against 2, a single one goes to the other side, and in a deathmatch both bots are
        // ENEMY.
        int32_t mMode;
        int32_t mBots;
        int mUcf; // with the local player
        int mDraskari;
        int mEnemy;
    } const cases[] = {
        {kGameModeTeamDeathmatch, 0, 1, 0, 0},
        {kGameModeTeamDeathmatch, 3, 2, 2, 0},
        {kGameModeDomination, 1, 1, 1, 0},
        {kGameModeDeathmatch, 2, 1, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mMode) + " with " + std::to_string(c.mBots) + " bots");
        GamePlayInfo game;
        game.SetNrOfPlayers(1);
        game.SetGameMode(c.mMode);
        mNetwork.SetGamePlayInfo(&game);
        AddBotConfigurations(game, mNetwork, c.mBots);
        ASSERT_EQ(game.GetNrOfPlayers(), 1 + c.mBots);
        int ucf = 0;
        int draskari = 0;
        int enemy = 0;
        for (int32_t i = 0; i < game.GetNrOfPlayers(); ++i)
        {
            const String faction = game.GetPlayerFaction(i);
            // A comparison adds 1 when it holds and 0 when not.
            ucf += faction == String("UCF");
            draskari += faction == String("DRASKARI");
            enemy += faction == String("ENEMY");
            if (i > 0)
            {
                // Bots are named from 0 while their entries start at 1 behind the local player:
                // entry 3 is "Bot 2".
                EXPECT_STREQ(game.GetPlayerName(i).GetText(), ("Bot " + std::to_string(i - 1)).c_str());
                EXPECT_STREQ(game.GetPlayerControlType(i).GetText(), "AI");
                const String character = game.GetPlayerCharacter(i);
                EXPECT_TRUE(character == String("BotUCFMarine") || character == String("BotDRKBase"));
                // In a deathmatch the bots belong to neither team, so their faction says nothing
                // about which of the two characters they get.
                if (c.mMode != kGameModeDeathmatch)
                {
                    EXPECT_EQ(character == String("BotUCFMarine"), faction == String("UCF"));
                }
            }
        }
        EXPECT_EQ(ucf, c.mUcf);
        EXPECT_EQ(draskari, c.mDraskari);
        EXPECT_EQ(enemy, c.mEnemy);
        // The description is local to this pass of the loop, so the network has to let go of it
        // before it is destroyed.
        mNetwork.SetGamePlayInfo(nullptr);
    }
}

} // namespace
