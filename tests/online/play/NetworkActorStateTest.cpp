/*
 * Follows an actor's network record from end to end: its class definition, its filling from an
 * owned actor, its change tests, the check of a received record and its application to a remote
 * actor. Movement and buttons pass through the control state of the actor's top controller, so a
 * controller is pushed before a record is written from an actor or applied to one. The change
 * tests are given a handle and no actor; the fixture therefore installs its own actor table, and
 * OwnedRecord must have entered the actor there before they run.
 */
#include "online/play/NetworkActorState.h"

#include "base/math/Quaternion.h"
#include "entity/control/NetworkControllerImp.h"
#include "online/play/NetworkActorTable.h"
#include "online/session/OnlineBuild.h"
#include "tests/online/play/PlayWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace
{

// Handle of the object OwnedRecord created last, for the requests a change test builds; -1 while
// there is none.
int32_t gHandleOfActor = -1;

// Fixture with one local actor and an actor table that is the installed one for exactly as long as
// the fixture lives.
class ActorStateWorld : public PlayWorld
{
protected:
    ActorStateWorld()
    {
        // The table is a member and so is already built here, although it is declared at the end
        // of the class.
        SetNetworkActorTable(&mTable);
        mActor = Make<Actor>();
        mActor->GetControllers().Push(&NetworkControllerImp::StaticClassDescriptor);
    }
    ~ActorStateWorld() override
    {
        // The table is emptied and taken out before the members are destroyed, so the installed
        // pointer does not outlive it.
        mTable.Reset();
        SetNetworkActorTable(nullptr);
        gHandleOfActor = -1;
    }

    // Writable input of the actor's top controller; it relies on the push in the constructor.
    ControlState& State() { return mActor->GetControllers().GetTop()->GetControlState(); }
    void PlaceActor(const Vector3& at, float yaw)
    {
        Quaternion rotation;
        // The yaw is the third Euler angle. It is read back out of a quaternion, which is why the
        // tests compare headings with a tolerance.
        rotation.FromEuler(0.0f, 0.0f, yaw);
        mActor->SetPlacement(at, rotation);
    }
    // The session component's object for the record, owned here, as a change test finds it.
    NetworkActorState& OwnedRecord(const NetworkActorState& initial)
    {
        // The object is made of this class, so that the session keeps the whole record the tests write into.
        EXPECT_TRUE(RegisterNetworkActorState(nullptr, nullptr, nullptr));
        int32_t handle = -1;
        EXPECT_EQ(TalvexSessionCreateObject(&handle, 1, 2, 0, 0, 0, 1, &initial, "ActorNetworkState",
                                            GetNetworkActorStateIds().mClassId),
                  0);
        gHandleOfActor = handle;
        // This points at the session's own storage and is no copy: a stamp written through the
        // returned reference is the one the change tests see and move.
        auto* record = static_cast<NetworkActorState*>(NetObjectType::GetObjectData(handle));
        // The entry ties the three together: from the handle in a request, the table gives the
        // actor to compare and the record to stamp.
        LocalActorEntry& entry = mTable.GetLocal(mTable.AddLocalActor(mActor));
        entry.mHandle = handle;
        entry.mState = record;
        return *record;
    }

    NetworkActorTable mTable{mManager};
    Actor* mActor = nullptr;
};

// The level a record from another console must match.
class SmallLevel : public RemoteActorLevel
{
public:
    bool HasCharacter(const char* name) const override { return mCharacters.count(name) != 0; }
    bool HasSpawnPoint(const char* name) const override { return mSpawnPoints.count(name) != 0; }

    std::set<std::string> mCharacters{"Soldier"};
    // The level does have "Red..Base", so a record naming it is refused for its dots and not as an
    // unknown spawn point.
    std::set<std::string> mSpawnPoints{"Spawn1", "Red..Base"};
};

// A record that passes the check as it stands. Everything not set here is zero, so its floats are
// finite and its name is empty; a test changes just what it is about.
NetworkActorState ValidRemote()
{
    NetworkActorState record{};
    CopyActorStateText(record.mCreateFunction, sizeof(record.mCreateFunction), "AddNetPlayer");
    CopyActorStateText(record.mCharacter, sizeof(record.mCharacter), "Soldier");
    CopyActorStateText(record.mSpawnPoint, sizeof(record.mSpawnPoint), "Spawn1");
    CopyActorStateText(record.mFaction, sizeof(record.mFaction), "UCF");
    CopyActorStateText(record.mControllerKind, sizeof(record.mControllerKind), "Human");
    return record;
}

} // namespace

// The class definition is what every console must share: the field list with its offsets, widths, types and modes.
TEST_F(ActorStateWorld, TheClassIsDefinedFieldByFieldAndRegisteredWith240Bytes)
{
    // Drops the calls recorded so far, so that the list below holds those of this registration
    // alone.
    mSession.TakeCalls();
    ASSERT_TRUE(RegisterNetworkActorState(nullptr, nullptr, nullptr));
    std::vector<std::string> fields;
    std::string registered;
    for (const std::string& call : mSession.TakeCalls())
    {
        if (call.rfind("AddClassField ", 0) == 0)
        {
            fields.push_back(call.substr(std::strlen("AddClassField ")));
        }
        if (call.rfind("RegisterClass ", 0) == 0)
        {
            registered = call;
        }
    }
    // The two look fields at offsets 64 and 68 are the ones whose mode depends on the build.
    const std::string look = kOnlineAlternateBuild ? "1" : "2";
    // Each text begins with offset and width: "78 16" is the name, bytes 78 to 93, and the next
    // field starts at 94. The flag byte at 200 is followed by three bytes of padding, and the last
    // field ends at 212, so 28 of the 240 bytes belong to no field.
    const std::vector<std::string> expected = {
        "0 12 13 1 mode 5",  "12 4 6 1 mode 5",   "16 12 13 1 mode 1", "32 16 6 1 mode 1",      "48 4 6 1 mode 1",
        "52 4 6 1 mode 1",   "56 4 6 1 mode 1",   "60 4 6 1 mode 1",   "64 4 6 1 mode " + look, "68 4 6 1 mode " + look,
        "72 4 6 1 mode 1",   "76 2 3 1 mode 1",   "78 16 0 1 mode 0",  "94 16 0 1 mode 0",      "110 10 0 1 mode 0",
        "120 48 0 1 mode 0", "168 20 0 1 mode 0", "188 8 0 1 mode 0",  "196 4 4 1 mode 0",      "200 1 0 1 mode 1",
        "204 4 4 1 mode 1",  "208 4 4 1 mode 1",
    };
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(registered, "RegisterClass NetworkActorState 240");
    const NetworkActorStateIds& ids = GetNetworkActorStateIds();
    // An id is the field's place in the list above, counted from 0: the name at offset 78 is the
    // thirteenth entry, id 12. A field inserted before it would shift every later id.
    EXPECT_EQ(ids.mPosition, 0);
    EXPECT_EQ(ids.mYaw, 1);
    EXPECT_EQ(ids.mStamp, 10);
    EXPECT_EQ(ids.mName, 12);
    EXPECT_EQ(ids.mFaction, 14);
}

TEST_F(ActorStateWorld, TextsAreCutToOneByteLessThanTheirFieldAndStayTerminated)
{
    PlaceActor(Vector3(1, 2, 3), 0.5f);
    ActorStateIdentity identity;
    identity.mName = "ABCDEFGHIJKLMNOPQRS"; // 19
    identity.mFaction = "ABCDEFGHIJK";      // 11
    identity.mControllerKind = "Human";
    identity.mOwnerClient = 7;
    NetworkActorState record;
    // Filled with a value that is neither zero nor a terminator, so a byte the initialisation
    // leaves untouched shows up in the checks below.
    std::memset(&record, 0xAB, sizeof(record));
    InitActorNetworkState(record, identity, *mActor);
    EXPECT_STREQ(record.mName, "ABCDEFGHIJKLMNO");
    EXPECT_STREQ(record.mFaction, "ABCDEFGHI");
    EXPECT_EQ(record.mOwnerClient, 7);
    EXPECT_FLOAT_EQ(record.mPosition[1], 2.0f);
    EXPECT_NEAR(record.mYaw, 0.5f, 1e-5f);
    // The rotation starts with a fourth component of 1, since four zeros would describe no
    // rotation at all.
    EXPECT_EQ(record.mMuzzleRotation[3], 1.0f);
    EXPECT_EQ(record.mButtons, 0);
    for (uint8_t byte : record.mLocal)
    {
        EXPECT_EQ(byte, 0);
    }
}

// The owner's buttons reach the record bit by bit, and the remote copy gets them back except the grenade.
TEST_F(ActorStateWorld, ButtonsTravelButTheGrenadeNeverReachesTheRemoteActor)
{
    ControlState& owner = State();
    owner.mPrimaryFire.Write(true);
    owner.mGrenadeThrow.Write(true);
    owner.mSprint.Write(true);
    owner.mWantedStance = ControlState::kStanceCrouched;
    owner.mPosture = ControlState::kPostureTactical;
    owner.mAbsoluteAim = 1;
    // The quarter, eighth and half are exact in binary, so the record can be compared without a
    // tolerance.
    owner.mYawInput = 0.25f;
    owner.mPitchInput = -0.125f;
    owner.mStrafe = 0.5f;
    NetworkActorState record = ValidRemote();
    WriteActorNetworkState(record, *mActor);
    // Six inputs were set and six bits are expected, so the grenade does travel in the record. It
    // is the applying side that leaves it out.
    EXPECT_EQ(record.mButtons, (1u << 0) | (1u << 4) | (1u << 6) | (1u << 10) | (1u << 12) | (1u << 13));
    EXPECT_EQ(record.mLookTurn, 0.25f);
    EXPECT_EQ(record.mLookPitch, -0.125f);
    EXPECT_EQ(record.mStrafe, 0.5f);

    Actor* remote = Make<Actor>();
    remote->GetControllers().Push(&NetworkControllerImp::StaticClassDescriptor);
    ControlState& applied = remote->GetControllers().GetTop()->GetControlState();
    applied.mGrenadeThrow.Write(true); // held before: moves to the previous byte
    // The check runs after each pass: the grenade held before must be released by the first
    // application and must not come back with the second.
    for (int frame = 0; frame < 2; ++frame)
    {
        ApplyActorNetworkState(record, *remote);
        EXPECT_FALSE(applied.mGrenadeThrow.IsHeld());
    }
    EXPECT_TRUE(applied.mPrimaryFire.IsHeld());
    EXPECT_TRUE(applied.mSprint.IsHeld());
    EXPECT_EQ(applied.mWantedStance, ControlState::kStanceCrouched);
    EXPECT_EQ(applied.mPosture, ControlState::kPostureTactical);
    EXPECT_EQ(applied.mAbsoluteAim, 1);
    EXPECT_FLOAT_EQ(applied.mYawInput, 0.25f);
    EXPECT_FLOAT_EQ(applied.mStrafe, 0.5f);
}

TEST_F(ActorStateWorld, APostureResetBitWinsOverThePostureBits)
{
    NetworkActorState record = ValidRemote();
    record.mButtons = uint16_t((1u << 9) | (1u << 11));
    Actor* remote = Make<Actor>();
    remote->GetControllers().Push(&NetworkControllerImp::StaticClassDescriptor);
    ControlState& applied = remote->GetControllers().GetTop()->GetControlState();
    // Starts in a posture other than idle, so the result cannot be a mere leftover.
    applied.mPosture = ControlState::kPostureCombat;
    ApplyActorNetworkState(record, *remote);
    EXPECT_EQ(applied.mPosture, ControlState::kPostureIdle);
}

TEST_F(ActorStateWorld, ABotsHeadingIncludesItsAimOffsetAndAHumansDoesNot)
{
    PlaceActor(Vector3(0, 0, 0), 1.0f);
    mActor->SetAim(0.25f, 0.125f);
    State().mYawInput = 0.5f;
    struct Case
    {
        const char* mKind;
        float mYaw;
        float mLookTurn;
    };
    // The bot's heading is the yaw plus the first aim value, 1.0 + 0.25 = 1.25, and its look turn
    // is the second, 0.125. The human keeps the yaw of 1.0 and sends the yaw input of 0.5. "ai"
    // must count as "AI".
    for (const Case& c : {Case{"Human", 1.0f, 0.5f}, Case{"AI", 1.25f, 0.125f}, Case{"ai", 1.25f, 0.125f}})
    {
        SCOPED_TRACE(c.mKind);
        NetworkActorState record{};
        // The kind is read from the record and not from the actor, so it has to be there before
        // the write.
        CopyActorStateText(record.mControllerKind, sizeof(record.mControllerKind), c.mKind);
        WriteActorNetworkState(record, *mActor);
        EXPECT_NEAR(record.mYaw, c.mYaw, 1e-5f);
        EXPECT_FLOAT_EQ(record.mLookTurn, c.mLookTurn);
        // The record began as zeros, so the -1 comes from the write, for humans and bots alike.
        EXPECT_EQ(record.mShotsPrimary, -1);
        EXPECT_EQ(record.mShotsSecondary, -1);
    }
}

// The change tests: an actor within the thresholds sends neither field and keeps the stamp; one beyond them writes
// the current value and moves the stamp to the session clock.
TEST_F(ActorStateWorld, ChangeTestsSendOnlyBeyondTheirThresholds)
{
    PlaceActor(Vector3(5, 0, 0), 1.0f);
    NetworkActorState initial = ValidRemote();
    initial.mStamp = 3.0f;
    NetworkActorState& record = OwnedRecord(initial);
    struct Case
    {
        Vector3 mAt;
        float mYaw;
        int32_t mPosition;
        int32_t mHeading;
    };
    // The values lie just either side of the limits: 0.009 is no move and 0.011 is one, a turn of
    // 0.0009 is none and 0.0011 is one.
    const Case cases[] = {
        {Vector3(5.0f, 0.009f, 0.0f), 1.0009f, 0, 0},
        {Vector3(5.0f, 0.011f, 0.0f), 1.0f, 1, 0},
        {Vector3(5.0f, 0.0f, 0.0f), 1.0011f, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAt.y);
        PlaceActor(c.mAt, c.mYaw);
        // Put back for each case, since the case before may have moved the stamp.
        record.mStamp = 3.0f;
        mSession.mClockMs = 9500;
        float sentPosition[3] = {5.0f, 0.0f, 0.0f};
        // Filler that survives only if the test does not write the current value.
        float currentPosition[3] = {-1.0f, -1.0f, -1.0f};
        NetFieldChangeRequest position{gHandleOfActor, 0, {}, currentPosition, sentPosition};
        EXPECT_EQ(PositionChangeTest(&position), c.mPosition);
        EXPECT_EQ(currentPosition[1], c.mPosition ? c.mAt.y : -1.0f);
        float sentYaw = 1.0f;
        float currentYaw = -1.0f;
        NetFieldChangeRequest heading{gHandleOfActor, 0, {}, &currentYaw, &sentYaw};
        EXPECT_EQ(YawChangeTest(&heading), c.mHeading);
        // Either test alone moves the stamp, here from 3.0 to 9.5, the clock's 9500 ms in seconds.
        EXPECT_EQ(record.mStamp, c.mPosition || c.mHeading ? 9.5f : 3.0f);
    }
    float sent[3] = {};
    float current[3] = {};
    // No entry has this handle; the tests must answer "unchanged" and not look for an actor or
    // record.
    NetFieldChangeRequest unknown{gHandleOfActor + 100, 0, {}, current, sent};
    EXPECT_EQ(PositionChangeTest(&unknown), 0);
    EXPECT_EQ(YawChangeTest(&unknown), 0);
}

// A record from another console names what the receiver calls and loads: anything outside the level's own names is
// refused before it is used.
TEST_F(ActorStateWorld, RemoteRecordsNamingAnythingButThePlayersOfTheLevelAreRefused)
{
    const SmallLevel level;
    struct Case
    {
        const char* mWhat;
        void (*mForge)(NetworkActorState&);
        bool mAccepted;
    };
    // The function text without a terminator is cut to its first 19 characters, which name no
    // known function, so it is refused. The name is only shown and not looked up, so cutting it is
    // enough and the record is accepted.
    const Case cases[] = {
        {"valid", [](NetworkActorState&) {}, true},
        {"bot", [](NetworkActorState& r) { std::strcpy(r.mCreateFunction, "AddMultiplayerBot"); }, true},
        {"other function", [](NetworkActorState& r) { std::strcpy(r.mCreateFunction, "os.execute"); }, false},
        {"unknown character", [](NetworkActorState& r) { std::strcpy(r.mCharacter, "Ghost"); }, false},
        {"unknown spawn", [](NetworkActorState& r) { std::strcpy(r.mSpawnPoint, "Spawn2"); }, false},
        {"dots in spawn", [](NetworkActorState& r) { std::strcpy(r.mSpawnPoint, "Red..Base"); }, false},
        {"path in spawn", [](NetworkActorState& r) { std::strcpy(r.mSpawnPoint, "a/b"); }, false},
        {"colon in spawn", [](NetworkActorState& r) { std::strcpy(r.mSpawnPoint, "x:y"); }, false},

        {"unterminated function",
         [](NetworkActorState& r) { std::memcpy(r.mCreateFunction, "AddNetPlayerAddNetPlay", 20); }, false},
        {"unterminated name", [](NetworkActorState& r) { std::memset(r.mName, 'x', sizeof(r.mName)); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        NetworkActorState record = ValidRemote();
        c.mForge(record);
        // All bits set beforehand, so an accepted record must have its flags overwritten and not
        // merely added to.
        uint32_t flags = 0xFFFFFFFFu;
        String reason;
        EXPECT_EQ(CheckRemoteActorState(record, level, flags, reason), c.mAccepted) << reason.GetText();
        // The check writes into the record: the last byte of each text is a terminator afterwards,
        // in refused records too. Sixteen "x" in the name become fifteen.
        EXPECT_EQ(record.mName[15], '\0');
        EXPECT_EQ(record.mSpawnPoint[47], '\0');
        EXPECT_EQ(record.mFaction[9], '\0');
        if (c.mAccepted)
        {
            EXPECT_EQ(flags, kEntityUCF);
        }
        else
        {
            EXPECT_GT(reason.GetLength(), 0);
        }
    }
}

// A faction word carries the faction only: kind and class words in it change nothing of the remote actor (and a
// text of ten characters is cut to nine, "Player UC").
TEST_F(ActorStateWorld, AFactionGivesOnlyFactionFlags)
{
    const SmallLevel level;
    struct Case
    {
        const char* mFaction;
        uint32_t mFlags;
    };
    // A faction that is unknown or empty does not refuse the record; it just gives no flags.
    // Letter case does not matter, as "draskari" shows.
    for (const Case& c : {Case{"UCF", kEntityUCF}, Case{"AI UCF", kEntityUCF}, Case{"Player UCF", 0u},
                          Case{"RemoteOBJ", 0u}, Case{"Nobody", 0u}, Case{"", 0u}, Case{"draskari", kEntityDraskari}})
    {
        SCOPED_TRACE(c.mFaction);
        NetworkActorState record = ValidRemote();
        CopyActorStateText(record.mFaction, sizeof(record.mFaction), c.mFaction);
        uint32_t flags = 0xFFFFFFFFu;
        String reason;
        EXPECT_TRUE(CheckRemoteActorState(record, level, flags, reason));
        EXPECT_EQ(flags, c.mFlags);
    }
}

TEST_F(ActorStateWorld, ASampleWithANonFiniteFloatIsNotUsable)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    EXPECT_TRUE(HasFiniteSample(ValidRemote()));
    for (float value : bad)
    {
        for (int field = 0; field < 5; ++field)
        {
            SCOPED_TRACE(field);
            NetworkActorState record = ValidRemote();
            // The pointers lead into this round's record, so they are gathered anew after it is
            // made. One float is spoiled at a time, which shows that each of the five is looked
            // at.
            float* floats[] = {&record.mPosition[0], &record.mPosition[1], &record.mPosition[2], &record.mYaw,
                               &record.mStamp};
            *floats[field] = value;
            EXPECT_FALSE(HasFiniteSample(record));
        }
    }
}

// Non-finite movement reaching the input counts as none, so a forged record cannot push the remote actor away.
TEST_F(ActorStateWorld, NonFiniteInputFromARecordBecomesNoInput)
{
    NetworkActorState record = ValidRemote();
    // These movement floats are dealt with when the record is applied; the speed arrives as the
    // forward input.
    record.mSpeed = std::numeric_limits<float>::quiet_NaN();
    record.mTurn = std::numeric_limits<float>::quiet_NaN();
    record.mLookTurn = std::numeric_limits<float>::quiet_NaN();
    Actor* remote = Make<Actor>();
    remote->GetControllers().Push(&NetworkControllerImp::StaticClassDescriptor);
    ApplyActorNetworkState(record, *remote);
    const ControlState& applied = remote->GetControllers().GetTop()->GetConstControlState();
    // A NaN equals nothing, not even itself, so these comparisons would fail if one came through.
    EXPECT_EQ(applied.mForward, 0.0f);
    EXPECT_EQ(applied.mTurn, 0.0f);
    EXPECT_EQ(applied.mYawInput, 0.0f);
}
