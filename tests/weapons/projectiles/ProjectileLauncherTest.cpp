#include "weapons/projectiles/ProjectileLauncher.h"

#include "core/object/ObjectDatabase.h"
#include "tests/support/HostReportCapture.h"
#include "tests/weapons/FireModeTestSupport.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/devices/LaserDesignator.h"
#include "weapons/projectiles/GuidedProjectile.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <vector>

namespace
{

// Fire modes with the projectiles' launcher installed, as the start-up installs it.
class ProjectileLauncherTest : public FireModeWorld
{
protected:
    ProjectileLauncherTest() : mPrevious(FireModeLaunchService::Install(&ProjectileLauncher::Instance()))
    {
        mGrenade.Reset(new ProjectileResource());
        mGrenade->SetName(String("HandGrenade"));
        mGrenade->mExplodeOnImpact = false;
        mGrenade->mSafetyTimer = 0.25f;
        mResource = MakeResource();
        mResource->mClipSize = 5;
        mResource->mMaxClips = 2;
        mResource->mAmmoType = 3;
        mResource->mSpeed = 15.0f;
        mResource->mWeaponType = 13;
        mResource->mProjectile = Counted<Resource>(mGrenade.Get());
        mHolder = MakeHolder(kEntityAI | kEntityDraskari);
    }
    ~ProjectileLauncherTest() override { FireModeLaunchService::Install(mPrevious); }

    std::vector<ProjectileInstance*> Projectiles()
    {
        Array<CoreObject*> found;
        mDatabase->FindAllObjectsOfClass(&ProjectileInstance::StaticClassDescriptor, found);
        std::vector<ProjectileInstance*> projectiles;
        for (CoreObject* object : found)
        {
            projectiles.push_back(RttiCast<ProjectileInstance>(object));
        }
        return projectiles;
    }

    FireModeLaunchService* mPrevious;
    Counted<ProjectileResource> mGrenade;
    Counted<WeaponFunctionResource> mResource;
    FireModeHolder* mHolder = nullptr;
};

TEST_F(ProjectileLauncherTest, AHandGrenadeThrownByAFireModeFliesWithTheFireModesFuse)
{
    WeaponFunctionInstance* mode = MakeFireMode(mResource.Get(), mHolder, 5);
    mode->Activate(true);
    mode->SetFuseOverride(2.0f);
    ASSERT_TRUE(mode->Fire(0.02f));
    EXPECT_EQ(mode->GetClip(), 4);
    const std::vector<ProjectileInstance*> projectiles = Projectiles();
    ASSERT_EQ(projectiles.size(), 1u);
    ProjectileInstance* grenade = projectiles[0];
    EXPECT_EQ(grenade->GetResource(), mGrenade.Get());
    EXPECT_EQ(grenade->GetOwner(), mHolder);
    EXPECT_EQ(grenade->GetFlags() & 0x7F00u, kEntityDraskari);
    EXPECT_TRUE(grenade->IsMoving());
    EXPECT_EQ(grenade->GetFuseTimer(), 2.0f);
    EXPECT_EQ(grenade->GetSafetyTimer(), 0.25f);
    EXPECT_NEAR(grenade->GetVelocity()->Length(), 15.0f, 1e-4f);

    const Vector3 start = grenade->GetPosition();
    const Vector3 velocity = *grenade->GetVelocity();
    for (int i = 0; i < 10; ++i)
    {
        grenade->LateUpdate(0.02f);
    }
    const Vector3 flown = grenade->GetPosition() - start;
    EXPECT_GT(flown.Length(), 0.5f * 15.0f * 0.2f);
    EXPECT_GT(Vector3::Dot(flown, velocity), 0.0f);
    // Falling under gravity.
    EXPECT_LT(grenade->GetVelocity()->z, velocity.z);
    EXPECT_GT(grenade->GetHealth(), 0.0f);
}

TEST_F(ProjectileLauncherTest, ArtilleryShellsAndResourcesOfAnotherClassLaunchNothing)
{
    HostReportCapture capture;
    ProjectileLaunch shell;
    shell.mProjectile = mGrenade.Get();
    shell.mVelocity = Vector3(0.0f, 0.0f, -10.0f);
    EXPECT_FALSE(ProjectileLauncher::Instance().LaunchProjectile(shell));

    ProjectileLaunch wrong;
    wrong.mProjectile = mResource.Get();
    wrong.mWeaponType = 13;
    EXPECT_FALSE(ProjectileLauncher::Instance().LaunchProjectile(wrong));

    ProjectileLaunch notANumber;
    notANumber.mProjectile = mGrenade.Get();
    notANumber.mWeaponType = 13;
    notANumber.mVelocity = Vector3(std::nanf(""), 0.0f, 0.0f);
    EXPECT_FALSE(ProjectileLauncher::Instance().LaunchProjectile(notANumber));
    EXPECT_TRUE(Projectiles().empty());
}

TEST_F(ProjectileLauncherTest, AFireModeWithADesignatorFiresItsMissileThroughItAndDesignatesUntilItForgetsIt)
{
    Counted<LaserDesignatorResource> designatorResource(new LaserDesignatorResource());
    designatorResource->mDesignationTime = 4.0f;
    Counted<GuidedProjectileResource> missileResource(new GuidedProjectileResource());
    missileResource->mGravity = 0.0f;
    missileResource->mFuseTimer = 100.0f;
    mResource->mAmmoType = 4;
    mResource->mWeaponType = 12;
    mResource->mProjectile = Counted<Resource>(missileResource.Get());
    mResource->mLaserDesignator = Counted<Resource>(designatorResource.Get());
    WeaponFunctionInstance* mode = MakeFireMode(mResource.Get(), mHolder, 5);
    mode->Activate(true);
    EXPECT_EQ(ProjectileLauncher::Instance().FindDesignator(mode), nullptr);
    ASSERT_TRUE(mode->Fire(0.02f));

    LaserDesignatorInstance* designator = ProjectileLauncher::Instance().FindDesignator(mode);
    ASSERT_NE(designator, nullptr);
    EXPECT_TRUE(mDatabase->Contains(designator));
    EXPECT_EQ(designator->GetResource(), designatorResource.Get());
    EXPECT_EQ(ProjectileLauncher::Instance().GetDesignationTimeLeft(mode), 4.0f);
    EXPECT_TRUE(mode->IsFiring());
    ProjectileInstance* missile = designator->GetMissile();
    ASSERT_NE(missile, nullptr);
    EXPECT_NE(RttiCast<GuidedProjectileInstance>(missile), nullptr);
    EXPECT_EQ(missile->GetOwner(), mHolder);
    EXPECT_NEAR(missile->GetVelocity()->Length(), 15.0f, 1e-4f);

    ProjectileLauncher::Instance().StopDesignator(mode);
    EXPECT_EQ(ProjectileLauncher::Instance().GetDesignationTimeLeft(mode), 0.0f);
    Counted<LaserDesignatorInstance> kept(designator);
    ProjectileLauncher::Instance().ForgetFireMode(mode);
    EXPECT_EQ(ProjectileLauncher::Instance().FindDesignator(mode), nullptr);
    EXPECT_FALSE(mDatabase->Contains(kept.Get()));

    // A designator that leaves its level with the fire mode still there is let go as well: the launcher outlives
    // every level.
    WeaponFunctionInstance* other = MakeFireMode(mResource.Get(), mHolder, 5);
    other->Activate(true);
    ASSERT_TRUE(other->Fire(0.02f));
    LaserDesignatorInstance* second = ProjectileLauncher::Instance().FindDesignator(other);
    ASSERT_NE(second, nullptr);
    mDatabase->RemoveObject(second);
    EXPECT_EQ(ProjectileLauncher::Instance().FindDesignator(other), nullptr);
}

} // namespace
