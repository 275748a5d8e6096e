/*
 * Drives entities directly through hits, moves, sounds, faction changes and mover swaps, then
 * reads their state back. The fixture shares one database and a set of recording services that
 * write their calls to a common transcript, which tests clear just before the step they examine.
 * Ownership is checked through reference counts, mostly as a difference from a count taken
 * earlier. Where an object must outlive its removal from the database, the test keeps a Counted
 * reference to it.
 */
#include "entity/core/Entity.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "sound/MuteGroup.h"
#include "sound/SoundResource.h"
#include "tests/entity/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

// Creates a resource by its class name and gives it a name. The result is null if the creation or
// the cast yields null, and then no name is set.
template <typename T>
Counted<T> MakeResource(const char* className, const char* name)
{
    SendCreateCallback create(nullptr);
    Counted<T> resource(RttiCast<T>(ClassRegistry::CreateObjectByName(String(className), create)));
    if (resource != nullptr)
    {
        resource->SetName(String(name));
    }
    return resource;
}

} // namespace

using EntityTest = EntityWorld;

TEST_F(EntityTest, ANewEntityIsAliveUnplacedAndNamedByItsClass)
{
    TestEntity* entity = MakeEntity("");
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->IsAlive());
    EXPECT_FALSE(entity->IsRemovable());
    EXPECT_EQ(entity->GetFlags(), 0u);
    EXPECT_EQ(entity->GetNavWaypointId(), 65535);
    EXPECT_EQ(entity->GetRotation(), Quaternion::Identity);
    EXPECT_EQ(entity->GetMover(), nullptr);
    EXPECT_EQ(entity->GetKdRecord().GetOwner(), entity);
    EXPECT_STREQ(entity->GetName().GetText(), "TestEntity");
    for (int zone = 0; zone < 10; ++zone)
    {
        EXPECT_EQ(entity->GetDamageMultiplier(zone), 1.0f);
    }
    EXPECT_TRUE(entity->SetName(String("Bob")));
    EXPECT_STREQ(entity->GetName().GetText(), "Bob");
}

TEST_F(EntityTest, OnlyAForcedHitKillsAndOnlyOnce)
{
    TestEntity* entity = MakeEntity("Target");
    HitInfo unforced;
    // The largest finite float shows that the amount does not matter: without mForced the hit is
    // refused and the entity lives.
    unforced.mAmount = FLT_MAX;
    EXPECT_FALSE(entity->ReceiveHit(unforced));
    EXPECT_TRUE(entity->IsAlive());

    HitInfo forced;
    forced.mForced = true;
    EXPECT_TRUE(entity->ReceiveHit(forced));
    EXPECT_FALSE(entity->IsAlive());
    // The same forced hit is refused the second time, because the entity is already dead.
    EXPECT_FALSE(entity->ReceiveHit(forced));
    EXPECT_TRUE(entity->IsRemovable());
}

TEST_F(EntityTest, AHitRecordHoldsItsAttackerAndVictimAndCopiesCountAgain)
{
    TestEntity* attacker = MakeEntity("Attacker");
    TestEntity* victim = MakeEntity("Victim");
    // Counts are taken before any record exists, so the checks below measure just what the records
    // add.
    const int attackerCount = attacker->GetReferenceCount();
    const int victimCount = victim->GetReferenceCount();
    {
        // The inner scope ends the life of both records before the final counts, which must then
        // be back at the start values.
        HitInfo hit;
        EXPECT_EQ(hit.mAmmoType, 1);
        EXPECT_EQ(hit.mWeaponType, 0);
        EXPECT_EQ(hit.mZone, 3);
        EXPECT_EQ(hit.mKind, HitInfo::kKindImpact);
        EXPECT_EQ(hit.mAmount, 1.0f);
        EXPECT_FALSE(hit.mForced);
        EXPECT_EQ(hit.mArmourAmount, 0.0f);
        hit.mAttacker.Reset(attacker);
        hit.mVictim.Reset(victim);
        HitInfo copy = hit;
        // Two records now hold each entity, the original and its copy, hence plus 2.
        EXPECT_EQ(attacker->GetReferenceCount(), attackerCount + 2);
        EXPECT_EQ(victim->GetReferenceCount(), victimCount + 2);
        // Assigning over a copy that already holds the same entities must give up the old
        // references as it takes the new ones; otherwise the count would reach plus 3.
        copy = hit;
        EXPECT_EQ(victim->GetReferenceCount(), victimCount + 2);
    }
    EXPECT_EQ(attacker->GetReferenceCount(), attackerCount);
    EXPECT_EQ(victim->GetReferenceCount(), victimCount);
}

TEST_F(EntityTest, ADeadEntityInAVehicleStaysUntilTheVehicleLetsGo)
{
    TestEntity* entity = MakeEntity("Passenger");
    TestEntity* vehicle = MakeEntity("Truck");
    TestEntity* other = MakeEntity("Jeep");
    const int vehicleCount = vehicle->GetReferenceCount();

    entity->SetVehicle(vehicle);
    // Setting the vehicle it already has takes no second reference, so the count rises by 1 and
    // not by 2.
    entity->SetVehicle(vehicle);
    EXPECT_EQ(vehicle->GetReferenceCount(), vehicleCount + 1);
    entity->Die();
    // Death alone does not make the entity removable while it still has a vehicle.
    EXPECT_FALSE(entity->IsRemovable());

    // The vehicle follows a replacement; a replacement of something else leaves it.
    entity->ReplaceReferences(other, nullptr);
    EXPECT_EQ(entity->GetVehicle(), vehicle);
    entity->ReplaceReferences(vehicle, other);
    EXPECT_EQ(entity->GetVehicle(), other);
    // The replacement moved the entity's reference to the other vehicle, so the first one is back
    // at its starting count.
    EXPECT_EQ(vehicle->GetReferenceCount(), vehicleCount);
    entity->SetVehicle(nullptr);
    EXPECT_TRUE(entity->IsRemovable());
}

TEST_F(EntityTest, WorldBoundsFollowThePlacementAndAreComputedOncePerMove)
{
    TestEntity* entity = MakeEntity("Crate");
    entity->Teleport(Vector3(10.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    EXPECT_TRUE(entity->IsBoundsDirty());
    const Box* bounds = entity->GetWorldBounds();
    // Asking for the bounds computes them and clears the dirty mark that the teleport set.
    EXPECT_FALSE(entity->IsBoundsDirty());
    // The local box runs from (-1, -1, 0) to (1, 1, 2); moved by 10 along x it becomes (9, -1, 0)
    // to (11, 1, 2).
    EXPECT_EQ(bounds->mMin, Vector3(9.0f, -1.0f, 0.0f));
    EXPECT_EQ(bounds->mMax, Vector3(11.0f, 1.0f, 2.0f));

    // Without a move the cached box stays, whatever the local bounds say now.
    entity->mLocalBounds = Box(Vector3(0.0f, 0.0f, 0.0f), Vector3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(entity->GetWorldBounds()->mMax, Vector3(11.0f, 1.0f, 2.0f));

    // A quarter turn about z.
    Quaternion turn;
    // The turn sends (x, y) to (-y, x), so the new local box of 0 to 5 covers x from -5 to 0 and y
    // from 0 to 5. The placement then lifts z to start at 1. The angle is rounded, hence the
    // tolerances.
    turn.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.5707964f);
    entity->Teleport(Vector3(0.0f, 0.0f, 1.0f), turn, false);
    // This teleport marked the bounds dirty again, so the local box changed above is picked up
    // now.
    bounds = entity->GetWorldBounds();
    EXPECT_NEAR(bounds->mMin.x, -5.0f, 1e-5f);
    EXPECT_NEAR(bounds->mMax.y, 5.0f, 1e-5f);
    EXPECT_NEAR(bounds->mMin.z, 1.0f, 1e-5f);
    EXPECT_NEAR(entity->GetYaw(), 1.5707964f, 1e-5f);
}

TEST_F(EntityTest, TeleportClearsTheVelocityOnlyWhenAsked)
{
    TestEntity* entity = MakeEntity("Runner");
    *entity->GetVelocity() = Vector3(1.0f, 2.0f, 3.0f);
    // Teleport returns the pointer that GetVelocity gives, so a caller can write the velocity
    // through it.
    EXPECT_EQ(entity->Teleport(Vector3(1.0f, 1.0f, 1.0f), Quaternion::Identity, false), entity->GetVelocity());
    EXPECT_EQ(*entity->GetVelocity(), Vector3(1.0f, 2.0f, 3.0f));
    entity->Teleport(Vector3(1.0f, 1.0f, 1.0f), Quaternion::Identity, true);
    EXPECT_EQ(*entity->GetVelocity(), Vector3());
    EXPECT_EQ(entity->GetPosition(), Vector3(1.0f, 1.0f, 1.0f));
}

// Sounds.

class EntitySounds : public EntityWorld
{
protected:
    EntitySounds()
    {
        mGroup = MakeResource<MuteGroup>("MuteGroup", "Shouts");
        // Two slots for three shouts: the third one started has to push one out.
        mGroup->mSlots = 2;
        for (const char* name : {"ShoutA", "ShoutB", "ShoutC"})
        {
            mShouts.push_back(MakeResource<SoundResource>("SoundResource", name));
            // The shouts share one group object, so they count against the same slots. The step
            // sound is given no group.
            mShouts.back()->mMuteGroup.Reset(mGroup.Get());
        }
        mStep = MakeResource<SoundResource>("SoundResource", "Step");
    }

    RecordingGameSoundPlayer& Player() { return mServices.mSoundPlayer; }

    Counted<MuteGroup> mGroup;
    std::vector<Counted<SoundResource>> mShouts;
    Counted<SoundResource> mStep;
};

TEST_F(EntitySounds, AThirdSoundOfAMuteGroupOfTwoDestroysTheOldest)
{
    TestEntity* entity = MakeEntity("Speaker");
    entity->PlaySound(mShouts[0].Get());
    entity->PlaySound(mStep.Get());
    entity->PlaySound(mShouts[1].Get());
    // Handles 0 and 2 are shouts and fill the group; handle 1 is the step, which takes no slot.
    // All three can play together.
    EXPECT_EQ(entity->GetSoundHandles().GetCount(), 3);
    mServices.mTranscript.Clear();
    entity->PlaySound(mShouts[2].Get());
    // Starting the third shout destroys instance 0, the oldest of the group. The step is left
    // alone, and the list closes up to 1, 2, 3.
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.DestroyInstance"),
              Strings{"GameSoundPlayer.DestroyInstance 0"});
    const Array<int32_t>& handles = entity->GetSoundHandles();
    ASSERT_EQ(handles.GetCount(), 3);
    EXPECT_EQ(handles[0], 1);
    EXPECT_EQ(handles[1], 2);
    EXPECT_EQ(handles[2], 3);
    // Started attached in the entities' group, at the centre of the bounds.
    const RecordingGameSoundPlayer::Instance* instance = Player().FindInstance(3);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->mOwner, entity);
    EXPECT_EQ(instance->mGroup, Entity::kSoundGroup);
    EXPECT_TRUE(instance->mAttached);
    // The local box spans z from 0 to 2 and is centred on the origin in x and y, so its centre is
    // (0, 0, 1).
    EXPECT_EQ(instance->mOffset.GetTranslation(), Vector3(0.0f, 0.0f, 1.0f));
}

TEST_F(EntitySounds, FinishedSoundsAreReleasedAndCancelledOnesDestroyedInOrder)
{
    TestEntity* entity = MakeEntity("Speaker");
    entity->PlaySound(mStep.Get());      // 0
    entity->PlaySound(mShouts[0].Get()); // 1
    entity->PlaySound(mStep.Get());      // 2
    // A handle of -1 is not kept: of three sounds started and one finished, the list below holds
    // exactly 2.
    entity->AddSoundHandle(-1);
    EXPECT_TRUE(entity->IsPlayingSoundOfKind(6));
    EXPECT_FALSE(entity->IsPlayingSoundOfKind(4));

    // The player now reports instance 1 as finished. The next Update finds that out, releases the
    // instance and drops its handle.
    Player().SetActive(1, false);
    mServices.mTranscript.Clear();
    entity->Update(0.1f);
    EXPECT_EQ(mServices.mTranscript.GetLines(), Strings{"GameSoundPlayer.ReleaseInstance 1"});
    EXPECT_EQ(Player().FindInstance(1), nullptr);
    ASSERT_EQ(entity->GetSoundHandles().GetCount(), 2);

    // Cancelling goes by resource, so one call ends both steps, 0 and 2.
    entity->CancelSound(mStep.Get());
    EXPECT_EQ(entity->GetSoundHandles().GetCount(), 0);
    EXPECT_EQ(Player().CountInstances(), 0);

    entity->PlaySound(mStep.Get());
    entity->CancelSoundsOfKind(1);
    // The step is not of kind 1 and survives the call above; StopAllSounds then takes it whatever
    // its kind.
    EXPECT_EQ(entity->GetSoundHandles().GetCount(), 1);
    entity->StopAllSounds();
    EXPECT_EQ(entity->GetSoundHandles().GetCount(), 0);
}

TEST_F(EntitySounds, WithoutAGameSystemTheSoundListIsLeftAlone)
{
    TestEntity* entity = MakeEntity("Mute");
    // Install hands back the service it replaces. The test must put that one back at the end,
    // because the installed service is shared beyond this entity.
    GameSystemService* previous = GameSystemService::Install(nullptr);
    entity->PlaySound(mStep.Get());
    // Even a handle that is not -1 is dropped when no game system is installed.
    entity->AddSoundHandle(7);
    EXPECT_EQ(entity->GetSoundHandles().GetCount(), 0);
    EXPECT_EQ(Player().CountInstances(), 0);
    // The checks above are all non-fatal, so this line is reached even when one of them fails.
    GameSystemService::Install(previous);
}

TEST_F(EntitySounds, LeavingTheDatabaseLetsTheSoundsPlayOutDetached)
{
    TestEntity* entity = MakeEntity("Leaver");
    // Keeps the entity alive after the database lets go of it, since its sounds and vehicle are
    // read afterwards.
    Counted<TestEntity> held(entity);
    TestEntity* vehicle = MakeEntity("Car");
    entity->SetVehicle(vehicle);
    entity->PlaySound(mStep.Get());
    entity->PlaySound(mStep.Get());
    // One finished sound and one still playing, so that both cases meet the removal.
    Player().SetActive(1, false);
    mServices.mTranscript.Clear();
    mDatabase->RemoveObject(entity);
    // The entity's own lines come first; the entity manager's removal sweep follows them.
    const Strings& lines = mServices.mTranscript.GetLines();
    // Fatal on purpose: the range of three lines built next would run past the end of a shorter
    // transcript.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Strings(lines.begin(), lines.begin() + 3),
              (Strings{"GameSoundPlayer.ReleaseInstance 0", "GameSoundPlayer.ReleaseInstance 1",
                       "GameSoundPlayer.RemoveOwner Leaver"}));
    EXPECT_EQ(entity->GetSoundHandles().GetCount(), 0);
    ASSERT_NE(Player().FindInstance(0), nullptr);
    // Instance 0 was still playing, so it stays with the player, marked as released, while the
    // finished instance 1 is gone at once.
    EXPECT_TRUE(Player().FindInstance(0)->mReleased);
    EXPECT_EQ(Player().FindInstance(1), nullptr);
    // Leaving the database also ends the hold on the vehicle.
    EXPECT_EQ(entity->GetVehicle(), nullptr);
}

// Factions and the AI.

TEST_F(EntityTest, AFactionChangeRefetchesTheAIFactionAndTellsTheAI)
{
    TestEntity* faction = MakeEntity("UCF faction");
    const int factionCount = faction->GetReferenceCount();
    // The recording AI manager looks factions up by name in this map; no other name is entered
    // here.
    mServices.mAIManager.mFactions["UCF"] = faction;
    TestEntity* entity = MakeEntity("Soldier");
    mServices.mTranscript.Clear();

    // The faction is found inside a longer text, and the AI manager is asked for plain "UCF".
    entity->SetFaction("player UCF actor");
    EXPECT_EQ(mServices.mTranscript.GetLines(),
              (Strings{"AIManager.FindFaction UCF", "AIManager.OnObjectFactionChanged null"}));
    // Only the faction field changes.
    EXPECT_EQ(entity->GetFlags(), kEntityUCF);
    EXPECT_EQ(entity->GetAIFaction(), faction);
    // The entity holds a reference to the AI faction it fetched; the change to Enemy below must
    // give it back.
    EXPECT_EQ(faction->GetReferenceCount(), factionCount + 1);

    mServices.mTranscript.Clear();
    // Case does not matter, and naming the present faction again causes neither a lookup nor a
    // notice.
    entity->SetFaction("ucf");
    EXPECT_TRUE(mServices.mTranscript.GetLines().empty());

    entity->SetFaction("Enemy");
    EXPECT_EQ(faction->GetReferenceCount(), factionCount);
    EXPECT_EQ(entity->GetAIFaction(), nullptr);
    EXPECT_FALSE(entity->IsUCF());
    EXPECT_FALSE(entity->IsDraskari());

    // A field without a name is looked up nowhere.
    mServices.mTranscript.Clear();
    entity->SetFactionBits(0x1000);
    EXPECT_EQ(mServices.mTranscript.GetLines(), Strings{"AIManager.OnObjectFactionChanged null"});
    // The UCF faction is still in the map, so the null result below comes from the absent manager
    // alone.
    AIManagerService* previous = AIManagerService::Install(nullptr);
    entity->SetFactionBits(kEntityUCF);
    EXPECT_EQ(entity->GetAIFaction(), nullptr);
    AIManagerService::Install(previous);
}

// Movers.

TEST_F(EntityTest, EnsureMoverHoldsAndAttachesWhatTheClassMakes)
{
    TestEntity* entity = MakeEntity("Walker");
    AddToDatabaseInitCallback callback(mDatabase);
    auto* mover = RttiCast<TestMover>(ClassRegistry::CreateObject(&TestMover::StaticClassDescriptor, callback));
    ASSERT_NE(mover, nullptr);
    mover->mNavWaypoint = 12;
    // The test class hands out this mover when EnsureMover asks for one.
    entity->mMoverToMake = mover;
    entity->EnsureMover();
    EXPECT_EQ(entity->GetMover(), mover);
    EXPECT_EQ(mover->mEntity, entity);
    // With a mover in place the second call does nothing: the attach count stays at 1.
    entity->EnsureMover();
    EXPECT_EQ(mover->mAttachCalls, 1);
    // The entity reports the waypoint of its mover, 12.
    EXPECT_EQ(entity->GetNavWaypointId(), 12);

    // Without this reference the mover could be destroyed by the release, and the checks below
    // would read freed memory.
    Counted<TestMover> watch(mover);
    entity->ReleaseMover();
    EXPECT_EQ(entity->GetMover(), nullptr);
    EXPECT_EQ(mover->mEntity, nullptr);
    EXPECT_FALSE(mDatabase->Contains(mover));
    // The one reference left is the test's own, so both the entity and the database have let go.
    EXPECT_EQ(mover->GetReferenceCount(), 1);
    // The waypoint last seen stays.
    EXPECT_EQ(entity->GetNavWaypointId(), 12);
}

TEST_F(EntityTest, SettingTheMoverItHoldsKeepsIt)
{
    TestEntity* entity = MakeEntity("Walker");
    AddToDatabaseInitCallback callback(mDatabase);
    auto* mover = RttiCast<TestMover>(ClassRegistry::CreateObject(&TestMover::StaticClassDescriptor, callback));
    entity->SetMover(mover);
    // One reference belongs to the entity and one to the database.
    const int count = mover->GetReferenceCount();
    // The database's reference is the other one: releasing first would have destroyed it.
    ASSERT_EQ(count, 2);
    entity->SetMover(mover);
    EXPECT_EQ(entity->GetMover(), mover);
    EXPECT_EQ(mover->GetReferenceCount(), count);
    EXPECT_TRUE(mDatabase->Contains(mover));

    // Another mover replaces it: the old one leaves the database and goes.
    auto* next = RttiCast<TestMover>(ClassRegistry::CreateObject(&TestMover::StaticClassDescriptor, callback));
    // Holds the old mover through the swap so that it can still be examined.
    Counted<TestMover> watch(mover);
    entity->SetMover(next);
    EXPECT_EQ(entity->GetMover(), next);
    EXPECT_FALSE(mDatabase->Contains(mover));
    EXPECT_EQ(mover->GetReferenceCount(), 1);
}

TEST_F(EntityTest, InitTakesThePlacementFromTheTransformAndMakesTheMover)
{
    // The entity is built by hand here because its transform and mover must be in place before
    // MsgInit is sent.
    SendCreateCallback create(mDatabase);
    auto* entity = RttiCast<TestEntity>(ClassRegistry::CreateObject(&TestEntity::StaticClassDescriptor, create));
    Counted<TestEntity> held(entity);
    AddToDatabaseInitCallback callback(mDatabase);
    auto* mover = RttiCast<TestMover>(ClassRegistry::CreateObject(&TestMover::StaticClassDescriptor, callback));
    entity->mMoverToMake = mover;

    // A scaled quarter turn about z, placed at (2, 3, 4): the scale goes, the turn stays.
    Matrix4x4 placement = Matrix4x4::Identity;
    placement.SetRotationZ(1.5707964f);
    for (int column = 0; column < 3; ++column)
    {
        // Doubles row 0 alone, so the scale is uneven. It must be taken out before the rotation is
        // read, or the turn would come out wrong.
        placement(0, column) *= 2.0f;
    }
    placement.SetRow3(3, Vector3(2.0f, 3.0f, 4.0f));
    entity->SetLocalTransform(placement);
    MsgInit init(nullptr, mDatabase);
    EXPECT_TRUE(entity->SendMessage(init));

    EXPECT_NEAR(entity->GetYaw(), 1.5707964f, 1e-5f);
    Quaternion expected;
    expected.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.5707964f);
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1;
    // the absolute value accepts both.
    EXPECT_NEAR(std::fabs(Quaternion::Dot(entity->GetRotation(), expected)), 1.0f, 1e-5f);
    EXPECT_EQ(entity->GetMover(), mover);
    EXPECT_EQ(mover->mEntity, entity);
    EXPECT_TRUE(entity->IsBoundsDirty());
    // A turn about z leaves heights alone: the local bottom at 0 plus the placement's 4 gives 4.
    EXPECT_EQ(entity->GetWorldBounds()->mMin.z, 4.0f);
}

TEST_F(EntityTest, LeavingTheDatabaseTakesTheMoverOutWithTheEntity)
{
    TestEntity* entity = MakeEntity("Leaver");
    AddToDatabaseInitCallback callback(mDatabase);
    auto* mover = RttiCast<TestMover>(ClassRegistry::CreateObject(&TestMover::StaticClassDescriptor, callback));
    entity->SetMover(mover);
    // Fills in the mover's entity, so that the null found below shows a real detach.
    mover->AttachTo(entity);
    Counted<TestMover> watch(mover);
    // The test holds a reference to the mover but none to the entity, so just the mover is read
    // after this.
    mDatabase->RemoveObject(entity);
    EXPECT_FALSE(mDatabase->Contains(mover));
    EXPECT_EQ(mover->mEntity, nullptr);
    EXPECT_EQ(mover->GetReferenceCount(), 1);
}
