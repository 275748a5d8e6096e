#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "online/lobby/BuddyListManager.h"
#include "online/lobby/GameStates.h"
#include "online/lobby/LobbyStartUpStates.h"
#include "online/menus/LobbyModal.h"
#include "ui/menu/ZORMenu.h"

#include <cstdint>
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
                                           public NetworkConfigListener
{
    DROVMARK_DECLARE_CLASS(NetworkStateMachineToMenuInterface)

public:
    NetworkStateMachineToMenuInterface();
    ~NetworkStateMachineToMenuInterface() override;

    // The shortest time the configuration list's loading panel shows.
    static constexpr double kConfigLoadingSeconds = 4.0;

    // Script methods.
    // The network configurations of the first memory card, announced to the script; false when the player gives up
    // after an error.
    bool SetListNetworkConfigsState();
    bool HasNews() const { return false; }
    bool CanCreateGames() const { return true; }
    CoreObject* CreateGameSettings();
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
    void ScriptEnablePopUps(bool enabled) { EnablePopUps(enabled); }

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
    void OnNetworkErrorCleared() override;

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
    // The localized text of the key with the player's escaped name in place of "%s".
    static String FormatWithName(const char* key, const OnlinePlayerStats& player);
    void OnGameInfoResult(const Counted<GameSettings>& game, bool done);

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
