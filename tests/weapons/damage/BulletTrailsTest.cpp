/*
 * Checks how bullets fly, strike, pass through surfaces, are heard and are drawn as tracers, with
 * the tests stepping BulletTrails by hand. A launch is added, UpdateAll traces its leg and counts
 * time until the flight time is reached, and the bullet then hands its impact to RecordImpact and,
 * for an entity, queues a hit in HitQueue. Drawing is a separate path through the list's drawable
 * that ends in RecordDraw. The recorded impacts, the hit queue and the random generator are shared
 * state, so loops over cases clear or reseed what they use.
 */
#include "weapons/damage/BulletTrails.h"

#include "base/math/Random.h"
#include "collision/physics/PhysicsInstance.h"
#include "collision/physics/PhysicsWorld.h"
#include "core/object/AttributeRecord.h"
#include "core/object/MsgBase.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/Kovra.h"
#include "mesh/drawable/RenderView.h"
#include "render/material/Material.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/vertex/VertexArray.h"
#include "tests/support/AIFacingScenarios.h"
#include "tests/support/RenderHooksGuard.h"
#include "tests/weapons/damage/TraceTestSupport.h"
#include "weapons/damage/ImpactEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{

using trace_test::TraceActor;
using trace_test::TraceWorld;

// One impact as the bullet handed it over.
struct RecordedImpact
{
    ImpactInfo mInfo;
    uint16_t mMaterial;
};

// Global because the impact function is a plain function pointer and cannot carry the fixture. The
// fixture's constructor empties it, and tests that fly several bullets in a loop empty it between
// cases.
std::vector<RecordedImpact> gImpacts;
// The surface that lets bullets through, and its deflection angle.
constexpr uint16_t kPassableMaterial = 12;
float gPassableAngle = 10.0f;

// Stands in for the impact effects and also decides the bullet's fate through its two output
// parameters. Material 12 lets the bullet pass with a deflection angle of 10 degrees; any other
// material stops it with an angle of 0.
void RecordImpact(const ImpactInfo& impact, uint16_t material, bool& passes, float& deflection)
{
    gImpacts.push_back(RecordedImpact{impact, material});
    passes = material == kPassableMaterial;
    deflection = passes ? gPassableAngle : 0.0f;
}

// What the material's layered draw was asked to draw.
int gDrawCalls = 0;
int gDrawnCount = 0;
int gDrawnType = 0;
const Material* gDrawnMaterial = nullptr;

// Keeps the arguments of the layered draw and renders nothing, so a test can check the material,
// vertex count and primitive type that the drawable arrived at.
int RecordDraw(Material& material, const MaterialPrimitiveInfo& primitive, const Box&, const void*,
               const LightingRecord*)
{
    ++gDrawCalls;
    gDrawnMaterial = &material;
    gDrawnCount = primitive.GetVertexCount();
    gDrawnType = primitive.mPrimitiveType;
    return 0;
}

// Time steps in seconds. 0.02 and 1/60 come out just short of the 1.5 s flight time when summed in
// float, while the other two step clearly over it.
const float kStepTable[] = {0.02f, 1.0f / 60.0f, 0.0333668f, 0.04f};

class BulletTrailsTest : public TraceWorld
{
protected:
    // The recorder is installed before the level's bullet list is created, so no bullet can reach
    // another impact function.
    BulletTrailsTest()
    {
        gImpacts.clear();
        gPassableAngle = 10.0f;
        BulletTrails::SetImpactFunction(&RecordImpact);
        BulletTrails::CreateForLevel();
    }
    ~BulletTrailsTest() override
    {
        BulletTrails::Destroy();
        BulletTrails::SetImpactFunction(nullptr);
        Material::SetLayeredDraw(mSavedDraw);
    }

    // A plain shot with recognisable values, such as damage 30 and armour damage 7, that the hit
    // tests read back. The pass counter, entity mask, shooter and tracer fields keep their
    // defaults, and a test that needs them sets them on the returned launch.
    static BulletLaunch Launch(const Vector3& origin, const Vector3& direction, float range, float speed)
    {
        BulletLaunch launch;
        launch.mOrigin = origin;
        launch.mDirection = direction;
        launch.mRange = range;
        launch.mSpeed = speed;
        launch.mDamage = 30.0f;
        launch.mArmourDamage = 7.0f;
        launch.mAmmoType = 1;
        launch.mWeaponType = 4;
        return launch;
    }
    static int BulletCount() { return BulletTrails::GetList()->mBullets.GetCount(); }
    // The reference points into the list's array, so it should be fetched again after an update or
    // after adding a bullet, either of which may move or remove elements.
    static Bullet& BulletAt(int index) { return BulletTrails::GetList()->mBullets[index]; }

    // Runs updates of dt until a hit is queued; the number of the update that queued it (0 when none came).
    static int UpdatesUntilHit(float dt, int limit)
    {
        // Counts from 1 so that 0 can mean no hit. The hit stays in the queue for the caller to
        // read, and the queue must be empty beforehand, or the first update would already seem to
        // have hit.
        for (int n = 1; n <= limit; ++n)
        {
            BulletTrails::UpdateAll(dt);
            if (HitQueue::Instance().GetCount() > 0)
            {
                return n;
            }
        }
        return 0;
    }

    // A drawable enabled with a material of its own, its vertex array made.
    BulletTrails* EnableTracers()
    {
        SendCreateCallback callback(mDatabase);
        mMaterial.Reset(RttiCast<Material>(ClassRegistry::CreateObject(&Material::StaticClassDescriptor, callback)));
        BulletTrails* drawable = BulletTrails::GetList()->mDrawable.Get();
        // The material has to be set before MsgInit is sent, as a drawable without one stays
        // disabled.
        drawable->SetTracerMaterial(mMaterial.Get());
        MsgInit init;
        (void)drawable->SendMessage(init);
        mSavedDraw = Material::SetLayeredDraw(&RecordDraw);
        // Counts from here on, so a test that enables tracers again for another case still expects
        // exactly one draw.
        gDrawCalls = 0;
        return drawable;
    }

    RenderHooksGuard mHooks;
    Material::LayeredDraw mSavedDraw = nullptr;
    Counted<Material> mMaterial;
};

TEST_F(BulletTrailsTest, ABulletHitsInTheUpdateThatReachesItsFlightTime)
{
    // The actor's body is 150 units away; at 100 units per second the head arrives at 1.5 s.
    struct Case
    {
        float mDt;
        int mUpdate;
    };
    // In float, 75 steps of 0.02 and 90 of 1/60 add up to just short of 1.5: the next update reaches it.
    const Case cases[] = {{kStepTable[0], 76}, {kStepTable[1], 91}, {kStepTable[2], 45}, {kStepTable[3], 38}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDt);
        TraceActor* target = MakeActor(Vector3(151.0f, 0.0f, 0.0f));
        // Any recognisable zone will do; it has to come back unchanged in the queued hit.
        target->mZone = 6;
        BulletTrails::AddBullet(Launch(Vector3(), Vector3::UnitX, 1000.0f, 100.0f));
        EXPECT_EQ(UpdatesUntilHit(c.mDt, 200), c.mUpdate);
        // Adds the steps one at a time in float, as the flight does, because multiplying would
        // round differently. With 0.04, 37 steps make 1.48, still short of 1.5, and the 38th makes
        // 1.52.
        float before = 0.0f;
        for (int n = 1; n < c.mUpdate; ++n)
        {
            before += c.mDt;
        }
        EXPECT_LT(before, 1.5f);
        EXPECT_GE(before + c.mDt, 1.5f);
        EXPECT_EQ(BulletCount(), 0);
        ASSERT_EQ(HitQueue::Instance().GetCount(), 1);
        const HitInfo& hit = HitQueue::Instance().GetHit(0);
        EXPECT_EQ(hit.mVictim.Get(), target);
        EXPECT_EQ(hit.mAmmoType, 1);
        EXPECT_EQ(hit.mWeaponType, 4);
        EXPECT_EQ(hit.mZone, 6);
        EXPECT_EQ(hit.mKind, HitInfo::kKindImpact);
        EXPECT_EQ(hit.mAmount, 30.0f);
        EXPECT_EQ(hit.mArmourAmount, 7.0f);
        EXPECT_FALSE(hit.mForced);
        EXPECT_FLOAT_EQ(hit.mWorldContact.mPoint.x, 150.0f);
        // The same contact in the actor's own space: 150 in the world less the actor's position of
        // 151 is -1, the near face of its body.
        EXPECT_FLOAT_EQ(hit.mLocalContact.mPoint.x, -1.0f);
        EXPECT_EQ(hit.mDirection.x, 1.0f);
        // An entity's impact: the actor itself, a decal and a sound asked for.
        ASSERT_EQ(gImpacts.size(), 1u);
        EXPECT_EQ(gImpacts[0].mInfo.mHitObject, target);
        EXPECT_TRUE(gImpacts[0].mInfo.mMakeDecal);
        EXPECT_TRUE(gImpacts[0].mInfo.mPlaySound);
        // The target, its hit and its impact are removed and the tree rebuilt, so the next step
        // size meets a single new target and an empty queue.
        gImpacts.clear();
        HitQueue::Instance().ClearHitQueue();
        mDatabase->RemoveObject(target);
        mManager->RebuildTree();
    }
}

TEST_F(BulletTrailsTest, AStepOfNoTimeDoesNotStartTheLegTwice)
{
    TraceActor* target = MakeActor(Vector3(151.0f, 0.0f, 0.0f));
    BulletTrails::AddBullet(Launch(Vector3(), Vector3::UnitX, 1000.0f, 100.0f));
    // Paused frames before the bullet flies: its flight time and range are taken once.
    BulletTrails::UpdateAll(0.0f);
    BulletTrails::UpdateAll(0.0f);
    ASSERT_EQ(BulletCount(), 1);
    // 150 units at 100 units per second take 1.5 s, and the leg leaves 1000 - 150 = 850 of the
    // range. If the second paused update started the leg again, another 150 would come off and
    // leave 700.
    EXPECT_FLOAT_EQ(BulletAt(0).durationOrSpeed, 1.5f);
    EXPECT_FLOAT_EQ(BulletAt(0).rangeLeft, 850.0f);
    // The same count as for the 0.04 step in the flight time test, so the paused updates added no
    // time.
    EXPECT_EQ(UpdatesUntilHit(0.04f, 200), 38);
    ASSERT_EQ(HitQueue::Instance().GetCount(), 1);
    EXPECT_EQ(HitQueue::Instance().GetHit(0).mVictim.Get(), target);
}

TEST_F(BulletTrailsTest, ABulletFiredAtNothingEndsAtItsRangeWithoutImpact)
{
    BulletTrails::AddBullet(Launch(Vector3(), Vector3::UnitX, 30.0f, 100.0f));
    // 30 units at 100 units per second take 0.3 s: the first update ends at 0.2 with the bullet
    // still flying, and the second reaches 0.4 and ends it.
    BulletTrails::UpdateAll(0.2f);
    EXPECT_EQ(BulletCount(), 1);
    BulletTrails::UpdateAll(0.2f);
    EXPECT_EQ(BulletCount(), 0);
    EXPECT_TRUE(gImpacts.empty());
    EXPECT_EQ(HitQueue::Instance().GetCount(), 0);
}

TEST_F(BulletTrailsTest, ALegWithoutLengthEndsTheBulletAtOnce)
{
    // A range of 0 gives a flight time of 0, which the very first update reaches.
    BulletTrails::AddBullet(Launch(Vector3(), Vector3::UnitX, 0.0f, 100.0f));
    BulletTrails::UpdateAll(0.02f);
    EXPECT_EQ(BulletCount(), 0);
    EXPECT_TRUE(gImpacts.empty());
}

TEST_F(BulletTrailsTest, AWallHitMakesAnImpactOnItsSurfaceAndNoHit)
{
    CollisionInstance* wall = AddWall(10.0f, 7);
    BulletTrails::AddBullet(Launch(Vector3(), Vector3::UnitX, 100.0f, 100.0f));
    // The wall is 0.1 s away, so a single update of 0.2 both traces the leg and completes it.
    BulletTrails::UpdateAll(0.2f);
    ASSERT_EQ(gImpacts.size(), 1u);
    EXPECT_EQ(gImpacts[0].mMaterial, 7);
    EXPECT_EQ(gImpacts[0].mInfo.mHitObject, static_cast<WorldNode*>(wall));
    EXPECT_EQ(gImpacts[0].mInfo.mAmmoType, 1);
    EXPECT_FLOAT_EQ(gImpacts[0].mInfo.mImpactPoint.x, 10.0f);
    // A wall is no entity: it gets an impact with its own surface, but nothing goes into the hit
    // queue.
    EXPECT_EQ(HitQueue::Instance().GetCount(), 0);
    EXPECT_EQ(BulletCount(), 0);
}

TEST_F(BulletTrailsTest, OnePassGoesThroughOneSurfaceDeflectedByAtMostHalfItsAngle)
{
    struct Case
    {
        const char* mName;
        uint32_t mSeed;
        bool mSecondPlate;
        bool mHit;
    };
    const Case cases[] = {
        {"through the plate into the actor", 1, false, true},
        {"another seed", 77, false, true},
        {"a second plate stops it", 1, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        CollisionInstance* plate = AddPlate(10.0f, kPassableMaterial);
        CollisionInstance* second = c.mSecondPlate ? AddPlate(15.0f, kPassableMaterial) : nullptr;
        // The body's near face is at x = 23, about 13 units beyond the plate. A turn of 5 degrees
        // moves the bullet at most about 1.14 units sideways over that distance, well inside the
        // half width of 3, so the deflected bullet still hits.
        TraceActor* target = MakeActor(Vector3(25.0f, 0.0f, 0.0f), Box(Vector3(-2, -3, -3), Vector3(2, 3, 3)));
        SetRandomSeed(c.mSeed);
        BulletLaunch launch = Launch(Vector3(), Vector3::UnitX, 100.0f, 100.0f);
        // Allows one surface to be passed. Both plates have the passable material, so it is the
        // used-up counter that makes the second plate stop the bullet.
        launch.mPassCounter = 1;
        BulletTrails::AddBullet(launch);
        BulletTrails::UpdateAll(0.2f);
        // The first update reaches the plate after 0.1 s and keeps the bullet in the list with a
        // new leg. That leg is traced only by the next update, which is why the deflected
        // direction can be inspected here.
        ASSERT_EQ(BulletCount(), 1);
        const Bullet& bullet = BulletAt(0);
        EXPECT_EQ(bullet.passCounter, 0);
        EXPECT_FALSE(bullet.trace.IsTraced());
        // Rounding can bring the dot product of two unit vectors slightly above 1, where acos
        // gives no number, so it is limited to 1 first.
        const float turn = std::acos(std::min(1.0f, Vector3::Dot(bullet.trace.mDirection, Vector3::UnitX)));
        // Half of the surface's 10 degrees, converted to radians, with a little room for float
        // error.
        EXPECT_LE(turn, 5.0f * 0.017453294f + 1e-5f);
        EXPECT_GT(turn, 0.0f);
        // The new leg begins 0.01 past the plate at x = 10, so its trace does not start on the
        // surface just passed.
        EXPECT_NEAR(bullet.trace.mStart.x, 10.01f, 1e-4f);
        EXPECT_NEAR(bullet.rangeLeft, 90.0f, 1e-4f);
        BulletTrails::UpdateAll(0.2f);
        EXPECT_EQ(BulletCount(), 0);
        EXPECT_EQ(HitQueue::Instance().GetCount(), c.mHit ? 1 : 0);
        // Both kinds of row make two impacts: the first plate, then either the actor or the second
        // plate.
        EXPECT_EQ(gImpacts.size(), 2u);
        gImpacts.clear();
        HitQueue::Instance().ClearHitQueue();
        for (CollisionInstance* wall : {plate, second})
        {
            if (wall != nullptr)
            {
                // A wall taken out of the world by hand also gives up an entry of the fixture's
                // mAdded list, so the next case starts with only its own plates.
                mWorld->Remove(wall);
                mAdded.pop_back();
            }
        }
        mDatabase->RemoveObject(target);
        mManager->RebuildTree();
    }
}

TEST_F(BulletTrailsTest, TheDeflectionDrawsAnAxisThenAnAngleFromTheGenerator)
{
    AddPlate(10.0f, kPassableMaterial);
    SetRandomSeed(1234);
    (void)RandomFloat(); // the spin about the shot
    const float v = RandomFloat();
    // The third number of the sequence is a marker. If the bullet draws exactly two numbers after
    // the same seed, the next call must return this one.
    const float after = RandomFloat();
    SetRandomSeed(1234);
    BulletLaunch launch = Launch(Vector3(), Vector3::UnitX, 100.0f, 100.0f);
    launch.mPassCounter = 1;
    BulletTrails::AddBullet(launch);
    BulletTrails::UpdateAll(0.2f);
    ASSERT_EQ(BulletCount(), 1);
    // Two draws, no more.
    EXPECT_EQ(RandomFloat(), after);
    const Vector3& d = BulletAt(0).trace.mDirection;
    // Maps v from the range 0 to 1 onto -5 to 5 degrees, then to radians. For example, v = 0.75
    // gives (1.5 - 1) x 10 x 0.5 = 2.5 degrees, while v = 0.5 gives no turn at all.
    const float turn = (2.0f * v - 1.0f) * 10.0f * 0.5f * 0.017453294f;
    EXPECT_NEAR(d.x, std::cos(turn), 1e-5f);
    // Turned away from x by the drawn angle, in the plane across x that the spin chose.
    EXPECT_NEAR(std::sqrt(d.y * d.y + d.z * d.z), std::fabs(std::sin(turn)), 1e-5f);
    EXPECT_NEAR(d.LengthSquared(), 1.0f, 1e-5f);
}

TEST_F(BulletTrailsTest, APhysicsBodyHitIsPushedAlongTheShotByItsSpeedAndAmmunition)
{
    Held<PhysicsWorld> physics(new PhysicsWorld());
    mDatabase->AddObject(physics.Get());
    Held<CollisionResourceBox> shape(new CollisionResourceBox());
    shape->SetLocalBounds(Box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)));
    struct Case
    {
        float mSpeed;
        int32_t mAmmoType;
        // d x (clamp(speed, 0, 100) x 0.01 + 1) x 4 x (2.5 for heavy ammunition), on a body of mass 2.
        float mImpulse;
    };
    const Case cases[] = {{50.0f, 1, 6.0f},  {250.0f, 1, 8.0f}, {250.0f, 2, 20.0f}, {30.0f, 3, 13.0f},
                          {40.0f, 7, 14.0f}, {40.0f, 6, 5.6f},  {40.0f, 9, 5.6f}};
    // Worked from the table: 50 gives (0.5 + 1) x 4 = 6, and 250 is limited to 100 and gives 2 x 4
    // = 8. Ammunition 2, 3 and 7 counts as heavy, so 250 with type 2 gives 8 x 2.5 = 20, while
    // types 1, 6 and 9 are not multiplied.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAmmoType);
        Held<PhysicsInstance> body(new PhysicsInstance());
        body->SetResource(shape.Get(), kAttributeReasonDefault);
        body->SetMass(2.0f, kAttributeReasonDefault);
        Matrix4x4 placement = Matrix4x4::Identity;
        // The box reaches 0.5 to each side, so its near face is at x = 10.
        placement.SetTranslation(Vector3(10.5f, 0.0f, 0.0f));
        body->SetLocalTransform(placement);
        body->SetChanged();
        mDatabase->AddObject(body.Get());
        BulletLaunch launch = Launch(Vector3(), Vector3::UnitX, 100.0f, c.mSpeed);
        launch.mAmmoType = c.mAmmoType;
        BulletTrails::AddBullet(launch);
        // The speeds differ, so the loop runs until the bullet is gone. The slowest, at 30 units
        // per second, needs about 0.33 s or 7 steps; the limit of 50 only keeps a failure from
        // looping forever.
        for (int n = 0; n < 50 && BulletCount() > 0; ++n)
        {
            BulletTrails::UpdateAll(0.05f);
        }
        ASSERT_EQ(gImpacts.size(), 1u);
        EXPECT_EQ(gImpacts[0].mInfo.mHitObject, static_cast<WorldNode*>(body.Get()));
        const Vector3 velocity = body->GetLinearVelocity();
        // The impulse divided by the mass of 2 is the velocity gained, so an impulse of 20 shows
        // as 10.
        EXPECT_NEAR(velocity.x, c.mImpulse / 2.0f, 1e-4f);
        EXPECT_NEAR(velocity.y, 0.0f, 1e-6f);
        gImpacts.clear();
        mDatabase->RemoveObject(body.Get());
    }
}

TEST_F(BulletTrailsTest, TheImpactMaterialOfAnEntityHitDependsOnItsKind)
{
    SendCreateCallback callback(mDatabase);
    Held<ThirdPersonHumanoidActor> humanoid(RttiCast<ThirdPersonHumanoidActor>(
        ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, callback)));
    ASSERT_NE(humanoid.Get(), nullptr);
    TraceActor* other = MakeActor(Vector3(50.0f, 0.0f, 0.0f));
    TraceActor* player =
        MakeActor(Vector3(60.0f, 0.0f, 0.0f), Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)), kEntityPlayer);
    // Marked as an actor and not as a player, so its row depends on its class and not on the
    // player flag.
    humanoid->SetFlags(kEntityActor);
    struct Case
    {
        const char* mName;
        WorldNode* mNode;
        int32_t mZone;
        int32_t mSurface;
        int32_t mMaterial;
    };
    const Case cases[] = {
        {"player", player, 2, 9, BulletTrails::kPlayerImpactMaterial},
        {"third-person humanoid", humanoid.Get(), 2, 9, BulletTrails::kActorImpactMaterial},
        {"another actor keeps the surface", other, 2, 9, 9},
        {"no surface", other, 2, -1, 0},
        {"world hit on a player's geometry", player, -1, 5, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // The trace is filled in by hand, as ImpactMaterialOf reads only the finished trace and
        // needs no bullet to have flown.
        ShotTrace trace;
        (void)trace.Set(Vector3(), Vector3::UnitX, 10.0f);
        trace.mHitNode = c.mNode;
        // The zone tells an entity hit from a world hit. In the last row the node is a player, but
        // zone -1 makes it a world hit, and surface 5 is kept.
        trace.mHitZone = c.mZone;
        // A surface of -1 means none was found, and the result is then material 0 and not -1.
        trace.mSurfaceId = c.mSurface;
        EXPECT_EQ(BulletTrails::ImpactMaterialOf(trace), c.mMaterial);
    }
}

TEST_F(BulletTrailsTest, ABulletWithoutTracerFliesFromItsOriginAndIsHeardPassing)
{
    // The shot runs along +y at x = 100; the listener stands 3 units beside its path, 50 along it.
    Entity* listener = MakeActor(Vector3(97.0f, 50.0f, 0.0f));
    BulletLaunch launch = Launch(Vector3(100.0f, 0.0f, 0.0f), Vector3::UnitY, 200.0f, 100.0f);
    // A bullet whose mask cannot hit the listener is not reported to him, as
    // OwnBulletsAndBulletsEndingAtTheListenerAreNotPassing checks, so the mask is set explicitly.
    launch.mEntityMask = BulletLaunch::kBulletEntityMask;
    BulletTrails::AddBullet(launch);
    Array<Vector3> positions;
    Array<Vector3> velocities;
    int heard = 0;
    Vector3 heardAt;
    // At 2 units per update, 100 updates cover the whole range of 200 units, so a second report
    // anywhere on the way would be counted.
    for (int n = 0; n < 100 && BulletCount() > 0; ++n)
    {
        BulletTrails::UpdateAll(0.02f);
        BulletTrails::CollectPassingBullets(listener, Vector3(97.0f, 50.0f, 0.0f), positions, velocities, 0.02f, 400.0f,
                                            400.0f);
        // CollectPassingBullets has to empty the arrays itself on each call. If an old position
        // stayed in them, the later updates would be counted as heard too.
        if (!positions.IsEmpty())
        {
            ++heard;
            heardAt = positions[0];
            EXPECT_FLOAT_EQ(velocities[0].y, 100.0f);
        }
    }
    // Heard once, just before it came within 20 units.
    EXPECT_EQ(heard, 1);
    // The shot has no tracer start, so the path that is heard must begin at the shot's own origin,
    // where x = 100.
    EXPECT_FLOAT_EQ(heardAt.x, 100.0f);
    // With the path 3 units to the side, the head at y = 30 is 20 x 20 + 3 x 3 = 409 squared units
    // away, and one step later at y = 32 it is 333. The report comes at the last position still
    // outside 400.
    EXPECT_GT((heardAt - Vector3(97.0f, 50.0f, 0.0f)).LengthSquared(), 400.0f);
    EXPECT_LT(heardAt.y, 50.0f);
}

TEST_F(BulletTrailsTest, TheAIHearsEachShootersBulletAlongThisStepsStretchOfItsFlight)
{
    ai_facing::NearMissRecordingAI ai(mServices.mTranscript);
    AIManagerService* previous = AIManagerService::Install(&ai);
    ai_facing::ABulletIsANearMissForWhoeverItsStepsStretchPasses(
        ai,
        [this](const Vector3& at, uint32_t faction)
        {
            Entity* actor = MakeActor(at);
            // The old faction bits are cleared before the new ones go in, as combining them
            // directly could leave a mixture of two factions.
            actor->SetFlags((actor->GetFlags() & ~kEntityFactionMask) | faction);
            return actor;
        });
    // The previous service goes back before the local recorder goes out of scope, so no pointer to
    // it is left installed. The recorded segments can still be read below.
    AIManagerService::Install(previous);
    ASSERT_EQ(ai.mSegments.size(), 1u);
    EXPECT_EQ(ai.mSegments[0].mRadius, 5.0f);
    // From where the head is to where it will be a step later, on the path from the shot's origin.
    EXPECT_FLOAT_EQ(ai.mSegments[0].mStart.x, 100.0f);
    EXPECT_FLOAT_EQ(ai.mSegments[0].mStart.y, 10.0f);
    EXPECT_FLOAT_EQ(ai.mSegments[0].mEnd.x, 100.0f);
    EXPECT_FLOAT_EQ(ai.mSegments[0].mEnd.y, 20.0f);
}

TEST_F(BulletTrailsTest, OwnBulletsAndBulletsEndingAtTheListenerAreNotPassing)
{
    TraceActor* listener =
        MakeActor(Vector3(0.0f, 50.0f, 0.0f), Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)), kEntityPlayer);
    // Stands behind the shot's origin, out of the way of a bullet flying along +y.
    Entity* other = MakeActor(Vector3(0.0f, -100.0f, 0.0f));
    struct Case
    {
        const char* mName;
        Entity* mShooter;
        Vector3 mOrigin;
        uint32_t mMask;
        bool mPassing;
    };
    const Case cases[] = {
        {"another's bullet beside him", other, Vector3(3.0f, 0.0f, 0.0f), kEntityPlayer, true},
        {"his own bullet", listener, Vector3(3.0f, 0.0f, 0.0f), kEntityPlayer, false},
        {"one that cannot hit players", other, Vector3(3.0f, 0.0f, 0.0f), kEntityActor, false},
        // Its trace ends in him: it hits him.
        {"one that hits him", other, Vector3(0.0f, 0.0f, 0.0f), kEntityPlayer, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        BulletLaunch launch = Launch(c.mOrigin, Vector3::UnitY, 200.0f, 100.0f);
        launch.mShooter.Reset(c.mShooter);
        launch.mEntityMask = c.mMask;
        BulletTrails::AddBullet(launch);
        bool passing = false;
        Array<Vector3> positions;
        Array<Vector3> velocities;
        for (int n = 0; n < 60 && BulletCount() > 0; ++n)
        {
            BulletTrails::UpdateAll(0.02f);
            BulletTrails::CollectPassingBullets(listener, Vector3(0.0f, 50.0f, 0.0f), positions, velocities, 0.02f,
                                                1.0f * 16.0f, 400.0f);
            // A passing bullet is reported in one update and the arrays are empty again in the
            // next, so the result is remembered across the loop.
            passing = passing || !positions.IsEmpty();
        }
        EXPECT_EQ(passing, c.mPassing);
        // 60 updates carry a shot 120 of its 200 units, so a bullet that struck nothing is still
        // in the list and would fly on into the next case.
        BulletTrails::GetList()->mBullets.Clear(false);
        HitQueue::Instance().ClearHitQueue();
        gImpacts.clear();
    }
}

TEST_F(BulletTrailsTest, ARemovedEntityLeavesNoBulletHoldingIt)
{
    TraceActor* shooter = MakeActor(Vector3(-5.0f, 0.0f, 0.0f));
    TraceActor* target = MakeActor(Vector3(51.0f, 0.0f, 0.0f));
    BulletLaunch launch = Launch(Vector3(), Vector3::UnitX, 100.0f, 100.0f);
    launch.mShooter.Reset(shooter);
    BulletTrails::AddBullet(launch);
    // 0.1 s is enough to trace the leg but short of the 0.5 s flight time, so the bullet already
    // refers to a target that it has not reached.
    BulletTrails::UpdateAll(0.1f);
    ASSERT_EQ(BulletAt(0).trace.mHitNode, target);
    BulletTrails::ReplaceReference(target, nullptr);
    BulletTrails::ReplaceReference(shooter, nullptr);
    EXPECT_EQ(BulletAt(0).shooter.Get(), nullptr);
    EXPECT_EQ(BulletAt(0).trace.mHitNode, nullptr);
    // The zone goes together with the node. Left behind, it would still mark the trace as an
    // entity hit with no entity to receive it.
    EXPECT_EQ(BulletAt(0).trace.mHitZone, ShotTrace::kNoZone);
    // It arrives at nothing.
    BulletTrails::UpdateAll(1.0f);
    EXPECT_EQ(BulletCount(), 0);
    EXPECT_EQ(HitQueue::Instance().GetCount(), 0);
    EXPECT_TRUE(gImpacts.empty());
}

TEST_F(BulletTrailsTest, OfManyTracersTheFirst128InListOrderAreDrawn)
{
    BulletTrails* drawable = EnableTracers();
    ASSERT_TRUE(drawable->IsEnabled());
    for (int i = 0; i < 200; ++i)
    {
        BulletLaunch launch = Launch(Vector3(0.0f, float(i), 0.0f), Vector3::UnitX, 1000.0f, 100.0f);
        launch.mIsTracer = true;
        launch.mTracerStart = launch.mOrigin;
        launch.mTracerColour = Colour(0xFF102030u);
        launch.mTracerScale = 0.2f;
        BulletTrails::AddBullet(launch);
    }
    BulletTrails::UpdateAll(0.1f);
    RenderView view;
    view.mDepthAxis = Vector3::UnitZ;
    drawable->Draw(&view);
    // Four vertices for each of 128 strips make 512. The other 72 bullets keep flying but are left
    // out of the drawing.
    EXPECT_EQ(drawable->GetDrawnVertexCount(), 512);
    EXPECT_EQ(gDrawCalls, 1);
    EXPECT_EQ(gDrawnCount, 512);
    EXPECT_EQ(gDrawnType, BulletTrails::kPrimitiveStrip);
    for (int i = 0; i < 200; ++i)
    {
        SCOPED_TRACE(i);
        // Drawing pulls a tracer's tail forward from 0, so a tail above 0 shows which bullets were
        // drawn.
        EXPECT_EQ(BulletAt(i).tail > 0.0f, i < 128);
    }
    // The first strip: from the tracer's start to its head 10 units on, 0.1 to each side.
    const VertexArray* vertices = drawable->GetPrimitive()->mVertexArray;
    ASSERT_NE(vertices, nullptr);
    // Checks capacity only: the array must have room for all 128 strips at once.
    EXPECT_GE(vertices->GetVertexCount(), 512);
}

TEST_F(BulletTrailsTest, TracerTailsDrawOnceFromTheGeneratorForEachView)
{
    BulletTrails* drawable = EnableTracers();
    for (int i = 0; i < 3; ++i)
    {
        BulletLaunch launch = Launch(Vector3(0.0f, float(i), 0.0f), Vector3::UnitX, 1000.0f, 100.0f);
        launch.mIsTracer = true;
        launch.mTracerStart = launch.mOrigin;
        BulletTrails::AddBullet(launch);
    }
    BulletTrails::UpdateAll(0.1f);
    // Read once, because no update follows and the head therefore stays in place through all the
    // draws below.
    const float head = BulletAt(0).HeadParameter();
    RenderView view;
    view.mDepthAxis = Vector3::UnitZ;
    for (int views = 1; views <= 2; ++views)
    {
        SCOPED_TRACE(views);
        for (int i = 0; i < 3; ++i)
        {
            // Puts the tails back to where a new tracer starts, so the round with two views does
            // not continue from the round with one.
            BulletAt(i).tail = 0.0f;
        }
        SetRandomSeed(99);
        for (int v = 0; v < views; ++v)
        {
            drawable->Draw(&view);
        }
        // The number that follows the draws. The expected sequence must arrive at the same one,
        // which proves three draws for one view and six for two.
        const float next = RandomFloat();
        // The expected tails from the same sequence: each view draws once per tracer, in list order.
        SetRandomSeed(99);
        float expected[3] = {0.0f, 0.0f, 0.0f};
        for (int v = 0; v < views; ++v)
        {
            for (float& tail : expected)
            {
                // A view closes between 75 and 100 percent of the gap to the head. A random value
                // of 0.4, for example, closes 1 - 0.1 = 0.9 of it, and a second view closes part
                // of what is left.
                tail += (1.0f - 0.25f * RandomFloat()) * (head - tail);
            }
        }
        EXPECT_EQ(RandomFloat(), next);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(BulletAt(i).tail, expected[i]);
        }
    }
}

TEST_F(BulletTrailsTest, TheStripFacesTheViewAndCarriesTheTracerColour)
{
    BulletTrails* drawable = EnableTracers();
    BulletLaunch launch = Launch(Vector3(0.0f, 0.0f, 0.0f), Vector3::UnitX, 1000.0f, 100.0f);
    launch.mIsTracer = true;
    // Differs from the shot's origin only along the view's depth axis, so it does not alter the x
    // and y positions checked below.
    launch.mTracerStart = Vector3(0.0f, 0.0f, 1.0f);
    launch.mTracerColour = Colour(0x80FF8040u);
    launch.mTracerScale = 0.5f;
    BulletTrails::AddBullet(launch);
    BulletTrails::UpdateAll(0.1f);
    RenderView view;
    view.mDepthAxis = Vector3::UnitZ;
    drawable->Draw(&view);
    ASSERT_EQ(drawable->GetDrawnVertexCount(), 4);
    VertexArray* vertices = drawable->GetPrimitive()->mVertexArray;
    // The mapped stream pointers are valid only while the array is locked, so the unlock comes
    // after the last read.
    vertices->Lock(kVertexLockRead);
    const auto* positions = reinterpret_cast<const float*>(vertices->GetMappedStream(kVertexStreamPosition));
    const auto* colours = reinterpret_cast<const uint32_t*>(vertices->GetMappedStream(kVertexStreamDiffuse));
    const auto* coordinates = reinterpret_cast<const float*>(vertices->GetMappedStream(kVertexStreamTexCoord0));
    // p0 - s, p1 - s, p0 + s, p1 + s with s across the segment in the view plane, a quarter unit long.
    const float expectedX[4] = {0.0f, 10.0f, 0.0f, 10.0f};
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(positions[3 * k], expectedX[k], 1e-4f);
        // The tracer scale of 0.5 is the full width, which puts the vertices 0.25 to either side.
        // The sign is dropped here because the side that comes first is not fixed; the checks
        // after the loop compare the sides.
        EXPECT_NEAR(std::fabs(positions[3 * k + 1]), 0.25f, 1e-6f);
        EXPECT_EQ(colours[k], 0x80FF8040u);
    }
    // The first two on one side of the segment, the last two on the other.
    EXPECT_EQ(positions[1] > 0.0f, positions[4] > 0.0f);
    // Positions take three floats per vertex, so indices 1, 4, 7 and 10 are the y values of the
    // four vertices.
    EXPECT_NE(positions[1] > 0.0f, positions[7] > 0.0f);
    EXPECT_EQ(positions[7] > 0.0f, positions[10] > 0.0f);
    // Texture coordinates take two floats per vertex: indices 2 and 3 belong to the second vertex,
    // at the head, and index 4 begins the third, on the other side of the strip.
    EXPECT_EQ(coordinates[2], 0.0f);
    EXPECT_EQ(coordinates[3], 1.0f);
    EXPECT_EQ(coordinates[4], 1.0f);
    vertices->Unlock(kVertexLockRead);
}

TEST_F(BulletTrailsTest, TheBoundsHoldEveryTracerFromTailToHeadUntilTheyAreDrawn)
{
    BulletTrails* drawable = EnableTracers();
    for (float y : {0.0f, 4.0f})
    {
        BulletLaunch launch = Launch(Vector3(0.0f, y, 0.0f), Vector3::UnitX, 1000.0f, 100.0f);
        launch.mIsTracer = true;
        launch.mTracerStart = launch.mOrigin;
        BulletTrails::AddBullet(launch);
    }
    // A bullet without a tracer adds nothing.
    BulletTrails::AddBullet(Launch(Vector3(0.0f, -9.0f, 0.0f), Vector3::UnitX, 1000.0f, 100.0f));
    BulletTrails::UpdateAll(0.1f);
    Box bounds;
    drawable->GetBounds(bounds);
    EXPECT_FLOAT_EQ(bounds.mMin.x, 0.0f);
    EXPECT_FLOAT_EQ(bounds.mMax.x, 10.0f);
    // The bullet without a tracer flies at y = -9, so a minimum of 0 shows that it was left out.
    EXPECT_FLOAT_EQ(bounds.mMin.y, 0.0f);
    EXPECT_FLOAT_EQ(bounds.mMax.y, 4.0f);
    RenderView view;
    view.mDepthAxis = Vector3::UnitZ;
    drawable->Draw(&view);
    // After the draw the bounds are back at zero: the maximum x falls from 10 and the maximum y
    // from 4.
    drawable->GetBounds(bounds);
    EXPECT_EQ(bounds.mMin.x, 0.0f);
    EXPECT_EQ(bounds.mMax.x, 0.0f);
    EXPECT_EQ(bounds.mMax.y, 0.0f);
}

TEST_F(BulletTrailsTest, WithoutATracerMaterialBulletsFlyAndNothingIsDrawn)
{
    BulletTrails* drawable = BulletTrails::GetList()->mDrawable.Get();
    ASSERT_NE(drawable, nullptr);
    EXPECT_FALSE(drawable->IsEnabled());
    TraceActor* target = MakeActor(Vector3(11.0f, 0.0f, 0.0f));
    BulletLaunch launch = Launch(Vector3(), Vector3::UnitX, 100.0f, 100.0f);
    launch.mIsTracer = true;
    BulletTrails::AddBullet(launch);
    // Half of the 0.1 s flight, so the bullet is still in the air, marked as a tracer, when Draw
    // is called.
    BulletTrails::UpdateAll(0.05f);
    RenderView view;
    drawable->Draw(&view);
    EXPECT_EQ(drawable->GetDrawnVertexCount(), 0);
    // Completes the 10 units to the actor's near face. The hit arrives although the drawable is
    // disabled, so flight does not depend on drawing.
    BulletTrails::UpdateAll(0.05f);
    ASSERT_EQ(HitQueue::Instance().GetCount(), 1);
    EXPECT_EQ(HitQueue::Instance().GetHit(0).mVictim.Get(), target);
}

TEST_F(BulletTrailsTest, OutsideALevelBulletsAreNotTaken)
{
    // The fixture's destructor calls Destroy once more, so a repeated call has to be harmless.
    // BulletCount and BulletAt cannot be used from here on, as they go through the list that is
    // gone.
    BulletTrails::Destroy();
    EXPECT_EQ(BulletTrails::GetList(), nullptr);
    BulletTrails::AddBullet(Launch(Vector3(), Vector3::UnitX, 100.0f, 100.0f));
    BulletTrails::UpdateAll(0.1f);
    Array<Vector3> positions;
    Array<Vector3> velocities;
    BulletTrails::CollectPassingBullets(nullptr, Vector3(), positions, velocities, 0.1f, 1.0f, 400.0f);
    EXPECT_TRUE(positions.IsEmpty());
}

} // namespace

// The strips take Kovra's heat-vision material only while the local player plays her and her heat vision is on; a
// Corwell player keeps the level's Kovra too, and her flag does not change his tracers.
TEST_F(BulletTrailsTest, TracersAreDrawnWithTheHeatVisionMaterialWhileTheLocalPlayerSeesThroughIt)
{
    struct Case
    {
        const char* mPlayer;
        bool mHeatVisionOn;
        bool mHeatMaterial;
    };
    const Case cases[] = {
        {"Kovra_player", true, true},
        {"Kovra_player", false, false},
        {"Corwell_player", true, false},
    };
    AddToDatabaseInitCallback initCallback(mDatabase);
    // Held here: each case's view takes the playable characters and lets them go when it is removed.
    Counted<Kovra> kovra(RttiCast<Kovra>(ClassRegistry::CreateObject(&Kovra::StaticClassDescriptor, initCallback)));
    ASSERT_NE(kovra.Get(), nullptr);
    Counted<Material> heat(new Material());
    // SetValue takes the address of the value, here a pointer to a CoreObject, so the material
    // pointer needs a variable of that type.
    CoreObject* heatObject = heat.Get();
    kovra->FindAttribute("HeatVision.Draw material")->SetValue(kovra.Get(), &heatObject, kAttributeReasonChange);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mPlayer) + (c.mHeatVisionOn ? " heat vision on" : " heat vision off"));
        // A new list for each case, so that no bullet or drawable state carries over from the case
        // before.
        BulletTrails::Destroy();
        BulletTrails::CreateForLevel();
        BulletTrails* drawable = EnableTracers();
        mServices.mGameSystem.mPlayers.clear();
        AddToDatabaseCallback callback(mDatabase);
        Held<ThirdPersonHumanoidActor> player(RttiCast<ThirdPersonHumanoidActor>(
            ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, callback)));
        player->SetName(String(c.mPlayer));
        kovra->SetHeatVisionOn(c.mHeatVisionOn);
        auto* view = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback));
        // The player is listed and set as the view's owner before MsgInit is sent, so the view
        // finds both in place when it initialises.
        mServices.mGameSystem.mPlayers.push_back({player.Get(), view});
        view->SetOwner(player.Get());
        MsgInit init(nullptr, mDatabase);
        view->SendMessage(init);

        BulletLaunch launch = Launch(Vector3(), Vector3::UnitX, 1000.0f, 100.0f);
        launch.mIsTracer = true;
        launch.mTracerStart = launch.mOrigin;
        launch.mTracerScale = 0.2f;
        BulletTrails::AddBullet(launch);
        BulletTrails::UpdateAll(0.1f);
        RenderView renderView;
        renderView.mDepthAxis = Vector3::UnitZ;
        // Cleared so that a material recorded in the case before cannot satisfy the check if this
        // case draws nothing.
        gDrawnMaterial = nullptr;
        drawable->Draw(&renderView);
        EXPECT_EQ(gDrawCalls, 1);
        EXPECT_EQ(gDrawnMaterial, c.mHeatMaterial ? heat.Get() : mMaterial.Get());
        // The player list holds the player and the view, so its entry goes before the view is
        // removed from the database and the player's holder leaves scope.
        mServices.mGameSystem.mPlayers.clear();
        view->SetOwner(nullptr);
        mDatabase->RemoveObject(view);
    }
}
