/*
 * Connects the menu scripts with the lobby. Scripts call the registered methods, which queue
 * states on the network state machine with this object as listener; the answers come back through
 * the On... methods, which write a progress code, call a script function or queue a notice. The
 * script pointer is only there while a menu lives, so calls to the script are dropped without one.
 * The games live in two lists: mGames holds them all, and mPublishedGames holds those that passed
 * the filter, whose indices the script uses. The menu hooks attach and detach the buddy listener
 * and run the error watch around each frame.
 */
#include "online/menus/NetworkStateMachineToMenuInterface.h"

#include "base/math/Random.h"
#include "base/system/Timer.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "game/text/QJLocalizer.h"
#include "online/menus/LobbyProgress.h"
#include "online/menus/MenuScriptFunctions.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"
#include "online/records/PersistentScriptGlobals.h"
#include "online/session/GameSettings.h"
#include "ui/menu/DialogBox.h"

#include <memory>

namespace
{

// Names for the values of the list settings. In the filters that PassesFilter reads, -1
// ("Invalid") matches no branch, so with filtering on it hides every game.
constexpr EnumName kSortTypes[] = {{-1, "Invalid"},    {0, "Name"},         {1, "GameType"},     {2, "Buddy"},
                                   {3, "PlayerCount"}, {4, "SpawnLimit"},   {5, "FriendlyFire"}, {6, "Password"},
                                   {7, "Locked"},      {8, "TimeRemaining"}};
// From 1 to 6 these are the same numbers as a game's mGameMode, so PassesFilter compares them
// directly.
constexpr EnumName kGameModeFilters[] = {
    {-1, "Invalid"},    {0, "All"},        {1, "Deathmatch"}, {2, "Team Deathmatch"},
    {3, "Supply Drop"}, {4, "Domination"}, {5, "Assault"},    {6, "Defend and Destroy"}};
constexpr EnumName kBuddyFilters[] = {{-1, "Invalid"}, {0, "All"}, {1, "Deathmatch"}};
// Unlike the other filters, this one has no "All": 0 is already the narrowest choice.
constexpr EnumName kPingFilters[] = {{-1, "Invalid"}, {0, "Excellent"}, {1, "Average"}, {2, "Poor"}};
// The numbers in the names are not what a game stores. PassesFilter compares mSpawnLimit with the
// filter minus one, so "Games with 10 spawn" (3) keeps the games whose mSpawnLimit is 2.
constexpr EnumName kSpawnFilters[] = {{-1, "Invalid"},
                                      {0, "All"},
                                      {1, "Games with 1 spawn"},
                                      {2, "Games with 5 spawn"},
                                      {3, "Games with 10 spawn"},
                                      {4, "Games with 20 spawn"},
                                      {5, "Games with unlimited spawns"}};
// Shared by the friendly fire and the password filter, so a change of an entry shows in both.
constexpr EnumName kListFilters[] = {{-1, "Invalid"}, {0, "All"}, {1, "Only list"}, {2, "Don't list"}};
constexpr EnumName kLockedFilters[] = {{-1, "Invalid"}, {0, "All"}, {1, "On"}, {2, "Off"}};
// A game's mTimeLimit goes in steps of 8 here: entry 1 stands for 0, entry 2 for 8 and entry 6 for
// 40.
constexpr EnumName kTimeFilters[] = {{-1, "Invalid"},
                                     {0, "All"},
                                     {1, "5 minute games only"},
                                     {2, "10 minute games only"},
                                     {3, "15 minute games only"},
                                     {4, "20 minute games only"},
                                     {5, "30 minute games only"},
                                     {6, "games without a time limit"}};

// constinit guarantees that these tables are set up at compile time, so they are ready before any
// dynamic initializer that might use them.
constinit const EnumNameTable kSortTypeNames(kSortTypes);
constinit const EnumNameTable kGameModeFilterNames(kGameModeFilters);
constinit const EnumNameTable kBuddyFilterNames(kBuddyFilters);
constinit const EnumNameTable kPingFilterNames(kPingFilters);
constinit const EnumNameTable kSpawnFilterNames(kSpawnFilters);
constinit const EnumNameTable kListFilterNames(kListFilters);
constinit const EnumNameTable kLockedFilterNames(kLockedFilters);
constinit const EnumNameTable kTimeFilterNames(kTimeFilters);

// 0 lets every game pass, 1 and 2 keep those whose value is the first or the second; any other value keeps none.
bool PassesChoice(int32_t filter, int32_t value, int32_t first, int32_t second)
{
    return filter == 0 || (filter == 1 && value == first) || (filter == 2 && value == second);
}

// Makes the object through the class registry from T's class descriptor. CreateObject returns a
// more general type, so RttiCast narrows it before the Counted takes it.
template <typename T>
Counted<T> CreateByClass()
{
    SendCreateInitCallback createAlone(nullptr);
    return Counted<T>(RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, createAlone)));
}

} // namespace

// Binds the methods and settings to the scripts by name. The two strings after a method are its
// argument and its result signature: i is an integer, s a string, b a boolean and o an object,
// with a class in braces where one is required. They have to be kept in step with the C++ methods,
// and a renamed method also changes the name the scripts call.
DROVMARK_DEFINE_CLASS(NetworkStateMachineToMenuInterface, CoreObject)
{
    DROVMARK_CLASS_FLAGS(0x100);
    DROVMARK_SCRIPT_METHOD(SetListNetworkConfigsState, "", "b");
    DROVMARK_SCRIPT_METHOD(SetNetworkInitAdapterState, "ss", "b");
    DROVMARK_SCRIPT_METHOD(SetNetworkDeInitState, "", "");
    DROVMARK_SCRIPT_METHOD(SetRequestingUniversesState, "si", "b");
    DROVMARK_SCRIPT_METHOD(SetLoginAccountState, "sissb", "b");
    DROVMARK_SCRIPT_METHOD(SetLogoutAccountState, "b", "b");
    DROVMARK_SCRIPT_METHOD(SetDeleteAccountState, "siss", "b");
    DROVMARK_SCRIPT_METHOD(HasNews, "", "b");
    DROVMARK_SCRIPT_METHOD(SetRetrieveNewsState, "", "");
    DROVMARK_SCRIPT_METHOD(SetNewsAsRead, "i", "");
    DROVMARK_SCRIPT_METHOD(SetUpdateChannelsState, "", "");
    DROVMARK_SCRIPT_METHOD(ClearChatChannelList, "", "");
    DROVMARK_SCRIPT_METHOD(SetJoinChannelState, "is", "b");
    DROVMARK_SCRIPT_METHOD(SetRequestGameListState, "ii", "b");
    DROVMARK_SCRIPT_METHOD(FilterGameList, "", "");
    DROVMARK_SCRIPT_METHOD(SortGameList, "", "");
    DROVMARK_SCRIPT_METHOD(SetUpdateGameState, "o{GameSettings}", "");
    DROVMARK_SCRIPT_METHOD(SetUpdateGameByIndex, "i", "");
    DROVMARK_SCRIPT_METHOD(CancelGameUpdates, "", "");
    DROVMARK_SCRIPT_METHOD(CreateGameSettings, "", "o");
    DROVMARK_SCRIPT_METHOD(SetCreateGameState, "o{GameSettings}", "b");
    DROVMARK_SCRIPT_METHOD(GetGame, "i", "o");
    DROVMARK_SCRIPT_METHOD(SetJoinGameState, "o{GameSettings}", "b");
    DROVMARK_SCRIPT_METHOD(SetJoinGameByPlayer, "o{OnlinePlayerStats}", "b");
    DROVMARK_SCRIPT_METHOD(ListPlayersByGameIndex, "i", "b");
    DROVMARK_SCRIPT_METHOD(CanCreateGames, "", "b");
    DROVMARK_SCRIPT_METHOD(ListLobbyPlayers, "b", "");
    DROVMARK_SCRIPT_METHOD(ClearLobbyPlayers, "", "");
    DROVMARK_SCRIPT_METHOD(RequestPlayerInfo, "o{OnlinePlayerStats}", "b");
    DROVMARK_SCRIPT_METHOD(AddBuddy, "o{OnlinePlayerStats}", "");
    DROVMARK_SCRIPT_METHOD(BuddyAddByNameRequest, "s", "b");
    DROVMARK_SCRIPT_METHOD(RemoveBuddy, "o{OnlinePlayerStats}", "b");
    DROVMARK_SCRIPT_METHOD(ConfirmAddBuddy, "o{OnlinePlayerStats}", "b");
    DROVMARK_SCRIPT_METHOD(SendBuddyChatMessage, "o{OnlinePlayerStats}", "");
    // In C++ EnablePopUps is LobbyModal's own setter, so the method for the scripts has a
    // different name and is registered under the script's one.
    DROVMARK_NAMED_SCRIPT_METHOD("EnablePopUps", ScriptEnablePopUps, "b", "");
    // These settings only take effect when the list is published again: a script changes them and
    // then calls FilterGameList.
    DROVMARK_ENUM_TABLE_ATTRIBUTE("SortType", DROVMARK_MEMBER(mSortType), "EGST", 0, kSortTypeNames);
    DROVMARK_BOOL_ATTRIBUTE("EnableFilter", mEnableFilter, false);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("GameModeFilter", DROVMARK_MEMBER(mGameModeFilter), "EGTF", 0, kGameModeFilterNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("BuddyFilter", DROVMARK_MEMBER(mBuddyFilter), "EBDF", 0, kBuddyFilterNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("PingFilter", DROVMARK_MEMBER(mPingFilter), "EPGF", 1, kPingFilterNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("SpawnFilter", DROVMARK_MEMBER(mSpawnFilter), "ESPF", 0, kSpawnFilterNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("FFFilter", DROVMARK_MEMBER(mFFFilter), "EFFF", 0, kListFilterNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("PasswordFilter", DROVMARK_MEMBER(mPasswordFilter), "EPWF", 0, kListFilterNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("LockedFilter", DROVMARK_MEMBER(mLockedFilter), "ELDF", 0, kLockedFilterNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("TimeFilter", DROVMARK_MEMBER(mTimeFilter), "ETMF", 0, kTimeFilterNames);
}

NetworkStateMachineToMenuInterface::NetworkStateMachineToMenuInterface()
{
    mCreateGameSettings = CreateByClass<DrovmarkGameSettings>();
    // Both members hold the same object at first, so a change to the settings for a new game also
    // shows in the current game until another one is put there.
    mCurrentGame = Counted<GameSettings>(mCreateGameSettings.Get());
    // Made once here and kept for the life of the interface, so that the values in it outlast the
    // single menu.
    mGlobals = CreateByClass<PersistentScriptGlobals>();
    // Headless runs seed the generator again after the interface is made, so that they stay reproducible.
    SetRandomSeed(uint32_t(GetTimeMs()));
}

// The queued game updates hold this object as their listener and the buddy manager points to it as
// well, so both ties are cut before the members go.
NetworkStateMachineToMenuInterface::~NetworkStateMachineToMenuInterface()
{
    CancelGameUpdates();
    if (mBuddyManager)
    {
        mBuddyManager->SetListener(nullptr);
    }
}

// The overloads differ only in the arguments they pass on. Between menus mScript is null and the
// call is dropped, so a lobby answer may arrive at any time.
void NetworkStateMachineToMenuInterface::CallMenuFunction(const char* name)
{
    if (mScript != nullptr)
    {
        (void)mScript->GetContext().CallFunction(name);
    }
}

void NetworkStateMachineToMenuInterface::CallMenuFunction(const char* name, int32_t value)
{
    // The signature string has to match the arguments that follow it, here one int for "i".
    if (mScript != nullptr)
    {
        (void)mScript->GetContext().CallFunctionWithArgs(name, "i", int(value));
    }
}

void NetworkStateMachineToMenuInterface::CallMenuFunction(const char* name, int32_t value, CoreObject* object)
{
    if (mScript != nullptr)
    {
        (void)mScript->GetContext().CallFunctionWithArgs(name, "io", int(value), object);
    }
}

void NetworkStateMachineToMenuInterface::CallMenuFunction(const char* name, const String& text)
{
    if (mScript != nullptr)
    {
        (void)mScript->GetContext().CallFunctionWithArgs(name, "s", text.GetText());
    }
}

void NetworkStateMachineToMenuInterface::CallMenuFunction(const char* name, CoreObject* object)
{
    if (mScript != nullptr)
    {
        (void)mScript->GetContext().CallFunctionWithArgs(name, "o", object);
    }
}

// Lists the network configurations and blocks until they are there, the player gives up or the
// host stops. Each pass of the loop is one attempt, and Retry on the error box starts the next.
bool NetworkStateMachineToMenuInterface::SetListNetworkConfigsState()
{
    ShowLobbyDialog();
    for (;;)
    {
        // Set again in every pass, because the error box of the attempt before has put its own
        // text on the same panel.
        GetDialog().SetHeader(String("$Online.LoadingSettings"));
        GetDialog().SetText(String("$Online.LoadingOnlineSettingsText"));
        // Empties the script's list first; otherwise a second attempt would add its configurations
        // to those of the first.
        CallMenuFunction(MenuScriptFunction::kClearNetworkConfigs);
        // The pending code has to stand before the state is queued, as the guarded results are
        // written only while it is there.
        LobbyProgress = LobbyCode::kConfigListPending;
        GetMachine().AddState(std::make_unique<NetworkConfigListState>(String("mc00:"), this));
        (void)AdvanceClock();
        // The panel stays long enough to be read even when the card answers at once.
        const double until = GetClockSeconds() + kConfigLoadingSeconds;
        // Both conditions keep the loop going: the answer must be in and the reading time must be
        // over. The pad is not read, so the player cannot end this wait.
        while ((LobbyProgress == LobbyCode::kConfigListPending || GetClockSeconds() <= until) && IsHostRunning())
        {
            PumpLobbyFrame(false);
        }
        const char* text = nullptr;
        switch (LobbyProgress)
        {
            case LobbyCode::kConfigsListed:
                HideLobbyDialog();
                return true;
            case LobbyCode::kConfigNoMemoryCard:
                text = "$Online.ListNetworkConfigsErrorNoMemCard";
                break;
            case LobbyCode::kConfigNoFile:
                text = "$Online.ListNetworkConfigsErrorNoConfigFile";
                break;
            case LobbyCode::kConfigWrongFile:
                text = "$Online.ListNetworkConfigsErrorWrongConfigFile";
                break;
            case LobbyCode::kConfigCorruptedFile:
                text = "$Online.ListNetworkConfigsErrorCorruptedConfigFile";
                break;
            case LobbyCode::kConfigOtherError:
                text = "$Online.UnknownListNetworkConfigsError";
                break;
            default:
                // No text is set when the host stopped while the request was still pending; the
                // test below then ends the method.
                break;
        }
        if (!IsHostRunning())
        {
            return false;
        }
        // The box opens on the panel that is already up. It gives 4 for Retry, 2 for Cancel and 0
        // when the host stops, and everything but Retry ends the method.
        if (text != nullptr && LobbyMessageBox(String("$Online.LoadingSettings"), String(text),
                                               kButtonCancel | kButtonRetry) != kButtonRetry)
        {
            return false;
        }
    }
}

// Comes once for each configuration found and goes straight to the script; nothing is kept here.
// The wait ends only with OnNetworkConfigsListed or OnNetworkConfigsFailed.
void NetworkStateMachineToMenuInterface::OnNetworkConfig(const String& name, const String& device)
{
    if (mScript != nullptr)
    {
        (void)mScript->GetContext().CallFunctionWithArgs(MenuScriptFunction::kAddNetworkConfig, "ss", name.GetText(),
                                                         device.GetText());
    }
}

// The guard lets this through only while kConfigListPending stands, so a listing that ends after
// its wait changes nothing.
void NetworkStateMachineToMenuInterface::OnNetworkConfigsListed()
{
    (void)WriteLobbyResult(LobbyCode::kConfigsListed);
}

// Code 0 becomes kConfigNoMemoryCard and 4 becomes kConfigOtherError. The range is tested here
// because GetConfigListFailure would also turn an unknown code into kConfigOtherError and so end
// the wait.
void NetworkStateMachineToMenuInterface::OnNetworkConfigsFailed(int32_t code)
{
    // Codes beyond the listing's own are no answer: the wait goes on to the request's time-out.
    if (code >= 0 && code < 5)
    {
        (void)WriteLobbyResult(GetConfigListFailure(code));
    }
}

// Returns the one object made in the constructor, not a new one: a second call gives the same
// settings with whatever the script has changed in them.
CoreObject* NetworkStateMachineToMenuInterface::CreateGameSettings()
{
    return mCreateGameSettings.Get();
}

// The index counts in the published list, the same one that SetGame passed to the script, so it is
// valid only until the next FilterGameList. Outside the list the script gets null.
CoreObject* NetworkStateMachineToMenuInterface::GetGame(int32_t index) const
{
    if (index < 0 || index >= mPublishedGames.GetCount())
    {
        return nullptr;
    }
    return mPublishedGames[index].Get();
}

// A game has to pass every filter. mBuddyFilter and mSortType play no part in this test.
bool NetworkStateMachineToMenuInterface::PassesFilter(const DrovmarkGameSettings& game) const
{
    const bool mode =
        mGameModeFilter == 0 || (mGameModeFilter >= 1 && mGameModeFilter <= 6 && game.mGameMode == mGameModeFilter);
    // The limits are exclusive: with filter 0 a ping of 250 passes and 251 does not. From 1001 on
    // a game passes none of the three. The range test stands before the array access, so a filter
    // of -1 never becomes an index.
    const int32_t pingLimits[] = {251, 501, 1001};
    const bool ping = mPingFilter >= 0 && mPingFilter <= 2 && game.mPing < pingLimits[mPingFilter];
    const bool spawn =
        mSpawnFilter == 0 || (mSpawnFilter >= 1 && mSpawnFilter <= 5 && game.mSpawnLimit == mSpawnFilter - 1);
    // Filter 3 keeps the games whose mTimeLimit is 16, from 8 * (3 - 1).
    const bool time =
        mTimeFilter == 0 || (mTimeFilter >= 1 && mTimeFilter <= 6 && game.mTimeLimit == 8 * (mTimeFilter - 1));
    // The last two numbers are the stored values for choices 1 and 2. A locked filter of 1 keeps
    // an mJoinLock of 128, and 2 keeps 0.
    return mode && ping && spawn && time && PassesChoice(mFFFilter, game.mFriendlyFire, 0, 8) &&
           PassesChoice(mPasswordFilter, game.mPasswordMode, 64, 0) &&
           PassesChoice(mLockedFilter, game.mJoinLock, 128, 0);
}

// Builds the published list anew from mGames and sends it to the script at once. The games
// themselves are shared by both lists, so an update of one shows in both. With the filter off all
// games are published.
void NetworkStateMachineToMenuInterface::FilterGameList()
{
    mPublishedGames.Clear(false);
    for (const Counted<DrovmarkGameSettings>& game : mGames)
    {
        if (!mEnableFilter || PassesFilter(*game))
        {
            mPublishedGames.Add(game);
        }
    }
    SortGameList();
}

// Sends the published games in the order they have in the list, then their count. Three games give
// SetGame with 0, 1 and 2 and then GamesFiltered with 3; an empty list gives only GamesFiltered
// with 0.
void NetworkStateMachineToMenuInterface::SortGameList()
{
    // A copy: the script's calls may change the list.
    const Array<Counted<DrovmarkGameSettings>> published = mPublishedGames;
    for (int index = 0; index < published.GetCount(); ++index)
    {
        CallMenuFunction(MenuScriptFunction::kSetGame, index, published[index].Get());
    }
    CallMenuFunction(MenuScriptFunction::kGamesFiltered, published.GetCount());
}

void NetworkStateMachineToMenuInterface::SetUpdateGameState(GameSettings* game)
{
    if (game == nullptr)
    {
        return;
    }
    // One code serves all updates, so with several under way the first answer already takes it
    // from pending.
    GameInfoProgress = LobbyCode::kGameInfoPending;
    auto state = std::make_unique<GetGameInfoState>(Counted<GameSettings>(game), this);
    // The id is read before the state is moved into the machine, as the pointer is empty
    // afterwards. It is what CancelGameUpdates later uses to find the request.
    const int32_t id = state->GetId();
    // Noted before the state is queued, so that an answer finds its entry to remove. The entry
    // also keeps the game alive.
    mPendingUpdates.push_back(PendingGameUpdate{id, Counted<GameSettings>(game)});
    GetMachine().AddState(std::move(state));
}

// An index outside the published list is ignored, and GameInfoProgress then keeps its old value.
void NetworkStateMachineToMenuInterface::SetUpdateGameByIndex(int32_t index)
{
    if (index >= 0 && index < mPublishedGames.GetCount())
    {
        SetUpdateGameState(mPublishedGames[index].Get());
    }
}

void NetworkStateMachineToMenuInterface::CancelGameUpdates()
{
    // Taken first: a cancelled state may answer its listener.
    std::vector<PendingGameUpdate> pending;
    // Such an answer runs OnGameInfoResult, which erases from mPendingUpdates; a loop over that
    // member would lose its place. After the swap the member is empty and the loop has a vector of
    // its own.
    pending.swap(mPendingUpdates);
    for (const PendingGameUpdate& update : pending)
    {
        GetMachine().CancelState(update.mRequestId);
    }
}

// Common end of an update, good or bad: tells the script, drops the pending entries and ends the
// wait on GameInfoProgress.
void NetworkStateMachineToMenuInterface::OnGameInfoResult(const Counted<GameSettings>& game, bool done)
{
    // Copied because the script function called in the loop may filter the list again.
    const Array<Counted<DrovmarkGameSettings>> published = mPublishedGames;
    for (int index = 0; index < published.GetCount(); ++index)
    {
        // Compared by object, not by world id, so the script hears of the result only if this very
        // game is still published. The steps after the loop run in any case.
        if (published[index].Get() == game.Get())
        {
            CallMenuFunction(done ? MenuScriptFunction::kUpdateGameInfoSucceeded
                                  : MenuScriptFunction::kUpdateGameInfoFailed,
                             index, game.Get());
        }
    }
    // Pending entries are matched by world id, so one answer removes all the entries waiting for
    // that world, even when they hold another object.
    const int32_t worldId = game ? game->GetWorldId() : -1;
    std::erase_if(mPendingUpdates, [worldId](const PendingGameUpdate& update)
                  { return update.mGame && update.mGame->GetWorldId() == worldId; });
    // Written directly, without the guard of WriteLobbyResult, so it applies whatever the code was
    // before.
    GameInfoProgress = done ? LobbyCode::kGameInfoDone : LobbyCode::kGameInfoFailed;
}

void NetworkStateMachineToMenuInterface::OnGameInfo(const Counted<GameSettings>& game)
{
    OnGameInfoResult(game, true);
}

void NetworkStateMachineToMenuInterface::OnGameInfoFailed(const Counted<GameSettings>& game)
{
    OnGameInfoResult(game, false);
}

void NetworkStateMachineToMenuInterface::SetFirstMenu(const String& menuName)
{
    if (mGlobals)
    {
        // Scripts read it through gGlobals, the name under which OnMenuBegin hands them this
        // object.
        mGlobals->SetString(String("FIRST_MENU"), menuName);
    }
}

// Empties the lists on this side only: the script is not told. Pending updates are forgotten but
// not cancelled, so CancelGameUpdates has to come first where the requests should end. A late
// answer then finds no published game and only changes GameInfoProgress.
void NetworkStateMachineToMenuInterface::ResetLobbyLists()
{
    mChatChannels.clear();
    mGames.Clear(false);
    mPublishedGames.Clear(false);
    mPendingUpdates.clear();
    mGamePlayers.Clear(false);
    mLobbyPlayers.clear();
}

// The title is a text key and goes as it stands, while the message itself comes from outside and
// is escaped first.
void NetworkStateMachineToMenuInterface::QueueSystemMessage(const String& text)
{
    (void)QueueNotice(String("$Online.SystemMessageReceivedTitle"), EscapeMenuText(text));
}

// Gives the script its two global objects. mScript has to be set by then, or the menu runs without
// them.
void NetworkStateMachineToMenuInterface::OnMenuBegin(int& /*updateMask*/, Array<Counted<CoreObject>>& /*loaded*/)
{
    if (mScript != nullptr)
    {
        mScript->SetGlobalObject(String("gStateMachine"), this);
        mScript->SetGlobalObject(String("gGlobals"), mGlobals.Get());
    }
    // Updates asked for by the menu before are no concern of the new script, so their entries are
    // dropped.
    mPendingUpdates.clear();
}

// A new script starts with empty buddy lists, so the manager reports its buddies and open requests
// once more.
void NetworkStateMachineToMenuInterface::OnMenuInitialized(int& /*updateMask*/,
                                                           Array<Counted<CoreObject>>& /*loadedObjects*/)
{
    BuddyListManager* buddies = BuddyListManager::GetLiveInstance();
    if (buddies == nullptr)
    {
        return;
    }
    // The listener has to be set before the replays, as they report through it.
    buddies->SetListener(this);
    // What is replayed is old news: the script gets its calls, but requests, messages and
    // invitations open no notice panels while this is set.
    mNoticesSuppressed = true;
    buddies->ReplayBuddies();
    buddies->ReplayPending();
    mNoticesSuppressed = false;
}

void NetworkStateMachineToMenuInterface::OnMenuEnd(int& /*updateMask*/)
{
    // From here on CallMenuFunction does nothing, so a later lobby answer cannot reach the script
    // of the closed menu.
    mScript = nullptr;
    if (BuddyListManager* buddies = BuddyListManager::GetLiveInstance())
    {
        buddies->SetListener(nullptr);
    }
}

String NetworkStateMachineToMenuInterface::FormatWithName(const char* key, const OnlinePlayerStats& player)
{
    return FormatWithName(key, player.GetPlayerName());
}

// The key goes without the "$Online." prefix, because the text is fetched here to put the name in.
// "%s is online" with the name "Rook" gives "Rook is online". The name is escaped before it goes
// in, so that the text around it stays untouched.
String NetworkStateMachineToMenuInterface::FormatWithName(const char* key, const String& name)
{
    return SubstituteValue(GetOnlineText(String(key)), EscapeMenuText(name), "s");
}

// A notice is either one of three known text keys or words from another player. Only an exact
// match passes as a key; anything else, even a key with one more character, is escaped.
String NetworkStateMachineToMenuInterface::GetBuddyNoticeText(const String& text)
{
    static const char* const kAnswers[] = {"$Online.AddBuddyAccepted", "$Online.AddBuddyDeclined",
                                           "$Online.BuddyRemoved"};
    for (const char* answer : kAnswers)
    {
        if (text == String(answer))
        {
            return text;
        }
    }
    return EscapeMenuText(text);
}

// The script is called during a replay too, since its list has to be filled; the panel is only for
// a request that has just come in.
void NetworkStateMachineToMenuInterface::OnBuddyRequestReceived(const Counted<OnlinePlayerStats>& player)
{
    CallMenuFunction(MenuScriptFunction::kAddToBuddyListRequest, player.Get());
    if (!mNoticesSuppressed && player)
    {
        (void)QueueNotice(String("$Online.RemoteBuddyAddTitle"), FormatWithName("RemoteBuddyAddText", *player));
    }
}

void NetworkStateMachineToMenuInterface::OnBuddyAdded(const Counted<OnlinePlayerStats>& buddy)
{
    CallMenuFunction(MenuScriptFunction::kAddBuddy, buddy.Get());
}

void NetworkStateMachineToMenuInterface::OnBuddyChanged(const Counted<OnlinePlayerStats>& buddy)
{
    CallMenuFunction(MenuScriptFunction::kUpdateBuddy, buddy.Get());
}

// Ends a wait on kBuddyListPending; a refresh that nobody waits for leaves LobbyProgress alone.
void NetworkStateMachineToMenuInterface::OnBuddyListRefreshed()
{
    (void)WriteLobbyResult(LobbyCode::kBuddyListReceived);
}

// The script is told even when the guard refuses the code, so a removal that no operation waits
// for still updates its list. The code is written first, so the wait is already over when the
// script runs.
void NetworkStateMachineToMenuInterface::OnBuddyRemoved(const Counted<OnlinePlayerStats>& buddy)
{
    (void)WriteLobbyResult(LobbyCode::kBuddyRemoved);
    CallMenuFunction(MenuScriptFunction::kRemoveBuddy, buddy.Get());
}

void NetworkStateMachineToMenuInterface::OnBuddyRemoveFailed(const Counted<OnlinePlayerStats>& /*player*/)
{
    (void)WriteLobbyResult(LobbyCode::kBuddyRemoveFailed);
}

// The notice needs the buddy for its name and is left out without one; the script call is made
// either way.
void NetworkStateMachineToMenuInterface::OnBuddyOnline(const Counted<OnlinePlayerStats>& buddy)
{
    if (buddy)
    {
        (void)QueueNotice(String("$Online.BuddyIsOnlineTitle"), FormatWithName("BuddyIsOnlineText", *buddy));
    }
    CallMenuFunction(MenuScriptFunction::kOnlineBuddy, buddy.Get());
}

void NetworkStateMachineToMenuInterface::OnBuddyOffline(const Counted<OnlinePlayerStats>& buddy)
{
    if (buddy)
    {
        (void)QueueNotice(String("$Online.BuddyIsOfflineTitle"), FormatWithName("BuddyIsOfflineText", *buddy));
    }
    CallMenuFunction(MenuScriptFunction::kOfflineBuddy, buddy.Get());
}

// Shows a panel only; no script function is called for these texts.
void NetworkStateMachineToMenuInterface::OnBuddyNotice(const Counted<OnlinePlayerStats>& sender, const String& text)
{
    if (!mNoticesSuppressed && sender)
    {
        (void)QueueNotice(EscapeMenuText(sender->GetPlayerName()), GetBuddyNoticeText(text));
    }
}

// The title is the player's name and is escaped, while the text is a key. The script gets the
// invitation even while notices are suppressed.
void NetworkStateMachineToMenuInterface::OnGameInvitation(const Counted<OnlinePlayerStats>& buddy)
{
    if (!mNoticesSuppressed && buddy)
    {
        (void)QueueNotice(EscapeMenuText(buddy->GetPlayerName()), String("$Online.WantToJoin"));
    }
    CallMenuFunction(MenuScriptFunction::kGameInvitationReceived, buddy.Get());
}

// Name and message both come from a player, so both are escaped. Unlike in OnBuddyNotice no key is
// let through: a chat line that reads "$Online.BuddyRemoved" is escaped like any other.
void NetworkStateMachineToMenuInterface::OnBuddyChat(const Counted<OnlinePlayerStats>& sender, const String& text)
{
    if (!mNoticesSuppressed && sender)
    {
        (void)QueueNotice(EscapeMenuText(sender->GetPlayerName()), EscapeMenuText(text));
    }
}

// CheckNetworkError calls this last, when the counter is already at zero, so the script starts
// over without the old error.
void NetworkStateMachineToMenuInterface::OnNetworkErrorCleared()
{
    CallMenuFunction(MenuScriptFunction::kSwitchToNetworkInit);
}

// The error panel may open only when there is no menu or the menu is in its running state. In
// another state the error is not held back: the next MenuFrameUpdate lowers a counter of 5 to 4,
// and the panel then needs a new error to open.
void NetworkStateMachineToMenuInterface::OnBeforeFrame(int& /*updateMask*/)
{
    const ZORMenu* menu = ZORMenu::Current;
    (void)CheckNetworkError(menu == nullptr || menu->mState == ZORMenu::kStateRunning);
}

// Has to run once per menu frame, as the error counter fades by one with each call.
void NetworkStateMachineToMenuInterface::OnAfterFrame(int& /*updateMask*/)
{
    MenuFrameUpdate();
}
