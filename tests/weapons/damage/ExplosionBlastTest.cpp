/*
 * Drives explosion blasts step by step and checks the hits and pushes they produce. StartExplosion
 * only registers a blast; the first UpdateExplosionBlasts lists the targets and physics contacts
 * in range, and later updates compare them with a growing radius. Damage and flash results are
 * read from HitQueue, while pushes are read from the velocity of the body itself. The blast list
 * and the hit queue are reached through global functions and outlive a single loop pass, so cases
 * that reuse them empty them in between. The fixture builds the actors and crates, and Params
 * places the blast at the origin, so a target's coordinates give its distance directly.
 */
#include "weapons/damage/ExplosionBlast.h"

#include "collision/physics/PhysicsInstance.h"
#include "collision/physics/PhysicsWorld.h"
#include "entity/animated/ModelSetBinding.h"
#include "tests/support/HostReportCapture.h"
#include "tests/weapons/damage/TraceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using trace_test::TraceActor;
using trace_test::TraceWorld;

// An actor with its animation object and the blast points it is given (all of them body points).
class BlastActor : public TraceActor
{
    DROVMARK_DECLARE_CLASS(BlastActor)

public:
    // The count follows mPoints, so an actor whose points were never filled in has no body points
    // at all.
    int GetBodyPointCount() const override { return int(mPoints.size()); }
    // The index is not checked; it must be below GetBodyPointCount().
    Vector3 GetBodyPointPosition(int index) override { return mPoints[size_t(index)]; }
    int GetTargetPointCount() const override { return 0; }
    Vector3 GetTargetPointPosition(int) override { return Vector3(); }

    // Positions in world space, not offsets from the actor: tests that place the actor at x = 3
    // also give its points x = 3.
    std::vector<Vector3> mPoints;
};

DROVMARK_DEFINE_CLASS(BlastActor, TraceActor) {}

// A box of no horizontal size: an entity of radius 0, whose distance is that of its centre.
const Box kThinBox(Vector3(0.0f, 0.0f, -0.1f), Vector3(0.0f, 0.0f, 0.1f));

// Update steps in seconds. With a speed of 6 the radius grows by about 0.12, 0.1, 0.2 and 0.24 per
// update, so the same distance is crossed at a different point within a step.
const float kStepTable[] = {0.02f, 1.0f / 60.0f, 0.0333668f, 0.04f};

// Fixture that adds blast actors, pushable crates and default blast parameters to the trace world.
// It keeps references to the crates it makes, and both TearDown and the destructor drop running
// blasts, because those can hold references to bodies as well.
class ExplosionBlastTest : public TraceWorld
{
protected:
    // The class must be registered before MakeBlastActor asks the registry to create an instance
    // by its descriptor.
    ExplosionBlastTest() { ClassRegistry::RegisterClass(&BlastActor::StaticClassDescriptor); }
    ~ExplosionBlastTest() override { ClearExplosionBlasts(); }

    // With the defaults the sphere needs one second to cover its range. Flags 5 combine the bits 1
    // and 4; the tests below compare 5 with 1 for the obstacle check and use 3 for a flash bang.
    static ExplosionBlastParams Params(float range = 6.0f, float speed = 6.0f, uint32_t flags = 5)
    {
        ExplosionBlastParams params;
        params.centre = Vector3();
        params.range = range;
        params.expansionSpeed = speed;
        params.damage = 30.0f;
        params.armourDamage = 12.0f;
        params.flags = flags;
        return params;
    }

    // Creates the actor through the registry, with the callback putting it into mDatabase. The
    // tree is rebuilt last, after flags, bounds and placement are set, so that it reflects their
    // final values. Body points are left empty for the caller to fill.
    BlastActor* MakeBlastActor(const Vector3& at, uint32_t extraFlags = 0)
    {
        AddToDatabaseInitCallback callback(mDatabase);
        auto* actor = RttiCast<BlastActor>(ClassRegistry::CreateObject(&BlastActor::StaticClassDescriptor, callback));
        // EXPECT rather than ASSERT, since the fatal form can only be used in functions returning
        // void.
        EXPECT_NE(actor, nullptr);
        actor->SetFlags(actor->GetFlags() | kEntityActor | kEntityDraskari | extraFlags);
        actor->SetLocalBoundsForTest(Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)));
        actor->SetPlacement(at, Quaternion::Identity);
        actor->SetBinding(std::make_unique<ModelSetBinding>(actor));
        mManager->RebuildTree();
        return actor;
    }

    // Updates until the queue holds a hit or the blasts are gone; the update (1 the first) of the first hit, 0 none.
    static int UpdatesUntilHit(float dt, int limit = 1000)
    {
        for (int n = 1; n <= limit; ++n)
        {
            UpdateExplosionBlasts(dt);
            // The queue is looked at before the blast count: a hit can arrive on the very update
            // that ends the blast, and the reverse order would report that as 0.
            if (HitQueue::Instance().GetCount() > 0)
            {
                return n;
            }
            if (GetExplosionBlastCount() == 0)
            {
                return 0;
            }
        }
        return 0;
    }

    // A crate of mass 2 with a physics world in the level, its near face at x = near.
    PhysicsInstance* MakeCrate(float nearFace)
    {
        // The first crate creates the physics world and the shared unit box, and later crates
        // reuse both. Until then mPhysics is null, so a test must make a crate before touching the
        // world.
        if (mPhysics.Get() == nullptr)
        {
            mPhysics.Reset(new PhysicsWorld());
            mDatabase->AddObject(mPhysics.Get());
            mShape.Reset(new CollisionResourceBox());
            mShape->SetLocalBounds(Box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)));
        }
        mCrates.emplace_back(new PhysicsInstance());
        PhysicsInstance* body = mCrates.back().Get();
        body->SetResource(mShape.Get(), kAttributeReasonDefault);
        body->SetMass(2.0f, kAttributeReasonDefault);
        Matrix4x4 placement = Matrix4x4::Identity;
        // The box reaches 0.5 to either side of its centre, so a near face at 2 needs a centre at
        // 2.5.
        placement.SetTranslation(Vector3(nearFace + 0.5f, 0.0f, 0.0f));
        body->SetLocalTransform(placement);
        body->SetChanged();
        // Added last, when shape, mass and transform are already in place.
        mDatabase->AddObject(body);
        return body;
    }

    // Blasts go first, releasing the bodies they refer to, and then the crates still in a world
    // are taken out of the database. A test may have reset its entry or removed its crate already,
    // hence both conditions.
    void TearDown() override
    {
        ClearExplosionBlasts();
        for (auto& crate : mCrates)
        {
            if (crate != nullptr && crate->IsInWorld())
            {
                mDatabase->RemoveObject(crate.Get());
            }
        }
    }

    Counted<PhysicsWorld> mPhysics;
    Counted<CollisionResourceBox> mShape;
    std::vector<Counted<PhysicsInstance>> mCrates;
};

// Pins down the exact update of the first hit for four step lengths, and the contents of that hit.
TEST_F(ExplosionBlastTest, TheSphereReachesATargetOneUnitAwayByTheStepsTakenBeforeThisOne)
{
    // Range 6, speed 6: the radius of update n is (n - 1) x dt x 6, and the target is reached once it is beyond 1.0.
    const int expected[] = {10, 12, 6, 6};
    // At 0.02 the radius is 0.96 on update 9 and 1.08 on update 10, which hits. At 1/60 update 11
    // has only about 1.0, which is not yet beyond the target, so the hit waits for update 12. At
    // 0.04 update 5 has 0.96 and update 6 has 1.2.
    for (size_t i = 0; i < std::size(kStepTable); ++i)
    {
        SCOPED_TRACE(kStepTable[i]);
        TraceActor* crate = MakeActor(Vector3(1.0f, 0.0f, 0.0f), kThinBox, kEntityObject);
        StartExplosion(Params());
        EXPECT_EQ(UpdatesUntilHit(kStepTable[i]), expected[i]);
        ASSERT_EQ(HitQueue::Instance().GetCount(), 1);
        const HitInfo& hit = HitQueue::Instance().GetHit(0);
        EXPECT_EQ(hit.mVictim.Get(), crate);
        EXPECT_EQ(hit.mKind, HitInfo::kKindBlast);
        EXPECT_EQ(hit.mZone, 3);
        // Damage falls off linearly with distance: at 1 of 6 units five sixths remain, giving 25
        // damage and 10 armour damage.
        EXPECT_FLOAT_EQ(hit.mAmount, 30.0f * (1.0f - 1.0f / 6.0f));
        EXPECT_FLOAT_EQ(hit.mArmourAmount, 12.0f * (1.0f - 1.0f / 6.0f));
        EXPECT_NEAR(hit.mDirection.x, 1.0f, 1e-6f);
        // The normal points back at the blast, opposite to the hit direction.
        EXPECT_NEAR(hit.mWorldContact.mNormal.x, -1.0f, 1e-6f);
        HitQueue::Instance().ClearHitQueue();
        // The sphere has covered only about 1 of its 6 units when the hit arrives, so the blast is
        // still running and would reach the next pass's crate too.
        ClearExplosionBlasts();
        mDatabase->RemoveObject(crate);
    }
}

// Also shows that the final update still delivers hits: at a step of 0.04 the radius goes from
// 5.76 straight to 6, so the target at 5.9 is reached only as the blast ends.
TEST_F(ExplosionBlastTest, TheBlastEndsOnTheUpdateWhoseRadiusReachesItsRange)
{
    for (float dt : kStepTable)
    {
        SCOPED_TRACE(dt);
        TraceActor* far = MakeActor(Vector3(5.9f, 0.0f, 0.0f), kThinBox, kEntityObject);
        // Just beyond the range: listed (its surface is within it) but never reached before the range is.
        StartExplosion(Params());
        float age = 0.0f;
        int updates = 0;
        while (GetExplosionBlastCount() > 0 && updates < 1000)
        {
            // Computed from the age before the update, as the blast does, so the first update has
            // radius 0. A blast that survives an update must have had a radius short of its range.
            const float radius = std::clamp(age * 6.0f, 0.0f, 6.0f);
            UpdateExplosionBlasts(dt);
            age += dt;
            ++updates;
            if (GetExplosionBlastCount() > 0)
            {
                EXPECT_LT(radius, 6.0f);
            }
        }
        EXPECT_EQ(GetExplosionBlastCount(), 0);
        EXPECT_EQ(HitQueue::Instance().GetCount(), 1);
        HitQueue::Instance().ClearHitQueue();
        mDatabase->RemoveObject(far);
    }
}

// An actor's damage is scaled by the share of its body points that the blast can see, provided the
// obstacle check is on.
TEST_F(ExplosionBlastTest, HiddenPointsShareOutTheDamageOnlyWithTheObstacleCheck)
{
    // A roof over the segments to the three high points.
    AddBox(Box(Vector3(0.0f, -50.0f, 5.0f), Vector3(0.5f, 50.0f, 50.0f)), Vector3(1.0f, 0.0f, 0.0f), 7);
    struct Case
    {
        uint32_t mFlags;
        float mAmount;
    };
    // Half the distance-scaled damage for three points of six with the check, all of it without.
    const Case cases[] = {{5u, 0.5f}, {1u, 1.0f}};
    // The offset of 1 puts the roof at x 1 to 1.5. A segment from the origin to a point at height
    // 20 crosses there at about 6.7 to 10, above the lower edge at 5, while one to height 0.5
    // stays at 0.25 or less and passes below.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFlags);
        BlastActor* soldier = MakeBlastActor(Vector3(3.0f, 0.0f, 0.0f));
        soldier->mZone = 4;
        soldier->mPoints = {Vector3(3.0f, 0.0f, 0.0f),  Vector3(3.0f, 0.0f, 0.5f),  Vector3(3.0f, 0.0f, -0.5f),
                            Vector3(3.0f, 0.0f, 20.0f), Vector3(3.0f, 1.0f, 20.0f), Vector3(3.0f, -1.0f, 20.0f)};
        StartExplosion(Params(6.0f, 6.0f, c.mFlags));
        // Run to the end, so that the count of one also proves the actor is not hit again while
        // the sphere grows past it.
        while (GetExplosionBlastCount() > 0)
        {
            UpdateExplosionBlasts(0.04f);
        }
        ASSERT_EQ(HitQueue::Instance().GetCount(), 1);
        // Distance is measured to the actor's surface, not to its centre, so its radius is taken
        // off.
        const float distance = 3.0f - soldier->GetRadius();
        EXPECT_FLOAT_EQ(HitQueue::Instance().GetHit(0).mAmount, c.mAmount * 30.0f * (1.0f - distance / 6.0f));
        EXPECT_EQ(HitQueue::Instance().GetHit(0).mZone, 4);
        HitQueue::Instance().ClearHitQueue();
        mDatabase->RemoveObject(soldier);
    }
}

// With no visible point there is no hit at all, rather than a hit with an amount of 0.
TEST_F(ExplosionBlastTest, AnActorWhollyHiddenWhenReachedTakesNothing)
{
    AddWall(1.0f);
    BlastActor* soldier = MakeBlastActor(Vector3(3.0f, 0.0f, 0.0f));
    soldier->mPoints = {Vector3(3.0f, 0.0f, 0.0f), Vector3(3.0f, 0.0f, 0.5f)};
    TraceActor* crate = MakeActor(Vector3(3.0f, 2.0f, 0.0f),
                                  Box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)), kEntityObject);
    StartExplosion(Params());
    while (GetExplosionBlastCount() > 0)
    {
        UpdateExplosionBlasts(0.02f);
    }
    // The crate behind the same wall ignores the obstacle check.
    ASSERT_EQ(HitQueue::Instance().GetCount(), 1);
    EXPECT_EQ(HitQueue::Instance().GetHit(0).mVictim.Get(), crate);
}

// The blast exists until its first update, which finds nothing to reach and removes it instead of
// letting it grow for a second. The player 20 units away is outside the range of 6, so the flash
// passes it by as well.
TEST_F(ExplosionBlastTest, NothingInRangeEndsTheBlastAtOnceEvenAFlashBang)
{
    BlastActor* player = MakeBlastActor(Vector3(0.0f, -20.0f, 0.0f), kEntityPlayer);
    for (uint32_t flags : {5u, 7u, 3u})
    {
        SCOPED_TRACE(flags);
        StartExplosion(Params(6.0f, 6.0f, flags));
        EXPECT_EQ(GetExplosionBlastCount(), 1);
        UpdateExplosionBlasts(0.02f);
        EXPECT_EQ(GetExplosionBlastCount(), 0);
        EXPECT_EQ(HitQueue::Instance().GetCount(), 0);
    }
    (void)player;
}

// The flash is decided on the first update, while the radius is still 0, so one update is enough
// to see the result.
TEST_F(ExplosionBlastTest, AFlashBangBlindsOnlyPlayersLookingWithinTwentyDegrees)
{
    struct Case
    {
        float mDegrees;
        bool mBlinded;
    };
    // 19 and 21 degrees bracket the limit closely; 180 is a player facing directly away.
    const Case cases[] = {{0.0f, true}, {19.0f, true}, {21.0f, false}, {180.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDegrees);
        // South of the blast, looking north (+Y) turned by the angle.
        BlastActor* player = MakeBlastActor(Vector3(0.0f, -3.0f, 0.0f), kEntityPlayer);
        player->SetAim(c.mDegrees * 0.017453294f, 0.0f);
        StartExplosion(Params(6.0f, 6.0f, 3u));
        UpdateExplosionBlasts(0.02f);
        ASSERT_EQ(HitQueue::Instance().GetCount(), c.mBlinded ? 1 : 0);
        if (c.mBlinded)
        {
            const HitInfo& hit = HitQueue::Instance().GetHit(0);
            EXPECT_EQ(hit.mVictim.Get(), player);
            EXPECT_EQ(hit.mKind, HitInfo::kKindFlashBang);
            EXPECT_EQ(hit.mZone, 4);
            // The flash hit carries no damage of its own.
            EXPECT_EQ(hit.mAmount, 0.0f);
            // The expected direction is the same at 0 and at 19 degrees: the actor keeps its
            // identity placement, and turning the aim does not turn this vector.
            EXPECT_EQ(hit.mArmourAmount, 0.0f);
            // From the blast towards the eye, in the player's frame.
            EXPECT_NEAR(hit.mDirection.y, -1.0f, 1e-5f);
        }
        HitQueue::Instance().ClearHitQueue();
        ClearExplosionBlasts();
        mDatabase->RemoveObject(player);
    }
}

// The nearer player faces away and must not end the search before the one behind it is considered.
TEST_F(ExplosionBlastTest, AFlashBangBlindsTheSecondPlayerWhenTheFirstLooksAway)
{
    BlastActor* away = MakeBlastActor(Vector3(0.0f, -3.0f, 0.0f), kEntityPlayer);
    away->SetAim(3.1415927f, 0.0f);
    BlastActor* looking = MakeBlastActor(Vector3(0.0f, -4.0f, 0.0f), kEntityPlayer);
    StartExplosion(Params(6.0f, 6.0f, 3u));
    UpdateExplosionBlasts(1.0f / 60.0f);
    ASSERT_EQ(HitQueue::Instance().GetCount(), 1);
    EXPECT_EQ(HitQueue::Instance().GetHit(0).mVictim.Get(), looking);
}

// The push uses the square of the remaining share of the range, where damage uses the share
// itself.
TEST_F(ExplosionBlastTest, ABodyIsPushedAwayByTheSquareOfTheRemainingRange)
{
    PhysicsInstance* crate = MakeCrate(2.0f);
    StartExplosion(Params());
    UpdateExplosionBlasts(0.04f);
    ASSERT_EQ(GetExplosionBlastCount(), 1);
    // Contacts are gathered on the first update, before the sphere has grown, so the contact point
    // can be read here and the push awaited afterwards.
    ASSERT_EQ(GetExplosionBlast(0).GetPhysicsContacts().GetCount(), 1);
    const Vector3 point = GetExplosionBlast(0).GetPhysicsContacts()[0].point;
    const float distance = point.Length();
    EXPECT_NEAR(distance, 2.0f, 1e-5f);
    while (GetExplosionBlastCount() > 0)
    {
        UpdateExplosionBlasts(0.04f);
    }
    // At distance 2 two thirds of the range remain, so the impulse is 4/9 of 80, about 35.6, and a
    // mass of 2 gains a speed of about 17.8.
    const float impulse = (1.0f - distance / 6.0f) * (1.0f - distance / 6.0f) * 80.0f;
    EXPECT_NEAR(crate->GetLinearVelocity().x, impulse / 2.0f, 1e-4f);
    EXPECT_NEAR(crate->GetLinearVelocity().y, 0.0f, 1e-5f);
}

TEST_F(ExplosionBlastTest, ACrateMovesAwayFromTheBlastThroughTheRigidBodyStep)
{
    PhysicsInstance* crate = MakeCrate(1.0f);
    // Must follow MakeCrate, which creates the world. Without gravity the blast is the only thing
    // that sets the crate moving.
    mPhysics->SetGravity(Vector3());
    const float before = crate->GetWorldTransform().GetTranslation().x;
    StartExplosion(Params());
    for (int n = 0; n < 30; ++n)
    {
        UpdateExplosionBlasts(0.0333668f);
        mPhysics->Step(PhysicsWorld::kSubStep);
    }
    // The step moves the rigid body; its pose has to be pulled into the instance before the world
    // transform is compared.
    crate->PullTransformFromBody();
    EXPECT_GT(crate->GetWorldTransform().GetTranslation().x, before + 0.5f);
}

// The crate's near face touches the blast centre, so the contact distance is 0 and there is no
// direction to push in. Normalising that vector would divide by zero and hand the body a velocity
// that is not finite.
TEST_F(ExplosionBlastTest, AContactAtTheCentreIsNotPushed)
{
    PhysicsInstance* crate = MakeCrate(0.0f);
    HostReportCapture reports;
    StartExplosion(Params());
    while (GetExplosionBlastCount() > 0)
    {
        UpdateExplosionBlasts(0.02f);
    }
    const Vector3 velocity = crate->GetLinearVelocity();
    EXPECT_EQ(velocity.x, 0.0f);
    EXPECT_FALSE(HostReportCapture::Contains("not a finite number"));
}

TEST_F(ExplosionBlastTest, ABodyThatLeftItsWorldBeforeTheSphereGotThereIsNotPushed)
{
    PhysicsInstance* crate = MakeCrate(3.0f);
    StartExplosion(Params());
    UpdateExplosionBlasts(0.02f);
    // The contact must be listed before the crate is removed; otherwise the blast would have
    // nothing stale to deal with.
    ASSERT_EQ(GetExplosionBlast(0).GetPhysicsContacts().GetCount(), 1);
    mDatabase->RemoveObject(crate);
    // The blast's reference is the last one.
    mCrates.back().Reset(nullptr);
    // The sphere needs about half a second to reach distance 3, so the contact comes due well
    // after the removal. From here the local crate pointer must not be used.
    while (GetExplosionBlastCount() > 0)
    {
        UpdateExplosionBlasts(0.02f);
    }
    // Nothing is left to inspect; the test passes by getting through the loop.
    SUCCEED();
}

// After an update of zero time the age is still 0, so age alone cannot tell whether the targets
// were already listed. A second listing would show up as two targets, or as two hits.
TEST_F(ExplosionBlastTest, AFirstStepOfNoTimeTakesTheSnapshotOnce)
{
    TraceActor* crate = MakeActor(Vector3(1.0f, 0.0f, 0.0f), kThinBox, kEntityObject);
    StartExplosion(Params());
    UpdateExplosionBlasts(0.0f);
    UpdateExplosionBlasts(0.0f);
    ASSERT_EQ(GetExplosionBlastCount(), 1);
    EXPECT_EQ(GetExplosionBlast(0).GetTargets().GetCount(), 1);
    while (GetExplosionBlastCount() > 0)
    {
        UpdateExplosionBlasts(0.02f);
    }
    ASSERT_EQ(HitQueue::Instance().GetCount(), 1);
    EXPECT_EQ(HitQueue::Instance().GetHit(0).mVictim.Get(), crate);
}

// Speeds of zero or below are accepted, not refused. The first update lists the target and the
// second treats the radius as the full 6, so the target at 5 is hit and the blast ends there and
// then.
TEST_F(ExplosionBlastTest, ASphereThatDoesNotGrowReachesItsWholeRangeOnTheSecondUpdate)
{
    MakeActor(Vector3(5.0f, 0.0f, 0.0f), kThinBox, kEntityObject);
    for (float speed : {0.0f, -3.0f})
    {
        SCOPED_TRACE(speed);
        StartExplosion(Params(6.0f, speed));
        UpdateExplosionBlasts(0.02f);
        UpdateExplosionBlasts(0.02f);
        EXPECT_EQ(GetExplosionBlastCount(), 0);
        EXPECT_EQ(HitQueue::Instance().GetCount(), 1);
        HitQueue::Instance().ClearHitQueue();
    }
}

// The attacker stands 20 units away, outside the range, so the two crates are the only targets.
TEST_F(ExplosionBlastTest, RemovedTargetsAreDroppedAndARemovedAttackerLeavesNoneInTheHit)
{
    TraceActor* attacker = MakeActor(Vector3(-20.0f, 0.0f, 0.0f));
    TraceActor* near = MakeActor(Vector3(1.0f, 0.0f, 0.0f), kThinBox, kEntityObject);
    TraceActor* far = MakeActor(Vector3(3.0f, 0.0f, 0.0f), kThinBox, kEntityObject);
    ExplosionBlastParams params = Params();
    params.attacker = attacker;
    StartExplosion(params);
    UpdateExplosionBlasts(0.02f);
    ASSERT_EQ(GetExplosionBlast(0).GetTargets().GetCount(), 2);
    // The blast code's own service is installed just for the removals, so that they reach the
    // running blast, and the fixture's service is put back straight afterwards.
    ExplosionBlastService::Install(&GetExplosionBlastService());
    mDatabase->RemoveObject(near);
    mDatabase->RemoveObject(attacker);
    ExplosionBlastService::Install(&mServices.mExplosionBlast);
    while (GetExplosionBlastCount() > 0)
    {
        UpdateExplosionBlasts(0.02f);
    }
    ASSERT_EQ(HitQueue::Instance().GetCount(), 1);
    EXPECT_EQ(HitQueue::Instance().GetHit(0).mVictim.Get(), far);
    EXPECT_EQ(HitQueue::Instance().GetHit(0).mAttacker.Get(), nullptr);
}

// Covers a NaN range, a negative range, a NaN speed and an infinite range. NaN fails ordinary
// comparisons, so a plain test for a negative value would let it through.
TEST_F(ExplosionBlastTest, RangesAndSpeedsThatAreNotNumbersAreRefused)
{
    HostReportCapture reports;
    const float nan = std::nanf("");
    const ExplosionBlastParams refused[] = {Params(nan), Params(-1.0f), Params(6.0f, nan),
                                            Params(std::numeric_limits<float>::infinity())};
    for (const ExplosionBlastParams& params : refused)
    {
        StartExplosion(params);
    }
    EXPECT_EQ(GetExplosionBlastCount(), 0);
    // One report for each refused blast, four in total.
    EXPECT_EQ(HostReportCapture::Reports().size(), std::size(refused));
}

} // namespace
