/*
 * Checks how the menu interface filters and publishes games, passes lobby events to a Lua script,
 * and turns messages into notices. Games go in through AddGame, FilterGameList builds the
 * published list, and indexes from the script are then resolved against that list. Without
 * AttachRecorder the interface has no script and just its own lists change; with it, the calls are
 * read back through Log. Each test gets a new interface, while the progress codes and the state
 * machine are global and are reset around it.
 */
#include "online/menus/NetworkStateMachineToMenuInterface.h"

#include "base/system/ApplicationVersion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/script/CoreScript.h"
#include "entity/control/PadKeys.h"
#include "game/text/QJLocalizer.h"
#include "online/OnlineLibrary.h"
#include "online/menus/LobbyProgress.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"
#include "online/records/PersistentScriptGlobals.h"
#include "tests/support/RecordingPadServices.h"
#include "tests/support/ScriptTestSupport.h"
#include "ui/menu/DialogBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A menu script that logs every call of the lobby's functions with its argument count and first argument.
const char* const kRecorderScript = R"(
log = ""
local function Record(name, ...)
    local first = ""
    if select("#", ...) > 0 and type((...)) ~= "table" and type((...)) ~= "userdata" then
        first = tostring((...))
    end
    log = log .. name .. "/" .. select("#", ...) .. "(" .. first .. ");"
end
function SetGame(...) Record("SetGame", ...) end
function GamesFiltered(...) Record("GamesFiltered", ...) end
function UpdateGameInfoSucceeded(...) Record("UpdateGameInfoSucceeded", ...) end
function UpdateGameInfoFailed(...) Record("UpdateGameInfoFailed", ...) end
function OnlineBuddy(...) Record("OnlineBuddy", ...) end
function GameInvitationReceived(...) Record("GameInvitationReceived", ...) end
function SwitchToNetworkInit(...) Record("SwitchToNetworkInit", ...) end
function GetLog() return log end
function HasStateMachine() return gStateMachine ~= nil and gGlobals ~= nil end
)";

// Rows are filled by position, so the order of the members matters: {5, 900, 0, 0, 0, 128, 8} is
// mode 5, ping 900, join lock 128 and time limit 8.
struct GameFields
{
    int32_t mode;
    uint16_t ping;
    int32_t spawn;
    int32_t friendlyFire;
    int32_t password;
    int32_t lock;
    int32_t time;
};

class NetworkStateMachineToMenuInterfaceTest : public ::testing::Test
{
protected:
    // The tracker is reset before the first object is created, and destroyed in TearDown after the
    // interface has been released, so it covers the object's whole life.
    void SetUp() override
    {
        ObjectReferenceTracker::Reset();
        RegisterOnline();
        LobbyProgress = LobbyCode::kIdle;
        GameInfoProgress = LobbyCode::kIdle;
        mInterface = Create();
        ASSERT_TRUE(mInterface);
    }
    void TearDown() override
    {
        mInterface = nullptr;
        NetworkStateMachine::GetInstance().Shutdown();
        ObjectReferenceTracker::Destroy();
    }

    static Counted<NetworkStateMachineToMenuInterface> Create()
    {
        SendCreateInitCallback createAlone(nullptr);
        return Counted<NetworkStateMachineToMenuInterface>(RttiCast<NetworkStateMachineToMenuInterface>(
            ClassRegistry::CreateObject(&NetworkStateMachineToMenuInterface::StaticClassDescriptor, createAlone)));
    }

    // Puts a game into the listed set; the tests then call FilterGameList to have it published.
    // The world id plays no part in the filter cases and serves to tell which games came through.
    Counted<DrovmarkGameSettings> AddGame(const GameFields& fields, int32_t worldId)
    {
        SendCreateInitCallback createAlone(nullptr);
        Counted<DrovmarkGameSettings> game(RttiCast<DrovmarkGameSettings>(
            ClassRegistry::CreateObject(&DrovmarkGameSettings::StaticClassDescriptor, createAlone)));
        game->mGameMode = fields.mode;
        game->mPing = fields.ping;
        game->mSpawnLimit = fields.spawn;
        game->mFriendlyFire = fields.friendlyFire;
        game->mPasswordMode = fields.password;
        game->mJoinLock = fields.lock;
        game->mTimeLimit = fields.time;
        game->SetWorldId(worldId);
        mInterface->AddListedGame(game);
        return game;
    }
    // Starts a menu on the recorder script.
    void AttachRecorder()
    {
        // The script has to be loaded and assigned before OnMenuBegin, which gives it
        // gStateMachine and gGlobals; HasStateMachine reports whether both arrived.
        ASSERT_TRUE(LoadScriptSource(mScript.GetContext(), kRecorderScript));
        mInterface->mScript = &mScript;
        int mask = 0;
        Array<Counted<CoreObject>> loaded;
        mInterface->OnMenuBegin(mask, loaded);
    }
    std::string Log()
    {
        const char* text = nullptr;
        EXPECT_TRUE(mScript.GetContext().CallFunctionWithResult("GetLog", 's', &text));
        return text != nullptr ? text : "";
    }

    Counted<NetworkStateMachineToMenuInterface> mInterface;
    CoreScript mScript;
};

TEST_F(NetworkStateMachineToMenuInterfaceTest, ConstantAnswersAndTheCreateGameSettings)
{
    EXPECT_FALSE(mInterface->HasNews());
    EXPECT_TRUE(mInterface->CanCreateGames());
    // The first call creates the settings and makes them the current game; a second call returns
    // the same object, so values already entered in the menu are not lost.
    CoreObject* settings = mInterface->CreateGameSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(mInterface->CreateGameSettings(), settings);
    EXPECT_EQ(static_cast<CoreObject*>(mInterface->GetCurrentGame()), settings);
    EXPECT_NE(RttiCast<DrovmarkGameSettings>(settings), nullptr);
    mInterface->SetFirstMenu(String("SM_CHAT_CHANNEL"));
    EXPECT_EQ(mInterface->GetGlobals()->GetString(String("FIRST_MENU")), String("SM_CHAT_CHANNEL"));
}

TEST_F(NetworkStateMachineToMenuInterfaceTest, TheFilterKeepsTheGamesOfItsAttributes)
{
    // Games: 0 fast unlimited-time deathmatch, 1 slow locked assault, 2 average passworded friendly-fire-off game,
    // 3 one at 500 ms, 4 at 501 ms.
    AddGame({1, 100, 4, 0, 0, 0, 40}, 10);
    AddGame({5, 900, 0, 0, 0, 128, 8}, 11);
    AddGame({2, 300, 2, 8, 64, 0, 16}, 12);
    AddGame({1, 500, 4, 0, 0, 0, 0}, 13);
    AddGame({1, 501, 4, 0, 0, 0, 0}, 14);
    struct Case
    {
        const char* what;
        // A pointer to member lets a row name the one filter it changes, so the loop needs no
        // branch for each filter.
        int32_t NetworkStateMachineToMenuInterface::*filter;
        int32_t value;
        std::vector<int32_t> worlds;
    };
    using I = NetworkStateMachineToMenuInterface;
    // For the filters other than ping, 0 lets any value through. The others do not hold the game's
    // raw value: time filter 3 matches a stored 16 and 6 a stored 40, spawn filter 3 matches 2 and
    // 5 matches 4. Friendly fire 2 matches the stored 8, while for passwords 1 matches the stored
    // 64 and 2 matches 0.
    const Case cases[] = {
        {"defaults: ping below 501", &I::mGameModeFilter, 0, {10, 12, 13}},
        {"ping -1 keeps none", &I::mPingFilter, -1, {}},
        {"ping poor", &I::mPingFilter, 2, {10, 11, 12, 13, 14}},
        {"ping excellent", &I::mPingFilter, 0, {10}},
        {"mode deathmatch", &I::mGameModeFilter, 1, {10, 13}},
        {"mode 7", &I::mGameModeFilter, 7, {}},
        {"time without limit", &I::mTimeFilter, 6, {10}},
        {"time 15 minutes", &I::mTimeFilter, 3, {12}},
        {"spawn unlimited", &I::mSpawnFilter, 5, {10, 13}},
        {"spawn 10", &I::mSpawnFilter, 3, {12}},
        {"friendly fire off", &I::mFFFilter, 2, {12}},
        {"friendly fire on", &I::mFFFilter, 1, {10, 13}},
        {"password only", &I::mPasswordFilter, 1, {12}},
        {"password none", &I::mPasswordFilter, 2, {10, 13}},
        {"locked on", &I::mLockedFilter, 1, {}},
        {"locked off", &I::mLockedFilter, 2, {10, 12, 13}},
        {"buddies: any value passes", &I::mBuddyFilter, -1, {10, 12, 13}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The interface is shared by all rows, so each starts from the same defaults before its
        // one filter is changed. The ping filter stays at 1 unless the row sets it, which is why
        // "locked on" finds nothing: the one locked game has ping 900 and is already dropped.
        mInterface->mEnableFilter = true;
        mInterface->mPingFilter = 1;
        mInterface->mGameModeFilter = mInterface->mTimeFilter = mInterface->mSpawnFilter = 0;
        mInterface->mFFFilter = mInterface->mPasswordFilter = mInterface->mLockedFilter = mInterface->mBuddyFilter = 0;
        (*mInterface).*c.filter = c.value;
        // Works from the full listed set and not from the last published list: the row after "ping
        // -1 keeps none" gets all five games back.
        mInterface->FilterGameList();
        std::vector<int32_t> worlds;
        for (int i = 0; i < mInterface->GetPublishedGameCount(); ++i)
        {
            worlds.push_back(RttiCast<DrovmarkGameSettings>(mInterface->GetGame(i))->GetWorldId());
        }
        EXPECT_EQ(worlds, c.worlds);
    }
}

TEST_F(NetworkStateMachineToMenuInterfaceTest, TheDefaultsPublishEveryGameInArrivalOrderToTheScript)
{
    AttachRecorder();
    bool attached = false;
    ASSERT_TRUE(mScript.GetContext().CallFunctionWithResult("HasStateMachine", 'b', &attached));
    EXPECT_TRUE(attached);
    EXPECT_FALSE(mInterface->mEnableFilter);
    EXPECT_EQ(mInterface->mPingFilter, 1);
    AddGame({1, 2000, 0, 0, 0, 0, 0}, 30);
    // Ping 2000 and fields of -1 pass because mEnableFilter is off; the filter values, ping 1
    // among them, are then not looked at.
    AddGame({-1, 999, -1, -1, -1, -1, -1}, 31);
    // Whatever the sort type says, the order is the arrival's.
    mInterface->mSortType = 3;
    mInterface->FilterGameList();
    // Each published game is sent with its index first, and GamesFiltered follows with the count
    // once all are sent. The log is never cleared, so the later check repeats this part; an empty
    // result sends no SetGame, just a count of 0.
    EXPECT_EQ(Log(), "SetGame/2(0);SetGame/2(1);GamesFiltered/1(2);");
    mInterface->mEnableFilter = true;
    mInterface->mPingFilter = -1;
    mInterface->FilterGameList();
    EXPECT_EQ(Log(), "SetGame/2(0);SetGame/2(1);GamesFiltered/1(2);GamesFiltered/1(0);");
}

TEST_F(NetworkStateMachineToMenuInterfaceTest, IndexesOutsideThePublishedListNameNoGame)
{
    AddGame({1, 100, 4, 0, 0, 0, 40}, 40);
    mInterface->FilterGameList();
    // One game is published, so 0 is the one valid index and 1 is already past the end. The two
    // large values are there because 1 << 30 times four is 2 to the 32nd, which is zero in 32
    // bits: an offset worked out without a range check could land on entry 0.
    for (int32_t index : {-1, 1, 2, 1 << 30, int32_t(0x80000000)})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(mInterface->GetGame(index), nullptr);
        // A refused index must leave no trace: no pending update is recorded and the state machine
        // is given no state to run.
        mInterface->SetUpdateGameByIndex(index);
        EXPECT_EQ(mInterface->GetPendingGameUpdateCount(), 0);
        EXPECT_EQ(NetworkStateMachine::GetInstance().GetStateCount(), 0);
    }
    EXPECT_NE(mInterface->GetGame(0), nullptr);
}

TEST_F(NetworkStateMachineToMenuInterfaceTest, AnIndexNamesTheGameNowPublishedThere)
{
    AttachRecorder();
    AddGame({1, 100, 4, 0, 0, 0, 40}, 50);
    Counted<DrovmarkGameSettings> second = AddGame({2, 100, 4, 0, 0, 0, 8}, 51);
    mInterface->FilterGameList();
    mInterface->mEnableFilter = true;
    mInterface->mGameModeFilter = 2;
    // In the first list the second game had index 1. With mode filter 2 the first game drops out
    // and the second moves to index 0, so the same index now stands for another game than before.
    mInterface->FilterGameList();
    mInterface->SetUpdateGameByIndex(0);
    EXPECT_EQ(GameInfoProgress, LobbyCode::kGameInfoPending);
    EXPECT_EQ(mInterface->GetPendingGameUpdateCount(), 1);
    // The answer carries the game and not an index, so the interface looks up where that game is
    // published and passes the script its present index, 0.
    mInterface->OnGameInfo(Counted<GameSettings>(second.Get()));
    EXPECT_EQ(GameInfoProgress, LobbyCode::kGameInfoDone);
    EXPECT_EQ(mInterface->GetPendingGameUpdateCount(), 0);
    const std::string log = Log();
    // Searched for instead of compared whole, as the log already holds the SetGame and
    // GamesFiltered calls of both filter runs.
    EXPECT_NE(log.find("UpdateGameInfoSucceeded/2(0);"), std::string::npos) << log;
    mInterface->OnGameInfoFailed(Counted<GameSettings>(second.Get()));
    EXPECT_EQ(GameInfoProgress, LobbyCode::kGameInfoFailed);
    EXPECT_NE(Log().find("UpdateGameInfoFailed/2(0);"), std::string::npos);
}

TEST_F(NetworkStateMachineToMenuInterfaceTest, ResultsWithoutAMenuUpdateTheListsAndCallNothing)
{
    AddGame({1, 100, 4, 0, 0, 0, 40}, 60);
    int mask = 0;
    // Ends a menu that was never begun and has no script, which must be accepted; the calls below
    // then work on the lists alone.
    mInterface->OnMenuEnd(mask);
    mInterface->FilterGameList();
    EXPECT_EQ(mInterface->GetPublishedGameCount(), 1);
    mInterface->SetUpdateGameByIndex(0);
    mInterface->CancelGameUpdates();
    EXPECT_EQ(mInterface->GetPendingGameUpdateCount(), 0);
    // Drops the published games as well, so an index that was valid a moment ago now gives null
    // and not a game of the old lobby.
    mInterface->ResetLobbyLists();
    EXPECT_EQ(mInterface->GetPublishedGameCount(), 0);
    EXPECT_EQ(mInterface->GetGame(0), nullptr);
}

// Text from outside is escaped before the panel expands it, so a message can neither change the
// panel's markup nor pull in one of the game's own texts.
TEST_F(NetworkStateMachineToMenuInterfaceTest, ASystemMessageIsANoticeOfEscapedText)
{
    mInterface->QueueSystemMessage(String("<b>free</b> $Online.Abort"));
    ASSERT_EQ(mInterface->GetNoticeCount(), 1);
    // The sender's markup and text references reach the panel as the characters they are.
    const String raw("<b>free</b> $Online.Abort");
    EXPECT_EQ(std::string(mInterface->GetNotice(0).mBody.GetText().GetText()),
              std::string(ExpandLocalizedText(EscapeMenuText(raw)).GetText()));
    // Guards the check above: if escaping did nothing, both sides there would still agree, but the
    // body would then equal the expanded raw text.
    EXPECT_NE(std::string(mInterface->GetNotice(0).mBody.GetText().GetText()),
              std::string(ExpandLocalizedText(raw).GetText()));
    EXPECT_EQ(std::string(mInterface->GetNotice(0).mHeader.GetText().GetText()),
              std::string(ExpandLocalizedText(String("$Online.SystemMessageReceivedTitle")).GetText()));
}

TEST_F(NetworkStateMachineToMenuInterfaceTest, BuddyNoticesShowOnlyTheLobbysAnswersAsMarkup)
{
    SendCreateInitCallback createAlone(nullptr);
    Counted<OnlinePlayerStats> sender(RttiCast<OnlinePlayerStats>(
        ClassRegistry::CreateObject(&OnlinePlayerStats::StaticClassDescriptor, createAlone)));
    ASSERT_TRUE(sender);
    struct Case
    {
        const char* text;
        bool asSent;
    };
    // A text is passed on unescaped when it matches one of the lobby's answers exactly. The first
    // three rows do; "$Online.BuddyRemoved " with its trailing space does not and is escaped like
    // any other text, as is a valid reference such as "$Online.Abort".
    const Case cases[] = {
        {"$Online.AddBuddyAccepted", true},
        {"$Online.AddBuddyDeclined", true},
        {"$Online.BuddyRemoved", true},
        {"$Online.Abort", false},
        {"<c=red>win</c>", false},
        {"$Online.BuddyRemoved ", false},
        {"%s%n", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const String text(c.text);
        EXPECT_EQ(std::string(NetworkStateMachineToMenuInterface::GetBuddyNoticeText(text).GetText()),
                  std::string(c.asSent ? c.text : EscapeMenuText(text).GetText()));
        // No menu frames run here, so notices pile up from row to row and the old count is the
        // index of the new notice.
        const int before = mInterface->GetNoticeCount();
        mInterface->OnBuddyNotice(sender, text);
        ASSERT_EQ(mInterface->GetNoticeCount(), before + 1);
        EXPECT_EQ(
            std::string(mInterface->GetNotice(before).mBody.GetText().GetText()),
            std::string(ExpandLocalizedText(NetworkStateMachineToMenuInterface::GetBuddyNoticeText(text)).GetText()));
    }
}

TEST_F(NetworkStateMachineToMenuInterfaceTest, BuddyEventsReachTheScriptAndQueueTheirNotices)
{
    AttachRecorder();
    SendCreateInitCallback createAlone(nullptr);
    Counted<OnlinePlayerStats> buddy(RttiCast<OnlinePlayerStats>(
        ClassRegistry::CreateObject(&OnlinePlayerStats::StaticClassDescriptor, createAlone)));
    ASSERT_TRUE(buddy);
    mInterface->OnBuddyOnline(buddy);
    mInterface->OnGameInvitation(buddy);
    // The parentheses are empty because the recorder writes nothing for a table or userdata
    // argument; the count of 1 shows that the buddy was passed.
    EXPECT_EQ(Log(), "OnlineBuddy/1();GameInvitationReceived/1();");
    ASSERT_EQ(mInterface->GetNoticeCount(), 2);
    EXPECT_EQ(std::string(mInterface->GetNotice(0).mHeader.GetText().GetText()),
              std::string(ExpandLocalizedText(String("$Online.BuddyIsOnlineTitle")).GetText()));
    // The buddy list's answers end their waits only while pending.
    LobbyProgress = LobbyCode::kBuddyRemovePending;
    mInterface->OnBuddyRemoveFailed(buddy);
    EXPECT_EQ(LobbyProgress, LobbyCode::kBuddyRemoveFailed);
    // The list refresh waits on its own pending code, which is not current, so it leaves the
    // failed removal's result in place for the wait that reads it.
    mInterface->OnBuddyListRefreshed();
    EXPECT_EQ(LobbyProgress, LobbyCode::kBuddyRemoveFailed);
}

TEST_F(NetworkStateMachineToMenuInterfaceTest, AnAcknowledgedNetworkErrorSendsTheMenuToTheNetworkStart)
{
    AttachRecorder();
    // This test changes the region and the input devices itself, as its fixture does not. Both are
    // put back at the end, and the pad has to be detached there because it is a local object.
    const int region = gApplicationVersion.mRegion;
    gApplicationVersion.mRegion = 1;
    ScriptedPad pad;
    pad.mReadings.assign(64, PadReading{});
    pad.mReadings.push_back(ScriptedPad::Make(0, 0, 0, 0, {PadKeys::kCross}));
    ZORMenu::SetInputDevices(&pad, nullptr);
    mInterface->mClock.mFrozen = true;
    mInterface->mClock.mDelta = 31;
    // Three losses without a frame between them bring the counter to the five that opens the
    // panel, by steps of 2, 4 and 5. They count although the lobby client is not running.
    for (int i = 0; i < 3; ++i)
    {
        mInterface->OnSessionLost();
    }
    int mask = 0;
    // Runs the panel until cross is read, after the 64 empty frames, and then calls the script.
    // The counter is zero afterwards, so the second OnBeforeFrame must add nothing to the log;
    // otherwise the menu would be sent back to the start in each frame.
    mInterface->OnBeforeFrame(mask);
    EXPECT_EQ(Log(), "SwitchToNetworkInit/0();");
    EXPECT_EQ(mInterface->GetErrorCounter(), 0);
    mInterface->OnBeforeFrame(mask);
    EXPECT_EQ(Log(), "SwitchToNetworkInit/0();");
    ZORMenu::SetInputDevices(nullptr, nullptr);
    gApplicationVersion.mRegion = region;
}

} // namespace
