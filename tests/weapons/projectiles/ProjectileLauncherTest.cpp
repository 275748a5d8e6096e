/*
 * Drives the projectile launcher both through real fire modes and through hand-filled launch
 * records, then inspects the projectile instances that appear in the object database. The fixture
 * installs the launcher as the fire modes' launch service, so a call to Fire ends in the launcher,
 * and puts the earlier service back afterwards. Tests adjust the shared grenade and fire mode
 * resources first, then make the fire mode, activate it and fire. Flight is stepped by hand with
 * LateUpdate at 0.02 s, so distances and speeds can be worked out from the launch values.
 */
#include "weapons/projectiles/ProjectileLauncher.h"

#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "tests/support/Held.h"
#include "tests/support/HostReportCapture.h"
#include "tests/weapons/FireModeTestSupport.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/devices/LaserDesignator.h"
#include "weapons/projectiles/GuidedProjectile.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <cmath>
#include <vector>

namespace
{

// Fire modes with the projectiles' launcher installed, as the start-up installs it.
class ProjectileLauncherTest : public FireModeWorld
{
protected:
    // Install hands back the service that was there before; it is kept so that the destructor can
    // restore it.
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
    // The launch service is shared by the whole process, so without this later tests would fire
    // through this launcher.
    ~ProjectileLauncherTest() override { FireModeLaunchService::Install(mPrevious); }

    // Takes a fresh snapshot on each call and passes no ownership, so projectiles launched later
    // need another call.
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
    // The override must be in place before Fire, since the fuse is read back from the projectile
    // straight after the launch.
    mode->SetFuseOverride(2.0f);
    ASSERT_TRUE(mode->Fire(0.02f));
    EXPECT_EQ(mode->GetClip(), 4);
    const std::vector<ProjectileInstance*> projectiles = Projectiles();
    ASSERT_EQ(projectiles.size(), 1u);
    ProjectileInstance* grenade = projectiles[0];
    EXPECT_EQ(grenade->GetResource(), mGrenade.Get());
    EXPECT_EQ(grenade->GetOwner(), mHolder);
    // The mask keeps just the bits in 0x7F00: of the holder's two flags, kEntityDraskari is
    // expected there and kEntityAI must not show up.
    EXPECT_EQ(grenade->GetFlags() & 0x7F00u, kEntityDraskari);
    EXPECT_TRUE(grenade->IsMoving());
    EXPECT_EQ(grenade->GetFuseTimer(), 2.0f);
    EXPECT_EQ(grenade->GetSafetyTimer(), 0.25f);
    EXPECT_NEAR(grenade->GetVelocity()->Length(), 15.0f, 1e-4f);

    // Position and velocity are copied before stepping, because GetVelocity returns a pointer
    // whose target changes as the grenade flies.
    const Vector3 start = grenade->GetPosition();
    const Vector3 velocity = *grenade->GetVelocity();
    // Ten steps of 0.02 s make 0.2 s, short of both the 0.25 s safety timer and the 2 s fuse, so
    // the grenade must still be whole at the end.
    for (int i = 0; i < 10; ++i)
    {
        grenade->LateUpdate(0.02f);
    }
    const Vector3 flown = grenade->GetPosition() - start;
    // Undisturbed flight would cover 15 * 0.2 = 3 m; asking for more than half, 1.5 m, leaves room
    // for slowing and falling.
    EXPECT_GT(flown.Length(), 0.5f * 15.0f * 0.2f);
    EXPECT_GT(Vector3::Dot(flown, velocity), 0.0f);
    // Falling under gravity.
    EXPECT_LT(grenade->GetVelocity()->z, velocity.z);
    EXPECT_GT(grenade->GetHealth(), 0.0f);
}

// A shell of an artillery strike starts high above its target falling at the fire mode's speed; it carries no weapon
// type of its own.
TEST_F(ProjectileLauncherTest, AnArtilleryShellFallsFromTheSkyWithoutAWeaponType)
{
    // The launch record below sets no fuse, so the instance is expected to take these 5 s from its
    // resource.
    mGrenade->mFuseTimer = 5.0f;
    ProjectileLaunch shell;
    shell.mProjectile = mGrenade.Get();
    shell.mOwner = mHolder;
    // Start and target share x and y and the velocity is purely vertical, so any sideways drift
    // shows up in the x and y checks.
    shell.mPosition = Vector3(3.0f, 4.0f, 150.0f);
    shell.mVelocity = Vector3(0.0f, 0.0f, -40.0f);
    shell.mTarget = Vector3(3.0f, 4.0f, 0.0f);
    ASSERT_TRUE(ProjectileLauncher::Instance().LaunchProjectile(shell));
    const std::vector<ProjectileInstance*> projectiles = Projectiles();
    ASSERT_EQ(projectiles.size(), 1u);
    ProjectileInstance* falling = projectiles[0];
    EXPECT_EQ(falling->GetOwner(), mHolder);
    EXPECT_EQ(falling->GetWeaponType(), 0);
    EXPECT_EQ(falling->GetFuseTimer(), 5.0f);
    EXPECT_TRUE(falling->IsMoving());
    for (int i = 0; i < 10; ++i)
    {
        falling->LateUpdate(0.02f);
    }
    const Vector3 at = falling->GetPosition();
    EXPECT_NEAR(at.x, 3.0f, 1e-4f);
    EXPECT_NEAR(at.y, 4.0f, 1e-4f);
    // 0.99 of each step's 40 m/s plus gravity over 0.2 s: about 8 m lower.
    EXPECT_LT(at.z, 150.0f - 7.5f);
    EXPECT_LT(falling->GetVelocity()->z, -40.0f);
}

// An artillery fire mode aimed at the floor 2 m ahead calls a strike: its shells are real projectiles high above the
// target, owned by the holder, and they fall.
TEST_F(ProjectileLauncherTest, AnArtilleryStrikeOfAFireModeDropsShellsThatFall)
{
    Held<CollisionWorld> world(new CollisionWorld());
    Held<CollisionResourceBox> floorShape(new CollisionResourceBox());
    // The top face lies at z = 0, which is the height the aim has to meet.
    floorShape->SetLocalBounds(Box(Vector3(-100.0f, -100.0f, -1.0f), Vector3(100.0f, 100.0f, 0.0f)));
    Held<CollisionInstance> floor(new CollisionInstance());
    floor->SetResource(floorShape.Get(), kAttributeReasonDefault);
    floor->SetLocalTransform(Matrix4x4::Identity);
    floor->SetChanged();
    world->Add(floor.Get());
    gGlobalContext.mCollisionInterface = world.Get();

    // Falling 200 m at 40 m/s takes 5 s at most, so a 20 s fuse cannot run out in the air.
    mGrenade->mFuseTimer = 20.0f;
    mResource->mAmmoType = 9;
    mResource->mMultiShotBullets = 3;
    mResource->mSpeed = 40.0f;
    WeaponFunctionInstance* mode = MakeFireMode(mResource.Get(), mHolder, 5);
    mode->Activate(true);
    Matrix4x4 frame = Matrix4x4::Identity;
    // This points 45 degrees downwards. From the origin 2 m up, set below, the line drops 2 m
    // while going 2 m forward and meets the floor at (0, 2, 0), the centre used for the spread
    // check.
    Vector3 forward(0.0f, 1.0f, -1.0f);
    forward.Normalise();
    frame.SetRow3(1, forward);
    // The cross product of x and forward is (0, 0.707, 0.707), a unit vector at right angles to
    // both, so the frame stays a pure rotation.
    frame.SetRow3(2, Vector3::Cross(Vector3(1.0f, 0.0f, 0.0f), forward));
    frame.SetRow3(3, Vector3(0.0f, 0.0f, 2.0f));
    mode->SetBulletOriginFrame(frame);
    ASSERT_TRUE(mode->Fire(0.02f));

    const std::vector<ProjectileInstance*> shells = Projectiles();
    ASSERT_EQ(shells.size(), 3u);
    for (ProjectileInstance* shell : shells)
    {
        // Puts the shell's starting height into failure messages, which tells the shells apart.
        SCOPED_TRACE(shell->GetPosition().z);
        EXPECT_EQ(shell->GetOwner(), mHolder);
        EXPECT_EQ(shell->GetWeaponType(), 0);
        const Vector3 start = shell->GetPosition();
        EXPECT_GE(start.z, 100.0f);
        EXPECT_LE(start.z, 200.0f);
        EXPECT_LE(std::hypot(start.x, start.y - 2.0f), 15.0f);
        for (int i = 0; i < 5; ++i)
        {
            shell->LateUpdate(0.02f);
        }
        // Five steps of 0.02 s at 40 m/s come to about 4 m; 3.5 m leaves some slack.
        EXPECT_LT(shell->GetPosition().z, start.z - 3.5f);
        EXPECT_GT(shell->GetHealth(), 0.0f);
    }
    world->Remove(floor.Get());
    // The global must stop pointing at this world before the world is released at the end of the
    // test.
    gGlobalContext.mCollisionInterface = mSaved.mCollisionInterface;
}

TEST_F(ProjectileLauncherTest, ResourcesOfAnotherClassAndLaunchesThatAreNoNumberLaunchNothing)
{
    HostReportCapture capture;
    ProjectileLaunch wrong;
    // This is a fire mode's resource, not a projectile's. The field accepts it, so the launcher
    // has to check the class at run time.
    wrong.mProjectile = mResource.Get();
    wrong.mWeaponType = 13;
    EXPECT_FALSE(ProjectileLauncher::Instance().LaunchProjectile(wrong));

    ProjectileLaunch notANumber;
    notANumber.mProjectile = mGrenade.Get();
    notANumber.mWeaponType = 13;
    // The resource is a proper projectile this time; a single NaN component is enough for the
    // launch to be refused.
    notANumber.mVelocity = Vector3(std::nanf(""), 0.0f, 0.0f);
    EXPECT_FALSE(ProjectileLauncher::Instance().LaunchProjectile(notANumber));
    // A refused launch must not leave a half-made instance behind in the database.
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
    // Looking up a designator does not create one; it comes with the first shot.
    EXPECT_EQ(ProjectileLauncher::Instance().FindDesignator(mode), nullptr);
    ASSERT_TRUE(mode->Fire(0.02f));

    LaserDesignatorInstance* designator = ProjectileLauncher::Instance().FindDesignator(mode);
    ASSERT_NE(designator, nullptr);
    EXPECT_TRUE(mDatabase->Contains(designator));
    EXPECT_EQ(designator->GetResource(), designatorResource.Get());
    // No update has run since the shot, so the full 4 s of the designator's resource are still
    // left.
    EXPECT_EQ(ProjectileLauncher::Instance().GetDesignationTimeLeft(mode), 4.0f);
    EXPECT_TRUE(mode->IsFiring());
    ProjectileInstance* missile = designator->GetMissile();
    ASSERT_NE(missile, nullptr);
    // The class of the instance follows the class of the resource: a guided resource gives a
    // guided projectile.
    EXPECT_NE(RttiCast<GuidedProjectileInstance>(missile), nullptr);
    EXPECT_EQ(missile->GetOwner(), mHolder);
    EXPECT_NEAR(missile->GetVelocity()->Length(), 15.0f, 1e-4f);

    ProjectileLauncher::Instance().StopDesignator(mode);
    EXPECT_EQ(ProjectileLauncher::Instance().GetDesignationTimeLeft(mode), 0.0f);
    // Holds a reference across ForgetFireMode, which may drop the last other one, so the pointer
    // is still valid for the Contains check.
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
    // Takes the designator out of the database without telling the launcher; the next lookup must
    // still find nothing for this mode. The pointer is not used after this, as the object may be
    // gone.
    mDatabase->RemoveObject(second);
    EXPECT_EQ(ProjectileLauncher::Instance().FindDesignator(other), nullptr);
}

} // namespace
