#include "online/play/NetworkActorTable.h"

#include "entity/control/NetworkControllerImp.h"
#include "online/play/NetworkActorState.h"
#include "online/session/GameSettings.h"
#include "tests/online/play/PlayWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace
{

float gGameTime = 0.0f;

float GameTime()
{
    return gGameTime;
}

class NamedLevel : public RemoteActorLevel
{
public:
    bool HasCharacter(const char* name) const override { return std::strcmp(name, "Soldier") == 0; }
    bool HasSpawnPoint(const char* name) const override { return std::strcmp(name, "Spawn1") == 0; }
};

NetworkActorState RemoteRecord(const char* name, const char* kind, int32_t owner)
{
    NetworkActorState record{};
    CopyActorStateText(record.mName, sizeof(record.mName), name);
    CopyActorStateText(record.mCharacter, sizeof(record.mCharacter), "Soldier");
    CopyActorStateText(record.mFaction, sizeof(record.mFaction), "UCF");
    CopyActorStateText(record.mSpawnPoint, sizeof(record.mSpawnPoint), "Spawn1");
    CopyActorStateText(record.mCreateFunction, sizeof(record.mCreateFunction),
                       std::strcmp(kind, "AI") == 0 ? "AddMultiplayerBot" : "AddNetPlayer");
    CopyActorStateText(record.mControllerKind, sizeof(record.mControllerKind), kind);
    record.mOwnerClient = owner;
    record.mMuzzleRotation[3] = 1.0f;
    return record;
}

Bytes BytesOf(const NetworkActorState& record)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return Bytes(bytes, bytes + sizeof(record));
}

// The table of a client (id 1) of host 0, its players those of a game description of its own, the game clock the
// test's.
class ActorTableWorld : public PlayWorld
{
protected:
    ActorTableWorld()
    {
        SetNetworkActorTable(&mTable);
        mTable.SetRemoteLevel(&mLevel);
        mTable.SetGameClock(&GameTime);
        gGameTime = 0.0f;
        mPlayers = Make<GamePlayInfo>();
        mManager.SetGamePlayInfo(mPlayers);
        mClass = GetNetworkActorStateIds().mClassId;
    }
    ~ActorTableWorld() override
    {
        mTable.Reset();
        SetNetworkActorTable(nullptr);
        mManager.SetGamePlayInfo(nullptr);
    }

    // Another console's object arriving, told inside the next update.
    void Arrive(int32_t handle, const NetworkActorState& record)
    {
        mSession.ObjectArrives(mClass, handle, handle >> 16, BytesOf(record));
        mManager.Update(1.0f);
    }
    NetworkActorState* RecordOf(int32_t handle)
    {
        auto found = mSession.mObjects.find(handle);
        return found != mSession.mObjects.end() ? reinterpret_cast<NetworkActorState*>(found->second->mRecord.data())
                                                : nullptr;
    }
    void Change(int32_t handle, int32_t field)
    {
        mSession.ObjectChanges(handle, handle >> 16, field, handle >> 16);
        mManager.Update(1.0f);
    }
    std::string PlayerName(int32_t handle) const
    {
        const int32_t index = mPlayers->GetPlayerIndexByNetId(handle);
        return index < 0 ? "(none)" : mPlayers->GetPlayerName(index).GetText();
    }

    NamedLevel mLevel;
    NetworkActorTable mTable{mManager};
    GamePlayInfo* mPlayers = nullptr;
    int32_t mClass = -1;
};

constexpr int32_t kRemoteHandle = (kOther << 16) | 1;
constexpr int32_t kRemoteBot = (kOther << 16) | 2;

} // namespace

// Every sample goes into its ring at count mod 15: after any number of them the 15 newest are kept, the count stays
// between 15 and 30 once the ring has wrapped, and the newest is at (count + 15) mod 15.
TEST_F(ActorTableWorld, RingsKeepTheFifteenNewestSamples)
{
    for (int added : {1, 14, 15, 16, 29, 30, 31, 32, 45, 46, 100})
    {
        SCOPED_TRACE(added);
        mTable.Reset();
        NetworkActorState record = RemoteRecord("Ana", "Human", kOther);
        ASSERT_TRUE(mTable.AddRemoteActor(nullptr, &record, kRemoteHandle));
        RemoteActorEntry& entry = *mTable.FindRemoteEntryByHandle(kRemoteHandle);
        ASSERT_EQ(entry.mSamples.mPositionCount, -1);
        for (int i = 0; i < added; ++i)
        {
            record.mPosition[0] = float(i);
            entry.mChanged = RemoteActorEntry::kPositionReceived | RemoteActorEntry::kYawReceived;
            mTable.UpdateRemoteSamples();
        }
        const int32_t count = entry.mSamples.mPositionCount;
        EXPECT_EQ(entry.mSamples.mYawCount, count);
        if (added > RemoteActorSamples::kRing)
        {
            EXPECT_GE(count, 15);
            EXPECT_LE(count, 30);
        }
        else
        {
            EXPECT_EQ(count, added - 1);
        }
        EXPECT_EQ(entry.mSamples.mPositionSamples[(count + 15) % 15].mPosition.x, float(added - 1));
        std::multiset<float> kept;
        for (int i = 0; i < std::min(count + 1, 15); ++i)
        {
            kept.insert(entry.mSamples.mPositionSamples[i].mPosition.x);
        }
        std::multiset<float> newest;
        for (int i = std::max(0, added - 15); i < added; ++i)
        {
            newest.insert(float(i));
        }
        EXPECT_EQ(kept, newest);
    }
}

// The delay estimate is the mean of each ten stamps' delays, 0 before the tenth; a stamp ahead of the local clock
// counts as no delay and the sample it brings is stamped now.
TEST_F(ActorTableWorld, TheDelayChangesEveryTenthStampAndNeverGoesNegative)
{
    NetworkActorState record = RemoteRecord("Ana", "Human", kOther);
    ASSERT_TRUE(mTable.AddRemoteActor(nullptr, &record, kRemoteHandle));
    RemoteActorEntry& entry = *mTable.FindRemoteEntryByHandle(kRemoteHandle);
    mSession.mClockMs = 20000;
    struct Step
    {
        int mStamps;
        float mBehind; // how far each stamp is behind the local clock
        float mDelay;  // the estimate after them
    };
    const Step steps[] = {
        {9, 0.2f, 0.0f}, {1, 0.2f, 0.2f}, {5, 0.4f, 0.2f}, {5, 0.4f, 0.4f}, {10, -1.0f, 0.0f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.mBehind);
        for (int i = 0; i < step.mStamps; ++i)
        {
            record.mStamp = 20.0f - step.mBehind;
            entry.mChanged = RemoteActorEntry::kStampReceived | RemoteActorEntry::kPositionReceived;
            mTable.UpdateRemoteSamples();
        }
        EXPECT_NEAR(entry.mSamples.mDelay, step.mDelay, 1e-4f);
    }
    const int32_t newest = entry.mSamples.mPositionCount % 15;
    EXPECT_FLOAT_EQ(entry.mSamples.mPositionSamples[newest].mStamp, 20.0f);
    // A change without a new stamp keeps the record's stamp and adds to no estimate.
    record.mStamp = 19.0f;
    entry.mChanged = RemoteActorEntry::kPositionReceived;
    mTable.UpdateRemoteSamples();
    EXPECT_FLOAT_EQ(entry.mSamples.mPositionSamples[entry.mSamples.mPositionCount % 15].mStamp, 19.0f);
    EXPECT_EQ(entry.mDelayCount, 0);
}

// A player joining before the game runs gets a player entry named after the record and a remote entry without an
// actor; the others hear of it by a notice. Its position, heading and stamp changes reach the rings.
TEST_F(ActorTableWorld, ARemotePlayerJoiningBeforeTheGameGetsAnEntryWithoutAnActor)
{
    NetworkActorState record = RemoteRecord("Ana", "Human", kOther);
    record.mPosition[0] = 4.0f;
    Arrive(kRemoteHandle, record);
    RemoteActorEntry* entry = mTable.FindRemoteEntryByHandle(kRemoteHandle);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mActor.Get(), nullptr);
    EXPECT_EQ(entry->mState, RecordOf(kRemoteHandle));
    EXPECT_EQ(entry->mSamples.mPositionCount, -1);
    EXPECT_EQ(PlayerName(kRemoteHandle), "Ana");
    const int32_t index = mPlayers->GetPlayerIndexByNetId(kRemoteHandle);
    EXPECT_EQ(mPlayers->GetPlayerControlType(index), String("Human"));
    EXPECT_EQ(NoticeTexts(), std::vector<std::string>{"Ana has joined the game"});
    EXPECT_FALSE(mManager.IsApplyingRemoteEvent());

    const NetworkActorStateIds& ids = GetNetworkActorStateIds();
    mSession.mClockMs = 5000;
    RecordOf(kRemoteHandle)->mStamp = 4.9f;
    RecordOf(kRemoteHandle)->mPosition[0] = 6.0f;
    mSession.ObjectChanges(kRemoteHandle, kOther, ids.mPosition, kOther);
    mSession.ObjectChanges(kRemoteHandle, kOther, ids.mStamp, kOther);
    mManager.Update(1.0f);
    ASSERT_EQ(entry->mSamples.mPositionCount, 0);
    EXPECT_EQ(entry->mSamples.mPositionSamples[0].mPosition.x, 6.0f);
    EXPECT_FLOAT_EQ(entry->mSamples.mPositionSamples[0].mStamp, 4.9f);
    EXPECT_EQ(entry->mSamples.mYawCount, -1);
    EXPECT_EQ(entry->mDelayCount, 1);
}

// A record from another console that names another creation function, a spawn point outside the level or a
// position that is no number makes nothing here: it is reported and the game goes on.
TEST_F(ActorTableWorld, AForgedRecordIsIgnoredWithAReport)
{
    struct Case
    {
        const char* mWhat;
        void (*mForge)(NetworkActorState&);
        const char* mReason;
    };
    const Case cases[] = {
        {"another creation function",
         [](NetworkActorState& r) { CopyActorStateText(r.mCreateFunction, 20, "os.execute"); },
         "no player creation function"},
        {"a spawn point with ..", [](NetworkActorState& r) { CopyActorStateText(r.mSpawnPoint, 48, "../Spawn1"); },
         "no spawn point"},
        {"a NaN position", [](NetworkActorState& r) { r.mPosition[1] = std::numeric_limits<float>::quiet_NaN(); },
         "not finite"},
    };
    int32_t handle = kRemoteHandle;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        NetworkActorState record = RemoteRecord("Mallory", "Human", kOther);
        c.mForge(record);
        HostReportCapture reports;
        Arrive(handle, record);
        EXPECT_EQ(mTable.FindRemoteEntryByHandle(handle), nullptr);
        EXPECT_EQ(mPlayers->GetPlayerIndexByNetId(handle), -1);
        EXPECT_TRUE(NoticeTexts().empty());
        EXPECT_TRUE(HostReportCapture::Contains(c.mReason)) << HostReportCapture::Text();
        ++handle;
    }
    EXPECT_EQ(mTable.GetRemoteCount(), 0);
}

// A name or faction change of a known player renames it here; one that comes after the player's object went, or
// for a handle the table never had, changes nothing.
TEST_F(ActorTableWorld, NameAndFactionChangesReachOnlyKnownPlayers)
{
    const NetworkActorStateIds& ids = GetNetworkActorStateIds();
    Arrive(kRemoteHandle, RemoteRecord("Ana", "Human", kOther));
    CopyActorStateText(RecordOf(kRemoteHandle)->mName, 16, "Anastasia-Longname");
    Change(kRemoteHandle, ids.mName);
    EXPECT_EQ(PlayerName(kRemoteHandle), "Anastasia-Longn");
    CopyActorStateText(RecordOf(kRemoteHandle)->mFaction, 10, "DRASKARI");
    Change(kRemoteHandle, ids.mFaction);
    EXPECT_EQ(mPlayers->GetPlayerFaction(mPlayers->GetPlayerIndexByNetId(kRemoteHandle)), String("DRASKARI"));

    // The player entry goes (its console left) while the object stays a moment longer.
    mPlayers->RemovePlayer(mPlayers->GetPlayerIndexByNetId(kRemoteHandle));
    const int before = mPlayers->GetNrOfPlayers();
    CopyActorStateText(RecordOf(kRemoteHandle)->mName, 16, "Ghost");
    Change(kRemoteHandle, ids.mName);
    EXPECT_EQ(mPlayers->GetNrOfPlayers(), before);
    EXPECT_EQ(PlayerName(kRemoteHandle), "(none)");
    // A change for an object the table holds no entry of.
    Change(kRemoteHandle + 50, ids.mPosition);
    EXPECT_EQ(mTable.GetRemoteCount(), 1);
}

// A departing console's humans leave the table and the players at once, with no notice until their objects' destroy
// arrives; its bots stay until the host takes them. The destroy of an object this console made says nothing.
TEST_F(ActorTableWorld, AClientLeavingTakesItsHumansAndLeavesItsBots)
{
    Arrive(kRemoteHandle, RemoteRecord("Ana", "Human", kOther));
    Arrive(kRemoteBot, RemoteRecord("Bot", "AI", kOther));
    const std::vector<std::string> joined{"Ana has joined the game", "Bot has joined the game"};
    ASSERT_EQ(NoticeTexts(), joined);
    mManager.OnClientLeftWorld(kOther);
    EXPECT_EQ(mTable.FindRemoteEntryByHandle(kRemoteHandle), nullptr);
    EXPECT_EQ(PlayerName(kRemoteHandle), "(none)");
    EXPECT_NE(mTable.FindRemoteEntryByHandle(kRemoteBot), nullptr);
    EXPECT_EQ(PlayerName(kRemoteBot), "Bot");
    EXPECT_EQ(NoticeTexts(), joined);

    // A destroy reported with this console's own id changes nothing; the bot's own destroy names it.
    mTable.OnActorStateDestroyed(mManager.mLocalClientId, kRemoteBot);
    EXPECT_NE(mTable.FindRemoteEntryByHandle(kRemoteBot), nullptr);
    mSession.ObjectGoes(kRemoteBot);
    mManager.Update(1.0f);
    EXPECT_EQ(mTable.FindRemoteEntryByHandle(kRemoteBot), nullptr);
    std::vector<std::string> left = joined;
    left.push_back("Bot has left the game");
    EXPECT_EQ(NoticeTexts(), left);
    EXPECT_EQ(mTable.GetRemoteCount(), 0);
}

// A bot whose object lost its owner is asked for by the host; once owned here its entry is a local one with the same
// record and handle.
TEST_F(ActorTableWorld, TheHostAsksForAnOwnerlessBotAndTakesItOver)
{
    Arrive(kRemoteBot, RemoteRecord("Bot", "AI", kOther));
    NetworkActorState* record = RecordOf(kRemoteBot);
    mSession.TakeCalls();
    struct Step
    {
        bool mHost;
        int32_t mNewOwner;
        bool mAsks;
        bool mLocal;
    };
    const Step steps[] = {
        {false, -1, false, false},
        {true, -1, true, false},
        {true, 1, false, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.mNewOwner);
        mManager.mIsHost = step.mHost;
        mSession.ObjectChanges(kRemoteBot, kHost, kTalvexOwnerChangedField, step.mNewOwner);
        mManager.Update(1.0f);
        bool asked = false;
        for (const std::string& call : mSession.TakeCalls())
        {
            asked = asked || call.rfind("RequestOwnership", 0) == 0;
        }
        EXPECT_EQ(asked, step.mAsks);
        LocalActorEntry* local = mTable.FindLocalEntryByHandle(kRemoteBot);
        EXPECT_EQ(local != nullptr, step.mLocal);
        EXPECT_EQ(mTable.FindRemoteEntryByHandle(kRemoteBot) == nullptr, step.mLocal);
        if (local != nullptr)
        {
            EXPECT_EQ(local->mState, record);
        }
    }
}

// The entries are capped at the world's client limit times its per-client object limit: a record beyond that is
// ignored with a report, and the table keeps working below it.
TEST_F(ActorTableWorld, RecordsBeyondTheWorldsObjectLimitAreIgnored)
{
    ASSERT_TRUE(mManager.mGameSettings);
    mManager.mGameSettings->SetMaxPlayers(2);
    mManager.mMaxObjectsPerClient = 2;
    ASSERT_EQ(mTable.GetEntryLimit(), 4);
    for (int i = 0; i < 4; ++i)
    {
        Arrive(kRemoteHandle + i, RemoteRecord("Ana", "Human", kOther));
    }
    EXPECT_EQ(mTable.GetRemoteCount(), 4);
    HostReportCapture reports;
    Arrive(kRemoteHandle + 4, RemoteRecord("Eve", "Human", kOther));
    EXPECT_EQ(mTable.GetRemoteCount(), 4);
    EXPECT_EQ(mPlayers->GetPlayerIndexByNetId(kRemoteHandle + 4), -1);
    EXPECT_TRUE(HostReportCapture::Contains("the table holds the 4 actors")) << HostReportCapture::Text();
    EXPECT_FALSE(mTable.AddRemoteActor(nullptr, nullptr, kRemoteHandle + 5));
    mSession.ObjectGoes(kRemoteHandle);
    mManager.Update(1.0f);
    Arrive(kRemoteHandle + 6, RemoteRecord("Bo", "Human", kOther));
    EXPECT_NE(mTable.FindRemoteEntryByHandle(kRemoteHandle + 6), nullptr);
}

// The owner's humans' objects go when the game's network actors are cleared, and their entries let go of the
// records with them: the frame's write afterwards touches no record. Bots' objects stay.
TEST_F(ActorTableWorld, DestroyedLocalObjectsLeaveNoRecordBehind)
{
    struct Owned
    {
        const char* mKind;
        bool mGoes;
    };
    const Owned owned[] = {{"Human", true}, {"AI", false}, {"human", true}};
    for (const Owned& o : owned)
    {
        Actor* actor = Make<Actor>();
        const int index = mTable.AddLocalActor(actor);
        const NetworkActorState initial = RemoteRecord("Me", o.mKind, mManager.mLocalClientId);
        int32_t handle = -1;
        ASSERT_EQ(TalvexSessionCreateObject(&handle, 1, 2, 0, 0, 0, 1, &initial, "ActorNetworkState", mClass), 0);
        mTable.GetLocal(index).mHandle = handle;
        mTable.GetLocal(index).mState = RecordOf(handle);
    }
    mTable.DestroyLocalHumanStates();
    for (int i = 0; i < mTable.GetLocalCount(); ++i)
    {
        SCOPED_TRACE(owned[i].mKind);
        const LocalActorEntry& entry = mTable.GetLocal(i);
        EXPECT_EQ(entry.mState == nullptr, owned[i].mGoes);
        EXPECT_EQ(RecordOf(entry.mHandle) == nullptr, owned[i].mGoes);
    }
    // The fake frees a destroyed object's record: a write through a kept pointer would be caught here.
    mTable.WriteLocalStates();
    EXPECT_EQ(mTable.GetLocal(1).mState->mControllerKind, std::string("AI"));
}

// The frame's write copies every owned actor into its record; entries without an actor or a record are passed by.
TEST_F(ActorTableWorld, WriteLocalStatesCopiesEachOwnedActor)
{
    Actor* actor = Make<Actor>();
    actor->GetControllers().Push(&NetworkControllerImp::StaticClassDescriptor);
    Place(*actor, Vector3(7, 8, 9));
    NetworkActorState record = RemoteRecord("Me", "Human", 1);
    LocalActorEntry& entry = mTable.GetLocal(mTable.AddLocalActor(actor));
    entry.mState = &record;
    entry.mHandle = 77;
    (void)mTable.AddLocalActor(nullptr);
    mTable.WriteLocalStates();
    EXPECT_EQ(record.mPosition[0], 7.0f);
    EXPECT_EQ(record.mPosition[2], 9.0f);
    EXPECT_EQ(mTable.FindActorByHandle(77), actor);
    EXPECT_EQ(mTable.FindHandleByActor(actor), 77);
    EXPECT_EQ(mTable.FindHandleByActor(nullptr), -1);
}

// A re-created local player keeps its entry's record and handle; the others hear of the new actor 3 s of game time
// later, once.
TEST_F(ActorTableWorld, AReCreatedLocalPlayerIsAnnouncedThreeSecondsLater)
{
    const int32_t player = mPlayers->AddPlayerConfiguration(String("Bot"), String("Soldier"), String("UCF"),
                                                            String("AddMultiplayerBot"), String("AI"), -1);
    Actor* before = Make<Actor>();
    mPlayers->SetPlayerActor(player, before, nullptr);
    NetworkActorState record = RemoteRecord("Bot", "AI", 1);
    LocalActorEntry& entry = mTable.GetLocal(mTable.AddLocalActor(before));
    entry.mState = &record;
    entry.mHandle = 42;
    gGameTime = 10.0f;
    mSession.mSent.clear();
    // A bot has no profile: it is made at once, not at the game loop's next frame.
    mTable.SetupLocalPlayer(player, String("Spawn1"), String("Soldier"));
    EXPECT_FALSE(mTable.IsLocalPlayerPending());
    EXPECT_FLOAT_EQ(mTable.GetPendingEventTime(), 13.0f);
    EXPECT_EQ(mTable.GetLocalCount(), 1);
    EXPECT_EQ(mTable.GetLocal(0).mState, &record);
    EXPECT_EQ(mTable.GetLocal(0).mHandle, 42);
    for (float t : {11.0f, 13.0f})
    {
        gGameTime = t;
        mTable.SendPendingEvent();
        EXPECT_TRUE(mSession.mSent.empty()) << t;
    }
    gGameTime = 13.1f;
    mTable.SendPendingEvent();
    mTable.SendPendingEvent();
    EXPECT_EQ(SentCodes(), std::vector<int32_t>{PlayerRespawnedEvent});
    EXPECT_EQ(mTable.GetPendingEventTime(), NetworkActorTable::kNoPendingEvent);
}

// A name or faction set here goes into the owned record cut to its field, is marked and sent at once; one set while
// another machine's change is applied, or for a player whose record another console owns, sends nothing.
TEST_F(ActorTableWorld, APlayersNewNameAndFactionAreSentWithItsRecord)
{
    const int32_t player = mPlayers->AddPlayerConfiguration(String("Me"), String("Soldier"), String("UCF"),
                                                            String("AddNetPlayer"), String("Human"), -1);
    const NetworkActorState initial = RemoteRecord("Me", "Human", mManager.mLocalClientId);
    int32_t handle = -1;
    ASSERT_EQ(TalvexSessionCreateObject(&handle, 1, 2, 0, 0, 0, 1, &initial, "ActorNetworkState", mClass), 0);
    LocalActorEntry& entry = mTable.GetLocal(mTable.AddLocalActor(nullptr));
    entry.mHandle = handle;
    entry.mState = RecordOf(handle);
    mPlayers->GetPlayer(player)->mNetId = handle;
    const NetworkActorStateIds& ids = GetNetworkActorStateIds();
    const std::string marked = "MarkFieldDirty " + std::to_string(handle) + " ";
    const std::string flushed = "FlushObject " + std::to_string(handle);
    struct Case
    {
        const char* mWhat;
        bool mRemote;
        bool mName;
        const char* mText;
        const char* mSent; // what the record holds afterwards
        int32_t mField;
    };
    const Case cases[] = {
        {"a long name", false, true, "Anastasia-Longname", "Anastasia-Longn", ids.mName},
        {"a short name", false, true, "Bo", "Bo", ids.mName},
        {"a long faction", false, false, "DRASKARIANS", "DRASKARIA", ids.mFaction},
        {"a faction of nine", false, false, "ABCDEFGHI", "ABCDEFGHI", ids.mFaction},
        {"a name from the network", true, true, "Echo", "Bo", -1},
        {"a faction from the network", true, false, "UCF", "ABCDEFGHI", -1},
    };
    mSession.TakeCalls();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        mManager.SetApplyingRemoteEvent(c.mRemote);
        if (c.mName)
        {
            mPlayers->SetPlayerName(player, String(c.mText));
        }
        else
        {
            mPlayers->SetPlayerFaction(player, String(c.mText));
        }
        mManager.SetApplyingRemoteEvent(false);
        EXPECT_EQ(std::string(c.mName ? entry.mState->mName : entry.mState->mFaction), c.mSent);
        const std::vector<std::string> expected =
            c.mField < 0 ? std::vector<std::string>{}
                         : std::vector<std::string>{marked + std::to_string(c.mField), flushed};
        EXPECT_EQ(mSession.TakeCalls(), expected);
    }
    // "DRASKARIANS" is cut to 9 characters: the tenth byte stays the terminator.
    EXPECT_EQ(entry.mState->mFaction[9], '\0');
    // A player without a local entry sends nothing.
    mPlayers->GetPlayer(player)->mNetId = handle + 1;
    mPlayers->SetPlayerName(player, String("Zed"));
    EXPECT_TRUE(mSession.TakeCalls().empty());
}

// A re-created player's announcement (15) and an actor's weapons (19) are taken only from the console the server
// names as the owner of the player's object; any other sender's is dropped with a report.
TEST_F(ActorTableWorld, RespawnAndWeaponEventsComeOnlyFromThePlayersOwner)
{
    Prepare();
    Arrive(kRemoteHandle, RemoteRecord("Ana", "Human", kOther));
    ASSERT_NE(mTable.FindRemoteEntryByHandle(kRemoteHandle), nullptr);
    const int32_t index = mPlayers->GetPlayerIndexByNetId(kRemoteHandle);
    struct Case
    {
        const char* mWhat;
        int32_t mSender;
        int32_t mCode;
        bool mApplied;
    };
    const Case cases[] = {
        {"a respawn from another client", kHost, PlayerRespawnedEvent, false},
        {"a respawn from the owner", kOther, PlayerRespawnedEvent, true},
        {"weapons from another client", kHost, WeaponStateEvent, false},
        {"weapons from the owner", kOther, WeaponStateEvent, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        mPlayers->SetPlayerCharacter(index, String("Soldier"));
        const Bytes event =
            c.mCode == PlayerRespawnedEvent
                ? Event(c.mCode).U32(kRemoteHandle).Text("Spawn1").Text("DRKonline").Get()
                : Event(c.mCode).U32(kRemoteHandle).U32(1).Text("Rifle").U32(30).U32(uint32_t(-1)).Get();
        HostReportCapture reports;
        EXPECT_TRUE(Dispatch(mManager, c.mSender, event));
        EXPECT_EQ(HostReportCapture::Contains("its sender does not own"), !c.mApplied) << HostReportCapture::Text();
        if (c.mCode == PlayerRespawnedEvent)
        {
            EXPECT_EQ(mPlayers->GetPlayerCharacter(index), String(c.mApplied ? "DRKonline" : "Soldier"));
        }
    }
    EXPECT_FALSE(mManager.IsApplyingRemoteEvent());
}

// The host's request re-creates a player this console owns at the named spawn point (a bot at once, and announced
// 3 s later); a request from another client, or for a player another console owns, makes nothing.
TEST_F(ActorTableWorld, TheHostsRespawnRequestReCreatesOnlyAnOwnedPlayer)
{
    Prepare();
    Arrive(kRemoteHandle, RemoteRecord("Ana", "Human", kOther));
    const int32_t player = mPlayers->AddPlayerConfiguration(String("Bot"), String("Soldier"), String("UCF"),
                                                            String("AddMultiplayerBot"), String("AI"), -1);
    mPlayers->SetPlayerActor(player, Make<Actor>(), nullptr);
    NetworkActorState record = RemoteRecord("Bot", "AI", 1);
    LocalActorEntry& entry = mTable.GetLocal(mTable.AddLocalActor(mPlayers->GetPlayer(player)->mActor.Get()));
    entry.mState = &record;
    entry.mHandle = (1 << 16) | 9;
    mPlayers->GetPlayer(player)->mNetId = entry.mHandle;
    gGameTime = 20.0f;
    struct Case
    {
        const char* mWhat;
        int32_t mSender;
        int32_t mHandle;
        bool mMade;
    };
    const Case cases[] = {
        {"from another client", kOther, entry.mHandle, false},
        {"for another console's player", kHost, kRemoteHandle, false},
        {"from the host", kHost, entry.mHandle, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        EXPECT_TRUE(
            Dispatch(mManager, c.mSender, Event(RespawnRequestEvent).U32(uint32_t(c.mHandle)).Text("Spawn1").Get()));
        EXPECT_EQ(mTable.GetPendingEventTime() == 23.0f, c.mMade);
        EXPECT_EQ(mPlayers->GetPlayer(player)->mSpawnPoint == String("Spawn1"), c.mMade);
    }
}
