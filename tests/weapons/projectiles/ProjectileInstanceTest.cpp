/*
 * Flies plain projectiles through small worlds of boxes and actors and checks fuse, impact,
 * bounces, rest, water, prediction, AI sightings, sticky sensors and settings. A recorder takes
 * the place of the blast service, so an explosion appears as an entry in mBlasts instead of acting
 * on the world. A test shapes the shared resource, adds its surfaces and launches; FlightStep then
 * advances the projectile, and a health of 0 marks one that has gone off. Where the behaviour
 * depends on a surface's material, KeepMaterials runs first.
 */
#include "weapons/projectiles/ProjectileInstance.h"

#include "base/math/Quaternion.h"
#include "core/object/MsgBase.h"
#include "entity/core/HitInfo.h"
#include "entity/services/AIStimulus.h"
#include "entity/services/ExplosionBlastService.h"
#include "sound/SoundResource.h"
#include "tests/support/HostReportCapture.h"
#include "tests/weapons/damage/TraceTestSupport.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/MaterialInfo.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{

using trace_test::TraceActor;
using trace_test::TraceWorld;

// KeepMaterials gives each of these types an info record, whose characteristics decide whether the
// surface stops bullets, stops projectiles or is water.
constexpr uint16_t kFloorMaterial = 3;
constexpr uint16_t kWallMaterial = 7;
constexpr uint16_t kWaterMaterial = 20;
// Stops bullets, not projectiles.
constexpr uint16_t kMeshMaterial = 12;

// Step lengths for about 50, 60, 30 and 25 steps a second; what is checked at each of them must
// hold whatever the frame rate.
const float kSteps[] = {0.02f, 1.0f / 60.0f, 0.0333668f, 0.04f};

class RecordingBlasts : public ExplosionBlastService
{
public:
    void ReplaceExplosionBlastReference(CoreObject*, CoreObject*) override {}
    // Stores a copy, so the values can be checked long after the exploding projectile's call has
    // returned.
    void StartExplosion(const ExplosionBlastParams& params) override { mBlasts.push_back(params); }

    std::vector<ExplosionBlastParams> mBlasts;
};

// A level of analytic collision (floor, wall, water, roof) with the material infos of its surfaces kept, the blasts
// recorded, and projectiles made from one resource.
class ProjectileTest : public TraceWorld
{
protected:
    ProjectileTest()
    {
        // The service is global. Install hands back the previous one, which the destructor needs
        // to put back, since mBlasts dies with the fixture.
        mPreviousBlasts = ExplosionBlastService::Install(&mBlasts);
        // The effects table is shared by the whole process; it is cleared before and after each
        // test so that no materials carry over.
        ImpactEffects::Instance().Reset();
        mResource.Reset(new ProjectileResource());
        mResource->SetName(String("Grenade"));
    }
    ~ProjectileTest() override
    {
        // Projectiles go first, while the recorder is still installed and alive, and the previous
        // service returns last.
        mProjectiles.clear();
        ImpactEffects::Instance().Reset();
        ExplosionBlastService::Install(mPreviousBlasts);
    }

    // The infos of the surfaces, kept as a level keeps those its collision uses.
    void KeepMaterials()
    {
        const uint16_t types[] = {kFloorMaterial, kWallMaterial, kWaterMaterial, kMeshMaterial};
        for (uint16_t type : types)
        {
            AddToDatabaseCallback callback(mDatabase);
            auto* shape = RttiCast<CollisionResourceBox>(
                ClassRegistry::CreateObject(&CollisionResourceBox::StaticClassDescriptor, callback));
            // The shape serves only to put the material type in use: an info counts for a level
            // when some collision has its type.
            shape->SetMaterialType(type);
            auto* info = RttiCast<ZorMaterialInfoResource>(
                ClassRegistry::CreateObject(&ZorMaterialInfoResource::StaticClassDescriptor, callback));
            info->mMaterialType = type;
            // Blocking both is the starting point; water and mesh replace the whole value below
            // rather than adding to it.
            info->mCharacteristics =
                ZorMaterialInfoResource::kBlocksBullets | ZorMaterialInfoResource::kBlocksProjectiles;
            if (type == kWaterMaterial)
            {
                info->mCharacteristics = ZorMaterialInfoResource::kIsWater;
            }
            if (type == kMeshMaterial)
            {
                info->mCharacteristics = ZorMaterialInfoResource::kBlocksBullets;
            }
        }
        // Has to come last, as it works on the shapes and infos just added to the database.
        ImpactEffects::Instance().PrepareLevel(mDatabase);
    }

    CollisionInstance* AddFloor(float z = 0.0f)
    {
        // The box reaches from -1 to 0, so its upper face lies exactly at the given height. The
        // roof is built the other way round, with its lower face there.
        return AddBox(Box(Vector3(-50.0f, -50.0f, -1.0f), Vector3(50.0f, 50.0f, 0.0f)), Vector3(0.0f, 0.0f, z),
                      kFloorMaterial);
    }
    CollisionInstance* AddRoof(float z)
    {
        return AddBox(Box(Vector3(-50.0f, -50.0f, 0.0f), Vector3(50.0f, 50.0f, 1.0f)), Vector3(0.0f, 0.0f, z),
                      kFloorMaterial);
    }
    // A water surface at the height: a slab thinner than any step.
    CollisionInstance* AddWater(float z)
    {
        return AddBox(Box(Vector3(-50.0f, -50.0f, -0.002f), Vector3(50.0f, 50.0f, 0.0f)), Vector3(0.0f, 0.0f, z),
                      kWaterMaterial);
    }

    // A grenade with the resource, launched and initialised as a fire mode does it.
    ProjectileInstance* Launch(const Vector3& at, const Vector3& velocity, float fuseOverride = -1.0f)
    {
        auto* projectile = RttiCast<ProjectileInstance>(mResource->CreateInstance(mDatabase, true));
        EXPECT_NE(projectile, nullptr);
        // The held reference keeps the pointer usable after the database has dropped a spent
        // projectile, until the fixture is destroyed.
        mProjectiles.emplace_back(projectile);
        projectile->SetOwner(nullptr);
        projectile->Launch(at, velocity, at + velocity * 1000.0f);
        MsgInit init(nullptr, mDatabase);
        projectile->SendMessage(init);
        // A negative value keeps the resource's fuse. An override, 0 included, is set after init
        // and leaves the safety time as the resource has it.
        if (fuseOverride >= 0.0f)
        {
            projectile->SetFuse(fuseOverride, mResource->mSafetyTimer);
        }
        return projectile;
    }

    // A grenade that flies straight (no gravity) and only goes off on its long fuse.
    void Bouncy()
    {
        mResource->mGravity = 0.0f;
        mResource->mExplodeOnImpact = false;
        // The longest flight on this fuse is 400 steps of 0.02 s, or 8 s. Tests that want an
        // explosion or gravity change the fields after calling this.
        mResource->mFuseTimer = 60.0f;
    }

    // Steps until the projectile goes off or the count runs out; the steps taken.
    int Fly(ProjectileInstance* projectile, float dt, int limit)
    {
        int steps = 0;
        while (steps < limit && projectile->GetHealth() > 0.0f)
        {
            projectile->FlightStep(dt);
            ++steps;
        }
        // A result equal to the limit does not tell whether the projectile went off on the last
        // step or is still flying, so callers check the blasts or the health as well.
        return steps;
    }

    RecordingBlasts mBlasts;
    ExplosionBlastService* mPreviousBlasts = nullptr;
    Counted<ProjectileResource> mResource;
    std::vector<Counted<ProjectileInstance>> mProjectiles;
};

TEST_F(ProjectileTest, TheDefaultFuseExplodesOnTheFirstStepOneStepFromTheLaunchPoint)
{
    for (float dt : kSteps)
    {
        SCOPED_TRACE(dt);
        mBlasts.mBlasts.clear();
        // With impact ruled out, only the fuse can cause the explosion.
        mResource->mExplodeOnImpact = false;
        ProjectileInstance* projectile = Launch(Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 10.0f, 0.0f));
        projectile->SetWeaponType(13);
        projectile->FlightStep(dt);
        EXPECT_EQ(projectile->GetHealth(), 0.0f);
        EXPECT_FALSE(projectile->IsAlive());
        ASSERT_EQ(mBlasts.mBlasts.size(), 1u);
        const ExplosionBlastParams& blast = mBlasts.mBlasts[0];
        // One free step: 0.99 of the velocity times dt, gravity added first; lifted 0.005 along the trace's normal
        // (without a hit, its direction).
        const float vz = -10.0f * dt;
        Vector3 dir(0.0f, 10.0f * dt, vz * dt);
        const float length = dir.Length();
        // For a step of 0.02 s the full move is (0, 0.2, -0.004), which puts the centre near y
        // 0.203 and z 4.996.
        const Vector3 expected = Vector3(0.0f, 0.0f, 5.0f) + dir * 0.99f + dir * (0.005f / length);
        EXPECT_NEAR(blast.centre.y, expected.y, 1e-5f);
        EXPECT_NEAR(blast.centre.z, expected.z, 1e-5f);
        EXPECT_EQ(blast.range, 6.0f);
        EXPECT_EQ(blast.damage, 100.0f);
        EXPECT_EQ(blast.expansionSpeed, 100.0f);
        EXPECT_EQ(blast.ammoType, 3);
        EXPECT_EQ(blast.weaponType, 13);
        EXPECT_EQ(blast.flags, 5u);
        // Exploded once: later steps do nothing.
        projectile->FlightStep(dt);
        EXPECT_EQ(mBlasts.mBlasts.size(), 1u);
    }
}

TEST_F(ProjectileTest, ALaunchedProjectilePointsItsYAxisAlongItsFlight)
{
    struct Case
    {
        Vector3 mVelocity;
        Vector3 mSide;
    };
    // The side axis stays horizontal unless the flight is mostly vertical.
    const Case cases[] = {{Vector3(0.0f, 10.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f)},
                          {Vector3(10.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)},
                          {Vector3(0.0f, 0.0f, -10.0f), Vector3(1.0f, 0.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mVelocity.x << " " << c.mVelocity.y << " " << c.mVelocity.z);
        Vector3 direction = c.mVelocity;
        direction.Normalise();
        const Matrix4x4 frame = ProjectileInstance::OrientAlong(Vector3(1.0f, 2.0f, 3.0f), direction);
        EXPECT_NEAR((frame.GetRow3(1) - direction).Length(), 0.0f, 1e-6f);
        EXPECT_NEAR((frame.GetRow3(0) - c.mSide).Length(), 0.0f, 1e-6f);
        // The third axis follows from the other two. For both level flights it points straight
        // down, (0, 0, -1), and for the dive it is +y.
        EXPECT_NEAR((frame.GetRow3(2) - Vector3::Cross(c.mSide, direction)).Length(), 0.0f, 1e-6f);
        EXPECT_NEAR((frame.GetTranslation() - Vector3(1.0f, 2.0f, 3.0f)).Length(), 0.0f, 1e-6f);

        ProjectileInstance* projectile = Launch(Vector3(1.0f, 2.0f, 3.0f), c.mVelocity);
        // The launch stores its frame as a quaternion, so it is turned back into a matrix here and
        // compared with a wider tolerance than the frame itself.
        Matrix4x4 placed = Matrix4x4::Identity;
        placed.SetRotationFromQuaternion(projectile->GetRotation());
        EXPECT_NEAR((placed.GetRow3(1) - direction).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR((projectile->GetPosition() - Vector3(1.0f, 2.0f, 3.0f)).Length(), 0.0f, 1e-6f);
    }
}

TEST_F(ProjectileTest, ImpactExplodesAtTheFirstBlockingHitOnceTheSafetyTimeIsOver)
{
    KeepMaterials();
    AddFloor();
    mResource->mFuseTimer = 5.0f;
    mResource->mFlashBang = true;
    mResource->mCheckObstacles = false;
    ProjectileInstance* projectile = Launch(Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, -30.0f));
    const int steps = Fly(projectile, 0.02f, 10);
    // The first step covers about 0.6 of the 1 unit to the floor; the second would pass it and so
    // meets it.
    EXPECT_EQ(steps, 2);
    ASSERT_EQ(mBlasts.mBlasts.size(), 1u);
    // It stopped 0.99 of the way to the floor, and the blast sits 0.005 above that along the floor's normal.
    EXPECT_GT(mBlasts.mBlasts[0].centre.z, 0.005f);
    // Some 0.4 units are left for the second step, and stopping at 0.99 of them leaves about 0.004
    // above the floor. With the lift of 0.005 the centre comes to roughly 0.009.
    EXPECT_LT(mBlasts.mBlasts[0].centre.z, 0.005f + 0.01f);
    // The flash bang and obstacle settings changed above show up here; a projectile with neither
    // changed reports 5.
    EXPECT_EQ(mBlasts.mBlasts[0].flags, 3u);
}

TEST_F(ProjectileTest, ABounceKeepsThreeTenthsOnAFloorFourOnAWallFiveOnACeiling)
{
    KeepMaterials();
    AddFloor();
    AddWall(10.0f, kWallMaterial);
    // The roof has the floor's material, so the different share of speed kept there comes from the
    // way the surface faces and not from its type.
    AddRoof(10.0f);
    Bouncy();
    struct Case
    {
        const char* mName;
        Vector3 mFrom;
        Vector3 mVelocity;
        Vector3 mNormal;
        float mKept;
    };
    const Case cases[] = {
        {"floor", Vector3(3.0f, 4.0f, 1.0f), Vector3(0.0f, 0.0f, -100.0f), Vector3(0.0f, 0.0f, 1.0f), 0.3f},
        {"wall", Vector3(9.0f, 0.0f, 5.0f), Vector3(100.0f, 0.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f), 0.4f},
        {"ceiling", Vector3(0.0f, 0.0f, 9.0f), Vector3(0.0f, 0.0f, 100.0f), Vector3(0.0f, 0.0f, -1.0f), 0.5f},
    };
    // Every start is 1 unit from its surface, and even the shortest step covers 1.67 units at this
    // speed, so the first step always bounces.
    for (float dt : kSteps)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.mName << " dt " << dt);
            ProjectileInstance* projectile = Launch(c.mFrom, c.mVelocity);
            projectile->FlightStep(dt);
            ASSERT_TRUE(projectile->GetTrace().IsWorldHit());
            EXPECT_TRUE(projectile->IsMoving());
            const Vector3 after = *projectile->GetVelocity();
            EXPECT_NEAR(after.Length(), 100.0f * c.mKept, 1e-3f);
            // Reflected: it now leaves the surface.
            EXPECT_GT(Vector3::Dot(after, c.mNormal), 0.0f);
            EXPECT_EQ(projectile->GetLastSurface(), c.mNormal.x != 0.0f ? kWallMaterial : kFloorMaterial);
            EXPECT_TRUE(mBlasts.mBlasts.empty());
        }
    }
}

TEST_F(ProjectileTest, TwoBouncesAtOneSpotRestTheProjectileAndItRidesTheInstanceUnderIt)
{
    KeepMaterials();
    CollisionInstance* floor = AddFloor();
    Bouncy();
    // Set after Bouncy, which turns gravity off; without it the projectile would leave the floor
    // at its first bounce and never come back.
    mResource->mGravity = -10.0f;
    ProjectileInstance* projectile = Launch(Vector3(2.0f, 3.0f, 0.5f), Vector3(0.0f, 0.0f, -5.0f));
    int steps = 0;
    while (projectile->IsMoving() && steps < 400)
    {
        projectile->FlightStep(0.02f);
        ++steps;
    }
    ASSERT_FALSE(projectile->IsMoving()) << steps;
    EXPECT_TRUE(projectile->IsImpacted());
    EXPECT_EQ(projectile->GetRestingOn(), floor);
    const Vector3 before = projectile->GetPosition();
    // Only roughly on the floor, since a step stops a little short of the surface it hits.
    EXPECT_NEAR(before.z, 0.0f, 0.05f);

    // The floor is shifted by 1 along x with its height unchanged, so the projectile has to follow
    // by exactly that and nothing else.
    Matrix4x4 moved = floor->GetLocalTransform();
    moved.SetTranslation(Vector3(1.0f, 0.0f, 0.0f));
    floor->SetLocalTransform(moved);
    floor->SetChanged();
    projectile->FlightStep(0.02f);
    const Vector3 after = projectile->GetPosition();
    EXPECT_NEAR(after.x - before.x, 1.0f, 1e-5f);
    EXPECT_NEAR(after.y, before.y, 1e-5f);
    EXPECT_NEAR(after.z, before.z, 1e-5f);
    // It rides along once per move, not again while the instance stays.
    projectile->FlightStep(0.02f);
    EXPECT_NEAR(projectile->GetPosition().x - before.x, 1.0f, 1e-5f);
    EXPECT_TRUE(mBlasts.mBlasts.empty());
}

TEST_F(ProjectileTest, AnActorIsHurtOnceByARunOfBouncesUntilTheProjectileBouncesOffAnother)
{
    KeepMaterials();
    AddWall(-10.0f - 1.0f, kWallMaterial);
    Bouncy();
    // Factors of 1 in place of the default losses keep it fast enough to go back and forth between
    // actor and wall for the whole run.
    mResource->mBounceFactor = Vector2(1.0f, 1.0f);
    TraceActor* first = MakeActor(Vector3(5.0f, 0.0f, 0.0f));
    ProjectileInstance* projectile = Launch(Vector3(0.0f, 0.0f, 0.0f), Vector3(50.0f, 0.0f, 0.0f));
    // Off the actor, off the wall behind, off the actor again and again: one hit.
    Fly(projectile, 0.02f, 200);
    // One hit after many contacts shows that bouncing off the wall in between does not make the
    // projectile forget whom it hurt last.
    EXPECT_EQ(HitQueue::Instance().GetCount(), 1);
    // Guards the access to entry 0 below, which an empty queue does not have.
    ASSERT_GE(HitQueue::Instance().GetCount(), 1);
    const HitInfo& hit = HitQueue::Instance().GetHit(0);
    EXPECT_EQ(hit.mVictim.Get(), first);
    EXPECT_EQ(hit.mAmmoType, 7);
    EXPECT_EQ(hit.mKind, 1);
    EXPECT_EQ(hit.mAmount, 20.0f);
    EXPECT_EQ(hit.mZone, 2);
    EXPECT_EQ(hit.mWeaponType, 0);
    EXPECT_FALSE(hit.mForced);
}

TEST_F(ProjectileTest, BouncingOffASecondActorLetsTheFirstBeHurtAgain)
{
    Bouncy();
    mResource->mBounceFactor = Vector2(1.0f, 1.0f);
    TraceActor* left = MakeActor(Vector3(-5.0f, 0.0f, 0.0f));
    TraceActor* right = MakeActor(Vector3(5.0f, 0.0f, 0.0f));
    // It starts midway and flies toward +x, so the actor on the right is hit first.
    ProjectileInstance* projectile = Launch(Vector3(0.0f, 0.0f, 0.0f), Vector3(50.0f, 0.0f, 0.0f));
    Fly(projectile, 0.02f, 60);
    ASSERT_GE(HitQueue::Instance().GetCount(), 3);
    EXPECT_EQ(HitQueue::Instance().GetHit(0).mVictim.Get(), right);
    EXPECT_EQ(HitQueue::Instance().GetHit(1).mVictim.Get(), left);
    // Only the last actor hurt is remembered: the hit on the left one replaced the right one,
    // which can then be hurt again.
    EXPECT_EQ(HitQueue::Instance().GetHit(2).mVictim.Get(), right);
}

TEST_F(ProjectileTest, WaterHalvesTheSpeedAndTheExplosionSitsOnItsSurface)
{
    KeepMaterials();
    AddWater(0.0f);
    // Far out of reach: in the 0.1 s of the fuse the projectile covers at most 4 units.
    AddFloor(-20.0f);
    mResource->mGravity = 0.0f;
    mResource->mExplodeOnImpact = false;
    for (float dt : kSteps)
    {
        SCOPED_TRACE(dt);
        mBlasts.mBlasts.clear();
        ProjectileInstance* projectile = Launch(Vector3(0.0f, 0.0f, 0.5f), Vector3(0.0f, 0.0f, -40.0f), 0.1f);
        // A negative surface means not in water. The second condition ends the loop if the fuse
        // runs out first, and the assertion after it then reports the failure.
        while (projectile->GetWaterSurface() < 0 && projectile->GetHealth() > 0.0f)
        {
            projectile->FlightStep(dt);
        }
        ASSERT_EQ(projectile->GetWaterSurface(), kWaterMaterial);
        EXPECT_EQ(projectile->GetWaterHeight(), 0.0f);
        EXPECT_NEAR(projectile->GetVelocity()->z, -20.0f, 1e-4f);
        // Just below the surface, still flying.
        EXPECT_LT(projectile->GetPosition().z, 0.0f);
        EXPECT_TRUE(projectile->IsMoving());
        Fly(projectile, dt, 100);
        ASSERT_EQ(mBlasts.mBlasts.size(), 1u);
        // The projectile has to be clearly below the surface when it goes off; otherwise a blast
        // at the surface would prove nothing.
        EXPECT_LT(projectile->GetPosition().z, -0.1f);
        // The centre takes the height of the water, 0, plus the usual lift of 0.005, and not the
        // depth of the projectile.
        EXPECT_NEAR(mBlasts.mBlasts[0].centre.z, 0.005f, 1e-6f);
        EXPECT_NEAR(mBlasts.mBlasts[0].centre.x, 0.0f, 1e-6f);
    }
}

TEST_F(ProjectileTest, RisingAboveTheWaterClearsTheWaterState)
{
    KeepMaterials();
    AddWater(0.0f);
    Bouncy();
    ProjectileInstance* projectile = Launch(Vector3(0.0f, 0.0f, 0.5f), Vector3(0.0f, 0.0f, -40.0f));
    projectile->FlightStep(0.02f);
    ASSERT_EQ(projectile->GetWaterSurface(), kWaterMaterial);
    // Turned back up (a script or a blast could do it), it leaves the water.
    *projectile->GetVelocity() = Vector3(0.0f, 0.0f, 40.0f);
    // Three steps at 40 units per second rise 2.4 units, far more than the depth reached in the
    // first step.
    Fly(projectile, 0.02f, 3);
    EXPECT_GT(projectile->GetPosition().z, 0.0f);
    // The value -1 and the height FLT_MAX stand for no water; both have to go back together, or
    // one would still describe the surface left behind.
    EXPECT_EQ(projectile->GetWaterSurface(), -1);
    EXPECT_EQ(projectile->GetWaterHeight(), FLT_MAX);
}

TEST_F(ProjectileTest, ARunningFuseGoesThroughASurfaceThatDoesNotStopProjectilesAtUnchangedSpeed)
{
    KeepMaterials();
    AddPlate(5.0f, kMeshMaterial);
    Bouncy();
    ProjectileInstance* projectile = Launch(Vector3(4.0f, 0.0f, 0.0f), Vector3(100.0f, 0.0f, 0.0f));
    projectile->FlightStep(0.02f);
    ASSERT_TRUE(projectile->GetTrace().IsWorldHit());
    // The step does not run its full 2 units: it ends 0.01 past the plate, so the next trace
    // starts beyond it and does not meet the same surface again.
    EXPECT_NEAR(projectile->GetPosition().x, 5.01f, 1e-4f);
    EXPECT_EQ(*projectile->GetVelocity(), Vector3(100.0f, 0.0f, 0.0f));
    EXPECT_FALSE(projectile->IsImpacted());
    // The pass is still recorded as a contact, in the trace and as the last surface, although it
    // neither slows the projectile nor counts as an impact.
    EXPECT_EQ(projectile->GetLastSurface(), kMeshMaterial);

    // With the fuse run out (0 or less) the same surface blocks.
    mResource->mFuseTimer = -1.0f;
    mResource->mExplodeOnImpact = true;
    ProjectileInstance* spent = Launch(Vector3(4.0f, 0.0f, 1.0f), Vector3(100.0f, 0.0f, 0.0f));
    spent->FlightStep(0.02f);
    // The blast lies on the near side of the plate, so this projectile did not go through.
    EXPECT_LT(mBlasts.mBlasts.back().centre.x, 5.0f);
}

TEST_F(ProjectileTest, TheAISeesItFlyHearsItBounceAndForgetsItWhenItGoesOff)
{
    KeepMaterials();
    AddFloor();
    Bouncy();
    mResource->mGravity = -10.0f;
    mResource->mFuseTimer = 0.5f;
    Counted<SoundResource> clink(new SoundResource());
    clink->SetName(String("Clink"));
    Counted<SoundResource> bang(new SoundResource());
    bang->SetName(String("Bang"));
    mResource->mBounceSound = clink;
    mResource->mExplosionSound = bang;
    ServiceTranscript& transcript = mServices.mTranscript;
    transcript.Clear();
    ProjectileInstance* projectile = Launch(Vector3(1.0f, 1.0f, 0.5f), Vector3(0.0f, 0.0f, -40.0f));
    EXPECT_EQ(transcript.LinesStartingWith("AIManager.PostStimulusKind1").size(), 1u);
    AIStimulus* seen = projectile->GetAIStimulus();
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seen->mInUse);
    projectile->FlightStep(0.02f);
    // The record is brought up to date at the end of the step: it holds the velocity after the
    // bounce, not the one the projectile arrived with.
    EXPECT_EQ(seen->mPosition, projectile->GetPosition());
    EXPECT_EQ(seen->mVelocity, *projectile->GetVelocity());
    // The first step reached the floor: one bounce, heard, with its sound once in the effect group.
    EXPECT_EQ(transcript.LinesStartingWith("AIManager.PostStimulusKind2").size(), 1u);
    const std::vector<std::string> clinks = transcript.LinesStartingWith("GameSoundPlayer.CreateInstance");
    ASSERT_EQ(clinks.size(), 1u);
    EXPECT_NE(clinks[0].find("Clink group 6"), std::string::npos) << clinks[0];

    Fly(projectile, 0.02f, 100);
    // Its record went back to the pool (where the explosion's noise took it again).
    EXPECT_EQ(projectile->GetAIStimulus(), nullptr);
    // Each sound started has exactly one noise posted for the AI, the explosion included, so the
    // counts match however many bounces the fuse allows.
    EXPECT_EQ(transcript.LinesStartingWith("AIManager.PostStimulusKind2").size(),
              transcript.LinesStartingWith("GameSoundPlayer.CreateInstance").size());
    EXPECT_GE(transcript.LinesStartingWith("AIManager.RemoveObject").size(), 1u);
    const std::vector<std::string> sounds = transcript.LinesStartingWith("GameSoundPlayer.CreateInstance");
    ASSERT_FALSE(sounds.empty());
    EXPECT_NE(sounds.back().find("Bang group 6"), std::string::npos) << sounds.back();
    EXPECT_EQ(mBlasts.mBlasts.size(), 1u);
}

TEST_F(ProjectileTest, PredictionStepsByTheFuseRoundedAndAtMostTen)
{
    mResource->mExplodeOnImpact = false;
    struct Case
    {
        float mFuse;
        bool mOnImpact;
        int mSteps;
    };
    // The fuse is divided into steps of 0.2 s and rounded: 0.3 gives 1.5 and so 2, 0.5 gives 2.5
    // and so 3, and 0.05 gives 0.25 and so none. A fuse of 5 would need 25 and is cut to 10.
    // Exploding on impact takes all 10 whatever the fuse.
    const Case cases[] = {{0.3f, false, 2}, {0.05f, false, 0}, {-1.0f, false, 0},
                          {0.5f, false, 3}, {5.0f, false, 10}, {0.3f, true, 10}};
    // High above an empty world, so that no surface cuts the arc short: after the full 10 steps it
    // is still at height 90.
    const Vector3 start(0.0f, 0.0f, 100.0f);
    const Vector3 velocity(3.0f, 4.0f, 5.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fuse " << c.mFuse << " on impact " << c.mOnImpact);
        mResource->mFuseTimer = c.mFuse;
        mResource->mExplodeOnImpact = c.mOnImpact;
        ProjectileInstance* projectile = Launch(start, velocity);
        Vector3 p = start;
        Vector3 v = velocity;
        const Vector3 a(0.0f, 0.0f, -10.0f);
        for (int i = 0; i < c.mSteps; ++i)
        {
            // The velocity at the middle of the 0.2 s step gives the exact move under constant
            // gravity. The first step moves by (3, 4, 5 - 1) x 0.2 = (0.6, 0.8, 0.8).
            const Vector3 d = (v + a * 0.1f) * 0.2f;
            v = v + a * 0.2f;
            p = p + d;
        }
        const Vector3 predicted = projectile->PredictImpactPoint();
        EXPECT_NEAR(predicted.x, p.x, 1e-4f);
        EXPECT_NEAR(predicted.y, p.y, 1e-4f);
        EXPECT_NEAR(predicted.z, p.z, 1e-4f);
    }
}

TEST_F(ProjectileTest, PredictionEndsAtTheFirstSurfaceItsArcMeets)
{
    KeepMaterials();
    AddFloor();
    mResource->mExplodeOnImpact = true;
    ProjectileInstance* projectile = Launch(Vector3(0.0f, 0.0f, 1.0f), Vector3(10.0f, 0.0f, 0.0f));
    const Vector3 predicted = projectile->PredictImpactPoint();
    EXPECT_NEAR(predicted.z, 0.0f, 1e-4f);
    // The arc is followed in straight pieces. After two steps it is at x 4 and height 0.2, after
    // three at x 6 and height -0.8, so it crosses the floor near x 4.4.
    EXPECT_GT(predicted.x, 2.0f);
    EXPECT_LT(predicted.x, 6.0f);
}

TEST_F(ProjectileTest, TheEntityManagersLatePassFliesItAndItsRemovalPassTakesItAwayOnceSpent)
{
    mResource->mGravity = 0.0f;
    mResource->mFuseTimer = 0.1f;
    ProjectileInstance* projectile = Launch(Vector3(), Vector3(10.0f, 0.0f, 0.0f));
    mManager->LatePass(0.02f);
    // One pass equals one flight step, 0.99 of 10 x 0.02.
    EXPECT_NEAR(projectile->GetPosition().x, 0.99f * 0.2f, 1e-5f);
    // The removal pass runs once while the projectile still flies, to show that it takes only
    // spent ones.
    mManager->RemoveFinished(true, false);
    EXPECT_TRUE(mDatabase->Contains(projectile));
    for (int i = 0; i < 10 && projectile->GetHealth() > 0.0f; ++i)
    {
        mManager->LatePass(0.02f);
    }
    ASSERT_EQ(mBlasts.mBlasts.size(), 1u);
    EXPECT_TRUE(projectile->IsRemovable());
    mManager->RemoveFinished(true, false);
    EXPECT_FALSE(mDatabase->Contains(projectile));
}

TEST_F(ProjectileTest, WithoutAResourceAProjectileIsSpentAtInitAndNeverFlies)
{
    // Created straight from its class and not through the resource's CreateInstance, which is how
    // it comes to have no resource.
    AddToDatabaseCallback callback(mDatabase);
    Counted<ProjectileInstance> projectile(RttiCast<ProjectileInstance>(
        ClassRegistry::CreateObject(&ProjectileInstance::StaticClassDescriptor, callback)));
    ASSERT_TRUE(projectile);
    projectile->Launch(Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 10.0f, 0.0f), Vector3());
    MsgInit init(nullptr, mDatabase);
    projectile->SendMessage(init);
    EXPECT_EQ(projectile->GetHealth(), 0.0f);
    EXPECT_TRUE(projectile->IsRemovable());
    // Every entry point is called once on the spent projectile; each has to return without using
    // the resource it does not have.
    projectile->FlightStep(0.02f);
    projectile->Bounce(false);
    projectile->Explode(3);
    (void)projectile->PredictImpactPoint();
    // Still at the launch point's y, although the launch gave it a velocity along +y.
    EXPECT_NEAR(projectile->GetPosition().y, 2.0f, 1e-6f);
    EXPECT_TRUE(mBlasts.mBlasts.empty());
}

TEST_F(ProjectileTest, AZeroLaunchVelocityKeepsTheOrientationAndRestsUntilTheFuse)
{
    ProjectileInstance* projectile = Launch(Vector3(), Vector3(0.0f, 1.0f, 0.0f), 1.0f);
    Quaternion turned;
    Matrix4x4 quarter;
    quarter.SetRotationZ(1.0f);
    turned.FromMatrix4x4(quarter);
    // Turns it away from the first launch's direction, so that a kept orientation can be told from
    // one worked out anew.
    projectile->SetPlacement(Vector3(), turned);
    projectile->Launch(Vector3(4.0f, 5.0f, 6.0f), Vector3(), Vector3(4.0f, 5.0f, 6.0f));
    const Quaternion kept = projectile->GetRotation();
    // A zero velocity has no direction; normalising it would fill the rotation with NaN.
    EXPECT_FALSE(std::isnan(kept.x) || std::isnan(kept.y) || std::isnan(kept.z) || std::isnan(kept.w));
    // The absolute value is needed because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::fabs(kept.x * turned.x + kept.y * turned.y + kept.z * turned.z + kept.w * turned.w), 1.0f, 1e-5f);
    EXPECT_FALSE(projectile->IsMoving());
    const int steps = Fly(projectile, 0.02f, 100);
    // A fuse of 1 s lasts 50 steps of 0.02 s; one either way allows for rounding as the timer
    // counts down. The override given at the first launch also survives the second.
    EXPECT_GE(steps, 49);
    EXPECT_LE(steps, 51);
    ASSERT_EQ(mBlasts.mBlasts.size(), 1u);
    EXPECT_NEAR(mBlasts.mBlasts[0].centre.x, 4.0f, 1e-5f);
    // With no movement to take a direction from, the lift of 0.005 goes straight up.
    EXPECT_NEAR(mBlasts.mBlasts[0].centre.z, 6.005f, 1e-5f);
}

TEST_F(ProjectileTest, ADraskariOwnerThatIsNoCharacterGetsTheDamageMultiplier)
{
    mResource->mDraskariDamageMultiplier = 2.0f;
    mResource->mArmorPiercingDamage = 10.0f;
    struct Case
    {
        uint32_t mFlags;
        float mDamage;
        float mArmour;
    };
    // The factor of 2 applies to flag 0x200 on its own: damage 100 becomes 200 and 10 becomes 20.
    // In 0x220 the added 0x20 cancels it, and 0x100 has no effect.
    const Case cases[] = {
        {0u, 100.0f, 10.0f}, {0x200u, 200.0f, 20.0f}, {0x220u, 100.0f, 10.0f}, {0x100u, 100.0f, 10.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFlags);
        EXPECT_EQ(mResource->GetDamage(c.mFlags), c.mDamage);
        EXPECT_EQ(mResource->GetArmorPiercingDamage(c.mFlags), c.mArmour);
    }
}

TEST_F(ProjectileTest, SettingsThatAreNoNumberOrNegativeAreRefusedWithAReport)
{
    HostReportCapture capture;
    mResource->mFuseTimer = std::nanf("");
    mResource->mExplosionRange = -3.0f;
    mResource->mSafetyTimer = -1.0f;
    mResource->mExpansionSpeed = INFINITY;
    mResource->mGravity = std::nanf("");
    // Validate writes a usable value over each refused one, so the resource can be used even after
    // it has returned false.
    EXPECT_FALSE(mResource->Validate());
    EXPECT_EQ(mResource->mFuseTimer, -1.0f);
    EXPECT_EQ(mResource->mExplosionRange, 0.0f);
    EXPECT_EQ(mResource->mSafetyTimer, 0.0f);
    EXPECT_EQ(mResource->mExpansionSpeed, 100.0f);
    EXPECT_EQ(mResource->mGravity, -10.0f);
    EXPECT_TRUE(HostReportCapture::Contains("FuseTimer"));
    EXPECT_TRUE(HostReportCapture::Contains("ExplosionRange"));
    // A fuse of 0 or below is a setting of its own (at once), not a fault.
    mResource->mFuseTimer = -1.0f;
    // The other fields were already replaced by the first call, so this one judges the fuse alone.
    EXPECT_TRUE(mResource->Validate());
    EXPECT_EQ(mResource->mFuseTimer, -1.0f);
}

TEST_F(ProjectileTest, AStickyProjectileLaysItsSensorOnAWallButExplodesOnAnActor)
{
    // Static because the placer below captures nothing and so can reach only static storage. The
    // contents would outlast a run of the test, hence the clear.
    static std::vector<StickySensorPlacement> placed;
    placed.clear();
    ProjectileInstance::SetStickySensorPlacer([](const StickySensorPlacement& p) { placed.push_back(p); });
    KeepMaterials();
    AddWall(10.0f, kWallMaterial);
    mResource->mGravity = 0.0f;
    mResource->mFuseTimer = 60.0f;
    Counted<ProjectileResource> sensor(new ProjectileResource());
    // Naming a sensor is what makes the projectile sticky; the same resource then serves both
    // launches.
    mResource->mStickySensor = Counted<Resource>(sensor.Get());
    ProjectileInstance* projectile = Launch(Vector3(9.0f, 0.0f, 5.0f), Vector3(100.0f, 0.0f, 0.0f));
    Fly(projectile, 0.02f, 5);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_TRUE(mBlasts.mBlasts.empty());
    EXPECT_EQ(placed[0].mSensor, sensor.Get());
    EXPECT_EQ(placed[0].mSurface, kWallMaterial);
    const Vector3 z = placed[0].mPlacement.GetRow3(2);
    // The z axis of the placement is the wall's normal, so the sensor faces away from the wall.
    EXPECT_NEAR(z.x, -1.0f, 1e-5f);
    // Allows anything from 0.04 in front of the wall up to its face, but nothing inside it.
    EXPECT_NEAR(placed[0].mPlacement.GetTranslation().x, 10.0f - 0.02f, 0.02f);

    // At height 20 the second flight runs well clear of the first and meets the actor 5 units on.
    MakeActor(Vector3(5.0f, 0.0f, 20.0f));
    ProjectileInstance* second = Launch(Vector3(0.0f, 0.0f, 20.0f), Vector3(100.0f, 0.0f, 0.0f));
    Fly(second, 0.02f, 5);
    // Still the one placement from the wall: on the actor the projectile explodes and lays no
    // sensor.
    EXPECT_EQ(placed.size(), 1u);
    EXPECT_EQ(mBlasts.mBlasts.size(), 1u);
    // The placer is shared by all projectiles and would go on filling this test's list in later
    // ones.
    ProjectileInstance::SetStickySensorPlacer(nullptr);
}

} // namespace

// The AI sees a flying grenade as kind 3 at its position, heading along its horizontal flight; once it has gone off
// it is absent: health 0, at the origin, no entity, but still kind 3.
TEST_F(ProjectileTest, TheAISeesAGrenadeUntilItGoesOff)
{
    Bouncy();
    mResource->mFuseTimer = 2.7f;
    ProjectileInstance* projectile = Launch(Vector3(1.0f, 2.0f, 3.0f), Vector3(10.0f, 0.0f, 0.0f));
    AIObjectRef ref = projectile->GetAIObjectRef();
    ASSERT_TRUE(ref.IsValid());
    AIObjectInterface& grenade = ref.Answers();
    EXPECT_EQ(grenade.GetKind(ref.mObject), 3);
    EXPECT_TRUE(ref.IsAlive());
    EXPECT_EQ(grenade.GetPosition(ref.mObject), Vector3(1.0f, 2.0f, 3.0f));
    // The point to aim at lies 0.02 above the grenade's position.
    EXPECT_EQ(grenade.GetTargetPoint(ref.mObject, 0), Vector3(1.0f, 2.0f, 3.02f));
    EXPECT_FLOAT_EQ(grenade.GetHeading(ref.mObject), 1.5f * std::numbers::pi_v<float>); // along +X
    EXPECT_FLOAT_EQ(grenade.GetSpeed(ref.mObject), 10.0f);
    EXPECT_EQ(grenade.GetWaypoint(ref.mObject), 65535);
    EXPECT_FALSE(grenade.IsVisibleFromWaypoint(ref.mObject, 4));
    EXPECT_TRUE(grenade.KnowsOf(ref.mObject, AIObjectRef()));
    EXPECT_EQ(grenade.GetName(ref.mObject), String("Grenade"));
    EXPECT_EQ(grenade.GetEntity(ref.mObject), projectile);
    // The fuse of 2.7 s shows as whole seconds, cut off and not rounded.
    EXPECT_EQ(grenade.GetDebugText(ref.mObject), String("2s"));

    // At most 200 x 0.05 = 10 s, well past the fuse, so the grenade has gone off when this
    // returns.
    Fly(projectile, 0.05f, 200);
    // The reference is no longer valid, yet its object may still be passed to the interface, which
    // then answers with the neutral values below.
    EXPECT_FALSE(ref.IsValid());
    EXPECT_EQ(grenade.GetKind(ref.mObject), 3);
    EXPECT_EQ(grenade.GetHealth(ref.mObject), 0.0f);
    EXPECT_EQ(grenade.GetPosition(ref.mObject), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(grenade.GetEntity(ref.mObject), nullptr);
}
