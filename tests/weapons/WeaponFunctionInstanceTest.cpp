/*
 * Tests how a fire mode moves rounds between its clip and its pool, reloads, shares ammunition
 * with another mode and drives its muzzle flash. The fixture supplies one resource and one holder;
 * MakeLoaded builds a mode on them with a chosen clip and pool, and the tests then act on the mode
 * and read back counts, state bits and recorded sounds. A mode reads its resource as it runs, so a
 * test that changes a field such as mMaxClips also changes the limits of a mode it has already
 * made.
 */
#include "weapons/WeaponFunctionInstance.h"

#include "effects/game/MuzzleFlash.h"
#include "lighting/DynamicOmniLight.h"
#include "tests/support/WeaponFunctionServiceContract.h"
#include "tests/weapons/FireModeTestSupport.h"

#include <gtest/gtest.h>

namespace
{

class WeaponFunctionInstanceTest : public FireModeWorld
{
protected:
    WeaponFunctionInstanceTest()
    {
        mResource = MakeResource();
        // Three clips of 30 rounds give a pool limit of 90, the number several tests below count
        // on. The holder's flags matter too: an AI soldier of the UCF selects no holder block in
        // the story game, so the limit comes from the resource's own mMaxClips and not from a
        // block.
        mResource->mClipSize = 30;
        mResource->mMaxClips = 3;
        mHolder = MakeHolder(kEntityAI | kEntityUCF);
    }

    // A fire mode with exactly this clip and pool.
    WeaponFunctionInstance* MakeLoaded(int32_t clip, int32_t pool)
    {
        // With no initial rounds a plain resource leaves the clip and pool at 0, so the two calls
        // below set them. The pool comes out as asked while it is at most 90 and mWeaponType is
        // not 9, since that type takes the pool's rounds into the clip.
        WeaponFunctionInstance* mode = MakeFireMode(mResource.Get(), mHolder, 0);
        mode->SetClipCount(clip);
        (void)mode->AddAmmoToPool(pool);
        return mode;
    }

    // Holds a reference for the whole test, so the raw pointers handed out with Get() stay valid.
    Counted<WeaponFunctionResource> mResource;
    FireModeHolder* mHolder = nullptr;
};

// AddAmmo returns the number of rounds it took, not the number offered, so a caller can tell what
// is left over.
TEST_F(WeaponFunctionInstanceTest, AddAmmoFillsTheClipThenThePoolUpToItsLimit)
{
    WeaponFunctionInstance* mode = MakeFireMode(mResource.Get(), mHolder, 0);
    // The clip takes 30 and the pool the other 70. The next 100 meet a full clip and a pool with
    // room for 90 - 70 = 20, and after that nothing fits.
    EXPECT_EQ(mode->AddAmmo(100), 100);
    EXPECT_EQ(mode->GetClip(), 30);
    EXPECT_EQ(mode->GetPool(), 70);
    EXPECT_EQ(mode->AddAmmo(100), 20);
    EXPECT_EQ(mode->GetPool(), 90);
    EXPECT_EQ(mode->AddAmmo(5), 0);

    // A pool above its limit (the limit shrank) takes nothing, the clip still does.
    mode->SetClipCount(10);
    // The limit is now 1 * 30 = 30 while the pool holds 90. The room in the pool must count as
    // zero and not as -60, so 30 - 10 = 20 rounds go into the clip and the surplus in the pool is
    // not cut away.
    mResource->mMaxClips = 1;
    EXPECT_EQ(mode->AddAmmo(50), 20);
    EXPECT_EQ(mode->GetClip(), 30);
    EXPECT_EQ(mode->GetPool(), 90);
}

// Plain modes split the initial rounds as AddAmmo does: 45 become 30 in the clip and 15 in the
// pool. An unlimited mode keeps its pool at 0 and starts with at least one round in the clip, even
// when it is given none.
TEST_F(WeaponFunctionInstanceTest, CreationLoadsTheInitialRoundsIntoTheClip)
{
    struct Case
    {
        const char* name;
        bool unlimited;
        int32_t rounds;
        int32_t clip;
        int32_t pool;
    };
    const Case cases[] = {
        {"plain, empty", false, 0, 0, 0},  {"plain, 45 rounds", false, 45, 30, 15}, {"unlimited, empty", true, 0, 1, 0},
        {"unlimited, one", true, 1, 1, 0}, {"unlimited, five", true, 5, 5, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mResource->mUnlimited = c.unlimited;
        WeaponFunctionInstance* mode = MakeFireMode(mResource.Get(), mHolder, c.rounds);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->GetResource(), mResource.Get());
        EXPECT_EQ(mode->GetHolder(), mHolder);
        EXPECT_EQ(mode->GetClip(), c.clip);
        EXPECT_EQ(mode->GetPool(), c.pool);
        EXPECT_NE(mode->GetState() & WeaponFunctionInstance::kStateSpreadTracking, 0u);
        EXPECT_FLOAT_EQ(mode->GetFireCooldown(), 0.1f);
    }
    // Without a resource Create returns null instead of a mode, so callers have to check the
    // result.
    EXPECT_EQ(WeaponFunctionInstance::Create(nullptr, mHolder, 5), nullptr);
}

TEST_F(WeaponFunctionInstanceTest, AClipReloadGivesTheOldClipBackUnlessANewClipWentIn)
{
    // Aborted before "Insert Clip": the old clip comes back.
    WeaponFunctionInstance* aborted = MakeLoaded(12, 40);
    // Starting a clip reload moves the 12 rounds into the pool, 40 + 12 = 52, and remembers the 12
    // as pending. Finishing without a new clip takes the same 12 out again; a pending count of -1
    // then means that no clip waits to be given back, which 0 could not say because an empty clip
    // can be pending too.
    aborted->StartReload();
    EXPECT_TRUE(aborted->IsReloading());
    EXPECT_EQ(aborted->GetClip(), 0);
    EXPECT_EQ(aborted->GetPool(), 52);
    EXPECT_EQ(aborted->GetPendingReload(), 12);
    aborted->FinishReload();
    EXPECT_FALSE(aborted->IsReloading());
    EXPECT_EQ(aborted->GetClip(), 12);
    EXPECT_EQ(aborted->GetPool(), 40);
    EXPECT_EQ(aborted->GetPendingReload(), -1);

    struct Case
    {
        int32_t clip;
        int32_t pool;
        int32_t newClip;
        int32_t newPool;
    };
    // "Insert Clip" (Activate without ending the reload), then "Reload End".
    const Case cases[] = {{12, 40, 30, 22}, {5, 10, 15, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clip * 100 + c.pool);
        // Each case needs a fresh mode, because the reload leaves changed counts and an armed
        // state behind.
        WeaponFunctionInstance* mode = MakeLoaded(c.clip, c.pool);
        mode->StartReload();
        mode->Activate(false);
        EXPECT_TRUE(mode->IsReloading());
        EXPECT_EQ(mode->GetClip(), c.newClip);
        EXPECT_EQ(mode->GetPool(), c.newPool);
        mode->Activate(true);
        EXPECT_FALSE(mode->IsReloading());
        // A finish after the new clip changes nothing.
        mode->FinishReload();
        EXPECT_EQ(mode->GetClip(), c.newClip);
    }
}

// The choice of sound is made once per reload, at StartReload, and FinishReload destroys the sound
// instance that was started.
TEST_F(WeaponFunctionInstanceTest, ReloadSoundsTellAnEmptyPoolFromAFullOne)
{
    Counted<SoundResource> reload = MakeSound("ReloadSound");
    Counted<SoundResource> empty = MakeSound("EmptySound");
    mResource->mReloadSound = reload;
    mResource->mEmptySound = empty;
    WeaponFunctionInstance* full = MakeLoaded(3, 10);
    full->StartReload();
    full->StartReload(); // nothing while reloading
    EXPECT_EQ(CountSoundStarts("ReloadSound"), 1);
    full->FinishReload();
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.DestroyInstance").size(), 1u);

    // A clip reload puts the clip back into the pool first: only an empty clip and pool play "Empty".
    WeaponFunctionInstance* dry = MakeLoaded(0, 0);
    dry->StartReload();
    EXPECT_EQ(CountSoundStarts("EmptySound"), 1);
}

// The number moved is the smallest of the rounds asked for, the rounds in the pool and the room in
// the clip, and a negative request moves nothing. With 28 in the clip, 10 in the pool and 5 asked
// for, the room of 2 decides: 30 and 8.
TEST_F(WeaponFunctionInstanceTest, MoveAmmoNeverEmptiesThePoolBelowZeroNorOverfillsTheClip)
{
    mResource->mClipBasedReload = false;
    struct Case
    {
        const char* name;
        int32_t clip;
        int32_t pool;
        int32_t rounds;
        int32_t newClip;
        int32_t newPool;
    };
    const Case cases[] = {
        {"one round", 10, 5, 1, 11, 4},           {"empty pool", 10, 0, 1, 10, 0},
        {"full clip", 30, 5, 1, 30, 5},           {"more than the pool", 10, 2, 5, 12, 0},
        {"more than the room", 28, 10, 5, 30, 8}, {"negative", 10, 5, -3, 10, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WeaponFunctionInstance* mode = MakeLoaded(c.clip, c.pool);
        mode->MoveAmmo(c.rounds);
        EXPECT_EQ(mode->GetClip(), c.newClip);
        EXPECT_EQ(mode->GetPool(), c.newPool);
    }
}

// For weapon type 9 the clip is the whole store: AddAmmoToPool fills it up to the clip size, the
// pool stays at 0, and CanTakeAmmo turns false once the clip is full.
TEST_F(WeaponFunctionInstanceTest, ChainGunPoolsIntoItsClip)
{
    Counted<SoundResource> addAmmo = MakeSound("AddAmmoSound");
    mResource->mAddAmmoSound = addAmmo;
    mResource->mWeaponType = 9;
    WeaponFunctionInstance* gun = MakeLoaded(0, 0);
    EXPECT_TRUE(gun->CanTakeAmmo());
    EXPECT_EQ(gun->AddAmmoToPool(50), 30);
    EXPECT_EQ(gun->GetClip(), 30);
    EXPECT_EQ(gun->GetPool(), 0);
    EXPECT_FALSE(gun->CanTakeAmmo());
    EXPECT_EQ(gun->AddAmmoToPool(5), 0);
    // One sound for three calls: the zero rounds added by MakeLoaded and the 5 that were refused
    // are silent, so the sound tells that rounds were really taken.
    EXPECT_EQ(CountSoundStarts("AddAmmoSound"), 1);

    // Type 4 shows the ordinary rule on the same resource. The negative amount is taken as
    // nothing, the pool stops at 90 and the clip stays empty, yet CanTakeAmmo is already false:
    // here it follows the pool. The sound count of 2 includes the chain gun's one.
    mResource->mWeaponType = 4;
    WeaponFunctionInstance* pistol = MakeLoaded(0, 0);
    EXPECT_EQ(pistol->AddAmmoToPool(-5), 0);
    EXPECT_EQ(pistol->AddAmmoToPool(100), 90);
    EXPECT_EQ(pistol->GetClip(), 0);
    EXPECT_FALSE(pistol->CanTakeAmmo());
    EXPECT_EQ(CountSoundStarts("AddAmmoSound"), 2);
}

TEST_F(WeaponFunctionInstanceTest, ASharedSecondaryUsesThePrimarysAmmunition)
{
    WeaponFunctionInstance* primary = MakeLoaded(20, 30);
    Counted<WeaponFunctionResource> secondaryResource = MakeResource();
    secondaryResource->mShareWithPrimary = true;
    secondaryResource->mClipSize = 5;
    // With a clip size of 5, the 8 rounds start as 5 in the clip and 3 in the pool. Sharing adds
    // clip to clip and pool to pool, so the primary goes from 20 and 30 to 25 and 33, and from
    // then on the secondary reads and writes the primary's counts.
    WeaponFunctionInstance* secondary = MakeFireMode(secondaryResource.Get(), mHolder, 8);
    EXPECT_FALSE(secondary->ShareAmmoWith(nullptr));
    EXPECT_TRUE(secondary->CanTakeAmmo());
    ASSERT_TRUE(secondary->ShareAmmoWith(primary));
    EXPECT_TRUE(secondary->SharesAmmo());
    EXPECT_TRUE(secondary->SharesPrimaryAmmo());
    EXPECT_FALSE(secondary->CanTakeAmmo());
    EXPECT_EQ(primary->GetClip(), 25);
    EXPECT_EQ(primary->GetPool(), 33);
    EXPECT_EQ(secondary->GetClip(), 25);
    // Sharing twice pools nothing again.
    EXPECT_TRUE(secondary->ShareAmmoWith(primary));
    EXPECT_EQ(primary->GetClip(), 25);
    secondary->SetClipCount(4);
    EXPECT_EQ(primary->GetClip(), 4);
}

// Activate makes the mode ready and fills an empty clip from the pool, 45 rounds becoming 30 and
// 15. Deactivate ends a running reload, whereas Reset, tested in the second half, does not clear
// that bit.
TEST_F(WeaponFunctionInstanceTest, ActivateArmsTheFireModeAndRefillsAnEmptyClip)
{
    WeaponFunctionInstance* mode = MakeLoaded(0, 45);
    EXPECT_FALSE(mode->IsReady());
    mode->Activate(true);
    EXPECT_TRUE(mode->IsReady());
    EXPECT_EQ(mode->GetClip(), 30);
    EXPECT_EQ(mode->GetPool(), 15);
    mode->StartReload();
    mode->Deactivate();
    EXPECT_FALSE(mode->IsReloading());

    mode->SetStance(WeaponFunctionInstance::kStanceProne);
    mode->SetFuseOverride(2.0f);
    mode->StartReload();
    mode->Reset();
    EXPECT_FALSE(mode->IsReady());
    EXPECT_EQ(mode->GetStance(), WeaponFunctionInstance::kStanceStanding);
    // -1 stands for no override, so the 2 seconds set above no longer apply.
    EXPECT_EQ(mode->GetFuseOverride(), -1.0f);
    // Reset gives a pending clip back but leaves the state word (the reloading bit) alone.
    EXPECT_EQ(mode->GetClip(), 30);
    EXPECT_TRUE(mode->IsReloading());
}

TEST_F(WeaponFunctionInstanceTest, ReplacingTheResourceAndLeavingTheDatabase)
{
    Counted<MuzzleFlashResource> flash(new MuzzleFlashResource());
    mResource->mMuzzleFlash = flash;
    WeaponFunctionInstance* mode = MakeLoaded(5, 0);
    ASSERT_NE(mode->GetMuzzleFlash(), nullptr);
    // A reference of the test's own keeps the flash alive after the mode lets go of it, so the
    // last check can still use the pointer.
    Counted<MuzzleFlashInstance> flashInstance(mode->GetMuzzleFlash());
    EXPECT_TRUE(mDatabase->Contains(flashInstance.Get()));

    Counted<WeaponFunctionResource> other = MakeResource();
    // The first argument is the object looked for and the second its replacement. The mode does
    // not hold the other resource yet, so this call leaves it alone; the next one, with the
    // arguments swapped, matches.
    mode->ReplaceReferences(other.Get(), mResource.Get());
    EXPECT_EQ(mode->GetResource(), mResource.Get());
    mode->ReplaceReferences(mResource.Get(), other.Get());
    EXPECT_EQ(mode->GetResource(), other.Get());

    // Taking the mode out of the database also takes out the flash it brought in, and the mode
    // drops its pointer to it.
    mDatabase->RemoveObject(mode);
    EXPECT_EQ(mode->GetMuzzleFlash(), nullptr);
    EXPECT_FALSE(mDatabase->Contains(flashInstance.Get()));
}

// A holder with an entry in the player table gets a first-person flash: its meshes hidden from the world (the hands
// draw them) and, when the fire mode names one, the first-person look.
TEST_F(WeaponFunctionInstanceTest, APlayersFlashIsFirstPersonWithItsOwnLookWhenOneIsNamed)
{
    struct Case
    {
        const char* mName;
        bool mPlayer;
        bool mFirstPersonLook;
        bool mHidden;
        bool mFirstPersonShown;
    };
    const Case cases[] = {
        {"player with a first-person look", true, true, true, true},
        {"player without one", true, false, true, false},
        {"other holder", false, true, false, false},
    };
    Counted<MuzzleFlashResource> flash(new MuzzleFlashResource());
    Counted<MuzzleFlashResource> firstPerson(new MuzzleFlashResource());
    mResource->mMuzzleFlash = flash;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mResource->mMuzzleFlashFirstPerson = c.mFirstPersonLook ? firstPerson : Counted<MuzzleFlashResource>();
        // Cases share one holder, so the entry of the case before has to go first. The table is
        // filled before MakeLoaded, which has the entry in place whenever the mode sets up its
        // flash.
        mServices.mGameSystem.mPlayers.clear();
        if (c.mPlayer)
        {
            mServices.mGameSystem.mPlayers.push_back({mHolder, nullptr});
        }
        WeaponFunctionInstance* mode = MakeLoaded(5, 0);
        MuzzleFlashInstance* instance = mode->GetMuzzleFlash();
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->AreMeshesHidden(), c.mHidden);
        instance->Fire();
        EXPECT_EQ(instance->GetCurrentFlash(), c.mFirstPersonShown ? firstPerson.Get() : flash.Get());
    }
    mServices.mGameSystem.mPlayers.clear();
}

// Reset ends a flash in progress: no mesh sequence and the light off and hidden, so the next shot starts it afresh.
TEST_F(WeaponFunctionInstanceTest, ResetEndsTheMuzzleFlashInProgress)
{
    Counted<MuzzleFlashResource> flash(new MuzzleFlashResource());
    mResource->mMuzzleFlash = flash;
    WeaponFunctionInstance* mode = MakeLoaded(5, 0);
    MuzzleFlashInstance* instance = mode->GetMuzzleFlash();
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->GetLight(), nullptr);
    instance->Fire();
    ASSERT_TRUE(instance->IsActive());
    // Fire must have put the light into its attack phase first, or the checks after Reset would
    // hold for a flash that had not begun.
    ASSERT_EQ(instance->GetLightPhase(), MuzzleFlashInstance::kAttack);
    mode->Reset();
    EXPECT_FALSE(instance->IsActive());
    EXPECT_EQ(instance->GetMeshIndex(), 0);
    EXPECT_EQ(instance->GetLightPhase(), MuzzleFlashInstance::kOff);
    EXPECT_FALSE(instance->GetLight()->IsVisible());
    instance->Fire();
    EXPECT_EQ(instance->GetLightPhase(), MuzzleFlashInstance::kAttack);
    EXPECT_TRUE(instance->GetLight()->IsVisible());
}

// The frame call governs bit 0x4 and the case eject bit 0x8. Clearing one must leave the other,
// which is why the mask goes from 0xC to 0x8 and then to 0.
TEST_F(WeaponFunctionInstanceTest, MuzzleFlashFrameAndCaseEjectSetTheirStateBits)
{
    WeaponFunctionInstance* mode = MakeLoaded(5, 0);
    mode->SetMuzzleFlashFrame(true, Matrix4x4::Identity);
    mode->SetCaseEjectEnabled(true);
    EXPECT_EQ(mode->GetState() & 0xC, 0xCu);
    mode->SetMuzzleFlashFrame(false, Matrix4x4::Identity);
    EXPECT_EQ(mode->GetState() & 0xC, 0x8u);
    mode->SetCaseEjectEnabled(false);
    EXPECT_EQ(mode->GetState() & 0xC, 0x0u);
}

} // namespace

// Runs the tests shared by implementations of the service against the modes that FireModeMaker
// supplies. The first argument becomes a prefix of the test names, so the same contract can be
// instantiated for another type without a clash.
INSTANTIATE_TYPED_TEST_SUITE_P(WeaponFunctionInstance, WeaponFunctionServiceContract, FireModeMaker);

namespace
{

// What the first-person view asks of the real fire mode: the resource's zoom and "FireFromCamera", its muzzle flash
// through the interface, and the muzzle it places from the view as the flash's frame.
TEST_F(WeaponFunctionInstanceTest, TheViewReadsTheResourcesZoomAndPlacesTheMuzzleFlash)
{
    Counted<MuzzleFlashResource> flash(new MuzzleFlashResource());
    mResource->mMuzzleFlash = flash;
    mResource->mReflexScope = true;
    mResource->mZoomStart = 2.0f;
    mResource->mZoomMax = 4.0f;
    mResource->mZoomDuration = 0.5f;
    mResource->mFireFromCamera = false;
    Counted<SoundResource> zoomSound = MakeSound("Sniper Zoom");
    mResource->mSniperZoomSound = zoomSound;
    // Held through the interface on purpose, so the calls below go the way the view's calls do.
    WeaponFunctionService* mode = MakeLoaded(5, 0);
    const FireModeZoom zoom = mode->GetZoom();
    EXPECT_TRUE(zoom.mReflexScope);
    EXPECT_EQ(zoom.mStart, 2.0f);
    EXPECT_EQ(zoom.mMax, 4.0f);
    EXPECT_EQ(zoom.mDuration, 0.5f);
    EXPECT_EQ(zoom.mSound, zoomSound.Get());
    EXPECT_FALSE(mode->FiresFromCamera());
    ASSERT_NE(mode->GetMuzzleFlash(), nullptr);

    // The state word is read from the concrete class. The cast is valid because MakeLoaded
    // returned a WeaponFunctionInstance.
    auto* real = static_cast<WeaponFunctionInstance*>(mode);
    Matrix4x4 muzzle = Matrix4x4::Identity;
    muzzle.SetRow3(3, Vector3(1.0f, 2.0f, 3.0f));
    mode->SetMuzzleTransform(true, muzzle);
    EXPECT_NE(real->GetState() & WeaponFunctionInstance::kStateMuzzleFlashBone, 0u);
    // Passing false clears the bit even though a matrix comes with it, so the flag decides whether
    // the frame counts.
    mode->SetMuzzleTransform(false, muzzle);
    EXPECT_EQ(real->GetState() & WeaponFunctionInstance::kStateMuzzleFlashBone, 0u);
}

} // namespace
