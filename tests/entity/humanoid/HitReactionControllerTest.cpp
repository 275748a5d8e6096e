/*
 * Sends hits straight to a humanoid's HitReactionController and reads the outcome from its
 * animation variables, signals and state bits. Ordinary hits go through OnHit, where zone and
 * direction choose a reaction code that the humanoid's Update then times. Killing hits go through
 * OnFatalHit, which chooses a fall code against the collision world and leaves the humanoid
 * without a mover. The tables make a new humanoid for each row, because a controller that has just
 * taken a hit ignores the next one for a while. The collision interface is global, so the test
 * that swaps it has to put it back.
 */
#include "entity/humanoid/HitReactionController.h"

#include "anim/skeletal/Pose.h"
#include "collision/world/CollisionWorld.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/HumanoidActor.h"
#include "tests/entity/HumanoidTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using humanoid_test::TestHumanoid;

// Adds resources with a chosen root kind or animation machine to the base world, for the tests in
// which the default humanoid will not do.
class HitReactionControllerTest : public HumanoidWorld
{
protected:
    // A resource of the test skeleton with its root of the channel kind, animated by the machine.
    EntityResource* MakeResource(const char* name, uint32_t rootKind, AnimationStateManager* machine)
    {
        Counted<Skeleton> skeleton =
            MakeTestSkeleton(name, {"center_of_world_bone", "Pelvis", "Head_Bone"}, {}, rootKind);
        Counted<SkinnedMeshResource> mesh(new RegularSkinnedMeshResource());
        mesh->SetSkeleton(skeleton.Get());
        Counted<EntityResource> resource(new EntityResource());
        (void)resource->SetName(String(name));
        resource->GetModelSets().Add(MakeSet(name, mesh.Get(), machine));
        // The caller gets a bare pointer, so the fixture keeps a reference to each part. They last
        // as long as the test and outlive the locals of this function.
        mKept.Add(skeleton);
        mKeptMeshes.Add(mesh);
        mKeptResources.Add(resource);
        return resource.Get();
    }

    Array<Counted<Skeleton>> mKept;
    Array<Counted<SkinnedMeshResource>> mKeptMeshes;
    Array<Counted<EntityResource>> mKeptResources;
};

// A collision world that counts the ellipsoid sweeps asked of it.
class SweepCountingWorld : public CollisionWorld
{
public:
    bool SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes, HitResultSweptObject* hit,
                        const CollisionFilter& filter) override
    {
        // Counts first and then does the real sweep, so the fall search gets the same answers as
        // from a plain CollisionWorld.
        ++mSweeps;
        return CollisionWorld::SweepEllipsoid(start, end, axes, hit, filter);
    }

    int mSweeps = 0;
};

// The body faces +y, its right is +x: a shot travelling along -y came from the front.
const Vector3 kFromTheFront(0.0f, -1.0f, 0.0f);
// Travelling along +y, the way the body faces, so the shot arrives at its back.
const Vector3 kFromBehind(0.0f, 1.0f, 0.0f);

TEST_F(HitReactionControllerTest, TheZoneAndTheSideChooseTheReaction)
{
    // From the front the zone decides: 1 and 5 give 3, 2 and 6 give 2, 4 and 9 give 4, and 3, 7
    // and 0 give 1. From behind, zones 2 and 4 both give 5, so there the side overrides the zone.
    // A zero direction has no side and counts as the front, which is why the last row gives 3 and
    // not 5.
    const struct
    {
        int mZone;
        Vector3 mDirection;
        int32_t mCode;
    } kHits[] = {
        {1, kFromTheFront, 3}, {5, kFromTheFront, 3}, {2, kFromTheFront, 2}, {6, kFromTheFront, 2},
        {4, kFromTheFront, 4}, {9, kFromTheFront, 4}, {3, kFromTheFront, 1}, {7, kFromTheFront, 1},
        {0, kFromTheFront, 1}, {2, kFromBehind, 5},   {4, kFromBehind, 5},   {1, Vector3::Zero, 3},
    };
    for (const auto& row : kHits)
    {
        SCOPED_TRACE(testing::Message() << "zone " << row.mZone << " from " << row.mDirection.y);
        TestHumanoid* humanoid = MakeHumanoid("Hit");
        humanoid->GetHitReaction()->OnHit(row.mDirection, row.mZone, true);
        EXPECT_EQ(humanoid->GetHitReaction()->GetReaction(), row.mCode);
        // The first request goes through the second variable.
        EXPECT_FLOAT_EQ(Variable(*humanoid, HitReactionController::kRequestVariableEven), float(row.mCode));
        EXPECT_EQ(humanoid->GetAnimationSignals(), HitReactionController::kSignalRequestEven);
        // Of the two bits in 0x30 a hit that does not kill sets just 0x10. The fall tests below
        // expect both.
        EXPECT_EQ(humanoid->GetAnimationState() & 0x30u, 0x10u);
    }
}

TEST_F(HitReactionControllerTest, ANewReactionWaitsForTheRearmAndAlternatesItsVariable)
{
    TestHumanoid* humanoid = MakeHumanoid("Hit");
    HitReactionController* reaction = humanoid->GetHitReaction();
    reaction->OnHit(kFromTheFront, 1, true);
    humanoid->Update(0.3f);
    // Only 0.3 s after the first hit, this one is dropped whole: it changes neither the reaction
    // nor the count, and it is not saved up for later.
    reaction->OnHit(kFromTheFront, 2, true);
    EXPECT_EQ(reaction->GetReaction(), HitReactionController::kReactionLeft);
    EXPECT_EQ(reaction->GetHitCount(), 1);
    // At 0.7 s the controller is ready again, while the first reaction is still within its second.
    // The next hit therefore replaces a running reaction, and the count goes on to 2.
    humanoid->Update(0.4f);
    ASSERT_TRUE(reaction->IsReady());
    reaction->OnHit(kFromTheFront, 2, true);
    EXPECT_EQ(reaction->GetReaction(), HitReactionController::kReactionRight);
    EXPECT_EQ(reaction->GetHitCount(), 2);
    // The second request goes through the other variable and raises its own signal next to the
    // first. With a single variable and signal, the second request could not be told from the
    // first one still standing.
    EXPECT_FLOAT_EQ(Variable(*humanoid, HitReactionController::kRequestVariableOdd), 2.0f);
    EXPECT_EQ(humanoid->GetAnimationSignals(),
              HitReactionController::kSignalRequestEven | HitReactionController::kSignalRequestOdd);

    // One second after the last request the reaction ends.
    humanoid->Update(0.95f);
    EXPECT_EQ(reaction->GetReaction(), HitReactionController::kReactionRight);
    humanoid->Update(0.1f);
    EXPECT_EQ(reaction->GetReaction(), 0);
    EXPECT_EQ(reaction->GetHitCount(), 0);
    EXPECT_TRUE(reaction->IsReady());
    // Ending reports both signal bits as done and clears the state bits, so a later hit starts
    // from a count of zero.
    EXPECT_EQ(humanoid->GetAnimationSignalsDone() & 0x600u, 0x600u);
    EXPECT_EQ(humanoid->GetAnimationState() & 0x30u, 0u);
}

TEST_F(HitReactionControllerTest, TheLocalPlayersControllerTimesReactionsButPlaysNone)
{
    TestHumanoid* humanoid = MakeHumanoid("Local");
    humanoid->SetFlags(humanoid->GetFlags() | kEntityLocalPlayer);
    MsgInit init(nullptr, mDatabase);
    // The flag was set on a humanoid already made, so an init message is sent after it. The
    // assertion below checks that the controller is now disabled before the hit is tried.
    humanoid->SendMessage(init);
    HitReactionController* reaction = humanoid->GetHitReaction();
    ASSERT_FALSE(reaction->IsEnabled());
    reaction->OnHit(kFromTheFront, 1, true);
    // The code is still chosen, as for any other humanoid. What must be missing is the way out to
    // the animation, the signals and the state bits.
    EXPECT_EQ(reaction->GetReaction(), HitReactionController::kReactionLeft);
    EXPECT_EQ(humanoid->GetAnimationSignals(), 0u);
    EXPECT_EQ(humanoid->GetAnimationState(), 0u);
}

TEST_F(HitReactionControllerTest, WithNothingAroundTheFallKeepsTheCodeTheHitStartsWith)
{
    // In open air every fall reaches its length: the ties keep the first try, which is the start code.
    MakeCollisionBox(Box(Vector3(100.0f, 100.0f, 100.0f), Vector3(101.0f, 101.0f, 101.0f)));
    // For zone 3 the largest component of the direction gives the code: +y is 0, +x is 1, -y is 2,
    // -x is 3 and mostly downward is 4. For example (1, 0.5, 0) gives 1. When x and y are equal,
    // as in the last row, x wins. Zones 4 and 9 give 4 even for a level direction.
    const struct
    {
        int mZone;
        Vector3 mDirection;
        int mFall;
    } kHits[] = {
        {3, Vector3(0.0f, 1.0f, 0.2f), 0},  {3, Vector3(1.0f, 0.5f, 0.0f), 1},  {3, Vector3(0.0f, -1.0f, 0.5f), 2},
        {3, Vector3(-1.0f, 0.0f, 0.0f), 3}, {3, Vector3(0.2f, 0.1f, -1.0f), 4}, {4, Vector3(0.0f, 1.0f, 0.0f), 4},
        {9, Vector3(1.0f, 0.0f, 0.0f), 4},  {3, Vector3(1.0f, 1.0f, 0.0f), 1},
    };
    for (const auto& row : kHits)
    {
        SCOPED_TRACE(testing::Message() << "zone " << row.mZone << " direction " << row.mDirection.x << " "
                                        << row.mDirection.y << " " << row.mDirection.z);
        TestHumanoid* humanoid = MakeHumanoid("Falling");
        HitInfo hit;
        hit.mZone = row.mZone;
        hit.mDirection = row.mDirection;
        humanoid->GetHitReaction()->OnFatalHit(hit);
        EXPECT_FLOAT_EQ(Variable(*humanoid, HitReactionController::kFallVariable), float(row.mFall));
        EXPECT_EQ(humanoid->GetAnimationState() & 0x30u, 0x30u);
        EXPECT_EQ(humanoid->GetMover(), nullptr);
    }
}

TEST_F(HitReactionControllerTest, AWallOnTheRightTurnsTheFallToTheNextFreeDirection)
{
    // The wall's near face is at x = 1, with y running from -5 to 5. The push along +x would start
    // with code 1, which the wall cuts short, and the search goes on to 2, the next code after it.
    MakeCollisionBox(Box(Vector3(1.0f, -5.0f, -20.0f), Vector3(2.0f, 5.0f, 5.0f)));
    TestHumanoid* humanoid = MakeHumanoid("Falling");
    HitInfo hit;
    hit.mZone = HumanoidActor::kZoneBelly;
    hit.mDirection = Vector3(1.0f, 0.0f, 0.0f);
    humanoid->GetHitReaction()->OnFatalHit(hit);
    EXPECT_FLOAT_EQ(Variable(*humanoid, HitReactionController::kFallVariable), 2.0f);
}

TEST_F(HitReactionControllerTest, TheBodyFallsFromWhereAFullRootTransformCarriedIt)
{
    // The body stands at (1, 2, 0) turned a quarter to the left; the root's record moves it 0.5 along its own x.
    const float half = 0.70710677f;
    // A turn of 90 degrees about z, stored as x, y, z, w, so its half angle has equal sine and
    // cosine.
    const Quaternion quarterLeft(0.0f, 0.0f, half, half);
    const struct
    {
        uint32_t mRootKind;
        Vector3 mPosition;
        Quaternion mRotation;
    } kRows[] = {
        {3, Vector3(1.0f, 2.5f, 0.0f), Quaternion(0.0f, 0.0f, 1.0f, 0.0f)},
        {2, Vector3(1.0f, 2.0f, 0.0f), quarterLeft},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(testing::Message() << "root kind " << row.mRootKind);
        EntityResource* resource =
            MakeResource(row.mRootKind == 3 ? "FullRoot" : "MovingRoot", row.mRootKind, mHumanMachine.Get());
        TestHumanoid* humanoid = MakeHumanoid("Falling", true, resource);
        humanoid->SetPlacement(Vector3(1.0f, 2.0f, 0.0f), quarterLeft);
        PoseRotTransRecord* root = humanoid->GetBinding()->GetMainPose().GetRootRecord();
        ASSERT_NE(root, nullptr);
        // The record is written by hand after the placement and with no Update in between, so
        // OnFatalHit finds exactly these values in the pose.
        root->mTranslation = Vector3(0.5f, 0.0f, 0.0f);
        root->mRotation = quarterLeft;
        HitInfo hit;
        hit.mZone = HumanoidActor::kZoneBelly;
        hit.mDirection = kFromTheFront;
        humanoid->GetHitReaction()->OnFatalHit(hit);
        const Vector3 at = humanoid->GetPosition();
        EXPECT_NEAR(at.x, row.mPosition.x, 1e-4f);
        EXPECT_NEAR(at.y, row.mPosition.y, 1e-4f);
        EXPECT_NEAR(at.z, row.mPosition.z, 1e-4f);
        // The same turn either way round.
        EXPECT_NEAR(std::fabs(Quaternion::Dot(humanoid->GetRotation(), row.mRotation)), 1.0f, 1e-4f);
        EXPECT_EQ(humanoid->GetMover(), nullptr);
    }
}

TEST_F(HitReactionControllerTest, WithoutAFallVariableTheFallIsNotSearched)
{
    // This machine has variables, but none that could take the fall code, so a search would have
    // nowhere to put its result.
    Counted<AnimationStateManager> noFall = MakeMachine("Fallless", {"Move Heading", "Speed"});
    EntityResource* fallless = MakeResource("Fallless", 2, noFall.Get());
    const struct
    {
        bool mFallVariable;
        bool mSearched;
    } kRows[] = {{true, true}, {false, false}};
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.mFallVariable);
        Counted<SweepCountingWorld> world(new SweepCountingWorld());
        // Installed before the humanoid is made, so that whatever it asks of the collision world
        // goes to the counter.
        gGlobalContext.mCollisionInterface = world.Get();
        TestHumanoid* humanoid = MakeHumanoid("Falling", true, row.mFallVariable ? nullptr : fallless);
        HitInfo hit;
        hit.mZone = HumanoidActor::kZoneBelly;
        hit.mDirection = kFromTheFront;
        humanoid->GetHitReaction()->OnFatalHit(hit);
        // Checks only whether there were sweeps, not how many, so the search may change its number
        // of tries. The state bits below are the same for both rows: the fall itself does not
        // depend on the search.
        EXPECT_EQ(world->mSweeps > 0, row.mSearched);
        EXPECT_EQ(humanoid->GetAnimationState() & 0x30u, 0x30u);
        // Put back before the counting world is released at the end of this pass, or the global
        // would point to a deleted object.
        gGlobalContext.mCollisionInterface = mCollisionSaved.mCollisionInterface;
    }
}

} // namespace
