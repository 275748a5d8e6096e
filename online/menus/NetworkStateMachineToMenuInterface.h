#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "online/lobby/AccountStates.h"
#include "online/lobby/BuddyListManager.h"
#include "online/lobby/ChatStates.h"
#include "online/lobby/ConnectionStates.h"
#include "online/lobby/GameStates.h"
#include "online/lobby/LobbyStartUpStates.h"
#include "online/lobby/NewsStates.h"
#include "online/lobby/PlayerStates.h"
#include "online/lobby/TalvexServerSettings.h"
#include "online/menus/LobbyModal.h"
#include "ui/menu/ZORMenu.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DrovmarkGameSettings;
class GameSettings;
class OnlinePlayerStats;
class PersistentScriptGlobals;

// The one object through which the online menu scripts drive the lobby: the script global "gStateMachine" of every
// menu of the online sets, with "gGlobals" the values the scripts keep between menus. Its script methods run lobby
// requests (the modal ones behind the lobby panel of LobbyModal) and it hands their results to named functions of the
// running menu's script (MenuScriptFunctions.h); a result that arrives while no menu runs updates the lists and calls
// nothing. The ten filter attributes choose which of the last game list the scripts see; every game index of the
// scripts counts in that published list, and an index outside it names no game. The session loop creates it by class
// once, listens to the lobby through it and gives it to the menu runner as the sets' listener. Main thread only.
class NetworkStateMachineToMenuInterface : public CoreObject,
                                           public LobbyModal,
                                           public MenuListener,
                                           public GetGameInfoListener,
                                           public BuddyListListener,
                                           public NetworkConfigListener,
                                           public NetworkAdapterStartListener,
                                           public LobbyStartUpListener,
                                           public LobbyShutDownListener,
                                           public NetworkAdapterStopListener,
                                           public ConnectListener,
                                           public DisconnectListener,
                                           public CreateSessionListener,
                                           public SetLocalizationListener,
                                           public GetPolicyListener,
                                           public EndSessionListener,
                                           public AccountLoginListener,
                                           public AccountRegisterListener,
                                           public AccountDeleteListener,
                                           public ResolveHostListener,
                                           public LobbyOptionsListener,
                                           public GetUniverseListListener,
                                           public GetNewsListener,
                                           public GetChannelListListener,
                                           public JoinChannelListener,
                                           public SetGameListFilterListener,
                                           public GetChatMessagesListener,
                                           public GetGameListListener,
                                           public CreateGameListener,
                                           public JoinGameListener,
                                           public PlayerListListener,
                                           public GetPlayerInfoListener,
                                           public FindPlayerByNameListener,
                                           public SendChatMessageListener
{
    DROVMARK_DECLARE_CLASS(NetworkStateMachineToMenuInterface)

public:
    NetworkStateMachineToMenuInterface();
    ~NetworkStateMachineToMenuInterface() override;

    // The shortest time the configuration list's loading panel shows.
    static constexpr double kConfigLoadingSeconds = 4.0;
    // How long the de-initialisation panel stays once the adaptor is down.
    static constexpr double kDeInitSeconds = 2.5;

    // Script methods.
    // The network configurations of the first memory card, announced to the script; false when the player gives up
    // after an error.
    bool SetListNetworkConfigsState();
    // The adaptor with the configuration, then the lobby client; false when the player gives up, with the lobby
    // client and the adaptor down again.
    bool SetNetworkInitAdapterState(const String& name, const String& device);
    // Closes the lobby client when it was started and stops the adaptor; the panel stays up.
    void SetNetworkDeInitState();
    // Connects to the authentication server, logs in (offering to create a missing account unless refused), moves
    // to the lobby server and starts the buddy list. The password goes only into the login and register requests.
    bool SetLoginAccountState(const String& host, int32_t port, const String& accountName, const String& password,
                              bool creationRefused);
    // Ends the session; with ask only after the player confirms.
    bool SetLogoutAccountState(bool ask);
    // Deletes the account after a question; an account that does not exist counts as deleted.
    bool SetDeleteAccountState(const String& host, int32_t port, const String& accountName, const String& password);
    // The universes of a universe-information server; false when it cannot be reached or does not list them.
    bool SetRequestingUniversesState(const String& host, int32_t port);
    bool HasNews() const { return false; }
    void SetRetrieveNewsState();
    void SetNewsAsRead(int32_t newsId);
    // Not modal: the answer reaches the script later; a list still asked for is cancelled.
    void SetUpdateChannelsState();
    // True at once for the current channel.
    bool SetJoinChannelState(int32_t channelId, const String& password);
    bool CanCreateGames() const { return true; }
    CoreObject* CreateGameSettings();
    // The games of the current channel, then filtered and published.
    bool SetRequestGameListState(int32_t pageIndex, int32_t pageSize);
    // Creates a game world and joins it; the game becomes the current game.
    bool SetCreateGameState(GameSettings* game);
    bool SetJoinGameState(GameSettings* game);
    // Joins the game in which the player plays, through the player's channel.
    bool SetJoinGameByPlayer(OnlinePlayerStats* player);
    // The published game at the index; null outside the list.
    CoreObject* GetGame(int32_t index) const;
    void FilterGameList();
    // Publishes the filtered list to the script in arrival order, whatever SortType holds.
    void SortGameList();
    void SetUpdateGameState(GameSettings* game);
    // Nothing for an index outside the published list.
    void SetUpdateGameByIndex(int32_t index);
    void CancelGameUpdates();
    void ClearChatChannelList() { mChatChannels.clear(); }
    void ClearLobbyPlayers() { mLobbyPlayers.clear(); }
    // The players of the published game at the index; false for an index outside the list.
    bool ListPlayersByGameIndex(int32_t index);
    // Not modal. In the detailed list a player shows once its information places it in the channel.
    void ListLobbyPlayers(bool detailed);
    bool RequestPlayerInfo(OnlinePlayerStats* player);
    // Asks, then sends the buddy request.
    void AddBuddy(OnlinePlayerStats* player);
    bool BuddyAddByNameRequest(const String& name);
    bool RemoveBuddy(OnlinePlayerStats* player);
    // False when the player leaves the request pending.
    bool ConfirmAddBuddy(OnlinePlayerStats* player);
    // Types a message on the on-screen keyboard and sends it to the buddy; a cancelled keyboard sends nothing.
    void SendBuddyChatMessage(OnlinePlayerStats* player);
    void ScriptEnablePopUps(bool enabled) { EnablePopUps(enabled); }

    // The login road's helpers for the other operations: end the session and disconnect, whatever each answers;
    // log in, creating the account when the player agrees.
    void LogoutAndDisconnect();
    bool LoginOrRegister(const String& accountName, const String& password, bool creationRefused);
    // Joins a game world and fills the game description from its options; the panel stays up on success. Options
    // this console cannot play (a mode, limit or bot count outside its tables, a level or script the disc lacks)
    // refuse the join and leave the description as it was.
    bool JoinGameWorld(const String& title, GameSettings* game);
    // Joins the channel and moves to its server; the channel is the current one even when that fails.
    bool JoinChannelAndReconnect(const String& title, int32_t channelId, const String& password);
    TalvexServerSettings* GetServerSettings() const { return mServerSettings.Get(); }
    int32_t GetOwnAccountId() const { return mOwnAccountId; }
    int32_t GetCurrentChannelId() const { return mCurrentChannelId; }
    bool IsBuddyManagerAttached() const { return mBuddyManagerAttached; }
    BuddyListManager* GetBuddyManager() const { return mBuddyManager.Get(); }

    // For the session loop.
    void SetFirstMenu(const String& menuName);
    void ResetLobbyLists();
    GameSettings* GetCurrentGame() const { return mCurrentGame.Get(); }
    PersistentScriptGlobals* GetGlobals() const { return mGlobals.Get(); }
    // The game list as it arrived; the lobby's game-list answers append to it.
    void AddListedGame(const Counted<DrovmarkGameSettings>& game) { mGames.Add(game); }
    int GetPublishedGameCount() const { return mPublishedGames.GetCount(); }
    int GetPendingGameUpdateCount() const { return int(mPendingUpdates.size()); }
    // A system message from another console: a notice, its text escaped so that it shows as it was sent.
    void QueueSystemMessage(const String& text);
    // Where the menu frames look for a gathered system message: the source hands over a complete, non-empty message
    // once (and forgets it) and answers false otherwise. The session loop installs the network game manager's.
    void SetSystemMessageSource(std::function<bool(String&)> source) { mSystemMessageSource = std::move(source); }
    // Whether a game passes the filter attributes.
    bool PassesFilter(const DrovmarkGameSettings& game) const;

    // MenuListener.
    void OnMenuBegin(int& updateMask, Array<Counted<CoreObject>>& loadedObjects) override;
    // After "OnInit": the buddy list's buddies, requests and invitations reach the new menu, without notices.
    void OnMenuInitialized(int& updateMask, Array<Counted<CoreObject>>& loadedObjects) override;
    void OnMenuEnd(int& updateMask) override;
    void OnBeforeFrame(int& updateMask) override;
    void OnAfterFrame(int& updateMask) override;

    // NetworkConfigListener.
    void OnNetworkConfig(const String& name, const String& device) override;
    void OnNetworkConfigsListed() override;
    void OnNetworkConfigsFailed(int32_t code) override;

    // The adaptor's and the lobby client's start and stop.
    void OnAdapterStarted() override;
    void OnAdapterStartFailed(int32_t code) override;
    void OnLobbyStarted() override;
    void OnLobbyStartFailed() override;
    void OnLobbyClosed() override;
    void OnLobbyCloseFailed() override;
    void OnAdapterStopped() override;

    // The login road's requests.
    void OnHostResolved(const String& address) override;
    void OnResolveHostFailed() override;
    void OnConnected() override;
    void OnConnectFailed() override;
    void OnDisconnected() override;
    void OnSessionCreated() override;
    void OnCreateSessionFailed() override;
    void OnLocalizationSet() override;
    void OnSetLocalizationFailed() override;
    void OnPolicy(const String& text) override;
    void OnPolicyFailed() override;
    void OnSessionEnded() override;
    void OnEndSessionFailed() override;
    void OnLoggedIn(const Counted<TalvexServerSettings>& settings, int32_t accountId) override;
    void OnLoginFailed(int32_t reason) override;
    void OnAccountRegistered() override;
    void OnAccountRegisterFailed() override;
    void OnAccountDeleted() override;
    void OnAccountDeleteFailed() override;
    void OnLobbyOptionsSet() override;
    void OnLobbyOptionsFailed() override;

    // Universes, news, channels and chat. Texts from the servers and other players reach the script escaped, so
    // that they show as the characters they are.
    void OnUniverse(const String& name, const String& textA, const String& textB, int32_t valueA, int32_t valueB,
                    int32_t valueC, int32_t valueD, bool marker) override;
    void OnUniverseNews(const String& text) override;
    void OnUniverseListDone() override;
    void OnUniverseListFailed() override;
    void OnNewsItem(int32_t id, const String& text, int32_t kind) override;
    void OnNewsDone() override;
    void OnNewsFailed() override;
    void OnChannel(int32_t id, const String& name, uint16_t valueA, uint16_t valueB) override;
    void OnChannelListDone() override;
    void OnChannelListFailed() override;
    void OnChannelJoined(const Counted<TalvexServerSettings>& settings) override;
    void OnJoinChannelFailed() override;
    void OnGameListFilterSet() override;
    void OnGameListFilterFailed() override;
    void OnChatMessageCount(int32_t kind, int32_t count) override;
    void OnChatMessage(int32_t kind, int32_t senderId, const String& senderName, const String& text) override;

    // The game list, creation and join.
    void OnGame(const Counted<GameSettings>& game) override;
    void OnGameListDone() override;
    void OnGameListFailed() override;
    void OnGameCreated() override;
    void OnCreateGameFailed(int32_t code) override;
    void OnGameJoined() override;
    void OnJoinGameFailed(int32_t code) override;

    // Players.
    void OnPlayer(const Counted<OnlinePlayerStats>& player) override;
    void OnPlayerListDone() override;
    void OnPlayerListFailed() override;
    void OnPlayerInfo(const Counted<OnlinePlayerStats>& player) override;
    void OnPlayerInfoFailed(const Counted<OnlinePlayerStats>& player) override;
    void OnPlayerFound(const Counted<OnlinePlayerStats>& player) override;
    void OnPlayerNotFound(const String& name) override;
    void OnChatMessageSent() override;
    void OnChatMessageFailed() override;
    int GetLobbyPlayerCount() const { return int(mLobbyPlayers.size()); }

    // GetGameInfoListener.
    void OnGameInfo(const Counted<GameSettings>& game) override;
    void OnGameInfoFailed(const Counted<GameSettings>& game) override;

    // BuddyListListener. Names and texts from other players show as the characters they are; a notice's text is one
    // of the lobby's own answers or is shown as plain text.
    void OnBuddyRequestReceived(const Counted<OnlinePlayerStats>& player) override;
    void OnBuddyAdded(const Counted<OnlinePlayerStats>& buddy) override;
    void OnBuddyChanged(const Counted<OnlinePlayerStats>& buddy) override;
    void OnBuddyListRefreshed() override;
    void OnBuddyRemoved(const Counted<OnlinePlayerStats>& buddy) override;
    void OnBuddyRemoveFailed(const Counted<OnlinePlayerStats>& player) override;
    void OnBuddyOnline(const Counted<OnlinePlayerStats>& buddy) override;
    void OnBuddyOffline(const Counted<OnlinePlayerStats>& buddy) override;
    void OnBuddyNotice(const Counted<OnlinePlayerStats>& sender, const String& text) override;
    void OnGameInvitation(const Counted<OnlinePlayerStats>& buddy) override;
    void OnBuddyChat(const Counted<OnlinePlayerStats>& sender, const String& text) override;
    // The text a buddy notice shows: the lobby's answer keys as they are, anything else escaped.
    static String GetBuddyNoticeText(const String& text);

    // The filter attributes.
    int32_t mSortType = 0;
    bool mEnableFilter = false;
    int32_t mGameModeFilter = 0;
    int32_t mBuddyFilter = 0;
    int32_t mPingFilter = 1;
    int32_t mSpawnFilter = 0;
    int32_t mFFFilter = 0;
    int32_t mPasswordFilter = 0;
    int32_t mLockedFilter = 0;
    int32_t mTimeFilter = 0;

protected:
    // The player acknowledged a network error: log out and take the lobby client and the adaptor down.
    void OnNetworkErrorAbort() override;
    void OnNetworkErrorCleared() override;
    // The buddy list's update once a login attached it.
    void OnMenuFrameLobby() override;

private:
    struct PendingGameUpdate
    {
        int32_t mRequestId;
        Counted<GameSettings> mGame;
    };
    struct ChatChannel
    {
        int32_t mId;
        bool mSeen;
    };
    struct LobbyPlayer
    {
        Counted<OnlinePlayerStats> mPlayer;
        bool mSeen;
    };

    // The running menu's script function with the arguments; nothing while no menu runs.
    void CallMenuFunction(const char* name);
    void CallMenuFunction(const char* name, int32_t value);
    void CallMenuFunction(const char* name, int32_t value, CoreObject* object);
    void CallMenuFunction(const char* name, CoreObject* object);
    void CallMenuFunction(const char* name, const String& text);
    void CallNewsFunction(const char* name, int32_t id, const String& text, bool news);
    // The text a menu script function with one or two numbers returns; empty without a script or an answer.
    String CallTextFunction(const char* name, int32_t first, int32_t second, bool withSecond) const;
    // Whether the game's options and the lumps the script named for them can make this console's game description.
    static bool IsFillableGame(const DrovmarkGameSettings& game, const String& modeScript, const String& levelFile,
                               const String& missionScript);
    bool FillGameDescription(DrovmarkGameSettings& game, bool created);
    LobbyPlayer* FindLobbyPlayer(int32_t playerId);
    bool IsBuddy(const OnlinePlayerStats& player) const;
    void CallLobbyPlayerFunction(const char* name, OnlinePlayerStats* player, bool withBuddy);
    void OnPlayerListEnd(bool done);
    void OnPlayerInfoResult(const Counted<OnlinePlayerStats>& player, bool received);
    // Players not confirmed by the list are removed.
    void FinishLobbyList();
    // The end of a channel list: channels it did not report again are removed.
    void EndChannelList(int32_t result);
    // The localized text of the key with the player's escaped name in place of "%s".
    static String FormatWithName(const char* key, const OnlinePlayerStats& player);
    static String FormatWithName(const char* key, const String& name);
    void OnGameInfoResult(const Counted<GameSettings>& game, bool done);

    // The steps of the adaptor and lobby client start.
    bool StartAdapterStep(const String& name, const String& device);
    bool ReportAdapterError();
    bool StartLobbyClientStep();
    bool ReportLobbyClientError();
    // New server settings for the host and port: a dotted address is used as it is, any other name is looked up
    // first; false when the lookup failed.
    bool SetServerAddress(const String& host, int32_t port);
    // The dialog asks a yes or no question with its current header; true for yes.
    bool AskYesNo(const String& text, const char* yes, const char* no);
    // Queues the request and pumps frames while LobbyProgress holds the pending code.
    void RunPending(int32_t pending, std::unique_ptr<NetworkState> state);
    // Frames until the clock has passed the seconds.
    void PumpForSeconds(double seconds);
    // The local player's identity after a login: the statistics of player entry 0 and its name.
    void SetLocalIdentity(const String& accountName);
    // The statistics of player entry 0; null without a game description.
    static OnlinePlayerStats* GetLocalPlayerStats();

    Counted<TalvexServerSettings> mServerSettings;
    Counted<BuddyListManager> mBuddyManager;
    int32_t mOwnAccountId = 0;
    int32_t mCurrentChannelId = -1;
    bool mBuddyManagerAttached = false;
    int32_t mChannelListRequestId = -1;
    int32_t mLobbyListRequestId = -1;
    int32_t mPendingPlayerInfo = 0;
    bool mDetailedLobbyList = false;
    bool mLobbyListComplete = false;
    Counted<OnlinePlayerStats> mFoundPlayer;
    std::function<bool(String&)> mSystemMessageSource;
    std::vector<int32_t> mNewsKindIds;
    std::vector<int32_t> mProductNewsIds;
    std::vector<int32_t> mUniverseNewsIds;
    Counted<DrovmarkGameSettings> mCreateGameSettings;
    Counted<GameSettings> mCurrentGame;
    Counted<PersistentScriptGlobals> mGlobals;
    Array<Counted<DrovmarkGameSettings>> mGames;
    Array<Counted<DrovmarkGameSettings>> mPublishedGames;
    std::vector<PendingGameUpdate> mPendingUpdates;
    std::vector<ChatChannel> mChatChannels;
    std::vector<LobbyPlayer> mLobbyPlayers;
    Array<Counted<OnlinePlayerStats>> mGamePlayers;
    bool mNoticesSuppressed = false;
};
