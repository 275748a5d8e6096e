/*
 * Drives a dead body through its life as a ragdoll: idle until set up, simulating, at rest, then
 * frozen. The fixture makes its own collision world current, builds a ragdoll and a mesh on one
 * skeleton, and sends the body update messages. The body steps its simulation at a fixed period,
 * writes the results into two pose buffers in turn and shows a blend of the two. The tests
 * therefore compare what it shows with the buffers, the step timer and the step count after chosen
 * frame times. A test has to call the fixture's SetUp itself before the body reacts to updates.
 */
#include "weapons/objects/DeadHumanoidRagdoll.h"

#include "anim/ragdoll/RagdollResource.h"
#include "anim/skeletal/Skeleton.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "tests/support/SystemReportCapture.h"
#include "weapons/WeaponsLibrary.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr float kFrame = 1.0f / 30.0f;

// The position is absolute, not an offset from the parent: the left hand is at x = -0.75 although
// its parent is already at -0.5. The parent's name only goes into the skeleton.
struct BoneSpec
{
    const char* name;
    const char* parent;
    Vector3 at;
};

// A humanoid standing in a T-pose with its feet on z = 0, facing +y: the fifteen bones its ragdoll follows under a
// root.
const std::vector<BoneSpec> kHumanoid = {
    {"Root", "", Vector3(0.0f, 0.0f, 1.0f)},
    {"UpperBody", "Root", Vector3(0.0f, 0.0f, 1.2f)},
    {"Head", "UpperBody", Vector3(0.0f, 0.0f, 1.55f)},
    {"LeftUpperArm", "UpperBody", Vector3(-0.2f, 0.0f, 1.45f)},
    {"LeftLowerArm", "LeftUpperArm", Vector3(-0.5f, 0.0f, 1.45f)},
    {"LeftHand", "LeftLowerArm", Vector3(-0.75f, 0.0f, 1.45f)},
    {"RightUpperArm", "UpperBody", Vector3(0.2f, 0.0f, 1.45f)},
    {"RightLowerArm", "RightUpperArm", Vector3(0.5f, 0.0f, 1.45f)},
    {"RightHand", "RightLowerArm", Vector3(0.75f, 0.0f, 1.45f)},
    {"LowerBody", "UpperBody", Vector3(0.0f, 0.0f, 0.95f)},
    {"LeftUpperLeg", "LowerBody", Vector3(-0.1f, 0.0f, 0.9f)},
    {"LeftLowerLeg", "LeftUpperLeg", Vector3(-0.1f, 0.0f, 0.5f)},
    {"LeftFoot", "LeftLowerLeg", Vector3(-0.1f, 0.0f, 0.1f)},
    {"RightUpperLeg", "LowerBody", Vector3(0.1f, 0.0f, 0.9f)},
    {"RightLowerLeg", "RightUpperLeg", Vector3(0.1f, 0.0f, 0.5f)},
    {"RightFoot", "RightLowerLeg", Vector3(0.1f, 0.0f, 0.1f)},
};
// By body part, in the ragdoll's order.
const char* const kPartBones[kRagdollPartCount] = {
    "UpperBody",    "LowerBody",     "Head",          "LeftUpperLeg",  "LeftLowerLeg",
    "LeftFoot",     "RightUpperLeg", "RightLowerLeg", "RightFoot",     "LeftUpperArm",
    "LeftLowerArm", "LeftHand",      "RightUpperArm", "RightLowerArm", "RightHand",
};

Matrix4x4 At(const Vector3& position)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetTranslation(position);
    return m;
}

// The humanoid's skeleton, with extra bones under the head when asked (a mesh with more bones than its ragdoll).
Skeleton* MakeSkeleton(int extraBones = 0)
{
    // Returned as a bare pointer, which both callers put straight into a Counted.
    auto* skeleton = new Skeleton();
    // The order of kHumanoid becomes the bone index. The fixture fills the pose matrices and the
    // bind pose by the same loop order, so index i means the same bone in all three.
    for (const BoneSpec& spec : kHumanoid)
    {
        StaticBone bone;
        bone.mName = spec.name;
        bone.mParentName = spec.parent;
        bone.mFlags = kBoneRotTrans;
        skeleton->GetBones().Add(bone);
    }
    // Extra bones are appended after the sixteen of the humanoid, so the indices the ragdoll works
    // with do not move.
    for (int i = 0; i < extraBones; ++i)
    {
        StaticBone bone;
        String name;
        name.Format("Extra%d", i);
        bone.mName = name;
        bone.mParentName = "Head";
        bone.mFlags = kBoneRotTrans;
        skeleton->GetBones().Add(bone);
    }
    // Has to follow the last Add, so that the tables cover the extra bones too.
    skeleton->BuildBoneTables();
    return skeleton;
}

// A skinned mesh that keeps the records it is asked to draw.
class RecordingSkinnedMesh : public RegularSkinnedMeshResource
{
public:
    // Keeps a copy of the record for the test to read after Draw returns. The view is ignored,
    // which lets a test draw with a null one. Inside the class the plain name DrawRecord means
    // this method, hence the :: before the type.
    void DrawRecord(RenderView*, ::DrawRecord& record) override { mDrawn.push_back(record); }
    std::vector<::DrawRecord> mDrawn;
};

// A collision world with a floor at z = 0, current while the test runs; a built humanoid ragdoll and a mesh on the
// same skeleton; a dead body set up from them standing at the height given.
class DeadHumanoidRagdollTest : public ::testing::Test
{
protected:
    // The context is copied before the body of the constructor points it at this test's world; the
    // destructor puts the copy back.
    DeadHumanoidRagdollTest() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        // A slab 40 m square and 1 m thick whose upper face is the floor at z = 0.
        mFloorShape->SetLocalBounds(Box(Vector3(-20.0f, -20.0f, -1.0f), Vector3(20.0f, 20.0f, 0.0f)));
        mFloor->SetResource(mFloorShape.Get(), kAttributeReasonDefault);
        mFloor->SetChanged();
        mWorld->Add(mFloor.Get());
        // Rebuilt once the floor is in, and before the world becomes the current one.
        mWorld->Rebuild();
        gGlobalContext.mCollisionInterface = mWorld.Get();

        // Ragdoll and mesh share this one skeleton, so a pose written for the ragdoll's bones fits
        // the mesh index by index.
        Counted<Skeleton> skeleton(MakeSkeleton());
        mRagdoll->SetSkeleton(skeleton.Get(), kAttributeReasonDefault);
        for (const BoneSpec& bone : kHumanoid)
        {
            mRagdoll->GetPoseMatrices().Add(At(bone.at));
            mBindPose.Add(At(bone.at));
        }
        // Fifteen parts name fifteen of the sixteen bones; no part names "Root".
        for (int part = 0; part < kRagdollPartCount; ++part)
        {
            mRagdoll->SetBoneName(part, kPartBones[part]);
        }
        // Comes after the skeleton, the poses and the part names it builds from. It is an EXPECT
        // because gtest's ASSERT macros contain a return and cannot be used in a constructor.
        EXPECT_TRUE(mRagdoll->Build());
        mMesh->SetSkeleton(skeleton.Get());
    }
    ~DeadHumanoidRagdollTest() override
    {
        // The body is let go by hand, while its world is still current and the floor still in it.
        // Left to the member destructors, it would go only after the context had been restored.
        mBody.Reset(nullptr);
        mWorld->Remove(mFloor.Get());
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    // Sets the body up standing the height given above the floor.
    void SetUp(float height = 0.5f)
    {
        // This overload hides gtest's own SetUp(), which the framework still calls and which does
        // nothing here, so each test chooses when the body is set up. A failed ASSERT leaves only
        // this helper; the test goes on after the call.
        ASSERT_TRUE(mBody->SetUp(mMesh.Get(), mRagdoll.Get(), At(Vector3(0.0f, 0.0f, height)), mBindPose));
    }
    // Goes through the message the body handles rather than a direct call, with the frame time as
    // the message's delta.
    void Update(float dt)
    {
        MsgUpdate update;
        update.mDelta = dt;
        mBody->SendMessage(update);
    }
    // Frames of 1/30 s until the body reaches the state; the frames taken, or -1.
    int RunUntil(RagdollBodyState state, int limit = 30 * 60)
    {
        // The state is looked at only after an update, so the smallest answer is 1 and callers
        // test for more than 0. The default limit of 1800 frames is one minute, which ends the run
        // for a body that never settles.
        for (int frame = 1; frame <= limit; ++frame)
        {
            Update(kFrame);
            if (mBody->GetState() == state)
            {
                return frame;
            }
        }
        return -1;
    }

    // Declared first and so initialised first, before the world and the other objects below are
    // made.
    GlobalContext mSaved;
    Counted<CollisionWorld> mWorld{new CollisionWorld()};
    Counted<CollisionResourceBox> mFloorShape{new CollisionResourceBox()};
    Counted<CollisionInstance> mFloor{new CollisionInstance()};
    Counted<RagdollResource> mRagdoll{new RagdollResource()};
    Counted<RecordingSkinnedMesh> mMesh{new RecordingSkinnedMesh()};
    Array<Matrix4x4> mBindPose;
    Counted<DeadHumanoidRagdoll> mBody{new DeadHumanoidRagdoll()};
};

// The faces belong to the box, so a point exactly on one counts as inside.
bool Inside(const Box& box, const Vector3& p)
{
    return box.mMin.x <= p.x && p.x <= box.mMax.x && box.mMin.y <= p.y && p.y <= box.mMax.y && box.mMin.z <= p.z &&
           p.z <= box.mMax.z;
}

} // namespace

TEST(MatrixArrayLerpTest, CopiesAnEndOutsideTheUnitRangeAndBlendsEachElementInside)
{
    const Matrix4x4 a[2] = {At(Vector3(1.0f, 2.0f, 3.0f)), Matrix4x4::Identity};
    Matrix4x4 b[2] = {At(Vector3(5.0f, 6.0f, 7.0f)), Matrix4x4::Zero};
    // Gives the second matrix one element that grows (1 to 3) while element 0 shrinks (1 to 0), so
    // a blend that treated the matrix as a rotation would show.
    b[1][5] = 3.0f;
    struct Case
    {
        float t;
        Vector3 first;
        float element5;
    };
    // At t = 0.25 the first translation is 1 + 0.25 * (5 - 1) = 2 in x and element 5 is 1 + 0.25 *
    // (3 - 1) = 1.5. These values are exact in binary, so plain equality works. At -1 and 2
    // nothing is extrapolated: the nearer end is copied.
    for (const Case& c : {Case{-1.0f, Vector3(1.0f, 2.0f, 3.0f), 1.0f}, Case{0.0f, Vector3(1.0f, 2.0f, 3.0f), 1.0f},
                          Case{0.25f, Vector3(2.0f, 3.0f, 4.0f), 1.5f}, Case{1.0f, Vector3(5.0f, 6.0f, 7.0f), 3.0f},
                          Case{2.0f, Vector3(5.0f, 6.0f, 7.0f), 3.0f}})
    {
        SCOPED_TRACE(c.t);
        Matrix4x4 out[2];
        MatrixArrayLerp(a, b, 2, out, c.t);
        EXPECT_EQ(out[0].GetTranslation(), c.first);
        EXPECT_EQ(out[1][5], c.element5);
        // No re-orthonormalising: the blend of the identity and zero keeps its shrunken diagonal.
        EXPECT_EQ(out[1][0], c.t <= 0.0f ? 1.0f : c.t >= 1.0f ? 0.0f : 0.75f);
    }
}

TEST_F(DeadHumanoidRagdollTest, AnUpdateBeforeTheSetUpDoesNothing)
{
    EXPECT_EQ(mBody->GetState(), RagdollIdle);
    Update(kFrame);
    // A whole second is far more than the 0.2 s that makes a simulating body step three times, yet
    // neither the step count nor the timer may move.
    Update(1.0f);
    EXPECT_EQ(mBody->GetState(), RagdollIdle);
    EXPECT_EQ(mBody->GetStepCount(), 0);
    EXPECT_EQ(mBody->GetStepTimer(), 0.0f);
    EXPECT_EQ(mBody->GetLocalTransform(), Matrix4x4::Identity);
}

TEST_F(DeadHumanoidRagdollTest, TheSetUpNeedsAMeshAndABuiltRagdoll)
{
    SystemReportCapture reports;
    // Constructed but never given a skeleton or built.
    Counted<RagdollResource> unbuilt(new RagdollResource());
    EXPECT_FALSE(mBody->SetUp(nullptr, mRagdoll.Get(), Matrix4x4::Identity, mBindPose));
    EXPECT_FALSE(mBody->SetUp(mMesh.Get(), unbuilt.Get(), Matrix4x4::Identity, mBindPose));
    // The refusals leave the body idle and still usable: the same object is set up properly next.
    EXPECT_EQ(mBody->GetState(), RagdollIdle);
    SetUp();
    EXPECT_EQ(mBody->GetState(), RagdollSimulating);
    // Both buffers are filled at set-up, one matrix for each of the sixteen bones, so a blend has
    // two valid ends before the first step has written anything.
    EXPECT_EQ(mBody->GetPoseBuffer(0).GetCount(), int(kHumanoid.size()));
    EXPECT_EQ(mBody->GetPoseBuffer(1).GetCount(), int(kHumanoid.size()));
    EXPECT_EQ(mBody->GetRootMatrix(1), At(Vector3(0.0f, 0.0f, 0.5f)));
}

TEST_F(DeadHumanoidRagdollTest, AFrameOfAFifthOfASecondRunsThreeSteps)
{
    SetUp();
    // The first frame steps once and leaves the timer strictly between 0 and one period.
    Update(kFrame);
    ASSERT_EQ(mBody->GetStepCount(), 1);
    ASSERT_GT(mBody->GetStepTimer(), 0.0f);
    ASSERT_LT(mBody->GetStepTimer(), DeadHumanoidRagdoll::kStepPeriod);
    // Remembered because three steps, an odd number, must end in the other buffer; two or four
    // would end in this one.
    const int index = mBody->GetBufferIndex();
    // The timer holds the time left until the next step. A long frame takes it below zero and each
    // step adds a period, so the steps repeat until it is positive again.
    Update(0.2f);
    EXPECT_EQ(mBody->GetStepCount(), 4);
    EXPECT_GT(mBody->GetStepTimer(), 0.0f) << "positive again after the third";
    EXPECT_EQ(mBody->GetBufferIndex(), 1 - index) << "the buffers alternate";
    // A frame shorter than the time left steps nothing: the pose is interpolated.
    Update(0.001f);
    EXPECT_EQ(mBody->GetStepCount(), 4);
}

TEST_F(DeadHumanoidRagdollTest, BetweenStepsTheShownPoseMovesFromThePreviousPoseTowardsTheLatest)
{
    SetUp(1.0f);
    for (int frame = 0; frame < 6; ++frame)
    {
        Update(kFrame);
    }
    ASSERT_EQ(mBody->GetState(), RagdollSimulating);
    const float timer = mBody->GetStepTimer();
    const int steps = mBody->GetStepCount();
    // Half of the time left, so that no step can fall into this frame and the buffers stay as they
    // are.
    const float dt = timer * 0.5f;
    Update(dt);
    ASSERT_EQ(mBody->GetStepCount(), steps) << "no step in this frame";
    // The timer was read before the update, so timer - dt is what is left after it, and the period
    // minus that is the time since the latest step. With half a period on the timer, dt is a
    // quarter, a quarter is left and three quarters have passed.
    const float t = (DeadHumanoidRagdoll::kStepPeriod - (timer - dt)) * DeadHumanoidRagdoll::kInterpolationScale;
    const int latest = mBody->GetBufferIndex();
    Array<Matrix4x4> expected;
    expected.SetCount(mBody->GetPoseBuffer(0).GetCount());
    // Runs from the older buffer (1 - latest) to the latest, so what is shown trails the
    // simulation by up to one period.
    MatrixArrayLerp(mBody->GetPoseBuffer(1 - latest).GetData(), mBody->GetPoseBuffer(latest).GetData(),
                    expected.GetCount(), expected.GetData(), t);
    ASSERT_EQ(mBody->GetShownBones().GetCount(), expected.GetCount());
    for (int i = 0; i < expected.GetCount(); ++i)
    {
        EXPECT_EQ(mBody->GetShownBones()[i], expected[i]) << i;
    }
    Matrix4x4 root;
    // The root is blended by the same t as the bones; another value would shift the body against
    // its own pose.
    MatrixArrayLerp(&mBody->GetRootMatrix(1 - latest), &mBody->GetRootMatrix(latest), 1, &root, t);
    EXPECT_EQ(mBody->GetLocalTransform(), root);
}

TEST_F(DeadHumanoidRagdollTest, OnePeriodAfterTheRestTheBodyFreezesInTheLatestPose)
{
    SetUp();
    ASSERT_GT(RunUntil(RagdollAtRest), 0) << "the body settles on the floor";
    const int steps = mBody->GetStepCount();
    // At rest the body still has this much time to play out, blending towards its last step.
    const float left = mBody->GetStepTimer();
    EXPECT_GT(left, 0.0f);
    EXPECT_LE(left, DeadHumanoidRagdoll::kStepPeriod);
    float waited = 0.0f;
    // Bounded to one second, so a body that never freezes fails the ASSERT below instead of
    // hanging the test.
    while (mBody->GetState() == RagdollAtRest && waited < 1.0f)
    {
        Update(kFrame);
        waited += kFrame;
        EXPECT_EQ(mBody->GetStepCount(), steps) << "no more steps at rest";
    }
    ASSERT_EQ(mBody->GetState(), RagdollFrozen);
    // The body freezes in the first frame whose summed time reaches what was left. With 0.05 s
    // left that is the second frame, at 0.067 s, which lies below 0.05 + 0.033.
    EXPECT_GE(waited, left);
    EXPECT_LT(waited, left + kFrame);
    const int latest = mBody->GetBufferIndex();
    const Array<Matrix4x4>& pose = mBody->GetPoseBuffer(latest);
    ASSERT_EQ(mBody->GetShownBones().GetCount(), pose.GetCount());
    // Frozen means the blend has arrived: the shown bones equal the latest buffer with nothing of
    // the older one in them.
    for (int i = 0; i < pose.GetCount(); ++i)
    {
        EXPECT_EQ(mBody->GetShownBones()[i], pose[i]) << i;
    }
    EXPECT_EQ(mBody->GetLocalTransform(), mBody->GetRootMatrix(latest));
}

TEST_F(DeadHumanoidRagdollTest, AFrozenBodyIgnoresFurtherUpdates)
{
    SetUp();
    ASSERT_GT(RunUntil(RagdollFrozen), 0);
    const Matrix4x4 transform = mBody->GetLocalTransform();
    // Box, bones and transform are copied by value, since the comparison needs them as they were
    // before the updates.
    const Box box = *mBody->GetLocalBounds();
    std::vector<Matrix4x4> shown(mBody->GetShownBones().begin(), mBody->GetShownBones().end());
    const float timer = mBody->GetStepTimer();
    // An ordinary frame, one long enough for several steps, and one of five seconds.
    for (float dt : {kFrame, 0.2f, 5.0f})
    {
        Update(dt);
    }
    EXPECT_EQ(mBody->GetState(), RagdollFrozen);
    EXPECT_EQ(mBody->GetStepTimer(), timer);
    EXPECT_EQ(mBody->GetLocalTransform(), transform);
    EXPECT_EQ(mBody->GetLocalBounds()->mMin, box.mMin);
    EXPECT_EQ(mBody->GetLocalBounds()->mMax, box.mMax);
    EXPECT_EQ(std::vector<Matrix4x4>(mBody->GetShownBones().begin(), mBody->GetShownBones().end()), shown);
}

TEST_F(DeadHumanoidRagdollTest, TheLocalBoxHoldsEveryBoneOfBothBuffersAndHalfAMetreMore)
{
    SetUp(1.0f);
    for (int frame = 0; frame < 20; ++frame)
    {
        SCOPED_TRACE(frame);
        // Every third frame is long and surely brings a step; the short ones between may only
        // blend.
        Update(frame % 3 == 0 ? 0.11f : kFrame);
        // Grown over both buffers because a blended position lies between its two ends, so this
        // box also holds whatever is shown until the next step.
        Box exact = Box::Empty;
        for (int buffer = 0; buffer < 2; ++buffer)
        {
            for (const Matrix4x4& bone : mBody->GetPoseBuffer(buffer))
            {
                const Vector3 p = bone.GetTranslation();
                exact.mMin =
                    Vector3(std::min(exact.mMin.x, p.x), std::min(exact.mMin.y, p.y), std::min(exact.mMin.z, p.z));
                exact.mMax =
                    Vector3(std::max(exact.mMax.x, p.x), std::max(exact.mMax.y, p.y), std::max(exact.mMax.z, p.z));
            }
        }
        const Box& box = *mBody->GetLocalBounds();
        // Only bone origins are measured, then each side moves out by 0.5: a lowest bone at z =
        // 0.1 puts the bottom of the box at -0.4.
        EXPECT_EQ(box.mMin, exact.mMin - Vector3(0.5f, 0.5f, 0.5f));
        EXPECT_EQ(box.mMax, exact.mMax + Vector3(0.5f, 0.5f, 0.5f));
        for (const Matrix4x4& bone : mBody->GetShownBones())
        {
            EXPECT_TRUE(Inside(box, bone.GetTranslation()));
        }
    }
}

TEST_F(DeadHumanoidRagdollTest, ThePoseIsBlendedOverTheBonesBothBuffersHoldWhenTheMeshHasMore)
{
    // The mesh's skeleton has four bones more than the ragdoll writes.
    Counted<Skeleton> larger(MakeSkeleton(4));
    // Swapped in before the set-up and for the mesh alone: it now has twenty bones, while the
    // ragdoll keeps its sixteen-bone skeleton.
    mMesh->SetSkeleton(larger.Get());
    SetUp();
    Update(kFrame);
    Update(0.001f);
    // Still one step after two updates, so the second frame was a blended one. Its count must be
    // the sixteen both buffers hold; going by the mesh's twenty would read past their ends.
    ASSERT_EQ(mBody->GetStepCount(), 1);
    EXPECT_EQ(mBody->GetShownBones().GetCount(), int(kHumanoid.size()));
}

TEST_F(DeadHumanoidRagdollTest, ItDrawsTheShownBonesAtItsPlaceThroughItsMesh)
{
    SetUp();
    Update(kFrame);
    Update(0.01f);
    mBody->Draw(nullptr);
    ASSERT_EQ(mMesh->mDrawn.size(), 1u);
    const ::DrawRecord& record = mMesh->mDrawn[0];
    EXPECT_EQ(record.mWorldMatrix, mBody->GetWorldTransform());
    EXPECT_EQ(record.mBounds.mMin, mBody->GetWorldBounds()->mMin);
    EXPECT_EQ(record.mBounds.mMax, mBody->GetWorldBounds()->mMax);
    EXPECT_EQ(record.mClipFlags, 63u);
    // The record points at the body's own light info and bone array instead of copying them, so it
    // is valid only while the body lives and keeps its pose.
    EXPECT_EQ(record.mLightInfo, &mBody->GetLightInfo());
    EXPECT_EQ(SkinnedMeshResource::GetBoneMatrices(record), mBody->GetShownBones().GetData());

    // A copy: the new sort order reaches the body only when the state is handed back by
    // SetRenderState.
    DrawableRenderState state = *mBody->GetRenderState();
    EXPECT_TRUE(state.SetSortOrder(5));
    EXPECT_TRUE(mBody->SetRenderState(state));
    EXPECT_EQ(mBody->GetRenderState()->GetSortOrder(), 5u);
}
