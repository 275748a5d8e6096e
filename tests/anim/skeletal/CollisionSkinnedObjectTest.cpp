/*
 * Runs line, sphere, sweep, ellipsoid, object and polygon queries, and the bounds, of
 * CollisionSkinnedObject on a small posed character whose answers can be worked out by hand. The
 * fixture gives a four-bone skeleton two shapes, poses it, and hands the pose, skeleton and world
 * matrix to a subclass that returns them through the virtual getters. For most queries the filter
 * chooses between the shapes on hit bones and the sphere parts. Bone shapes take part only once
 * ComputeBoneMatrices has run on the pose, so a test that expects bone hits calls it first.
 */
#include "anim/skeletal/CollisionSkinnedObject.h"

#include "anim/skeletal/Pose.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/resources/CollisionResourceSphere.h"
#include "core/object/AttributeRecord.h"
#include "tests/anim/AnimTestSupport.h"
#include "tests/anim/skeletal/SkeletalTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A character standing at (0, 0, 100) in the world: hit bones with a unit box at x = 10 and a sphere of radius 1 at
// x = 20 of its own space, a bone without a shape, and one sphere part of radius 2 at its origin.
class SkinnedCharacter : public CollisionSkinnedObject
{
public:
    Matrix4x4 GetWorldTransform() override { return mWorld; }
    // Inverts mWorld anew on each call, so the two transforms agree even after a test changes
    // mWorld.
    Matrix4x4 GetInverseWorldTransform() override
    {
        Matrix4x4 inverse;
        inverse.InverseAffine(mWorld);
        return inverse;
    }
    const Pose* GetPose() override { return mPose; }
    const Skeleton* GetSkeleton() override { return mSkeleton; }

    Matrix4x4 mWorld = Matrix4x4::Identity;
    // Borrowed, like mSkeleton: the fixture owns both objects.
    const Pose* mPose = nullptr;
    const Skeleton* mSkeleton = nullptr;
};

class CollisionSkinnedObjectTest : public ::testing::Test
{
protected:
    // Leaves the bone matrices unbuilt, so that the bounds test can look at the character before
    // and after they exist.
    CollisionSkinnedObjectTest()
    {
        mBox->SetLocalBounds(Box::Unit);
        // The box, the ball and the sphere part carry different material numbers (7, 9 and 4), so
        // a hit's material shows which of them gave it.
        mBox->SetMaterialType(7);
        mBall->SetRadius(1.0f, kAttributeReasonChange);
        mBall->SetMaterialType(9);
        Array<StaticBone>& bones = mSkeleton->GetBones();
        bones[1].SetShape(mBox.Get());
        bones[1].mFlags |= StaticBone::kFlagHitBone;
        // A hit bone with no shape, which the queries must pass over: the line test expects hits
        // from bones 1 and 3 only.
        bones[2].mFlags |= StaticBone::kFlagHitBone;
        bones[3].SetShape(mBall.Get());
        bones[3].mFlags |= StaticBone::kFlagHitBone;
        mPose.SetSkeleton(mSkeleton.Get(), true);
        mPose.Reset();
        // The index counts only the bones that have a translation. The root is kBoneRot and has
        // none, so index 0 is bone 1, the box, and index 2 is bone 3, the ball.
        mPose.GetChannels().GetRotTrans(0)->mTranslation = Vector3(10, 0, 0);
        mPose.GetChannels().GetRotTrans(2)->mTranslation = Vector3(20, 0, 0);
        mPose.SetState(Pose::kStateEvaluated);
        mCharacter.mWorld.SetRow3(3, Vector3(0, 0, 100));
        mCharacter.mPose = &mPose;
        mCharacter.mSkeleton = mSkeleton.Get();
        mCharacter.mSpheres.Add(CollisionSkinnedObject::SpherePart{Vector3(0, 0, 0), 2.0f, 4});
    }

    // Members are destroyed in reverse order: the guard outlives everything below it, and the
    // character goes before the pose and skeleton it points to.
    AnimObjectStateGuard mState;
    Held<CollisionResourceBox> mBox{new CollisionResourceBox()};
    Held<CollisionResourceSphere> mBall{new CollisionResourceSphere()};
    Held<Skeleton> mSkeleton{MakeSkeleton({{"root", "", kBoneRot},
                                           {"box", "", kBoneRotTrans},
                                           {"empty", "", kBoneRotTrans},
                                           {"ball", "", kBoneRotTrans}})};
    Pose mPose;
    SkinnedCharacter mCharacter;
    const CollisionFilter mBones{0x08000000u};
    // A filter, not to be confused with mCharacter.mSpheres, the list of sphere parts.
    const CollisionFilter mSpheres{0x10000000u};
};
} // namespace

TEST_F(CollisionSkinnedObjectTest, BoneFiltersGetBoneHitsOthersTheSphereParts)
{
    mPose.ComputeBoneMatrices(false);
    // Runs along x through all the centres: it crosses the box at 10 - 1 = 9 and 10 + 1 = 11, and
    // the ball at 20 - 1 = 19 and 20 + 1 = 21.
    Segment along(Vector3(-5, 0, 100), Vector3(30, 0, 100));
    HitResultLine hits[4];
    ASSERT_EQ(mCharacter.QueryLine(along, hits, 4, mBones), 4);
    const float xs[4] = {9, 11, 19, 21};
    const int bones[4] = {1, 1, 3, 3};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ExpectNear(hits[i].mPoint, Vector3(xs[i], 0, 100), 1e-4f);
        EXPECT_EQ(hits[i].mPartIndex, bones[i]);
        EXPECT_EQ(hits[i].mPose, &mPose);
        EXPECT_EQ(hits[i].mCollidable, &mCharacter);
    }
    ASSERT_EQ(mCharacter.QueryLine(along, hits, 1, mBones), 1);
    ExpectNear(hits[0].mPoint, Vector3(9, 0, 100), 1e-4f);

    // The sphere part: entry alone with room for one, entry and exit nearer first with two.
    ASSERT_EQ(mCharacter.QueryLine(along, hits, 1, mSpheres), 1);
    ExpectNear(hits[0].mPoint, Vector3(-2, 0, 100), 1e-4f);
    EXPECT_EQ(hits[0].mPartIndex, BaseHitResult::kNoPart);
    EXPECT_EQ(hits[0].mMaterial, 4);
    ASSERT_EQ(mCharacter.QueryLine(along, hits, 2, mSpheres), 2);
    ExpectNear(hits[0].mPoint, Vector3(-2, 0, 100), 1e-4f);
    ExpectNear(hits[1].mPoint, Vector3(2, 0, 100), 1e-4f);

    // With no buffer the answer is 1 for a hit, not the count of four.
    EXPECT_EQ(mCharacter.QueryLine(along, nullptr, 0, mBones), 1);
    CollisionBlockerCache cache;
    EXPECT_TRUE(mCharacter.TestLine(cache, along, mSpheres));
    // At x = 5 the segment passes between the sphere part, which ends at x = 2, and the box, which
    // begins at x = 9.
    EXPECT_FALSE(mCharacter.TestLine(cache, Segment(Vector3(5, 5, 100), Vector3(5, -5, 100)), mBones));
}

TEST_F(CollisionSkinnedObjectTest, VolumeQueriesAnswerPerBoneInTheWorld)
{
    mPose.ComputeBoneMatrices(false);
    HitResultObject objects[4];
    // The centres are 1.5 apart and the radii add up to 2, so the depth is 0.5; the normal points
    // from the ball towards the query sphere.
    ASSERT_EQ(mCharacter.QuerySphere(Sphere(Vector3(20, 0, 101.5f), 1.0f), objects, 4, mBones), 1);
    EXPECT_EQ(objects[0].mPartIndex, 3);
    EXPECT_EQ(objects[0].mMaterial, 9);
    ExpectNear(objects[0].mNormal, Vector3(0, 0, 1), 1e-4f);
    EXPECT_NEAR(objects[0].mDepth, 0.5f, 1e-4f);
    // The sphere parts only for other filters.
    EXPECT_EQ(mCharacter.QuerySphere(Sphere(Vector3(20, 0, 101.5f), 1.0f), objects, 4, mSpheres), 0);
    ASSERT_EQ(mCharacter.QuerySphere(Sphere(Vector3(0, 0, 103), 1.5f), objects, 4, mSpheres), 1);
    EXPECT_NEAR(objects[0].mDepth, 0.5f, 1e-4f);
    ExpectNear(objects[0].mPoint, Vector3(0, 0, 102), 1e-4f);

    HitResultSweptObject swept;
    // The swept sphere stops where it touches: 20 + 1 + 0.5 = 21.5 for the ball, and 2 + 0.5 = 2.5
    // for the sphere part below.
    ASSERT_TRUE(mCharacter.SweepSphere(Vector3(40, 0, 100), Vector3(0, 0, 100), &swept, mBones, 0.5f));
    ExpectNear(swept.mPosition, Vector3(21.5f, 0, 100), 1e-3f);
    EXPECT_EQ(swept.mPartIndex, 3);
    ASSERT_TRUE(mCharacter.SweepSphere(Vector3(40, 0, 100), Vector3(0, 0, 100), &swept, mSpheres, 0.5f));
    ExpectNear(swept.mPosition, Vector3(2.5f, 0, 100), 1e-3f);
    EXPECT_EQ(swept.mPartIndex, BaseHitResult::kNoPart);

    // Ellipsoids always ask the bones.
    Matrix4x3 ellipsoid(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 10, 0, 101.25f);
    ASSERT_EQ(mCharacter.QueryEllipsoid(ellipsoid, objects, 4, mSpheres), 1);
    EXPECT_EQ(objects[0].mPartIndex, 1);

    Held<CollisionResourceSphere> other{new CollisionResourceSphere()};
    EXPECT_EQ(mCharacter.QueryObject(Matrix4x4::Identity, *other.Get(), objects, 4, mBones), 0);
    PolygonHitResult polygons[1];
    // The box encloses the whole character, yet no polygons are reported.
    EXPECT_EQ(mCharacter.QueryPolygons(Box(Vector3(-50, -50, 50), Vector3(50, 50, 150)), polygons, 1, mBones), 0);
}

TEST_F(CollisionSkinnedObjectTest, BoundsFollowThePoseOnceItsMatricesAreBuilt)
{
    // Without the sphere part, the bounds can come from the bones alone.
    mCharacter.mSpheres.Clear(false);
    mCharacter.UpdateBounds();
    EXPECT_FALSE(mCharacter.GetBounds().IsValid()) << "no parts and no matrices: the empty box";
    HitResultObject objects[2];
    EXPECT_EQ(mCharacter.QuerySphere(Sphere(Vector3(10, 0, 100), 1.0f), objects, 2, mBones), 0);

    mPose.ComputeBoneMatrices(false);
    mCharacter.UpdateBounds();
    // The union of the box, x from 9 to 11, and the ball, x from 19 to 21.
    ExpectNear(mCharacter.GetBounds().mMin, Vector3(9, -1, 99));
    ExpectNear(mCharacter.GetBounds().mMax, Vector3(21, 1, 101));

    mCharacter.mSpheres.Add(CollisionSkinnedObject::SpherePart{Vector3(0, 0, 0), 2.0f, 4});
    mCharacter.UpdateBounds();
    ExpectNear(mCharacter.GetBounds().mMin, Vector3(-2, -2, 98));
}
