/*
 * Checks pickups through placing, collecting, respawning, saving, drawing and removal, on the host
 * and on a client. A test makes a pickup, usually with a resource, and initialises it, which gives
 * it a trigger of its own and a function shared with other pickups. It then sends the trigger's
 * event by hand or lets the level's triggers raise it. Results are read from the pickup, the
 * player's health and log, and the recorded notifications. Amount, resource and game type are set
 * before the init message, which acts on them, and respawning needs the game clock moved and then
 * an Update.
 */
#include "weapons/pickups/Pickup.h"
#include "core/object/CheckpointStream.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/core/MsgTriggerEvent.h"
#include "mesh/static/StaticMeshResources.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/pickups/PickupTestWorld.h"
#include "weapons/pickups/PickupResource.h"
#include "weapons/triggers/AreaTrigger.h"
#include "weapons/triggers/SendEventFunction.h"
#include "weapons/triggers/SphereArea.h"

#include <cstring>
#include <limits>

namespace
{

class PickupTest : public PickupTestWorld
{
protected:
    // The respawn time chooses what happens after collection: a negative one makes the pickup
    // removable, zero keeps it but hides it for ever, and a positive one is the number of seconds
    // until it returns.
    HealthPickupResource* MakeHealthResource(float health, float respawn)
    {
        auto* resource = Make<HealthPickupResource>("Medkit");
        resource->mHealth = health;
        resource->mRespawnTime = respawn;
        return resource;
    }
    // The resource is set before Init, because a pickup initialised without one searches the
    // database for a match by itself.
    PickupHealth* MakeHealth(const char* name, HealthPickupResource* resource)
    {
        auto* pickup = Make<PickupHealth>(name);
        pickup->SetResource(resource);
        Init(pickup);
        return pickup;
    }
    // What the shared function sends when the pickup's trigger fires for the entity.
    static void Touch(Pickup* pickup, Entity* who)
    {
        // The event must name the pickup's own trigger, or the pickup ignores it. Sending it
        // directly skips the trigger's area and its mask, so the position and flags that would set
        // the trigger off play no part here.
        MsgTriggerEvent message;
        message.mTrigger = pickup->GetAreaTrigger();
        message.mInstigator = who;
        (void)pickup->SendMessage(message);
    }
};

TEST_F(PickupTest, HealthAddsItsShareOfTheMaximumAndTheActorClampsIt)
{
    // A quarter of the maximum of 100 is 25, and 80 + 25 = 105 is cut to 100. The respawn time of
    // -1 is why the emptied pickup is also no longer alive and may be removed.
    PickupHealth* pickup = MakeHealth("Medkit1", MakeHealthResource(25.0f, -1.0f));
    ASSERT_FLOAT_EQ(mPlayer->GetHealth(), 80.0f);
    ASSERT_FLOAT_EQ(mPlayer->GetMaxHealth(), 100.0f);
    Touch(pickup, mPlayer);
    EXPECT_FLOAT_EQ(mPlayer->GetHealth(), 100.0f);
    EXPECT_TRUE(pickup->IsEmpty());
    EXPECT_FALSE(pickup->IsVisible());
    EXPECT_FALSE(pickup->IsAlive());
    EXPECT_TRUE(pickup->IsRemovable());
    EXPECT_EQ(Lines("InGameNotifications.SendHealthPickupEvent"),
              std::vector<std::string>{"InGameNotifications.SendHealthPickupEvent Player Medkit1"});
}

TEST_F(PickupTest, AnActorAtFullHealthLeavesTheHealthPickupAvailable)
{
    PickupHealth* pickup = MakeHealth("Medkit1", MakeHealthResource(25.0f, -1.0f));
    // With nothing to gain the touch is turned down before anything is used up, so the pickup
    // keeps its 25 and stays in sight for the next actor.
    mPlayer->SetHealth(100.0f);
    Touch(pickup, mPlayer);
    EXPECT_TRUE(pickup->IsVisible());
    EXPECT_FLOAT_EQ(pickup->GetAmount(), 25.0f);
}

TEST_F(PickupTest, ComesBackOnTheFirstDecidingFrameAfterItsRespawnTime)
{
    PickupHealth* pickup = MakeHealth("Medkit1", MakeHealthResource(25.0f, 10.0f));
    // The clock is set before the touch because the wait counts from the moment of collection: 100
    // + 10 gives 110.
    mServices.mGameSystem.mTime = 100.0f;
    Touch(pickup, mPlayer);
    ASSERT_FALSE(pickup->IsVisible());
    EXPECT_TRUE(pickup->IsAlive());
    EXPECT_FALSE(pickup->IsTriggerListed());
    // At exactly 110 the pickup is still hidden, so the time has to be passed and not just
    // reached. Update is given a delta of zero throughout: the game system's clock decides, not
    // the sum of the frames.
    for (float time : {105.0f, 110.0f})
    {
        mServices.mGameSystem.mTime = time;
        pickup->Update(0.0f);
        EXPECT_FALSE(pickup->IsVisible()) << time;
    }
    // Another machine waits for the host's word.
    mServices.mGameSystem.mTime = 110.5f;
    // The time is already past 110 here, so only the missing authority can hold the pickup back.
    // Once authority returns, the same clock brings it back at the next Update.
    mServices.mGameSystem.mAuthoritative = false;
    pickup->Update(0.0f);
    EXPECT_FALSE(pickup->IsVisible());
    mServices.mGameSystem.mAuthoritative = true;
    pickup->Update(0.0f);
    EXPECT_TRUE(pickup->IsVisible());
    EXPECT_TRUE(pickup->IsTriggerListed());
    EXPECT_FLOAT_EQ(pickup->GetAmount(), 25.0f);
    // Clients learn of a health pickup's return from its replicated amount, not from a spawn event.
    EXPECT_TRUE(Lines("InGameNotifications.SendSpawnEvent").empty());
}

TEST_F(PickupTest, ARespawnTimeOfZeroHidesThePickupForEverButKeepsIt)
{
    // Zero differs from a negative time in one way that matters: the pickup counts as not alive in
    // both cases, but here CanRespawn stays true and it must not be removed.
    PickupHealth* pickup = MakeHealth("Medkit1", MakeHealthResource(25.0f, 0.0f));
    Touch(pickup, mPlayer);
    EXPECT_FALSE(pickup->IsAlive());
    EXPECT_TRUE(pickup->CanRespawn());
    EXPECT_FALSE(pickup->IsRemovable());
    // Far beyond any wait counted from the touch, so zero can't mean "at once" or "after a short
    // while".
    mServices.mGameSystem.mTime = 1000.0f;
    pickup->Update(0.0f);
    EXPECT_FALSE(pickup->IsVisible());
}

TEST_F(PickupTest, AClientHidesAtOnceQueuesTheTouchAndGivesNothing)
{
    // Set before the pickups are made, so they are initialised as well as touched on a machine
    // without authority.
    mServices.mGameSystem.mAuthoritative = false;
    PickupHealth* health = MakeHealth("Medkit1", MakeHealthResource(25.0f, 10.0f));
    auto* ammo = Make<PickupAmmo>("Clips");
    ammo->SetAmount(3);
    Init(ammo);
    // No amount is set, so the grenades keep the default of two that shows up in the queued line
    // below.
    auto* grenades = Make<PickupHandGrenades>("Grenades");
    Init(grenades);
    // The casts give the list one element type; the three classes must behave alike on a client
    // although each has its own kind of event.
    for (Pickup* pickup : {static_cast<Pickup*>(health), static_cast<Pickup*>(ammo), static_cast<Pickup*>(grenades)})
    {
        SCOPED_TRACE(pickup->GetName().GetText());
        Touch(pickup, mPlayer);
        EXPECT_FALSE(pickup->IsVisible());
        EXPECT_TRUE(pickup->IsEmpty());
    }
    EXPECT_FLOAT_EQ(mPlayer->GetHealth(), 80.0f);
    EXPECT_TRUE(mPlayer->mLog.empty());
    // The number at the end of each line is what the pickup held when touched. It has to be read
    // before the pickup empties itself, or the host would be told of zero.
    EXPECT_EQ(Lines("InGameNotifications.Queue"),
              (std::vector<std::string>{"InGameNotifications.QueueHealthPickupEvent Medkit1 Player 25",
                                        "InGameNotifications.QueueAmmoPickupEvent Clips Player 3",
                                        "InGameNotifications.QueueGrenadePickupEvent Grenades Player 2"}));
    // The prefix matches every kind of Send line, so a client may neither confirm a collection nor
    // announce a spawn.
    EXPECT_TRUE(Lines("InGameNotifications.Send").empty());
}

TEST_F(PickupTest, AmmunitionAndGrenadesGoToTheActorOnTheHost)
{
    auto* ammo = Make<PickupAmmo>("Clips");
    ammo->SetAmount(3);
    Init(ammo);
    auto* grenades = Make<PickupHandGrenades>("Grenades");
    Init(grenades);
    Touch(ammo, mPlayer);
    Touch(grenades, mPlayer);
    // Weapon type 4 is what an ammunition pickup has when none is given; the number after it is
    // the amount. The grenades' two is their default as well.
    EXPECT_EQ(mPlayer->mLog, (std::vector<std::string>{"TakeAmmo 4 3", "TakeHandGrenades 2"}));
    EXPECT_EQ(Lines("InGameNotifications.Send"),
              (std::vector<std::string>{"InGameNotifications.SendAmmoPickupEvent Player Clips",
                                        "InGameNotifications.SendGrenadePickupEvent Player Grenades"}));
}

TEST_F(PickupTest, TouchesThatAreNotAnActorsOnItsOwnTriggerDoNothing)
{
    HealthPickupResource* resource = MakeHealthResource(25.0f, -1.0f);
    PickupHealth* first = MakeHealth("Medkit1", resource);
    PickupHealth* second = MakeHealth("Medkit2", resource);
    ASSERT_NE(first->GetTriggerFunction(), nullptr);
    // Both pickups must hang on the same function, otherwise the event below would reach only one
    // of them and prove nothing about the other.
    ASSERT_EQ(first->GetTriggerFunction(), second->GetTriggerFunction());
    // The shared function sends every touch to both: only the touched one reacts.
    first->GetTriggerFunction()->OnTriggered(mPlayer, second->GetAreaTrigger(), 1);
    EXPECT_TRUE(first->IsVisible());
    EXPECT_FALSE(second->IsVisible());
    // A crate (no actor) and a missing instigator leave the pickup as it is.
    auto* crate = Make<PickupAmmo>("Crate");
    Init(crate);
    // Replaces the flags of a handy entity so that it is an object and not an actor. Its own class
    // doesn't matter here.
    crate->SetFlags(kEntityObject);
    Touch(first, crate);
    Touch(first, nullptr);
    EXPECT_TRUE(first->IsVisible());
}

TEST_F(PickupTest, OnlyPlayersTriggerInTheStoryAndEveryActorOnline)
{
    struct Case
    {
        int gameType;
        uint32_t actorFlags;
        bool triggers;
    };
    // Type 0 is the story and 1 is online. The two refused rows show that the story mask holds
    // none of the actor, AI, 0x100 and 0x200 bits, so the first row can match only through the
    // player bit. Online, all three AI rows must match, whichever extra bit they carry.
    const Case cases[] = {
        {0, kEntityActor | kEntityPlayer | 0x100, true}, {0, kEntityActor | kEntityAI | 0x200, false},
        {0, kEntityActor | kEntityAI | 0x100, false},    {1, kEntityActor | kEntityAI | 0x200, true},
        {1, kEntityActor | kEntityAI | 0x100, true},     {1, kEntityActor | kEntityAI | 0x800, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "game type " << c.gameType << " flags " << std::hex << c.actorFlags);
        mServices.mGameSystem.mGameType = c.gameType;
        // A new pickup for each case, made after the game type is set, because the mask is chosen
        // when the pickup is initialised and isn't expected to follow a later change.
        auto* pickup = Make<PickupHandGrenades>("Grenades");
        Init(pickup);
        const uint32_t mask = pickup->GetAreaTrigger()->mMask;
        EXPECT_EQ((mask & c.actorFlags) != 0, c.triggers);
        EXPECT_FALSE(pickup->GetAreaTrigger()->mToggleMode);
        EXPECT_EQ(pickup->GetAreaTrigger()->mAllowedActivationCount, 0);
        // The event is meant for the pickups listed as receivers, not for whoever stepped into the
        // sphere.
        EXPECT_FALSE(pickup->GetTriggerFunction()->mSendEventToInstigator);
    }
}

TEST_F(PickupTest, APickupWithoutMeshReportsItAndStillWorks)
{
    // Starts before Init, which is where the missing mesh is reported. With neither a resource nor
    // a mesh to fall back on, the pickup is invisible to draw but can still be collected.
    SystemReportCapture reports;
    auto* pickup = Make<PickupAmmo>("Clips");
    pickup->SetAmount(2);
    Init(pickup);
    EXPECT_TRUE(SystemReportCapture::Contains("Error: Pickup creation for PickupAmmo"));
    EXPECT_TRUE(SystemReportCapture::Contains("Could not find mesh resource with name PickupAmmo\nEither the "
                                              "modelname / location has changed, or the file was not preloaded !\n"));
    Touch(pickup, mPlayer);
    EXPECT_EQ(mPlayer->mLog, std::vector<std::string>{"TakeAmmo 4 2"});
}

TEST_F(PickupTest, AGrenadePickupPlacedEmptyNeverReacts)
{
    auto* pickup = Make<PickupHandGrenades>("Grenades");
    // An amount of zero leaves nothing to give, so the touch ends before the pickup hides. That
    // sets it apart from one emptied by a player, which does vanish.
    pickup->SetAmount(0);
    Init(pickup);
    Touch(pickup, mPlayer);
    EXPECT_TRUE(pickup->IsVisible());
    EXPECT_TRUE(mPlayer->mLog.empty());
}

TEST_F(PickupTest, AnAmmoPickupWithoutResourceTakesTheFirstOfItsTypeAndRefillsFromIt)
{
    // Made first and with another weapon type, so a search that took the first resource of the
    // class without comparing types would pick this one and fail.
    auto* other = Make<AmmoPickupResource>("RifleClips");
    other->mWeaponType = 2;
    other->mNumAmmo = 9;
    auto* pistol = Make<AmmoPickupResource>("PistolClips");
    pistol->mWeaponType = 4;
    pistol->mNumAmmo = 5;
    pistol->mRespawnTime = 1.0f;
    auto* pickup = Make<PickupAmmo>("Clips");
    pickup->SetAmount(3);
    Init(pickup);
    EXPECT_EQ(pickup->GetResource(), pistol);
    // Finding the resource doesn't overwrite an amount set on the pickup: it hands out its own 3
    // the first time and is filled with the resource's 5 only when it comes back.
    EXPECT_EQ(pickup->GetAmount(), 3);
    Touch(pickup, mPlayer);
    mServices.mGameSystem.mTime = 2.0f;
    pickup->Update(0.0f);
    EXPECT_EQ(pickup->GetAmount(), 5);
    // Unlike a health pickup, an ammunition pickup announces its return with a spawn event.
    EXPECT_EQ(Lines("InGameNotifications.SendSpawnEvent"),
              std::vector<std::string>{"InGameNotifications.SendSpawnEvent Clips"});
}

TEST_F(PickupTest, TheAIsBoxIsAMetreCubeAroundThePickup)
{
    // Made by the designers' classes it holds the attribute's default; built alone it starts full.
    EXPECT_FLOAT_EQ(PickupHealth().GetAmount(), 100.0f);
    auto* pickup = Make<PickupHealth>("Medkit");
    EXPECT_FLOAT_EQ(pickup->GetAmount(), 50.0f);
    (void)pickup->Teleport(Vector3(10.0f, 0.0f, 5.0f), Quaternion::Identity, true);
    Box box;
    // The box is the position plus and minus 0.5 on each axis, so x = 10 gives 9.5 to 10.5. It
    // needs neither a mesh nor Init, as this pickup has had neither.
    pickup->GetCollectableBounds(box);
    EXPECT_EQ(box.mMin, Vector3(9.5f, -0.5f, 4.5f));
    EXPECT_EQ(box.mMax, Vector3(10.5f, 0.5f, 5.5f));
    Array<String> names;
    // A leftover entry shows that the call empties the array and doesn't merely add nothing to it.
    names.Add(String("Left over"));
    pickup->GetFireModeNames(names);
    EXPECT_EQ(names.GetCount(), 0);
    EXPECT_TRUE(pickup->OffersHealth());
    EXPECT_FALSE(pickup->OffersAmmo());
}

TEST_F(PickupTest, ARestoredPickupLooksForActorsAgain)
{
    PickupHealth* pickup = MakeHealth("Medkit1", MakeHealthResource(25.0f, 10.0f));
    // Saved while the pickup is still available, so loading has to undo the touch made in between:
    // visibility, amount and the trigger's place in the list all have to come back.
    CheckpointStream available;
    pickup->SaveState(available);
    Touch(pickup, mPlayer);
    ASSERT_FALSE(pickup->IsTriggerListed());
    // Switches the stream from writing to reading; it has to come before LoadState.
    available.StartReading();
    pickup->LoadState(available);
    ASSERT_FALSE(available.HasReadFailed());
    EXPECT_TRUE(pickup->IsVisible());
    EXPECT_FLOAT_EQ(pickup->GetAmount(), 25.0f);
    EXPECT_TRUE(pickup->IsTriggerListed());
}

TEST_F(PickupTest, ASpoiltAmountIsRefusedAndChangesNothing)
{
    PickupHealth* pickup = MakeHealth("Medkit1", MakeHealthResource(25.0f, 10.0f));
    CheckpointStream good;
    pickup->SaveState(good);
    std::vector<uint8_t> bytes(good.GetBytes(), good.GetBytes() + good.GetSize());
    // One value below the range, one that fails every ordinary comparison, and one far too large.
    // A check written as "refuse if below or above" would let the NaN through.
    const float spoilt[] = {-1.0f, std::numeric_limits<float>::quiet_NaN(), 1e9f};
    for (float amount : spoilt)
    {
        SCOPED_TRACE(amount);
        // Relies on SaveState writing the amount as the last four bytes. If another field is ever
        // written after it, this spoils that field instead and the test loses its meaning.
        std::memcpy(bytes.data() + bytes.size() - 4, &amount, 4);
        std::unique_ptr<CheckpointStream> copy = good.CopyWithBytes(bytes.data(), int(bytes.size()));
        copy->StartReading();
        // The record says visible, so hiding the pickup first reveals a load that applies the
        // visibility before it has checked the amount. Nothing may change unless the whole record
        // is good.
        pickup->SetVisible(false);
        pickup->LoadState(*copy);
        EXPECT_TRUE(copy->HasReadFailed());
        EXPECT_FLOAT_EQ(pickup->GetAmount(), 25.0f);
        EXPECT_FALSE(pickup->IsVisible());
    }
}

TEST_F(PickupTest, ATruncatedRecordFailsTheStream)
{
    auto* pickup = Make<PickupAmmo>("Clips");
    pickup->SetAmount(3);
    Init(pickup);
    CheckpointStream good;
    pickup->SaveState(good);
    // Cuts the last field in half, so the read runs out in the middle of a value and not neatly
    // between two.
    std::unique_ptr<CheckpointStream> cut = good.CopyWithBytes(good.GetBytes(), good.GetSize() - 2);
    cut->StartReading();
    // Differs from the saved 3, so a load that stored a partly read or default amount would be
    // noticed.
    pickup->SetAmount(7);
    pickup->LoadState(*cut);
    EXPECT_TRUE(cut->HasReadFailed());
    EXPECT_EQ(pickup->GetAmount(), 7);
}

TEST_F(PickupTest, TheTriggerSphereReachesAQuarterMetreBeyondHalfTheMeshDiagonal)
{
    auto* mesh = Make<RegularStaticMeshResource>("Box");
    // The sides are 2, 4 and 4, whose squares add up to 36, so the diagonal is 6. The box's middle
    // lies at z = 2, away from the mesh's origin.
    mesh->mBounds = Box(Vector3(-1.0f, -2.0f, 0.0f), Vector3(1.0f, 2.0f, 4.0f));
    HealthPickupResource* resource = MakeHealthResource(25.0f, -1.0f);
    resource->mMesh.Reset(mesh);
    auto* pickup = Make<PickupHealth>("Medkit1");
    pickup->SetResource(resource);
    (void)pickup->Teleport(Vector3(3.0f, 4.0f, 5.0f), Quaternion::Identity, true);
    Init(pickup);
    // Half the diagonal of 2 x 4 x 4 is 3: the sphere's transform is scaled by 3.25, centred on the pickup's origin.
    Sphere sphere;
    pickup->GetAreaTrigger()->GetArea()->GetBoundingSphere(sphere);
    // The centre is the pickup's position itself; the box's offset of 2 in z isn't added.
    EXPECT_EQ(sphere.mCentre, Vector3(3.0f, 4.0f, 5.0f));
    EXPECT_FLOAT_EQ(sphere.mRadius, 3.25f * 0.5f);
    EXPECT_FLOAT_EQ(pickup->GetHeight(), 2.0f);
    EXPECT_FLOAT_EQ(pickup->GetRadius(), 3.0f);
    // Moving the pickup carries its sphere along.
    (void)pickup->Teleport(Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    // No Update or second Init comes between, so the area has to follow as part of the move
    // itself.
    pickup->GetAreaTrigger()->GetArea()->GetBoundingSphere(sphere);
    EXPECT_EQ(sphere.mCentre, Vector3(0.0f, 0.0f, 0.0f));
}

// The view's visibility pass fills the pickup's drawable record with the lights that reach it; its mesh is drawn with
// them, not black.
TEST_F(PickupTest, ItsMeshIsQueuedWithTheLightsOfItsDrawable)
{
    auto* mesh = Make<RegularStaticMeshResource>("Box");
    mesh->mBounds = Box(Vector3(-0.5f, -0.5f, 0.0f), Vector3(0.5f, 0.5f, 1.0f));
    HealthPickupResource* resource = MakeHealthResource(25.0f, -1.0f);
    resource->mMesh.Reset(mesh);
    auto* pickup = Make<PickupHealth>("Medkit1");
    pickup->SetResource(resource);
    Init(pickup);
    DrawableEntity drawable(pickup, DrawableRenderState::GetDefault());
    Array<DrawRecord> records;
    // Called without a view, so the lights can come only from the drawable passed in.
    pickup->AddToRenderQueue(nullptr, records, drawable);
    ASSERT_EQ(records.GetCount(), 1);
    // Compares addresses, not contents: the record points into the drawable, which therefore has
    // to outlive the queued records.
    EXPECT_EQ(records[0].mLightInfo, &drawable.GetLightInfo());
}

TEST_F(PickupTest, WalkingIntoTheSphereCollectsThroughTheLevelsTriggers)
{
    auto* entities = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
    // The game system has to offer this database's entity manager, the one that holds the actors
    // made below.
    mServices.mGameSystem.mEntityManager = entities;
    auto* mesh = Make<RegularStaticMeshResource>("Box");
    mesh->mBounds = Box(Vector3(-0.5f, -0.5f, 0.0f), Vector3(0.5f, 0.5f, 1.0f));
    HealthPickupResource* resource = MakeHealthResource(25.0f, -1.0f);
    resource->mMesh.Reset(mesh);
    // Both share one resource and so one function. The second is moved 20 m away to show that
    // walking into one sphere leaves the other pickup alone.
    PickupHealth* near = MakeHealth("Near", resource);
    PickupHealth* far = MakeHealth("Far", resource);
    (void)far->Teleport(Vector3(20.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    auto* soldier = Make<CollectingActor>("Soldier");
    // An AI actor without the player flag, left at the origin inside the near pickup's sphere.
    soldier->SetFlags(kEntityActor | kEntityAI | 0x200);
    soldier->SetDynamicHealthAttribute(40.0f);
    soldier->SetStaticHealthAttribute(60.0f);
    // Leaves room for healing, so the check after the first frames would notice a pickup given to
    // the soldier by mistake.
    soldier->SetHealth(50.0f);
    (void)mPlayer->Teleport(Vector3(10.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    // Files the entities at their new places before the triggers first look for them.
    entities->RebuildTree();
    // In the story a soldier standing in the sphere does not set it off.
    for (int frame = 0; frame < 3; ++frame)
    {
        mManager->Update(1.0f / 30.0f);
    }
    EXPECT_TRUE(near->IsVisible());
    EXPECT_FLOAT_EQ(soldier->GetHealth(), 50.0f);
    // The trigger sleeps until the player, 10 m away, could have arrived: within a second.
    (void)mPlayer->Teleport(Vector3(0.2f, 0.0f, 0.0f), Quaternion::Identity, true);
    // Thirty frames are the one second within which the trigger has to wake. The quarter of the
    // maximum then takes the player from 80 to the limit of 100.
    for (int frame = 0; frame < 30; ++frame)
    {
        mManager->Update(1.0f / 30.0f);
    }
    EXPECT_FALSE(near->IsVisible());
    EXPECT_TRUE(far->IsVisible());
    EXPECT_FLOAT_EQ(mPlayer->GetHealth(), 100.0f);
}

TEST_F(PickupTest, ARemovedPickupTakesItsTriggerAndTheLastOneTheSharedFunction)
{
    HealthPickupResource* resource = MakeHealthResource(25.0f, -1.0f);
    PickupHealth* first = MakeHealth("Medkit1", resource);
    PickupHealth* second = MakeHealth("Medkit2", resource);
    // Not held here: the function goes when only the database and one pickup hold it.
    SendEventFunction* function = first->GetTriggerFunction();
    // Extra holds on the trigger and its area keep both pointers valid after the pickup has gone,
    // so the database can still be asked about them.
    Counted<AreaTrigger> firstTrigger(first->GetAreaTrigger());
    Counted<Area> firstArea(firstTrigger->GetArea());
    ASSERT_EQ(function->GetInputTriggers().GetCount(), 2);
    ASSERT_EQ(function->mReceivers.GetCount(), 2);
    mDatabase->RemoveObject(first);
    EXPECT_FALSE(mDatabase->Contains(firstTrigger.Get()));
    EXPECT_FALSE(mDatabase->Contains(firstArea.Get()));
    EXPECT_TRUE(mDatabase->Contains(function));
    // The first pickup has to take itself off both lists; a leftover receiver would have the
    // function sending events to an object that has been removed.
    EXPECT_EQ(function->GetInputTriggers().GetCount(), 1);
    EXPECT_EQ(function->mReceivers.GetCount(), 1);
    EXPECT_EQ(function->mReceivers[0], second);
    mDatabase->RemoveObject(second);
    // Searched for by class and name, because the plain pointer may no longer be valid once the
    // last pickup is gone.
    EXPECT_EQ(mDatabase->FindObject(&SendEventFunction::StaticClassDescriptor, String("Pickup"), String(), true),
              nullptr);
}

TEST_F(PickupTest, APickupPlacedWithoutResourceFindsOneByItsAmountOrElseTheDefaultMesh)
{
    auto* other = Make<HealthPickupResource>("Bandage");
    // Doesn't match the 50 that a health pickup holds by default and is made first, so only a
    // comparison of amounts leads to the right resource.
    other->mHealth = 10.0f;
    auto* matching = Make<HealthPickupResource>("Medkit");
    matching->mHealth = 50.0f;
    // Has to exist before the grenades are initialised, since that is when the default mesh is
    // looked up by name.
    auto* grenadeMesh = Make<RegularStaticMeshResource>("GrenadePickup");
    auto* health = Make<PickupHealth>("Medkit1");
    Init(health);
    EXPECT_EQ(health->GetResource(), matching);
    EXPECT_FLOAT_EQ(health->GetAmount(), 50.0f);
    // No grenade kind holds three: the pickup keeps its own amount, shows the default mesh and never comes back.
    auto* grenades = Make<PickupHandGrenades>("Grenades1");
    // No grenade resource is made in this test, so the search finds nothing and the amount set
    // here must survive it.
    grenades->SetAmount(3);
    Init(grenades);
    EXPECT_EQ(grenades->GetResource(), nullptr);
    EXPECT_EQ(grenades->GetMesh(), grenadeMesh);
    EXPECT_EQ(grenades->GetAmount(), 3);
    EXPECT_FALSE(grenades->CanRespawn());
}

} // namespace
