#include "ai/bodies/weapons/AIWeaponInterfaceZor.h"

#include "ai/bodies/weapons/AIWeaponGun.h"
#include "tests/ai/AIHarness.h"
#include "tests/ai/bodies/weapons/AIWeaponTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using weapon_test::Soldier;
using weapon_test::WeaponWorld;

namespace
{

std::string DrawLine(uint32_t state)
{
    char line[64];
    std::snprintf(line, sizeof(line), "rng AIWeapon burst 0x%08X", state);
    return line;
}

uint32_t Step(uint32_t state)
{
    return state * AIRandom::kMultiplier + AIRandom::kIncrement;
}

struct InterfaceFixture : WeaponWorld
{
    InterfaceFixture()
    {
        mSoldier = MakeSoldier(Vector3(1.0f, 2.0f, 0.0f), mBlue);
        mResource = MakeFireModeResource("Rifle", 2);
        mMode = MakeFireMode(mResource, mSoldier, 40);
        mGun = MakeWeapon<AIWeaponGun>(mSoldier, mMode, "v36_full_auto");
    }

    // One shot of the fire mode, as its update would fire it.
    void Shoot()
    {
        mMode->Activate(true);
        ASSERT_TRUE(mMode->Fire(0.1f));
    }

    Soldier* mSoldier = nullptr;
    WeaponFunctionResource* mResource = nullptr;
    WeaponFunctionInstance* mMode = nullptr;
    Counted<AIWeaponGun> mGun;
};

} // namespace

// A burst's extra shots are one draw of the AI generator, (old state >> 16) mod (burstExtra + 1), even when burstExtra
// is 0 and the draw can only give 0: the draws after it see the generator stepped.
TEST_F(InterfaceFixture, EveryBurstDrawsOnceEvenWithoutExtraShots)
{
    struct Case
    {
        int32_t mMin;
        int32_t mExtra;
        uint32_t mState;
    };
    const Case cases[] = {
        {3, 0, 0u}, {3, 0, 0x3C6EF35Fu}, {5, 2, 0x3C6EF35Fu}, {8, 4, 0xD1CCF6E9u}, {1, 0, 0xFFFFFFFFu}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mState);
        mAI->GetRandom().SetState(c.mState);
        mGun->SetBurst(c.mMin, c.mExtra);
        std::vector<std::string> trace;
        int32_t extra = -1;
        {
            AIDrawLog log(trace);
            extra = mGun->StartBurst();
        }
        const int32_t expected = int32_t((c.mState >> 16) % uint32_t(c.mExtra + 1));
        EXPECT_EQ(extra, expected);
        EXPECT_EQ(mGun->GetBurstLength(), c.mMin + expected);
        EXPECT_EQ(trace, std::vector<std::string>{DrawLine(c.mState)});
        EXPECT_EQ(mAI->GetRandom().GetState(), Step(c.mState));
    }
}

// The burst holds the trigger for its length in shots, then ends, counting itself and stamping the game time.
TEST_F(InterfaceFixture, ABurstRunsItsLengthThenEndsCounted)
{
    SetGameTime(12.5f);
    mGun->SetBurst(3, 0);
    (void)mGun->StartBurst();
    for (int shot = 0; shot < 3; ++shot)
    {
        SCOPED_TRACE(shot);
        EXPECT_TRUE(mGun->ContinueBurst());
        Shoot();
    }
    EXPECT_EQ(mGun->GetBurstCount(), 0);
    EXPECT_EQ(mGun->GetLastBurstTime(), AIWeaponInterfaceZor::kNoBurstYet);
    EXPECT_FALSE(mGun->ContinueBurst());
    EXPECT_EQ(mGun->GetBurstCount(), 1);
    EXPECT_EQ(mGun->GetLastBurstTime(), 12.5f);
    EXPECT_EQ(mGun->EndBurst(), 2);
}

// An empty clip ends the burst early and counts it.
TEST_F(InterfaceFixture, AnEmptyClipEndsABurstAndCountsIt)
{
    mGun->SetBurst(8, 0);
    mMode->SetClipCount(1);
    (void)mGun->StartBurst();
    EXPECT_TRUE(mGun->ContinueBurst());
    Shoot();
    EXPECT_EQ(mMode->GetClip(), 0);
    EXPECT_FALSE(mGun->ContinueBurst());
    EXPECT_EQ(mGun->GetBurstCount(), 1);
}

// Before any burst has started the length is 0, not whatever the memory held: the trigger is not kept down.
TEST_F(InterfaceFixture, NoBurstStartedMeansNoShotsToGo)
{
    EXPECT_EQ(mGun->GetBurstLength(), 0);
    EXPECT_FALSE(mGun->ContinueBurst());
    EXPECT_EQ(mGun->GetBurstCount(), 1);
}

// Spare rounds are the fire mode's own: one that shares the primary's rounds or never runs out has none, and with an
// empty clip it is out of ammunition.
TEST_F(InterfaceFixture, AmmunitionAnswersFollowTheFireMode)
{
    struct Case
    {
        const char* mName;
        bool mShare;
        bool mUnlimited;
        int32_t mClip;
        int32_t mPool;
        bool mSpare;
        bool mOut;
        float mFraction;
    };
    const Case cases[] = {
        {"own spare", false, false, 15, 10, true, false, 0.5f},
        {"own, empty clip", false, false, 0, 10, true, false, 0.0f},
        {"own, nothing left", false, false, 0, 0, false, true, 0.0f},
        {"shares the primary's", true, false, 0, 10, false, true, 0.0f},
        {"unlimited", false, true, 30, 10, false, false, 1.0f},
        {"overfull clip", false, false, 45, 0, false, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mResource->mShareWithPrimary = c.mShare;
        mResource->mUnlimited = c.mUnlimited;
        // A full clip of 30 and the pool behind it, then the clip set as the case has it.
        WeaponFunctionInstance* mode = MakeFireMode(mResource, mSoldier, 30 + c.mPool);
        mode->SetClipCount(c.mClip);
        ASSERT_EQ(mode->GetPool(), c.mPool);
        const Counted<AIWeaponGun> gun = MakeWeapon<AIWeaponGun>(mSoldier, mode);
        EXPECT_EQ(gun->HasSpareAmmo(), c.mSpare);
        EXPECT_EQ(gun->IsOutOfAmmo(), c.mOut);
        EXPECT_EQ(gun->GetClipFraction(), c.mFraction);
    }
    mResource->mClipSize = 0;
    EXPECT_EQ(mGun->GetClipFraction(), 0.0f);
}

// Unset ranges read as 0 and as the fire mode's "Range".
TEST_F(InterfaceFixture, UnsetRangesReadAsZeroAndTheFireModesRange)
{
    mResource->mRange = 75.0f;
    EXPECT_EQ(mGun->GetMinRange(), 0.0f);
    EXPECT_EQ(mGun->GetMaxRange(), 75.0f);
    EXPECT_TRUE(mGun->IsInRange(75.0f));
    EXPECT_FALSE(mGun->IsInRange(75.5f));
    mGun->SetRanges(2.0f, 40.0f);
    EXPECT_EQ(mGun->GetMinRange(), 2.0f);
    EXPECT_EQ(mGun->GetMaxRange(), 40.0f);
    EXPECT_EQ(mGun->GetWeaponFactor(), AIWeaponInterfaceZor::kDefaultWeaponFactor);
}

// A fire mode of the current weapon fires from its muzzle; one of a holstered weapon (or of no weapon of the actor's
// at all) from the actor's eye, with the eye's direction.
TEST_F(InterfaceFixture, TheFirePositionIsTheMuzzleOnlyForTheCurrentWeapon)
{
    const AIFireRay* ray = mGun->GetFireRay();
    EXPECT_EQ(*mGun->GetFirePosition(), mSoldier->mEye);
    EXPECT_EQ(ray->mOrigin, mSoldier->mEye);
    EXPECT_EQ(ray->mDirection, mSoldier->mLook);
    EXPECT_EQ(mGun->GetWeaponSlot(), -1);

    WeaponFunctionResource* sidearm = MakeFireModeResource("Sidearm", 4);
    GiveWeapon(mSoldier, "Pistol", {sidearm});
    GiveWeapon(mSoldier, "V36", {mResource, MakeFireModeResource("Launcher", 3)});
    ASSERT_EQ(mSoldier->GetCurrentWeaponIndex(), 1);
    auto* carried = RttiCast<WeaponFunctionInstance>(mSoldier->GetWeapon(1)->GetFireMode(1));
    ASSERT_NE(carried, nullptr);
    Matrix4x4 muzzle = Matrix4x4::Identity;
    muzzle.SetTranslation(Vector3(1.2f, 2.5f, 1.4f));
    carried->SetBulletOriginFrame(muzzle);
    const Counted<AIWeaponGun> launcher = MakeWeapon<AIWeaponGun>(mSoldier, carried);
    EXPECT_EQ(*launcher->GetFirePosition(), Vector3(1.2f, 2.5f, 1.4f));
    EXPECT_EQ(launcher->GetFireRay()->mDirection, Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(launcher->GetWeaponSlot(), 1);

    auto* holstered = RttiCast<WeaponFunctionInstance>(mSoldier->GetWeapon(0)->GetFireMode(0));
    const Counted<AIWeaponGun> pistol = MakeWeapon<AIWeaponGun>(mSoldier, holstered);
    EXPECT_EQ(*pistol->GetFirePosition(), mSoldier->mEye);
    EXPECT_EQ(pistol->GetWeaponSlot(), 0);
}

// The weapon is busy while its fire mode fires, and ready otherwise.
TEST_F(InterfaceFixture, BusyWhileTheFireModesTriggerIsHeldWithARound)
{
    EXPECT_FALSE(mGun->IsBusyFiring());
    EXPECT_TRUE(mGun->IsReadyToFire());
    mMode->Activate(true);
    mMode->SetTrigger(true, true);
    EXPECT_EQ(mGun->IsBusyFiring(), mMode->IsFiring());
    EXPECT_EQ(mGun->IsReadyToFire(), !mMode->IsFiring());
}
