/*
 * Gives the lobby tests control over time and a single record of what the request states report.
 * The clock object installs itself in the state machine when built and removes itself when
 * destroyed, so it must live as long as states run. The listener turns each callback into one line
 * of text, and a test compares the lines taken with Take() against the list it expects. Objects
 * that are awkward to put into text, such as server settings, games and players, are also kept in
 * members that Take() leaves untouched.
 */
#pragma once

#include "online/lobby/AccountStates.h"
#include "online/lobby/ChatStates.h"
#include "online/lobby/ConnectionStates.h"
#include "online/lobby/GameStates.h"
#include "online/lobby/LobbyStartUpStates.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/lobby/NewsStates.h"
#include "online/lobby/PlayerStates.h"

#include <string>
#include <vector>

// The lobby tests' scripted game clock (seconds) for the fixture's life, and a listener of every request kind that
// writes each call it hears into one log ("OnLoggedIn 7", "OnLoginFailed 2").
class ScriptedLobbyClock
{
public:
    // The machine's clock belongs to the class and not to one machine, so it serves all machines
    // in the test. Two of these objects alive at once would share that one slot, and the first
    // destroyed would clear it for the other.
    ScriptedLobbyClock()
    {
        // The lambda reads mNow at each call, so a change to mNow counts from the next time the
        // machine asks.
        NetworkStateMachine::SetClock([this] { return mNow; });
    }
    // The installed function points into this object and must be gone before the object is.
    ~ScriptedLobbyClock()
    {
        NetworkStateMachine::SetClock(nullptr);
        // The connection number is global and would carry over into the next test; -1 is also what
        // a refused connect leaves there.
        CurrentLobbyConnection = -1;
    }
    // A copy would not be the object the installed lambda points to, and its destructor would
    // remove the clock while the original is still in use.
    ScriptedLobbyClock(const ScriptedLobbyClock&) = delete;
    ScriptedLobbyClock& operator=(const ScriptedLobbyClock&) = delete;

    // Moves only when a test changes it. A test that waits adds to it, for example 100 + 31 = 131
    // to let a login time out, and then runs a frame for the states to notice.
    float mNow = 100.0f;
};

// Implements all these listeners in one object, so the same pointer can be passed to any of the
// states and calls from different requests keep their order in one log. The texts are compared
// literally by the tests: changing the wording or the spacing of an entry breaks their
// expectations. A callback added to a listener needs an entry here as well if tests are to see it.
class LoggingLobbyListener : public NetworkStateMachineListener,
                             public LobbyStartUpListener,
                             public LobbyShutDownListener,
                             public ResolveHostListener,
                             public ConnectListener,
                             public DisconnectListener,
                             public CreateSessionListener,
                             public EndSessionListener,
                             public SetLocalizationListener,
                             public LobbyOptionsListener,
                             public AccountRegisterListener,
                             public AccountDeleteListener,
                             public AccountLoginListener,
                             public GetPolicyListener,
                             public GetNewsListener,
                             public GetUniverseListListener,
                             public GetChannelListListener,
                             public JoinChannelListener,
                             public SendChatMessageListener,
                             public GetChatMessagesListener,
                             public SetGameListFilterListener,
                             public GetGameListListener,
                             public CreateGameListener,
                             public JoinGameListener,
                             public GetGameInfoListener,
                             public PlayerListListener,
                             public GetPlayerInfoListener,
                             public FindPlayerByNameListener
{
public:
    std::vector<std::string> mLog;
    Counted<TalvexServerSettings> mLobbyServer;
    Counted<TalvexServerSettings> mChannelServer;
    std::vector<Counted<GameSettings>> mGames;
    std::vector<Counted<OnlinePlayerStats>> mPlayers;

    static std::string Describe(const OnlinePlayerStats& player)
    {
        // Player 7 named Zed with status 2 becomes "7 Zed status 2". The player entries that carry
        // a player share this form.
        return std::to_string(player.mPlayerId) + " " + player.mName.GetText() + " status " +
               std::to_string(player.mStatus);
    }
    void OnPlayerListDone() override { mLog.push_back("OnPlayerListDone"); }
    void OnPlayerListFailed() override { mLog.push_back("OnPlayerListFailed"); }
    void OnPlayer(const Counted<OnlinePlayerStats>& player) override
    {
        // Keeps the player itself for tests that look at more than the log shows. The list grows
        // with each call and is not emptied by Take(). The player must not be null, since
        // Describe() reads through it.
        mPlayers.push_back(player);
        mLog.push_back("OnPlayer " + Describe(*player));
    }
    void OnPlayerInfo(const Counted<OnlinePlayerStats>& player) override
    {
        // Logs the player without keeping it; mPlayers holds just those reported through
        // OnPlayer().
        mLog.push_back("OnPlayerInfo " + Describe(*player));
    }
    void OnPlayerInfoFailed(const Counted<OnlinePlayerStats>&) override { mLog.push_back("OnPlayerInfoFailed"); }
    void OnPlayerFound(const Counted<OnlinePlayerStats>& player) override
    {
        mLog.push_back("OnPlayerFound " + Describe(*player));
    }
    void OnPlayerNotFound(const String& name) override
    {
        // The name is wrapped in a std::string because two plain character pointers cannot be
        // added. Entries that start with a number get a std::string from std::to_string() and need
        // no wrapping.
        mLog.push_back("OnPlayerNotFound " + std::string(name.GetText()));
    }

    void OnGameListFilterSet() override { mLog.push_back("OnGameListFilterSet"); }
    void OnGameListFilterFailed() override { mLog.push_back("OnGameListFilterFailed"); }
    void OnGameListDone() override { mLog.push_back("OnGameListDone"); }
    void OnGameListFailed() override { mLog.push_back("OnGameListFailed"); }
    void OnGame(const Counted<GameSettings>& game) override
    {
        // Kept in the order of arrival, so mGames[0] belongs to the first "OnGame" entry as long
        // as no test clears one without the other.
        mGames.push_back(game);
        // World 12 with the settings text "abc" gives "OnGame 12 abc". The info entry below shows
        // the text alone, without the world's number.
        mLog.push_back("OnGame " + std::to_string(game->GetWorldId()) + " " + game->GetSettingsText().GetText());
    }
    void OnGameCreated() override { mLog.push_back("OnGameCreated"); }
    void OnCreateGameFailed(int32_t code) override { mLog.push_back("OnCreateGameFailed " + std::to_string(code)); }
    void OnGameJoined() override { mLog.push_back("OnGameJoined"); }
    void OnJoinGameFailed(int32_t code) override { mLog.push_back("OnJoinGameFailed " + std::to_string(code)); }
    void OnGameInfo(const Counted<GameSettings>& game) override
    {
        mLog.push_back("OnGameInfo " + std::string(game->GetSettingsText().GetText()));
    }
    void OnGameInfoFailed(const Counted<GameSettings>&) override { mLog.push_back("OnGameInfoFailed"); }

    std::vector<std::string> Take()
    {
        // The swap leaves mLog empty, so the next check sees new calls only and a second Take()
        // straight after gives an empty list. Tests that loop over cases rely on this. The kept
        // servers, games and players stay.
        std::vector<std::string> log;
        log.swap(mLog);
        return log;
    }

    void OnLobbyError(int32_t code) override { mLog.push_back("OnLobbyError " + std::to_string(code)); }
    void OnSessionError(int32_t code) override { mLog.push_back("OnSessionError " + std::to_string(code)); }
    void OnSessionLost() override { mLog.push_back("OnSessionLost"); }
    void OnLobbyStarted() override { mLog.push_back("OnLobbyStarted"); }
    void OnLobbyStartFailed() override { mLog.push_back("OnLobbyStartFailed"); }
    void OnLobbyClosed() override { mLog.push_back("OnLobbyClosed"); }
    void OnLobbyCloseFailed() override { mLog.push_back("OnLobbyCloseFailed"); }
    void OnHostResolved(const String& address) override
    {
        mLog.push_back("OnHostResolved " + std::string(address.GetText()));
    }
    void OnResolveHostFailed() override { mLog.push_back("OnResolveHostFailed"); }
    void OnConnected() override { mLog.push_back("OnConnected"); }
    void OnConnectFailed() override { mLog.push_back("OnConnectFailed"); }
    void OnDisconnected() override { mLog.push_back("OnDisconnected"); }
    void OnSessionCreated() override { mLog.push_back("OnSessionCreated"); }
    void OnCreateSessionFailed() override { mLog.push_back("OnCreateSessionFailed"); }
    void OnSessionEnded() override { mLog.push_back("OnSessionEnded"); }
    void OnEndSessionFailed() override { mLog.push_back("OnEndSessionFailed"); }
    void OnLocalizationSet() override { mLog.push_back("OnLocalizationSet"); }
    void OnSetLocalizationFailed() override { mLog.push_back("OnSetLocalizationFailed"); }
    void OnLobbyOptionsSet() override { mLog.push_back("OnLobbyOptionsSet"); }
    void OnLobbyOptionsFailed() override { mLog.push_back("OnLobbyOptionsFailed"); }
    void OnAccountRegistered() override { mLog.push_back("OnAccountRegistered"); }
    void OnAccountRegisterFailed() override { mLog.push_back("OnAccountRegisterFailed"); }
    void OnAccountDeleted() override { mLog.push_back("OnAccountDeleted"); }
    void OnAccountDeleteFailed() override { mLog.push_back("OnAccountDeleteFailed"); }
    void OnLoggedIn(const Counted<TalvexServerSettings>& settings, int32_t accountId) override
    {
        // Holds a counted reference to the server from the latest login. A failed login does not
        // clear it, so a test has to check the log before it trusts this member.
        mLobbyServer = settings;
        mLog.push_back("OnLoggedIn " + std::to_string(accountId));
    }
    void OnLoginFailed(int32_t reason) override { mLog.push_back("OnLoginFailed " + std::to_string(reason)); }
    void OnPolicy(const String& text) override { mLog.push_back("OnPolicy " + std::string(text.GetText())); }
    void OnPolicyFailed() override { mLog.push_back("OnPolicyFailed"); }
    void OnNewsItem(int32_t id, const String& text, int32_t kind) override
    {
        // Item 5 with the text "Hello" and kind 2 gives "OnNewsItem 5 Hello 2".
        mLog.push_back("OnNewsItem " + std::to_string(id) + " " + text.GetText() + " " + std::to_string(kind));
    }
    void OnNewsDone() override { mLog.push_back("OnNewsDone"); }
    void OnNewsFailed() override { mLog.push_back("OnNewsFailed"); }
    void OnUniverse(const String& name, const String& textA, const String& textB, int32_t valueA, int32_t valueB,
                    int32_t valueC, int32_t valueD, bool marker) override
    {
        // The parts are divided by bars because the texts may contain spaces or be empty. Name
        // "U", texts "a" and "", values 1 to 4 and a set marker give "OnUniverse
        // U|a||1|2|3|4|marked".
        mLog.push_back("OnUniverse " + std::string(name.GetText()) + "|" + textA.GetText() + "|" + textB.GetText() +
                       "|" + std::to_string(valueA) + "|" + std::to_string(valueB) + "|" + std::to_string(valueC) +
                       "|" + std::to_string(valueD) + "|" + (marker ? "marked" : "plain"));
    }
    void OnUniverseNews(const String& text) override
    {
        mLog.push_back("OnUniverseNews " + std::string(text.GetText()));
    }
    void OnUniverseListDone() override { mLog.push_back("OnUniverseListDone"); }
    void OnUniverseListFailed() override { mLog.push_back("OnUniverseListFailed"); }
    void OnChannel(int32_t id, const String& name, uint16_t valueA, uint16_t valueB) override
    {
        // The two 16-bit values are widened to int by std::to_string(), so they print as decimal
        // numbers from 0 to 65535 and not as characters.
        mLog.push_back("OnChannel " + std::to_string(id) + " " + name.GetText() + " " + std::to_string(valueA) + " " +
                       std::to_string(valueB));
    }
    void OnChannelListDone() override { mLog.push_back("OnChannelListDone"); }
    void OnChannelListFailed() override { mLog.push_back("OnChannelListFailed"); }
    void OnChannelJoined(const Counted<TalvexServerSettings>& settings) override
    {
        // Kept apart from mLobbyServer, so joining a channel does not replace the server that the
        // login handed over.
        mChannelServer = settings;
        mLog.push_back("OnChannelJoined");
    }
    void OnJoinChannelFailed() override { mLog.push_back("OnJoinChannelFailed"); }
    void OnChatMessageSent() override { mLog.push_back("OnChatMessageSent"); }
    void OnChatMessageFailed() override { mLog.push_back("OnChatMessageFailed"); }
    void OnChatMessageCount(int32_t kind, int32_t count) override
    {
        // The kind is logged as a character, not as a number: 65 appears as "A". The cast keeps
        // just the low byte, so kinds that differ only above it would look the same in the log.
        mLog.push_back("OnChatMessageCount " + std::string(1, static_cast<char>(kind)) + " " + std::to_string(count));
    }
    void OnChatMessage(int32_t kind, int32_t senderId, const String& senderName, const String& text) override
    {
        // Kind 66 from sender 7, named Zed, with the text "hi" gives "OnChatMessage B 7 Zed: hi".
        mLog.push_back("OnChatMessage " + std::string(1, static_cast<char>(kind)) + " " + std::to_string(senderId) +
                       " " + senderName.GetText() + ": " + text.GetText());
    }
};
