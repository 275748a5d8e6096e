/*
 * Checks points and scene nodes that follow a skinned mesh: a point blended from weighted bones, a
 * node that copies one bone's matrix and a node that sits on the skin. The fixture poses a
 * two-bone skeleton once and computes its matrices, and each node test then parents a node to an
 * instance and sends that node an update. The node reads the matrices from its parent's pose, so
 * the parent must be set and the pose computed before the update. Expected values are mostly
 * worked out from the same matrices.
 */
#include "mesh/skinned/SkinnedMeshNodes.h"

#include "base/math/Quaternion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "mesh/skinned/PointOnSkin.h"
#include "mesh/skinned/SkinnedMeshInstance.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/skinned/SkinnedDeformTestSupport.h"
#include "tests/mesh/skinned/SkinnedMeshTestSupport.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

// A kind of skinned instance other than the plain one.
class DerivedSkinnedInstance : public SkinnedMeshInstance
{
    // Adds no behaviour: having a class of its own is the only difference from the base, and the
    // skin node test depends on just that.
    DROVMARK_DECLARE_CLASS(DerivedSkinnedInstance)
};

} // namespace

DROVMARK_DEFINE_CLASS(DerivedSkinnedInstance, SkinnedMeshInstance) {}

namespace
{

// Quarter turns built from float sines and cosines leave tiny residues where exact zeros belong,
// so an exact comparison would fail.
void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    ExpectNearVector(actual, expected, 1e-5f);
}

// Two bones: bone 0 at the origin turned a quarter about z, bone 1 three units up its parent turned back, so the two
// carry a normal in different directions; bone 1's bind matrix moves points one unit along z first.
class SkinnedNodeTest : public ::testing::Test
{
protected:
    RenderHooksGuard mHooks;
    CreateFunctionGuard mCreate;
    SkinnedCreateFunctionGuard mSkinnedCreate;

    SkinnedNodeTest()
    {
        RegisterMeshSkinned();
        ClassRegistry::RegisterClass(&RecordingSkinnedMesh::StaticClassDescriptor);
        mSkeleton = MakeChainSkeleton({Vector3(), Vector3(0.0f, 3.0f, 0.0f)});
        // Offsets the bind matrix alone, not the bone's pose. A result that leaves the bind matrix
        // out, or applies it where it does not belong, is then off by one unit along z.
        mSkeleton->GetBones()[1].mRestMatrix.SetRow3(3, Vector3(0.0f, 0.0f, 1.0f));
        mSkeleton->AddRef();
        mMesh = new RecordingSkinnedMesh();
        mMesh->AddRef();
        mMesh->SetSkeleton(mSkeleton);
        mInstance = MakeInstance(new SkinnedMeshInstance());
    }
    // All objects are detached from their parents while every one is still held, and only then
    // released, newest first. Nodes are parented to instances held in the same list, so releasing
    // in a single pass would mix the two steps.
    ~SkinnedNodeTest() override
    {
        for (CoreObject* object : mObjects)
        {
            object->SetHierarchyParent(nullptr);
        }
        for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it)
        {
            (*it)->Release();
        }
        mMesh->Release();
        mSkeleton->Release();
    }

    // Takes a reference that the destructor gives back, so tests use the returned pointer freely
    // and must not release it themselves.
    template <typename T>
    T* Hold(T* object)
    {
        object->AddRef();
        mObjects.push_back(object);
        return object;
    }

    // The order matters. Setting the resource gives the pose its skeleton, the channels are then
    // overwritten with the two turns, and the matrices are computed last so that they include
    // them. The turns cancel along the chain: bone 0 carries directions a quarter turn round,
    // while bone 1 leaves them as they were.
    SkinnedMeshInstance* MakeInstance(SkinnedMeshInstance* instance)
    {
        Hold(instance);
        instance->SetResource(mMesh, 0);
        Pose& pose = instance->GetPose();
        MarkPoseEvaluated(pose);
        Quaternion turn;
        turn.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), std::numbers::pi_v<float> / 2.0f);
        Quaternion back;
        back.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), -std::numbers::pi_v<float> / 2.0f);
        Pose::SetBoneTransform(*mSkeleton, pose.GetChannels(), 0, turn, Vector3::One, Vector3());
        Pose::SetBoneTransform(*mSkeleton, pose.GetChannels(), 1, back, Vector3::One, Vector3(0.0f, 3.0f, 0.0f));
        pose.ComputeBoneMatrices(false);
        return instance;
    }

    // Only the node gets the message. The parent instance is not updated, so the matrices stay as
    // MakeInstance computed them.
    static void Update(WorldNode& node)
    {
        MsgUpdate update;
        node.SendMessage(update);
    }

    MeshWorldStateGuard mGuard;
    Skeleton* mSkeleton = nullptr;
    RecordingSkinnedMesh* mMesh = nullptr;
    // Borrowed: its reference is held through mObjects, so the destructor does not release it
    // separately.
    SkinnedMeshInstance* mInstance = nullptr;
    std::vector<CoreObject*> mObjects;
};

TEST_F(SkinnedNodeTest, ASkinPointWithEvenWeightsLiesHalfwayWithARenormalisedNormal)
{
    PointOnSkin point;
    point.mPosition = Vector3(1.0f, 0.0f, 0.0f);
    point.mNormal = Vector3(1.0f, 0.0f, 0.0f);
    point.mInfluences[0] = {0.5f, 0};
    point.mInfluences[1] = {0.5f, 1};
    const Pose& pose = mInstance->GetPose();
    const Matrix4x4* bones = pose.GetMatrices();
    // Points go through the bind matrix first and the posed bone second. Bone 0 needs no such
    // product here because only bone 1 was given a bind offset.
    const Matrix4x4 second = Matrix4x4::Multiply(mSkeleton->GetBones()[1].mRestMatrix, bones[1]);
    const Vector3 halfway = (bones[0].TransformPoint(point.mPosition) + second.TransformPoint(point.mPosition)) * 0.5f;
    // One bone turns the normal a quarter and the other leaves it, so the sum of two perpendicular
    // unit vectors is about 1.414 long. Half of that is 0.707, well below the 0.9 limit, which
    // shows that the normalising step has work to do.
    const Vector3 sum = bones[0].TransformDirection(point.mNormal) + second.TransformDirection(point.mNormal);
    // The two bones turn the normal apart: the weighted sum is shorter than one before it is normalised.
    ASSERT_LT(sum.Length() * 0.5f, 0.9f);
    Vector3 position;
    Vector3 normal;
    point.Evaluate(pose, position, normal);
    ExpectNear(position, halfway);
    ExpectNear(normal, sum * (1.0f / sum.Length()));

    Vector3 positionOnly;
    // The position-only path must agree with the full evaluation.
    point.EvaluatePosition(pose, positionOnly);
    ExpectNear(positionOnly, position);
}

TEST_F(SkinnedNodeTest, InfluencesThatDoNotCountAreSkipped)
{
    const Pose& pose = mInstance->GetPose();
    const struct
    {
        // The skeleton has bones 0 and 1, so 2 is the first index past its end.
        int mBone;
        const char* mWhy;
    } cases[] = {{-1, "unused"}, {2, "past the skeleton"}, {1000, "far past the skeleton"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mWhy);
        PointOnSkin point;
        point.mPosition = Vector3(1.0f, 2.0f, 3.0f);
        point.mNormal = Vector3(0.0f, 0.0f, 1.0f);
        for (auto& influence : point.mInfluences)
        {
            influence = {1.0f, c.mBone};
        }
        // The nines show that the outputs are overwritten even when no influence counts. Both must
        // become zero, and the zero normal must survive normalising without a division by its
        // length.
        Vector3 position(9.0f, 9.0f, 9.0f);
        Vector3 normal(9.0f, 9.0f, 9.0f);
        point.Evaluate(pose, position, normal);
        ExpectNear(position, Vector3());
        ExpectNear(normal, Vector3());
    }
}

TEST_F(SkinnedNodeTest, ABoneNodeFollowsItsBoneWhateverTheCaseOfTheName)
{
    auto* node = Hold(new SkinnedMesh_BoneNode());
    node->SetHierarchyParent(mInstance);
    node->SetBoneName("BONE1");
    Update(*node);
    // The node takes the posed matrix alone. Bone 1's bind offset would shift it one unit along z
    // and fail the comparison.
    EXPECT_TRUE(Matrix4x4::Equals(node->GetLocalTransform(), mInstance->GetPose().GetMatrices()[1]));
    EXPECT_TRUE(node->IsChanged());
}

// Each node lacks one thing: the first has a skinned parent but names no bone of it, the second
// names a real bone but has no parent. Both start at (5, 6, 7), so a reset to the identity would
// show as well.
TEST_F(SkinnedNodeTest, ABoneNodeNamingNoBoneOrWithoutASkinnedParentStaysPut)
{
    Matrix4x4 placed = Matrix4x4::Identity;
    placed.SetRow3(3, Vector3(5.0f, 6.0f, 7.0f));
    auto* unnamed = Hold(new SkinnedMesh_BoneNode());
    unnamed->SetHierarchyParent(mInstance);
    unnamed->SetBoneName("elbow");
    unnamed->SetLocalTransform(placed);
    auto* orphan = Hold(new SkinnedMesh_BoneNode());
    orphan->SetBoneName("bone0");
    orphan->SetLocalTransform(placed);
    for (SkinnedMesh_BoneNode* node : {unnamed, orphan})
    {
        Update(*node);
        EXPECT_TRUE(Matrix4x4::Equals(node->GetLocalTransform(), placed));
    }
}

TEST_F(SkinnedNodeTest, ASkinNodeSitsOnTheSkinWithItsYAxisAlongTheNormal)
{
    auto* node = Hold(new SkinnedMesh_SkinNode());
    node->SetHierarchyParent(mInstance);
    // A reference into the node, so the edits below change the point that the update evaluates.
    PointOnSkin& point = node->GetSkinPoint();
    point.mPosition = Vector3(1.0f, 0.0f, 0.0f);
    point.mNormal = Vector3(1.0f, 0.0f, 0.0f);
    point.mInfluences[0] = {1.0f, 0};
    Update(*node);
    const Matrix4x4& bone = mInstance->GetPose().GetMatrices()[0];
    const Matrix4x4& transform = node->GetLocalTransform();
    ExpectNear(transform.GetTranslation(), bone.TransformPoint(point.mPosition));
    // Row 1 is the Y axis. Bone 0 only rotates, so the turned normal is still of unit length and
    // can be compared directly.
    ExpectNear(transform.GetRow3(1), bone.TransformDirection(point.mNormal));
    // The basis stays orthonormal.
    EXPECT_NEAR(Vector3::Dot(transform.GetRow3(0), transform.GetRow3(1)), 0.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(transform.GetRow3(2), transform.GetRow3(1)), 0.0f, 1e-5f);
    EXPECT_NEAR(transform.GetRow3(0).Length(), 1.0f, 1e-5f);
}

// The derived instance has the same mesh and computed matrices as the plain one, so only its class
// can stop the node. If the node did follow, bone 0 would carry the point one unit away from the
// origin and the transform would no longer be the identity.
TEST_F(SkinnedNodeTest, ASkinNodeUnderAnotherKindOfInstanceDoesNotMove)
{
    SkinnedMeshInstance* derived = MakeInstance(new DerivedSkinnedInstance());
    auto* node = Hold(new SkinnedMesh_SkinNode());
    node->SetHierarchyParent(derived);
    node->GetSkinPoint().mPosition = Vector3(1.0f, 0.0f, 0.0f);
    node->GetSkinPoint().mInfluences[0] = {1.0f, 0};
    Update(*node);
    EXPECT_TRUE(Matrix4x4::Equals(node->GetLocalTransform(), Matrix4x4::Identity));
}

// The class name is only a fallback for reading: HasOwnName stays false until SetName succeeds,
// and from then on the given name is returned.
TEST_F(SkinnedNodeTest, NodesReportTheirOwnNameOrElseTheirClass)
{
    auto* bone = Hold(new SkinnedMesh_BoneNode());
    auto* skin = Hold(new SkinnedMesh_SkinNode());
    EXPECT_EQ(bone->GetName(), String("SkinnedMesh_BoneNode"));
    EXPECT_EQ(skin->GetName(), String("SkinnedMesh_SkinNode"));
    EXPECT_FALSE(skin->HasOwnName());
    ASSERT_TRUE(skin->SetName("left cheek"));
    EXPECT_EQ(skin->GetName(), String("left cheek"));
    EXPECT_TRUE(skin->HasOwnName());
}

} // namespace
