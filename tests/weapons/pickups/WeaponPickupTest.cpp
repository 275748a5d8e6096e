/*
 * Takes a weapon pickup through being offered, taken, swapped, brought back, saved and loaded. A
 * typical test sets mPickupResult to the decision the actor will report, has him use the pickup,
 * and then checks the pickup's resource and ammunition, the actor's log and the transcript of
 * service calls. A pickup without a resource is one that has been taken. Game time and the
 * authoritative flag are plain fields of the recording services, so a test moves the clock or
 * turns the machine into a client by assignment.
 */
#include "weapons/pickups/WeaponPickup.h"
#include "core/object/CheckpointStream.h"
#include "core/object/CountedLists.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "mesh/static/StaticMeshResources.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"
#include "tests/weapons/pickups/PickupTestWorld.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/WeaponResource.h"

#include <cstring>

namespace
{

class WeaponPickupTest : public PickupTestWorld
{
protected:
    WeaponPickupTest()
    {
        // The two differ in respawn time as well as rounds: the rifle's 0 brings it back once the
        // clock moves on, the pistol's -1 does not.
        mRifle = MakeResource("Rifle", 30, 2, 0.0f);
        mPistol = MakeResource("Pistol", 12, 0, -1.0f);
        // InteractionHook3 and InteractionHook4 refuse a player who lacks this bit.
        mPlayer->SetCanUse(WeaponPickupInstance::kUsableAsWeaponPickup);
    }
    WeaponPickupResource* MakeResource(const char* name, int primary, int secondary, float respawn)
    {
        auto* resource = Make<WeaponPickupResource>(name);
        resource->mNumPrimAmmo = primary;
        resource->mNumSecAmmo = secondary;
        resource->mRespawnTime = respawn;
        return resource;
    }
    WeaponPickupInstance* MakePickup(WeaponPickupResource* resource)
    {
        // The name is set between creation and Init. What runs inside CreateInstance therefore
        // still sees the name WeaponPickupInstance, and the sound test's expected transcript
        // relies on that order.
        auto* pickup = RttiCast<WeaponPickupInstance>(resource->CreateInstance(mDatabase, true));
        (void)pickup->SetName(String("Lying"));
        Init(pickup);
        return pickup;
    }
    // The hook returns null whether the weapon is given or refused, so the return value tells a
    // test nothing about the outcome; the pickup, the log and the transcript do.
    void Use(WeaponPickupInstance* pickup)
    {
        ControlState control;
        control.mUseButton.Write(true);
        EXPECT_EQ(pickup->InteractionHook5(mPlayer, int(WeaponPickupInstance::kUsableAsWeaponPickup), control),
                  nullptr);
    }
    // Primary rounds come first and secondary second. The copy into a vector lets gtest compare
    // and print them.
    static std::vector<int32_t> Ammo(const WeaponPickupInstance* pickup)
    {
        return std::vector<int32_t>(pickup->GetAmmo().begin(), pickup->GetAmmo().end());
    }

    WeaponPickupResource* mRifle = nullptr;
    WeaponPickupResource* mPistol = nullptr;
};

// In a swap the pickup stays in use: it gives its own weapon away and takes on the resource and
// rounds of the one dropped.
TEST_F(WeaponPickupTest, ASwapOffersTheDroppedWeaponWithItsClipAndSpare)
{
    WeaponPickupInstance* pickup = MakePickup(mRifle);
    ASSERT_EQ(Ammo(pickup), (std::vector<int32_t>{30, 2}));
    mServices.mGameSystem.mTime = 50.0f;
    mPlayer->mPickupResult = WeaponPickupInstance::kResultSwap;
    // Lower case on purpose of the lookup: the resource is named "Pistol" and must still be found.
    mPlayer->mDroppedWeapon = String("pistol");
    // A clip of 12 and 36 spare rounds arrive as one number, so the pickup then offers 48 primary
    // rounds.
    mPlayer->mDroppedAmmo.Add(12 + 36);
    mPlayer->mDroppedAmmo.Add(0);
    Use(pickup);
    EXPECT_EQ(mPlayer->mLog, std::vector<std::string>{"TakeWeapon Rifle 30 2"});
    EXPECT_EQ(pickup->GetResource(), mPistol);
    EXPECT_EQ(Ammo(pickup), (std::vector<int32_t>{48, 0}));
    // The clock stands at 50, yet no collection time is noted, because a swapped pickup still has
    // something to offer. For the same reason the AI is not told to remove it.
    EXPECT_EQ(pickup->GetCollectionTime(), 0.0f);
    EXPECT_EQ(Lines("InGameNotifications.SendWeaponPickupEvent"),
              std::vector<std::string>{"InGameNotifications.SendWeaponPickupEvent Player Lying 2"});
    EXPECT_TRUE(Lines("AIManager.RemoveObject").empty());

    // The rifle can be swapped back for the pistol it now offers.
    mPlayer->mDroppedWeapon = String("Rifle");
    // The decision is still a swap and the dropped rounds are still 48 and 0; only the dropped
    // weapon's name has changed.
    Use(pickup);
    EXPECT_EQ(mPlayer->mLog.back(), "TakeWeapon Pistol 48 0");
    EXPECT_EQ(pickup->GetResource(), mRifle);
}

// The player drops a weapon for which no WeaponPickupResource exists. The lookup by name finds
// nothing, so the pickup ends up without a resource, as if its weapon had simply been taken.
TEST_F(WeaponPickupTest, ASwapForAWeaponNoPickupDescribesLeavesItEmpty)
{
    WeaponPickupInstance* pickup = MakePickup(mPistol);
    mPlayer->mPickupResult = WeaponPickupInstance::kResultSwap;
    mPlayer->mDroppedWeapon = String("Shotgun");
    Use(pickup);
    EXPECT_EQ(pickup->GetResource(), nullptr);
    EXPECT_FALSE(pickup->CanRespawn());
}

TEST_F(WeaponPickupTest, ARespawnTimeOfZeroBringsATakenWeaponBackOnTheNextHostFrame)
{
    struct Case
    {
        const char* weapon;
        bool comesBack;
    };
    for (const Case& c : {Case{"Rifle", true}, Case{"Pistol", false}})
    {
        SCOPED_TRACE(c.weapon);
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address.
        WeaponPickupInstance* pickup = MakePickup(c.weapon == std::string("Rifle") ? mRifle : mPistol);
        mServices.mGameSystem.mTime = 10.0f;
        mPlayer->mPickupResult = WeaponPickupInstance::kResultNewWeapon;
        Use(pickup);
        EXPECT_EQ(mPlayer->mLog.back(), std::string("TakeWeapon ") + c.weapon + (c.comesBack ? " 30 2" : " 12 0"));
        ASSERT_EQ(pickup->GetResource(), nullptr);
        EXPECT_TRUE(pickup->GetAmmo().IsEmpty());
        // The clock still reads 10.0, the moment of the taking, so even a respawn time of 0 must
        // not bring the rifle back yet.
        pickup->Update(0.0f);
        EXPECT_EQ(pickup->GetResource(), nullptr);
        // Now the clock is past the taking and the rifle is due. Update gets a step of zero both
        // times, which shows that the return is timed by the game clock and not by the step.
        mServices.mGameSystem.mTime = 10.03f;
        pickup->Update(0.0f);
        EXPECT_EQ(pickup->GetResource() != nullptr, c.comesBack);
        if (c.comesBack)
        {
            EXPECT_EQ(Ammo(pickup), (std::vector<int32_t>{30, 2}));
            EXPECT_TRUE(pickup->IsVisible());
        }
    }
}

// On a machine that is not authoritative the pickup only predicts: it empties itself and queues
// the event, but gives the actor nothing.
TEST_F(WeaponPickupTest, AClientTakesThePickupAwayAtOnceAndWaitsForTheHost)
{
    struct Case
    {
        int result;
        bool keepsResource;
    };
    // Holds for all three cases, and ends with the fixture, which owns the services.
    mServices.mGameSystem.mAuthoritative = false;
    for (const Case& c :
         {Case{WeaponPickupInstance::kResultAmmo, true}, Case{WeaponPickupInstance::kResultNewWeapon, false},
          Case{WeaponPickupInstance::kResultSwap, false}})
    {
        SCOPED_TRACE(c.result);
        mServices.mTranscript.Clear();
        WeaponPickupInstance* pickup = MakePickup(mRifle);
        mPlayer->mPickupResult = c.result;
        Use(pickup);
        EXPECT_TRUE(mPlayer->mLog.empty());
        EXPECT_EQ(pickup->GetResource() != nullptr, c.keepsResource);
        // The rounds go in all three cases, even for the ammunition result, where the resource
        // stays.
        EXPECT_TRUE(pickup->GetAmmo().IsEmpty());
        // The queued event names the pickup before the player, the other way round from the sent
        // one, and ends with the result.
        EXPECT_EQ(Lines("InGameNotifications.QueueWeaponPickupEvent"),
                  std::vector<std::string>{"InGameNotifications.QueueWeaponPickupEvent Lying Player " +
                                           std::to_string(c.result)});
        // The shortened prefix catches any call whose name begins with Send, not just the weapon
        // pickup event.
        EXPECT_TRUE(Lines("InGameNotifications.Send").empty());
        // Only the host brings it back.
        mServices.mGameSystem.mTime += 100.0f;
        // The rifle's respawn time of 0 is long past by now, so on the host this Update would have
        // brought it back.
        pickup->Update(0.0f);
        EXPECT_EQ(pickup->GetResource() != nullptr, c.keepsResource);
    }
}

TEST_F(WeaponPickupTest, AmmunitionGoesOnlyWhereAFireModeHasRoomAndTheRestStays)
{
    // The rifle's fire modes hold 20 and 5 spare rounds.
    auto* weapon = Make<WeaponResource>("Rifle");
    // Room for spare rounds is clip size times clips: 10 * 2 = 20 for the first mode and 5 * 1 = 5
    // for the second.
    for (int32_t clip : {10, 5})
    {
        auto* mode = Make<WeaponFunctionResource>(clip == 10 ? "Rifle auto" : "Rifle grenade");
        mode->mClipSize = clip;
        mode->mMaxClips = clip == 10 ? 2 : 1;
        mode->mWeaponType = clip == 10 ? 2 : 3;
        Init(mode);
        AddCounted(weapon->mFunctions, mode);
    }
    // The weapon is set up only after both fire modes have been set up and attached to it.
    Init(weapon);
    auto* carrier = Make<CollectingActor>("Carrier");
    carrier->SetFlags(kEntityActor | kEntityPlayer | 0x100);
    carrier->SetCanUse(WeaponPickupInstance::kUsableAsWeaponPickup);
    // The 10 and 5 rounds fill the clips and leave no spare ones, so both modes start with all
    // their spare room free.
    ASSERT_TRUE(carrier->AddWeapon(String("Rifle"), 10, 5));
    WeaponInstanceService* rifle = carrier->GetWeapon(0);
    ASSERT_EQ(rifle->GetFireModeCount(), 2);
    // The call returns how many rounds were accepted. All 5 fit, and the second mode is now full.
    ASSERT_EQ(rifle->GetFireMode(1)->AddSpareAmmo(5), 5);
    // Changed before MakePickup, since a new pickup takes its rounds from the resource.
    mRifle->mNumPrimAmmo = 15;
    WeaponPickupInstance* pickup = MakePickup(mRifle);

    carrier->mPickupResult = WeaponPickupInstance::kResultAmmo;
    ControlState control;
    (void)pickup->InteractionHook5(carrier, 4, control);
    // The first mode had 0 spare rounds and room for 20, so it takes all 15.
    EXPECT_EQ(rifle->GetFireMode(0)->GetSpareAmmo(), 15);
    // The second mode was full, so its 2 rounds stay, and a pickup with rounds left keeps its
    // resource.
    EXPECT_EQ(Ammo(pickup), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(pickup->GetResource(), mRifle);

    // Another carrier with room in the second fire mode takes the rest, and the pickup is taken.
    auto* other = Make<CollectingActor>("Other");
    other->SetFlags(kEntityActor | kEntityPlayer | 0x100);
    // This rifle's second mode has its clip loaded but no spare rounds, so there is room for the 2
    // that were left.
    ASSERT_TRUE(other->AddWeapon(String("Rifle"), 10, 5));
    other->mPickupResult = WeaponPickupInstance::kResultAmmo;
    (void)pickup->InteractionHook5(other, 4, control);
    EXPECT_EQ(other->GetWeapon(0)->GetFireMode(1)->GetSpareAmmo(), 2);
    // Once the last rounds are gone the pickup counts as taken, though the weapon itself was never
    // handed over.
    EXPECT_EQ(pickup->GetResource(), nullptr);
    EXPECT_TRUE(pickup->GetAmmo().IsEmpty());
}

TEST_F(WeaponPickupTest, NothingIsGivenWhenTheActorRefuses)
{
    WeaponPickupInstance* pickup = MakePickup(mRifle);
    mPlayer->mPickupResult = WeaponPickupInstance::kResultNothing;
    Use(pickup);
    EXPECT_TRUE(mPlayer->mLog.empty());
    EXPECT_EQ(pickup->GetResource(), mRifle);
    // This prefix covers sent and queued events alike: a refusal is reported to nobody.
    EXPECT_TRUE(Lines("InGameNotifications").empty());
}

TEST_F(WeaponPickupTest, OnlyPlayersAllowedToPickUpMayUseIt)
{
    WeaponPickupInstance* pickup = MakePickup(mRifle);
    UsePlacement placement;
    EXPECT_TRUE(pickup->InteractionHook3(mPlayer, placement));
    EXPECT_EQ(placement.mPrompt, 7);
    // With no use bits set, both hooks must refuse.
    mPlayer->SetCanUse(0);
    EXPECT_FALSE(pickup->InteractionHook3(mPlayer, placement));
    EXPECT_FALSE(pickup->InteractionHook4(mPlayer, 4));
    mPlayer->SetCanUse(WeaponPickupInstance::kUsableAsWeaponPickup);
    // The use bit has just been restored, so it is the missing player flag alone that makes the
    // hook refuse here.
    mPlayer->SetFlags(kEntityActor | kEntityAI);
    EXPECT_FALSE(pickup->InteractionHook3(mPlayer, placement));
    EXPECT_EQ(pickup->GetUsableAs(), WeaponPickupInstance::kUsableAsWeaponPickup);
}

// A swap depends on this lookup to turn the dropped weapon's name into a resource. An unknown name
// gives null, which leaves the pickup empty.
TEST_F(WeaponPickupTest, TheResourceIsFoundByTheWeaponsNameWithoutRegardToCase)
{
    EXPECT_EQ(FindWeaponPickupResource(String("RIFLE")), mRifle);
    EXPECT_EQ(FindWeaponPickupResource(String("Knife")), nullptr);
}

TEST_F(WeaponPickupTest, ACheckpointBringsBackTheOfferAndShowsItExactlyWithAResource)
{
    WeaponPickupInstance* pickup = MakePickup(mRifle);
    CheckpointStream saved;
    pickup->SaveState(saved);
    mPlayer->mPickupResult = WeaponPickupInstance::kResultNewWeapon;
    Use(pickup);
    // Hidden by hand, so that the check for visibility below can only pass if LoadState shows the
    // pickup again.
    pickup->SetVisible(false);
    // Turns the stream that was just written round for reading; the same object serves both ways.
    saved.StartReading();
    pickup->LoadState(saved);
    ASSERT_FALSE(saved.HasReadFailed());
    EXPECT_EQ(pickup->GetResource(), mRifle);
    EXPECT_EQ(Ammo(pickup), (std::vector<int32_t>{30, 2}));
    EXPECT_TRUE(pickup->IsVisible());
}

// LoadState must check a record in full before it applies any of it. Each case spoils one number
// and expects the read to fail with resource, rounds and visibility as they were.
TEST_F(WeaponPickupTest, ASpoiltRecordIsRefusedAndChangesNothing)
{
    WeaponPickupInstance* pickup = MakePickup(mRifle);
    CheckpointStream saved;
    pickup->SaveState(saved);
    // An unspoilt copy. Each case patches a fresh copy of it, so the errors do not add up.
    std::vector<uint8_t> good(saved.GetBytes(), saved.GetBytes() + saved.GetSize());
    // The last twelve bytes: the count (2) and the two entries.
    const size_t countAt = good.size() - 12;
    struct Case
    {
        const char* what;
        size_t at;
        int32_t value;
    };
    // The count sits at countAt, the primary rounds 4 bytes on and the secondary 8 bytes on. A
    // count of 3 would need 12 bytes of entries where only 8 are left, while counts of 9 and -1
    // and rounds of -5 or two thousand million are out of range in themselves.
    const Case cases[] = {
        {"count 9", countAt, 9},
        {"count -1", countAt, -1},
        {"negative rounds", countAt + 4, -5},
        {"huge rounds", countAt + 8, 2000000000},
        {"count past the end", countAt, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        // Copied bytewise, as the offset need not be aligned for an int32_t.
        std::memcpy(bytes.data() + c.at, &c.value, 4);
        std::unique_ptr<CheckpointStream> spoilt = saved.CopyWithBytes(bytes.data(), int(bytes.size()));
        spoilt->StartReading();
        // A successful load would show the pickup, so one that is still hidden afterwards proves
        // that the refused load left it alone.
        pickup->SetVisible(false);
        pickup->LoadState(*spoilt);
        EXPECT_TRUE(spoilt->HasReadFailed());
        EXPECT_EQ(pickup->GetResource(), mRifle);
        EXPECT_EQ(Ammo(pickup), (std::vector<int32_t>{30, 2}));
        EXPECT_FALSE(pickup->IsVisible());
    }
}

TEST_F(WeaponPickupTest, TheAIIsToldWhatItOffers)
{
    WeaponPickupInstance* pickup = MakePickup(mRifle);
    (void)pickup->Teleport(Vector3(10.0f, 0.0f, 5.0f), Quaternion::Identity, true);
    EXPECT_EQ(pickup->GetCollectableName(), String("Rifle"));
    EXPECT_TRUE(pickup->OffersWeapon());
    EXPECT_TRUE(pickup->OffersAmmo());
    EXPECT_FALSE(pickup->OffersHealth());
    Box box;
    pickup->GetCollectableBounds(box);
    // The rifle has no mesh here, so the bounds are a cube of one metre centred on the pickup: x
    // runs from 10 - 0.5 to 10 + 0.5, and z from 5 - 0.5 to 5 + 0.5.
    EXPECT_EQ(box.mMin, Vector3(9.5f, -0.5f, 4.5f));
    EXPECT_EQ(box.mMax, Vector3(10.5f, 0.5f, 5.5f));
}

TEST_F(WeaponPickupTest, TheUsersCapsuleMustMeetThePickupsBoxEdgesIncluded)
{
    auto* mesh = Make<RegularStaticMeshResource>("RiflePickup");
    mesh->mBounds = Box(Vector3(-0.5f, -0.5f, 0.0f), Vector3(0.5f, 0.5f, 0.25f));
    mRifle->mMesh.Reset(mesh);
    WeaponPickupInstance* pickup = MakePickup(mRifle);
    struct Case
    {
        Vector3 at;
        bool usable;
    };
    // The box reaches 0.5 sideways and from 0 to 0.25 in height; the capsule has a radius of 0.25
    // and a height of 1.8. At x 0.75 they just touch, as 0.5 + 0.25 = 0.75, and at 0.8 they miss.
    // Feet at 0.25 stand on the box's top. From -1.8 the head reaches 0, its underside, and from
    // -1.9 only -0.1.
    const Case cases[] = {
        {Vector3(0.75f, 0.0f, 0.0f), true},  {Vector3(0.8f, 0.0f, 0.0f), false}, {Vector3(0.0f, -0.75f, 0.0f), true},
        {Vector3(0.0f, 0.0f, 0.25f), true},  {Vector3(0.0f, 0.0f, 0.3f), false}, {Vector3(0.0f, 0.0f, -1.8f), true},
        {Vector3(0.0f, 0.0f, -1.9f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y << " " << c.at.z);
        (void)mPlayer->Teleport(c.at, Quaternion::Identity, true);
        // A move works the size out afresh from the bounds: the test's capsule is set after it.
        mPlayer->SetSize(1.8f, 0.25f);
        EXPECT_EQ(pickup->InteractionHook4(mPlayer, 4), c.usable);
    }
    // Without a resource there is nothing to use.
    mPlayer->mPickupResult = WeaponPickupInstance::kResultNewWeapon;
    (void)mPlayer->Teleport(Vector3(), Quaternion::Identity, true);
    Use(pickup);
    // The player stands at the pickup's origin, well within reach, so this refusal comes from the
    // missing resource.
    EXPECT_FALSE(pickup->InteractionHook4(mPlayer, 4));
}

// Sounds are registered with a scale that shrinks their own range to 15 metres. The gunshot
// carries 60, so its scale is 15 / 60 = 0.25.
TEST_F(WeaponPickupTest, TheWeaponsSoundsAreHeardFifteenMetresFromThePickupWhileItLies)
{
    auto* gunshot = Make<SoundResource>("Gunshot");
    gunshot->GetHwSound()->mMaxDist = 60.0f;
    auto* weapon = Make<WeaponResource>("Rifle");
    auto* mode = Make<WeaponFunctionResource>("Rifle auto");
    mode->mFiringSound.Reset(gunshot);
    Init(mode);
    // Weapon and fire mode must be complete before MakePickup, as the pickup finds the weapon's
    // sounds while it is being made.
    AddCounted(weapon->mFunctions, mode);
    WeaponPickupInstance* pickup = MakePickup(mRifle);
    // Registered as the pickup is made, and afresh at its set-up, once at a time.
    EXPECT_EQ(Lines("GameSoundPlayer."),
              (std::vector<std::string>{
                  "GameSoundPlayer.RemoveOwner WeaponPickupInstance",
                  "GameSoundPlayer.RegisterOwnerSound WeaponPickupInstance Gunshot group 4 scale 0.250000",
                  "GameSoundPlayer.RemoveOwner Lying",
                  "GameSoundPlayer.RegisterOwnerSound Lying Gunshot group 4 scale 0.250000"}));
    mServices.mTranscript.Clear();
    mPlayer->mPickupResult = WeaponPickupInstance::kResultNewWeapon;
    Use(pickup);
    // Taking the weapon withdraws the sounds exactly once and, with no resource left, nothing
    // takes their place.
    EXPECT_EQ(Lines("GameSoundPlayer.RemoveOwner"), std::vector<std::string>{"GameSoundPlayer.RemoveOwner Lying"});
    // A pickup that leaves the level takes its registrations along.
    WeaponPickupInstance* other = MakePickup(mRifle);
    (void)other->SetName(String("Other"));
    // Cleared after MakePickup, whose own RemoveOwner calls would otherwise be counted below.
    mServices.mTranscript.Clear();
    mDatabase->RemoveObject(other);
    EXPECT_EQ(Lines("GameSoundPlayer.RemoveOwner"), std::vector<std::string>{"GameSoundPlayer.RemoveOwner Other"});
}

// The HUD of a player with a view: a weapon he does not carry lying within reach shows its prompt (slot 1), and a
// weapon taken shows the picked-up icon (slot 0), each with the pickup's HUD image; without an image, or for an actor
// without a view, nothing shows.
TEST_F(WeaponPickupTest, ThePlayersHudShowsTheWeaponsPromptWhileItLiesAndItsIconOnceTaken)
{
    mPlayer->SetFlags(mPlayer->GetFlags() | kEntityPlayer);
    auto* view = Make<FirstPerson>("View");
    mServices.mGameSystem.mPlayers.push_back({mPlayer, view});
    view->SetOwner(mPlayer);
    // Holds a reference of its own through the loop, so the image outlives the case that sets the
    // resource's texture to null.
    Counted<Texture> image(new Texture());
    struct Case
    {
        int mResult;
        bool mImage;
        int mSlot;
    };
    // The last value is the slot expected to show. The -1 matches neither slot, so both must be
    // empty when there is no image.
    const Case cases[] = {
        {WeaponPickupInstance::kResultNothing, true, 1},
        {WeaponPickupInstance::kResultNewWeapon, true, 0},
        {WeaponPickupInstance::kResultNothing, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mResult << " " << c.mImage);
        mRifle->mHudTexture.Reset(c.mImage ? image.Get() : nullptr);
        HudState* hud = view->GetHudState();
        // Clears the notices of the case before, which would otherwise still stand in the other
        // slot.
        hud->Reset();
        // A new pickup for each case, because the second case takes its weapon.
        WeaponPickupInstance* pickup = MakePickup(mRifle);
        mPlayer->mPickupResult = c.mResult;
        Use(pickup);
        for (int slot = 0; slot < 2; ++slot)
        {
            SCOPED_TRACE(slot);
            EXPECT_EQ(hud->mWeaponPickupNotices[slot].mPresent, slot == c.mSlot ? 1 : 0);
            if (slot == c.mSlot)
            {
                EXPECT_EQ(hud->mWeaponPickupNotices[slot].mPickup.Get(), static_cast<CoreObject*>(image.Get()));
            }
        }
    }
    // Undoes the links in the test's own body: the texture, the view's owner and the player entry
    // are let go while the objects they refer to still exist.
    mRifle->mHudTexture = nullptr;
    view->SetOwner(nullptr);
    mServices.mGameSystem.mPlayers.clear();
}

} // namespace
