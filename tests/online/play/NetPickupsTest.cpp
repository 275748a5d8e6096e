/*
 * Drives a play manager through a scripted network session and checks how pickups and destructible
 * objectives stay in step between the host and the other consoles. One path is replicated records:
 * the host creates one per level object and writes values into it, while a client applies what
 * arrives during the next update. The other path is prediction: a client queues a delayed record
 * when it takes a pickup, and the host's event settles it or the pickup is put back. Tests add
 * their level objects first, then call Prepare, which gives them their indexes, and only then flip
 * mIsHost, move the clock or deliver messages. Reading the session's calls also empties them, so
 * each check sees only what happened since the last read.
 */
#include "online/play/DelayedPickupEvent.h"
#include "online/play/NetCreatedPickup.h"
#include "online/play/NetLevelObjectType.h"
#include "tests/online/play/PlayWorld.h"
#include "weapons/objects/DestructibleObjective.h"
#include "weapons/pickups/PickupResource.h"

#include <cmath>
#include <limits>

namespace
{
using Lines = std::vector<std::string>;

// An actor that keeps what it is given: the healths set, the rounds and grenades taken.
class TakingActor : public Actor
{
public:
    void SetHealth(float health) override { mHealths.push_back(health); }
    // A fixed value, so 64 in an expected list or message can only have come from asking this
    // actor, not from a pickup's amount.
    float GetHealth() override { return 64.0f; }
    // Only type and amount are kept; the object passed along plays no part in the checks.
    void TakeAmmo(int type, int amount, CoreObject*) override { mAmmo.push_back({type, amount}); }
    void TakeHandGrenades(int amount, CoreObject*) override { mGrenades.push_back(amount); }

    std::vector<float> mHealths;
    std::vector<std::pair<int, int>> mAmmo;
    std::vector<int> mGrenades;
};

// Builds the eight bytes the level object classes replicate: the index in bytes 0 to 3, the value
// in bytes 4 to 7, both in the machine's own byte order. Record(1, Bits(60.0f)) holds 1 followed
// by 0x42700000. The value is raw bits, so one helper serves both float amounts and whole rounds.
Bytes Record(int32_t index, uint32_t valueBits)
{
    Bytes bytes(8);
    std::memcpy(bytes.data(), &index, 4);
    std::memcpy(bytes.data() + 4, &valueBits, 4);
    return bytes;
}

// Copies the bit pattern instead of converting the number: 0.5f gives 0x3F000000, where a cast to
// an integer would give 0. NaN and infinity pass through as well, which the bad record cases rely
// on.
uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The starting point is a client with one local player whose actor records what it is given. A
// test that needs the host's side sets mIsHost itself.
class NetPickups : public PlayWorld
{
protected:
    NetPickups()
    {
        mServices.mGameSystem.mAuthoritative = false;
        mPlayers = Make<GamePlayInfo>();
        mManager.SetGamePlayInfo(mPlayers);
        mActor = new TakingActor();
        Keep(mActor);
        const int32_t index = mPlayers->AddPlayer(String("c"), String("UCF"), String("Local"), mActor, nullptr, -1);
        // Event messages name an actor by this handle, so it has to match kActorHandle for a
        // delivered event to reach mActor.
        mPlayers->GetPlayer(index)->mNetId = kActorHandle;
    }

    // Call this before Prepare when the test needs an index, since a pickup added afterwards gets
    // none. The amount starts at the resource's mHealth, so AddHealth(40.0f) is replicated as 40.
    PickupHealth* AddHealth(float full)
    {
        auto* resource = Make<HealthPickupResource>();
        resource->mHealth = full;
        resource->mRespawnTime = 30.0f;
        auto* pickup = Add<PickupHealth>();
        pickup->SetResource(resource);
        Place(*pickup, Vector3(0, 0, 0));
        return pickup;
    }
    PickupAmmo* AddAmmo(int32_t rounds)
    {
        auto* pickup = Add<PickupAmmo>();
        pickup->SetAmount(rounds);
        return pickup;
    }
    // The host's record of a class arriving here, applied inside the next update.
    void Arrives(const NetLevelObjectType& type, int32_t handle, const Bytes& record)
    {
        mSession.ObjectArrives(type.GetClassId(), handle, kHost, record);
        // The arrival is only acted on in an update. Passing the unchanged clock keeps this from
        // making a waiting prediction due.
        mManager.Update(mServices.mGameSystem.mTime);
    }
    // A new value in the record of an object here, told through the changed callback.
    void Changes(int32_t handle, uint32_t bits, int32_t field)
    {
        // Only the value bytes are replaced and the index in front of them stays. The object must
        // have arrived before, as its entry is dereferenced here.
        std::memcpy(mSession.mObjects[handle]->mRecord.data() + 4, &bits, 4);
        mSession.ObjectChanges(handle, kHost, field, kHost);
        mManager.Update(mServices.mGameSystem.mTime);
    }
    void At(float time)
    {
        // The service clock and the time given to the update are moved together, because a record
        // queued afterwards gets its due time from the current time: after At(10.0f) it is due at
        // 15.
        mServices.mGameSystem.mTime = time;
        mManager.Update(time);
    }

    static constexpr int32_t kActorHandle = 10;
    GamePlayInfo* mPlayers = nullptr;
    TakingActor* mActor = nullptr;
};

// Keeps the registrations in call order and drops other calls. The 14 is the length of the prefix
// with its space, so "RegisterClass NetPickupAmmo 8" becomes "NetPickupAmmo 8".
std::vector<std::string> RegisteredClasses(const std::vector<std::string>& calls)
{
    std::vector<std::string> classes;
    for (const std::string& call : calls)
    {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (call.rfind("RegisterClass ", 0) == 0)
        {
            classes.push_back(call.substr(14));
        }
    }
    return classes;
}
} // namespace

TEST_F(NetPickups, EveryConsoleRegistersTheClassesInOneOrderAndAFailureStillTriesTheRest)
{
    // Order is part of the expectation, not just membership. The 8 of the level object classes is
    // the length that Record builds, and 48 is the length used for the created pickups further
    // down.
    const std::vector<std::string> expected{"NetworkActorState 240",
                                            "PreInPostGameState 8",
                                            "PlayerReadyFlag 4",
                                            "NetPickupHealth 8",
                                            "NetPickupAmmo 8",
                                            "NetDestructibleObjective 8",
                                            "NetCreatablePickupHealth 48",
                                            "NetCreatableWeaponPickup 48"};
    EXPECT_TRUE(mManager.RegisterReplicatedClasses());
    EXPECT_EQ(RegisteredClasses(mSession.TakeCalls()), expected);
    // Two registrations succeed and the third fails. The result must turn false, yet all eight
    // calls are still expected, so a failure may not end the loop early.
    mSession.Script("RegisterClass", {0, 0, kTalvexBadArgument});
    EXPECT_FALSE(mManager.RegisterReplicatedClasses());
    EXPECT_EQ(RegisteredClasses(mSession.TakeCalls()), expected);
}

TEST_F(NetPickups, TheHostCreatesOneOwnedObjectPerLevelObjectHoldingItsIndexAndValue)
{
    PickupHealth* first = AddHealth(40.0f);
    PickupHealth* second = AddHealth(60.0f);
    PickupAmmo* ammo = AddAmmo(7);
    auto* objective = Add<DestructibleObjectiveInstance>();
    Prepare();
    // Indexes count from 0 within each class, in the order of adding. The ammunition pickup
    // therefore starts at 0 again, and an index means something only together with its class.
    EXPECT_EQ(first->GetNetworkIndex(), 0);
    EXPECT_EQ(second->GetNetworkIndex(), 1);
    EXPECT_EQ(ammo->GetNetworkIndex(), 0);
    EXPECT_EQ(objective->GetNetworkIndex(), 0);

    mManager.AnnounceLocalPlayers(); // a client makes none
    EXPECT_TRUE(mSession.TakeCalls().empty());
    mManager.mIsHost = true;
    mManager.AnnounceLocalPlayers();
    const int32_t health = NetPickupHealth::Instance().GetClassId();
    const int32_t ammoClass = NetPickupAmmo::Instance().GetClassId();
    const int32_t objectives = NetDestructibleObjective::Instance().GetClassId();
    // Objects are told apart here by class id alone, so the expected list also fixes the order of
    // the classes: both health pickups, then ammunition, then the objective.
    auto line = [](int32_t classId) { return "CreateObject 1 4 0 \"\" class " + std::to_string(classId); };
    EXPECT_EQ(mSession.TakeCalls(), (Lines{line(health), line(health), line(ammoClass), line(objectives)}));
    const struct
    {
        const NetLevelObjectType* mType;
        int mEntry;
        Bytes mRecord;
    } cases[] = {
        {&NetPickupHealth::Instance(), 0, Record(0, Bits(40.0f))},
        {&NetPickupHealth::Instance(), 1, Record(1, Bits(60.0f))},
        {&NetPickupAmmo::Instance(), 0, Record(0, 7)},
        {&NetDestructibleObjective::Instance(), 0, Record(0, Bits(objective->GetHealth()))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mEntry);
        const auto* entry = c.mType->GetEntry(c.mEntry);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->mData, nullptr);
        // Comparing all eight raw bytes checks the index and the value at once, including that
        // rounds are stored as an integer and health as a float.
        EXPECT_EQ(Bytes(static_cast<const uint8_t*>(entry->mData), static_cast<const uint8_t*>(entry->mData) + 8),
                  c.mRecord);
    }
}

// The host writes every change of a health pickup's amount into its record; another console writes nothing.
TEST_F(NetPickups, SetValueWritesAndMarksTheRecordOnlyOnTheHost)
{
    PickupHealth* pickup = AddHealth(50.0f);
    auto* objective = Add<DestructibleObjectiveInstance>();
    Prepare();
    mManager.mIsHost = true;
    mManager.AnnounceLocalPlayers();
    // Drops the calls made while creating the objects, so the checks below count only writes.
    mSession.TakeCalls();
    const auto* entry = NetPickupHealth::Instance().GetEntry(0);
    // The entry's data is untyped, so the float is copied out from behind the four index bytes.
    auto value = [](const NetObjectType* object)
    {
        float read = 0.0f;
        std::memcpy(&read, static_cast<const uint8_t*>(object->mData) + 4, 4);
        return read;
    };

    // The records already exist and stay bound, so the host flag alone is what keeps these two
    // changes from being written: the record still reads 50 afterwards.
    mManager.mIsHost = false;
    pickup->SetAmount(10.0f);
    NetDestructibleObjective::Instance().SetObjectiveHealth(0, 0.5f);
    EXPECT_EQ(value(entry), 50.0f);
    EXPECT_TRUE(mSession.TakeCalls().empty());

    mManager.mIsHost = true;
    // Zero is an ordinary value to replicate, as it is how the other consoles learn that a pickup
    // was taken.
    pickup->SetAmount(0.0f);
    NetDestructibleObjective::Instance().SetObjectiveHealth(objective->GetNetworkIndex(), 0.5f);
    EXPECT_EQ(value(entry), 0.0f);
    EXPECT_EQ(value(NetDestructibleObjective::Instance().GetEntry(0)), 0.5f);
    const Lines calls = mSession.TakeCalls();
    // One mark per change, two in total. The assertion also guards the access to the first call
    // below.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("MarkFieldDirty " + std::to_string(entry->mHandle), 0), 0u) << calls[0];
    // Indexes outside the list change nothing.
    NetPickupHealth::Instance().SetValue(-1, 3.0f);
    // The list holds a single pickup, so 1 is the first index past its end.
    NetPickupHealth::Instance().SetValue(1, 3.0f);
    EXPECT_TRUE(mSession.TakeCalls().empty());
}

TEST_F(NetPickups, ReceivedAmountsHideOrBringBackTheClientsCopyWithoutANotice)
{
    PickupHealth* late = AddHealth(50.0f);
    PickupHealth* taken = AddHealth(50.0f);
    PickupAmmo* ammo = AddAmmo(5);
    Prepare();
    // Sets up the state after a local take: amount 0 and hidden. The host's record has to override
    // both.
    taken->SetAmount(0.0f);
    taken->Collect();
    ASSERT_FALSE(taken->IsVisible());

    // A console that joins after the first was taken hears amount 0 with the object's creation.
    Arrives(NetPickupHealth::Instance(), 0x10001, Record(0, Bits(0.0f)));
    EXPECT_FALSE(late->IsVisible());
    EXPECT_EQ(late->GetAmount(), 0.0f);
    EXPECT_TRUE(mManager.GetNotices().IsEmpty());

    // Taken here, but the host's amount is positive: it comes back at once with that amount.
    Arrives(NetPickupHealth::Instance(), 0x10002, Record(1, Bits(25.0f)));
    EXPECT_TRUE(taken->IsVisible());
    EXPECT_EQ(taken->GetAmount(), 25.0f);

    Arrives(NetPickupAmmo::Instance(), 0x10003, Record(0, 3));
    EXPECT_TRUE(ammo->IsVisible());
    EXPECT_EQ(ammo->GetAmount(), 3);
    // A later change of the value field reaches the copy; a change of another field does not.
    Changes(0x10003, 9, 0);
    EXPECT_EQ(ammo->GetAmount(), 3);
    // The same path with the value field's id: 0 rounds reach the copy and hide it. The 9 written
    // just before stayed in the record only, because it was announced under field 0.
    Changes(0x10003, 0, NetPickupAmmo::Instance().GetValueFieldId());
    EXPECT_EQ(ammo->GetAmount(), 0);
    EXPECT_FALSE(ammo->IsVisible());
    // Applying a received value must not send an event in turn.
    EXPECT_TRUE(SentCodes().empty());
}

TEST_F(NetPickups, BadRecordsAreIgnoredWithAReport)
{
    PickupHealth* pickup = AddHealth(50.0f);
    PickupAmmo* ammo = AddAmmo(5);
    Prepare();
    // Each row breaks one rule. The two index rows carry amount 0, which would hide the pickup if
    // it were applied to the wrong entry. uint32_t(-4) is 0xFFFFFFFC, which reads back as -4
    // rounds.
    const struct
    {
        const char* mName;
        const NetLevelObjectType* mType;
        Bytes mRecord;
    } cases[] = {
        {"an index past the list", &NetPickupHealth::Instance(), Record(1, Bits(0.0f))},
        {"a negative index", &NetPickupHealth::Instance(), Record(-1, Bits(0.0f))},
        {"an amount that is not a number", &NetPickupHealth::Instance(), Record(0, Bits(std::nanf("")))},
        {"an infinite amount", &NetPickupHealth::Instance(), Record(0, Bits(INFINITY))},
        {"a negative amount", &NetPickupHealth::Instance(), Record(0, Bits(-1.0f))},
        {"negative rounds", &NetPickupAmmo::Instance(), Record(0, uint32_t(-4))},
        {"an objective health that is not a number", &NetDestructibleObjective::Instance(),
         Record(0, Bits(std::nanf("")))},
    };
    // Every case uses a new handle, so each record comes in as the creation of a new object and
    // not as a change to an earlier one.
    int32_t handle = 0x10001;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Created inside the loop so that the single expected report belongs to this case alone.
        HostReportCapture reports;
        Arrives(*c.mType, handle++, c.mRecord);
        EXPECT_EQ(HostReportCapture::Reports().size(), 1u);
        EXPECT_TRUE(pickup->IsVisible());
        EXPECT_EQ(pickup->GetAmount(), 50.0f);
        EXPECT_EQ(ammo->GetAmount(), 5);
    }
}

TEST_F(NetPickups, AnObjectiveAtZeroIsDestroyedWithItsNotice)
{
    auto* objective = Add<DestructibleObjectiveInstance>();
    // The old faction bits are cleared before the new one is set, so exactly the UCF faction
    // remains and its text is the one looked up for the notice.
    objective->SetFlags((objective->GetFlags() & ~kEntityFactionMask) | kEntityUCF);
    objective->SetDescription("Level.Objective");
    mLocalizer.mTexts["Online.UCFObjectiveDestroyed"] = "%s is gone";
    // The description is itself a text key: it is looked up first and the result replaces the %s,
    // giving "the radar is gone".
    mLocalizer.mTexts["Level.Objective"] = "the radar";
    Prepare();
    // A partial loss changes the health without a notice; only the later change to 0 announces the
    // destruction.
    Arrives(NetDestructibleObjective::Instance(), 0x10001, Record(0, Bits(0.75f)));
    EXPECT_EQ(objective->GetHealth(), 0.75f);
    EXPECT_TRUE(mManager.GetNotices().IsEmpty());
    Changes(0x10001, Bits(0.0f), NetDestructibleObjective::Instance().GetValueFieldId());
    EXPECT_EQ(objective->GetHealth(), 0.0f);
    EXPECT_EQ(NoticeTexts(), (std::vector<std::string>{"the radar is gone"}));
}

// When the host goes the objects have no owner: the new host asks for them and, once it owns one, writes its view.
TEST_F(NetPickups, ANewHostAdoptsTheObjectsAndWritesItsOwnValues)
{
    PickupHealth* pickup = AddHealth(50.0f);
    Prepare();
    Arrives(NetPickupHealth::Instance(), 0x10001, Record(0, Bits(50.0f)));
    mSession.TakeCalls();
    pickup->SetAmount(20.0f); // not the host yet: the record keeps 50

    // An owner of -1 means that nobody owns the object now.
    mSession.ObjectChanges(0x10001, -1, kTalvexOwnerChangedField, -1);
    mManager.Update(0.0f);
    // The update itself leaves one call in the log, which is why the calls that matter start at
    // position 1 in the next check.
    EXPECT_EQ(mSession.TakeCalls(), Lines{"Update"}) << "a console that does not host asks for nothing";

    mManager.mIsHost = true;
    mSession.ObjectChanges(0x10001, -1, kTalvexOwnerChangedField, -1);
    // Both ownership changes wait for the same update and are handled in order: the loss makes the
    // new host ask, the gain makes it write.
    mSession.ObjectChanges(0x10001, mSession.mLocalId, kTalvexOwnerChangedField, mSession.mLocalId);
    mManager.Update(0.0f);
    const Lines calls = mSession.TakeCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], "RequestOwnership " + std::to_string(0x10001));
    EXPECT_EQ(calls[2].rfind("MarkFieldDirty " + std::to_string(0x10001), 0), 0u) << calls[2];
    float written = 0.0f;
    std::memcpy(&written, mSession.mObjects[0x10001]->mRecord.data() + 4, 4);
    // The record held 50 from the old host. The 20 comes from this console's own copy, set while
    // it was not allowed to write.
    EXPECT_EQ(written, 20.0f);
}

// The prediction of a client: the host's event confirms it once, or the pickup comes back when none came in time.
TEST_F(NetPickups, AConfirmedHealthPickupSetsTheHealthOnceAndStaysTaken)
{
    PickupHealth* pickup = AddHealth(50.0f);
    Prepare();
    At(10.0f);
    // Queued before the amount is cleared, because the record must hold what an undo has to put
    // back.
    mManager.QueueHealthPickupEvent(pickup, mActor, pickup->GetAmount());
    pickup->SetAmount(0.0f);
    pickup->Collect();
    ASSERT_EQ(mManager.mDelayedActions.GetCount(), 1);
    EXPECT_EQ(mManager.mDelayedActions.At(0)->mDueTime, 15.0f);

    At(12.0f);
    Deliver(kHost, {Event(HealthPickupTakenEvent).U32(kActorHandle).U32(0).F32(80.0f).Get()});
    // Two steps in a fixed order: the settled record gives its 50, then the event's 80 replaces
    // it. The host's number has to come last, so that the actor ends at the host's health.
    EXPECT_EQ(mActor->mHealths, (std::vector<float>{50.0f, 80.0f}));
    EXPECT_EQ(mManager.mDelayedActions.GetCount(), 0);
    // One past the due time of 15. The record went with the confirmation, so nothing is left to
    // bring the pickup back.
    At(16.0f);
    EXPECT_FALSE(pickup->IsVisible());
    EXPECT_EQ(pickup->GetAmount(), 0.0f);
    EXPECT_FALSE(mManager.IsApplyingRemoteEvent());
}

TEST_F(NetPickups, WithoutAConfirmationThePickupComesBackFullAtTheDelay)
{
    PickupHealth* pickup = AddHealth(50.0f);
    PickupAmmo* ammo = AddAmmo(6);
    auto* grenades = Add<PickupHandGrenades>();
    grenades->SetAmount(2);
    Prepare();
    At(10.0f);
    mManager.QueueHealthPickupEvent(pickup, mActor, 50.0f);
    mManager.QueueAmmoPickupEvent(ammo, mActor, 6);
    mManager.QueueGrenadePickupEvent(grenades, mActor, 2);
    pickup->SetAmount(0.0f);
    ammo->SetAmount(0);
    grenades->SetAmount(0);
    // The element type is spelled out because the three pointers have different types and a plain
    // braced list could not deduce one.
    for (Pickup* taken : std::initializer_list<Pickup*>{pickup, ammo, grenades})
    {
        taken->Collect();
    }
    // The records were queued at 10 and are due at 15. At 14.9 all three still wait; at exactly 15
    // they are undone, so the due time itself counts as expired.
    At(14.9f);
    EXPECT_FALSE(pickup->IsVisible());
    EXPECT_EQ(mManager.mDelayedActions.GetCount(), 3);
    At(15.0f);
    EXPECT_EQ(mManager.mDelayedActions.GetCount(), 0);
    EXPECT_TRUE(pickup->IsVisible());
    EXPECT_EQ(pickup->GetAmount(), 50.0f);
    EXPECT_TRUE(ammo->IsVisible());
    EXPECT_EQ(ammo->GetAmount(), 6);
    EXPECT_TRUE(grenades->IsVisible());
    EXPECT_EQ(grenades->GetAmount(), 2);
    // An undo restores the pickups and gives the actor nothing.
    EXPECT_TRUE(mActor->mHealths.empty());
    EXPECT_TRUE(mActor->mAmmo.empty());
}

TEST_F(NetPickups, ConfirmedAmmunitionAndGrenadesGiveWhatWasTakenWithoutASecondGive)
{
    PickupAmmo* ammo = AddAmmo(6);
    auto* grenades = Add<PickupHandGrenades>();
    grenades->SetAmount(2);
    Prepare();
    At(1.0f);
    mManager.QueueAmmoPickupEvent(ammo, mActor, 6);
    mManager.QueueGrenadePickupEvent(grenades, mActor, 2);
    ammo->SetAmount(0);
    grenades->SetAmount(0);
    ammo->Collect();
    grenades->Collect();
    const uint32_t grenadeIndex = uint32_t(mManager.GetObjectIndex(grenades));
    // This event carries no amount: the 2 grenades the actor receives come from the queued record.
    // The ammunition record is untouched and remains as the one still waiting.
    Deliver(kHost, {Event(GrenadePickupTakenEvent).U32(kActorHandle).U32(grenadeIndex).Get()});
    EXPECT_EQ(mActor->mGrenades, (std::vector<int>{2}));
    EXPECT_EQ(mManager.mDelayedActions.GetCount(), 1);
    EXPECT_FALSE(grenades->IsVisible());
    // The ammunition pickups have no object index: only their record's own undo or a flush ends it.
    mManager.FlushDelayedEventsOfObject(ammo);
    EXPECT_EQ(mManager.mDelayedActions.GetCount(), 0);
    EXPECT_TRUE(ammo->IsVisible());
    // The flush put the ammunition pickup back without giving its rounds, so it acts as an undo
    // and not as a confirmation.
    EXPECT_TRUE(mActor->mAmmo.empty());
}

// A player's actor replaced while its records wait: each is undone at once, the other actor's stay.
TEST_F(NetPickups, AFlushOfAnActorRevertsItsPendingRecordsAtOnce)
{
    PickupHealth* mine = AddHealth(50.0f);
    PickupHealth* theirs = AddHealth(30.0f);
    // This actor belongs to no player. That is enough here, as queued records are matched by the
    // actor itself and not by a network handle.
    auto* other = new TakingActor();
    Keep(other);
    Prepare();
    At(2.0f);
    mManager.QueueHealthPickupEvent(mine, mActor, 50.0f);
    mManager.QueueHealthPickupEvent(theirs, other, 30.0f);
    for (PickupHealth* taken : {mine, theirs})
    {
        taken->SetAmount(0.0f);
        taken->Collect();
    }
    // The clock is still at 2 and the records are due at 7, so only the flush can have brought the
    // pickup back.
    mManager.FlushDelayedEventsOfActor(mActor);
    EXPECT_TRUE(mine->IsVisible());
    EXPECT_EQ(mine->GetAmount(), 50.0f);
    EXPECT_FALSE(theirs->IsVisible());
    ASSERT_EQ(mManager.mDelayedActions.GetCount(), 1);
    EXPECT_EQ(mManager.mDelayedActions.At(0)->GetObject(), theirs);
}

TEST_F(NetPickups, AHealthEventWithoutARecordGivesThePickupThenSetsTheHostsHealth)
{
    PickupHealth* pickup = AddHealth(50.0f);
    Prepare();
    // An index past the list skips the give but still sets the host's 70. An unknown actor leaves
    // nothing to act on. The full case gives first, which sets 64, and then sets the host's 90.
    const struct
    {
        const char* mName;
        Bytes mMessage;
        std::vector<float> mHealths;
    } cases[] = {
        {"an index past the list", Event(HealthPickupTakenEvent).U32(kActorHandle).U32(1).F32(70.0f).Get(), {70.0f}},
        {"an unknown actor", Event(HealthPickupTakenEvent).U32(99).U32(0).F32(70.0f).Get(), {}},
        {"the pickup", Event(HealthPickupTakenEvent).U32(kActorHandle).U32(0).F32(90.0f).Get(), {64.0f, 90.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // The actor is shared by the cases, so each starts with an empty list.
        mActor->mHealths.clear();
        Deliver(kHost, {c.mMessage});
        EXPECT_EQ(mActor->mHealths, c.mHealths);
    }
    // The give took the pickup here.
    EXPECT_FALSE(pickup->IsVisible());
    // Only the host decides: the same event from another console is dropped with a report.
    pickup->Respawn();
    mActor->mHealths.clear();
    HostReportCapture reports;
    // The message is the same one that worked from the host; only the sender differs.
    Deliver(kOther, {Event(HealthPickupTakenEvent).U32(kActorHandle).U32(0).F32(90.0f).Get()});
    EXPECT_TRUE(mActor->mHealths.empty());
    EXPECT_TRUE(pickup->IsVisible());
    EXPECT_EQ(HostReportCapture::Reports().size(), 1u);
}

// The host announces a health pickup given with one code-3 message: the actor's handle, the index, its health.
TEST_F(NetPickups, TheHostSendsOneHealthEventPerPickupGiven)
{
    PickupHealth* pickup = AddHealth(50.0f);
    // Added before Prepare, so the missing actor is the only reason that its call below sends
    // nothing.
    auto* outside = Add<PickupHealth>();
    Prepare();
    mManager.mIsHost = true;
    mManager.SendHealthPickupEvent(mActor, pickup);
    mManager.SendHealthPickupEvent(mActor, Add<PickupHealth>()); // added after the table: no index
    mManager.SendHealthPickupEvent(nullptr, outside);
    ASSERT_EQ(mSession.mSent.size(), 1u);
    // The health sent is the actor's own 64, not the pickup's 50, since receivers set it as the
    // final health.
    const Bytes expected = Event(HealthPickupTakenEvent).U32(kActorHandle).U32(0).F32(64.0f).Get();
    EXPECT_EQ(mSession.mSent[0], expected);
}

TEST_F(NetPickups, AWeaponPredictionGivesThePickupItsOfferBackOrGivesItOnConfirmation)
{
    auto* resource = Make<WeaponPickupResource>();
    resource->mNumPrimAmmo = 30;
    auto* weapon = Add<WeaponPickupInstance>();
    weapon->SetResource(resource);
    Array<int32_t> rounds;
    // One entry per kind of ammunition the weapon offers; the undo must restore both, including
    // the empty second one.
    rounds.Add(30);
    rounds.Add(0);
    weapon->RestoreOffer(resource, rounds);
    Prepare();
    At(3.0f);
    mManager.QueueWeaponPickupEvent(weapon, mActor, WeaponPickupInstance::kResultNewWeapon);
    // Empties the offer as a take would. The queued record must already hold the resource and
    // rounds by then, or there would be nothing to restore at 8, five after the queueing at 3.
    weapon->RestoreOffer(nullptr, Array<int32_t>());
    At(8.0f);
    EXPECT_EQ(weapon->GetResource(), resource);
    EXPECT_EQ(weapon->GetAmmo().GetCount(), 2);
    EXPECT_EQ(weapon->GetAmmo()[0], 30);
    EXPECT_EQ(mManager.mDelayedActions.GetCount(), 0);
}

// The network-created pickups: every console keeps a record per arriving object until it goes; none expires, as no
// console gives one a creation time.
TEST_F(NetPickups, CreatedPickupRecordsLiveUntilTheirObjectGoes)
{
    mSession.ObjectArrives(NetCreatablePickupHealth::List().GetClassId(), 0x10001, kHost, Bytes(48));
    mSession.ObjectArrives(NetCreatableWeaponPickup::List().GetClassId(), 0x10002, kHost, Bytes(48));
    At(1.0f);
    EXPECT_EQ(NetCreatablePickupHealth::List().GetCount(), 1);
    EXPECT_EQ(NetCreatableWeaponPickup::List().GetCount(), 1);
    // The largest float stands for no creation time, so even a clock of 1000 does not make the
    // record expire.
    EXPECT_EQ(NetCreatablePickupHealth::List().GetRecord(0)->mCreationTime, std::numeric_limits<float>::max());
    At(1000.0f);
    EXPECT_EQ(NetCreatablePickupHealth::List().GetCount(), 1);
    // The records are not bound to their handles, so a departure names none of them.
    mSession.ObjectGoes(0x10001);
    At(1001.0f);
    EXPECT_EQ(NetCreatablePickupHealth::List().GetCount(), 1);
}

// The component frees a record with its object: the entry bound to it is not written again.
TEST_F(NetPickups, AnEntryWhoseObjectWentIsNotWrittenAgain)
{
    PickupHealth* pickup = AddHealth(50.0f);
    Prepare();
    Arrives(NetPickupHealth::Instance(), 0x10001, Record(0, Bits(50.0f)));
    // Confirms that the entry was bound first, so the null after the departure is a real change.
    ASSERT_NE(NetPickupHealth::Instance().GetEntry(0)->mData, nullptr);
    mSession.ObjectGoes(0x10001);
    mManager.Update(0.0f);
    EXPECT_EQ(NetPickupHealth::Instance().GetEntry(0)->mData, nullptr);
    // Being the host rules out the role as the reason for the missing write; only the unbound
    // entry is left.
    mManager.mIsHost = true;
    mSession.TakeCalls();
    pickup->SetAmount(5.0f);
    EXPECT_TRUE(mSession.TakeCalls().empty());
}

// A pickup or actor that leaves the world takes its records with it, undone by nothing.
TEST_F(NetPickups, AnEntityThatLeavesTheWorldTakesItsRecordsWithoutAnUndo)
{
    PickupHealth* gone = AddHealth(50.0f);
    PickupHealth* kept = AddHealth(50.0f);
    auto* other = new TakingActor();
    Keep(other);
    Prepare();
    At(1.0f);
    // The three records pair two pickups with two actors. Forgetting the pickup removes the first
    // and leaves two; forgetting the other actor removes the third and leaves the one of mActor.
    mManager.QueueHealthPickupEvent(gone, other, 50.0f);
    mManager.QueueHealthPickupEvent(kept, mActor, 50.0f);
    mManager.QueueHealthPickupEvent(kept, other, 50.0f);
    gone->Collect();
    kept->Collect();
    mManager.ForgetEntity(gone);
    ASSERT_EQ(mManager.mDelayedActions.GetCount(), 2);
    mManager.ForgetEntity(other);
    ASSERT_EQ(mManager.mDelayedActions.GetCount(), 1);
    EXPECT_EQ(static_cast<const DelayedPickupEvent*>(mManager.mDelayedActions.At(0))->GetActor(), mActor);
    // Both stay hidden although their records are gone, which shows that the records were dropped
    // and not undone.
    EXPECT_FALSE(gone->IsVisible());
    EXPECT_FALSE(kept->IsVisible());
}
