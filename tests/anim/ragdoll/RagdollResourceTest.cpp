/*
 * Checks that a ragdoll resource made from a small humanoid skeleton builds its particles, sticks,
 * spheres and bone bindings, and that ragdolls run from it give the expected poses. The helpers
 * hand over a resource with its skeleton, pose matrices and bone names set; building it, through
 * Build or OnInit, derives the arrays the tests read. Some tests carry on into a RagdollInstance,
 * which works on states and particles of its own while the resource solves the parts and writes
 * the bones. Others spoil one input before the build and expect a refusal, or create the class by
 * name and look up its attributes.
 */
#include "anim/ragdoll/RagdollResource.h"

#include "anim/AnimLibrary.h"
#include "anim/ragdoll/RagdollFrame.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "tests/anim/ragdoll/RagdollTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// The name must match a bone exactly, case included: HumanoidBoneIndex returns -1 for an unknown
// one, which must not be used as an index.
Vector3 BonePosition(const char* name)
{
    return HumanoidBones()[HumanoidBoneIndex(name)].mPosition;
}
} // namespace

TEST(RagdollResource, BuildsNineteenParticlesEighteenSticksAndFifteenSpheres)
{
    // Declared before the resource, so it is destroyed after it.
    AnimObjectStateGuard guard;
    Held<RagdollResource> resource = MakeHumanoidResource();
    MsgInit init;
    // Initialising twice leaves one tree and one set of arrays.
    resource->OnInit(init);
    RagdollRootPart* first = resource->GetRoot();
    ASSERT_NE(first, nullptr);
    resource->OnInit(init);
    ASSERT_TRUE(resource->IsBuilt());
    EXPECT_EQ(resource->GetRestPositions().GetCount(), 19);
    EXPECT_EQ(resource->GetSticks().GetCount(), 18);
    EXPECT_EQ(resource->GetSpheres().GetCount(), 15);
    EXPECT_EQ(resource->GetTemplateStates().GetCount(), 15);
    EXPECT_FLOAT_EQ(resource->GetLargestRadius(), 0.1f);
    EXPECT_EQ(resource->GetBindings().GetCount(), static_cast<int>(HumanoidBones().size()));
    // Every particle is attached to exactly one part.
    std::vector<int> attached(19, 0);
    for (int part = 0; part < kRagdollPartCount; ++part)
    {
        for (const RagdollAttachment& attachment : resource->GetPart(part)->GetAttachments())
        {
            ++attached[attachment.mParticle];
        }
    }
    for (int particle = 0; particle < 19; ++particle)
    {
        EXPECT_EQ(attached[particle], 1) << "particle " << particle;
    }
    // The particles without a sphere are the toes and finger tips.
    for (const RagdollSphere& sphere : resource->GetSpheres())
    {
        // Leaving out these four of the nineteen particles gives the fifteen spheres counted
        // above.
        EXPECT_TRUE(sphere.mParticle != 9 && sphere.mParticle != 12 && sphere.mParticle != 15 &&
                    sphere.mParticle != 18);
    }
}

TEST(RagdollResource, StickRestLengthsAreTheRestDistances)
{
    AnimObjectStateGuard guard;
    Held<RagdollResource> resource = MakeBuiltHumanoidResource();
    const Array<Vector3>& rest = resource->GetRestPositions();
    // The shoulders: the joint positions of both upper arms under the root's template world.
    ExpectNear(rest[0], BonePosition("LeftUpperArm"));
    ExpectNear(rest[1], BonePosition("RightUpperArm"));
    const RagdollStick& shoulders = resource->GetSticks()[0];
    EXPECT_EQ(shoulders.mFirst, 0);
    EXPECT_EQ(shoulders.mSecond, 1);
    // The shoulders run from x = -0.2 to x = 0.2 at the same height, which makes 0.4. The loop
    // below holds each stick to its own two rest positions in the same way.
    EXPECT_NEAR(shoulders.mRestLength, 0.4f, 1e-6f);
    for (const RagdollStick& stick : resource->GetSticks())
    {
        EXPECT_FLOAT_EQ(stick.mRestLength, (rest[stick.mSecond] - rest[stick.mFirst]).Length());
    }
}

TEST(RagdollResource, BoneNamesMatchWithoutRegardToCaseAndTheFirstOfTwoWins)
{
    AnimObjectStateGuard guard;
    Held<RagdollResource> resource = MakeBuiltHumanoidResource();
    // Listed by part number in the skeleton's own spelling, while the resource was given the names
    // in lower case. The head's name fits both bone 2, Head, and bone 17, HEAD; the part must take
    // bone 2.
    const char* const boneOfPart[kRagdollPartCount] = {
        "UpperBody",    "LowerBody",     "Head",          "LeftUpperLeg",  "LeftLowerLeg",
        "LeftFoot",     "RightUpperLeg", "RightLowerLeg", "RightFoot",     "LeftUpperArm",
        "LeftLowerArm", "LeftHand",      "RightUpperArm", "RightLowerArm", "RightHand",
    };
    for (int part = 0; part < kRagdollPartCount; ++part)
    {
        SCOPED_TRACE(boneOfPart[part]);
        EXPECT_EQ(resource->GetPart(part)->GetBone(), HumanoidBoneIndex(boneOfPart[part]));
        EXPECT_EQ(resource->GetPart(part)->GetStateIndex(), part);
    }
}

TEST(RagdollResource, EveryBoneFollowsTheDeepestPartOverIt)
{
    AnimObjectStateGuard guard;
    Held<RagdollResource> resource = MakeBuiltHumanoidResource();
    struct Case
    {
        const char* bone;
        int part;
    };
    // Root and HEAD have no ragdoll bone above them, and here such bones go to the upper body
    // instead of being left without a part. LeftFinger takes the left hand, the nearest part up
    // its chain.
    const Case cases[] = {
        {"LeftFinger", kRagdollLeftHand}, {"Root", kRagdollUpperBody},      {"HEAD", kRagdollUpperBody},
        {"Head", kRagdollHead},           {"LowerBody", kRagdollLowerBody}, {"RightFoot", kRagdollRightFoot},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bone);
        EXPECT_EQ(resource->GetBindings()[HumanoidBoneIndex(c.bone)].mPart, resource->GetPart(c.part));
    }
}

TEST(RagdollResource, TemplatePoseWritesTheBindPoseRelativeToTheUpperBody)
{
    AnimObjectStateGuard guard;
    Held<RagdollResource> resource = MakeBuiltHumanoidResource();
    RagdollInstance instance;
    instance.mResource = resource.Get();
    // The template states are enough for WritePose: no particles are set up or solved here.
    instance.mStates = resource->GetTemplateStates();
    Matrix4x4 root;
    Array<Matrix4x4> bones;
    resource->WritePose(instance, root, bones);
    ASSERT_EQ(bones.GetCount(), static_cast<int>(HumanoidBones().size()));
    ExpectMatrixNear(root, TranslationMatrix(BonePosition("UpperBody")));
    for (int bone = 0; bone < bones.GetCount(); ++bone)
    {
        SCOPED_TRACE(HumanoidBones()[bone].mName);
        // The bind matrices are pure translations, so taking the upper body's out is a
        // subtraction: Head at 1.55 over a body at 1.2 comes out at 0.35.
        ExpectMatrixNear(bones[bone], TranslationMatrix(HumanoidBones()[bone].mPosition - BonePosition("UpperBody")));
    }
}

TEST(RagdollResource, RestPoseIsAFixedPointOfThePartSnap)
{
    AnimObjectStateGuard guard;
    Held<RagdollResource> resource = MakeBuiltHumanoidResource();
    // Placed somewhere else and turned, the rest shape must come back unchanged from the solve.
    Matrix4x4 placement;
    placement.SetRotationZ(0.7f);
    placement.SetTranslation(Vector3(3.0f, -2.0f, 5.0f));
    RagdollInstance instance;
    ASSERT_TRUE(instance.SetUp(resource.Get(), placement));
    resource->UpdateParts(instance);
    for (int i = 0; i < instance.mParticles.GetCount(); ++i)
    {
        SCOPED_TRACE(i);
        ExpectNear(instance.mParticles[i].mCurrent, placement.TransformPoint(resource->GetRestPositions()[i]), 1e-5f);
    }
    // Starts after part 0, the root, which has no parent part to measure its turn from. The other
    // rotations are relative to the parent, so they stay identity however the ragdoll is placed.
    for (int part = 1; part < kRagdollPartCount; ++part)
    {
        SCOPED_TRACE(part);
        ExpectMatrixNear(instance.mStates[part].mRotation, Matrix4x4::Identity, 1e-4f);
    }
}

TEST(RagdollResource, DataThatCannotMakeARagdollIsRefusedWithAReport)
{
    AnimObjectStateGuard guard;
    SystemReportCapture reports;
    struct Case
    {
        const char* name;
        std::function<void(RagdollResource&)> spoil;
        const char* phrase;
    };
    // Each case spoils one thing, such as five matrices for eighteen bones, a NaN in the Y
    // translation of matrix 3, or a zeroed Z row in matrix 7, which makes its determinant 0.
    const Case cases[] = {
        {"no skeleton", [](RagdollResource& r) { r.SetSkeleton(nullptr, kAttributeReasonDefault); }, "no skeleton"},
        {"a bone name the skeleton lacks", [](RagdollResource& r) { r.SetBoneName(kRagdollLeftFoot, "Tail"); },
         "no bone \"Tail\""},
        {"fewer pose matrices than bones", [](RagdollResource& r) { r.GetPoseMatrices().SetCount(5); },
         "5 pose matrices"},
        {"a pose matrix with NaN", [](RagdollResource& r) { r.GetPoseMatrices()[3](3, 1) = std::nanf(""); },
         "Pose matrix 3"},
        {"a pose matrix without an inverse",
         [](RagdollResource& r) { r.GetPoseMatrices()[7].SetRow3(2, Vector3(0, 0, 0)); }, "Pose matrix 7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the reports of the case before; otherwise the count of one below would fail from
        // the second case on.
        SystemReportCapture::Clear();
        Held<RagdollResource> resource = MakeHumanoidResource();
        // Has to come before OnInit, which reads the data and builds from it.
        c.spoil(*resource.Get());
        MsgInit init;
        resource->OnInit(init);
        EXPECT_FALSE(resource->IsBuilt());
        EXPECT_EQ(resource->GetRestPositions().GetCount(), 0);
        EXPECT_TRUE(SystemReportCapture::Contains(c.phrase));
        EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
        // Its ragdolls neither set up nor step.
        RagdollInstance instance;
        EXPECT_FALSE(instance.SetUp(resource.Get(), Matrix4x4::Identity));
        // Set by hand because SetUp refused: Step must find out for itself that the resource is
        // not built, and return false.
        instance.mResource = resource.Get();
        Matrix4x4 root;
        Array<Matrix4x4> bones;
        EXPECT_FALSE(instance.Step(gDefaultCollisionFilter, root, bones));
    }
}

TEST(RagdollResource, IsMadeByNameWithItsAttributes)
{
    AnimObjectStateGuard guard;
    RegisterAnim();
    SendCreateCallback create(nullptr);
    CoreObject* made = ClassRegistry::CreateObjectByName("RagdollResource", create);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(RttiCast<RagdollResource>(made), nullptr);
    // The new object starts with no counted reference, so taking one and giving it back destroys
    // it; made must not be used afterwards.
    made->AddRef();
    made->Release();
    SerializableClassDescriptor& descriptor = RagdollResource::StaticClassDescriptor;
    EXPECT_EQ(descriptor.GetParent(), &Resource::StaticClassDescriptor);
    AttributeRecord* matrices = descriptor.FindAttribute("General.RagdollPoseMatrices");
    ASSERT_NE(matrices, nullptr);
    // The low three bytes are J, R and P in ASCII; the top byte is M, 0x4D, with 0x80 added,
    // giving 0xCD.
    EXPECT_EQ(matrices->GetTypeCode(), 0xCD50524Au); // a list of "MPRJ"
    const char* const names[] = {"Skeleton",         "UpperBodyBone",     "HeadBone",          "LeftUpperArmBone",
                                 "LeftLowerArmBone", "LeftHandBone",      "RightUpperArmBone", "RightLowerArmBone",
                                 "RightHandBone",    "LowerBodyBone",     "LeftUpperLegBone",  "LeftLowerLegBone",
                                 "LeftFootBone",     "RightUpperLegBone", "RightLowerLegBone", "RightFootBone"};
    for (const char* name : names)
    {
        // Names are looked up with their group in front, such as General.HeadBone. The joined
        // string is a temporary that outlives the call, so the pointer from c_str() stays valid
        // during the search.
        EXPECT_NE(descriptor.FindAttribute((std::string("General.") + name).c_str()), nullptr) << name;
    }
}
